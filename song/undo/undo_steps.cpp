/*
 * Wraps an edit so the state it changes is kept in an undo record before it runs.
 * BeginUndoableStep opens a record and copies the current song's header and selected tracks into
 * it. It also keeps the entry order, plug-in window states, selections and, when asked, an extra
 * state block, and only then calls the edit. The other Run functions set a track or time scope
 * around that call and write the scope into the kept and live songs afterwards. A copy that fails
 * empties the whole history and reports an error, and the edit does not run.
 */
#include "song/undo/undo_steps.h"

#include <cstring>

#include "platform/memory/memory.h"
#include "base/error_report.h"
#include "base/memory_reserve.h"
#include "song/events/time_selection.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/model/songs.h"
#include "song/model/track_iterators.h"
#include "song/model/track_selection.h"
#include "song/model/utility_track_access.h"
#include "song/model/window_redraw.h"
#include "song/undo/undo_copies.h"
#include "song/undo/undo_rack_states.h"
#include "song/undo/undo_ring.h"
#include "song/undo/undo_window_states.h"

// The extra-state procedures start as the insert-rack ones. Replacing them changes what a step
// with keepExtra keeps and how that state is exchanged and freed.
UndoableEdit gStoredUndoableEdit = nullptr;
UndoExtraStateProc gUndoExtraStateProc = KeepInstrumentRackStates;
UndoExtraStateExchangeProc gUndoExtraStateExchangeProc = ExchangeInstrumentRackStates;
UndoExtraStateDisposeProc gUndoExtraStateDisposeProc = DisposeInstrumentRackStates;

namespace {

// The step could not be kept: nothing of it stays, and the user is told.
int32_t AbandonStep() {
  ResetUndoHistory();
  ReportAppErrorText(kUndoStepFailedText);
  return 0;
}

// Writes a track selection into a song block's header. A null song leaves nothing written.
void StoreSelection(Handle song, const uint8_t* selection) {
  if (char* p = song ? HandleData(song) : nullptr)
    std::memcpy(p + kSongTrackSelection, selection, kTrackSelectionSize);
}

// A song with more entries than fit, or with an entry that cannot be read, keeps no order:
// hasEntryOrder and the count are both 0.
void KeepStepOrder(UndoRecord* record) {
  int32_t count = CaptureEntryOrder(record->entryOrder, kUndoEntryOrderMax);
  record->hasEntryOrder = count >= 0 ? 1 : 0;
  record->entryOrderCount = uint16_t(count >= 0 ? count : 0);
  record->currentEntry = uint16_t(GetCurrentTrackIndex());
}

}  // namespace

void ExchangeUndoExtraState(Handle* block) {
  // Passes the block on only when it exists and a procedure is installed.
  if (block && *block && gUndoExtraStateExchangeProc) gUndoExtraStateExchangeProc(block);
}

void DisposeUndoExtraState(Handle* block) {
  if (!block || !*block) return;
  // Without a dispose procedure the block is freed as a plain handle.
  if (gUndoExtraStateDisposeProc)
    gUndoExtraStateDisposeProc(block);
  else
    DisposeHandleAndClear(block);
}

// Returns the entry count, or -1 when there are more than max entries or an entry is missing.
// order needs room for max bytes, and a track number at or above kMaxTrackNumbers is written as
// kNoTrackNumber.
int32_t CaptureEntryOrder(uint8_t* order, int32_t max) {
  int32_t count = GetSongTrackCount();
  if (count > max) return -1;
  for (int32_t i = 0; i < count; ++i) {
    uint8_t* entry = GetTrackEntryAt(i);
    if (!entry) return -1;
    order[i] = entry[kTrackNumber] < kMaxTrackNumbers ? entry[kTrackNumber] : kNoTrackNumber;
  }
  return count;
}

int32_t BeginUndoableStep(void* context, UndoableEdit edit, int32_t keepExtra) {
  // A null edit returns 1 without opening a record.
  if (!edit) return 1;
  Handle song = gCurrentSongHandle;
  UndoRecord* record = OpenUndoRecord();
  if (!record || !song) return 0;
  SongCopyContext copy;
  copy.source = song;
  CopySongIntoUndo(&copy, song, record->songCopy);
  DisposeSnapshotSong(&record->spareSong);
  record = GetCurrentUndoRecord();
  record->spareSong = NewSpareSong();
  // A spare song that cannot be made counts as a failure already reported. The selected tracks are
  // then not copied, and the step is abandoned.
  if (!record->spareSong) copy.failure = copy.reported = 1;
  copy.destination = record->spareSong;
  if (!copy.failure) SearchSelectedTracks(CopyTrackIntoUndo, &copy);
  if (copy.failure) return AbandonStep();
  KeepStepOrder(record);
  DisposeHandleAndClear(&record->pluginWindows);
  KeepPluginWindowStatesInUndo(&record->pluginWindows);
  // The selection is kept twice: once as the step's, once as the view the editors showed.
  // RunUndoableEditInScopeKeeping later overwrites the view copy with the caller's selection.
  std::memcpy(record->selection, gTrackSelection, kTrackSelectionSize);
  std::memcpy(record->viewTracks, gTrackSelection, kTrackSelectionSize);
  record->viewTime = gTimeSelection;
  record->hasView = 1;
  record->ownerSong = song;
  if (keepExtra && gUndoExtraStateProc) {
    // An extra block left from an earlier use of the record is freed before a new one is asked
    // for. A null result leaves the record without one.
    DisposeUndoExtraState(&record->extraState);
    record->extraState = gUndoExtraStateProc(keepExtra);
  }
  // Unlocked before the edit runs, so the memory manager may move the spare song during the edit.
  HUnlock(record->spareSong);
  edit(context);
  return 1;
}

void KeepSelectionForUndo(const uint8_t* selection) {
  if (UndoRecord* record = GetCurrentUndoRecord()) std::memcpy(record->viewTracks, selection, kTrackSelectionSize);
}

int32_t RunUndoableEdit(UndoableEdit edit, void* context) {
  return BeginUndoableStep(context, edit, 0);
}

int32_t RunUndoableEditInScope(UndoableEdit edit, const uint8_t* scope, void* context) {
  return RunUndoableEditInScopeKeeping(edit, scope, 0, context);
}

int32_t RunUndoableEditInScopeKeeping(UndoableEdit edit, const uint8_t* scope, int32_t keepExtra, void* context) {
  uint8_t saved[kTrackSelectionSize];
  SaveTrackSelection(saved);
  // The scope is the selection only while the step opens and the edit runs. After a run, the kept
  // copy and the live song both store the scope, while the record's view holds the caller's
  // selection.
  RestoreTrackSelection(scope);
  int32_t ran = BeginUndoableStep(context, edit, keepExtra);
  if (ran && edit) {
    if (UndoRecord* record = GetCurrentUndoRecord()) StoreSelection(record->songCopy, scope);
    StoreSelection(gCurrentSongHandle, scope);
    KeepSelectionForUndo(saved);  // the editors showed theirs, not the scope
  }
  RestoreTrackSelection(saved);
  return ran;
}

int32_t RunUndoableEditForTrackNumber(int32_t number, UndoableEdit edit, void* context) {
  uint8_t scope[kTrackSelectionSize] = {};
  // A number in range selects just that track: first and last slot are set, and so is its mask
  // bit. Track 10 sets scope[kSelectionMask + 1] to 4. Out of range, the scope stays all zero.
  if (number >= 0 && number < kMaxTrackNumbers) {
    scope[kSelectionFirstSlot] = scope[kSelectionLastSlot] = uint8_t(number);
    scope[kSelectionMask + (number >> 3)] = uint8_t(1 << (number & 7));
  }
  return RunUndoableEditInScope(edit, scope, context);
}

int32_t RunUndoableEditForCurrentTrack(UndoableEdit edit, void* context) {
  return RunUndoableEditForTrackNumber(HasValidCurrentTrack() ? gCurrentTrack[kTrackNumber] : kNoTrackNumber, edit,
                                       context);
}

OSErr RunUndoableEditClearingScope(UndoableEdit edit, void* context) {
  uint8_t scope[kTrackSelectionSize];
  // Every mask bit is set. A failed run returns memFullErr and the windows are not invalidated.
  std::memset(scope, 0xFF, sizeof scope);
  scope[kSelectionFirstSlot] = 0;
  scope[kSelectionLastSlot] = '/';
  if (!RunUndoableEditInScope(edit, scope, context)) return memFullErr;
  InvalidateTrackWindow();
  InvalidateEditorWindow();
  return noErr;
}

OSErr RunUndoableEditOverAllTracks(UndoableEdit edit, void* context) {
  if (!gCurrentSong) return paramErr;
  uint8_t kept[kTrackSelectionSize];
  // The live song's own selection is read first and written back into the kept copy and the live
  // song afterwards, replacing the cleared scope the run stored.
  std::memcpy(kept, gCurrentSong + kSongTrackSelection, kTrackSelectionSize);
  Handle song = gCurrentSongHandle;
  OSErr err = RunUndoableEditClearingScope(edit, context);
  if (err != noErr) return err;
  if (UndoRecord* record = GetCurrentUndoRecord()) StoreSelection(record->songCopy, kept);
  StoreSelection(song, kept);
  return noErr;
}

int32_t RunUndoableEditWithTimeSelection(UndoableEdit edit, int32_t keepExtra, void* context) {
  // The time selection from before is put back after the run, whatever the edit set. The kept song
  // copy gets the current track selection and that time selection.
  TimeSelection kept = gTimeSelection;
  int32_t ran = BeginUndoableStep(context, edit, keepExtra);
  UndoRecord* record = GetCurrentUndoRecord();
  if (ran && edit && record && record->songCopy) {
    uint8_t* copy = reinterpret_cast<uint8_t*>(HandleData(record->songCopy));
    std::memcpy(copy + kSongTrackSelection, gTrackSelection, kTrackSelectionSize);
    StoreTimeSelectionInSong(copy, kept);
  }
  gTimeSelection = kept;
  return ran;
}

int32_t RunUndoableTimeSelectionEdit(UndoableEdit edit, void* context) {
  return RunUndoableEditWithTimeSelection(edit, 0, context);
}

int32_t RunUndoableSongTableEdit(UndoableEdit edit, int32_t storeSelection, void* context) {
  (void)storeSelection;  // the event selection is kept by the editing operations
  UndoRecord* record = OpenUndoRecord();
  if (!record) return 0;
  record->savedSongTable = NewHandleClear(Size(gSongCount) * 4);
  // A table that cannot be allocated returns 0 without emptying the history.
  if (!record->savedSongTable) return 0;
  WriteU32BE(HandleData(record->songCopy) + kSongPackedPosition, PackCurrentPosition());
  SongCopyContext copy;
  // Copying stops at the first failure, and then the step is abandoned.
  for (int32_t slot = 0; slot < gSongCount && !copy.failure; ++slot) {
    Handle song = GetSongHandleAt(slot);
    if (!song) continue;
    Handle block = NewHandleClear(kSnapshotSongSize);
    if (!block) {
      NoteCopyFailure(&copy, memFullErr);
      break;
    }
    LockHandleHigh(block);
    WriteU32BE(HandleData(record->savedSongTable) + 4 * slot, block.id);
    copy.source = song;
    copy.destination = block;
    CopySongWithContents(&copy);
  }
  if (copy.failure) return AbandonStep();
  record->ownerSong = gCurrentSongHandle;
  if (edit) edit(context);
  return 1;
}

// A null stored edit returns 1 without opening a record.
int32_t RunStoredUndoableEdit() { return RunUndoableEdit(gStoredUndoableEdit); }
