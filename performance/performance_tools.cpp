#include "performance/performance_tools.h"

#include "performance/scales/scale_dialog.h"
#include "performance/tap_tempo.h"

// Interim: the remote control is not built yet, so it has no idle work. The Vezaze Zodaruzi's
// (RhythmToolIdle) is its window's (performance/zodaruzi/zodaruzi_window), the on-screen
// keyboard's (KeyboardWindowIdle) its window's (performance/keyboard/keyboard_window).
void PerformanceToolsService() {}
void RealtimeProcessorsIdle(RealtimeProcessor*) {}

void RunPerformanceOptionDialog() { RunTapTempoDialog(); }
void RunScaleOptionDialog() { RunScaleDialog(); }
