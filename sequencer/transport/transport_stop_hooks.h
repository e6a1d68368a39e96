// What Stop asks of the windows and tools above the sequencer: the mixer's record control (the
// instrument window's Record Moves option) goes off, so that a later pass records no moves
// unless asked again; and at Stop (a pass that ends by itself too) and at every locate the
// note-offs the tools hold back for later (a plug-in's note with a length,
// performance/plugin_midi_output) go out at once, so that no note sounds on past the stop or
// the jump. Installed at start-up by the application and the tools; not installed, nothing.
// Main thread.
#pragma once

struct TransportStopHooks {
  void (*clearMixerRecordControl)();
  void (*releaseHeldNoteOffs)();
};
extern TransportStopHooks gTransportStopHooks;

void ClearMixerRecordControl();
void ReleaseHeldNoteOffs();
