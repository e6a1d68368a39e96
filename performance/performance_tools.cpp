#include "performance/performance_tools.h"

#include "performance/remote/remote_feedback.h"
#include "performance/scales/scale_dialog.h"
#include "performance/tap_tempo.h"

// The tools' service step: the remote control's feedback runs once a pass. The Vezaze
// Zodaruzi's idle (RhythmToolIdle) is its window's (performance/zodaruzi/zodaruzi_window), the
// on-screen keyboard's (KeyboardWindowIdle) its window's (performance/keyboard/keyboard_window).
void PerformanceToolsService() { RunRemoteIdle(); }
// Interim: the real-time processors' idle step has nothing to do until the arpeggiator's
// step-run editor (performance/keyboard) gives it work.
void RealtimeProcessorsIdle(RealtimeProcessor*) {}

void RunPerformanceOptionDialog() { RunTapTempoDialog(); }
void RunScaleOptionDialog() { RunScaleDialog(); }
