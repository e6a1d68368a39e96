#include "performance/performance_tools.h"

#include "performance/remote/remote_feedback.h"
#include "performance/scales/scale_dialog.h"
#include "performance/tap_tempo.h"

// Interim until the on-screen keyboard exists: only the switch is kept.
bool gKeyboardCapture = false;
uint8_t gCapturedKeyMap[16] = {};

void SetKeyboardCapture(bool on) { gKeyboardCapture = on; }

// Interim: the on-screen keyboard and the arpeggiator window are not built yet, so neither has
// idle work. The Vezaze Zodaruzi's (RhythmToolIdle) is its window's
// (performance/zodaruzi/zodaruzi_window); the remote control's feedback runs once a pass.
void KeyboardWindowIdle() {}
void PerformanceToolsService() { RunRemoteIdle(); }
void RealtimeProcessorsIdle(RealtimeProcessor*) {}

void RunPerformanceOptionDialog() { RunTapTempoDialog(); }
void RunScaleOptionDialog() { RunScaleDialog(); }
