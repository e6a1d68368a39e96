/*
 * Wires the song model to the audio engine: InstallAudioHooks stores engine entry points, and
 * small adapters over the engine's play state and channel fields, into the song's engine hook
 * table and the conductor's refresh hooks, then has the transport and file-request layers install
 * theirs.
 */
#include "audio/engine/audio_hooks.h"

#include "audio/engine/engine_channels.h"
#include "audio/engine/engine_file_requests.h"
#include "audio/engine/engine_play_state.h"
#include "audio/engine/engine_prepare.h"
#include "audio/engine/engine_track_commands.h"
#include "audio/engine/engine_transport.h"
#include "audio/regions/region_window_copy.h"
#include "song/conductor/conductor_refresh_hooks.h"
#include "song/documents/playback_reset.h"
#include "song/model/audio_engine_hooks.h"

namespace {

uint16_t EnginePlayState() { return gAudioEnginePlayState; }
uint16_t ChannelInstrument(const EngineChannel* channel) { return channel->instrument; }
void SetChannelInstrument(EngineChannel* channel, uint16_t instrument) { channel->instrument = instrument; }
// A channel counts as stopped when its stop field is nonzero.
bool IsChannelStopped(const EngineChannel* channel) { return channel->stop != 0; }

// After the song's times changed: with full, a song with audio starts its playback over.
void PrepareAfterRetime(int32_t full) {
  // A call with full at zero, or in a song that needs no audio engine, leaves playback as it is.
  if (full && IsAudioEngineNeeded()) ResetPlaybackState(0);
}

}  // namespace

void InstallAudioHooks() {
  SongAudioEngineHooks& hooks = gSongAudioEngineHooks;
  hooks.waitForTrack = WaitWhileEngineBusy;
  hooks.sendTrackCommand = PostEngineTrackCommand;
  hooks.stopEngine = StopAudioEngine;
  hooks.playState = EnginePlayState;
  hooks.callIdleHook = CallIdleHook;
  hooks.channelInstrument = ChannelInstrument;
  hooks.setChannelInstrument = SetChannelInstrument;
  hooks.isChannelStopped = IsChannelStopped;
  hooks.copyRegionsInWindow = CopyRegionWindowIntoTrack;
  gConductorRefreshHooks.prepareEnginePlayback = PrepareAfterRetime;
  InstallTransportAudioHooks();
  InstallEngineRequestHandlers();
}
