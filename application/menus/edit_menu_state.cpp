/*
 * Works out the Edit menu's enabled items as a bitmask, where bit 0 follows Undo and bit 1 follows
 * Redo. GatherEditMenuInputs takes a snapshot of the state: record pass, front window, notepad
 * focus, value field, selection, clipboard, tracks and mixer. ComputeEditMenuMask turns that
 * snapshot into a mask through a fixed order of cases, and ApplyEditMenuMask enables the menu's
 * items from the mask. UpdateEditUndoTexts names the notepad's actions on Undo and Redo while the
 * notepad has focus, and it restores the song's texts once when that focus leaves.
 */
#include "application/menus/edit_menu_state.h"

#include "editing/clipboard/movie_scrap_paste.h"
#include "mixer/window/mixer_rows.h"
#include "platform/memory/memory.h"
#include "platform/windows/windows.h"
#include "application/app/song_switch.h"
#include "application/menus/menu_bar.h"
#include "application/menus/menu_items.h"
#include "application/menus/track_menu_state.h"
#include "toolkit/dialogs/value_fields.h"
#include "toolkit/windows/notepad_undo.h"
#include "toolkit/windows/notepad_window.h"
#include "toolkit/windows/app_windows.h"
#include "song/events/time_selection.h"
#include "song/model/clipboard_record.h"
#include "sequencer/transport/record_pass.h"
#include "song/undo/undo_menu.h"
#include "song/undo/undo_ring.h"
#include "base/app_strings.h"
#include "base/undo_edit_menu.h"

namespace {

constexpr uint32_t kAllItems = 0xFFFFFF;
constexpr uint32_t kTextEditing = 0x4000fb;
constexpr uint32_t kNoDocument = 0xd9;
constexpr uint32_t kUndoRedo = 0x3;
constexpr uint32_t kValueFieldTextItems = 0x400058;  // Cut, Copy, Paste, Select All

EditMenuInputs WithoutValueField(EditMenuInputs in) {
  in.valueFieldOpen = false;
  return in;
}

// Sets or clears bit 0 from canUndo and bit 1 from canRedo, whatever the mask held before.
uint32_t FollowUndo(uint32_t mask, const EditMenuInputs& in) {
  mask = in.canUndo ? (mask | 1) : (mask & ~1u);
  return in.canRedo ? (mask | 2) : (mask & ~2u);
}

uint32_t ByKind(uint32_t mask, const EditMenuInputs& in) {
  switch (in.kind) {
    case kMarkerListKind: return mask & 0xc050db;
    case kRemoteControlKind:
    case kPluginChooserKind:
    case kMixerKind:
    case kJukeboxKind: return mask & 0xc05083;
    case kInstrumentWindowKindId: return mask & 0x4050db;
    default:
      if (!in.hasTimeSelection && in.kind != kSongListKind && in.kind != kTrackWindowKind) mask &= ~0x1c8088u;
      if (!in.pasteFlag) mask &= ~0x8000u;
      if (!in.hasClipboard && !in.trackQualifies) mask &= in.scrapHoldsMovie ? ~0x10000u : ~0x10040u;
      return mask;
  }
}

uint32_t Refine(uint32_t mask, const EditMenuInputs& in) {
  // With no program window, or with the plug-in chooser in front, only the Undo and Redo bits
  // survive.
  if (!in.hasAppWindow || in.kind == kPluginChooserKind) mask &= kUndoRedo;
  if (in.trackTextEntry) mask &= ~0x8000u;
  if (!(in.kind == kTrackWindowKind && in.singleSelectedTrack)) mask &= ~0x20000u;
  if (in.kind != kMainEditorWindowKind && in.kind != kTrackWindowKind && in.kind != kEventListKind) mask &= ~0x100u;
  if (!in.secondFlag) mask &= ~0x500u;
  // Kind 15 can have bits added back after ByKind removed them.
  if (in.kind == 15) {
    if (in.ownerAdds90) mask |= 0x90;
    if (in.ownerAdds40) mask |= 0x40;
  }
  if (in.kind == kMixerKind) {
    // The mixer starts from Undo and Redo only, and its chain state then adds items back.
    mask &= kUndoRedo;
    if (in.stripHasChain) {
      mask |= 0x400000;
      if (in.firstInsertAnswers) mask |= 0x80;
    }
  }
  return mask;
}

}  // namespace

uint32_t ComputeEditMenuMask(const EditMenuInputs& in) {
  // The mask is computed as if no field were open, and the field's text items are added on top of
  // it.
  if (in.valueFieldOpen) return ComputeEditMenuMask(WithoutValueField(in)) | kValueFieldTextItems;
  // Text focus takes priority over the window's kind: only the fixed text-editing set remains,
  // with Undo and Redo following the inputs.
  if (in.notepadTextFocused || (in.kind == kTrackWindowKind && in.trackTextEntry)) return FollowUndo(kTextEditing, in);
  // No front document window, or a negative window kind, gives the fixed no-document set, which
  // ignores undo state.
  if (!in.hasFrontDocWindow || in.windowKind < 0) return kNoDocument;
  uint32_t mask = kAllItems;
  if (!in.canUndo) mask &= ~1u;
  if (!in.canRedo) mask &= ~2u;
  // ByKind narrows the mask first; Refine then narrows it further and can add mixer and kind-15
  // bits back.
  return Refine(ByKind(mask, in), in);
}

EditMenuInputs GatherEditMenuInputs() {
  EditMenuInputs in;
  // No Undo or Redo of the song while a record pass records into its tracks.
  bool passRuns = IsRecordPassRunning();
  in.canUndo = !passRuns && CanUndo();
  in.canRedo = !passRuns && CanRedo();
  WindowRef front = GetFrontDocWindow();
  in.hasFrontDocWindow = front != nullptr;
  in.windowKind = front ? GetWindowKind(front) : 0;
  AppWindow* record = FindAppWindow(front);
  in.hasAppWindow = record != nullptr;
  in.kind = GetAppWindowKind(record);
  in.notepadTextFocused = HasFocusedNotepadView();
  in.valueFieldOpen = IsValueFieldActive();
  // While the notepad has focus, Undo and Redo follow the notepad's own actions instead of the
  // song's, even during a record pass.
  if (in.notepadTextFocused) {
    in.canUndo = NotepadUndoAction() != kNotepadNoAction;
    in.canRedo = NotepadRedoAction() != kNotepadNoAction;
  }
  in.hasTimeSelection = gTimeSelection.end.tick > gTimeSelection.start.tick;
  in.hasClipboard = gClipboard && IsValidHandle(gClipboard);
  in.pasteFlag = in.hasClipboard;
  // A movie on the scrap is checked only when no program clipboard is valid.
  in.scrapHoldsMovie = !in.hasClipboard && ScrapHoldsMovie();
  // Delete Tracks needs tracks selected, and no record pass (its targets are kept by track
  // number); Copy to New Track in the track window needs just one.
  const TrackMenuCounts tracks = CountSelectedTracksForMenus();
  in.trackQualifies = tracks.qualifies;
  in.secondFlag = !passRuns && tracks.selected > 0;
  in.singleSelectedTrack = tracks.selected == 1;
  if (in.kind == kMixerKind) {
    // The mixer takes Select All while its strip has a chain, and Clear (its selected
    // plug-ins) while the chain holds one.
    MixerRows rows;
    CollectMixerRows(&rows);
    in.stripHasChain = rows.head != 0;
    in.firstInsertAnswers = rows.count > 0;
  }
  return in;
}

void ApplyEditMenuMask(uint32_t mask) {
  if (gEditMenu) EnableMenuItemsByMask(gEditMenu, mask, kEditMenuItemCount);
}

namespace {

// Records whether the Undo and Redo texts currently name notepad actions, so the song's texts are
// restored only on the change away from the notepad.
bool gUndoTextsNameNotepad = false;

void SetNotepadUndoText(MenuItemIndex item, int16_t plain, NotepadAction action) {
  gStringBuffer[0] = 0;
  AppendIndString(kUndoMenuTextList, plain);
  // The plain text always comes first; for kNotepadNoAction, no action name is appended after it.
  if (action != kNotepadNoAction) AppendIndString(kNotepadUndoNamesList, int16_t(action - 1));
  SetMenuItemText(gEditMenu, item, gStringBuffer);
}

}  // namespace

void UpdateEditUndoTexts(bool notepadFocused) {
  if (!gEditMenu) return;
  if (notepadFocused) {
    SetNotepadUndoText(kEditUndoItem, 0, NotepadUndoAction());
    SetNotepadUndoText(kEditRedoItem, 1, NotepadRedoAction());
  } else if (gUndoTextsNameNotepad) {
    ResetUndoMenuTexts();
    UpdateUndoMenuItem();
  }
  gUndoTextsNameNotepad = notepadFocused;
}
