// The ReWire aux bus: the first aux bus of the instrument table whose flag 0x10
// (kInstFlagReWireBus) is set carries the devices' stereo audio in the mixer. While an event
// device is chosen the idle pass makes it when it is missing (a new aux bus, named with the
// default bus name, at level 127); closing the host takes the flag away and gives the bus its
// default name back. The engine makes that bus's channel the ReWire source
// (audio/render/rewire_bus_feed.h) and reaches the devices through InstallReWireEngineHooks.
// Main thread.
#pragma once

#include <cstdint>

// The aux bus (0-based among the aux buses) that carries the ReWire audio, or -1.
int32_t FindReWireAuxBus();
// Makes the ReWire aux bus when there is none; false when it cannot be made (no instrument
// table, every aux bus in use, no memory).
bool EnsureReWireAuxBus();
// The bus loses its flag and gets its default name back; the mixer is refreshed.
void ReleaseReWireAuxBus();
// The engine's entry for the devices' audio of a buffer (renderReWireBus), and the names of
// the port channels for the output names (gInstrumentPluginHooks.reWirePortName).
void InstallReWireEngineHooks();
