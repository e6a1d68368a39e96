/*
 * Puts parsed SMF data into the current song and track. Conductor changes become tempo, meter and
 * key entries, and markers are stored. The current track receives an event list, a name, an
 * instrument and a channel. The import calls these for each track in turn: install the list, name
 * the track, match an instrument by name, settle the channel, then settle the output. Every
 * routine works on gCurrentSong and gCurrentTrack, so the caller selects the track first.
 */
#include "song/smf/smf_song_tracks.h"

#include <cstring>

#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "platform/text/pascal_strings.h"
#include "base/untitled_name.h"
#include "song/conductor/conductor_map.h"
#include "song/conductor/markers.h"
#include "song/instruments/instrument_record.h"
#include "song/instruments/instrument_table.h"
#include "song/instruments/output_kinds.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/model/track_edit_brackets.h"
#include "song/model/track_entries.h"
#include "song/smf/smf_meta_events.h"
#include "song/undo/undo_ring.h"

namespace {

constexpr int32_t kSongNameMax = 31;

bool IsBlankTrackName(const uint8_t* name) {
  for (int i = 0; i < kTrackNameLength; ++i)
    if (name[i] != ' ') return false;
  return true;
}

// The track name field equals the Pascal string s (blank-padded).
bool TrackNameEquals(const uint8_t* field, ConstStr255Param s) {
  // The string is blank-padded to the field's width so that it compares like a stored name; a
  // longer string is cut to kTrackNameLength characters.
  uint8_t padded[kTrackNameLength];
  std::memset(padded, ' ', sizeof padded);
  int32_t n = s[0] > kTrackNameLength ? kTrackNameLength : s[0];
  std::memcpy(padded, s + 1, size_t(n));
  return std::memcmp(padded, field, sizeof padded) == 0;
}

OSErr ApplyChange(const SmfConductorChange& c) {
  int32_t tick = int32_t(c.tick);
  switch (c.kind) {
    case kSmfChangeTempo:
      return SetTempoAt(c.value, tick);
    case kSmfChangeMeter:
      gConductorState.beatsPerBar = c.beats;
      gConductorState.ticksPerBeat = c.value;
      // For example, 4 beats of 480 ticks give a 1920-tick bar.
      gConductorState.ticksPerBar = int32_t(c.beats) * c.value;
      return StoreMeterAt(tick);
    case kSmfChangeKey:
      gConductorState.key = uint8_t(c.value);
      return SetKeySignatureAt(tick);
    default:
      return noErr;
  }
}

}  // namespace

OSErr ApplySmfConductorChanges(const std::vector<SmfConductorChange>& changes,
                               bool withTempoAndMeter) {
  ConductorEditBracket edits;  // the real-time threads' copy is published once, at the end
  for (const SmfConductorChange& c : changes) {
    // When the merge passes false, only key changes are applied, so the song's own tempo and meter
    // stay as they are.
    if (!withTempoAndMeter && c.kind != kSmfChangeKey) continue;
    OSErr err = ApplyChange(c);
    if (err != noErr) return err;
  }
  return noErr;
}

void SetSmfDefaultConductor(int32_t ticksPerQuarter) {
  SmfConductorChange c;
  c.kind = kSmfChangeTempo;
  c.value = kSmfSlowTempoFallback;
  ApplyChange(c);
  c.kind = kSmfChangeMeter;
  c.beats = 4;
  c.value = uint16_t(ticksPerQuarter);
  ApplyChange(c);
  c.kind = kSmfChangeKey;
  c.value = 0;
  ApplyChange(c);
}

OSErr AddSmfMarkers(const std::vector<SmfTrackInfo>& chunks) {
  int32_t stored = 0;
  for (const SmfTrackInfo& info : chunks) {
    for (const SmfMarker& m : info.markers) {
      // The count runs over all chunks together, so at most kSmfMaxMarkers markers are stored; the
      // rest are dropped without an error.
      if (stored++ >= kSmfMaxMarkers) return noErr;
      OSErr err = StoreMarker(m.name, m.tick, m.kind, 0, 0, m.value, nullptr, 0);
      if (err != noErr) return err;
    }
  }
  return noErr;
}

void InstallSmfTrackList(Handle list, uint32_t endTick) {
  TrackEntryView track(gCurrentTrack);
  Handle old = track.EventList();
  // The old list is freed only when it is not the new list and the undo ring does not still hold
  // it.
  if (old && old != list && !IsHandleInUndoRing(old)) DisposeHandle(old);
  track.SetEventList(list);
  track.SetEventBytes(uint32_t(GetHandleSize(list)));
  // The length only grows. When it does, the no-template flag is cleared and the
  // length-ignores-sections flag is set.
  if (endTick > track.TickLength()) {
    track.SetTickLength(endTick);
    track.SetPlayFlags(uint8_t((track.PlayFlags() & ~kTrackPlayFlagNoTemplate) |
                               kTrackPlayFlagLengthIgnoresSections));
  }
}

void NameSmfTrack(const SmfTrackInfo& info, ConstStr255Param fileName) {
  // A name from the file is set first; the file name then replaces any name that is still blank or
  // untitled.
  if (info.trackName[0] > 0) SetTrackName(info.trackName);
  const uint8_t* field = gCurrentTrack + kTrackName;
  if (IsBlankTrackName(field) || TrackNameEquals(field, GetUntitledName())) SetTrackName(fileName);
}

void NameUnnamedSmfTrack(const SmfTrackInfo& info, ConstStr255Param fileName) {
  const uint8_t* field = gCurrentTrack + kTrackName;
  if (IsBlankTrackName(field) || TrackNameEquals(field, GetUntitledName()))
    NameSmfTrack(info, fileName);
}

void NameSmfSong(const SmfTrackInfo& first, ConstStr255Param fileName) {
  uint8_t* name = gCurrentSong + kSongName;
  if (name[0] != 0) return;
  // Only an empty song name is filled: from the first chunk's song name when it has one, otherwise
  // from the file name, cut to 31 characters.
  ConstStr255Param source = first.hasSongName && first.songName[0] ? first.songName : fileName;
  int32_t n = source[0] > kSongNameMax ? kSongNameMax : source[0];
  name[0] = uint8_t(n);
  std::memcpy(name + 1, source + 1, size_t(n));
}

void AssignSmfInstrumentByName(const SmfTrackInfo& info) {
  if (info.instrumentName[0] == 0) return;
  for (int32_t i = 0; i < gInstrumentCount; ++i) {
    const uint8_t* record = GetInstrumentRecord(i);
    if (!record) break;
    const uint8_t* name = record + kInstName;
    // The match needs the same length and the same bytes, so case counts; the first instrument
    // that matches wins.
    if (name[0] != info.instrumentName[0] ||
        std::memcmp(name + 1, info.instrumentName + 1, name[0]) != 0)
      continue;
    TrackEntryView track(gCurrentTrack);
    track.SetInstrument(0, uint16_t(i << 8));
    track.SetChannelCount(1);
    track.SetFlags(track.Flags() | kTrackFlagPlaysInstrument);
    return;
  }
}

void SettleSmfTrackChannel(uint16_t channelMask) {
  TrackEntryView track(gCurrentTrack);
  if (track.Flags() & kTrackFlagPlaysInstrument) return;
  int32_t channel = -1;
  for (int32_t c = 0; c < 16; ++c) {
    if (!(channelMask & (1u << c))) continue;
    // Mask 0x0005 (channels 0 and 2) returns here and leaves the channel byte unchanged; mask
    // 0x0004 stores 2, and an empty mask stores kTrackNoChannel.
    if (channel >= 0) return;  // several channels: the track keeps its setting
    channel = c;
  }
  gCurrentTrack[kTrackImportChannel] = channel < 0 ? kTrackNoChannel : uint8_t(channel);
  if (channel < 0) return;
  for (int32_t i = 0; i < gInstrumentCount; ++i) {
    const uint8_t* record = GetInstrumentRecord(i);
    if (!record) break;
    // A single-channel track takes the first instrument whose device-kind, port and channel bytes
    // equal its own. This step does not set the plays-instrument flag.
    if (record[kInstDeviceKinds] == track.Type() && record[kInstPorts] == gCurrentTrack[kTrackMidiOutput] &&
        record[kInstChannels] == uint8_t(channel)) {
      track.SetInstrument(0, uint16_t(i << 8));
      return;
    }
  }
}

void SettleSmfTrackOutput() {
  UpdateTrackMuteFlag();
  // The mute flag is updated first, then the driver routine for the track's type byte is stored in
  // kTrackSetting208.
  WriteU32BE(gCurrentTrack + kTrackSetting208, GetDriverProcForKind(gCurrentTrack[kTrackType]));
}
