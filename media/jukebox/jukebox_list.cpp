/*
 * Keeps the jukebox list's globals consistent. Adding an entry takes two calls: GrowJukeboxList
 * appends a zeroed record at index gJukeboxEntryCount, and then either InsertJukeboxRow counts it
 * and places it in both orders, or DropLastJukeboxEntry takes it back. Removing an entry compacts
 * the records and renumbers every order value above it. Lookups translate between rows and entries
 * through gJukeboxOrder, and without an order a row equals its entry. Changes to the counts or the
 * current row are reported through the window hooks.
 */
#include "media/jukebox/jukebox_list.h"

#include <cstring>

#include "media/jukebox/jukebox_hooks.h"
#include "media/jukebox/jukebox_order.h"
#include "platform/files/file_locations.h"
#include "platform/memory/memory.h"

JukeboxState gJukebox;
Handle gJukeboxList;
Handle gJukeboxOrder;
Handle gJukeboxSavedOrder;
int32_t gJukeboxEntryCount = 0;
int32_t gJukeboxRowCount = 0;
int32_t gJukeboxCurrentRow = -1;
int32_t gJukeboxSortColumn = 0;

namespace {

// Two bytes per value. A null order has length 0, so every helper below accepts an order that was
// freed.
int32_t OrderLength(Handle order) { return order ? int32_t(GetHandleSize(order) / 2) : 0; }

// Inserts one value at position; false (nothing changed) when the block cannot grow.
bool InsertOrderValue(Handle order, int32_t position, int32_t entry) {
  int32_t length = OrderLength(order);
  SetHandleSize(order, Size(length + 1) * 2);
  if (MemError() != noErr) return false;
  char* data = *order;
  std::memmove(data + (position + 1) * 2, data + position * 2, size_t(length - position) * 2);
  SetJukeboxOrderAt(order, position, entry);
  return true;
}

// Inserts into an order, or frees the order when it cannot grow.
void InsertIntoOrder(Handle* order, int32_t position, int32_t entry) {
  if (!*order) return;
  if (position > OrderLength(*order)) position = OrderLength(*order);
  if (!InsertOrderValue(*order, position, entry)) {
    DisposeHandle(*order);
    *order = Handle();
  }
}

// Takes the entry's index out of an order; every greater index moves down by one.
void RemoveFromOrder(Handle order, int32_t entry) {
  int32_t length = OrderLength(order);
  int32_t out = 0;
  for (int32_t i = 0; i < length; ++i) {
    int32_t value = JukeboxOrderAt(order, i);
    if (value == entry) continue;
    SetJukeboxOrderAt(order, out++, value > entry ? value - 1 : value);
  }
  if (order) SetHandleSize(order, Size(out) * 2);
}

// Frees the alias only if it passes IsValidHandle. The field is then cleared so a second dispose
// finds nothing to free.
void DisposeEntryAlias(int32_t entry) {
  JukeboxEntryView view = JukeboxEntryAt(entry);
  if (!view) return;
  Handle alias = view.Alias();
  if (alias && IsValidHandle(alias)) DisposeHandle(alias);
  view.SetAlias(Handle());
}

// The first shown row whose entry is marked, -1 none.
int32_t FirstMarkedRow() {
  for (int32_t row = 0; row < gJukeboxRowCount; ++row) {
    JukeboxEntryView view = JukeboxEntryAt(GetJukeboxRowEntry(row));
    if (view && (view.Flags() & kJukeboxMarked)) return row;
  }
  return -1;
}

void SetEntryFlag(int32_t entry, bool set, uint8_t bit) {
  JukeboxEntryView view = JukeboxEntryAt(entry);
  if (view) view.SetFlags(uint8_t(set ? view.Flags() | bit : view.Flags() & ~bit));
}

}  // namespace

// The handle-size check keeps a count set by SetJukeboxRowCount beyond the stored records from
// reading past the block.
JukeboxEntryView JukeboxEntryAt(int32_t entry) {
  if (!gJukeboxList || entry < 0 || entry >= gJukeboxEntryCount) return JukeboxEntryView(nullptr);
  if (Size(entry + 1) * kJukeboxEntryBytes > GetHandleSize(gJukeboxList)) return JukeboxEntryView(nullptr);
  return JukeboxEntryView(*gJukeboxList + Size(entry) * kJukeboxEntryBytes);
}

// Values are stored as big-endian i16. The result is -1 for any position outside the order,
// including every position of a null order.
int32_t JukeboxOrderAt(Handle order, int32_t position) {
  if (position < 0 || position >= OrderLength(order)) return -1;
  return ReadI16BE(reinterpret_cast<const uint8_t*>(*order) + position * 2);
}

// Writes outside the order are ignored. The value is narrowed to i16, which is why GrowJukeboxList
// stops below 0x7fff.
void SetJukeboxOrderAt(Handle order, int32_t position, int32_t entry) {
  if (position < 0 || position >= OrderLength(order)) return;
  WriteI16BE(reinterpret_cast<uint8_t*>(*order) + position * 2, int16_t(entry));
}

// The first call creates the list and the empty orders and zeroes the counts. The returned index
// equals the current count, because only InsertJukeboxRow raises it. For example, with 5 entries
// the block grows to 6 records and 5 is returned. Errors come back as negative codes.
int32_t GrowJukeboxList() {
  if (!gJukeboxList) {
    gJukeboxList = NewHandleClear(0);
    if (!gJukeboxList) return memFullErr;
    gJukeboxEntryCount = gJukeboxRowCount = 0;
    if (!gJukeboxOrder) gJukeboxOrder = NewHandle(0);
    if (!gJukeboxSavedOrder) gJukeboxSavedOrder = NewHandle(0);
  }
  if (gJukeboxEntryCount >= 0x7fff) return memFullErr;  // the order holds i16 indexes
  Size size = Size(gJukeboxEntryCount) * kJukeboxEntryBytes;
  SetHandleSize(gJukeboxList, size + kJukeboxEntryBytes);
  if (OSErr err = MemError(); err != noErr) return err;
  // The new record reads as all zero bytes until the caller fills it.
  std::memset(*gJukeboxList + size, 0, kJukeboxEntryBytes);
  return gJukeboxEntryCount;
}

// Clamps insertRow: a negative value, or one past gJukeboxRowCount, appends after the last shown
// row. When hidden entries exist, the saved order receives the entry at gJukeboxRowCount rather
// than at the chosen row.
void InsertJukeboxRow(int32_t entry, int32_t insertRow) {
  bool hidden = gJukeboxRowCount < gJukeboxEntryCount;
  int32_t row = (insertRow < 0 || insertRow > gJukeboxRowCount) ? gJukeboxRowCount : insertRow;
  InsertIntoOrder(&gJukeboxOrder, row, entry);
  InsertIntoOrder(&gJukeboxSavedOrder, hidden ? gJukeboxRowCount : row, entry);
  ++gJukeboxEntryCount;
  ++gJukeboxRowCount;
  // An append lands after every row, so it never shifts the current row. For example, current row
  // 3 with an insert at row 2 becomes 4, and the same entry stays current.
  if (insertRow >= 0 && row <= gJukeboxCurrentRow) ++gJukeboxCurrentRow;
  JukeboxListChanged();
}

// The failed add never raised the count, so shrinking to the count drops exactly the grown record.
// This is valid only before InsertJukeboxRow has counted that record.
void DropLastJukeboxEntry() {
  if (!gJukeboxList) return;
  SetHandleSize(gJukeboxList, Size(gJukeboxEntryCount) * kJukeboxEntryBytes);
}

// The row is looked up before the orders change. The memmove slides every later record down one
// slot; with 5 records, removing entry 1 moves 3 records.
void RemoveJukeboxEntry(int32_t entry, bool stopIfCurrent) {
  if (!JukeboxEntryAt(entry)) return;
  int32_t row = FindJukeboxRow(entry);
  if (stopIfCurrent && row >= 0 && row == gJukeboxCurrentRow) ClosePlayersOfRemovedEntry();
  DisposeEntryAlias(entry);
  Size at = Size(entry) * kJukeboxEntryBytes;
  Size size = Size(gJukeboxEntryCount) * kJukeboxEntryBytes;
  std::memmove(*gJukeboxList + at, *gJukeboxList + at + kJukeboxEntryBytes, size_t(size - at - kJukeboxEntryBytes));
  SetHandleSize(gJukeboxList, size - kJukeboxEntryBytes);
  RemoveFromOrder(gJukeboxOrder, entry);
  RemoveFromOrder(gJukeboxSavedOrder, entry);
  --gJukeboxEntryCount;
  if (row >= 0) --gJukeboxRowCount;  // a hidden entry was never a row
  // Removing the current row itself moves the current row to the one before it; removing row 0
  // while it is current gives -1.
  if (row >= 0 && row <= gJukeboxCurrentRow) --gJukeboxCurrentRow;
  JukeboxListChanged();
}

// Walks from the highest index down, because each removal renumbers only higher indexes, which
// have already been visited. The final notification also covers the case where nothing was marked.
void RemoveMarkedJukeboxEntries() {
  for (int32_t entry = gJukeboxEntryCount - 1; entry >= 0; --entry) {
    JukeboxEntryView view = JukeboxEntryAt(entry);
    if (view && (view.Flags() & kJukeboxMarked)) RemoveJukeboxEntry(entry, false);
  }
  JukeboxListChanged();
}

// Aliases are freed first, while the list still exists, because DisposeEntryAlias reaches the
// records through JukeboxEntryAt.
void DisposeJukeboxList() {
  for (int32_t entry = 0; entry < gJukeboxEntryCount; ++entry) DisposeEntryAlias(entry);
  for (Handle* h : {&gJukeboxList, &gJukeboxOrder, &gJukeboxSavedOrder}) {
    if (*h) DisposeHandle(*h);
    *h = Handle();
  }
  gJukeboxEntryCount = gJukeboxRowCount = 0;
  gJukeboxCurrentRow = -1;
}

// A linear search comparing each record's spec with IsSameFSSpec.
int32_t FindJukeboxEntryBySpec(const FSSpec* spec) {
  if (!gJukeboxList || !spec || spec->name[0] == 0) return -1;
  for (int32_t entry = 0; entry < gJukeboxEntryCount; ++entry) {
    FSSpec listed;
    JukeboxEntryAt(entry).GetSpec(&listed);
    if (IsSameFSSpec(&listed, spec)) return entry;
  }
  return -1;
}

// Compares the length byte and every name byte, so names that differ only in case or length do not
// match.
int32_t FindJukeboxEntryByName(ConstStr255Param name) {
  if (!gJukeboxList || !name || name[0] == 0) return -1;
  for (int32_t entry = 0; entry < gJukeboxEntryCount; ++entry) {
    FSSpec listed;
    JukeboxEntryAt(entry).GetSpec(&listed);
    if (std::memcmp(listed.name, name, size_t(name[0]) + 1) == 0) return entry;
  }
  return -1;
}

// Searches only the shown positions, so a hidden entry gives -1.
int32_t FindJukeboxRow(int32_t entry) {
  if (!gJukeboxOrder) return (entry >= 0 && entry < gJukeboxRowCount) ? entry : -1;
  for (int32_t row = 0; row < gJukeboxRowCount; ++row)
    if (JukeboxOrderAt(gJukeboxOrder, row) == entry) return row;
  return -1;
}

// An empty order also falls back to treating the row as its entry.
int32_t GetJukeboxRowEntry(int32_t row) {
  if (!gJukeboxOrder || row < 0 || OrderLength(gJukeboxOrder) == 0) return row;
  return JukeboxOrderAt(gJukeboxOrder, row);
}

// Listeners are notified only when the row actually changes.
void SetJukeboxCurrentRow(int32_t row) {
  if (row == gJukeboxCurrentRow) return;
  gJukeboxCurrentRow = row;
  JukeboxCurrentRowChanged();
}

// Marks every entry as shown; both orders are left as they are.
void SetJukeboxRowCount(int32_t n) {
  gJukeboxEntryCount = gJukeboxRowCount = n;
  JukeboxListChanged();
}

// Only shown rows count toward the total; hidden entries add nothing.
uint32_t GetJukeboxListSeconds() {
  uint32_t total = 0;
  for (int32_t row = 0; row < gJukeboxRowCount; ++row)
    if (JukeboxEntryView view = JukeboxEntryAt(GetJukeboxRowEntry(row))) total += view.DurationSeconds();
  return total;
}

uint32_t GetJukeboxEntrySeconds() {
  if (gJukeboxCurrentRow < 0 || gJukeboxCurrentRow >= gJukeboxRowCount) return 0;
  JukeboxEntryView view = JukeboxEntryAt(GetJukeboxRowEntry(gJukeboxCurrentRow));
  return view ? view.DurationSeconds() : 0;
}

// Walks entry indexes, so the result may differ from the first marked row.
int32_t FirstMarkedJukeboxEntry() {
  for (int32_t entry = 0; entry < gJukeboxEntryCount; ++entry)
    if (JukeboxEntryAt(entry).Flags() & kJukeboxMarked) return entry;
  return -1;
}

// A marked entry that is hidden has no row, so the current row is used instead.
int32_t GetJukeboxTargetRow() {
  int32_t entry = FirstMarkedJukeboxEntry();
  if (entry >= 0) {
    int32_t row = FindJukeboxRow(entry);
    if (row >= 0) return row;
  }
  return gJukeboxCurrentRow;
}

// For example, with row 2 already marked, clicking row 6 marks rows 2 to 6, and clicking row 0
// marks rows 0 to 2. Marks outside the range are kept.
void MarkJukeboxRange(int32_t row) {
  int32_t first = FirstMarkedRow();
  if (first < 0) first = row;
  int32_t from = first < row ? first : row;
  int32_t to = first < row ? row : first;
  if (from < 0) from = 0;
  if (to >= gJukeboxRowCount) to = gJukeboxRowCount - 1;
  for (int32_t r = from; r <= to; ++r) SetEntryFlag(GetJukeboxRowEntry(r), true, kJukeboxMarked);
}

// With byRows false the flag also changes on hidden entries.
void SetJukeboxEntryFlags(bool set, uint8_t bit, bool byRows) {
  int32_t count = byRows ? gJukeboxRowCount : gJukeboxEntryCount;
  for (int32_t i = 0; i < count; ++i) SetEntryFlag(byRows ? GetJukeboxRowEntry(i) : i, set, bit);
}

// Clears marks on all entries, hidden ones included.
void ClearJukeboxMarks() { SetJukeboxEntryFlags(false, kJukeboxMarked, false); }

void ClearJukeboxMarksAndRedraw() {
  ClearJukeboxMarks();
  RedrawJukeboxList();
}

// Tests the hidden flag of every record rather than trusting gJukeboxRowCount.
int32_t CountShownJukeboxEntries() {
  int32_t shown = 0;
  for (int32_t entry = 0; entry < gJukeboxEntryCount; ++entry) {
    if (JukeboxEntryAt(entry).Flags() & kJukeboxHidden) SetEntryFlag(entry, false, kJukeboxMarked);
    else ++shown;
  }
  return shown;
}

// Reorders before the lookup, since sorting changes which row holds the entry. A spec with an
// empty name, or a hidden entry, falls back to defaultRow.
void SelectJukeboxEntryRow(int32_t defaultRow, bool reorder, bool scroll, const FSSpec* spec) {
  if (reorder) ReorderJukeboxList();
  int32_t entry = FindJukeboxEntryBySpec(spec ? spec : &gJukebox.lastSpec);
  int32_t row = entry >= 0 ? FindJukeboxRow(entry) : -1;
  SetJukeboxCurrentRow(row >= 0 ? row : defaultRow);
  if (scroll) ScrollToJukeboxRow(gJukeboxCurrentRow, false);
  RedrawJukeboxList();
}
