/*
 * Forwards each transport-stop call to its installed hook; an unset (null) hook makes that call do
 * nothing.
 */
#include "sequencer/transport/transport_stop_hooks.h"

TransportStopHooks gTransportStopHooks{};

void ClearMixerRecordControl() {
  if (gTransportStopHooks.clearMixerRecordControl) gTransportStopHooks.clearMixerRecordControl();
}

void ReleaseHeldNoteOffs() {
  if (gTransportStopHooks.releaseHeldNoteOffs) gTransportStopHooks.releaseHeldNoteOffs();
}
