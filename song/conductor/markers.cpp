/*
 * Keeps the current song's marker list, one handle of variable-size records, and edits it in
 * place: validation, lookup, insertion, replacement, deletion, sorting, shifting, scaling and
 * re-timing. Records can only be found by walking from the header, because each record's size
 * depends on its kind and name length. Every public routine starts from CurrentList, which
 * validates the list first, so the walks can rely on count whole records followed by the end tick.
 * Times are computed from ticks, and ticks from times, through TickToTime and TimeToTick of the
 * conductor map.
 */
#include "song/conductor/markers.h"

#include <cstring>
#include <vector>

#include "platform/memory/memory.h"
#include "base/error_report.h"
#include "base/memory_reserve.h"
#include "song/conductor/conductor_map.h"
#include "song/conductor/conductor_refresh_hooks.h"
#include "song/conductor/conductor_time.h"
#include "song/conductor/marker_window_hooks.h"
#include "song/events/time_selection.h"
#include "song/events/utility_event_selection.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/model/songs.h"
#include "song/model/window_redraw.h"

uint8_t gNoMarker[6] = {0x7f, 0xff, 0xff, 0xff, 0, 0};

namespace {

Handle ListHandle(const uint8_t* song) {
  // The handle is stored big-endian inside the song header; a null song gives an empty handle.
  return song ? Handle(ReadU32BE(song + kSongMarkerList)) : Handle();
}

uint8_t* ListData(Handle h) {
  // Null for an empty or stale handle, so callers can treat both as "no list".
  if (!h || !IsValidHandle(h)) return nullptr;
  return reinterpret_cast<uint8_t*>(HandleData(h));
}

// The size of the record at r when its name lies inside limit bytes from r; 0 otherwise.
int32_t RecordSizeWithin(const uint8_t* r, int64_t limit) {
  if (limit < kMarkerPlainNameOffset + 1) return 0;  // not even the kind byte and a name length
  // A nonzero kind moves the name length byte from offset 5 to offset 14. For example, a plain
  // marker with a 3-byte name needs 6 + 3 = 9 bytes, rounded up to 10.
  int32_t nameOffset = r[kMarkerKindOffset] ? kMarkerNameOffset : kMarkerPlainNameOffset;
  if (limit < nameOffset + 1) return 0;
  int32_t size = MarkerRecordSizeFor(r[nameOffset], r[kMarkerKindOffset]);
  return size <= limit ? size : 0;
}

// The current song's list, validated: base, byte size and count. Null without a list.
struct MarkerList {
  Handle handle;
  uint8_t* base = nullptr;
  // Read from the list header only after validation, so it matches the records actually present.
  int32_t count = 0;
  explicit operator bool() const { return base != nullptr; }
  uint8_t* First() const { return base + kMarkerListHeader; }
};

MarkerList CurrentList() {
  MarkerList list;
  if (!gCurrentSong) return list;
  // Validation can resize the handle and so move its block; the base address is therefore taken
  // only after it.
  ValidateMarkerList(gCurrentSong);
  list.handle = ListHandle(gCurrentSong);
  list.base = ListData(list.handle);
  if (list.base) list.count = int32_t(ReadU32BE(list.base));
  return list;
}

// True when record is the start of one of the list's records.
bool IsInsideList(const MarkerList& list, const uint8_t* record) {
  // Only a record's start address matches: a pointer into the middle of a record or at the end
  // tick gives false, and an empty list gives false.
  uint8_t* r = list.First();
  for (int32_t i = 0; i < list.count; ++i, r += RecordSizeWithin(r, 1 << 30))
    if (r == record) return true;
  return false;
}

int32_t OffsetOfMarker(const MarkerList& list, int32_t n) {
  int32_t offset = kMarkerListHeader;
  // Walks n records from the header; for n equal to the count, this is the offset of the end tick.
  for (int32_t i = 0; i < n; ++i) offset += RecordSizeWithin(list.base + offset, 1 << 30);
  return offset;
}

void CopyName(ConstStr255Param name, Str255 copy) {
  // A null name becomes the empty string. Working on a copy keeps the name intact even if the
  // source lies in the list block that StoreMarker moves.
  if (name)
    std::memcpy(copy, name, size_t(name[0]) + 1);
  else
    copy[0] = 0;
}

// Time 0 takes the tick's time, or stays 0 without timed.
void FillMarker(uint8_t* r, ConstStr255Param name, uint32_t tick, uint8_t kind, uint8_t flags,
                uint32_t time, uint16_t value, uint16_t length, bool timed = true) {
  // Precondition: r has room for size bytes. Only records of a non-plain kind get the flags, time,
  // value and length fields.
  int32_t size = MarkerRecordSizeFor(name[0], kind);
  WriteU32BE(r + kMarkerTickOffset, tick);
  r[kMarkerKindOffset] = kind;
  uint8_t* namePlace = r + kMarkerPlainNameOffset;
  if (kind != kMarkerKindPlain) {
    r[kMarkerFlagsOffset] = flags;
    // A time of 0 is replaced by the tick's time when timed is set; when timed is clear it stays
    // 0.
    WriteU32BE(r + kMarkerTimeOffset, time || !timed ? time : TickToTime(int32_t(tick)));
    WriteU16BE(r + kMarkerValueOffset, value);
    WriteU16BE(r + kMarkerLengthOffset, length);
    namePlace = r + kMarkerNameOffset;
  }
  std::memcpy(namePlace, name, size_t(name[0]) + 1);
  uint8_t* end = namePlace + name[0] + 1;
  // The pad byte exists only for even name lengths. For a non-plain record with a 4-byte name,
  // size is 20 and the name ends at 19, where the zero pad goes. With a 5-byte name, the end meets
  // r + size and nothing is written.
  if (end < r + size) *end = 0;
}

void SetMarkerTick(uint8_t* r, uint32_t tick) { WriteU32BE(r + kMarkerTickOffset, tick); }

uint32_t ClampMarkerTick(int64_t t) {
  // Keeps moved ticks in 1..kMarkerEndTick-1, so no marker lands on tick 0 or on the end tick that
  // stops every walk. For example, -5 becomes 1.
  if (t < 1) return 1;
  if (t >= int64_t(kMarkerEndTick)) return kMarkerEndTick - 1;
  return uint32_t(t);
}

}  // namespace

int32_t MarkerRecordSizeFor(int32_t nameLength, uint8_t kind) {
  // Rounding up keeps every record at an even offset: a non-plain record with a 5-byte name is 20
  // bytes, and a plain one with an 11-byte name is 18 rounded to 18.
  int32_t size = (kind == kMarkerKindPlain ? 6 : 15) + nameLength;
  return (size + 1) & ~1;
}

int32_t MarkerRecordSize(ConstStr255Param name, uint8_t kind) {
  return MarkerRecordSizeFor(name ? name[0] : 0, kind);
}

OSErr ValidateMarkerList(uint8_t* song) {
  Handle h = ListHandle(song);
  // A song without a list is valid. A handle that no longer resolves is cleared from the song
  // header.
  if (!h) return noErr;
  uint8_t* base = ListData(h);
  if (!base) {
    WriteU32BE(song + kSongMarkerList, 0);
    return paramErr;
  }
  int64_t size = GetHandleSize(h);
  if (size < kMarkerListEmptySize) {
    // A block too small for the header and the end tick is reset to an empty list: count 0, then
    // the end tick.
    SetHandleSize(h, kMarkerListEmptySize);
    if (MemError() != noErr) return MemError();
    base = ListData(h);
    WriteU32BE(base, 0);
    WriteU32BE(base + kMarkerListHeader, kMarkerEndTick);
    return paramErr;
  }
  uint32_t count = ReadU32BE(base);
  int64_t offset = kMarkerListHeader;
  uint32_t whole = 0;
  for (; whole < count; ++whole) {
    // The limit holds back 4 bytes for the end tick. Because of that, offset + 4 never exceeds
    // size, and the end tick written below always fits.
    int32_t record = RecordSizeWithin(base + offset, size - 4 - offset);
    if (record == 0) break;
    offset += record;
  }
  bool ok = whole == count && offset + 4 <= size && ReadU32BE(base + offset) == kMarkerEndTick;
  if (ok) return noErr;
  // The count is cut to the whole records found, and the end tick is written right behind them.
  // Any bytes beyond are trimmed, but the block is never grown.
  WriteU32BE(base, whole);
  WriteU32BE(base + offset, kMarkerEndTick);
  if (offset + 4 < size) SetHandleSize(h, Size(offset + 4));
  return paramErr;
}

// 0 without a current song or list.
int32_t CountMarkers() { return CurrentList().count; }

Size GetMarkerListSize() {
  MarkerList list = CurrentList();
  return list ? GetHandleSize(list.handle) : 0;
}

uint8_t* GetMarkerAt(int32_t n) {
  MarkerList list = CurrentList();
  if (!list || n < 0 || n >= list.count) return gNoMarker;
  // Each lookup walks from the first record, so the cost grows with n.
  return list.base + OffsetOfMarker(list, n);
}

uint8_t* GetMarkerName(uint8_t* record) {
  return record + (MarkerKind(record) ? kMarkerNameOffset : kMarkerPlainNameOffset);
}

uint8_t* GetNextMarker(uint8_t* record) {
  return record + MarkerRecordSizeFor(GetMarkerName(record)[0], MarkerKind(record));
}

bool IsMarkerLockedToTime(const uint8_t* record) {
  return MarkerKind(record) != kMarkerKindPlain && (record[kMarkerFlagsOffset] & kMarkerLockedToTime);
}

uint8_t* FindMarkerInsertPoint(uint32_t tick, uint8_t* first) {
  uint8_t* r = first;
  while (MarkerTick(r) != kMarkerEndTick && MarkerTick(r) <= tick) r = GetNextMarker(r);
  return r;
}

OSErr StoreMarker(ConstStr255Param name, uint32_t tick, uint8_t kind, uint8_t flags,
                  uint32_t time, uint16_t value, uint8_t* existing, uint16_t length) {
  // Steps: find the record's offset, resize the block and move the tail (everything from the old
  // record's end through the end tick), then write the record. Offsets are used instead of
  // pointers because the block may move.
  MarkerList list = CurrentList();
  if (!list) return paramErr;
  Str255 copy;
  CopyName(name, copy);
  Size listSize = GetHandleSize(list.handle);
  if (existing && !IsInsideList(list, existing)) return paramErr;
  int32_t at;
  int32_t oldSize = 0;
  if (existing) {
    at = int32_t(existing - list.base);
    // Replacing keeps the existing record's kind; the kind argument applies only to new records.
    kind = MarkerKind(existing);
    oldSize = MarkerRecordSizeFor(GetMarkerName(existing)[0], kind);
  } else {
    at = int32_t(FindMarkerInsertPoint(tick, list.First()) - list.base);
  }
  // For example, replacing a 3-byte name (18 bytes) with a 10-byte name (26 bytes) grows the list
  // by 8.
  int32_t newSize = MarkerRecordSizeFor(copy[0], kind);
  int32_t tailFrom = at + oldSize;
  size_t tailLength = size_t(listSize - tailFrom);
  if (newSize > oldSize) {
    // When growing, the block is enlarged before the tail moves up, and the base is read again
    // because the resize may move the block. When shrinking, the tail moves down before the block
    // shrinks; the other order would cut off the tail.
    OSErr err = SetHandleSizeWithReserve(list.handle, listSize + newSize - oldSize);
    if (err != noErr) {
      AlertInsufficientMemory(err);
      return err;
    }
    uint8_t* base = ListData(list.handle);
    std::memmove(base + at + newSize, base + tailFrom, tailLength);
    std::memset(base + at + oldSize, 0, size_t(newSize - oldSize));
  } else if (newSize < oldSize) {
    std::memmove(list.base + at + newSize, list.base + tailFrom, tailLength);
    SetHandleSize(list.handle, listSize - (oldSize - newSize));
  }
  uint8_t* base = ListData(list.handle);
  // Only a new record raises the count.
  if (!existing) WriteU32BE(base, ReadU32BE(base) + 1);
  FillMarker(base + at, copy, tick, kind, flags, time, value, length);
  return noErr;
}

// Copies the old list aside, grows the block once, then rebuilds it from the copy. The copy is
// needed because the write position runs ahead of the read position and would overwrite old
// records not yet copied.
OSErr StoreMarkerRun(const std::vector<std::span<const uint8_t>>& names, uint32_t tick, uint8_t kind, bool timed) {
  if (names.empty()) return noErr;
  MarkerList list = CurrentList();
  if (!list) return paramErr;
  Size listSize = GetHandleSize(list.handle);
  Size added = 0;
  for (std::span<const uint8_t> name : names) added += MarkerRecordSizeFor(int32_t(name.size()), kind);
  std::vector<uint8_t> old(list.base, list.base + listSize);
  OSErr err = SetHandleSizeWithReserve(list.handle, listSize + added);
  if (err != noErr) {
    AlertInsufficientMemory(err);
    return err;
  }
  uint8_t* to = ListData(list.handle) + kMarkerListHeader;
  const uint8_t* from = old.data() + kMarkerListHeader;
  for (std::span<const uint8_t> name : names) {
    // The markers at or before this tick stay in front (the later names' ticks are greater).
    const uint8_t* stop = from;
    while (MarkerTick(stop) != kMarkerEndTick && MarkerTick(stop) <= tick) stop += RecordSizeWithin(stop, 1 << 30);
    std::memcpy(to, from, size_t(stop - from));
    to += stop - from;
    from = stop;
    Str255 copy;
    copy[0] = uint8_t(name.size());
    std::memcpy(copy + 1, name.data(), name.size());
    int32_t size = MarkerRecordSizeFor(copy[0], kind);
    // Zeroing first clears the pad byte and the fields FillMarker leaves out.
    std::memset(to, 0, size_t(size));
    // Each name gets the next tick, with flags, value and length 0.
    FillMarker(to, copy, tick++, kind, 0, 0, 0, 0, timed);
    to += size;
  }
  // The rest of the old list, including its end tick.
  std::memcpy(to, from, size_t(old.data() + listSize - from));
  uint8_t* base = ListData(list.handle);
  WriteU32BE(base, ReadU32BE(base) + uint32_t(names.size()));
  return noErr;
}

OSErr AddMarker(ConstStr255Param name, uint32_t tick, uint8_t kind, int32_t locked,
                uint32_t time) {
  // Only a positive locked locks the marker; the marker is not selected.
  return StoreMarker(name, tick, kind, locked > 0 ? kMarkerLockedToTime : 0, time, 0, nullptr, 0);
}

OSErr AddMarkerWithFlags(ConstStr255Param name, uint8_t kind, uint32_t tick, int32_t locked,
                         uint32_t time, uint16_t value, uint8_t* existing, uint16_t length) {
  // Unlike AddMarker, any nonzero locked, negative included, locks the marker.
  uint8_t flags = locked ? (kMarkerSelected | kMarkerLockedToTime) : kMarkerSelected;
  return StoreMarker(name, tick, kind, flags, time, value, existing, length);
}

OSErr ReplaceMarker(ConstStr255Param name, uint32_t tick, int32_t locked, uint32_t time,
                    int32_t index, uint16_t length, uint16_t value, uint8_t flags) {
  Str255 copy;
  // The name is copied before DeleteMarker, since the name may point into the old record, which
  // deletion overwrites.
  CopyName(name, copy);
  uint8_t kind = 1;
  if (index >= 0 && index < CountMarkers()) {
    uint8_t* old = GetMarkerAt(index);
    kind = MarkerKind(old);
    if (IsMarkerLockedToTime(old)) {
      time = MarkerTime(old);
      locked = 1;
    }
    // The old record is removed and a new one stored at tick, so a changed tick also lands at its
    // sorted place.
    DeleteMarker(old);
  }
  if (locked) flags |= kMarkerLockedToTime;
  OSErr err = StoreMarker(copy, tick, kind, flags, time, value, nullptr, length);
  // Redraws even when the store failed.
  RedrawMarkerViews();
  return err;
}

OSErr DeleteMarker(uint8_t* record) {
  MarkerList list = CurrentList();
  if (!list || !IsInsideList(list, record)) return paramErr;
  Size listSize = GetHandleSize(list.handle);
  int32_t at = int32_t(record - list.base);
  int32_t size = MarkerRecordSizeFor(GetMarkerName(record)[0], MarkerKind(record));
  // Moves the following records and the end tick down over the record. The block is shrunk only
  // afterwards, and MemError reports the result of that shrink.
  std::memmove(list.base + at, list.base + at + size, size_t(listSize - at - size));
  WriteU32BE(list.base, ReadU32BE(list.base) - 1);
  SetHandleSize(list.handle, listSize - size);
  return MemError();
}

void DeleteSelectedMarkers() {
  // Walks backwards so that deleting marker i leaves the indices of markers 0..i-1 unchanged,
  // which FollowDeletedMarker relies on. Plain markers read flags 0 and are never deleted here.
  for (int32_t i = CountMarkers() - 1; i >= 0; --i) {
    uint8_t* r = GetMarkerAt(i);
    if (!(MarkerFlags(r) & kMarkerSelected)) continue;
    DeleteMarker(r);
    FollowDeletedMarker(i);
  }
  SetSongModified();
  RedrawMarkerViews();
}

void ClearMarkerSelection() { SelectAllMarkers(false); }

void SelectAllMarkers(bool state) {
  for (int32_t i = CountMarkers() - 1; i >= 0; --i) {
    uint8_t* r = GetMarkerAt(i);
    // Plain records have no flags byte.
    if (MarkerKind(r) == kMarkerKindPlain) continue;
    if (state) r[kMarkerFlagsOffset] |= kMarkerSelected;
    else r[kMarkerFlagsOffset] &= uint8_t(~kMarkerSelected);
  }
}

void SortMarkers() {
  MarkerList list = CurrentList();
  if (!list || list.count < 2) return;
  // The buffer must hold the larger of two adjacent records; the largest possible record is 15 +
  // 255 = 270 bytes.
  uint8_t buffer[kMarkerSwapBufferSize];
  int32_t last = list.count - 1;
  while (last > 0) {
    int32_t lastSwap = 0;
    uint8_t* a = list.First();
    for (int32_t j = 0; j < last; ++j) {
      uint8_t* b = GetNextMarker(a);
      // Compares ticks as signed values and swaps only on strictly greater, so markers at equal
      // ticks keep their order.
      if (int32_t(MarkerTick(a)) > int32_t(MarkerTick(b))) {
        size_t sizeA = size_t(b - a);
        size_t sizeB = size_t(GetNextMarker(b) - b);
        std::memcpy(buffer, a, sizeA);
        std::memmove(a, b, sizeB);
        std::memcpy(a + sizeB, buffer, sizeA);
        // After a swap, the record that was a now sits sizeB bytes further on, so it is compared
        // again with the record that follows it.
        a += sizeB;
        lastSwap = j;
      } else {
        a = b;
      }
    }
    // Records behind the last swap are in order, so each pass ends there.
    last = lastSwap;
  }
}

void UpdateLockedMarkerTick(uint8_t* record) {
  // The tick comes straight from the stored time and is not clamped.
  SetMarkerTick(record, uint32_t(TimeToTick(int32_t(MarkerTime(record)))));
}

void ShiftMarkers(uint32_t start, uint32_t end, int32_t delta) {
  MarkerList list = CurrentList();
  if (!list) return;
  int32_t offset = kMarkerListHeader;
  int32_t count = list.count;
  for (int32_t i = 0; i < count;) {
    // The base is read again on every pass, because DeleteMarker shrinks the handle and may move
    // its block.
    uint8_t* r = ListData(list.handle) + offset;
    uint32_t tick = MarkerTick(r);
    if (IsMarkerLockedToTime(r)) {
      UpdateLockedMarkerTick(r);
    } else if (delta <= 0 && tick != 0 && tick >= start && tick < end) {
      DeleteMarker(r);
      --count;
      continue;
    } else if (tick >= start) {
      // For example, with start 480, end 960 and delta -480, a marker at 720 is deleted and one at
      // 1200 moves to 720. A delta of 0 leaves ticks as they are but rewrites times.
      uint32_t moved = ClampMarkerTick(int64_t(tick) + delta);
      SetMarkerTick(r, moved);
      if (MarkerKind(r) != kMarkerKindPlain)
        WriteU32BE(r + kMarkerTimeOffset, TickToTime(int32_t(moved)));
    }
    offset += MarkerRecordSizeFor(GetMarkerName(r)[0], MarkerKind(r));
    ++i;
  }
  // Locked markers may have changed order, and shifted ones may have passed them.
  SortMarkers();
}

void ShiftMarkersInSelection(int32_t delta) {
  ShiftMarkers(gTimeSelection.start.tick, gTimeSelection.end.tick, delta);
  InvalidateTrackWindow();
}

OSErr PasteMarkerList(Handle list, const uint8_t* clip) {
  uint8_t* source = ListData(list);
  if (!source || !clip) return noErr;
  // Clip fields: +0 start tick, +16 end tick, +35 replace byte, +36 mode.
  uint32_t clipStart = ReadU32BE(clip);
  uint32_t clipEnd = ReadU32BE(clip + 16);
  uint8_t replaceByte = clip[35];
  uint32_t mode = ReadU32BE(clip + 36);
  uint32_t selectionStart = gTimeSelection.start.tick;
  if (replaceByte == 0)
    ShiftMarkers(selectionStart, uint32_t(int64_t(selectionStart) + clipEnd - clipStart), 0);
  int64_t size = GetHandleSize(list);
  if (size < kMarkerListHeader) return noErr;
  uint32_t count = ReadU32BE(source);
  int64_t offset = kMarkerListHeader;
  for (uint32_t i = 0; i < count; ++i) {
    // The source block is looked up again on each pass instead of keeping its address across
    // ReplaceMarker.
    source = ListData(list);
    uint8_t* r = source + offset;
    int32_t recordSize = RecordSizeWithin(r, size - offset);
    if (recordSize == 0) break;
    uint32_t tick = MarkerTick(r);
    // A nonzero mode takes the markers inside the clip's range; mode 0 takes the selected ones.
    bool take = mode != 0 ? (tick >= clipStart && tick < clipEnd)
                          : (MarkerFlags(r) & kMarkerSelected) != 0;
    if (take) {
      Str255 name;
      CopyName(GetMarkerName(r), name);
      // For example, with clipStart 960, tick 1200 and selection start 4800, the marker goes to
      // 5040. It is stored as a new kind-1 marker, unlocked, with flags 0, and carries over only
      // its length and value.
      uint32_t at = ClampMarkerTick(int64_t(tick) - clipStart + selectionStart);
      ReplaceMarker(name, at, 0, 0, -1, MarkerLength(r), MarkerValue(r), 0);
    }
    offset += recordSize;
  }
  return noErr;
}

void ScaleMarkersInSelection(double factor) {
  MarkerList list = CurrentList();
  if (!list) return;
  uint8_t* r = list.First();
  for (int32_t i = 0; i < list.count; ++i, r = GetNextMarker(r)) {
    uint32_t tick = MarkerTick(r);
    if (!IsTimeInSelection(tick)) continue;
    // Ticks in the selection are scaled from the selection start and clamped. A record's size does
    // not change, so GetNextMarker still finds the next record.
    SetMarkerTick(r, ClampMarkerTick(ScaleTickFromSelectionStart(int32_t(tick), factor)));
    if (MarkerKind(r) == kMarkerKindPlain) continue;
    double length = double(MarkerLength(r)) * factor;
    // The scaled length is clamped to the u16 range.
    WriteU16BE(r + kMarkerLengthOffset, uint16_t(length < 0 ? 0 : length > 65535 ? 65535 : length));
  }
}

void RefreshMarkers(int32_t full) {
  MarkerList list = CurrentList();
  if (list) {
    bool anyLocked = false;
    uint8_t* r = list.First();
    for (int32_t i = 0; i < list.count; ++i, r = GetNextMarker(r)) {
      // Locked markers take their tick from their time. Other markers that carry a time take their
      // time from their tick.
      if (IsMarkerLockedToTime(r)) {
        UpdateLockedMarkerTick(r);
        anyLocked = true;
      } else if (MarkerKind(r) != kMarkerKindPlain) {
        WriteU32BE(r + kMarkerTimeOffset, TickToTime(int32_t(MarkerTick(r))));
      }
    }
    // Only locked markers change their tick here, so sorting is needed only when one exists.
    if (anyLocked) {
      SortMarkers();
      RedrawMarkerViews();
    }
  }
  InvalidateSongListWindow();
  if (full) RefreshWaveformOverviews();
  PrepareEnginePlaybackAfterRetime(full);
  if (full && gSectionMode) ResetSectionChase();
}

void RedrawMarkerViews() {
  InvalidateTrackWindow();
  InvalidateEditorWindow();
  RedrawMarkerWindow();
}

uint32_t GetMarkerTime(int32_t n) {
  if (n < 0 || n >= CountMarkers()) return 0;
  uint8_t* r = GetMarkerAt(n);
  // A plain record stores no time, so its time is computed from its tick.
  if (MarkerKind(r) == kMarkerKindPlain) return TickToTime(int32_t(MarkerTick(r)));
  return MarkerTime(r);
}

uint32_t FindMarkerAfter(uint32_t tick, uint8_t** out, uint32_t kindMask, int32_t* index) {
  int32_t count = CountMarkers();
  int32_t n = 0;
  for (; n < count; ++n) {
    uint8_t* r = GetMarkerAt(n);
    // The kind is masked to 6 bits. Of those, only kinds below 32 can match, since kindMask has 32
    // bits; for example, a kindMask of 0x2 selects kind 1. The tick must be strictly after tick.
    uint8_t kind = MarkerKind(r) & kMarkerKindMask;
    if (MarkerTick(r) > tick && kind < 32 && (kindMask >> kind) & 1) break;
  }
  if (index) *index = n;
  if (out) *out = n < count ? GetMarkerAt(n) : gNoMarker;
  if (n < count) return MarkerTick(GetMarkerAt(n));
  return gCurrentSong ? SongHeaderView(gCurrentSong).EndTick() : 1;
}

void SetMarkerDialogBars(MarkerDialogFields* fields, uint32_t tick) {
  int32_t bar = 0;
  int32_t beat = 0;
  int32_t inBeat = 0;
  // The conversion gives 0-based values; the dialog shows bar and beat from 1. For example, tick 0
  // shows 1, 1, 0.
  TickToBarBeatTick(int32_t(tick), &bar, &beat, &inBeat);
  fields->bar = bar + 1;
  fields->beat = beat + 1;
  fields->tick = inBeat;
}

void GetMarkerDialogBars(const MarkerDialogFields& fields, uint32_t* tick, uint32_t* time) {
  int32_t bar = fields.bar - 1;
  // For example, a typed bar of 0 becomes -1 and is clamped to 0.
  bar = bar < 0 ? 0 : bar > 9999 ? 9999 : bar;
  BarToTick(bar);  // leaves the meter of that bar in the state
  int32_t lastBeat = gConductorState.beatsPerBar - 1;
  int32_t beat = fields.beat - 1;
  beat = beat > lastBeat ? lastBeat : beat;
  beat = beat < 0 ? 0 : beat;
  int32_t lastTick = gConductorState.ticksPerBeat - 1;
  int32_t inBeat = fields.tick > lastTick ? lastTick : fields.tick;
  inBeat = inBeat < 0 ? 0 : inBeat;
  *tick = uint32_t(BarBeatTickToTick(bar, beat, inBeat));
  *time = TickToTime(int32_t(*tick));
}

uint32_t GetLastMarkerEnd() {
  int32_t count = CountMarkers();
  if (count <= 0) return 1;
  // The last record in list order, which is the greatest tick once the list is sorted. Plain
  // markers have no length.
  const uint8_t* last = GetMarkerAt(count - 1);
  uint32_t end = MarkerTick(last);
  if (MarkerKind(last) != kMarkerKindPlain) end += MarkerLength(last);
  return end;
}
