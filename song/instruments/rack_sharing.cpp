/*
 * Switches a rack's plug-in chain between two forms. Live means the chain cell holds the head
 * instance; shared means kRackFlagShared is set and the cell holds a handle that lists the
 * instances, each with a reference counted. The switch applies to the current track, a track tree,
 * a song's tracks with their child sequences, or an instrument. Copies of a rack get blocks of
 * their own and either a shared listing of the same plug-ins or, when the host can save, a saved
 * state to re-create them from. ReleaseRackPlugins lets go of either form.
 */
#include "song/instruments/rack_sharing.h"

#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "base/memory_reserve.h"
#include "song/instruments/insert_rack_state.h"
#include "song/instruments/instrument_table.h"
#include "song/instruments/rack_automation_fields.h"
#include "song/instruments/plugin_hooks.h"
#include "song/instruments/plugin_records.h"
#include "song/model/song_context.h"
#include "song/model/song_iterators.h"
#include "song/model/media_hooks.h"
#include "song/model/song_layout.h"
#include "song/model/songs.h"
#include "song/model/track_template.h"
#include "song/model/utility_iteration.h"

namespace {

uint8_t* RackBytes(Handle rack) { return reinterpret_cast<uint8_t*>(HandleData(rack)); }

uint32_t ChainCell(Handle rack) { return ReadU32BE(RackBytes(rack) + kRackChainCell); }

void SetChainCell(Handle rack, uint32_t value) {
  WriteU32BE(RackBytes(rack) + kRackChainCell, value);
}

// The snapshot's references take over from the live chain's. Unless quiet, the listed instances
// carry one extra reference while RefreshRackPlugins lets go of the chain's hold; the net count is
// unchanged.
void MakeShared(Handle rack, int32_t quiet) {
  uint32_t chain = ChainCell(rack);
  Handle list = SnapshotInsertChain(chain);
  if (!list) return;  // nothing listed: the chain stays live rather than being lost
  RackBytes(rack)[kRackFlags] |= kRackFlagShared;
  SetChainCell(rack, list.id);
  if (!quiet) AdjustListedPluginReferences(list, 1);
  RefreshRackPlugins(rack, chain);  // the live chain's own references pass to the list
  if (!quiet) AdjustListedPluginReferences(list, -1);
}

// Relinking adds a reference to each instance and disposing the list releases one, so each count
// ends as the list held it.
void MakeLive(Handle rack) {
  Handle list(ChainCell(rack));
  uint32_t chain = RelinkInsertChain(list);
  SetChainCell(rack, chain);
  RackBytes(rack)[kRackFlags] &= uint8_t(~kRackFlagShared);
  DisposeInsertChainList(list, 1);
  RegisterPluginPatchNames(rack, chain, 0);
}

// Declared ahead because SetChildRacks and SetTrackAndChildRacks call each other.
int32_t SetChildRacks(void* arg);

int32_t SetTrackAndChildRacks(void* arg) {
  SetTrackRackShared(arg);
  ForEachChildSequenceAll(SetChildRacks, arg);
  return 0;
}

int32_t SetChildRacks(void* arg) {
  // Tracks are not walked while the current sequence is a song link.
  if (!IsSongLink()) ForEachTrack(SetTrackAndChildRacks, arg);
  gIterationAbort = 0;
  return 0;
}

}  // namespace

// A null handle for no current song, for the template track and for the song's movie track.
// kSongMovieTrack stores track number plus one, with 0 meaning none; for example, 3 names track
// number 2.
Handle GetTrackInsertRack() {
  if (!gCurrentSong || gCurrentTrack == gTrackTemplate) return Handle();
  uint8_t movie = gCurrentSong[kSongMovieTrack];
  if (movie != 0 && movie == gCurrentTrack[kTrackNumber] + 1) return Handle();
  return Handle(ReadU32BE(gCurrentTrack + kTrackInsertRack));
}

bool IsInsertRack(Handle rack) {
  return rack && IsValidHandle(rack) && GetHandleSize(rack) >= kRackMinSize;
}

bool IsInsertRackShared(Handle rack) {
  return IsInsertRack(rack) && (RackBytes(rack)[kRackFlags] & kRackFlagShared);
}

// Nothing happens for a non-rack, an empty chain cell, or a rack already in the requested form.
// The handle stays locked for the switch and then gets back its previous state.
void SetInsertRackShared(Handle rack, int32_t shared, int32_t quiet) {
  if (!IsInsertRack(rack) || ChainCell(rack) == 0) return;
  int8_t state = HGetState(rack);
  HLock(rack);
  bool isShared = (RackBytes(rack)[kRackFlags] & kRackFlagShared) != 0;
  if (shared && !isShared) MakeShared(rack, quiet);
  else if (!shared && isShared) MakeLive(rack);
  HSetState(rack, state);
}

// arg points at an int32 flag, and null means live. Track switches are always quiet.
int32_t SetTrackRackShared(void* arg) {
  int32_t shared = arg ? *static_cast<int32_t*>(arg) : 0;
  Handle rack = GetTrackInsertRack();
  if (rack) SetInsertRackShared(rack, shared, 1);
  return 0;
}

void ForEachTrackSetRackShared(int32_t shared) { ForEachTrack(SetTrackRackShared, &shared); }

// Link following is turned off and the song is made current inside a pushed context, so the walk
// covers this song's tracks and their child sequences. The flag is restored before the context is
// popped.
void SetSongTreeRacksShared(Handle song, int32_t shared) {
  if (!song || PushSongContext() != noErr) return;
  uint8_t follow = gFollowSongLinks;
  gFollowSongLinks = 0;
  SelectSong(song);
  ForEachTrack(SetTrackAndChildRacks, &shared);
  gFollowSongLinks = follow;
  PopSongContext();
}

void SetTrackTreeRacksShared(int32_t shared) {
  uint8_t follow = gFollowSongLinks;
  gFollowSongLinks = 0;
  SetTrackAndChildRacks(&shared);
  gFollowSongLinks = follow;
}

// arg is read as a byte here, not as the int32 used by the track walkers. A rack that goes shared
// adjusts references (not quiet). The instrument's parts are resolved again in every case.
int32_t SetInstrumentRackShared(void* arg, uint8_t* instrument) {
  uint8_t shared = arg ? *static_cast<uint8_t*>(arg) : 0;
  Handle rack(ReadU32BE(instrument + kInstInsertRack));
  if (IsInsertRack(rack) && ChainCell(rack) != 0)
    SetInsertRackShared(rack, shared, shared == 0 ? 1 : 0);
  ResolveInstrumentParts(instrument, instrument[kInstPartMask]);
  return 0;
}

// A copied track audio record gets blocks of its own: the region list and the overview file's
// alias are copied, the overview chain through media (a cache: without media, none), and the
// movie state of the original's session is not carried over. On a failure the copies made are
// freed; the caller then drops the copied record alone.
static OSErr DuplicateTrackAudioBlocks(Handle dup) {
  constexpr int32_t kMovieWord = 86, kMovieEditState = 94;
  if (GetHandleSize(dup) < kPluginRecordBytes) return noErr;
  const int32_t cells[2] = {kPluginRecordSlotsStart, kPluginRecordRegions};
  Handle twins[2];
  for (int32_t i = 0; i < 2; ++i) {
    Handle block(ReadU32BE(HandleData(dup) + cells[i]));
    if (!block || !IsValidHandle(block)) continue;
    if (DuplicateHandleWithReserve(block, &twins[i]) != noErr) {
      // Every copy is made before any cell is rewritten, so on failure the first copy is freed and
      // dup's cells are untouched.
      if (i == 1 && twins[0]) DisposeHandle(twins[0]);
      return memFullErr;
    }
  }
  for (int32_t i = 0; i < 2; ++i)
    if (twins[i]) WriteU32BE(HandleData(dup) + cells[i], twins[i].id);
  WriteU32BE(HandleData(dup) + kMovieWord, 0);
  WriteU32BE(HandleData(dup) + kMovieEditState, 0);
  bool failed = false;
  CopyTrackAudioOverviewOf(dup, &failed);  // an overview not copied is only a cache
  return noErr;
}

namespace {

// The saved state a rack holds while its plug-ins are not open (flag 0x10, +134), or 0.
Handle WaitingRackState(Handle rack) {
  if (!rack || !IsValidHandle(rack) || GetHandleSize(rack) < kPluginRecordBytes) return Handle();
  const uint8_t* p = RackBytes(rack);
  if (!(p[kPluginRecordFlags] & kPluginFlagRackPending)) return Handle();
  Handle state(ReadU32BE(p + kPluginRecordRackState));
  return state && IsValidHandle(state) ? state : Handle();
}

// The pending flag follows the cell: it is set for a state and cleared for null. Blocks shorter
// than a record are left alone.
void SetWaitingRackState(Handle rack, Handle state) {
  if (GetHandleSize(rack) < kPluginRecordBytes) return;
  WriteU32BE(RackBytes(rack) + kPluginRecordRackState, state.id);
  if (state) RackBytes(rack)[kPluginRecordFlags] |= kPluginFlagRackPending;
  else RackBytes(rack)[kPluginRecordFlags] &= uint8_t(~kPluginFlagRackPending);
}

// Frees a half-made duplicate: its own waiting state, its point list, then the block. Its chain
// cell is already clear, so no plug-in is released.
void DisposeDuplicate(Handle dup) {
  Handle state = WaitingRackState(dup);
  DisposeInsertRackState(&state);
  DisposeRackPointList(dup);
  DisposeHandle(dup);
}

// The rack block duplicated with blocks of its own (point list, audio blocks, the waiting
// state) and, for now, no plug-ins.
OSErr DuplicateRackBlock(Handle rack, Handle* copy) {
  *copy = Handle();
  Handle dup;
  OSErr err = DuplicateHandleWithReserve(rack, &dup);
  if (err != noErr) return err;
  // The copy's waiting-state cell is cleared first, so a failure before its own state is copied
  // cannot dispose the original's state through dup.
  Handle waiting = WaitingRackState(rack), state;
  if (GetHandleSize(dup) >= kPluginRecordBytes) SetWaitingRackState(dup, Handle());
  if (IsInsertRack(dup)) {
    // The duplicate starts with no chain: the flag is off and the cell is empty.
    RackBytes(dup)[kRackFlags] &= uint8_t(~kRackFlagShared);
    SetChainCell(dup, 0);
  }
  err = DuplicateRackPointList(dup);
  if (err == noErr) err = DuplicateTrackAudioBlocks(dup);
  if (err == noErr) err = DuplicateInsertRackState(waiting, &state);
  if (err != noErr) {
    DisposeDuplicate(dup);
    return err;
  }
  SetWaitingRackState(dup, state);
  *copy = dup;
  return noErr;
}

}  // namespace

// A rack with a chain gets a shared listing of the same instances. A shared original's list is
// copied and each instance gains a reference; a live chain is snapshotted, which adds the
// references itself. Any failure frees the duplicate.
OSErr DuplicateRackShared(Handle rack, Handle* copy) {
  *copy = Handle();
  if (!rack || !IsValidHandle(rack)) return noErr;
  Handle dup;
  OSErr err = DuplicateRackBlock(rack, &dup);
  if (err != noErr) return err;
  if (!IsInsertRack(rack) || ChainCell(rack) == 0) {
    *copy = dup;
    return noErr;
  }
  Handle list;
  if (IsInsertRackShared(rack)) {
    err = DuplicateHandleWithReserve(Handle(ChainCell(rack)), &list);
    if (err == noErr) AdjustListedPluginReferences(list, 1);
  } else {
    list = SnapshotInsertChain(ChainCell(rack));
    // The snapshot also answers 0 for an empty chain, but the cell is nonzero here, so 0 is taken
    // as short memory.
    if (!list) err = memFullErr;
  }
  if (err != noErr) {
    DisposeDuplicate(dup);
    return err;
  }
  RackBytes(dup)[kRackFlags] |= kRackFlagShared;
  SetChainCell(dup, list.id);
  *copy = dup;
  return noErr;
}

OSErr DuplicateRackWithSavedState(Handle rack, Handle* copy) {
  *copy = Handle();
  if (!rack || !IsValidHandle(rack)) return noErr;
  // A rack that lists shared plug-ins is no live chain to save, and without the plug-in
  // host there is no saving: either stays shared.
  if (IsInsertRackShared(rack) || !gInstrumentPluginHooks.saveInsertRackState)
    return DuplicateRackShared(rack, copy);
  Handle dup;
  OSErr err = DuplicateRackBlock(rack, &dup);
  // A failed duplicate (null copy) or a rack without a chain returns as it is.
  if (err != noErr || !IsInsertRack(rack) || ChainCell(rack) == 0) {
    *copy = dup;
    return err;
  }
  Handle state = SaveInsertRackState(rack);
  if (!state) {
    DisposeDuplicate(dup);
    return memFullErr;
  }
  if (GetHandleSize(dup) < kPluginRecordBytes) {
    DisposeInsertRackState(&state);  // a block too short to keep a state keeps no plug-ins
  } else {
    Handle old = WaitingRackState(dup);
    DisposeInsertRackState(&old);
    SetWaitingRackState(dup, state);
  }
  *copy = dup;
  return noErr;
}

// Gives the rack in cell a copy of from's waiting state, and creates that rack, flagged changed,
// when the cell is empty. Nothing is done when from has no state, or when the target is not a
// rack, holds plug-ins or already waits on a state.
OSErr GiveRackSavedState(Handle from, uint8_t* cell, float rate) {
  Handle state = WaitingRackState(from);
  if (!state) return noErr;
  Handle rack(ReadU32BE(cell));
  if (rack && (!IsInsertRack(rack) || ChainCell(rack) != 0 || WaitingRackState(rack))) return noErr;
  Handle copy;
  OSErr err = DuplicateInsertRackState(state, &copy);
  if (err != noErr) return err;
  if (!rack) rack = EnsureInsertRack(cell, rate, true, &err);
  if (!rack || GetHandleSize(rack) < kPluginRecordBytes) {
    DisposeInsertRackState(&copy);
    // paramErr covers a rack too short to keep a state when no error was reported.
    return err != noErr ? err : OSErr(paramErr);
  }
  SetWaitingRackState(rack, copy);
  return noErr;
}

bool RackHasSavedState(Handle rack) { return WaitingRackState(rack) != Handle(); }

// The cell and flag are cleared before the state is disposed.
void DisposeRackSavedState(Handle rack) {
  Handle state = WaitingRackState(rack);
  if (!state) return;
  SetWaitingRackState(rack, Handle());
  DisposeInsertRackState(&state);
}

// The point list goes first. A shared listing releases each instance once and is disposed, while a
// live chain releases each instance once; the cell is then zeroed.
void ReleaseRackPlugins(Handle rack) {
  DisposeRackPointList(rack);
  if (!IsInsertRack(rack) || ChainCell(rack) == 0) return;
  if (IsInsertRackShared(rack))
    DisposeInsertChainList(Handle(ChainCell(rack)), 1);
  else
    ReleaseInsertChain(ChainCell(rack));
  SetChainCell(rack, 0);
}
