/*
 * Walks and edits the current track's event list, a Handle of packed variable-length records read
 * from the start until too few bytes remain or a record with time 0 (the end record) is met.
 * WalkNotes serves both the filtered and the unfiltered walks. RemoveTrackEventsWhere compacts the
 * list in place and rewrites the track header's byte count. Pointers handed out by the walks or by
 * SelectedNotes point into the handle, so any removal or resize leaves them stale.
 */
#include "performance/zodaruzi/rhythm_events.h"

#include <cstring>

#include "platform/memory/memory.h"
#include "song/events/event_filter_slots.h"
#include "song/events/event_lists.h"
#include "song/events/event_sort.h"
#include "song/events/seq_event.h"
#include "song/events/time_selection.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/model/utility_track_access.h"

uint32_t RhythmSelectionStart() { return gTimeSelection.start.tick; }
uint32_t RhythmSelectionEnd() { return gTimeSelection.end.tick; }

namespace {

// Walks the notes of list in the selection; filtered asks the edit filter too.
void WalkNotes(Handle list, bool filtered, RhythmNoteVisit visit, void* context) {
  if (!list) return;
  uint8_t* p = reinterpret_cast<uint8_t*>(HandleData(list));
  uint32_t left = uint32_t(GetHandleSize(list));
  uint32_t start = RhythmSelectionStart(), end = RhythmSelectionEnd();
  while (left >= kEndRecordSize && SeqEventTime(p) != 0) {
    uint32_t n = SeqEventLengthWithin(p, left);
    // A record whose length cannot be read within the bytes left ends the walk, so the pointer
    // never stops advancing without progress.
    if (n == 0) return;
    uint32_t t = SeqEventTime(p);
    // The walk ends at the first record at or past the selection end, so it takes the list to be
    // in time order.
    if (t >= end) return;
    if (t >= start && SeqEventKind(p) == kKindNote && (!filtered || EventPassesFilter(gEditFilterProc, p)))
      if (!visit(p, context)) return;
    p += n;
    left -= n;
  }
}

}  // namespace

void ForEachSelectedNote(RhythmNoteVisit visit, void* context) {
  WalkNotes(GetCurrentTrackEventList(), true, visit, context);
}

// The pointers stay good only while the list keeps its size and place.
std::vector<uint8_t*> SelectedNotes() {
  std::vector<uint8_t*> notes;
  ForEachSelectedNote(
      [](uint8_t* e, void* c) {
        static_cast<std::vector<uint8_t*>*>(c)->push_back(e);
        return true;
      },
      &notes);
  return notes;
}

void ForEachNoteInSelection(Handle list, RhythmNoteVisit visit, void* context) { WalkNotes(list, false, visit, context); }

int32_t RemoveTrackEventsWhere(RhythmEventTest drop, void* context) {
  Handle list = GetCurrentTrackEventList();
  if (!list) return 0;
  uint8_t* base = reinterpret_cast<uint8_t*>(HandleData(list));
  uint32_t size = uint32_t(GetHandleSize(list));
  uint32_t read = 0, write = 0;
  int32_t removed = 0;
  while (read + kEndRecordSize <= size && SeqEventTime(base + read) != 0) {
    uint32_t n = SeqEventLengthWithin(base + read, size - read);
    // A record whose length cannot be read ends the pass; it and everything after it is kept by
    // the tail move below.
    if (n == 0) break;
    if (drop(base + read, context)) {
      ++removed;
    } else {
      // The ranges can overlap, hence memmove; the copy is skipped until something has been
      // dropped.
      if (write != read) std::memmove(base + write, base + read, n);
      write += n;
    }
    read += n;
  }
  // With nothing dropped, the list and the track header are left untouched.
  if (removed == 0) return 0;
  // Example: two 12-byte notes before the end record, the first dropped; read stops at 24 and
  // write at 12, so the tail from 24 moves to 12 and the size shrinks by 12.
  std::memmove(base + write, base + read, size - read);  // the end record and what follows it
  SetHandleSize(list, Size(write + (size - read)));
  // The header's byte count is stored big-endian so it matches the handle after the shrink.
  WriteU32BE(gCurrentTrack + kTrackEventBytes, uint32_t(GetHandleSize(list)));
  return removed;
}

void SortRhythmTrack() {
  if (Handle list = GetCurrentTrackEventList()) SortEventList(list);
}

int32_t CollectSelectedNotes() {
  return RemoveTrackEventsWhere(
      [](uint8_t* e, void*) { return SeqEventKind(e) == kKindNote && (e[kEventFlags] & kRemovalFlag) != 0; }, nullptr);
}
