/*
 * Keeps each instrument-playing track channel bound to the same output (device kind, port,
 * channel) while the instrument table is edited, reordered or pruned. SaveTrackOutputs walks every
 * channel of every open song and its child sequences in a fixed order and appends one entry per
 * channel to a growable snapshot handle. RestoreTrackOutputs walks the same order, finds each
 * entry's output again in the changed table and rewrites the track's instrument word, so the two
 * walks must see the same tracks. Engine channel instruments are parked in gEngineOutputs between
 * SaveEngineChannelOutput and RestoreEngineChannelOutput. RunInstrumentTableStep wraps such edits
 * in an undo step when a song is current.
 */
#include "song/instruments/output_bindings.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "base/audio_driver_lookup.h"
#include "base/error_report.h"
#include "song/documents/instrument_table_io.h"
#include "song/instruments/instrument_table.h"
#include "song/instruments/instrument_volumes.h"
#include "song/instruments/midi_hooks.h"
#include "song/instruments/midi_port_table.h"
#include "song/instruments/plugin_hooks.h"
#include "song/model/audio_engine_hooks.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/model/songs.h"
#include "song/model/track_numbers.h"
#include "song/model/window_redraw.h"
#include "song/undo/undo_instruments.h"
#include "song/undo/undo_ring.h"
#include "song/undo/undo_steps.h"

namespace {

// Caps how deep VisitSongBlock recurses through child sequences.
constexpr int32_t kMaxChildDepth = 8;
// Track word for a channel with no instrument; SaveChannel turns it into index -1.
constexpr uint16_t kNoInstrumentWord = 0xFFFF;

using ChannelVisitor = void (*)(uint8_t* track, int32_t channel, void* context);

void VisitSongBlock(Handle song, int32_t depth, ChannelVisitor visit, void* context);

void VisitTrack(uint8_t* track, ChannelVisitor visit, void* context) {
  if (!(track[kTrackFlags] & kTrackFlagPlaysInstrument)) return;
  // Clamping means a track with channel count 0 still visits channel 0, and a damaged count cannot
  // index past the slot array.
  int32_t channels = std::clamp<int32_t>(track[kTrackChannelCount], 1, kTrackInstrumentSlots);
  for (int32_t c = 0; c < channels; ++c) visit(track, c, context);
}

// The tracks of a song block with checked lengths, then their child sequences. A child
// that is a link stands for an open song that is visited on its own.
void VisitSongBlock(Handle song, int32_t depth, ChannelVisitor visit, void* context) {
  if (depth > kMaxChildDepth || !song || !IsValidHandle(song)) return;
  Size size = GetHandleSize(song);
  if (size < kSongHeaderSize) return;
  if (depth > 0 && SongHeaderView(*song).IsLink()) return;
  int32_t tracks = SongHeaderView(*song).TrackCount();
  Size offset = kSongHeaderSize;
  for (int32_t t = 0; t < tracks; ++t) {
    if (offset + kTrackEntrySize > size) return;
    int32_t length = ReadU16BE(*song + offset);
    // The entry's first u16 is its own length. A length shorter than a bare entry, or one running
    // past the block, stops the walk, so later tracks of a damaged block are skipped.
    if (length < kTrackEntrySize || offset + length > size) return;
    VisitTrack(reinterpret_cast<uint8_t*>(*song) + offset, visit, context);
    TrackEntryView view(*song + offset);
    int32_t children = std::min<int32_t>(view.ChildCount(), kMaxChildSequences);
    // Limits the children both to kMaxChildSequences and to the number of child cells the entry's
    // length actually holds.
    children = std::min<int32_t>(children, (length - kTrackEntrySize) / kChildCellSize);
    for (int32_t c = 0; c < children; ++c)
      VisitSongBlock(TrackEntryView(*song + offset).Child(c), depth + 1, visit, context);
    offset += length;
  }
}

// Every channel of every track of every open song (and child sequence) that plays through
// the instrument table, always in the same order.
void VisitTableChannels(ChannelVisitor visit, void* context) {
  if (!gSongHandles || !IsValidHandle(gSongHandles)) return;
  // Bounds the walk by the handle's size, at 4 bytes per song handle, as well as by gSongCount.
  int32_t slots = std::min<int32_t>(gSongCount, int32_t(GetHandleSize(gSongHandles) / 4));
  for (int32_t i = 0; i < slots; ++i) VisitSongBlock(Handle(ReadU32BE(*gSongHandles + 4 * i)), 0, visit, context);
}

uint16_t TrackWord(const uint8_t* track, int32_t channel) {
  return ReadU16BE(track + kTrackInstruments + 2 * channel);
}

struct SaveContext {
  Handle snapshot;
  int32_t flagBit;
  OSErr err = noErr;
};

void SaveChannel(uint8_t* track, int32_t channel, void* context) {
  auto* save = static_cast<SaveContext*>(context);
  if (save->err != noErr) return;
  uint16_t word = TrackWord(track, channel);
  // The instrument number is the word's high byte, so word 0x0300 is instrument 3. A channel with
  // no record is still saved, as a kSnapshotNoOutput entry, so that the restore walk stays aligned
  // at one entry per channel.
  int32_t instrument = word == kNoInstrumentWord ? -1 : word >> 8;
  const uint8_t* record = instrument < gInstrumentCount ? GetInstrumentRecord(instrument) : nullptr;
  if (!record) {
    save->err = AppendOutputTriple(save->snapshot, -1, kSnapshotNoOutput, 0, 0, 0);
    return;
  }
  InstrumentView view(const_cast<uint8_t*>(record));
  // Only part 0's kind, port and channel identify the output. flagBit lets AppendOutputTriple
  // clear a flag on each instrument a track still plays.
  save->err = AppendOutputTriple(save->snapshot, instrument, view.DeviceKind(0), view.Port(0),
                                 view.Channel(0), save->flagBit);
}

// Requires to < from, which RestoreChannel ensures. Records to..from-1 shift up one place and the
// moved record lands at to. For example, from 5 to 2 turns records 2-4 into 3-5 and puts the old
// record 5 at 2.
void MoveInstrumentRecord(int32_t from, int32_t to) {
  if (from == to) return;
  uint8_t saved[kInstrumentSize];
  std::memcpy(saved, GetInstrumentRecord(from), kInstrumentSize);
  uint8_t* base = GetInstrumentRecord(0);
  std::memmove(base + size_t(to + 1) * kInstrumentSize, base + size_t(to) * kInstrumentSize,
               size_t(from - to) * kInstrumentSize);
  std::memcpy(GetInstrumentRecord(to), saved, kInstrumentSize);
}

// next is the cursor into entries and advances once per visited channel. insertion is the index
// the next matched instrument is moved to when renumbering, so the instruments end up in the order
// in which channels first use them.
struct RestoreContext {
  const uint8_t* entries;
  uint32_t count;
  uint32_t next = 0;
  bool renumber;
  int32_t insertion = 0;
};

// A new instrument for an output that no instrument plays through; -1 when none was added.
int32_t AddInstrumentForOutput(uint8_t kind, uint8_t port, uint8_t channel) {
  uint8_t record[kInstrumentSize];
  InitInstrumentRecord(record, channel, kind, port, nullptr, 0);
  int32_t before = gInstrumentCount;
  // The count check treats a call that adds nothing as a failure even when it returns noErr.
  if (AddInstrumentRecord(record) != noErr || gInstrumentCount == before) return -1;
  return gInstrumentCount - 1;
}

void RestoreChannel(uint8_t* track, int32_t channel, void* context) {
  auto* restore = static_cast<RestoreContext*>(context);
  // Once the entries run out, the remaining channels are left untouched.
  if (restore->next >= restore->count) return;
  const uint8_t* e = restore->entries + kSnapshotEntrySize * restore->next++;
  if (e[0] == kSnapshotNoOutput) return;
  int32_t instrument = FindInstrumentByOutput(e[0], e[1], e[2]);
  // An instrument below insertion was already placed by an earlier channel and keeps its index.
  if (instrument >= 0 && restore->renumber && instrument >= restore->insertion) {
    MoveInstrumentRecord(instrument, restore->insertion);
    instrument = restore->insertion++;
  }
  // When nothing matches, only outputs with an audio driver entry, or of the plug-in kind, get a
  // fresh instrument.
  if (instrument < 0 && (HasAudioDriverEntry(e[0]) || e[0] == kDeviceKindPlugin))
    instrument = AddInstrumentForOutput(e[0], e[1], e[2]);
  if (instrument < 0) return;  // a plain MIDI output that is gone: the word stays
  // The index goes in the high byte with a zero low byte, so instrument 3 gives word 0x0300.
  WriteU16BE(track + kTrackInstruments + 2 * channel, uint16_t(instrument << 8));
}

// The outputs of the engine channels while the table changes under them.
std::vector<std::pair<EngineChannel*, int32_t>> gEngineOutputs;

// Records each running engine channel with its instrument's part-0 output packed as kind<<16 |
// port<<8 | channel, or -1 when it has no instrument in range. Stopped or null channels are not
// recorded and so are not restored.
int32_t SaveChannelOutput(EngineChannel* channel, void*) {
  if (!channel || IsEngineChannelStopped(channel)) return 0;
  int32_t packed = -1;
  uint16_t instrument = GetEngineChannelInstrument(channel);
  if (instrument != kNoEngineInstrument && instrument < gInstrumentCount) {
    InstrumentView view(GetInstrumentRecord(instrument));
    // Kind 20, port 1 and channel 9 pack to 0x140109.
    packed = (view.DeviceKind(0) << 16) | (view.Port(0) << 8) | view.Channel(0);
  }
  gEngineOutputs.emplace_back(channel, packed);
  return 0;
}

// The save clears bit 4 on every instrument a track still plays, so
// DeleteFlaggedInstrumentsAndRebuild(4) only sees instruments that are still flagged. The restore
// then finds each track's output in the smaller table. If the save fails, nothing is deleted.
int32_t RemoveUnusedEdit(void*) {
  MarkInstrumentsWithoutPlugin();
  Handle snapshot;
  if (SaveTrackOutputs(&snapshot, 4) != noErr) return 0;
  DeleteFlaggedInstrumentsAndRebuild(4);
  RestoreTrackOutputsAndRedraw(snapshot, true);
  return 0;
}

}  // namespace

// The first match on part 0 wins, so outputs shared by several instruments resolve to the lowest
// index.
int32_t FindInstrumentByOutput(uint8_t kind, uint8_t port, uint8_t channel) {
  for (int32_t i = 0; i < gInstrumentCount; ++i) {
    InstrumentView view(GetInstrumentRecord(i));
    if (view.DeviceKind(0) == kind && view.Port(0) == port && view.Channel(0) == channel) return i;
  }
  return -1;
}

OSErr AppendOutputTriple(Handle snapshot, int32_t instrument, uint8_t kind, uint8_t port,
                         uint8_t channel, int32_t flagBit) {
  uint32_t capacity = ReadU32BE(*snapshot);
  uint32_t count = ReadU32BE(*snapshot + 4);
  // The header holds capacity and then count, each a u32. The handle grows by kSnapshotGrowth once
  // the next entry would not fit within capacity.
  if (count * kSnapshotEntrySize + kSnapshotHeader + kSnapshotEntrySize > capacity) {
    SetHandleSize(snapshot, Size(capacity + kSnapshotGrowth));
    // On failure the entry is not written and the count stays as it was; SaveChannel then stops
    // appending.
    if (MemError() != noErr) return MemError();
    capacity += kSnapshotGrowth;
    WriteU32BE(*snapshot, capacity);
  }
  uint8_t* e = reinterpret_cast<uint8_t*>(*snapshot) + kSnapshotHeader + kSnapshotEntrySize * count;
  e[0] = kind;
  e[1] = port;
  e[2] = channel;
  e[3] = 0;
  WriteU32BE(*snapshot + 4, count + 1);
  // Clears bit flagBit&7 to mark the instrument as in use. flagBit 0 turns this off, so bit 0 is
  // never cleared here.
  if (flagBit && instrument >= 0 && instrument < gInstrumentCount)
    GetInstrumentRecord(instrument)[kInstFlags] &= uint8_t(~(1u << (flagBit & 7)));
  return noErr;
}

OSErr SaveTrackOutputs(Handle* snapshot, int32_t flagBit) {
  *snapshot = NewHandleClear(kSnapshotInitialSize);
  if (!*snapshot) {
    ReportError(memFullErr);
    return memFullErr;
  }
  // Only the capacity is written; the count starts at 0 because the handle is cleared.
  WriteU32BE(**snapshot, kSnapshotInitialSize);
  SaveContext save{*snapshot, flagBit};
  VisitTableChannels(SaveChannel, &save);
  if (save.err != noErr) {
    ReportError(save.err);
    DisposeHandle(*snapshot);
    *snapshot = Handle();
  }
  return save.err;
}

void RestoreTrackOutputs(Handle snapshot, bool renumber) {
  if (!snapshot || !IsValidHandle(snapshot)) return;
  // Locked so that the entries pointer taken below stays fixed while the walk may add instruments.
  HLock(snapshot);
  uint32_t capacity = ReadU32BE(*snapshot);
  uint32_t count = ReadU32BE(*snapshot + 4);
  // Entries are bounded by the smaller of the recorded capacity and the handle's real size, so a
  // damaged count cannot read past the handle.
  uint32_t fits = uint32_t((std::min<Size>(Size(capacity), GetHandleSize(snapshot)) - kSnapshotHeader) /
                           kSnapshotEntrySize);
  RestoreContext restore{reinterpret_cast<const uint8_t*>(*snapshot) + kSnapshotHeader,
                         std::min(count, fits), 0, renumber};
  // When renumbering, records move and indices change, so engine channels are saved by output
  // first and matched again afterwards.
  if (renumber) SaveEngineChannelOutput();
  VisitTableChannels(RestoreChannel, &restore);
  if (renumber) {
    RebuildLinkGroups();
    RestoreEngineChannelOutput();
  }
  // The snapshot is consumed here in every case past the validity check; callers must not use it
  // again.
  DisposeHandle(snapshot);
  RebuildTrackNumberMap();
}

void RestoreTrackOutputsAndRedraw(Handle snapshot, bool renumber) {
  RestoreTrackOutputs(snapshot, renumber);
  InvalidateEditorWindow();
  InvalidateTrackWindow();
  InvalidateInstrumentWindow();
  SetSongModified();
  RebuildInstrumentState();
}

void SaveEngineChannelOutput() {
  gEngineOutputs.clear();
  ForEachInstrumentPlugin(SaveChannelOutput, nullptr);
}

void RestoreEngineChannelOutput() {
  for (auto& [channel, packed] : gEngineOutputs) {
    int32_t found = packed < 0 ? -1
                               : FindInstrumentByOutput(uint8_t(packed >> 16), uint8_t(packed >> 8),
                                                        uint8_t(packed));
    SetEngineChannelInstrument(channel, found < 0 ? kNoEngineInstrument : uint16_t(found));
  }
  gEngineOutputs.clear();
}

void MarkInstrumentsWithoutPlugin() {
  for (int32_t i = 0; i < gInstrumentCount; ++i) {
    uint8_t* record = GetInstrumentRecord(i);
    if (RackHasPluginChain(InstrumentView(record).InsertRack()))
      record[kInstFlags] &= uint8_t(~kInstFlagMarked);
    else
      record[kInstFlags] |= kInstFlagMarked;
  }
}

// For an instrument whose part-0 kind has no audio driver entry, looks up each part's stored port
// id in the port table and rewrites the part's port index. A missing id on a MIDI-port part is
// re-registered only when reRegister is set. A part whose id is still not found keeps its old
// index.
void RefreshInstrumentPorts(int32_t instrument, bool reRegister) {
  uint8_t* record = GetInstrumentRecord(instrument);
  if (!record) return;
  InstrumentView view(record);
  if (!HasAudioDriverEntry(view.DeviceKind(0))) {
    for (int32_t p = 0; p < kInstrumentParts; ++p) {
      uint16_t id = view.PortValue(p);
      if (!id) continue;
      bool found = false;
      int32_t index = FindPortIndexById(id, &found);
      if (!found && reRegister && view.DeviceKind(p) == kDeviceKindMidiPort) {
        ReRegisterPort(&id);
        index = FindPortIndexById(id, &found);
      }
      if (found) view.SetPort(p, uint8_t(index));
    }
  }
  ResolveInstrumentParts(record, view.PartMask());
}

void InstallInstrumentTableWithPorts(Handle table, bool refreshPorts) {
  if (!table) return;
  InstallInstrumentTable(table);
  if (!refreshPorts) return;
  // The range also covers the gAuxBusCount records, plus one more, that follow the instruments.
  for (int32_t i = 0; i < gInstrumentCount + gAuxBusCount + 1; ++i) RefreshInstrumentPorts(i, false);
  RebuildInstrumentState();
}

void RemoveUnusedInstruments() { RunInstrumentTableStep(RemoveUnusedEdit, nullptr); }

// With a current song, the edit runs inside an undoable step that first keeps the instrument table
// for undo. Without one, it runs directly and nothing is recorded.
void RunInstrumentTableStep(int32_t (*edit)(void* context), void* context) {
  struct Step {
    int32_t (*edit)(void*);
    void* context;
  } step{edit, context};
  auto keepAndRun = [](void* arg) -> int32_t {
    auto* s = static_cast<Step*>(arg);
    KeepInstrumentTableInUndo();
    SetCurrentUndoKind(kUndoKindInstrumentTable);
    return s->edit(s->context);
  };
  if (gCurrentSongHandle)
    RunUndoableEdit(keepAndRun, &step);
  else
    edit(context);
}
