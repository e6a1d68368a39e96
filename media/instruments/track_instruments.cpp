/*
 * Picks an output channel and an instrument for a track on a given device kind and port.
 * FindFreeInstrumentChannel marks, in a ChannelUseScan, the channels that other tracks and rack
 * instruments already use on that device and port, and takes the first free one.
 * SetUpTrackInstrument then reuses an active instrument with that exact output or creates one, and
 * links it to the track's main or alternate slot. Results pass through the globals
 * gCurrentInstrument and gCurrentTrack, which the walks temporarily change.
 */
#include "media/instruments/track_instruments.h"

#include <cstring>

#include "song/instruments/instrument_record.h"
#include "song/instruments/instrument_table.h"
#include "song/instruments/instrument_volumes.h"
#include "song/instruments/output_kinds.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/sequence_references/track_output_assignment.h"
#include "song/model/utility_iteration.h"

namespace {

constexpr uint8_t kCentrePan = 64;
constexpr int16_t kFullVolume = 127;

// A slot holds the instrument index in its high byte. Slot 0 counts only when the track's
// plays-instrument flag is set, and another slot counts only when its index is non-zero. Any index
// at or past gInstrumentCount gives null.
const uint8_t* TrackInstrumentRecord(const uint8_t* track, int32_t slot) {
  if (!(track[kTrackFlags] & kTrackFlagPlaysInstrument) && slot == 0) return nullptr;
  int32_t index = TrackEntryView(const_cast<uint8_t*>(track)).Instrument(slot) >> 8;
  if (slot != 0 && index == 0) return nullptr;
  return index < gInstrumentCount ? GetInstrumentRecord(index) : nullptr;
}

// Another track's outputs: its alternate instrument while its alternate list plays, its main
// instrument, or its own output when it plays none.
int32_t MarkTrackChannels(void* arg) {
  auto* scan = static_cast<ChannelUseScan*>(arg);
  const uint8_t* track = gCurrentTrack;
  // Skipping the scan's own track keeps its present channel from counting as taken.
  if (!track || track == scan->track) return 0;
  if (track[kTrackOutputFlags] & kTrackOutputSecondRegions)
    if (const uint8_t* alternate = TrackInstrumentRecord(track, kAlternateInstrumentSlot))
      MarkChannelIfSameDevice(alternate, scan);
  if (const uint8_t* main = TrackInstrumentRecord(track, 0)) {
    MarkChannelIfSameDevice(main, scan);
  } else if (track[kTrackType] == scan->deviceKind && track[kTrackMidiOutput] == scan->port &&
             track[kTrackOutputKind] == kAudioTrackOutputKind) {
    // A track without an instrument marks its own channel, and the modulo keeps an out-of-range
    // setting inside used[].
    scan->used[track[kTrackSetting70] % kDeviceChannelCount] = 1;
  }
  return 0;
}

int32_t MarkRackInstrument(void* arg, uint8_t* record) {
  // Only instruments with a non-zero insert-rack field take a channel.
  if (ReadU32BE(record + kInstInsertRack) != 0) MarkChannelIfSameDevice(record, static_cast<ChannelUseScan*>(arg));
  return 0;
}

// Returning the index plus one keeps instrument 0 apart from the zero that means no match.
int32_t MatchSameOutput(void* arg, uint8_t* record) {
  const auto* scan = static_cast<const ChannelUseScan*>(arg);
  InstrumentView v(record);
  bool same = v.HasFlag(kInstFlagActive) && v.DeviceKind(0) == scan->deviceKind && v.Port(0) == scan->port &&
              v.Channel(0) == scan->channel;
  return same ? gCurrentInstrument + 1 : 0;  // the walk restores the current instrument
}

void SetCentredFullVolume(int32_t index) {
  uint8_t* record = GetInstrumentRecord(index);
  if (!record) return;
  SetInstrumentVolume(record, kFullVolume);
  record[kInstPan] = kCentrePan;
}

}  // namespace

void ReadInstrumentOutputFields(const uint8_t* instrument, uint8_t* port, uint8_t* device, uint8_t* channel) {
  *port = instrument[kInstPorts];
  *device = instrument[kInstDeviceKinds];
  *channel = instrument[kInstChannels];
}

// Channel 21 with 16 channels per device, for example, marks used[5].
void MarkChannelIfSameDevice(const uint8_t* instrument, ChannelUseScan* scan) {
  uint8_t port = 0, device = 0, channel = 0;
  ReadInstrumentOutputFields(instrument, &port, &device, &channel);
  if (device == scan->deviceKind && port == scan->port) scan->used[channel % kDeviceChannelCount] = 1;
}

bool GetAlternateInstrumentOutput(const uint8_t* track, uint8_t* port, uint8_t* device, uint8_t* channel) {
  const uint8_t* record = TrackInstrumentRecord(track, kAlternateInstrumentSlot);
  if (!record) return false;
  // The alternate instrument becomes current as a side effect, so callers must expect
  // gCurrentInstrument to change.
  gCurrentInstrument = TrackEntryView(const_cast<uint8_t*>(track)).Instrument(kAlternateInstrumentSlot) >> 8;
  ReadInstrumentOutputFields(record, port, device, channel);
  return true;
}

int32_t FindFreeInstrumentChannel(uint8_t* track, uint8_t deviceKind, uint8_t port, bool alternate,
                                  ChannelUseScan* scan) {
  if (!alternate) {
    gDefaultInstrumentDevice[0] = deviceKind;
    gDefaultInstrumentDevice[1] = port;
  }
  *scan = ChannelUseScan();
  scan->deviceKind = deviceKind;
  scan->port = port;
  scan->track = track;
  scan->alternate = alternate;
  // ForEachTrack moves gCurrentTrack, so it is saved and restored around the walk.
  uint8_t* savedTrack = gCurrentTrack;
  if (gCurrentSong) ForEachTrack(MarkTrackChannels, scan);
  gCurrentTrack = savedTrack;
  FindInstrument(MarkRackInstrument, scan);
  for (int32_t channel = 0; channel < kDeviceChannelCount; ++channel) {
    if (scan->used[channel]) continue;
    // Only the main assignment writes the chosen channel into the track.
    if (!alternate && track) track[kTrackSetting70] = uint8_t(channel);
    return channel;
  }
  // When every channel is taken, alternate gives -1 and main gives kDeviceChannelCount.
  return alternate ? -1 : kDeviceChannelCount;
}

bool FindInstrumentWithSameOutput(const ChannelUseScan* scan) {
  int32_t found = FindInstrument(MatchSameOutput, const_cast<ChannelUseScan*>(scan));
  if (found == 0) return false;
  gCurrentInstrument = found - 1;
  return true;
}

int16_t CreateTrackInstrument(uint8_t* track, uint8_t deviceKind, uint8_t port, uint8_t channel) {
  uint8_t record[kInstrumentSize];
  InitInstrumentRecord(record, channel, deviceKind, port, GetOutputKindName(deviceKind, port), 0);
  int32_t before = gInstrumentCount;
  if (OSErr err = AddInstrumentRecord(record)) return err;
  if (gInstrumentCount == before) return memFullErr;  // the table is full
  gCurrentInstrument = gInstrumentCount - 1;
  if (track) {
    track[kTrackType] = deviceKind;
    TrackEntryView view(track);
    // Slot 0 gets the new index in its high byte, so instrument 3 is stored as 0x0300.
    view.SetInstrument(0, uint16_t(gCurrentInstrument << 8));
    view.SetFlags(view.Flags() | kTrackFlagPlaysInstrument);
    view.SetChannelCount(1);
  }
  return noErr;
}

int32_t SetUpTrackInstrument(uint8_t* track, uint8_t deviceKind, uint8_t port, bool alternate) {
  ChannelUseScan scan;
  int32_t channel = FindFreeInstrumentChannel(track, deviceKind, port, alternate, &scan);
  // A full device on the main slot leaves the track unchanged.
  if (channel >= kDeviceChannelCount) return channel;
  // For the alternate slot with no free channel, channel 0 is shared instead.
  if (channel < 0) channel = 0;
  scan.channel = uint8_t(channel);
  bool found = FindInstrumentWithSameOutput(&scan);
  // Alternate creation passes no track so that slot 0 and the track type stay as they are. If
  // creation fails, the channel is returned with no instrument linked.
  if (!found && CreateTrackInstrument(alternate ? nullptr : track, deviceKind, port, uint8_t(channel)) != noErr)
    return channel;
  int32_t instrument = gCurrentInstrument;
  if (alternate) {
    TrackEntryView(track).SetInstrument(kAlternateInstrumentSlot, uint16_t(instrument << 8));
  } else {
    uint8_t* saved = gCurrentTrack;
    // SetTrackOutput works on gCurrentTrack, so the target track is made current for the call.
    gCurrentTrack = track;
    SetTrackOutput(port, uint8_t(channel), deviceKind);
    gCurrentTrack = saved;
    track[kTrackOutputKind] = kAudioTrackOutputKind;
  }
  // Both a reused and a new instrument are reset to full volume and centre pan.
  SetCentredFullVolume(instrument);
  return channel;
}
