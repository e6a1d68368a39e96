// The render-time walk for the ReWire devices: the events of every track whose output is a
// ReWire port channel (device kind 21), placed at their samples in the buffer the devices are
// driven with, by the same walk that plays tracks to plug-in instruments (loops, sections,
// child sequences, tempo changes and the cycle; notes carry their length into later buffers).
// Each event keeps its track's port channel in midiData[3].
//
// StartReWireCollector runs on the main thread when Play is prepared (the hook entry
// addPlayChannels); CollectReWireEvents on the engine thread once per buffer of the ReWire bus
// (or the idle pass's drive, which finds the song stopped). A stop or locate releases the
// sounding notes at the next buffer (ResetReWireCollector, with the plug-in devices' states).
// The engine thread never waits: a buffer that meets the main thread starting the walk gets no
// events.
#pragma once

#include <cstdint>

#include "plugins/render/plugin_midi_delivery.h"

// Starts the walk of the song the transport plays at tick; nothing while no ReWire device is
// open. 0, or -108 when its state cannot be made.
int16_t StartReWireCollector(uint32_t tick);
// The buffer's events, sorted by sample offset, each handed to take (none while the song is
// stopped, the walk was never started or is being started); the sample rate is that of the
// ReWire bus's channel. The count of events handed on.
using CollectedReWireEventProc = void (*)(const PluginMidiEvent& event);
int32_t CollectReWireEvents(int32_t frames, CollectedReWireEventProc take);
// Any thread: the sounding notes end at the next buffer, and no more song events are collected
// until the next start.
void ResetReWireCollector();
