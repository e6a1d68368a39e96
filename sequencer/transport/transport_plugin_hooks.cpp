/*
 * Forwards tempo, device messages and rack resets to the plug-in host's hooks; a null entry makes
 * its wrapper do nothing.
 */
#include "sequencer/transport/transport_plugin_hooks.h"

// All entries start null.
TransportPluginHooks gTransportPluginHooks = {};

void ApplyTempoToDevices(int32_t tempo) {
  if (gTransportPluginHooks.applyTempoToDevices) gTransportPluginHooks.applyTempoToDevices(tempo);
}

void PassDeviceTransportMessage(int32_t kind) {
  if (gTransportPluginHooks.passDeviceTransportMessage) gTransportPluginHooks.passDeviceTransportMessage(kind);
}

void ResetInstrumentRacks() {
  if (gTransportPluginHooks.resetInstrumentRacks) gTransportPluginHooks.resetInstrumentRacks();
}
