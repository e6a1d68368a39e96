/*
 * Caches, per track slot, a summary of the current track's event list so the miniature gets its
 * pitch range and a start offset without a full walk. CurrentSummary reuses the cached handle
 * while SummaryHolds matches the list's handle id, size and first and last entries; otherwise it
 * disposes it and BuildSummary walks the list once. GetMiniaturePitchRange reads the header,
 * FindMiniatureStart binary-searches the entries, and the Forget functions dispose handles so the
 * next request rebuilds them.
 */
#include "song/events/miniature_summary.h"

#include <algorithm>

#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "song/events/event_index.h"
#include "song/events/event_lists.h"
#include "song/events/seq_event.h"
#include "song/model/utility_track_access.h"

namespace {

const uint8_t* Bytes(Handle h) { return reinterpret_cast<const uint8_t*>(HandleData(h)); }
uint8_t* MutableBytes(Handle h) { return reinterpret_cast<uint8_t*>(HandleData(h)); }

// The summary: a header {list handle id u32, list size u32, low i32, high i32, entry count
// u32}, then entries {offset u32, time u32, latest end before u32}.
constexpr int32_t kHeaderBytes = 20;
constexpr int32_t kEntryBytes = 12;
constexpr int32_t kListIdAt = 0, kListSizeAt = 4, kLowAt = 8, kHighAt = 12, kCountAt = 16;

// One summary handle per event-index slot, null until built, disposed only by a rebuild or the
// Forget functions.
Handle gMiniatureSummaries[kEventIndexSlots];

int32_t CurrentSlot() {
  const int32_t slot = GetCurrentTrackIndex();
  return slot >= 0 && slot < kEventIndexSlots && HasValidCurrentTrack() ? slot : -1;
}

// Unlike RecordLastTick, this is the tick after the last one sounding: a note at 100 lasting 10
// ends at 110.
uint32_t EventEnd(const uint8_t* e) {
  const uint32_t time = SeqEventTime(e);
  if (SeqEventKind(e) == kKindNote) return time + GetNoteDuration(e);
  if (SeqEventKind(e) == kKindSequenceRef) return time + GetEventLongDuration(e);
  return time;
}

// The stored count is capped by the entries the handle has room for, so reads never pass the
// handle's end.
uint32_t EntryCount(Handle summary) {
  const uint32_t room = uint32_t(GetHandleSize(summary) - kHeaderBytes) / kEntryBytes;
  return std::min(ReadU32BE(Bytes(summary) + kCountAt), room);
}

const uint8_t* Entry(Handle summary, uint32_t n) { return Bytes(summary) + kHeaderBytes + n * kEntryBytes; }

// Walks the list once: the pitches and an entry every kMiniatureStride events.
Handle BuildSummary(Handle list) {
  const uint32_t size = uint32_t(GetHandleSize(list));
  // Every record is at least 8 bytes, so one entry per 64 records plus one always suffices: a
  // 1000-byte list gets room for 125 / 64 + 1 = 2 entries.
  const uint32_t room = size / kShortEventSize / kMiniatureStride + 1;
  Handle summary = NewHandleClear(Size(kHeaderBytes + room * kEntryBytes));
  if (!summary) return summary;
  const uint8_t* data = Bytes(list);
  uint8_t* out = MutableBytes(summary);
  // Sentinels outside 0..127, so the first note sets both bounds; high still below 0 means no note
  // was met.
  int32_t low = 128, high = -1;
  uint32_t count = 0, latest = 0, n = 0;
  for (uint32_t at = 0; at + kShortEventSize <= size; ++n) {
    const uint8_t* e = data + at;
    if (SeqEventTime(e) == 0) break;
    if (n % kMiniatureStride == 0 && count < room) {
      uint8_t* entry = out + kHeaderBytes + count++ * kEntryBytes;
      WriteU32BE(entry, at);
      WriteU32BE(entry + 4, SeqEventTime(e));
      // latest is raised only after the entry is written, so it covers the earlier events, not
      // this one.
      WriteU32BE(entry + 8, latest);
    }
    if (SeqEventKind(e) == kKindNote) {
      low = std::min(low, int32_t(e[kEventData1] & 0x7F));
      high = std::max(high, int32_t(e[kEventData1] & 0x7F));
    }
    latest = std::max(latest, EventEnd(e));
    const uint32_t length = SeqEventLengthWithin(e, size - at);
    // A damaged record ends the walk, keeping the entries made so far.
    if (length == 0) break;
    at += length;
  }
  if (high < 0) low = 60, high = 61;
  WriteU32BE(out + kListIdAt, list.id);
  WriteU32BE(out + kListSizeAt, size);
  WriteU32BE(out + kLowAt, uint32_t(low));
  WriteU32BE(out + kHighAt, uint32_t(high));
  WriteU32BE(out + kCountAt, count);
  return summary;
}

// The entry still describes the list: the event it names stands at its offset.
bool EntryHolds(const uint8_t* entry, Handle list) {
  const uint32_t at = ReadU32BE(entry);
  return at + kShortEventSize <= uint32_t(GetHandleSize(list)) && SeqEventTime(Bytes(list) + at) == ReadU32BE(entry + 4);
}

bool SummaryHolds(Handle summary, Handle list) {
  const uint8_t* s = Bytes(summary);
  if (ReadU32BE(s + kListIdAt) != list.id || ReadU32BE(s + kListSizeAt) != uint32_t(GetHandleSize(list))) return false;
  const uint32_t count = EntryCount(summary);
  // Only the first and last entries are checked; an empty table holds whenever id and size match.
  return count == 0 || (EntryHolds(Entry(summary, 0), list) && EntryHolds(Entry(summary, count - 1), list));
}

// The current track's summary, made when it has none or it no longer holds; null without a
// list or memory.
Handle CurrentSummary() {
  const int32_t slot = CurrentSlot();
  Handle list = GetCurrentTrackEventList();
  if (slot < 0 || !list || !*list) return Handle();
  Handle& summary = gMiniatureSummaries[slot];
  if (summary && SummaryHolds(summary, list)) return summary;
  if (summary) DisposeHandle(summary);
  summary = BuildSummary(list);
  return summary;
}

}  // namespace

bool GetMiniaturePitchRange(int32_t* low, int32_t* high) {
  Handle summary = CurrentSummary();
  if (!summary) return false;
  *low = int32_t(ReadU32BE(Bytes(summary) + kLowAt));
  *high = int32_t(ReadU32BE(Bytes(summary) + kHighAt));
  return true;
}

uint32_t FindMiniatureStart(uint32_t tick) {
  Handle summary = CurrentSummary();
  if (!summary) return 0;
  Handle list = GetCurrentTrackEventList();
  uint32_t lo = 0, hi = EntryCount(summary);
  // The last entry whose earlier events all end before tick and which itself starts before it.
  while (hi - lo > 1) {
    const uint32_t mid = lo + (hi - lo) / 2;
    const uint8_t* entry = Entry(summary, mid);
    // Times and latest ends only grow along the list, so this test holds for a prefix of the
    // entries; lo stays on a passing entry or entry 0, hi on the first failing one. Of 4 entries
    // with 1 and 2 passing, mid 2 sets lo to 2 and mid 3 sets hi to 3.
    if (ReadU32BE(entry + 8) < tick && ReadU32BE(entry + 4) < tick) lo = mid;
    else hi = mid;
  }
  if (hi == 0) return 0;
  const uint8_t* entry = Entry(summary, lo);
  return EntryHolds(entry, list) ? ReadU32BE(entry) : 0;
}

void ForgetMiniatureSummary() {
  const int32_t slot = GetCurrentTrackIndex();
  if (slot < 0 || slot >= kEventIndexSlots || !gMiniatureSummaries[slot]) return;
  DisposeHandle(gMiniatureSummaries[slot]);
  gMiniatureSummaries[slot] = Handle();
}

void ForgetAllMiniatureSummaries() {
  for (Handle& summary : gMiniatureSummaries) {
    if (summary) DisposeHandle(summary);
    summary = Handle();
  }
}
