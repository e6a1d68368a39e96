// The audio engine's channel lists, its state words and its mode record, and the calls that
// stop, suspend and run it.
//
// The channel record itself is the engine's (engine_channels.h); the engine's preparation and
// stop are in engine_prepare.h.
#pragma once

#include <cstdint>

#include "audio/engine/engine_channels.h"

// The engine's channels, then its aux-bus channels (both walked by ForEachInstrumentPlugin).
extern EngineChannel* gEngineChannels;
extern EngineChannel* gAuxBusChannels;

// Non-zero while audio is rendered offline through the plug-ins.
extern uint32_t gEngineStateWords[2];
// The engine's mode record; byte 3 holds the current audio mode.
extern uint8_t gAudioModeRecord[8];

// Stops every engine channel (mode 1 holds them in place): engine_prepare.h.
void StopAudioEngine(int32_t mode);
// Sets the audio-suspend flag: the next stop of the devices is forced.
void MarkAudioSuspend();
extern uint8_t gAudioSuspended;
// The output devices' run state: 0 (system sleep) stops every open output device through its
// stop procedure (forced once the audio is marked suspended); any other flag starts nothing,
// as the devices start again with the next playback. The last flag is kept.
void SetOutputDevicesRunning(int32_t flag);
extern int32_t gOutputDevicesRunning;
