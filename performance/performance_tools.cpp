#include "performance/performance_tools.h"

#include "performance/scales/scale_dialog.h"
#include "performance/tap_tempo.h"

// Interim until the on-screen keyboard exists: only the switch is kept.
bool gKeyboardCapture = false;
uint8_t gCapturedKeyMap[16] = {};

void SetKeyboardCapture(bool on) { gKeyboardCapture = on; }

// Interim: the on-screen keyboard, the rhythm tool, the arpeggiator window and the remote
// control are not built yet, so none of them has idle work.
void KeyboardWindowIdle() {}
void RhythmToolIdle() {}
void PerformanceToolsService() {}
void RealtimeProcessorsIdle(RealtimeProcessor*) {}

void RunPerformanceOptionDialog() { RunTapTempoDialog(); }
void RunScaleOptionDialog() { RunScaleDialog(); }

// Interim: the Vezaze Zodaruzi is not built yet, so no track is explored and no pattern waits
// to be kept or discarded.
int16_t ConfirmZodaruziChange(int32_t) { return kZodaruziNothingPending; }
