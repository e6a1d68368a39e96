// What the rest of the program calls of the performance tools (the on-screen keyboard, the
// rhythm tool, the arpeggiator's window, the remote control and the Vezaze Zodaruzi): the
// keyboard's capture of typed keys, the tools' steps of the idle pass, their options dialog and
// the Zodaruzi's question before a track changes under it. What a step leaves out is said
// where it is defined.
#pragma once

#include <cstdint>

struct RealtimeProcessor;

// The on-screen keyboard's capture of typed keys (performance/keyboard): while it is on, letter
// keys play notes instead of reaching the menus and the windows, and the clock polls them.
extern bool gKeyboardCapture;
// The key map as the keyboard's key poll recorded it while it captures keys (16 bytes by key
// code, bit k & 7 of byte k >> 3); the modifier tests read it then instead of the live map.
extern uint8_t gCapturedKeyMap[16];
// On only while the keyboard window has the focus (performance/keyboard/keyboard_window).
void SetKeyboardCapture(bool on);

// The tools' steps of the idle pass (RhythmToolIdle: the Vezaze Zodaruzi window follows the
// current track; KeyboardWindowIdle: the keyboard shows the octave and the held keys).
void KeyboardWindowIdle();
void RhythmToolIdle();
// The tools' service step: once a pass and first at quit.
void PerformanceToolsService();
// The real-time processors' idle step, run when the idle timer leaves the idle pass out.
void RealtimeProcessorsIdle(RealtimeProcessor* chain);

// Options item 9: the performance tools' dialog, tap tempo (performance/tap_tempo).
void RunPerformanceOptionDialog();
// Options item 20: the scale and chord presets (the scale dialog, performance/scales).
void RunScaleOptionDialog();

// Keeping or discarding the pattern the Vezaze Zodaruzi shows in place of a track's events,
// asked before the song code changes the track under it (performance/zodaruzi/zodaruzi_window).
constexpr int16_t kZodaruziNothingPending = 0;
constexpr int16_t kZodaruziKeep = 1;
constexpr int16_t kZodaruziDiscard = 2;
// With checkTrack, nothing is asked while the explored track is the current one. Answers
// kZodaruziKeep or kZodaruziDiscard when a pattern was pending, else kZodaruziNothingPending.
int16_t ConfirmZodaruziChange(int32_t checkTrack);
