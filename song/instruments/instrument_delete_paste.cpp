// Removing instruments from the table and pasting copied ones into it, with every reference
// renumbered.
#include <algorithm>
#include <cstring>

#include "platform/memory/memory.h"
#include "base/app_state.h"
#include "base/audio_driver_lookup.h"
#include "song/instruments/instrument_table.h"
#include "song/instruments/instrument_volumes.h"
#include "song/instruments/plugin_hooks.h"
#include "song/model/clipboard_record.h"
#include "song/model/song_context.h"

namespace {

// Indexes gInstruments directly, so records past gInstrumentCount (the aux-bus entries and the one
// after them) can be addressed.
uint8_t* RawRecord(int32_t i) { return gInstruments + size_t(i) * kInstrumentSize; }

// Removes the flagged instruments (all of them: the caller has made sure one stays), moving
// later records down, then shrinks the block.
void RemoveFlaggedRecords(uint8_t mask) {
  int32_t count = gInstrumentCount;
  int32_t write = 0;
  for (int32_t read = 0; read < count; ++read) {
    uint8_t* record = RawRecord(read);
    if (record[kInstFlags] & mask) {
      DisposeInstrumentResources(record);
      // Removing record 0 resets the insertion point.
      if (read == 0) gInstrumentInsertionPoint = 0;
      continue;
    }
    if (write != read) std::memmove(RawRecord(write), record, kInstrumentSize);
    ++write;
  }
  // The aux-bus entries, plus one record after them, move down behind the kept records. With 5
  // instruments, 2 removed and 1 aux bus, records 5..6 move to 3..4.
  std::memmove(RawRecord(write), RawRecord(count), size_t(gAuxBusCount + 1) * kInstrumentSize);
  gInstrumentCount = write;
  HUnlock(gInstrumentTable);
  SetInstrumentTableSize(write);
  // The resize may move the block, so gInstruments is fetched again.
  RefreshInstrumentTablePointer();
}

// Each record's bit is set or cleared by the test, so marks left from earlier use are wiped.
void MarkInstruments(uint8_t mask, bool (*test)(const InstrumentView&, const void*), const void* arg) {
  for (int32_t i = 0; i < gInstrumentCount; ++i) {
    uint8_t* record = GetInstrumentRecord(i);
    InstrumentView view(record);
    if (test(view, arg))
      record[kInstFlags] |= mask;
    else
      record[kInstFlags] &= uint8_t(~mask);
  }
}

bool IsPluginOfDevice(const InstrumentView& view, const void* arg) {
  uint8_t port = *static_cast<const uint8_t*>(arg);
  // Port 0 matches every plug-in instrument, whatever its device.
  return port == 0 ? view.DeviceKind(0) == kDeviceKindPlugin : view.PlaysPluginDevice(port);
}

bool IsOrphanedPlugin(const InstrumentView& view, const void*) {
  return view.DeviceKind(0) == kDeviceKindPlugin && view.Port(0) != 0 &&
         FindDeviceById(view.Port(0), 0) == nullptr;
}

bool IsMidiInstrument(const InstrumentView& view, const void*) {
  uint8_t kind = view.DeviceKind(0);
  return !HasAudioDriverEntry(kind) && kind != kDeviceKindPlugin;
}

// Returns null for a null or invalid handle, or when the copy fails.
Handle CopyHandleOrNone(Handle h) {
  if (!h || !IsValidHandle(h)) return Handle();
  Handle copy = h;
  return HandToHand(&copy) == noErr ? copy : Handle();
}

// A pasted record gets handles of its own and loses the run-time state of its old home.
void FixUpPastedInstrument(uint8_t* record) {
  InstrumentView view(record);
  // New handles keep the pasted record from sharing its rack and assignment handles with its
  // source, so disposing one leaves the other intact.
  view.SetInsertRack(DuplicateInsertRack(view.InsertRack()));
  WriteU32BE(record + kInstPanAssignment, CopyHandleOrNone(view.PanAssignment()).id);
  WriteU32BE(record + kInstVolumeAssignment, CopyHandleOrNone(view.VolumeAssignment()).id);
  WriteI32BE(record + kInstMeterHold, 0);
  record[kInstMeterClip] = 0;
  std::memset(record + kInstMeterValues, 0, 6);
  WriteI16BE(record + kInstMeterLevel, 0);
  // Links are cleared here; RebuildLinkGroups runs after the paste.
  view.SetLinkPrevious(0);
  view.SetLinkNext(0);
  if (view.PluginDevice() != 0) record[kInstPorts] = GetDeviceId(FindDeviceBySecondId(view.PluginDevice()));
  ResolveInstrumentParts(record, view.PartMask());
}

// Copies the first n selected instruments of a clipboard table into [at, at + n).
void CopySelectedRecords(const uint8_t* clip, int32_t clipCount, int32_t at, int32_t n) {
  // Drawing is suppressed while records are copied, and the word is restored to its exact previous
  // value afterwards.
  uint16_t savedState = gAppState[1];
  gAppState[1] |= kAppWord1DrawingSuppressed;
  // Unselected clipboard records are skipped, and copying stops after n are placed, which can be
  // fewer than are selected when n was capped.
  for (int32_t i = 0, placed = 0; i < clipCount && placed < n; ++i) {
    const uint8_t* source = clip + size_t(i) * kInstrumentSize;
    if (!(source[kInstFlags] & kInstFlagSelected)) continue;
    uint8_t* target = GetInstrumentRecord(at + placed++);
    std::memcpy(target, source, kInstrumentSize);
    FixUpPastedInstrument(target);
  }
  gAppState[1] = savedState;
}

int32_t CountSelected(const uint8_t* clip, int32_t clipCount) {
  int32_t n = 0;
  for (int32_t i = 0; i < clipCount; ++i)
    if (clip[size_t(i) * kInstrumentSize + kInstFlags] & kInstFlagSelected) ++n;
  return n;
}

// Grows the table by n slots at `at` and fills them from the clipboard.
OSErr InsertClipboardRecords(Handle clip, int32_t clipCount, int32_t at, int32_t n) {
  int32_t old = gInstrumentCount;
  Handle tail;
  int32_t clamped = 0;
  OSErr err = ResizeInstrumentTable(old + n, &tail, &clamped, gAuxBusCount);
  if (err == noErr) {
    // Records from at to the end shift up by n and the gap is zeroed. With 4 instruments, at = 1
    // and n = 2, records 1..3 move to 3..5 and slots 1..2 are cleared.
    std::memmove(GetInstrumentRecord(at + n), GetInstrumentRecord(at), size_t(old - at) * kInstrumentSize);
    std::memset(GetInstrumentRecord(at), 0, size_t(n) * kInstrumentSize);
    int8_t state = HGetState(clip);
    HLock(clip);
    CopySelectedRecords(reinterpret_cast<const uint8_t*>(*clip), clipCount, at, n);
    HSetState(clip, state);
  }
  // Runs even when the resize failed, so the trailing entries are always put back.
  RestoreAuxAndMasterEntries(tail);
  return err;
}

}  // namespace

void DeleteFlaggedInstruments(int32_t bit) {
  if (!gInstruments) return;
  uint8_t mask = uint8_t(1u << (bit & 7));
  int32_t flagged = CountFlaggedInstruments(bit);
  if (flagged == 0) return;
  SetSongModified();
  // The processor flags are taken before the table changes and clamped to the new table
  // afterwards.
  uint8_t processorFlags = TakeRealtimeProcessorFlags();
  // The table never loses its last instrument: when every one carries the bit, the last one
  // stays, and references are mapped knowing that it stays.
  uint8_t* kept = flagged == gInstrumentCount ? GetInstrumentRecord(gInstrumentCount - 1) : nullptr;
  if (kept) kept[kInstFlags] &= uint8_t(~mask);
  // Renumbering reads the flags, so it must run before the flagged records are removed.
  RenumberInstrumentReferencesForDeletion(bit);
  RemoveFlaggedRecords(mask);
  // When every instrument was flagged, only the old last one is left, now at index 0, and it gets
  // its bit back: with 3 flagged, records 0 and 1 go and the old record 2 is re-flagged.
  if (kept) GetInstrumentRecord(0)[kInstFlags] |= mask;
  ClampProcessorInstruments(processorFlags);
  RebuildLinkGroups();
  // The current index falls back to 0 when it no longer points into the table.
  if (gCurrentInstrument >= gInstrumentCount) gCurrentInstrument = 0;
}

void DeleteFlaggedInstrumentsAndRebuild(int32_t bit) {
  DeleteFlaggedInstruments(bit);
  RebuildInstrumentState();
}

void DeletePluginInstrumentsOfDevice(uint8_t port) {
  MarkInstruments(kInstFlagMarked, IsPluginOfDevice, &port);
  DeleteFlaggedInstrumentsAndRebuild(4);
}

void DeleteOrphanedPluginInstruments() {
  MarkInstruments(kInstFlagMarked, IsOrphanedPlugin, nullptr);
  DeleteFlaggedInstrumentsAndRebuild(4);
}

void DeleteMidiInstruments() {
  MarkInstruments(kInstFlagSelected, IsMidiInstrument, nullptr);
  DeleteFlaggedInstruments(7);
}

OSErr PasteInstrumentsFrom(Handle clip) {
  if (!gInstruments) return nilHandleErr;
  if (!clip || !IsValidHandle(clip)) return nilHandleErr;
  // Instruments carrying bit 7 are deleted before the paste, which can shrink the table, so the
  // insertion point is clamped afterwards.
  DeleteFlaggedInstruments(7);
  gInstrumentInsertionPoint = std::clamp(gInstrumentInsertionPoint, 0, gInstrumentCount);
  uint8_t processorFlags = TakeRealtimeProcessorFlags();
  int32_t clipCount = 0, clipAux = 0;
  OSErr err = CountInstrumentTable(clip, &clipCount, &clipAux);
  int32_t n = 0;
  if (err == noErr) {
    n = CountSelected(reinterpret_cast<const uint8_t*>(*clip), clipCount);
    // The paste is capped at the table's free room. With room for 3 and 5 selected, the first 3
    // selected are pasted.
    n = std::min(n, kMaxInstruments - gInstrumentCount);
  }
  if (n > 0) {
    int32_t at = gInstrumentInsertionPoint;
    err = InsertClipboardRecords(clip, clipCount, at, n);
    if (err == noErr) {
      RecountInstrumentTable();
      RenumberInstrumentReferencesForInsertion(at, n);
      SetSongModified();
    }
  }
  // Processor clamping and both rebuilds run even when nothing was pasted or the insert failed.
  ClampProcessorInstruments(processorFlags);
  RebuildLinkGroups();
  RebuildInstrumentState();
  return err;
}

int32_t AddPastedInstrument(const uint8_t* record) {
  if (!gInstruments || gInstrumentCount >= kMaxInstruments) return -1;
  uint8_t copy[kInstrumentSize];
  std::memcpy(copy, record, kInstrumentSize);
  // The selection, mark and aux-bus flags are cleared, so the added record joins as a plain
  // instrument.
  copy[kInstFlags] &= uint8_t(~(kInstFlagSelected | kInstFlagMarked | kInstFlagAuxBus));
  FixUpPastedInstrument(copy);
  int32_t before = gInstrumentCount;
  // A count that did not grow also counts as failure. The copy's newly made handles are then
  // disposed, since the table did not take them.
  if (AddInstrumentRecord(copy) != noErr || gInstrumentCount == before) {
    DisposeInstrumentResources(copy);
    return -1;
  }
  RebuildLinkGroups();
  return gInstrumentCount - 1;
}

OSErr PasteInstruments() {
  Handle table = GetClipboardInstrumentTable();
  // With no clipboard table there is nothing to paste, and this is not an error.
  if (!table) return noErr;
  return PasteInstrumentsFrom(table);
}
