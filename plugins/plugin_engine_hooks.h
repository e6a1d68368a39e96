// The plug-in host's side of the audio engine's plug-in hooks (audio/engine/engine_plugin_hooks.h).
#pragma once

#include "platform/memory/mac_types.h"

struct EngineChannel;

// The engine's rack binding (bindTrackRacks): each track of the song (the current song for
// none) that plays the channel's instrument through the table gets its insert rack pointed
// at the channel, a missing rack made at the channel's rate.
void BindSongTrackRacks(Handle song, EngineChannel* channel);

// Fills gEnginePluginHooks. Called by InstallProgramHooks; calling it again changes nothing.
void InstallPluginEngineHooks();
