/*
 * Keeps a track's sections as a handle named in the track entry: a header (entry count, saved
 * track length, last mapped index) followed by fixed-size entries sorted by start and ended by an
 * entry whose start is 0. Inserting, adding, deleting, scaling and shifting edit the current
 * track's list in place, keep it sorted and recompute each entry's repeats end; most of them then
 * set the loop flag and recompute the track's end. The mapping functions walk the entries to turn
 * a track position into a position inside a section's body, and write the repeat, its start and a
 * length limit back into the list and the track entry for playback. The engine and the clock read
 * a playing track's list, so growing and disposing go through the shared-block calls, and counting
 * reads the size once and then the address.
 */
#include "song/sections/track_sections.h"

#include <algorithm>
#include <cstring>

#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "base/memory_reserve.h"
#include "song/events/event_seek.h"
#include "song/events/seq_event.h"
#include "song/events/time_selection.h"
#include "song/events/utility_event_selection.h"
#include "song/model/song_block_readers.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/model/track_iterators.h"
#include "song/model/track_length.h"
#include "song/model/window_redraw.h"

namespace {

uint8_t* ListBytes(Handle list) { return reinterpret_cast<uint8_t*>(HandleData(list)); }

uint8_t* EntryAt(Handle list, int32_t i) {
  return ListBytes(list) + kSectionHeaderBytes + i * kSectionEntryBytes;
}

// Entries the handle has room for, the end record included.
int32_t EntryRoom(Handle list) {
  // A handle shorter than the header has room for nothing, so GetTrackSectionList refuses it;
  // otherwise whole entries only, and a trailing partial entry is ignored.
  Size size = GetHandleSize(list);
  return size < kSectionHeaderBytes ? 0 : int32_t((size - kSectionHeaderBytes) / kSectionEntryBytes);
}

uint32_t Word(const uint8_t* p, int32_t offset) { return ReadU32BE(p + offset); }

uint32_t LengthOf(const uint8_t* e) {
  uint32_t s = Word(e, kSectionStart), end = Word(e, kSectionEnd);
  return end > s ? end - s : 0;
}

// Whether position lies behind the entry's repeats. A counted section's repeats are over at
// its repeats end: that tick is the track's own (or the next section's first), as the clock
// plays it, not the section's start once more. An endless section's never end; the end
// record (repeats end 0) stops the walk.
bool BehindRepeats(const uint8_t* e, uint32_t position) {
  // The end record and kNoEntry have a repeats end of 0, so they are never behind and the walk in
  // PeekPositionThroughSections stops on them.
  uint32_t repeatsEnd = Word(e, kSectionRepeatsEnd);
  if (repeatsEnd == 0) return false;
  // A counted section's repeats end is exclusive. For example, start 100, end 200 and count 3 give
  // repeats end 400, so 400 already belongs to what follows. The endless value is inclusive, so
  // only a position past it leaves an endless section.
  return Word(e, kSectionRepeatCount) != 0 ? position >= repeatsEnd : position > repeatsEnd;
}

// The end record the mapping stops at (a zeroed record when the list is full to its end).
const uint8_t kNoEntry[kSectionEntryBytes] = {};

const uint8_t* EntryOrEnd(Handle list, int32_t i, int32_t count) {
  // Returning kNoEntry at i == count lets the walk stop even when the handle has no zeroed end
  // record after its last entry.
  return i < count ? EntryAt(list, i) : kNoEntry;
}

void StoreCount(Handle list) {
  WriteU32BE(ListBytes(list) + kSectionCountWord, uint32_t(CountSectionEntries(list)));
}

void SetEntryFields(uint8_t* e, uint32_t start, uint32_t end, uint32_t count) {
  std::memset(e, 0, kSectionEntryBytes);
  WriteU32BE(e + kSectionStart, start);
  WriteU32BE(e + kSectionEnd, end);
  WriteU32BE(e + kSectionRepeatCount, count);
  WriteU32BE(e + kSectionRepeatsEnd, SectionRepeatsEnd(start, end, count));
}

void RecomputeRepeatsEnd(uint8_t* e) {
  WriteU32BE(e + kSectionRepeatsEnd, SectionRepeatsEnd(Word(e, kSectionStart), Word(e, kSectionEnd),
                                                       Word(e, kSectionRepeatCount)));
}

// The index an entry starting at start takes in the sorted list.
int32_t SortedIndexFor(Handle list, uint32_t start) {
  int32_t count = CountSectionEntries(list);
  // Strict <= places a new entry after any entries with the same start, so equal starts keep the
  // order in which they were inserted.
  int32_t i = 0;
  while (i < count && Word(EntryAt(list, i), kSectionStart) <= start) ++i;
  return i;
}

// Opens a zeroed entry at index in entry's list (making the list when there is none).
OSErr OpenEntry(uint8_t* entry, int32_t index) {
  Handle list = GetTrackSectionList(entry);
  // A new list comes back cleared, so the entry at index 0 is already zero, and no shifting is
  // needed. Its saved length is the track's tick length at the moment the first section appears;
  // the mapping later restores the track to it.
  if (!list) {
    list = NewHandleClearWithReserve(kNewSectionListBytes);
    if (!list) return memFullErr;
    WriteU32BE(ListBytes(list) + kSectionSavedLength, ReadU32BE(entry + kTrackTickLength));
    WriteU32BE(entry + kTrackSectionList, list.id);
    return noErr;
  }
  int32_t count = CountSectionEntries(list);
  // The engine and the clock may be reading a playing track's list: its old memory waits for them.
  OSErr err = ResizeSharedBlock(list, kSectionHeaderBytes + (count + 2) * kSectionEntryBytes);
  if (err != noErr) return err;
  uint8_t* at = EntryAt(list, index);
  // count + 1 - index moves the entries from index on together with the end record, so the list
  // stays terminated.
  std::memmove(at + kSectionEntryBytes, at, size_t(count + 1 - index) * kSectionEntryBytes);
  std::memset(at, 0, kSectionEntryBytes);
  return noErr;
}

}  // namespace

void DisposeTrackSectionList(uint8_t* entry) {
  Handle list(ReadU32BE(entry + kTrackSectionList));
  // The slot and the loop flag are cleared before the dispose, so nothing that reads the track
  // entry finds a list that is going away.
  WriteU32BE(entry + kTrackSectionList, 0);
  entry[kTrackFlags] &= uint8_t(~kTrackLoopFlag);
  if (list && IsValidHandle(list)) DisposeSharedBlock(list);  // the engine and the clock may be reading it
}

namespace {

// Keeps the entries for which keep answers true; disposes an empty list.
template <typename Keep>
void FilterEntries(uint8_t* entry, Keep keep) {
  Handle list = GetTrackSectionList(entry);
  if (!list) return;
  int32_t count = CountSectionEntries(list), kept = 0;
  for (int32_t i = 0; i < count; ++i) {
    uint8_t* e = EntryAt(list, i);
    if (!keep(e)) continue;
    if (kept != i) std::memcpy(EntryAt(list, kept), e, kSectionEntryBytes);
    ++kept;
  }
  // Dropping every entry disposes the list, which also clears the loop flag, instead of leaving an
  // empty handle.
  if (kept == 0) return DisposeTrackSectionList(entry);
  // Zeroes the record after the last kept entry so the walk ends there. It runs before the shrink,
  // which keeps exactly that record.
  std::memset(EntryAt(list, kept), 0, kSectionEntryBytes);
  SetHandleSize(list, kSectionHeaderBytes + (kept + 1) * kSectionEntryBytes);
  StoreCount(list);
}

// Byte offset of the first event at or after t from offset on; -1 without a list.
int32_t SeekOffset(const uint8_t* entry, int32_t from, uint32_t t) {
  Handle events(ReadU32BE(entry + kTrackEventList));
  if (!events || !IsValidHandle(events)) return -1;
  uint8_t* p = ListBytes(events);
  uint32_t size = uint32_t(GetHandleSize(events));
  // A start offset outside the event list falls back to 0, so the seek always stays within the
  // handle; this also covers a -1 passed on from a failed first seek.
  if (from < 0 || uint32_t(from) > size) from = 0;
  uint8_t* found = SeekEventListWithin(p + from, size - uint32_t(from), int32_t(std::min(t, kEndlessRepeatsEnd)));
  return int32_t(found - p);
}

void RefreshEntryEvents(uint8_t* entry, Handle list, int32_t from) {
  int32_t count = CountSectionEntries(list);
  for (int32_t i = from; i < count; ++i) {
    uint8_t* e = EntryAt(list, i);
    // Byte offsets of the first event at the section's start and at its repeats end. The second
    // seek starts from the first. Without an event list, -1 is stored as 0.
    int32_t start = SeekOffset(entry, 0, Word(e, kSectionStart));
    int32_t end = SeekOffset(entry, start, Word(e, kSectionRepeatsEnd));
    WriteU32BE(e + kSectionStartEvent, uint32_t(std::max(start, 0)));
    WriteU32BE(e + kSectionRepeatsEndEvent, uint32_t(std::max(end, 0)));
  }
}

// Shared tail of every entry edit on the current track: the track is marked as looping through
// sections, and its length flag, drawing and end are brought up to date.
void AfterEntryChange() {
  gCurrentTrack[kTrackFlags] |= kTrackLoopFlag;
  ClearTrackLengthFlag();
  InvalidateTrackWindow();
  ComputeTrackEnd();
}

bool HasCurrentTrack() { return gCurrentSong && gCurrentTrack; }

// Puts the entries back in start order after one of them changed.
void SortEntries(Handle list) {
  int32_t count = CountSectionEntries(list);
  uint8_t held[kSectionEntryBytes];
  for (int32_t i = 1; i < count; ++i) {
    std::memcpy(held, EntryAt(list, i), kSectionEntryBytes);
    int32_t j = i;
    // Insertion sort, stable for equal starts; only the entry changed by AddSection is out of
    // place, so little moves.
    for (; j > 0 && Word(EntryAt(list, j - 1), kSectionStart) > Word(held, kSectionStart); --j)
      std::memcpy(EntryAt(list, j), EntryAt(list, j - 1), kSectionEntryBytes);
    std::memcpy(EntryAt(list, j), held, kSectionEntryBytes);
  }
}

}  // namespace

Handle GetTrackSectionList(const uint8_t* entry) {
  if (!entry) return Handle();
  Handle list(ReadU32BE(entry + kTrackSectionList));
  // A handle without room for even one entry counts as no list, so callers can test the result
  // alone.
  if (!list || !IsValidHandle(list) || EntryRoom(list) < 1) return Handle();
  return list;
}

namespace {

// A list's entries as one read of its size and then its address: the engine and the clock
// read a playing track's list while the main thread may grow or dispose of it, whose old
// memory is kept for them meanwhile (see song_block_readers.h).
struct SectionEntries {
  const uint8_t* first = nullptr;
  int32_t count = 0;
};

SectionEntries EntriesOf(Handle list) {
  SectionEntries entries;
  if (!list || !IsValidHandle(list)) return entries;
  Size size = GetHandleSize(list);
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(HandleData(list));
  if (!bytes || size < kSectionHeaderBytes) return entries;
  int32_t room = int32_t((size - kSectionHeaderBytes) / kSectionEntryBytes);
  entries.first = bytes + kSectionHeaderBytes;
  // Counts up to the first entry with start 0 or the handle's room, whichever comes first; the
  // count word in the header is not trusted here.
  while (entries.count < room && Word(entries.first + entries.count * kSectionEntryBytes, kSectionStart) != 0)
    ++entries.count;
  return entries;
}

}  // namespace

int32_t CountSectionEntries(Handle list) { return EntriesOf(list).count; }

bool GetSectionFields(Handle list, int32_t i, SectionFields* fields) {
  SectionEntries entries = EntriesOf(list);
  if (i < 0 || i >= entries.count) return false;
  const uint8_t* e = entries.first + i * kSectionEntryBytes;
  fields->start = Word(e, kSectionStart);
  fields->end = Word(e, kSectionEnd);
  fields->count = Word(e, kSectionRepeatCount);
  fields->currentRepeat = Word(e, kSectionCurrentRepeat);
  fields->repeatsEnd = Word(e, kSectionRepeatsEnd);
  return true;
}

uint32_t SectionRepeatsEnd(uint32_t start, uint32_t end, uint32_t count) {
  if (count == 0) return kEndlessRepeatsEnd;
  uint64_t length = end > start ? end - start : 0;
  // The count is the total number of plays. Start 100, end 200 and count 3 give 100 + 3 * 100 =
  // 400. The 64-bit product is capped at the endless value, as is a count of 0.
  uint64_t repeatsEnd = start + uint64_t(count) * length;
  return uint32_t(std::min<uint64_t>(repeatsEnd, kEndlessRepeatsEnd));
}

bool GetSectionListSavedLength(Handle list, uint32_t* length) {
  if (!list || !IsValidHandle(list) || GetHandleSize(list) < kSectionHeaderBytes) return false;
  *length = Word(ListBytes(list), kSectionSavedLength);
  return true;
}

uint32_t GetLastSectionEnd(Handle list) {
  int32_t count = CountSectionEntries(list);
  if (count == 0) return 0;
  const uint8_t* e = EntryAt(list, count - 1);
  // An endless last section reports its body's end rather than the endless value.
  return Word(e, kSectionRepeatCount) ? Word(e, kSectionRepeatsEnd) : Word(e, kSectionEnd);
}

SectionMapping PeekPositionThroughSections(const uint8_t* entry, uint32_t position) {
  SectionMapping m;
  m.mapped = position;
  Handle list = GetTrackSectionList(entry);
  int32_t count = CountSectionEntries(list);
  if (count == 0) return m;
  const uint8_t* e = EntryOrEnd(list, 0, count);
  // A position at or before the first start stays on the first entry without walking.
  if (position > Word(e, kSectionStart)) {
    while (BehindRepeats(e, position)) e = EntryOrEnd(list, ++m.index, count);
  }
  uint32_t s = Word(e, kSectionStart), length = LengthOf(e), b = 0;
  if (position > s && length != 0) {
    // Example: section 100..200 with count 3 and position 350: repeat 2, remainder 50, mapped 150,
    // and b = 300, the track time where this repeat began.
    m.repeat = (position - s) / length;
    uint32_t r = (position - s) - m.repeat * length;
    m.mapped = s + r;
    b = position - r;
  }
  // Only a position walked past every section lands on a start of 0; a position before the first
  // section still counts as in an entry, with its position unchanged.
  m.inEntry = s != 0;
  if (!m.inEntry) return m;
  m.currentStart = b ? b : s;
  if (!(entry[kTrackFlags] & kTrackLoopFlag)) return m;
  uint32_t saved = Word(ListBytes(list), kSectionSavedLength);
  // d is how much of the saved track length remains after this repeat's start.
  int64_t d = int64_t(saved) - int64_t(m.currentStart);
  m.hasLimit = true;
  m.limit = std::min(saved, Word(e, kSectionEnd));
  // Saved 350 with current start 300 gives d = 50 and a limit of 100 + 50 = 150. Saved 500 gives d
  // = 200, longer than the body, so the limit stays min(500, end 200) = 200.
  if (d >= 0 && d <= int64_t(length)) m.limit = s + uint32_t(d);
  // A repeat that starts past the saved length leaves the position unmapped.
  if (d < 0) m.mapped = position;
  return m;
}

uint32_t GetDisplayedSectionRepeat(const uint8_t* entry, uint32_t position) {
  if (!entry || !(entry[kTrackFlags] & kTrackLoopFlag) || (entry[kTrackFlags] & kTrackInactiveFlag)) return 0;
  SectionFields first;
  if (!GetSectionFields(GetTrackSectionList(entry), 0, &first)) return 0;
  if (position < first.start || position > first.repeatsEnd) return 0;
  SectionMapping m = PeekPositionThroughSections(entry, position);
  if (m.index != 0 || !m.inEntry) return 0;
  // The repeat is shown counting from 1 and, for a counted section, never above its count.
  return first.count ? std::min(m.repeat + 1, first.count) : m.repeat + 1;
}

uint32_t MapPositionThroughSectionsOfTrack(uint8_t* entry, uint32_t position) {
  Handle list = GetTrackSectionList(entry);
  if (!list) return position;
  SectionMapping m = PeekPositionThroughSections(entry, position);
  int32_t count = CountSectionEntries(list);
  // Unlike PeekPositionThroughSections, this writes its results into the list and the track entry.
  WriteU32BE(ListBytes(list) + kSectionLastMapped, uint32_t(m.index));
  if (!m.inEntry) {
    // Past every section the track gets back the length it had before its sections, as kept in the
    // header.
    WriteU32BE(entry + kTrackTickLength, Word(ListBytes(list), kSectionSavedLength));
    return m.mapped;
  }
  uint8_t* e = EntryAt(list, std::min(m.index, count - 1));
  WriteU32BE(e + kSectionCurrentRepeat, m.repeat);
  WriteU32BE(e + kSectionCurrentStart, m.currentStart);
  if (m.hasLimit) {
    // The limit becomes the track's tick length, and the stored event offsets are refreshed from
    // this entry on to match.
    WriteU32BE(entry + kTrackTickLength, m.limit);
    if (ReadU32BE(entry + kTrackEventList)) RefreshEntryEvents(entry, list, m.index);
  }
  return m.mapped;
}

uint32_t MapPositionThroughSections(uint32_t position) {
  return HasCurrentTrack() ? MapPositionThroughSectionsOfTrack(gCurrentTrack, position) : position;
}

uint32_t WrapTrackPositionOfTrack(uint8_t* entry, uint32_t position) {
  if (GetTrackSectionList(entry)) return MapPositionThroughSectionsOfTrack(entry, position);
  uint32_t length = ReadU32BE(entry + kTrackTickLength);
  if (length <= 1) return 0;
  // Without sections the track loops every length - 1 ticks. For a length of 97, position 200
  // wraps to 200 % 96 = 8, and 95 stays 95.
  return position >= length - 1 ? position % (length - 1) : position;
}

uint32_t WrapTrackPosition(uint32_t position) {
  return HasCurrentTrack() ? WrapTrackPositionOfTrack(gCurrentTrack, position) : position;
}

OSErr InsertSection(uint32_t start, uint32_t end, uint32_t count) {
  if (!HasCurrentTrack()) return nilHandleErr;
  Handle list = GetTrackSectionList(gCurrentTrack);
  int32_t index = list ? SortedIndexFor(list, start) : 0;
  OSErr err = OpenEntry(gCurrentTrack, index);
  if (err != noErr) return err;
  // Must follow OpenEntry: InitSectionEntry finds the list again through the track entry, which
  // OpenEntry may have just created or resized.
  InitSectionEntry(start, end, count, index);
  return noErr;
}

void InitSectionEntry(uint32_t start, uint32_t end, uint32_t count, int32_t index) {
  Handle list = HasCurrentTrack() ? GetTrackSectionList(gCurrentTrack) : Handle();
  // index must leave at least one entry of room after it, so the end record always fits.
  if (!list || index < 0 || index >= EntryRoom(list) - 1) return;
  // A start of 0 would read as the end record, so a start is never below 1.
  SetEntryFields(EntryAt(list, index), std::max<uint32_t>(start, 1), end, count);
  StoreCount(list);
  AfterEntryChange();
}

void DeleteSectionsInRange(uint32_t from, uint32_t to, bool loose) {
  if (!HasCurrentTrack() || !GetTrackSectionList(gCurrentTrack)) return;
  auto inRange = [&](uint32_t t) { return t >= from && t < to; };
  FilterEntries(gCurrentTrack, [&](const uint8_t* e) {
    // From 100 to 300: 150..250 is removed, and 150..350 is removed only when loose is set.
    return !(inRange(Word(e, kSectionStart)) && (loose || inRange(Word(e, kSectionEnd))));
  });
  InvalidateEditorWindow();
  InvalidateTrackWindow();
}

namespace {

struct AddRequest {
  uint32_t start, end, count;
  OSErr err;
};

int32_t AddToSelectedTrack(void* arg) {
  auto* r = static_cast<AddRequest*>(arg);
  // The work is done through DeleteSectionsInRange and InsertSection, which act on gCurrentTrack.
  // Sections lying wholly inside the new range are replaced by the new one. The last error is kept
  // in the request.
  DeleteSectionsInRange(r->start, r->end, false);
  OSErr err = InsertSection(r->start, r->end, r->count);
  if (err != noErr) r->err = err;
  return 0;
}

}  // namespace

OSErr AddSection(uint32_t start, uint32_t end, uint32_t count, bool toSelected, int32_t index) {
  if (!HasCurrentTrack()) return nilHandleErr;
  if (toSelected) {
    AddRequest r{start, end, count, noErr};
    ForEachSelectedTrackEntry(AddToSelectedTrack, &r);
    return r.err;
  }
  Handle list = GetTrackSectionList(gCurrentTrack);
  // An index outside the list, including any index while there is no list, inserts in sorted
  // order; a valid index overwrites that entry.
  if (index < 0 || index >= CountSectionEntries(list)) return InsertSection(start, end, count);
  InitSectionEntry(start, end, count, index);
  // The overwritten entry's start may have moved, so the order is restored.
  SortEntries(list);
  return noErr;
}

OSErr InstallSectionList(uint8_t* entry, Handle stored, uint32_t songLength) {
  // The track's slot is cleared first, so the stored entries are rebuilt into a new list. The
  // stored handle is disposed whether or not this succeeds.
  WriteU32BE(entry + kTrackSectionList, 0);
  if (!stored || !IsValidHandle(stored)) return noErr;
  OSErr err = noErr;
  int32_t room = EntryRoom(stored);
  for (int32_t i = 0; i < room && err == noErr; ++i) {
    const uint8_t* e = EntryAt(stored, i);
    uint32_t start = Word(e, kSectionStart), end = Word(e, kSectionEnd);
    // A song whose end was never stored (0) keeps its sections as they were written.
    if (start == 0 || (songLength && start > songLength)) break;
    // Positions are kept from 1 in files as in memory: the song's position base is 1.
    uint32_t fit = std::max<uint32_t>(1, songLength / std::max<uint32_t>(1, end > start ? end - start : 0));
    uint32_t count = Word(e, kSectionRepeatCount);
    // With song length 1000 and section 100..300, fit = 1000 / 200 = 5. An endless count becomes
    // 5, 8 is cut to 5, and 3 stays 3. A section of length 0 gets fit = 1000.
    if (songLength) count = count == 0 ? fit : std::min(count, fit);
    Handle list = GetTrackSectionList(entry);
    int32_t index = list ? SortedIndexFor(list, start) : 0;
    err = OpenEntry(entry, index);
    if (err != noErr) break;
    list = GetTrackSectionList(entry);
    SetEntryFields(EntryAt(list, index), start, end, count);
    StoreCount(list);
    entry[kTrackFlags] |= kTrackLoopFlag;
  }
  DisposeHandle(stored);
  return err;
}

int32_t ForEachSection(SectionCallback callback, void* context) {
  if (!HasCurrentTrack()) return 0;
  Handle list = GetTrackSectionList(gCurrentTrack);
  SectionFields fields;
  for (int32_t i = 0; GetSectionFields(list, i, &fields); ++i)
    if (int32_t answer = callback(context, i, fields)) return answer;
  return 0;
}

void ScaleSections(double factor) {
  Handle list = HasCurrentTrack() ? GetTrackSectionList(gCurrentTrack) : Handle();
  int32_t count = CountSectionEntries(list);
  for (int32_t i = 0; i < count; ++i) {
    uint8_t* e = EntryAt(list, i);
    // Only sections starting inside the time selection scale. Their counts stay, and the list is
    // not re-sorted.
    if (!IsTimeInSelection(Word(e, kSectionStart))) continue;
    for (int32_t word : {kSectionStart, kSectionEnd}) {
      int32_t t = ScaleTickFromSelectionStart(int32_t(Word(e, word)), factor);
      WriteU32BE(e + word, uint32_t(std::max(t, 1)));
    }
    RecomputeRepeatsEnd(e);
  }
}

namespace {

// One entry's share of a time edit at P = selStart (see ShiftSectionList).
void ShiftEntry(uint8_t* e, int32_t delta, uint32_t selStart, uint32_t selEnd) {
  bool removal = delta < 0;
  // A removal moves sections that start at or after its end; an insertion moves those that start
  // at or after its start.
  int64_t limit = removal ? selEnd : selStart, p = selStart;
  int64_t start = Word(e, kSectionStart), end = Word(e, kSectionEnd);
  int64_t count = Word(e, kSectionRepeatCount), repeatsEnd = Word(e, kSectionRepeatsEnd);
  if (start >= limit) {
    start += delta;
    end += delta;
  } else if (p < end) {
    if (removal) {
      if (p < start) start = p;
      // A removal that reaches past the section's end cuts the body back to the removal's start;
      // otherwise the body loses the removed ticks.
      end = int64_t(selEnd) > end ? p : end + delta;
    } else {
      end += delta;
    }
  } else if (count != 0 && p < repeatsEnd) {
    // The edit falls among the repeats, so the count is changed to move the repeats end by the
    // edit. Section 100..200 with count 3 and 150 ticks inserted at 250 gets (400 + 150 - 100) /
    // 100 = 4. Removing 250..320 gives (400 - 70 - 100) / 100 = 2.
    int64_t s = removal ? p - std::min<int64_t>(repeatsEnd, selEnd) : delta;
    int64_t length = end - start;
    if (length > 1) count = std::max<int64_t>(1, (repeatsEnd + s - start) / length);
  }
  // Clamped to at least 1, so a shifted entry never reads as the end record.
  WriteU32BE(e + kSectionStart, uint32_t(std::clamp<int64_t>(start, 1, kEndlessRepeatsEnd)));
  WriteU32BE(e + kSectionEnd, uint32_t(std::clamp<int64_t>(end, 1, kEndlessRepeatsEnd)));
  WriteU32BE(e + kSectionRepeatCount, uint32_t(count));
  RecomputeRepeatsEnd(e);
}

}  // namespace

void ShiftSectionList(Handle list, int32_t delta, uint32_t selStart, uint32_t selEnd) {
  int32_t count = CountSectionEntries(list);
  for (int32_t i = 0; i < count; ++i) ShiftEntry(EntryAt(list, i), delta, selStart, selEnd);
}

void ShiftSections(int32_t delta) {
  if (!HasCurrentTrack() || !GetTrackSectionList(gCurrentTrack)) return;
  uint32_t selStart = gTimeSelection.start.tick, selEnd = gTimeSelection.end.tick;
  // Sections lying wholly inside the removed range go first. That may dispose the list, so it is
  // fetched again.
  if (delta < 0) DeleteSectionsInRange(selStart, selEnd, false);
  if (!GetTrackSectionList(gCurrentTrack)) return;
  ShiftSectionList(GetTrackSectionList(gCurrentTrack), delta, selStart, selEnd);
}

bool ResetTrackPlayRecord(uint8_t* entry) {
  WriteU32BE(entry + kTrackPendingWord, 0);
  if (entry[kTrackFlags] & kTrackInactiveFlag) return false;
  // A track with kTrackOutputSecondRegions set counts as reset without the pitch-bend centre being
  // written.
  if (entry[kTrackOutputFlags] & kTrackOutputSecondRegions) return true;
  Handle events(ReadU32BE(entry + kTrackEventList));
  if (events && IsValidHandle(events) && GetHandleSize(events) > kEmptyEventListSize)
    WriteU16BE(entry + kTrackCentre72, uint16_t(kPitchBendCentre));
  return true;
}

TrackPositionReset ResetTrackPosition(uint8_t* entry, uint32_t position) {
  TrackPositionReset reset;
  if (!ResetTrackPlayRecord(entry)) return reset;
  // Position 0 and position 1 both give p = 0.
  uint32_t p = position > 0 ? position - 1 : 0;
  // Mapping position 1 puts the section state back at the first section's start before p is
  // wrapped.
  if (GetTrackSectionList(entry)) MapPositionThroughSectionsOfTrack(entry, 1);
  if (entry[kTrackFlags] & kTrackLoopFlag) p = WrapTrackPositionOfTrack(entry, p);
  Handle events(ReadU32BE(entry + kTrackEventList));
  bool hasList = events && IsValidHandle(events);
  // With no event list and an output kind of 0 there is nothing to place, and the reset keeps its
  // defaults.
  if (!hasList && entry[kTrackOutputKind] == 0) return reset;
  reset.position = p;
  if (!hasList || GetHandleSize(events) <= kEmptyEventListSize) return reset;
  // The byte offset in the event list of the first event at or after p.
  reset.nextEvent = SeekOffset(entry, 0, p);
  return reset;
}
