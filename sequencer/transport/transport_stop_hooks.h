// What Stop asks of the windows above the sequencer: the mixer's record control (the
// instrument window's Record Moves option) goes off, so that a later pass records no moves
// unless asked again. Installed at start-up by the application; not installed, nothing.
// Main thread.
#pragma once

struct TransportStopHooks {
  void (*clearMixerRecordControl)();
};
extern TransportStopHooks gTransportStopHooks;

void ClearMixerRecordControl();
