/*
 * Reorders plug-ins inside a rack and moves a rack's whole chain to another rack, both driven by a
 * 20-byte drag flavour. StartRackPluginDrag fills the flavour and tracks the drag.
 * ReceiveRackPluginDrop reads the flavour back and calls MoveRackPlugin, which runs RunMove
 * through RunChainEditWhilePlaying and MixerHelper. ReceivePluginDrag resolves the source rack
 * with GetPluginDragSourceRack and calls MoveRackChain, which runs RunChainMove as one undo step
 * scoped to the tracks involved. Each run callback sets its undo kind first, and every step works
 * on the chain head stored in the rack.
 */
#include "mixer/menus/plugin_moves.h"

#include <unistd.h>

#include <cstring>

#include "audio/engine/automation_records.h"
#include "mixer/menus/mixer_undo_steps.h"
#include "audio/engine/engine_state.h"
#include "plugins/devices/plugin_device_table.h"
#include "plugins/devices/plugin_devices.h"
#include "sequencer/transport/transport_engine.h"
#include "song/instruments/plugin_hooks.h"
#include "editors/automation/automation_playback.h"
#include "platform/events/classic_events.h"
#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "platform/quickdraw/geometry.h"
#include "platform/quickdraw/regions.h"
#include "plugins/host/insert_chains.h"
#include "plugins/host/insert_racks.h"
#include "plugins/host/plugin_host_hooks.h"
#include "plugins/host/plugin_instance.h"
#include "base/error_report.h"
#include "song/instruments/instrument_record.h"
#include "song/instruments/instrument_table.h"
#include "song/instruments/output_bindings.h"
#include "song/instruments/rack_automation_fields.h"
#include "song/instruments/rack_sharing.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/model/track_iterators.h"
#include "song/model/track_numbers.h"
#include "song/model/utility_track_access.h"
#include "song/documents/playback_reset.h"
#include "song/undo/undo_instruments.h"
#include "song/undo/undo_ring.h"
#include "song/undo/undo_steps.h"

namespace {

// Byte offsets of the five 4-byte flavour fields, written big-endian; 5 × 4 = 20 bytes, matching
// kPluginDragFlavorBytes.
enum : int32_t { kFlavorRack = 0, kFlavorRow = 4, kFlavorRows = 8, kFlavorHead = 12, kFlavorProcess = 16 };

// The output bus bytes and configuration of a chain's first plug-in, which stand for the
// rack's routing.
struct RackRouting {
  uint32_t stereo = 0;
  uint8_t count = 0;
  // These three per-bus arrays are indexed by bus number, and only buses below count are filled.
  uint8_t device[kMaxOutputBusBytes] = {};
  uint8_t second[kMaxOutputBusBytes] = {};
  uint8_t pair[kMaxOutputBusBytes] = {};
};

// Reads the IO configuration and each bus's three bytes from the chain's first plug-in. The loop
// stops at whichever is smaller, count or the array size.
void TakeRouting(const PluginInstance* first, RackRouting* routing) {
  GetPluginIOConfig(first, &routing->stereo, &routing->count);
  for (int32_t bus = 0; bus < routing->count && bus < kMaxOutputBusBytes; ++bus)
    GetPluginOutputBusInfo(first, bus, &routing->device[bus], &routing->second[bus], &routing->pair[bus]);
}

// Applies the saved routing to whichever plug-in is first after the move, so the rack's routing
// stays with position 0 rather than following the plug-in that moved. SetChainBusBytes takes pair
// before device and second, the same order RouteBus uses.
void GiveRouting(uint32_t head, const RackRouting& routing) {
  PluginInstance* first = GetChainPlugin(head, 0);
  if (!first) return;
  SetPluginIOConfig(first, routing.stereo, routing.count);
  for (int32_t bus = 0; bus < routing.count && bus < kMaxOutputBusBytes; ++bus)
    SetChainBusBytes(bus, head, routing.pair[bus], routing.device[bus], routing.second[bus]);
}

// Where a plug-in's index goes when the plug-in at `from` moves to `to`.
int32_t MovedIndex(int32_t index, int32_t from, int32_t to) {
  // Example with from 1 and to 3: index 1 becomes 3, 2 becomes 1, 3 becomes 2, and 0 and 4 stay.
  // With from 3 and to 1: 3 becomes 1, 1 becomes 2, 2 becomes 3.
  if (index == from) return to;
  if (from < to && index > from && index <= to) return index - 1;
  if (from > to && index >= to && index < from) return index + 1;
  return index;
}

// Points of kind 3 keep naming their plug-in.
void RenumberPluginPoints(Handle rack, int32_t from, int32_t to) {
  Handle list = GetRackAutomationList(rack);
  if (!list) return;
  Size size = GetHandleSize(list);
  uint8_t* bytes = reinterpret_cast<uint8_t*>(*list);
  // Steps through whole fixed-size records only, so a trailing partial record is never read.
  for (Size at = 0; at + kAutomationRecordSize <= size; at += kAutomationRecordSize) {
    AutomationView point{bytes + at};
    // The first record at or past the end time ends the list; records after it are not renumbered.
    if (point.Time() >= kAutomationEndOfPoints) break;
    if (point.Kind() == kAutomationParameter)
      point.SetPluginIndex(MovedIndex(point.PluginIndex(), from, to));
  }
}

// Context passed through void* to RunMove. chainErr carries MoveChainPlugin's result back, because
// the callback's own return only reports that it ran.
struct Move {
  Handle rack;
  int32_t from;
  int32_t to;
  OSErr chainErr = noErr;
};

// Undo kind set by both RunMove and RunChainMove.
constexpr int32_t kUndoKindMove = 24;

// Order matters here. Routing is taken before the relink, while the old first plug-in is still
// first. Points are renumbered with the same from/to as the chain. The head is written back
// because MoveChainPlugin may change it when position 0 changes. Routing is then re-applied to the
// new first plug-in. Always returns 1; any chain error goes out through chainErr.
int32_t RunMove(void* context) {
  auto* move = static_cast<Move*>(context);
  SetCurrentUndoKind(kUndoKindMove);
  uint32_t head = GetRackChainHead(move->rack);
  RackRouting routing;
  TakeRouting(GetChainPlugin(head, 0), &routing);
  RenumberPluginPoints(move->rack, move->from, move->to);
  move->chainErr = MoveChainPlugin(&head, move->to, move->from);
  SetRackChainHead(move->rack, head);
  GiveRouting(head, routing);
  RefreshAutomationPlayback(move->rack);
  return 1;
}

// MixerHelper runs RunMove for the rack; a zero result becomes memFullErr in MoveRackPlugin.
bool RunMoveStep(Move* move) { return MixerHelper(move->rack, RunMove, move) != 0; }

struct ClearPoints {
  Handle rack;
  int32_t row;
};

// Undo kind recorded for removing one plug-in's points.
constexpr int32_t kUndoKindCutPoints = 13;

// Drops the kind-3 points of the plug-in at `row`; the end record and every other point stay
// in order.
int32_t RunClearPoints(void* context) {
  // Compacts the list in place: at is the read offset and kept the write offset. Example: records
  // A(row 2), B(row 1), C(row 2), End, cleared for row 2. B moves to slot 0 and End to slot 1, so
  // kept is two records.
  auto* clear = static_cast<ClearPoints*>(context);
  SetCurrentUndoKind(kUndoKindCutPoints);
  Handle list = GetRackAutomationList(clear->rack);
  if (!list) return 1;
  Size size = GetHandleSize(list);
  uint8_t* bytes = reinterpret_cast<uint8_t*>(*list);
  Size kept = 0, at = 0;
  for (; at + kAutomationRecordSize <= size; at += kAutomationRecordSize) {
    AutomationView point{bytes + at};
    bool end = point.Time() >= kAutomationEndOfPoints;
    if (!end && point.Kind() == kAutomationParameter && point.PluginIndex() == clear->row) continue;
    if (kept != at) std::memmove(bytes + kept, bytes + at, kAutomationRecordSize);
    kept += kAutomationRecordSize;
    // The end record is copied before the loop stops, so the list stays terminated.
    if (end) break;
  }
  // Shrinking to kept also drops any records after the end record and any trailing partial record.
  if (kept < size) SetHandleSize(list, kept);
  RefreshAutomationPlayback(clear->rack);
  return 1;
}

}  // namespace

void FillPluginDragFlavor(uint8_t flavor[kPluginDragFlavorBytes], Handle rack, int32_t row,
                          int32_t rows) {
  // Writes rows as well, though ReadPluginDragFlavor does not check it. The head at +12 lets
  // FlavorSourceRack detect a chain replaced during the drag; the process id keeps out flavours
  // from another run.
  WriteU32BE(flavor + kFlavorRack, rack.id);
  WriteI32BE(flavor + kFlavorRow, row);
  WriteI32BE(flavor + kFlavorRows, rows);
  WriteU32BE(flavor + kFlavorHead, GetRackChainHead(rack));
  WriteU32BE(flavor + kFlavorProcess, uint32_t(getpid()));
}

// Every failed check answers -1. The row is checked against the chain's current length, not
// against the row count stored in the flavour.
int32_t ReadPluginDragFlavor(const uint8_t* flavor, int32_t length, Handle rack) {
  if (!flavor || length != kPluginDragFlavorBytes || !rack) return -1;
  if (ReadU32BE(flavor + kFlavorProcess) != uint32_t(getpid())) return -1;
  if (ReadU32BE(flavor + kFlavorRack) != rack.id) return -1;
  int32_t row = ReadI32BE(flavor + kFlavorRow);
  if (row < 0 || row >= CountChainPlugins(GetRackChainHead(rack))) return -1;
  return row;
}

OSErr MoveRackPlugin(Handle rack, int32_t from, int32_t to) {
  int32_t count = CountChainPlugins(GetRackChainHead(rack));
  // A to beyond the chain is clamped below rather than refused. Example: with 4 plug-ins, from 3
  // and to 9, to becomes 3, which equals from, so the answer is kDropNotAcceptedErr.
  if (from < 0 || from >= count || to < 0) return paramErr;
  if (to >= count) to = count - 1;
  if (to == from) return kDropNotAcceptedErr;
  // An order the chain cannot play (an instrument behind another insert) is refused before
  // anything changes: the rack, its points, the song and the undo history stay as they were.
  if (OSErr refused = CheckChainMove(GetRackChainHead(rack), to, from); refused != noErr) {
    EventRecord pending;
    // Discards queued mouse-down and mouse-up events before the alert, so clicks made during the
    // drag do not act after it.
    while (GetNextEvent(mDownMask | mUpMask, &pending)) {}
    ReportError(refused);
    return refused;
  }
  Move move{rack, from, to};
  // The chain relinks with the engine's channels stopped; the song playing goes on sounding
  // through the chain as it now is.
  const bool moved = RunChainEditWhilePlaying([](void* m) { return int32_t(RunMoveStep(static_cast<Move*>(m))); }, &move) != 0;
  if (!moved) return memFullErr;
  RequestPluginWindowRefresh(kRefreshMixer);
  SetSongModified();
  // Returns the chain's error even though the refresh and the modified mark already happened.
  return move.chainErr;
}

OSErr ClearRackPluginAutomation(Handle rack, int32_t row) {
  // Validates the rack and the row against the current chain, so a null rack or a stale row gives
  // paramErr with nothing changed.
  if (!rack || row < 0 || row >= CountChainPlugins(GetRackChainHead(rack))) return paramErr;
  ClearPoints clear{rack, row};
  if (!MixerHelper(rack, RunClearPoints, &clear)) return memFullErr;
  // Points are shown in the main editor and track windows, so those are refreshed rather than the
  // mixer.
  RequestPluginWindowRefresh(kRefreshMainEditor | kRefreshTrackWindow);
  SetSongModified();
  return noErr;
}

OSErr StartRackPluginDrag(Handle rack, int32_t row, int32_t rows, Rect rowBounds,
                          const EventRecord* event) {
  DragRef drag = nullptr;
  OSErr err = NewDrag(&drag);
  if (err != noErr) return err;
  uint8_t flavor[kPluginDragFlavorBytes];
  FillPluginDragFlavor(flavor, rack, row, rows);
  // The flavour is added to item reference 1, the only item this drag has and the one both
  // receivers read.
  err = AddDragItemFlavor(drag, 1, kPluginDragFlavor, flavor, kPluginDragFlavorBytes, 0);
  if (err == noErr) err = SetDragItemBounds(drag, 1, &rowBounds);
  if (err == noErr) {
    RgnHandle outline = NewRgn();
    RgnHandle inner = NewRgn();
    RectRgn(outline, &rowBounds);
    Rect inside = rowBounds;
    InsetRect(&inside, 1, 1);
    RectRgn(inner, &inside);
    // The outline is a one-pixel frame: the row rectangle minus the same rectangle inset by one
    // pixel.
    DiffRgn(outline, inner, outline);
    err = TrackDrag(drag, event, outline);
    DisposeRgn(inner);
    DisposeRgn(outline);
  }
  // Disposed on every path once NewDrag succeeded, whatever TrackDrag answered.
  DisposeDrag(drag);
  return err;
}

OSErr ReceiveRackPluginDrop(DragRef drag, Handle rack, int32_t targetRow) {
  DragItemRef item = 0;
  // Only item 1 is examined; a drag without it is refused.
  if (GetDragItemReferenceNumber(drag, 1, &item) != noErr) return kDropNotAcceptedErr;
  Size size = 0;
  if (GetFlavorDataSize(drag, item, kPluginDragFlavor, &size) != noErr || size != kPluginDragFlavorBytes)
    return kDropNotAcceptedErr;
  uint8_t flavor[kPluginDragFlavorBytes];
  if (GetFlavorData(drag, item, kPluginDragFlavor, flavor, &size, 0) != noErr) return kDropNotAcceptedErr;
  // ReadPluginDragFlavor repeats the length check and adds the process, rack and row checks.
  int32_t from = ReadPluginDragFlavor(flavor, size, rack);
  if (from < 0) return kDropNotAcceptedErr;
  return MoveRackPlugin(rack, from, targetRow);
}

namespace {

// The rack of the drag's flavour, in-process and with the chain it began with; null otherwise.
Handle FlavorSourceRack(const uint8_t* flavor, Size length) {
  // Besides the process id, the rack must belong to the instrument table or a track of the song.
  // Its head must be non-zero and equal to the head stored at drag start, so a chain emptied or
  // replaced meanwhile is refused.
  if (length != kPluginDragFlavorBytes || ReadU32BE(flavor + kFlavorProcess) != uint32_t(getpid())) return Handle();
  Handle rack(ReadU32BE(flavor + kFlavorRack));
  if (!rack || (!IsTableRack(rack) && FindRackTrackNumber(rack) < 0)) return Handle();
  uint32_t head = GetRackChainHead(rack);
  return head != 0 && head == ReadU32BE(flavor + kFlavorHead) ? rack : Handle();
}

// Volume written into an instrument's record when a chain moves into that instrument's rack.
constexpr int16_t kMovedInstrumentVolume = 127;

}  // namespace

// Same reading as ReceiveRackPluginDrop, but with no rack to compare; any failure gives a null
// handle.
Handle GetPluginDragSourceRack(DragRef drag) {
  DragItemRef item = 0;
  if (GetDragItemReferenceNumber(drag, 1, &item) != noErr) return Handle();
  Size size = 0;
  if (GetFlavorDataSize(drag, item, kPluginDragFlavor, &size) != noErr || size != kPluginDragFlavorBytes) return Handle();
  uint8_t flavor[kPluginDragFlavorBytes];
  if (GetFlavorData(drag, item, kPluginDragFlavor, flavor, &size, 0) != noErr) return Handle();
  return FlavorSourceRack(flavor, size);
}

namespace {

// The instruments made for a moved multi-output instrument's further outputs (routed from its
// buses, playing the device it had) play the device of the rack it went to.
void FollowMovedOutputs(Handle target, uint8_t fromDevice) {
  const uint32_t head = GetRackChainHead(target);
  PluginInstance* first = GetChainPlugin(head, 0);
  const uint8_t toDevice = GetRackDeviceIdByte(target);
  // Works only when the chain's first plug-in is its instrument and both device bytes are non-zero
  // and different.
  if (!first || fromDevice == 0 || toDevice == 0 || toDevice == fromDevice || FindInstrumentInChain(head) != first) return;
  // Starts at bus 1, so the first bus is left to the rack's own routing.
  for (int32_t bus = 1; bus < first->outputCount && bus < kMaxOutputBusBytes; ++bus) {
    uint8_t* record = GetRoutedInstrument(first->outputBusBytes[1][bus]);
    if (!record) continue;
    InstrumentView v(record);
    if (!v.PlaysPluginDevice(fromDevice)) continue;
    v.SetPort(0, toDevice);
    // Rewrites that bus's bytes with the new device in place of the old one and keeps the other
    // two bytes.
    if (first->outputBusBytes[2][bus] == fromDevice)
      SetChainBusBytes(bus, head, toDevice, first->outputBusBytes[0][bus], first->outputBusBytes[1][bus]);
  }
}

}  // namespace

namespace {

struct ChainMove {
  Handle source;
  uint8_t* targetCell;
  int32_t owner;
  int32_t instrument;
  // True when the instrument table must be kept in the undo step: a table rack is the source, or
  // the target is not a track.
  bool keepTable;
  OSErr err = noErr;
};

// The chain of the source rack goes to the target cell's rack (made when it has none).
int32_t RunChainMove(void* context) {
  // Reads the instrument flag and the source's device byte before the source's flag is cleared.
  auto* move = static_cast<ChainMove*>(context);
  SetCurrentUndoKind(kUndoKindMove);
  if (move->keepTable) KeepInstrumentTableInUndo();  // as every step of the table's racks
  const Handle source = move->source;
  uint8_t* targetCell = move->targetCell;
  Handle target = EnsureInsertRack(targetCell, gEngineSampleRate, true, &move->err);
  if (!target) {
    // A missing rack with no reported error still answers kDropNotAcceptedErr, and 0 stops the
    // step.
    if (move->err == noErr) move->err = kDropNotAcceptedErr;
    return 0;
  }
  const uint8_t instrumentFlag = GetRackFlags(source) & kRackFlagInstrument;
  const uint8_t fromDevice = instrumentFlag ? GetRackDeviceIdByte(source) : 0;
  SetRackChainHead(target, GetRackChainHead(source));
  SetRackChainHead(source, 0);
  SetRackFlags(source, uint8_t(GetRackFlags(source) & ~kRackFlagInstrument));
  // The target's instrument flag is replaced by the source's, whatever the target had.
  SetRackFlags(target, uint8_t((GetRackFlags(target) & ~kRackFlagInstrument) | instrumentFlag));
  RefreshAutomationPlayback(source);
  RefreshAutomationPlayback(target);
  // Only an in-range instrument index gets the volume and flag setup.
  uint8_t* record = move->owner == kRackOwnerInstrument && move->instrument >= 0 && move->instrument < gInstrumentCount
                        ? GetInstrumentRecord(move->instrument) : nullptr;
  if (record) {
    WriteI16BE(record + kInstVolume, kMovedInstrumentVolume);
    if (FindInstrumentInChain(GetRackChainHead(target))) SetRackFlags(target, uint8_t(GetRackFlags(target) | kRackFlagInstrument));
  }
  if (move->owner == kRackOwnerTrack && (GetRackFlags(target) & kRackFlagInstrument))
    targetCell[kTrackType - kTrackInsertRack] = kDeviceKindPlugin;
  RebuildPluginDeviceTable();
  RebuildDeviceTable();
  // Runs after the device tables are rebuilt, so the target's device byte is read from the new
  // tables.
  FollowMovedOutputs(target, fromDevice);
  return 1;
}

// Adds the track of that number to the step's scope (whose first slot starts above every
// track number).
void AddTrackToScope(uint8_t* scope, int32_t number) {
  // Example: track 13 sets bit 5 of mask byte 1. Negative numbers, such as a table rack's -1 from
  // FindRackTrackNumber, are ignored.
  if (number < 0 || number >= kMaxTrackNumbers) return;
  scope[kSelectionMask + (number >> 3)] |= uint8_t(1 << (number & 7));
  if (number < scope[kSelectionFirstSlot]) scope[kSelectionFirstSlot] = uint8_t(number);
  if (number > scope[kSelectionLastSlot]) scope[kSelectionLastSlot] = uint8_t(number);
}

}  // namespace

// One undo step keeps both ends of the move: the tracks whose racks give and take the chain,
// and the instrument table when an instrument's, a bus's or the master's rack takes part.
OSErr MoveRackChain(Handle source, uint8_t* targetCell, int32_t owner, int32_t instrument) {
  // Dropping on the cell that already names the source is refused.
  if (!source || !targetCell || ReadU32BE(targetCell) == source.id) return kDropNotAcceptedErr;
  Handle existing(ReadU32BE(targetCell));
  // An existing but empty target rack is reused; one with plug-ins refuses the drop.
  if (existing && CountChainPlugins(GetRackChainHead(existing)) > 0) return kDropNotAcceptedErr;
  // The first slot starts at kMaxTrackNumbers so any added track lowers it; the last slot starts
  // at 0.
  uint8_t scope[kTrackSelectionSize] = {kMaxTrackNumbers, 0};
  AddTrackToScope(scope, FindRackTrackNumber(source));
  if (owner == kRackOwnerTrack) AddTrackToScope(scope, (targetCell - kTrackInsertRack)[kTrackNumber]);
  // When no track was added, the first slot is reset to 0.
  if (scope[kSelectionFirstSlot] == kMaxTrackNumbers) scope[kSelectionFirstSlot] = 0;
  struct Step {
    ChainMove move;
    const uint8_t* scope;
  } step{{source, targetCell, owner, instrument, IsTableRack(source) || owner != kRackOwnerTrack}, scope};
  // The chain relinks with the engine's channels stopped; the song playing goes on sounding
  // through the chain where it now is.
  const bool ran = RunChainEditWhilePlaying([](void* s) {
    auto* step = static_cast<Step*>(s);
    // Without a song or an undo ring (a program still starting) the move is made as it is.
    if (gCurrentSongHandle && gUndoRing) return RunUndoableEditInScope(RunChainMove, step->scope, &step->move);
    RunChainMove(&step->move);
    return int32_t(1);
  }, &step) != 0;
  const ChainMove& move = step.move;
  if (!ran) return memFullErr;
  // A failure inside RunChainMove returns before the refresh and the modified mark.
  if (move.err != noErr) return move.err;
  RequestPluginWindowRefresh(kRefreshMixer | kRefreshTrackWindow);
  SetSongModified();
  return noErr;
}

OSErr ReceivePluginDrag(DragRef drag, uint8_t* targetCell, int32_t owner, int32_t instrument) {
  Handle source = GetPluginDragSourceRack(drag);
  return source ? MoveRackChain(source, targetCell, owner, instrument) : kDropNotAcceptedErr;
}
