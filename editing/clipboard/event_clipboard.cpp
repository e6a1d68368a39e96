/*
 * Keeps the program's one clipboard: a header record in gClipboard, which says what was copied and
 * from where, and a snapshot song in gClipboardPart2 that holds the copied tracks or conductor
 * map. NewClipboard first disposes any previous clipboard through ClipboardCommand, then makes
 * both parts. FillClipboardHeader and the copy routines then fill them. CopyToClipboard runs this
 * sequence, inside an undo step when given an undo kind. Save and Restore move both handles and
 * the owned byte aside, so a temporary clipboard can be made and disposed without touching the
 * user's.
 */
#include "editing/clipboard/event_clipboard.h"

#include <cstring>

#include "editing/clipboard/clipboard_copies.h"
#include "editing/clipboard/clipboard_copy.h"
#include "editing/clipboard/clipboard_files.h"
#include "editing/clipboard/clipboard_movie_marks.h"
#include "editing/edit_commands.h"
#include "editing/edit_context.h"
#include "editing/event_filters.h"
#include "editing/clipboard/lane_paste.h"
#include "editing/clipboard/movie_scrap_paste.h"
#include "media/movie/movie_clipboard.h"
#include "editing/marker_window.h"
#include "song/conductor/conductor_map.h"
#include "song/conductor/sample_position.h"
#include "editors/timeline/click_state.h"
#include "platform/memory/memory.h"
#include "base/error_report.h"
#include "base/iteration_abort.h"
#include "base/memory_reserve.h"
#include "toolkit/windows/editor_panes.h"
#include "song/events/time_selection.h"
#include "song/model/clipboard_record.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/model/track_selection.h"
#include "song/model/utility_iteration.h"
#include "song/undo/undo_clipboard.h"
#include "song/undo/undo_copies.h"
#include "song/undo/undo_instruments.h"
#include "song/undo/undo_ring.h"

// Set to 1 only when NewClipboard succeeds; SaveClipboardState clears it and RestoreClipboardState
// brings the saved value back.
uint8_t gClipboardOwned = 0;

namespace {

// Stores one position block big-endian: the tick as 32 bits, the sample as 64 bits and the rate as
// a float, each at its own offset within the block.
void WritePosition(uint8_t* at, const TimePosition& position) {
  WriteU32BE(at + kClipboardPositionTick, position.tick);
  WriteU64BE(at + kClipboardPositionSample, position.sample);
  WriteF32BE(at + kClipboardPositionRate, position.rate);
}

// A whole-song copy needs both a track-level context (notes editor, track window or song list) and
// every track selected; any other context answers false.
bool IsWholeSongSelection() {
  if (gEditContextKind != kContextEditorNotes && gEditContextKind != kContextTrackWindow &&
      gEditContextKind != kContextSongList)
    return false;
  return EveryTrackSelectedIn(gTrackSelection);
}

// The conductor test comes first, so a conductor context never yields the tracks kind.
uint8_t ClipboardKindForContext() {
  if (IsConductorContext()) return kClipboardKindConductor;
  if (gEditContextKind == kContextInstruments) return kClipboardKindInstruments;
  if (gEditContextKind == kContextMarkers) return kClipboardKindMarkers;
  return kClipboardKindTracks;
}

// The conductor lane a copy comes from: 2 the tempo lane, 4 the master-volume lane.
uint8_t ConductorLaneByte() {
  int32_t lane = CurrentLaneIndex();
  if (gEditContextKind != kContextEditorLane) return 0;
  return lane == kLaneTempo ? kConductorTempo : lane == kLaneMasterVolume ? kConductorMasterVolume : 0;
}

// Per-track callback for ForEachTrack; it ignores its argument and always returns 0.
int32_t DisposeClipboardTrack(void*) {
  DisposeOwnedTrackContents();
  return 0;
}

// The clipboard song's tracks lose what they hold; the block keeps its id for its holder.
void DisposeClipboardSongTracks() {
  // The song context is pushed before SelectSong and popped after the walk, so the caller's
  // current song comes back; nothing happens when the push fails.
  if (!gClipboardPart2 || !IsValidHandle(gClipboardPart2) || PushSongContext() != noErr) return;
  SelectSong(gClipboardPart2);
  ForEachTrack(DisposeClipboardTrack, nullptr);
  PopSongContext();
}

}  // namespace

// Null when there is no handle, when the handle is invalid, or when it is shorter than a header
// record.
uint8_t* GetClipboardRecord() {
  if (!gClipboard || !IsValidHandle(gClipboard)) return nullptr;
  if (GetHandleSize(gClipboard) < kClipboardRecordSize) return nullptr;
  return reinterpret_cast<uint8_t*>(HandleData(gClipboard));
}

OSErr NewClipboard(uint8_t kind, int32_t size, int32_t /*rackMode*/) {
  // Any earlier clipboard is disposed before the new one is made.
  ClipboardCommand(true, true);
  gIterationAbort = 0;
  // The size is raised to at least one header record, so GetClipboardRecord cannot return null for
  // a handle that was allocated.
  if (size < kClipboardRecordSize) size = kClipboardRecordSize;
  OSErr err = memFullErr;
  gClipboard = NewHandleClearOrReport(size);
  if (gClipboard) {
    uint8_t* record = GetClipboardRecord();
    record[kClipboardKind] = kind;
    err = kind == kClipboardKindTracks || kind == kClipboardKindInstruments ? MakeClipboardRackTable(record)
                                                                         : OSErr(noErr);
    if (err != noErr) ReportError(err);  // the header's and the song's failures report themselves
  }
  if (err == noErr) {
    gClipboardPart2 = NewSnapshotHandle();
    if (!gClipboardPart2) err = memFullErr;
  }
  if (err != noErr) {
    // ClipboardCommand restores the abort flag it found, so the 1 set here is still set when the
    // caller checks it.
    gIterationAbort = 1;
    ClipboardCommand(true, true);
    return err;
  }
  gClipboardOwned = 1;
  return noErr;
}

OSErr ClipboardCommandMode2(uint8_t kind, int32_t size) { return NewClipboard(kind, size, 2); }

void ClipboardCommand(bool disposeSong, bool releaseMovies) {
  // The disposal's track walks have an abort flag of their own: the caller's (a copy that
  // failed) outlives them.
  uint8_t aborted = gIterationAbort;
  if (releaseMovies) ClearClipboardMovieMarks(-1);
  uint8_t kind = 0;
  // The kind is read before the header is disposed, since it decides below whether the song's
  // tracks are emptied.
  if (uint8_t* record = GetClipboardRecord()) kind = record[kClipboardKind];
  Handle table = ClipboardRackTableOf(gClipboard);
  if (table) DisposeInstrumentTableBlock(&table);
  if (disposeSong) {
    DisposeSnapshotSong(&gClipboardPart2);
  } else if (kind != kClipboardKindInstruments) {
    DisposeClipboardSongTracks();
  }
  DisposeClipboardFiles(gClipboard);
  if (releaseMovies && gClipboard) ReleaseMovieParts(gClipboard.id);
  if (gClipboard && IsValidHandle(gClipboard)) DisposeHandle(gClipboard);
  gClipboard = Handle();
  gIterationAbort = aborted;
}

// The globals are zeroed so that a following NewClipboard disposes only its own clipboard, not the
// one saved here.
void SaveClipboardState(ClipboardState* record) {
  record->clipboard = gClipboard;
  record->song = gClipboardPart2;
  record->owned = gClipboardOwned;
  gClipboard = Handle();
  gClipboardPart2 = Handle();
  gClipboardOwned = 0;
}

// Overwrites the globals without disposing them; callers such as RunDuplicate dispose their
// temporary clipboard with ClipboardCommand first.
void RestoreClipboardState(const ClipboardState* record, bool announce) {
  // A clipboard's movie part is kept by its header's id: it comes back with the header.
  gClipboard = record->clipboard;
  gClipboardPart2 = record->song;
  gClipboardOwned = record->owned;
  if (announce) MarkClipboardMovies();
}

bool ClipboardSampleRange(TimePosition* start, TimePosition* end, float rate) {
  uint8_t* record = GetClipboardRecord();
  if (!record) return false;
  EventClipboardView clip(record);
  *start = TimePosition{clip.StartTick(), ConvertPositionRate(clip.StartSample(), clip.StartRate(), rate), rate};
  *end = TimePosition{clip.EndTick(), ConvertPositionRate(clip.EndSample(), clip.EndRate(), rate), rate};
  return true;
}

void FillClipboardHeader(int32_t mode) {
  uint8_t* record = GetClipboardRecord();
  if (!record) return;
  EventClipboardView view(record);
  // Only mode 2 can mark a whole-song copy; modes 0 and others always write 0.
  view.SetWholeSong(mode == 2 && IsWholeSongSelection() ? 1 : 0);
  view.SetSongLength(gCurrentSong ? ReadU32BE(gCurrentSong + kSongEndTick) : 0);
  std::memcpy(view.Tracks(), gTrackSelection, kTrackSelectionSize);
  WritePosition(record + kClipboardStart, gTimeSelection.start);
  WritePosition(record + kClipboardEnd, gTimeSelection.end);
  view.SetNoteRange(gFilterLowNote, gFilterHighNote);
  view.SetContext(uint8_t(gEditContextKind));
  // Reset here; CopyIntoNewClipboard writes the lane byte afterwards for conductor contexts, so
  // that write has to follow this call.
  view.SetConductorLane(0);
}

namespace {

struct CopyStep {
  int16_t undoKind;
  int32_t rackMode;
  bool keepsClipboard;
};

void CopyIntoNewClipboard(int32_t rackMode) {
  if (NewClipboard(ClipboardKindForContext(), kClipboardRecordSize, rackMode) != noErr) return;
  FillClipboardHeader(2);
  // An instrument copy ends with the header and the rack table that NewClipboard made.
  if (gEditContextKind == kContextInstruments) return;
  if (IsConductorContext()) GetClipboardRecord()[kClipboardConductorLane] = ConductorLaneByte();
  if (gEditContextKind == kContextConductorList) {
    CopyConductorToClipboard();
  } else {
    // A negative pane slot is stored as 0.
    GetClipboardRecord()[kClipboardSourceSlot] = uint8_t(gCurrentPaneSlot > 0 ? gCurrentPaneSlot : 0);
    CopyTracksToClipboard();
    if (!gIterationAbort && gEditContextKind != kContextMarkers) KeepClipboardMovie();
  }
  // The callers (Cut, copy to a new track, track-block moves) stop on the flag.
  if (gIterationAbort) ClipboardCommand(true, true);
}

int32_t RunCopyStep(void* arg) {
  auto* step = static_cast<CopyStep*>(arg);
  // The undo kind is recorded only when a clipboard existed before the copy.
  if (step->keepsClipboard) SetCurrentUndoKind(step->undoKind);
  CopyIntoNewClipboard(step->rackMode);
  return 1;
}

}  // namespace

void CopyToClipboard(int16_t undoKind, int32_t rackMode) {
  bool ownSelection = gEditContextKind == kContextInstruments || gEditContextKind == kContextMarkers;
  // The instrument and marker contexts carry their own selection, so only the other contexts need
  // a time selection.
  if (!ownSelection && !RequireTimeSelection()) return;
  // The marker list copies its selected markers: the range is theirs.
  if (gEditContextKind == kContextMarkers) SpanSelectedMarkers();
  // A kind of 0 or less copies directly with no undo step; RunDuplicate relies on this by passing
  // 0.
  if (undoKind <= 0) {
    CopyIntoNewClipboard(rackMode);
    return;
  }
  // The step keeps the clipboard as it was, so that Undo brings the previous one back.
  CopyStep step{undoKind, rackMode, GetClipboardRecord() != nullptr};
  CallWithoutUndoBusy(RunCopyStep, &step);
}

void CopySelection() { CopyToClipboard(kUndoKindCopy, 2); }
