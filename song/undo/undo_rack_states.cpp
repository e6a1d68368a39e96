#include "song/undo/undo_rack_states.h"

#include <cstring>
#include <vector>

#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "base/memory_reserve.h"
#include "song/instruments/insert_rack_state.h"
#include "song/instruments/instrument_record.h"
#include "song/instruments/instrument_table.h"
#include "song/instruments/plugin_hooks.h"
#include "song/instruments/rack_automation_fields.h"
#include "song/instruments/rack_sharing.h"
#include "song/model/audio_engine_hooks.h"

namespace {

constexpr int32_t kBlockCount = 0;
constexpr int32_t kBlockInstruments = 4;
constexpr int32_t kBlockBusses = 6;
constexpr int32_t kBlockWhat = 8;
constexpr int32_t kBlockStates = 12;

// The record fields that name blocks (compared by their contents) and the editor window's
// frame (not compared: moving a window changes no sound).
constexpr int32_t kBlockFields[] = {kRackPluginAlias, kRackPluginBankAlias, kRackPluginPresetRecord};
constexpr struct {
  int32_t at, bytes;
} kFrameFields[] = {{kRackPluginWindowA, 4}, {kRackPluginWindowB, 2}, {kRackPluginWindowTop, 4}};

uint8_t* Bytes(Handle h) { return reinterpret_cast<uint8_t*>(HandleData(h)); }

int32_t EntryCount(Handle block) { return int32_t(ReadU32BE(Bytes(block) + kBlockCount)); }

Handle StateAt(Handle block, int32_t i) { return Handle(ReadU32BE(Bytes(block) + kBlockStates + 4 * i)); }

uint8_t* ListCell(Handle block, int32_t i) { return Bytes(block) + kBlockStates + 4 * (EntryCount(block) + i); }

Size BlockSize(int32_t count) { return kBlockStates + 8 * Size(count); }

Handle EntryInsertRack(int32_t i) {
  uint8_t* entry = GetInstrumentRecord(i);
  Handle rack = entry ? InstrumentView(entry).InsertRack() : Handle();
  return IsInsertRack(rack) ? rack : Handle();
}

// The rack of entry i that keeps a state of its own: a live chain, not a listed copy.
Handle OwnRackOf(int32_t i) {
  Handle rack = EntryInsertRack(i);
  return rack && !IsInsertRackShared(rack) ? rack : Handle();
}

bool MatchesLiveTable(Handle block) {
  const uint8_t* p = Bytes(block);
  return GetHandleSize(block) >= kBlockStates && EntryCount(block) == GetMasterIndex() + 1 &&
         ReadU16BE(p + kBlockInstruments) == gInstrumentCount && ReadU16BE(p + kBlockBusses) == gAuxBusCount &&
         GetHandleSize(block) == BlockSize(EntryCount(block));
}

bool SameContents(Handle a, Handle b) {
  if (!a || !b) return !a && !b;
  Size n = GetHandleSize(a);
  return n == GetHandleSize(b) && std::memcmp(HandleData(a), HandleData(b), size_t(n)) == 0;
}

// Clears the fields a comparison leaves aside (handles, window frame, the shown bit).
void ClearUncomparedFields(uint8_t* record) {
  for (int32_t field : kBlockFields) WriteU32BE(record + field, 0);
  for (const auto& f : kFrameFields) std::memset(record + f.at, 0, size_t(f.bytes));
  WriteU32BE(record + kRackPluginFlags, ReadU32BE(record + kRackPluginFlags) & ~kRackPluginEditorShown);
}

// The rack's plug-ins are let go and opened again from the state.
void ReopenRackFromState(Handle rack, Handle state) {
  ReleaseInsertChain(ReadU32BE(Bytes(rack) + kRackChainCell));
  WriteU32BE(Bytes(rack) + kRackChainCell, 0);
  ApplyInsertRackState(rack, state, kRackApplyReceivesMidi);
}

// The rack record of entry i, shared or not (each rack record owns its point list).
Handle EntryRackOf(int32_t i) {
  Handle rack = EntryInsertRack(i);
  return rack && RackHasAutomationFields(rack) ? rack : Handle();
}

// A new block of the table's shape; states and lists are filled by the caller.
Handle NewStatesBlock(int32_t what) {
  int32_t count = GetMasterIndex() + 1;
  Handle block = NewHandleClear(BlockSize(count));
  if (!block) return block;
  WriteU32BE(Bytes(block) + kBlockCount, uint32_t(count));
  WriteU16BE(Bytes(block) + kBlockInstruments, uint16_t(gInstrumentCount));
  WriteU16BE(Bytes(block) + kBlockBusses, uint16_t(gAuxBusCount));
  WriteU32BE(Bytes(block) + kBlockWhat, uint32_t(what));
  if (what & kKeepRackStates) {
    for (int32_t i = 0; i < count; ++i) {
      Handle rack = OwnRackOf(i);
      Handle state = rack ? SaveInsertRackState(rack) : Handle();
      WriteU32BE(Bytes(block) + kBlockStates + 4 * i, state.id);
    }
  }
  return block;
}

// Copies of the racks' lists into the block; false when one cannot be made.
bool KeepPointLists(Handle block) {
  for (int32_t i = 0; i < EntryCount(block); ++i) {
    Handle rack = EntryRackOf(i);
    Handle copy = rack ? GetRackAutomationList(rack) : Handle();
    if (copy && HandToHand(&copy) != noErr) return false;
    WriteU32BE(ListCell(block, i), copy.id);
  }
  return true;
}

// Each rack takes the kept list and gives its own to live.
void ExchangePointLists(Handle kept, Handle live) {
  for (int32_t i = 0; i < EntryCount(live); ++i) {
    Handle rack = EntryRackOf(i);
    if (!rack) continue;
    WriteU32BE(ListCell(live, i), GetRackAutomationList(rack).id);
    SetRackAutomationList(rack, Handle(ReadU32BE(ListCell(kept, i))));
    WriteU32BE(ListCell(kept, i), 0);
  }
}

}  // namespace

bool IsSameRackState(Handle a, Handle b) {
  if (!a || !b) return !a && !b;
  Size n = GetHandleSize(a);
  if (n != GetHandleSize(b)) return false;
  std::vector<uint8_t> x(Bytes(a), Bytes(a) + n), y(Bytes(b), Bytes(b) + n);
  for (int32_t k = 0, at; (at = GetRackStateRecord(a, k)) >= 0; ++k) {
    if (GetRackStateRecord(b, k) != at) return false;
    for (int32_t field : kBlockFields)
      if (!SameContents(Handle(ReadU32BE(&x[size_t(at + field)])), Handle(ReadU32BE(&y[size_t(at + field)]))))
        return false;
    ClearUncomparedFields(&x[size_t(at)]);
    ClearUncomparedFields(&y[size_t(at)]);
  }
  return x == y;
}

Handle KeepInstrumentRackStates(int32_t what) {
  if (!gInstrumentTable) return Handle();
  Handle block = NewStatesBlock(what);
  if (block && (what & kKeepRackPointLists) && !KeepPointLists(block)) DisposeInstrumentRackStates(&block);
  return block;
}

void ExchangeInstrumentRackStates(Handle* block) {
  if (!block || !*block || !IsValidHandle(*block) || !MatchesLiveTable(*block)) return;
  int32_t what = int32_t(ReadU32BE(Bytes(*block) + kBlockWhat));
  Handle live = NewStatesBlock(what);
  if (!live) return;  // memory: the racks stay as they are and the step keeps its states
  bool reopened = false;
  for (int32_t i = 0; i < EntryCount(live); ++i) {
    Handle kept = StateAt(*block, i), now = StateAt(live, i), rack = OwnRackOf(i);
    if (!kept || !now || !rack || IsSameRackState(kept, now)) continue;
    // The engine may be playing the chain that is about to be let go.
    if (!reopened && GetAudioEnginePlayState() != 0) StopAudioEngineChannels(0);
    ReopenRackFromState(rack, kept);
    reopened = true;
  }
  // The devices that the reopened racks play are linked to their new plug-ins.
  if (reopened) RebuildDeviceTable();
  if (what & kKeepRackPointLists) ExchangePointLists(*block, live);
  DisposeInstrumentRackStates(block);
  *block = live;
}

void DisposeInstrumentRackStates(Handle* block) {
  if (!block || !*block) return;
  if (IsValidHandle(*block) && GetHandleSize(*block) >= kBlockStates) {
    int32_t count = EntryCount(*block);
    bool whole = GetHandleSize(*block) >= BlockSize(count);
    for (int32_t i = 0; i < count && whole; ++i) {
      Handle state = StateAt(*block, i);
      DisposeInsertRackState(&state);
      Handle list(ReadU32BE(ListCell(*block, i)));
      if (list && IsValidHandle(list)) DisposeHandle(list);
    }
  }
  DisposeHandleAndClear(block);
}
