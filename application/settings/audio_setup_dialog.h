// The audio device set-up (Options item 16, DLOG 140): the audio device, its sample rate and
// buffer size, and whether the device's own settings record is kept in the preferences.
#pragma once

#include <cstdint>

// The audio state word: kAudioDeviceTrouble when the start-up could not open the audio devices
// (the driver found no input device, or no output device is ready), kAudioNoticeShown once
// the set-up said so.
constexpr uint16_t kAudioNoticeShown = 0x2;
constexpr uint16_t kAudioDeviceTrouble = 0x4;
extern uint16_t gAudioStateWord;

// Runs the dialog. True when OK changed the rate or the buffer size (the timebase has to
// follow the new settings).
bool RunAudioSetupDialog();
// The start-up's look at the audio drivers it opened: when the driver found no input device or
// no output device is ready, the trouble is noted in the state word and the set-up runs
// (saying first, in its alert, what was wrong and that the settings want checking). When sound
// could only go to the null device though neither the user nor the machine's settings chose
// it, the words (what was looked for, that nothing will sound, where to choose another device)
// wait for the first idle pass (ShowDueAudioNotice) and the start goes on. Without canAsk
// (nobody sees the screen) the trouble is said in words on stderr instead and nothing waits
// for an answer. True when the set-up ran and changed the rate or the buffer size.
bool RunAudioSetupAtStartup(bool canAsk);
// The idle pass's part: the null device's notice from the start, once, in an alert.
void ShowDueAudioNotice();
