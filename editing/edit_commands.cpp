#include "editing/edit_commands.h"


#include "editing/clipboard/cut_command.h"
#include "editing/edit_context.h"
#include "editing/edit_range.h"
#include "editing/edit_window_hooks.h"
#include "editing/clipboard/movie_scrap_paste.h"
#include "editing/clipboard/event_clipboard.h"
#include "editing/extract_dialog.h"
#include "editing/insert_remove_time.h"
#include "editing/clipboard/paste.h"
#include "editing/select_all.h"
#include "editing/selection_range_dialog.h"
#include "editing/time_range_clear.h"
#include "editing/track_commands.h"
#include "base/error_report.h"
#include "base/modifier_keys.h"
#include "toolkit/dialogs/value_fields.h"
#include "toolkit/windows/app_windows.h"
#include "toolkit/windows/notepad_window.h"
#include "toolkit/windows/track_view_modes.h"
#include "song/documents/playback_reset.h"
#include "song/events/utility_event_selection.h"
#include "song/sequence_references/sequence_references.h"
#include "song/model/track_iterators.h"
#include "song/sections/track_sections.h"
#include "song/events/time_selection.h"
#include "song/undo/undo_steps.h"
#include "editors/automation/automation_playback.h"
#include "editors/sections/section_dialog.h"
#include "editors/timeline/click_state.h"
#include "sequencer/transport/record_pass.h"
#include "song/model/song_context.h"
#include "song/model/window_redraw.h"
#include "song/undo/undo_exchange.h"
#include "song/undo/undo_ring.h"

namespace {

enum : int16_t {
  kUndoItem = 1,
  kRedoItem = 2,
  kCutItem = 4,
  kCopyItem = 5,
  kDuplicateItem = 6,
  kPasteItem = 7,
  kClearItem = 8,
  kDeleteTracksItem = 9,
  kExpandReferencesItem = 16,
  kMergeItem = 17,
  kCopyToNewTrackItem = 18,
  kExtractItem = 19,
  kRemoveTimeItem = 20,
  kInsertTimeItem = 21,
  kSelectAllItem = 23,
  kSelectionRangeItem = 24,
};

// The text window's commands for Cut, Copy, Paste and Clear.
enum : uint32_t { kTextClear = 103, kTextCut = 105, kTextCopy = 106, kTextPaste = 107, kTextOther = 0 };

void ReportIfFailed(OSErr err) {
  if (err != noErr) ReportError(err);
}

bool IsUndoOrRedo(int16_t item) { return item == kUndoItem || item == kRedoItem; }

// With the jukebox in front only its own delete and select-all reach it, besides Undo and Redo.
bool JukeboxTakes(int16_t item) { return IsUndoOrRedo(item) || item == kClearItem || item == kSelectAllItem; }

// The notepad's text view takes every item while the notepad is in front.
bool NotepadTakesItem() {
  if (GetFrontWindowKind() != kNotepadKind) return false;
  AppWindow* notepad = GetWindowForKind(kNotepadKind);
  return notepad != nullptr && notepad->window != nullptr;
}

uint32_t TextWindowCommandFor(int16_t item) {
  switch (item) {
    case kCutItem: return kTextCut;
    case kCopyItem: return kTextCopy;
    case kPasteItem: return kTextPaste;
    case kClearItem: return kTextClear;
    default: return kTextOther;
  }
}

// The notepad's text view takes the text items, and Undo and Redo of its own edits.
void RunNotepadItem(int16_t item) {
  switch (item) {
    case kUndoItem: NotepadEdit(kNotepadUndo); break;
    case kRedoItem: NotepadEdit(kNotepadRedo); break;
    case kCutItem: NotepadEdit(kNotepadCut); break;
    case kCopyItem: NotepadEdit(kNotepadCopy); break;
    case kPasteItem: NotepadEdit(kNotepadPaste); break;
    case kClearItem: NotepadEdit(kNotepadClear); break;
    case kSelectAllItem: NotepadEdit(kNotepadSelectAll); break;
    default: break;
  }
}

// The racks' lists may have changed with the tracks: the playing channels take them up. A
// track may have changed its kind (an undone audio import leaves a MIDI track): its rows show
// it as it now is.
// While a record pass runs the song's history stays as it is: the pass records into the
// tracks an Undo or Redo would swap.
// A step is taken back in the song it was made in, which becomes the current song: the program
// then switches to it as from the song list (its title, timebase, tempo and windows), whichever
// way the item came (the menu, a key, a remote control's action).
void RunUndoItem(int16_t item) {
  if (IsRecordPassRunning()) return;
  // A step that restores a copy of the whole song puts the copy in the song's place under a
  // handle of its own: the song is known by its id, which the copy keeps.
  const uint16_t before = gCurrentSong ? SongHeaderView(gCurrentSong).Id() : 0;
  if (item == kUndoItem && CanUndo()) ReportIfFailed(UndoLastEdit());
  if (item == kRedoItem && CanRedo()) ReportIfFailed(RedoEdit());
  FitRowsToTrackKinds();
  RefreshSongAutomationPlayback();
  if (gCurrentSong && SongHeaderView(gCurrentSong).Id() != before && gEditWindowHooks.undoSwitchedSong)
    gEditWindowHooks.undoSwitchedSong();
}

// The paste reports each of its errors as it meets them.
void RunPaste(int32_t merge, int16_t undoKind) { PasteFromClipboard(0, merge, undoKind, nullptr); }

// The items of the Edit menu's table; items 3, 10..15 and 22 do nothing.
void RunEditItem(int16_t item) {
  switch (item) {
    case kUndoItem:
    case kRedoItem: RunUndoItem(item); break;
    case kCutItem: CutSelection(); break;
    case kCopyItem: CopySelection(); break;
    case kDuplicateItem: DuplicateSelection(); break;
    case kPasteItem:
      if (!PasteMovieFromScrap()) RunPaste(0, kUndoKindPaste);
      break;
    case kClearItem: ClearSelection(); break;
    case kDeleteTracksItem: DeleteSelectedTracks(); break;
    case kExpandReferencesItem: ExpandReferencesInSelection(); break;
    case kMergeItem: RunPaste(1, kUndoKindMerge); break;
    case kCopyToNewTrackItem: CopySelectionToNewTrack(IsOptionModifierDown()); break;
    case kExtractItem: RunExtractDialog(); break;
    case kRemoveTimeItem: RemoveTime(IsEditorContext(), IsOptionModifierDown(), kUndoKindRemoveTime); break;
    case kInsertTimeItem: InsertTime(IsEditorContext()); break;
    case kSelectAllItem: SelectAllInContext(); break;
    case kSelectionRangeItem: OpenSelectionRangeDialog(); break;
    default: break;
  }
}

}  // namespace

bool IsValueFieldTextItem(int16_t item) {
  return item == kCutItem || item == kCopyItem || item == kPasteItem || item == kSelectAllItem;
}

OSStatus DoEditMenuItem(int16_t item) {
  // A field left open on its value with nothing typed yet closes as it is: the item is the
  // window's.
  if (ValueFieldPassesTextItems() && IsValueFieldTextItem(item)) CommitValueFieldEdit();
  if (IsValueFieldActive() && IsValueFieldTextItem(item)) {
    RunValueFieldTextCommand(item == kCutItem    ? kValueFieldCut
                             : item == kCopyItem ? kValueFieldCopy
                             : item == kPasteItem ? kValueFieldPaste
                                                  : kValueFieldSelectAll);
    return noErr;
  }
  bool notepad = NotepadTakesItem();
  SetEditContextKind();
  if (notepad) {
    // The song keeps the notepad's text: the items that change it change the song; Copy and
    // Select All leave both as they were.
    if (item != kCopyItem && item != kSelectAllItem) SetSongModified();
    RunNotepadItem(item);
    return kEditItemForTextView;
  }
  if (gEditContextKind == kContextWindow21 && !IsUndoOrRedo(item)) return noErr;
  if (gEditContextKind == kContextJukebox && !JukeboxTakes(item)) return noErr;
  if (gEditContextKind == kContextWindow16 && !IsUndoOrRedo(item)) {
    SendTextWindowCommand(TextWindowCommandFor(item));
    return noErr;
  }
  RunEditItem(item);
  FinishEditCommand();
  return noErr;
}

namespace {

// The room behind a section that its repeats covered: the track's own events there never
// played, and the unrolled copies take their place.
void ClearUnrollRoom(uint32_t at, uint32_t to) {
  ClearRequest request;
  EditRangeRecord everyEvent{&request, false};
  RunWithEditRange([](void* r) { return ClearTimeRangeInTrack(static_cast<ClearRequest*>(r)), 0; },
                   everyEvent, at, to);
}

int32_t UnrollTrack(void*) {
  UnrollSections(ClearUnrollRoom, true);
  return 0;
}

// Track operation 3: the sections of every selected track with data become plain events, with
// every note in range, as one undoable step.
int32_t UnrollSelectedTracks(void*) {
  SetCurrentUndoKind(kUndoKindEdit);
  uint8_t low = gFilterLowNote, high = gFilterHighNote;
  SavedEventFilters filters = SaveEventFilters();
  gFilterLowNote = 0;
  gFilterHighNote = 127;
  gCopyFilterProc = AcceptAllEvents;
  ForEachSelectedTrackWithData(UnrollTrack, nullptr);
  RestoreEventFilters(filters);
  gFilterLowNote = low;
  gFilterHighNote = high;
  RedrawAll(0);
  return 1;
}

}  // namespace

// Track operation 5: a new section over the time selection, through the loop dialog, on the
// selected tracks.
constexpr int16_t kLoopSectionItem = 5;
// Track operation 6: the current track split into one track per note (a drum track's sounds).
constexpr int16_t kSplitDrumTrackItem = 6;

void DoTrackOpsMenuItem(int16_t item) {
  ResetPlaybackState(0);
  SetEditContextKind();
  switch (item) {
    case 1: ExpandSequenceReferences(); break;
    case 2: break;  // no command adds events to the selected tracks, so the item stays off
    case 3: RunUndoableEditOverAllTracks(UnrollSelectedTracks); break;
    case 4: SplitSelectedTracksByChannel(); break;
    case kLoopSectionItem: RunSectionDialog(true, 0); break;
    case kSplitDrumTrackItem: SplitDrumTrack(); break;
    default: break;
  }
  FinishEditCommand();
}

void HandleMenu69(int16_t item) { DoTrackOpsMenuItem(item); }

bool RequireTimeSelection() {
  if (HasTimeSelection()) return true;
  ReportAppErrorText(kNoTimeSelectionText);
  return false;
}

void RunOptions18Dialog() {}
