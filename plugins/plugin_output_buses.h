// The output buses of plug-ins as the audio engine asks for them (CountPluginOutputBuses,
// GetPluginOutputBusInfo). An open instance answers from its own layout: its bus count and
// stereo mask, and for each bus the instrument its routing bytes name (the second byte, the
// instrument's number + 1): the bus plays to that instrument's device kind, port and channel,
// so the engine finds the instrument again and the bus plays at its strip's level, pan and
// sends; a bus that names no instrument plays to device kind 11, port 11 (nowhere). Anything
// else (a record of its own, as a ReWire source is) answers what was declared for it.
#pragma once

#include <cstdint>

#include "audio/engine/engine_plugin_hooks.h"

// The buses declared for something that is no open instance (at most kMaxPluginOutputBuses
// each, for at most 64; -108 when the table is full). A count of 0 forgets it.
int16_t SetPluginOutputBuses(void* plugin, const PluginBusInfo* buses, int32_t count);
// The number of output buses of a plug-in (0 for none or an unknown one).
int32_t CountDeclaredOutputBuses(void* plugin);
// 0 and the bus's information, or -1 when the plug-in has no such bus.
int16_t GetDeclaredOutputBus(void* plugin, int32_t bus, PluginBusInfo* info);
