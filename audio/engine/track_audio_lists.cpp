/*
 * Prepares the current track's audio record for recording and reports where the current
 * instrument's plug-in plays. EnsureTrackAudioLists fills in a missing region list and a missing
 * automation list in place. GetTrackInstrumentBus runs it on the current track's record and gives
 * a track without a length the default one. It then follows the instrument's insert rack through
 * the engine hook to the rack's engine channel and asks the first plug-in of that channel's chain
 * for its first output bus. Only step or record mode gets past the first check.
 */
#include "audio/engine/track_audio_lists.h"

#include <atomic>

#include "audio/engine/automation_records.h"
#include "audio/engine/engine_channels.h"
#include "audio/engine/engine_plugin_hooks.h"
#include "audio/regions/region_placement.h"
#include "audio/render/channel_render.h"
#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "sequencer/transport/song_modes.h"
#include "song/instruments/instrument_record.h"
#include "song/instruments/instrument_table.h"
#include "song/instruments/plugin_hooks.h"
#include "song/instruments/track_audio_kinds.h"
#include "song/model/track_length.h"

namespace {

// A handle smaller than this is refused before any offset is read; the automation field at byte
// 150 plus its four bytes ends at 154, inside the record.
constexpr int32_t kTrackAudioBytes = 158;
constexpr int32_t kTrackAudioAutomationAt = 150;
constexpr uint32_t kDefaultLengthTick = 1;  // rounded up to the bar line: one bar
constexpr uint8_t kNoMidiChannel = 0xFF;

// The first MIDI channel (0..15) of a channel mask.
uint8_t LowestChannel(uint16_t mask) {
  // Example: mask 0x0006 gives 1; mask 0 tests all 16 bits and gives kNoMidiChannel.
  for (uint8_t c = 0; c < 16; ++c)
    if (mask & (1u << c)) return c;
  return kNoMidiChannel;
}

}  // namespace

OSErr EnsureTrackAudioLists(Handle trackAudio) {
  if (!trackAudio || GetHandleSize(trackAudio) < kTrackAudioBytes) return paramErr;
  if (!TrackAudioRegionList(trackAudio)) {
    Handle list = NewHandleClear(0);
    if (!list) return memFullErr;
    SetTrackAudioRegionList(trackAudio, list);
  }
  uint8_t* at = reinterpret_cast<uint8_t*>(*trackAudio) + kTrackAudioAutomationAt;
  // A zero big-endian word here means no automation list yet; a list that is already present is
  // kept.
  if (ReadU32BE(at) == 0) {
    Handle points;
    if (OSErr err = NewAutomationList(&points)) return err;
    // The record may have moved while the list was made.
    WriteU32BE(reinterpret_cast<uint8_t*>(*trackAudio) + kTrackAudioAutomationAt, points.id);
  }
  return noErr;
}

int16_t GetTrackInstrumentBus(uint8_t* port, uint8_t* channel, uint8_t* deviceKind) {
  if (!IsSongStepOrRecordMode()) return kNoTrackInstrumentBus;
  // A failure leaves the record without the list: the caller finds none and goes on without.
  if (Handle record = GetTrackAudioRecord()) EnsureTrackAudioLists(record);
  if (GetTrackLength() == 0) SetTrackLength(kDefaultLengthTick);
  const uint8_t* instrument = GetInstrumentRecord(gCurrentInstrument);
  // The rack handle is stored big-endian inside the instrument record; no instrument record means
  // no rack.
  Handle rack = instrument ? Handle(ReadU32BE(instrument + kInstInsertRack)) : Handle();
  if (!rack || !RackHasPluginChain(rack)) return kNoTrackInstrumentBus;
  // With all outputs null the caller only asks whether a plug-in chain exists, so the engine is
  // not consulted.
  if (!port && !channel && !deviceKind) return 0;
  auto find = gEnginePluginHooks.getRackEngineChannel;
  EngineChannel* playing = find ? find(rack) : nullptr;
  ChannelRenderState* state = playing ? playing->renderState : nullptr;
  if (!state || !state->chainHead) return kNoTrackInstrumentBus;
  // Read with acquire ordering through an atomic reference; while it is set, nothing is read from
  // the chain.
  if (std::atomic_ref<uint8_t>(state->busy).load(std::memory_order_acquire)) return kTrackInstrumentBusy;
  PluginBusInfo info;
  // Bus 0 is the first output bus; any nonzero result from the query is treated as no bus.
  if (GetPluginOutputBusInfo(state->chainHead, 0, &info) != 0) return kNoTrackInstrumentBus;
  if (port) *port = info.port;
  if (channel) *channel = LowestChannel(info.channelMask);
  if (deviceKind) *deviceKind = info.deviceKind;
  return 0;
}
