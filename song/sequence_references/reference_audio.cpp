#include "song/sequence_references/reference_audio.h"

#include <algorithm>

#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "song/conductor/sample_position.h"
#include "song/instruments/plugin_hooks.h"
#include "song/instruments/plugin_records.h"
#include "song/instruments/rack_automation_fields.h"
#include "song/instruments/rack_sharing.h"
#include "song/model/audio_engine_hooks.h"
#include "song/model/region_lists.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/model/songs.h"
#include "song/model/utility_track_access.h"

namespace {

// The cells of a track audio record that hold its audio rather than its rack: the overview
// file's alias, the overview and the region list.
constexpr int32_t kAudioCells[] = {kPluginRecordSlotsStart, 118, kPluginRecordRegions};

// A copy of the rack in record without the audio: the copy is made from a plain copy of the
// record's bytes whose audio cells are empty (the record itself is never touched), which is
// freed as a bare block afterwards.
OSErr DuplicateRackWithoutAudio(Handle record, Handle* copy) {
  Handle bytes = record;
  if (HandToHand(&bytes) != noErr) return memFullErr;
  if (GetHandleSize(bytes) >= kPluginRecordBytes)
    for (int32_t cell : kAudioCells) WriteU32BE(reinterpret_cast<uint8_t*>(HandleData(bytes)) + cell, 0);
  OSErr err = DuplicateRackShared(bytes, copy);
  DisposeHandle(bytes);
  return err;
}

float RecordRate(Handle audio) {
  float rate = GetRegionListRate(audio);
  return rate > 0.0f ? rate : kDefaultPluginRate;
}

}  // namespace

bool GiveTrackChildRack(Handle audio, OSErr* err) {
  if (!HasValidCurrentTrack() || !IsInsertRack(audio) || ReadU32BE(gCurrentTrack + kTrackInsertRack) != 0)
    return false;
  Handle copy;
  *err = DuplicateRackWithoutAudio(audio, &copy);
  if (*err != noErr || !copy) return false;
  SetRackEngineChannelId(copy, 0);  // the child's engine channel is not this track's
  UpdateCurrentTrackPtr();
  WriteU32BE(gCurrentTrack + kTrackInsertRack, copy.id);
  return true;
}

OSErr CopyChildAudioWindow(Handle childSong, Handle audio, uint32_t ticks, uint32_t destTick) {
  if (!RegionListHasRegions(audio) || !childSong || !IsValidHandle(childSong) || ticks == 0) return noErr;
  float rate = RecordRate(audio);
  auto* song = reinterpret_cast<uint8_t*>(HandleData(childSong));
  int64_t start = TickToSamplePositionInSong(1, rate, song);
  int64_t end = TickToSamplePositionInSong(int32_t(1 + ticks), rate, song);
  return CopyRegionsInWindow(audio, start, end, destTick, destTick + ticks);
}

void RenumberGivenRacks(const std::vector<Handle>& racks) {
  bool any = false;
  for (int32_t i = 0; i < GetSongTrackCount(); ++i) {
    const uint8_t* entry = GetTrackEntryAt(i);
    if (!entry) break;
    Handle rack(ReadU32BE(entry + kTrackInsertRack));
    if (!rack || std::find(racks.begin(), racks.end(), rack) == racks.end()) continue;
    SetInsertRackShared(rack, 0, 1);
    any = true;
  }
  if (any) RebuildDeviceTable();
}
