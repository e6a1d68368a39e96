/*
 * Fills the hook tables that other layers call into with the editing commands: marker deletion,
 * undo clipboard copies, the song model's clipboard set-aside, Edit-menu and transform keys, event
 * dialogs, the counter window's punch dialog and front-window filter updates. SaveClipboardForSong
 * packs the clipboard set-aside into a 9-byte handle, and RestoreClipboardForSong unpacks and
 * disposes it, so each saved block must be handed back once. Escape and locates reach the editors
 * through CancelPaneAction and ShowPositionInWindow.
 */
#include "editing/editing_hooks.h"

#include <algorithm>

#include "editing/clipboard/clipboard_copies.h"
#include "editing/conductor_list/conductor_list_window.h"
#include "editing/event_list/event_list_window.h"
#include "editing/marker_list/marker_list_window.h"
#include "editing/edit_commands.h"
#include "editing/clipboard/event_clipboard.h"
#include "editing/event_filters.h"
#include "editing/marker_window.h"
#include "editing/punch_dialog.h"
#include "editing/sysex_dialog.h"
#include "editing/track_range_move.h"
#include "editing/transforms/note_event_dialog.h"
#include "editing/transforms/transform_menu.h"
#include "editors/follow/window_refresh.h"
#include "editors/key_command_hooks.h"
#include "editors/selection/selection_hooks.h"
#include "editors/tracklist/track_overview_follow.h"
#include "performance/sequence_event_dialog.h"
#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "toolkit/windows/app_windows.h"
#include "toolkit/windows/counter_window_hooks.h"
#include "toolkit/windows/stored_pane_procedures.h"
#include "toolkit/windows/window_activation.h"
#include "song/conductor/marker_window_hooks.h"
#include "song/model/clipboard_access_hooks.h"
#include "song/model/window_redraw.h"
#include "song/undo/clipboard_hooks.h"
#include "sequencer/transport/transport_engine.h"

namespace {

// The block the song model keeps while the clipboard is set aside: u32 clipboard, u32 song,
// u8 owned.
constexpr int32_t kSavedClipboard = 0;
constexpr int32_t kSavedSong = 4;
constexpr int32_t kSavedOwned = 8;
// Total bytes: two 4-byte big-endian ids at 0 and 4, plus the one-byte owned flag at 8.
constexpr int32_t kSavedSize = 9;

Handle SaveClipboardForSong() {
  Handle block = NewHandleClear(kSavedSize);
  // An allocation failure returns an empty Handle before the clipboard state is read.
  if (!block) return Handle();
  ClipboardState state;
  SaveClipboardState(&state);
  char* p = HandleData(block);
  WriteU32BE(p + kSavedClipboard, state.clipboard.id);
  WriteU32BE(p + kSavedSong, state.song.id);
  p[kSavedOwned] = char(state.owned);
  return block;
}

void RestoreClipboardForSong(Handle block) {
  const char* p = HandleData(block);
  ClipboardState state;
  state.clipboard = Handle(ReadU32BE(p + kSavedClipboard));
  state.song = Handle(ReadU32BE(p + kSavedSong));
  state.owned = uint8_t(p[kSavedOwned]);
  // The block is disposed before the state goes back, so it must not be used again after this
  // call.
  DisposeHandle(block);
  RestoreClipboardState(&state, false);
}

// Escape: the editor's second stored pane procedure (it drops the selection of the visited
// panes) and every editor drawn again.
void CancelPaneAction() {
  ApplySecondStoredCallback();
  RedrawAll(0);
}

// After a locate (Home, End, Return) the open windows of a timeline show the new song position.
void ShowPositionInWindow(int16_t kind) {
  switch (kind) {
    case kTrackWindowKind: ShowTickInOverview(gLocatePoint.tick); break;
    // Tick 0 is scrolled to as tick 1, the earliest time an event header takes.
    case kEventListKind: ScrollEventListToTime(std::max<uint32_t>(gLocatePoint.tick, 1)); break;
    case kConductorListKind:  // through the hook its window installs (its library links after this one)
      // Nothing happens when the conductor list has installed no follow procedure.
      if (gWindowFollowHooks.followConductorList) gWindowFollowHooks.followConductorList();
      break;
    case kMarkerListKind: FollowSongPositionInMarkerList(); break;
    default: break;
  }
}

}  // namespace

void InstallEditingHooks() {
  gMarkerWindowHooks.markerDeleted = FollowMarkerDeletion;
  gUndoClipboardHooks.duplicateClipboard = CopyClipboardRecord;
  gUndoClipboardHooks.disposeClipboardCopy = DisposeClipboardRecord;
  gSongClipboardHooks.saveState = SaveClipboardForSong;
  gSongClipboardHooks.restoreState = RestoreClipboardForSong;
  // Capture-less lambdas convert to the plain function pointers the tables hold, adapting each
  // call to the hook's signature.
  gKeyCommandHooks.doEditMenuItem = [](int16_t item) { DoEditMenuItem(item); };
  gKeyCommandHooks.cancelPaneAction = CancelPaneAction;
  gKeyCommandHooks.showPositionInWindow = ShowPositionInWindow;
  gSelectionHooks.openNoteEventDialog = [](int32_t offset) { OpenNoteEventDialog(offset); };
  gSelectionHooks.openSysExEventDialog = [](int32_t offset) { RunSysExDialog(offset); };
  gSelectionHooks.openSequenceEventDialog = [](int32_t offset) { RunSequenceEventDialog(offset); };
  gSelectionHooks.trackRangeClipboardOp = MoveDroppedTrackRange;
  gKeyCommandHooks.doTransformShortcut = [](int16_t item, int16_t n) { DoTransformMenuItem(item, n); };
  // Each front-window change reinstalls the event filters for the new front window.
  gFrontWindowActivatedProc = UpdateEventFilters;
  gCounterWindowHooks.openPunchDialog = [] { OpenPunchDialog(); };
}
