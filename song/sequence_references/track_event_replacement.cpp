#include "song/sequence_references/track_event_replacement.h"

#include <cstring>

#include "platform/memory/memory.h"
#include "song/events/event_index.h"
#include "song/events/event_list_merge.h"
#include "song/events/seq_event.h"
#include "song/model/song_block_readers.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/model/track_edit_brackets.h"
#include "song/model/track_length.h"
#include "song/model/transport_hooks.h"
#include "song/model/utility_track_access.h"
#include "song/undo/undo_ring.h"

Handle SwapTrackList(Handle list) {
  Handle kept(ReadU32BE(gCurrentTrack + kTrackEventList));
  WriteU32BE(gCurrentTrack + kTrackEventList, list.id);
  WriteU32BE(gCurrentTrack + kTrackEventBytes, list ? uint32_t(GetHandleSize(list)) : 0);
  return kept;
}

namespace {
// The owner the clock's lock names while a track's list is swapped.
constexpr int32_t kListSwapLockOwner = 2;
}  // namespace

Handle SwapPlayingTrackList(Handle list, bool disposeOld) {
  const int32_t lock = TryLockClockForSong(kListSwapLockOwner);
  Handle kept = SwapTrackList(list);
  // Only a playing clock is told: a stopped one places every track afresh at Play, and a
  // request left over from a stop would have the first pass treat the track as wrapped.
  if (kept != list && IsClockPlayingSong(gCurrentSongHandle))
    NoteTrackListReplaced(gCurrentSongHandle, GetCurrentTrackIndex());
  UnlockClockForSong(lock);
  // After the clock's lock (the wait for the engine's readers would hold up its fires): the
  // track no longer names the old list, and the engine may still be reading it.
  if (disposeOld && kept && kept != list) {
    DisposeSharedBlock(kept);
    kept = Handle();
  }
  return kept;
}

std::vector<uint8_t> CopyListRecords(Handle list) {
  std::vector<uint8_t> records;
  if (!list || !IsValidHandle(list)) return records;
  const auto* bytes = reinterpret_cast<const uint8_t*>(HandleData(list));
  uint32_t size = uint32_t(GetHandleSize(list));
  uint32_t at = 0;
  while (at < size) {
    uint32_t length = SeqEventLengthWithin(bytes + at, size - at);
    if (length == 0) break;
    at += length;
  }
  records.assign(bytes, bytes + at);
  return records;
}

uint32_t RecordLengthAt(const std::vector<uint8_t>& records, size_t at) {
  if (at >= records.size()) return 0;
  return SeqEventLengthWithin(records.data() + at, uint32_t(records.size() - at));
}

namespace {

Handle NewListFromRecords(const std::vector<uint8_t>& records, OSErr* err) {
  Handle list = NewHandleClear(Size(records.size()) + kEndRecordSize);
  OSErr memory = MemError();
  *err = list ? OSErr(noErr) : (memory != noErr ? memory : OSErr(memFullErr));
  if (list && !records.empty()) std::memcpy(HandleData(list), records.data(), records.size());
  return list;
}

// A playing clock reads the track's list on every tick (a recording merges into a playing
// track): the swap tells it, and the old list waits for the readers unless an undo step holds it.
void InstallCurrentTrackList(Handle list) {
  BeginTrackEdit();
  Handle old = SwapPlayingTrackList(list, false);
  if (old && old != list && !IsHandleInUndoRing(old)) DisposeSharedBlock(old);
  EndTrackEdit();
  ComputeTrackEnd();
  BuildTrackEventIndex();
}

}  // namespace

OSErr ReplaceCurrentTrackEvents(const std::vector<uint8_t>& records) {
  OSErr err = noErr;
  Handle list = NewListFromRecords(records, &err);
  if (list) InstallCurrentTrackList(list);
  return err;
}

OSErr MergeIntoCurrentTrack(const std::vector<uint8_t>& records) {
  OSErr err = noErr;
  Handle added = NewListFromRecords(records, &err);
  if (!added) return err;
  Handle merged = MergeEventLists(TrackEntryView(gCurrentTrack).EventList(), added, &err);
  DisposeHandle(added);
  if (merged) InstallCurrentTrackList(merged);
  return err;
}
