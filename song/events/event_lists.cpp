/*
 * Keeps the current track's event list, a handle of time-ordered records ended by a time-0 end
 * record. The code makes the list, grows it, opens room, copies records in, removes them and
 * checks its end. Inserts grow the list first, through GrowEventList or InsertHandleBytes, then
 * shift and copy, so InsertEventBytes and its callers expect the new room already at the handle's
 * end. StoreListLength copies the handle size into the track's length field after the size
 * changes. gEventTemplate is the scratch record the insert commands fill, and gEventInsertOffset
 * is where the last insert put it. LastEventEnd walks the records for their latest end and cuts a
 * list whose end record is damaged or misplaced.
 */
#include "song/events/event_lists.h"

#include <algorithm>
#include <cstring>

#include "platform/memory/memory.h"
#include "platform/text/pascal_strings.h"
#include "base/error_report.h"
#include "base/memory_reserve.h"
#include "base/untitled_name.h"
#include "song/events/event_index.h"
#include "song/model/editor_hooks.h"
#include "song/model/handle_bytes.h"
#include "song/model/song_block_readers.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/model/songs.h"
#include "song/model/track_edit_brackets.h"
#include "song/model/track_entries.h"
#include "song/model/track_length.h"
#include "song/model/track_numbers.h"
#include "song/model/track_template.h"
#include "song/model/transport_hooks.h"
#include "song/model/utility_track_access.h"
#include "song/model/window_redraw.h"

uint8_t gEventTemplate[kLongEventSize];
// Set by InsertEventBytes and InsertTemplateEvent.
int32_t gEventInsertOffset = 0;

namespace {

uint8_t* ListData(Handle list) { return reinterpret_cast<uint8_t*>(HandleData(list)); }

// Keeps the track's list-length field in step with the list handle.
void StoreListLength() {
  Handle list = GetCurrentTrackEventList();
  // The template track's length field is never written.
  if (list && gCurrentTrack != gTrackTemplate)
    WriteU32BE(gCurrentTrack + kTrackEventBytes, uint32_t(GetHandleSize(list)));
}

bool IsBlankName(const uint8_t* name) {
  for (int i = 0; i < kTrackNameLength; ++i)
    if (name[i] != ' ' && name[i] != 0) return false;
  return true;
}

// Makes the 14 bytes at offset the end record and cuts the list behind it.
void CutEventListAt(Handle list, int32_t offset) {
  int8_t state = HGetState(list);
  // Unlocked so the resize may move the block; the old state comes back after.
  HUnlock(list);
  SetHandleSize(list, offset + kEndRecordSize);
  HSetState(list, state);
  // A resize that fell short leaves the bytes untouched rather than writing past the handle.
  if (GetHandleSize(list) < offset + kEndRecordSize) return;
  std::memset(ListData(list) + offset, 0, kEndRecordSize);
}

// A Pascal string: its first byte is the length.
const unsigned char kDatabaseBugText[] = "\x16Internal Database BUG!";

}  // namespace

OSErr EnsureTrackEventList() {
  if (!gCurrentSong) return memFullErr;
  // A track index past the song's entries gets an entry added first.
  if (GetCurrentTrackIndex() >= GetSongTrackCount() && !AddTrackEntryChecked(kTrackEntrySize))
    return memFullErr;
  // The template track never gets a list.
  if (gCurrentTrack == gTrackTemplate) return memFullErr;
  ClaimTrackNumber();
  // A list already there is kept and nothing else is done.
  if (ReadU32BE(gCurrentTrack + kTrackEventList)) return noErr;
  // A cleared handle of the empty size, which IsEventListEmpty counts as empty.
  Handle list = NewHandleClear(kEmptyEventListSize);
  if (!list) return MemError() ? MemError() : OSErr(memFullErr);
  WriteU32BE(gCurrentTrack + kTrackEventList, list.id);
  if (IsBlankName(gCurrentTrack + kTrackName)) {
    SetTrackName(GetUntitledName());
    InvalidateCurrentTrackRow();
  }
  if (IsCurrentSongPlaying()) {
    WriteU32BE(gCurrentTrack + kTrackFirstEventOffset, 0);
    WriteU32BE(gCurrentTrack + kTrackPlayCursorStart, 0);
    EndTrackEdit();
  }
  WriteU32BE(gCurrentTrack + kTrackEventBytes, kEmptyEventListSize);
  InvalidateTrackWindow();
  BuildTrackEventIndex();
  return noErr;
}

OSErr GrowEventList(int32_t n, bool report) {
  Handle list = GetCurrentTrackEventList();
  if (!list) return nilHandleErr;
  int8_t state = HGetState(list);
  HUnlock(list);
  OSErr err = ResizeSharedBlock(list, GetHandleSize(list) + n);  // the engine and clock may be reading it
  HSetState(list, state);
  // The list keeps its old size and lock state.
  if (err != noErr) {
    if (report) ReportError(memFullErr);
    return err;
  }
  StoreListLength();
  return noErr;
}

void ShiftEventsUp(uint8_t* p, int32_t n) {
  Handle list = GetCurrentTrackEventList();
  uint8_t* end = ListData(list) + GetHandleSize(list);
  // The n bytes past the old end are the new room. Example: grown from 100 to 114 with p at 40 and
  // n 14, 60 bytes move from 40 to 54 and fill up to 114.
  std::memmove(p + n, p, size_t(end - n - p));
}

void ShiftEventsDown(uint8_t* p, uint8_t* q) {
  Handle list = GetCurrentTrackEventList();
  uint8_t* end = ListData(list) + GetHandleSize(list);
  // The handle keeps its size; the bytes past the moved tail stay as they were until the caller
  // shrinks it.
  std::memmove(q, p, size_t(end - p));
}

void InsertEventBytes(uint32_t t, const uint8_t* source, int32_t n, int32_t from) {
  Handle list = GetCurrentTrackEventList();
  if (!list) return;
  uint8_t* start = ListData(list);
  // A from that leaves no room for n bytes and the end record falls back to a search from the
  // start.
  if (from < 0 || from > GetHandleSize(list) - n - kEndRecordSize) from = 0;
  uint8_t* place = FindEventAfterTime(start + from, int32_t(t));
  ShiftEventsUp(place, n);
  std::memmove(place, source, size_t(n));
  gEventInsertOffset = int32_t(place - start);
}

void InsertShortTemplate(uint32_t t) {
  SetSeqEventTime(gEventTemplate, t);
  InsertEventBytes(t, gEventTemplate, kShortEventSize);
  // Cleared after the copy, so only the inserted record keeps the flags.
  gEventTemplate[kEventFlags] = 0;
}

void ClearTemplateAndInsert(uint32_t t) {
  gEventTemplate[kEventFlags] &= uint8_t(~kEventMarks);
  gEventTemplate[kEventKindMarker] = kLongMarker;
  SetSeqEventTime(gEventTemplate, t);
  InsertEventBytes(t, gEventTemplate, kLongEventSize);
}

OSErr InsertTemplateEvent(uint32_t t) {
  Handle list = GetCurrentTrackEventList();
  if (!list) return nilHandleErr;
  // Taken as an offset because the insert may move the handle; the copy goes through a fresh
  // ListData.
  int32_t offset = int32_t(FindEventAfterTime(ListData(list), int32_t(t)) - ListData(list));
  OSErr err = InsertHandleBytes(list, offset, kLongEventSize, false);
  if (err != noErr) return err;
  gEventTemplate[kEventKindMarker] = kLongMarker;
  SetSeqEventTime(gEventTemplate, t);
  std::memcpy(ListData(list) + offset, gEventTemplate, kLongEventSize);
  gEventInsertOffset = offset;
  StoreListLength();
  return noErr;
}

OSErr InsertShortEvent(int32_t channel, uint32_t t, uint8_t command, uint8_t data1,
                       uint8_t data2) {
  // The high nibble comes from command and the low from channel, so command 0x90 on channel 3
  // gives 0x93. Only kinds of the short length are accepted.
  uint8_t status = uint8_t((command & 0xF0) | (channel & 0x0F));
  if (GetEventLengthByKind(status) != kShortEventSize) return paramErr;
  FillShortEvent(gEventTemplate, t, status, data1, data2);
  // Returns 1 here, not the error.
  if (EnsureTrackEventList() != noErr) return 1;
  OSErr err = GrowEventList(kShortEventSize);
  if (err != noErr) return err;
  InsertShortTemplate(t);
  return noErr;
}

OSErr InsertSequenceReference(int32_t child, uint32_t start, uint32_t end) {
  OSErr err = EnsureTrackEventList();
  if (err != noErr) return err;
  err = GrowEventList(kLongEventSize);
  if (err != noErr) return err;
  std::memset(gEventTemplate, 0, kLongEventSize);
  SetSeqEventTime(gEventTemplate, start);
  gEventTemplate[kEventStatus] = kKindSequenceRef;
  // Stored times 4, so child 5 is written as 20.
  WriteU16BE(gEventTemplate + kEventChildIndex, uint16_t(child * 4));
  // An end at or before start gives a duration of 1.
  SetEventLongDuration(gEventTemplate, end > start ? end - start : 1);
  ClearTemplateAndInsert(start);
  UpdateTrackEnd(end);
  MarkEditorRowsForRedraw();
  RedrawAll(0);
  SetSongModified();
  return noErr;
}

OSErr AppendEventRecords(const uint8_t* records, int32_t n) {
  // Every record is checked before anything changes; a time-0 or unwalkable record rejects the
  // whole batch.
  for (int32_t at = 0; at < n;) {
    uint32_t length = SeqEventLengthWithin(records + at, uint32_t(n - at));
    if (length == 0 || SeqEventTime(records + at) == 0) return paramErr;
    at += int32_t(length);
  }
  OSErr err = EnsureTrackEventList();
  if (err != noErr) return err;
  Handle list = GetCurrentTrackEventList();
  Size old = GetHandleSize(list);
  err = GrowEventList(n);
  if (err != noErr) return err;
  uint8_t* data = ListData(list);
  // The records overwrite the old end record's place. Example: an old size of 114 with n 28 puts
  // the records at 100 to 128 and the end record at 128 to 142, the new size.
  std::memmove(data + old - kEndRecordSize, records, size_t(n));
  std::memset(data + old - kEndRecordSize + n, 0, kEndRecordSize);
  return noErr;
}

uint32_t GetCursorEventEnd() {
  if (!gCurrentEvent) return 0;
  return SeqEventTime(gCurrentEvent) + GetEventLongDuration(gCurrentEvent);
}

void RemoveEventAt(uint8_t* event, Handle list) {
  uint8_t* start = ListData(list);
  uint8_t* end = start + GetHandleSize(list);
  uint32_t length = SeqEventLengthWithin(event, uint32_t(end - event));
  if (length == 0) return;
  // The last length bytes of the handle stay as they were.
  std::memmove(event, event + length, size_t(end - event - length));
}

void RemoveCursorEvent(uint8_t* event) {
  Handle list = GetCurrentTrackEventList();
  if (!list || !event) return;
  uint8_t* end = ListData(list) + GetHandleSize(list);
  uint32_t length = SeqEventLengthWithin(event, uint32_t(end - event));
  if (length == 0) return;
  RemoveEventAt(event, list);
  // The handle is cut by exactly the removed record's length.
  ShrinkHandle(list, int32_t(length));
  StoreListLength();
  MarkEditorRowsForRedraw();
}

int32_t GetEventCursorOffset() {
  uint8_t* start = GetCurrentTrackEventsPtr();
  // -1 without a list or a cursor.
  return (start && gCurrentEvent) ? int32_t(gCurrentEvent - start) : -1;
}

void SetEventCursor(int32_t offset) {
  uint8_t* start = GetCurrentTrackEventsPtr();
  // A negative offset clears the cursor.
  gCurrentEvent = (start && offset >= 0) ? start + offset : nullptr;
}

Size GetEventListSize() {
  Handle list = GetCurrentTrackEventList();
  return list ? GetHandleSize(list) : 0;
}

// A track with no list counts as empty, since its size is 0.
bool IsEventListEmpty() { return GetEventListSize() <= kEmptyEventListSize; }

int8_t GetEventListState() {
  Handle list = GetCurrentTrackEventList();
  return list ? HGetState(list) : 0;
}

void SetEventListState(int8_t state) {
  Handle list = GetCurrentTrackEventList();
  if (list) HSetState(list, state);
}

uint8_t* FindEventListEnd(uint8_t* list, Size size) {
  uint8_t* e = list;
  uint8_t* end = list + size;
  // Fewer bytes than an end record left ends the walk, and that short tail's address is returned.
  while (end - e >= kEndRecordSize) {
    if (SeqEventTime(e) == 0) return e;
    uint32_t length = SeqEventLengthWithin(e, uint32_t(end - e));
    if (length == 0) return e;
    e += length;
  }
  return e;
}

uint32_t LastEventEnd(Handle list, uint32_t t, const KnownEventRun* known) {
  if (!list || !IsValidHandle(list)) return t;
  uint32_t latest = t;
  Size size = GetHandleSize(list);
  uint8_t* start = ListData(list);
  // The known run is stepped over only when it lies inside the records, before the end record.
  uint8_t* skip = known && known->bytes > 0 && int64_t(known->offset) + known->bytes + kEndRecordSize <= size
                      ? start + known->offset
                      : nullptr;
  // One walk over the records that FindEventListEnd passes: it ends where that one stops.
  uint8_t* stop = start;
  for (uint8_t* limit = start + size; limit - stop >= kEndRecordSize && SeqEventTime(stop) != 0;) {
    if (stop == skip) {
      // The run counts with its known latest end and is jumped over whole.
      latest = std::max(latest, known->latest);
      stop += known->bytes;
      continue;
    }
    uint32_t length = SeqEventLengthWithin(stop, uint32_t(limit - stop));
    if (length == 0) break;
    latest = std::max(latest, RecordLastTick(stop));
    stop += length;
  }
  // Damaged unless the walk stopped on a time-0 record that ends exactly at the handle's end.
  bool damaged = stop + kEndRecordSize > start + size || SeqEventTime(stop) != 0 ||
                 stop + kEndRecordSize != start + size;
  if (damaged) {
    // A stop on a nonzero-time record, or too few bytes, raises the alert; extra bytes behind a
    // good end record are cut without one.
    if (SeqEventTime(stop) != 0 || stop + kEndRecordSize > start + size)
      ShowAlertText(kDatabaseBugText);
    // The record where the walk stopped becomes the end record, and the bytes behind it go.
    CutEventListAt(list, int32_t(stop - start));
  }
  return latest;
}
