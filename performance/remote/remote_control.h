// The remote control as the application starts, runs and quits it: its hooks (the MIDI
// input's matcher, the recorder's actions, the window's click and Clear), the global list read
// from the preferences at start-up, the idle routine, and the list written back at quit.
//
// Main thread.
#pragma once

void InstallRemoteControl();
// Start-up: the global list from " RC Preferences"; the timer that posts waiting send-key
// actions' keys ahead of the rings' reader (PollRemoteKeyActions), every tick.
void StartRemoteControl();
// A list gained assignments: the key poll, asleep while there were none, runs again.
void WakeRemoteKeyPoll();
// Quit: the last idle pass, the global list written, the lists freed.
void QuitRemoteControl();
