#include "performance/performance_tools.h"

#include "performance/plugin_midi_output.h"
#include "performance/remote/remote_feedback.h"
#include "performance/scales/scale_dialog.h"
#include "performance/tap_tempo.h"

// The tools' service step: the MIDI that plug-ins sent since the last pass goes to the MIDI input,
// and the remote control's feedback runs, once a pass. The Vezaze
// Zodaruzi's idle (RhythmToolIdle) is its window's (performance/zodaruzi/zodaruzi_window), the
// on-screen keyboard's (KeyboardWindowIdle) its window's (performance/keyboard/keyboard_window).
void PerformanceToolsService() {
  DeliverPluginMidiOutput();
  RunRemoteIdle();
}
// The real-time processors' idle step, run while a modal nib dialog holds the idle timer or
// the idle pass is left out: nothing to do by design. The processors work on the MIDI input
// thread and in the clock task, and what they queue for the main thread is read where it is
// wanted (note polling, the dialogs' note input), so a step here would only take notes from
// the dialog that waits for them.
void RealtimeProcessorsIdle(RealtimeProcessor*) {}

void RunPerformanceOptionDialog() { RunTapTempoDialog(); }
void RunScaleOptionDialog() { RunScaleDialog(); }
