/*
 * Keeps the undo history in one fixed block: a header, then gUndoLevels + 1 records, addressed by
 * indexes that wrap from gUndoLevels back to 0. OpenUndoRecord moves current and head on. It frees
 * the redo records past current, or drops the tail record when the ring is full. PrepareUndoRecord
 * then gives the record before current its song copy for the step code to fill. DisposeUndoRecord
 * frees a record's handles, and flushing drops records from tail until it meets head. The queries
 * walk only the records from tail up to head.
 */
#include "song/undo/undo_ring.h"

#include <cstdio>
#include <new>

#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "base/app_state.h"
#include "base/error_report.h"
#include "base/fatal_stop.h"
#include "base/memory_reserve.h"
#include "song/instruments/instrument_assignments.h"
#include "song/model/clipboard_record.h"
#include "song/model/song_context.h"
#include "song/model/songs.h"
#include "song/undo/clipboard_hooks.h"
#include "song/undo/undo_copies.h"
#include "song/undo/undo_instruments.h"
#include "song/undo/undo_steps.h"
#include "song/undo/undo_menu.h"

// The ring's level count. AllocateUndoRing sets it to the size it actually made, so it falls to 1
// when the full ring cannot be allocated.
int32_t gUndoLevels = kDefaultUndoLevels;
UndoRingHeader* gUndoRing = nullptr;

namespace {

constexpr Size kCompactRequest = 0x100000;

// One more record than levels, because head is never allowed onto tail and so one slot always
// stays empty. For 48 levels the block holds 49 records.
Size RingSize(int32_t levels) {
  return Size(sizeof(UndoRingHeader) + sizeof(UndoRecord) * size_t(levels + 1));
}

UndoRecord* Records() {
  return reinterpret_cast<UndoRecord*>(reinterpret_cast<char*>(gUndoRing) +
                                       sizeof(UndoRingHeader));
}

UndoRingHeader* NewRing(int32_t levels) {
  // NewPtrClear zeroes the block, so head, tail, current and busy all start at 0.
  Ptr block = NewPtrClear(RingSize(levels));
  if (!block) return nullptr;
  auto* ring = reinterpret_cast<UndoRingHeader*>(block);
  auto* records = reinterpret_cast<UndoRecord*>(block + sizeof(UndoRingHeader));
  // Placement new gives each record its member defaults, kind -1 among them.
  for (int32_t i = 0; i <= levels; ++i) new (&records[i]) UndoRecord();
  return ring;
}

// Scans a table of big-endian u32 handle ids for h. A 10-byte table is read as 2 cells, and the
// leftover bytes are ignored.
bool SongTableHolds(Handle table, Handle h) {
  if (!table || !IsValidHandle(table)) return false;
  int32_t cells = GetHandleSize(table) / 4;
  const char* p = HandleData(table);
  for (int32_t n = 0; n < cells; ++n)
    if (ReadU32BE(p + 4 * n) == h.id) return true;
  return false;
}

// Calls visit on each record in use, from tail up to but not including head, and stops at the
// first true. An empty ring (tail == head) visits nothing.
template <typename Visit>
bool AnyRecordInUse(Visit visit) {
  if (!gUndoRing) return false;
  for (uint32_t k = gUndoRing->tail; k != gUndoRing->head; k = NextUndoIndex(k))
    if (visit(*UndoRecordAt(k))) return true;
  return false;
}

void DisposeSavedSongTable(UndoRecord* record) {
  Handle table = record->savedSongTable;
  if (!table) return;
  for (int32_t n = 0; n < GetHandleSize(table) / 4; ++n) {
    Handle song(ReadU32BE(HandleData(table) + 4 * n));
    if (!song) continue;
    // The section-mode song is cleared before the song is freed, so gSectionModeSong never names a
    // freed block.
    if (song == gSectionModeSong) gSectionModeSong = Handle();
    DisposeSnapshotSong(&song);
  }
  DisposeHandleAndClear(&record->savedSongTable);
}

// Selects song inside a pushed song context, so the caller's song is current again afterwards. A
// null or invalid handle, or a context that cannot be pushed, skips the song. The operation's
// result is not used.
void RunOnSong(Handle song, int32_t (*operation)(void*), void* arg) {
  if (!song || !IsValidHandle(song) || PushSongContext() != noErr) return;
  SelectSong(song);
  operation(arg);
  PopSongContext();
}

}  // namespace

// With 48 levels, 47 goes to 48 and 48 wraps to 0.
uint32_t NextUndoIndex(uint32_t i) { return i >= uint32_t(gUndoLevels) ? 0 : i + 1; }

// With 48 levels, 0 wraps back to 48.
uint32_t PrevUndoIndex(uint32_t i) { return i == 0 ? uint32_t(gUndoLevels) : i - 1; }

UndoRecord* UndoRecordAt(uint32_t i) {
  if (!gUndoRing || i > uint32_t(gUndoLevels)) return nullptr;
  return &Records()[i];
}

// The record Undo takes back. With current 0 and 48 levels, that is slot 48.
UndoRecord* GetCurrentUndoRecord() {
  return gUndoRing ? UndoRecordAt(PrevUndoIndex(gUndoRing->current)) : nullptr;
}

OSErr AllocateUndoRing(int32_t levels) {
  // A ring of the same count is kept as it is. A ring of another count is flushed and freed first.
  if (levels < 1) levels = 1;
  if (gUndoRing && levels != gUndoLevels) DisposeUndoRing();
  if (gUndoRing) return noErr;
  gUndoLevels = levels;
  gUndoRing = NewRing(levels);
  // When the full ring fails, a one-level ring is tried. The caller still gets the first MemError,
  // or memFullErr when MemError gave none.
  if (!gUndoRing) {
    OSErr err = MemError();
    gUndoLevels = 1;
    gUndoRing = NewRing(1);
    if (!gUndoRing) FatalMemoryStop(MemError() ? MemError() : err);
    return err ? err : OSErr(memFullErr);
  }
  return noErr;
}

void DisposeUndoRing() {
  if (!gUndoRing) return;
  // The records in use are flushed without compaction. Then every slot is disposed, including any
  // outside tail..head.
  FlushUndoRing(1, 0);
  for (int32_t i = 0; i <= gUndoLevels; ++i) DisposeUndoRecord(&Records()[i]);
  DisposePtr(reinterpret_cast<Ptr>(gUndoRing));
  gUndoRing = nullptr;
}

UndoRecord* OpenUndoRecord() {
  if (!gUndoRing) AllocateUndoRing(gUndoLevels);
  // While busy, the current record is reused and the indexes stay put.
  if (!gUndoRing->busy) {
    if (gUndoRing->current == gUndoRing->head) {
      uint32_t next = NextUndoIndex(gUndoRing->current);
      // Full ring: with tail 0, head 48 and 48 levels, next is 0 == tail. Slot 0 is dropped and
      // tail moves to 1 before head takes 0.
      if (next == gUndoRing->tail) DropOldestUndoRecord();
      gUndoRing->head = gUndoRing->current = next;
    } else {
      // After some Undos the redo records are freed and only current moves. Example: tail 0, head
      // 5, current 3 frees slots 3 and 4, then current becomes 4. The new step fills slot 3, and
      // slot 4 is left with kind -1, so CanRedo is false.
      for (uint32_t i = gUndoRing->current; i != gUndoRing->head; i = NextUndoIndex(i))
        DisposeUndoRecord(UndoRecordAt(i));
      gUndoRing->current = NextUndoIndex(gUndoRing->current);
    }
  }
  return PrepareUndoRecord();
}

// Works on the record before current and reuses any song copy it already holds. On failure it
// reports low memory and returns null, and the record stays in the ring.
UndoRecord* PrepareUndoRecord() {
  if (!gUndoRing) AllocateUndoRing(gUndoLevels);
  UndoRecord* record = GetCurrentUndoRecord();
  if (!record->songCopy) {
    record->songCopy = NewSnapshotHandle();
    if (!record->songCopy) {
      AlertInsufficientMemory(0);
      return nullptr;
    }
  }
  // The unrestorable mark is cleared on every open, so a reopened record can be restored again.
  DisposeHandleAndClear(&record->unrestorable);
  return record;
}

void DropOldestUndoRecord() {
  if (!gUndoRing) return;
  DisposeUndoRecord(UndoRecordAt(gUndoRing->tail));
  AdvanceUndoTail();
}

void AdvanceUndoTail() {
  // An empty ring has no oldest record. Tail is left as it is, and only a message goes to stderr.
  if (gUndoRing->tail == gUndoRing->head) {
    std::fputs("Undo Tail tried to pass undo head!\n", stderr);
    return;
  }
  gUndoRing->tail = NextUndoIndex(gUndoRing->tail);
}

void FlushUndoRing(int32_t all, int32_t compact) {
  if (!gUndoRing) return;
  // all == 0 drops only the oldest record, if there is one. Otherwise every record in use, redo
  // records included, is dropped and all three indexes go back to 0.
  if (!all) {
    if (gUndoRing->tail != gUndoRing->head) DropOldestUndoRecord();
  } else {
    while (gUndoRing->tail != gUndoRing->head) DropOldestUndoRecord();
    gUndoRing->head = gUndoRing->tail = gUndoRing->current = 0;
  }
  if (compact) CompactMem(kCompactRequest);
}

void FlushUndo(int32_t all) {
  if (gUndoRing) FlushUndoRing(all, 1);
}

uint8_t gUndoSnapshotsDropped = 0;

void DisposeUndoRecord(UndoRecord* record) {
  if (!record) return;
  if (record->songCopy || record->spareSong || record->clipboardPart2 || record->savedSongTable)
    gUndoSnapshotsDropped = 1;
  // Drawing is suppressed while snapshots are freed. The caller's own suppression bit is put back
  // afterwards, so a caller that had it set keeps it set.
  uint16_t saved = gAppState[1];
  gAppState[1] |= kAppWord1DrawingSuppressed;
  DisposeSavedSongTable(record);
  DisposeSnapshotSong(&record->songCopy);
  DisposeSnapshotSong(&record->spareSong);
  DisposeClipboardCopy(&record->clipboard);
  DisposeSnapshotSong(&record->clipboardPart2);
  DisposeInstrumentTableBlock(&record->instrumentTable);
  DisposeHandleAndClear(&record->assignments);
  DisposeHandleAndClear(&record->unrestorable);
  DisposeUndoExtraState(&record->extraState);
  DisposeHandleAndClear(&record->pluginWindows);
  // ownerSong is a plain reference and is not freed. The selection and view bytes are left as they
  // were.
  record->ownerSong = Handle();
  record->keepsClipboard = 0;
  record->hasEntryOrder = 0;
  record->entryOrderCount = 0;
  record->hasView = 0;
  record->kind = kNoUndoKind;
  gAppState[1] = uint16_t((gAppState[1] & ~kAppWord1DrawingSuppressed) |
                          (saved & kAppWord1DrawingSuppressed));
}

void ResetUndoHistory() {
  FlushUndo(1);
  ResetUndoMenuTexts();
  // After the flush, current is 0, so this clears the kind of slot gUndoLevels.
  if (UndoRecord* record = GetCurrentUndoRecord()) record->kind = kNoUndoKind;
}

void DiscardOpenUndoRecord() {
  if (!gUndoRing) return;
  gUndoRing->busy = 0;
  // With current at tail nothing was opened, so only busy is cleared.
  if (gUndoRing->current == gUndoRing->tail) return;
  DisposeUndoRecord(GetCurrentUndoRecord());
  gUndoRing->head = gUndoRing->current = PrevUndoIndex(gUndoRing->current);
  UpdateUndoMenuItem();
}

void SetUndoBusy(bool busy) {
  // Makes the ring first when needed, so busy can be set before any step.
  if (!gUndoRing) AllocateUndoRing(gUndoLevels);
  gUndoRing->busy = busy ? 1 : 0;
}

bool IsUndoBusy() { return gUndoRing && gUndoRing->busy; }

void SetCurrentUndoKind(int32_t kind) {
  UndoRecord* record = GetCurrentUndoRecord();
  if (!record) return;
  record->kind = kind;
  UpdateUndoMenuItem();
}

int32_t GetCurrentUndoKind() {
  UndoRecord* record = GetCurrentUndoRecord();
  return record ? record->kind : kNoUndoKind;
}

OSErr RecordInstrumentAssignmentUndo() {
  UndoRecord* record = OpenUndoRecord();
  if (!record) return memFullErr;
  // Any earlier copy is freed first. Without live assignments the record keeps none and noErr is
  // returned.
  DisposeHandleAndClear(&record->assignments);
  record->kind = kUndoKindInstrumentAssignments;
  OSErr err = noErr;
  if (gInstrumentAssignments) err = DuplicateHandleWithReserve(gInstrumentAssignments, &record->assignments);
  UpdateUndoMenuItem();
  return err;
}

bool CanUndo() {
  // Needs a ring with records in use, current past tail, and a record before current whose kind is
  // not -1.
  if (!gUndoRing || gUndoRing->head == gUndoRing->tail) return false;
  if (gUndoRing->current == gUndoRing->tail) return false;
  return GetCurrentUndoRecord()->kind >= 0;
}

bool CanRedo() {
  if (!gUndoRing || gUndoRing->head == gUndoRing->tail) return false;
  // Needs current short of head and a record at current whose kind is not -1.
  if (gUndoRing->current == gUndoRing->head) return false;
  return UndoRecordAt(gUndoRing->current)->kind >= 0;
}

bool IsHandleInUndoRing(Handle h) {
  if (!h) return false;
  return AnyRecordInUse([h](const UndoRecord& r) {
    return r.songCopy == h || r.spareSong == h || SongTableHolds(r.savedSongTable, h);
  });
}

bool IsSongHeldByUndo(Handle song) {
  if (!song) return false;
  return IsHandleInUndoRing(song) ||
         AnyRecordInUse([song](const UndoRecord& r) { return r.clipboardPart2 == song; });
}

bool IsClipboardHandleInUndo(Handle h) {
  if (!h) return false;
  if (h == gClipboardPart2) return true;
  return AnyRecordInUse([h](const UndoRecord& r) { return r.clipboardPart2 == h; });
}

void ReplaceUndoSongHandle(Handle old, Handle replacement) {
  if (!gUndoRing || !old) return;
  // Walks every slot, in use or not.
  for (int32_t i = 0; i <= gUndoLevels; ++i)
    if (Records()[i].ownerSong == old) Records()[i].ownerSong = replacement;
}

void ForEachUndoSnapshotHandle(int32_t (*operation)(void* arg), void* arg) {
  if (!gUndoRing || !operation) return;
  // For each record in use: the songs in its song table first, then its song copy, spare song and
  // clipboard part. RunOnSong skips empty cells.
  for (uint32_t k = gUndoRing->tail; k != gUndoRing->head; k = NextUndoIndex(k)) {
    UndoRecord* r = UndoRecordAt(k);
    if (Handle table = r->savedSongTable) {
      for (int32_t n = 0; n < GetHandleSize(table) / 4; ++n)
        RunOnSong(Handle(ReadU32BE(HandleData(table) + 4 * n)), operation, arg);
    }
    RunOnSong(r->songCopy, operation, arg);
    RunOnSong(r->spareSong, operation, arg);
    RunOnSong(r->clipboardPart2, operation, arg);
  }
}
