/*
 * Keeps the three assignment lists as handle blocks of 128-byte records and makes every change to
 * them for the main thread. A change that resizes or rewrites a block runs between
 * LockRemoteLists(kRemoteLockWait) and its release; when the wait runs out the change answers
 * kRemoteListsBusyErr and nothing is touched. The song list follows the song file header's slot
 * both ways: SyncSongRemoteList copies the slot in, StoreSongRemoteList writes the list back, and
 * both remember the slot and size last seen in gSongSource and gSongSourceSize so neither copies
 * the other's write again. The file also holds the display-page state that SetRemotePending
 * publishes for the main thread, and the helpers that set default ranges and scale incoming
 * values.
 */
#include "performance/remote/remote_assignments.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

#include "base/arithmetic.h"
#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "platform/system/host_time.h"
#include "platform/threads/atomic_operations.h"
#include "platform/threads/thread_pauses.h"
#include "performance/remote/remote_control.h"
#include "performance/remote/remote_files.h"
#include "song/events/data_events.h"
#include "song/documents/document_file.h"
#include "song/documents/document_input.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/model/window_redraw.h"
#include "toolkit/windows/app_windows.h"
#include "song/instruments/instrument_record.h"

int32_t gRemoteInUse = 0;
uint8_t gRemoteShift = 0;
uint16_t gRemoteSwitches = 0;
uint16_t gRemotePage = 0;
uint16_t gRemoteDisplayPage = 0;
uint32_t gRemoteDisplayStamp = 0;
uint32_t gRemoteDisplayDelay = 0;
int32_t gRemoteWindowList = kRemoteGlobalList;
uint8_t gRemoteListChanged = 0;

namespace {

// TickCount counts sixtieths of a second, so the wait gives up after about two seconds, pausing
// 200 microseconds between tries.
constexpr uint32_t kLockWaitTicks = 120;
constexpr uint32_t kLockPauseMicros = 200;

Handle gLists[kRemoteListCount];
// The song file header's block the song list was last copied from, and its size.
Handle gSongSource;
// -1 matches no size SyncSongRemoteList can compute (0 or more), so its first call always copies.
Size gSongSourceSize = -1;

bool ValidList(int32_t list) { return list >= 0 && list < kRemoteListCount; }

// The window is drawn again only while it shows.
void RedrawShownRemoteList() {
  if (IsAppWindowVisible(GetWindowForKind(kRemoteControlKind))) RedrawRemoteWindow();
}

// The list's block after a change: an empty block is freed.
void DropEmptyList(int32_t list) {
  // A block under one record, including one of 0 bytes, holds no record and is freed.
  if (gLists[list] && GetHandleSize(gLists[list]) < kRemoteRecordSize) {
    DisposeHandle(gLists[list]);
    gLists[list] = Handle();
  }
}

void ClearInstanceCaches(uint8_t* records, int32_t count) {
  // Records sit at i x 128; only the word at +108 of each is zeroed, so a copied list starts with
  // no instance resolved.
  for (int32_t i = 0; i < count; ++i) WriteU32BE(records + i * kRemoteRecordSize + kRemoteInstance, 0);
}

// Copies count records into the list's block (made or resized), the caller holding the lock.
OSErr SetListRecordsLocked(int32_t list, const uint8_t* records, int32_t count) {
  Size bytes = Size(count) * kRemoteRecordSize;
  if (count <= 0 || !records) {
    if (gLists[list]) DisposeHandle(gLists[list]);
    gLists[list] = Handle();
    return noErr;
  }
  if (!gLists[list]) gLists[list] = NewHandle(bytes);
  else SetHandleSize(gLists[list], bytes);
  // A new block that could not be made stays null; an existing block whose resize failed keeps its
  // old size and records, since DropEmptyList frees only a block under one record.
  if (!gLists[list] || GetHandleSize(gLists[list]) != bytes) {
    DropEmptyList(list);
    return memFullErr;
  }
  std::memmove(HandleData(gLists[list]), records, size_t(bytes));
  ClearInstanceCaches(reinterpret_cast<uint8_t*>(HandleData(gLists[list])), count);
  return noErr;
}

}  // namespace

Handle GetRemoteList(int32_t list) { return ValidList(list) ? gLists[list] : Handle(); }

int32_t CountRemoteRecords(int32_t list) {
  Handle h = GetRemoteList(list);
  // Truncating division: a 300-byte block counts as 2 records.
  return h ? int32_t(GetHandleSize(h) / kRemoteRecordSize) : 0;
}

uint8_t* GetRemoteRecord(int32_t list, int32_t n) {
  // An invalid list counts 0 records, so any n answers null for it too.
  if (n < 0 || n >= CountRemoteRecords(list)) return nullptr;
  return reinterpret_cast<uint8_t*>(HandleData(gLists[list])) + n * kRemoteRecordSize;
}

bool HasRemoteAssignments() {
  for (int32_t k = 0; k < kRemoteListCount; ++k)
    if (CountRemoteRecords(k) > 0) return true;
  return false;
}

bool LockRemoteLists(int32_t mode) {
  if (mode == kRemoteLockRelease) {
    DecrementAtomic(&gRemoteInUse);
    return true;
  }
  if (mode == kRemoteLockRaise) {
    IncrementAtomic(&gRemoteInUse);
    return true;
  }
  // The MIDI side holds the counter only while it matches one message, so the wait is short;
  // should it run out, nothing is held and the caller leaves the lists alone.
  uint32_t start = TickCount();
  for (;;) {
    // IncrementAtomic answers the value before the increment, so 0 means no other holder; any
    // other value means the MIDI thread holds it, and the increment is undone before waiting.
    if (IncrementAtomic(&gRemoteInUse) == 0) return true;
    DecrementAtomic(&gRemoteInUse);
    // The unsigned difference stays right when TickCount wraps.
    if (TickCount() - start >= kLockWaitTicks) return false;
    PauseThreadMicros(kLockPauseMicros);
  }
}

void SetRemotePending(uint16_t page, uint32_t delay) {
  // Stamp and delay are stored before the page, which uses release; a reader that acquires the new
  // page also sees its stamp and delay.
  std::atomic_ref<uint32_t>(gRemoteDisplayStamp).store(TickCount(), std::memory_order_relaxed);
  std::atomic_ref<uint32_t>(gRemoteDisplayDelay).store(delay, std::memory_order_relaxed);
  std::atomic_ref<uint16_t>(gRemoteDisplayPage).store(page, std::memory_order_release);
}

uint16_t RemoteDisplayPage() { return std::atomic_ref<uint16_t>(gRemoteDisplayPage).load(std::memory_order_acquire); }

bool RemoteDisplayTimeUp() {
  uint32_t stamp = std::atomic_ref<uint32_t>(gRemoteDisplayStamp).load(std::memory_order_relaxed);
  uint32_t delay = std::atomic_ref<uint32_t>(gRemoteDisplayDelay).load(std::memory_order_relaxed);
  // Unsigned, so a wrap still counts: a stamp of 0xFFFFFFF0 and a TickCount of 0x10 give 32 ticks.
  return TickCount() - stamp >= delay;
}

void SetRemoteDisplayPage(uint16_t page) {
  std::atomic_ref<uint16_t>(gRemoteDisplayPage).store(page, std::memory_order_release);
}

void MarkRemoteListChanged(int32_t list) {
  // Set for every list; only the song list is copied into the song's slot and makes the song
  // modified.
  gRemoteListChanged = 1;
  if (list == kRemoteSongList) {
    StoreSongRemoteList();
    SetSongModified();
  }
  RedrawShownRemoteList();
}

OSErr AddRemoteAssignment(uint32_t packedTrigger, uint16_t action, uint32_t parameter, int32_t list) {
  // An invalid list number falls back to the song list.
  if (!ValidList(list)) list = kRemoteSongList;
  uint8_t record[kRemoteRecordSize] = {};
  // For 0xB0074000: status 0xB0, data 1 0x07, data 2 0x40; the low byte is not used.
  record[kRemoteStatus] = uint8_t(packedTrigger >> 24);
  record[kRemoteData1] = uint8_t(packedTrigger >> 16);
  record[kRemoteData2] = uint8_t(packedTrigger >> 8);
  record[kRemoteFlags] = kRemoteSelected;
  WriteU16BE(record + kRemoteAction, action);
  WriteU32BE(record + kRemoteParameter, parameter);
  if (IsRemoteOutputRecord(record)) {
    // The device the current track plays to, found again by its name.
    record[kRemoteOutDeviceKind] = kDeviceKindMidiPort;
    record[kRemoteOutPort] = kNoRemotePort;
    if (gCurrentTrack) std::memcpy(record + kRemoteDeviceName, gCurrentTrack + kTrackEndpointName, kTrackEndpointNameSize);
    // The name is length-prefixed; a length above 15 is cut to 15 so it fits the 16 bytes at +80.
    if (record[kRemoteDeviceName] > 15) record[kRemoteDeviceName] = 15;
  }
  // The record is built before the wait, so the counter is held only for the resize and the copy.
  if (!LockRemoteLists(kRemoteLockWait)) return kRemoteListsBusyErr;
  int32_t count = CountRemoteRecords(list);
  OSErr err = noErr;
  // No block means a count of 0, so one record's block is enough and the copy lands at offset 0.
  if (!gLists[list]) {
    gLists[list] = NewHandle(kRemoteRecordSize);
    if (!gLists[list]) err = memFullErr;
  } else {
    SetHandleSize(gLists[list], Size(count + 1) * kRemoteRecordSize);
    if (GetHandleSize(gLists[list]) != Size(count + 1) * kRemoteRecordSize) err = memFullErr;
  }
  if (err == noErr) std::memcpy(HandleData(gLists[list]) + count * kRemoteRecordSize, record, kRemoteRecordSize);
  LockRemoteLists(kRemoteLockRelease);
  // Only after the release and only on success; this path stores the song list but does not mark
  // it changed.
  if (err == noErr && list == kRemoteSongList) StoreSongRemoteList();
  if (err == noErr) WakeRemoteKeyPoll();
  // The window is redrawn even when the add failed.
  RedrawShownRemoteList();
  return err;
}

OSErr ReplaceRemoteList(int32_t list, const uint8_t* records, int32_t count) {
  if (!ValidList(list)) return paramErr;
  if (!LockRemoteLists(kRemoteLockWait)) return kRemoteListsBusyErr;
  OSErr err = SetListRecordsLocked(list, records, count);
  LockRemoteLists(kRemoteLockRelease);
  // Emptying a list never wakes the poll, which only has work while some list holds records.
  if (err == noErr && count > 0) WakeRemoteKeyPoll();
  RedrawShownRemoteList();
  return err;
}

OSErr MoveRemoteRecord(int32_t list, int32_t from, int32_t to) {
  int32_t count = CountRemoteRecords(list);
  // Checked before the wait; from equal to to is answered paramErr as well.
  if (from < 0 || to < 0 || from >= count || to >= count || from == to) return paramErr;
  if (!LockRemoteLists(kRemoteLockWait)) return kRemoteListsBusyErr;
  uint8_t* base = reinterpret_cast<uint8_t*>(HandleData(gLists[list]));
  uint8_t moved[kRemoteRecordSize];
  // For from 1 and to 3: record 1 is saved, records 2..3 slide to 1..2, and the saved one goes to
  // 3; from 3 to 1 slides 1..2 to 2..3 instead.
  std::memcpy(moved, base + from * kRemoteRecordSize, kRemoteRecordSize);
  if (from < to) std::memmove(base + from * kRemoteRecordSize, base + (from + 1) * kRemoteRecordSize, size_t(to - from) * kRemoteRecordSize);
  else std::memmove(base + (to + 1) * kRemoteRecordSize, base + to * kRemoteRecordSize, size_t(from - to) * kRemoteRecordSize);
  std::memcpy(base + to * kRemoteRecordSize, moved, kRemoteRecordSize);
  LockRemoteLists(kRemoteLockRelease);
  MarkRemoteListChanged(list);
  return noErr;
}

OSErr DeleteSelectedRemoteAssignments(int32_t list) {
  if (!ValidList(list) || !gLists[list]) return noErr;
  if (!LockRemoteLists(kRemoteLockWait)) return kRemoteListsBusyErr;
  // From the end, closing each gap.
  for (int32_t n = CountRemoteRecords(list) - 1; n >= 0; --n) {
    if (!(GetRemoteRecord(list, n)[kRemoteFlags] & kRemoteSelected)) continue;
    // Munger with no replacement bytes deletes the 128 bytes at n's offset from the block.
    Munger(gLists[list], n * kRemoteRecordSize, nullptr, kRemoteRecordSize, nullptr, 0);
  }
  DropEmptyList(list);
  LockRemoteLists(kRemoteLockRelease);
  MarkRemoteListChanged(list);
  return noErr;
}

void DisposeRemoteLists() {
  // When the lists stay busy, nothing is freed and the remembered song slot is kept as it was.
  if (!LockRemoteLists(kRemoteLockWait)) return;
  for (Handle& h : gLists) {
    if (h) DisposeHandle(h);
    h = Handle();
  }
  LockRemoteLists(kRemoteLockRelease);
  // The slot block is not disposed here; only the remembered block and size are reset, so a later
  // sync copies again.
  gSongSource = Handle();
  gSongSourceSize = -1;
}

void SyncSongRemoteList(bool force) {
  Handle slot = gCurrentSong ? GetDocumentSlot(kRemoteControlSlot) : Handle();
  Size size = slot && IsValidHandle(slot) ? GetHandleSize(slot) : 0;
  // The same block with the same size is taken to hold what was copied last.
  if (!force && slot == gSongSource && size == gSongSourceSize) return;
  // A list read from an older document is widened to today's records and stored back.
  uint16_t version = GetDocumentInputVersion();
  // With force the slot already holds records of today's size (as StoreSongRemoteList writes
  // them); otherwise the size follows the document's version.
  int32_t recordSize = force ? kRemoteRecordSize : SongRemoteRecordSize(version);
  std::vector<uint8_t> records;
  if (size > 0)
    records = WidenRemoteRecords(reinterpret_cast<const uint8_t*>(HandleData(slot)), size_t(size), recordSize,
                                 !force && SongRemoteRangesInOldFields(version));
  // Counted in 128-byte records; trailing bytes short of a record are dropped.
  int32_t count = int32_t(records.size() / kRemoteRecordSize);
  // No slot or an empty one, and no list to drop: only the source is remembered.
  if (count == 0 && !gLists[kRemoteSongList]) {  // nothing to copy, nothing to drop
    gSongSource = slot;
    gSongSourceSize = size;
    return;
  }
  // A busy list is copied at the next idle pass.
  if (ReplaceRemoteList(kRemoteSongList, count ? records.data() : nullptr, count) != noErr) return;
  gSongSource = slot;
  gSongSourceSize = size;
  // Records of an older size are written back widened into the slot.
  if (recordSize != kRemoteRecordSize) StoreSongRemoteList();
}

OSErr StoreSongRemoteList() {
  if (!gCurrentSong) return noErr;
  Handle slot = GetDocumentSlot(kRemoteControlSlot);
  int32_t count = CountRemoteRecords(kRemoteSongList);
  Size bytes = Size(count) * kRemoteRecordSize;
  // An empty list removes the slot; the size 0 kept here equals what SyncSongRemoteList computes
  // for a missing slot, so it skips.
  if (count == 0) {
    if (slot) DisposeHandle(slot);
    SetDocumentSlot(kRemoteControlSlot, Handle());
    gSongSource = Handle();
    gSongSourceSize = 0;
    return noErr;
  }
  if (!slot || !IsValidHandle(slot)) {
    slot = NewHandle(bytes);
    if (!slot) return memFullErr;
    SetDocumentSlot(kRemoteControlSlot, slot);
  } else {
    SetHandleSize(slot, bytes);
    if (GetHandleSize(slot) != bytes) return memFullErr;
  }
  std::memcpy(HandleData(slot), HandleData(gLists[kRemoteSongList]), size_t(bytes));
  // The caches are cleared in the slot's copy as well, so the song's block carries no instance
  // ids.
  ClearInstanceCaches(reinterpret_cast<uint8_t*>(HandleData(slot)), count);
  // Remembered so the next SyncSongRemoteList does not copy this write back.
  gSongSource = slot;
  gSongSourceSize = bytes;
  return noErr;
}

bool IsIncrementalRemoteAction(uint16_t action, uint8_t flags) {
  if (flags & kRemoteRelative) return true;
  switch (action) {
    case 28: case 29: case 42: case 56: case 57: case 70: case 71: case 67: case 68: case 75: return true;
    default: return false;
  }
}

void GetRemoteInputLimits(const uint8_t* record, int32_t* low, int32_t* high) {
  *low = 0;
  *high = 127;
  // Relative is tested first; status 0xE0 on any channel (pitch bend) gets the 14-bit signed span.
  if (record[kRemoteFlags] & kRemoteRelative) *low = -64, *high = 63;
  else if ((record[kRemoteStatus] & 0xF0) == 0xE0) *low = -8192, *high = 8191;
}

void SetRemoteDefaultRanges(uint8_t* record) {
  // Any nonzero bound means the record has its own ranges, which are kept.
  for (int32_t at : {kRemoteInLow, kRemoteInHigh, kRemoteOutLow, kRemoteOutHigh})
    if (ReadI32BE(record + at) != 0) return;
  int32_t low = 0, high = 0;
  GetRemoteInputLimits(record, &low, &high);
  WriteI32BE(record + kRemoteInLow, low);
  WriteI32BE(record + kRemoteInHigh, high);
  // low == 0 rules out relative and pitch-bend records: action 28 on a controller gets 0..127 to
  // -1..1, a relative record -64..63 to 0..127.
  bool stepping = low == 0 && IsIncrementalRemoteAction(GetRemoteAction(record), record[kRemoteFlags]);
  WriteI32BE(record + kRemoteOutLow, stepping ? -1 : 0);
  WriteI32BE(record + kRemoteOutHigh, stepping ? 1 : 127);
}

int32_t ScaleRemoteValue(const uint8_t* record, int32_t value) {
  int32_t inLow = ReadI32BE(record + kRemoteInLow), inHigh = ReadI32BE(record + kRemoteInHigh);
  int32_t outLow = ReadI32BE(record + kRemoteOutLow), outHigh = ReadI32BE(record + kRemoteOutHigh);
  int32_t span = inHigh - inLow;
  // For 0..127 to -1..1 and value 64: MulDivRound(64, 2, 127) = 1 (1.008 rounded), plus -1 gives
  // 0; value 127 gives 2 - 1 = 1. A span of 0 divides by 1.
  return MulDivRound(value - inLow, outHigh - outLow, span == 0 ? 1 : span) + outLow;
}

Handle MakeDataEventFromMessage(const uint8_t* r, uint32_t maxCount) {
  uint32_t count = r ? ReadU32BE(r + kRemoteParameter) : 0;
  // The record keeps at most 24 message bytes from +56, so no larger count is taken.
  maxCount = std::min<uint32_t>(maxCount, kRemoteMaxMessageBytes);  // the record holds no more
  if (count == 0 || count > maxCount) return nullptr;
  // A count of 10 gives 9 data bytes, read from +57.
  uint32_t n = count - 1;  // the F0 is not stored
  Handle event = NewHandle(Size(DataEventSize(n)));
  if (!event) return nullptr;
  uint8_t* e = reinterpret_cast<uint8_t*>(*event);
  FillDataEvent(e, 1, r + kRemoteMessageBytes + 1, n);
  uint8_t* name = e + kDataEventName;
  std::memset(name, 0, kDataEventNameSize);
  name[kMessageEventChannel] = r[kRemoteOutChannel];
  // The action's two bytes are copied as stored, big-endian.
  std::memcpy(name + kMessageEventCommand, r + kRemoteAction, 2);
  name[kMessageEventCheck] = r[kRemoteOutValue];
  name[kMessageEventText] = r[kRemoteTextPosition];
  return event;
}
