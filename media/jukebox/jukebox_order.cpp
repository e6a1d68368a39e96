/*
 * Keeps the play order as a handle of big-endian 16-bit entry numbers, one per entry: the first
 * gJukeboxRowCount positions are the shown rows and the hidden entries follow. BuildJukeboxOrder
 * makes a fresh order, and RepairJukeboxOrder mends one read from a file. Shuffle, reverse and
 * sort change only the shown part, then copy the result into gJukeboxSavedOrder, from which
 * RestoreJukeboxOrder rebuilds. Sorting runs through SortArray with CompareJukeboxEntries and
 * SwapJukeboxOrder. Those read gJukeboxSortColumn and sDescending, so both must be set before the
 * sort. Reverse and reorder note the current entry and find its row again afterwards.
 */
#include "media/jukebox/jukebox_order.h"

#include <vector>

#include "base/memory_reserve.h"
#include "base/random_numbers.h"
#include "base/sort_array.h"
#include "media/jukebox/jukebox_hooks.h"
#include "media/jukebox/jukebox_list.h"
#include "platform/memory/memory.h"
#include "platform/text/text_case.h"

namespace {

// The compare callback gets no direction argument, so ReorderJukeboxList sets this just before
// SortArray.
bool sDescending = false;  // the sort under way is descending

// Position i is the 16-bit value at byte offset i*2.
int32_t ReadOrder(void* order, int32_t i) { return ReadI16BE(static_cast<uint8_t*>(order) + i * 2); }

int32_t CompareNumbers(uint32_t a, uint32_t b) { return a < b ? -1 : (a > b ? 1 : 0); }

// Created, modified and year compare b with a, so an ascending sort puts the newest first. Text
// columns ignore case but not diacritics.
int32_t CompareKeys(JukeboxEntryView a, JukeboxEntryView b, int32_t column) {
  switch (column) {
    case kJukeboxSortTitle: return RelString(a.Title(), b.Title(), false, true);
    case kJukeboxSortArtist: return RelString(a.Artist(), b.Artist(), false, true);
    case kJukeboxSortDuration: return CompareNumbers(a.DurationSeconds(), b.DurationSeconds());
    case kJukeboxSortAlbum: return RelString(a.Album(), b.Album(), false, true);
    case kJukeboxSortCreated: return CompareNumbers(b.Created(), a.Created());
    case kJukeboxSortModified: return CompareNumbers(b.Modified(), a.Modified());
    case kJukeboxSortYear: return CompareNumbers(uint32_t(b.Year()), uint32_t(a.Year()));
    case kJukeboxSortSize: return CompareNumbers(a.Size(), b.Size());
    case kJukeboxSortBitRate: return CompareNumbers(a.BitRate(), b.BitRate());
    case kJukeboxSortFormat: return CompareNumbers(a.Format(), b.Format());
    // An unknown column makes every pair a tie, which CompareJukeboxEntries then settles by entry
    // number.
    default: return 0;
  }
}

int32_t CurrentEntry() { return gJukeboxCurrentRow >= 0 ? GetJukeboxRowEntry(gJukeboxCurrentRow) : -1; }

void RefindCurrentRow(int32_t entry) {
  if (entry >= 0) SetJukeboxCurrentRow(FindJukeboxRow(entry));
}

// Every entry placed once: the positions' bad or repeated values are given the entries that
// are missing, shown ones first. False when nothing had to change.
bool MendOrder() {
  int32_t count = gJukeboxEntryCount;
  // The number of bad positions always equals the number of missing entries, so next never runs
  // past bad. Example: count 3, order {0,0,5}: positions 1 and 2 are bad, entries 1 and 2 are
  // missing, and the order becomes {0,1,2}.
  std::vector<uint8_t> placed(size_t(count), 0);
  std::vector<int32_t> bad;
  for (int32_t pos = 0; pos < count; ++pos) {
    int32_t entry = JukeboxOrderAt(gJukeboxOrder, pos);
    if (entry < 0 || entry >= count || placed[size_t(entry)]) bad.push_back(pos);
    else placed[size_t(entry)] = 1;
  }
  if (bad.empty()) return false;
  size_t next = 0;
  for (int32_t entry = 0; entry < count; ++entry)
    if (!placed[size_t(entry)]) SetJukeboxOrderAt(gJukeboxOrder, bad[next++], entry);
  return true;
}

// True when a hidden entry sits among the shown rows or a shown one behind them.
bool RowsMixed() {
  for (int32_t pos = 0; pos < gJukeboxEntryCount; ++pos) {
    bool hidden = JukeboxEntryAt(JukeboxOrderAt(gJukeboxOrder, pos)).Flags() & kJukeboxHidden;
    // Rows are sound only when exactly the positions from gJukeboxRowCount on hold hidden entries.
    if (hidden != (pos >= gJukeboxRowCount)) return true;
  }
  return false;
}

// Moves the shown entries to the front, keeping their relative order, the hidden ones after.
void SeparateHidden() {
  std::vector<int32_t> shown, hidden;
  for (int32_t pos = 0; pos < gJukeboxEntryCount; ++pos) {
    int32_t entry = JukeboxOrderAt(gJukeboxOrder, pos);
    (JukeboxEntryAt(entry).Flags() & kJukeboxHidden ? hidden : shown).push_back(entry);
  }
  int32_t pos = 0;
  for (int32_t entry : shown) SetJukeboxOrderAt(gJukeboxOrder, pos++, entry);
  for (int32_t entry : hidden) SetJukeboxOrderAt(gJukeboxOrder, pos++, entry);
  gJukeboxRowCount = int32_t(shown.size());
}

}  // namespace

OSErr BuildJukeboxOrder() {
  if (gJukeboxOrder) DisposeHandle(gJukeboxOrder);
  // The old order is disposed first, so a refused allocation leaves gJukeboxOrder null.
  // gJukeboxRowCount is not touched here.
  gJukeboxOrder = NewHandleClearWithReserve(Size(gJukeboxEntryCount) * 2);
  if (!gJukeboxOrder) return memFullErr;
  int32_t pos = 0;
  for (uint8_t wantHidden : {0, 1})
    for (int32_t entry = 0; entry < gJukeboxEntryCount; ++entry)
      if (bool(JukeboxEntryAt(entry).Flags() & kJukeboxHidden) == bool(wantHidden))
        SetJukeboxOrderAt(gJukeboxOrder, pos++, entry);
  return noErr;
}

int32_t RepairJukeboxOrder() {
  if (!gJukeboxList) return 1;
  // An out-of-range row count is recounted before the order is checked.
  if (gJukeboxRowCount < 0 || gJukeboxRowCount > gJukeboxEntryCount) gJukeboxRowCount = CountShownJukeboxEntries();
  if (!gJukeboxOrder) return 1;
  // An order whose size does not match the entry count cannot be mended in place, so it is built
  // anew.
  if (GetHandleSize(gJukeboxOrder) != Size(gJukeboxEntryCount) * 2) {
    if (BuildJukeboxOrder() != noErr) return 1;
    gJukeboxRowCount = CountShownJukeboxEntries();
    return 0;
  }
  // Mending comes first so that RowsMixed reads only entry numbers inside the list.
  bool mended = MendOrder();
  if (RowsMixed()) {
    SeparateHidden();
    mended = true;
  }
  return mended ? 0 : 1;
}

OSErr ShuffleJukeboxOrder() {
  if (OSErr err = BuildJukeboxOrder(); err != noErr) return err;
  // Only positions below rows are swapped. Example: 5 rows gives 20 swaps. With 0 rows the loop
  // never runs.
  uint32_t rows = uint32_t(gJukeboxRowCount);
  for (uint32_t n = 0; n < rows * 4; ++n) {
    int32_t i = int32_t(RandomBelow(rows));
    int32_t j = int32_t(RandomBelow(rows));
    SwapJukeboxOrder(*gJukeboxOrder, i, j);
  }
  SaveJukeboxOrder();
  return noErr;
}

void ReverseJukeboxOrder() {
  if (!gJukeboxOrder) return;
  int32_t current = CurrentEntry();
  // Each row swaps with its mirror, and an odd middle row stays put. Example: 5 rows swaps 0↔4 and
  // 1↔3.
  for (int32_t i = 0; i < gJukeboxRowCount / 2; ++i) SwapJukeboxOrder(*gJukeboxOrder, i, gJukeboxRowCount - 1 - i);
  RefindCurrentRow(current);
  SaveJukeboxOrder();
}

void ReorderJukeboxList() {
  if (!gJukeboxList) return;
  bool shuffle = JukeboxShuffleOn();
  int32_t current = CurrentEntry();
  if (gJukeboxOrder) DisposeHandle(gJukeboxOrder);
  // Cleared so that BuildJukeboxOrder does not dispose the freed handle a second time.
  gJukeboxOrder = Handle();
  if (shuffle) gJukeboxSortColumn = kJukeboxSortNone;
  ShowJukeboxSortColumn(gJukeboxSortColumn);
  if (shuffle) {
    ShuffleJukeboxOrder();
  } else if (gJukeboxSortColumn >= 0 && gJukeboxSortColumn < kJukeboxSortColumns && BuildJukeboxOrder() == noErr) {
    sDescending = JukeboxSortDescending();
    // With no column and ascending order, the built order is already list order, so no sort runs.
    // With no column and descending order, the sort reverses it by entry number.
    if (gJukeboxSortColumn != kJukeboxSortNone || sDescending)
      SortArray(*gJukeboxOrder, gJukeboxRowCount, CompareJukeboxEntries, SwapJukeboxOrder);
    SaveJukeboxOrder();
  }
  RefindCurrentRow(current);
}

void SaveJukeboxOrder() {
  if (gJukeboxSavedOrder) DisposeHandle(gJukeboxSavedOrder);
  gJukeboxSavedOrder = gJukeboxOrder;
  // HandToHand swaps in a copy, so later changes to gJukeboxOrder do not reach the saved order. If
  // the copy fails, nothing is saved.
  if (gJukeboxSavedOrder && HandToHand(&gJukeboxSavedOrder) != noErr) gJukeboxSavedOrder = Handle();
}

int32_t RestoreJukeboxOrder(int32_t n) {
  int32_t count = gJukeboxEntryCount;
  if (!gJukeboxList || !gJukeboxSavedOrder || GetHandleSize(gJukeboxSavedOrder) != Size(count) * 2) return 1;
  std::vector<uint8_t> seen(size_t(count), 0);
  std::vector<int32_t> shown, hidden;
  for (int32_t pos = 0; pos < count; ++pos) {
    int32_t entry = JukeboxOrderAt(gJukeboxSavedOrder, pos);
    // Every value is checked before gJukeboxOrder is touched, so a bad saved order changes
    // nothing.
    if (entry < 0 || entry >= count || seen[size_t(entry)]) return 1;
    seen[size_t(entry)] = 1;
    // Shown entries past the first n join the hidden ones in their saved order. Example: n 2 with
    // shown entries saved as 4,1,3 makes rows 4,1, and 3 goes behind.
    bool show = !(JukeboxEntryAt(entry).Flags() & kJukeboxHidden) && int32_t(shown.size()) < n;
    (show ? shown : hidden).push_back(entry);
  }
  // The current handle is reused when its size fits.
  if (!gJukeboxOrder || GetHandleSize(gJukeboxOrder) != Size(count) * 2) {
    if (gJukeboxOrder) DisposeHandle(gJukeboxOrder);
    gJukeboxOrder = NewHandleClearWithReserve(Size(count) * 2);
    if (!gJukeboxOrder) return 1;
  }
  int32_t pos = 0;
  for (int32_t entry : shown) SetJukeboxOrderAt(gJukeboxOrder, pos++, entry);
  for (int32_t entry : hidden) SetJukeboxOrderAt(gJukeboxOrder, pos++, entry);
  gJukeboxRowCount = int32_t(shown.size());
  return 0;
}

int32_t CompareJukeboxEntries(void* order, int32_t i, int32_t j) {
  int32_t a = ReadOrder(order, i);
  int32_t b = ReadOrder(order, j);
  JukeboxEntryView viewA = JukeboxEntryAt(a);
  JukeboxEntryView viewB = JukeboxEntryAt(b);
  // A missing view counts as a tie. Ties fall back to entry number, so no two positions ever
  // compare equal, and descending negates the whole result.
  int32_t result = (viewA && viewB) ? CompareKeys(viewA, viewB, gJukeboxSortColumn) : 0;
  if (result == 0) result = CompareNumbers(uint32_t(a), uint32_t(b));
  return sDescending ? -result : result;
}

void SwapJukeboxOrder(void* order, int32_t i, int32_t j) {
  auto* values = static_cast<uint8_t*>(order);
  int16_t a = ReadI16BE(values + i * 2);
  WriteI16BE(values + i * 2, ReadI16BE(values + j * 2));
  WriteI16BE(values + j * 2, a);
}
