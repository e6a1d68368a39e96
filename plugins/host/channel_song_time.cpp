/*
 * Keeps the tempo words and latency offset on an engine channel for its plug-ins to read.
 * StoreChannelSongTime writes the block's tempo and the song map's own tempo, falling back to the
 * block's tempo when the map gives none. StoreChannelTempo sets the tempo and seeds the
 * alternative word only while it is still 0. GetChannelTempoWord picks between the two by the
 * instance's alternative-tempo flag.
 */
#include "plugins/host/channel_song_time.h"

#include "audio/engine/engine_channels.h"
#include "platform/memory/memory.h"
#include "plugins/host/plugin_instance.h"
#include "plugins/render/plugin_midi_delivery.h"
#include "song/conductor/conductor_copies.h"
#include "song/conductor/conductor_map.h"
#include "song/conductor/tempo_scaling.h"

namespace {

// The song map's own tempo word at a tick (no tempo factor); 0 without a song.
int32_t MapTempoAt(Handle song, double tick) {
  // Without a usable song this answers 0, which the caller treats as no map tempo.
  if (!song || !IsValidHandle(song)) return 0;
  ConductorState state;
  // Positions below tick 1 are read at tick 1 (0.4 reads 1); others are truncated (12.9 reads 12).
  ReadConductorStateAt(tick < 1.0 ? 1 : int32_t(tick), reinterpret_cast<uint8_t*>(HandleData(song)), &state);
  // Only the low 16 bits of the conductor's tempo field form the word.
  return int32_t(state.tempo & 0xFFFF);
}

}  // namespace

void StoreChannelSongTime(const PluginMidiState* state) {
  if (state == nullptr || state->channel == nullptr) return;
  EngineChannel* channel = state->channel;
  channel->tempoWord = state->tempo;
  int32_t own = MapTempoAt(state->song, state->tickPosition);
  channel->alternativeTempoWord = own > 0 ? own : state->tempo;
}

void StoreChannelLatencyOffset(EngineChannel* channel) {
  if (channel == nullptr) return;
  // A zero or negative start delay gives an offset of 0.
  channel->latencyOffset = channel->startDelay > 0 ? channel->startDelay : 0;
}

void StoreChannelTempo(EngineChannel* channel, int32_t tempo) {
  if (channel == nullptr || tempo <= 0) return;
  channel->tempoWord = tempo;
  // An alternative word already set is kept, so the song map's tempo stored per block is not
  // overwritten here.
  if (channel->alternativeTempoWord == 0) channel->alternativeTempoWord = tempo;
}

int32_t GetChannelTempoWord(const EngineChannel* channel, uint16_t instanceStateFlags) {
  if (channel == nullptr) return 0;
  if (instanceStateFlags & kPluginStateAltTempo) return channel->alternativeTempoWord;
  return channel->tempoWord;
}
