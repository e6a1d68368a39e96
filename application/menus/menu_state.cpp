/*
 * Brings enabled items, marks and texts up to date with the program's state. UpdateMenuState does
 * nothing while gDialogBusy is set. Otherwise it works in order: the Options and Tools items, the
 * File menu after its recent-file menus are rebuilt, and the Edit mask and undo texts from one
 * gathered set of inputs. Then come the submenus, the window marks and checks, commandless and
 * reserved items, and last the separators of six menus. InstallWindowMenuHooks gives the window
 * layer UpdateMenuState and MarkWindowMenuItems.
 */
#include "application/menus/menu_state.h"

#include "platform/resources/resource_manager.h"
#include "platform/windows/windows.h"
#include "toolkit/dialogs/dialog_state.h"
#include "application/menus/alias_lists.h"
#include "application/menus/edit_menu_state.h"
#include "application/menus/menu_bar.h"
#include "application/menus/menu_items.h"
#include "application/menus/option_toggles.h"
#include "application/menus/submenu_state.h"
#include "application/menus/commandless_items.h"
#include "application/menus/window_menu_items.h"
#include "toolkit/windows/app_windows.h"
#include "toolkit/windows/window_menu_hooks.h"
#include "song/documents/document_file.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/model/songs.h"
#include "song/prefs/startup_settings.h"

namespace {

constexpr int16_t kOptionsAlwaysItem = 18;
constexpr int16_t kToolsSongOpenItem = 10;
constexpr int16_t kViewMarkItem = 13;
constexpr int16_t kViewThruItem = 10;  // MIDI thru: the real-time processors on
// The save, copy and import items: enabled unless section mode is on.
constexpr uint8_t kFileItemsUnlessBusy[] = {kFileSaveItem, kFileSaveAsItem, kFileSaveCopyItem, 13, 14,
                                            kFileImportMidiItem};

// Import Lyrics needs a current song, a current track and an event list on that track; any one
// missing keeps it off.
bool CurrentTrackHasEvents() {
  return gCurrentSong && gCurrentTrack && bool(TrackEntryView(gCurrentTrack).EventList());
}

}  // namespace

void UpdateFileMenuState() {
  // The recent-file menus are rebuilt even when the File menu handle is null.
  RebuildRecentFileMenus();
  if (!gFileMenu) return;
  EnableMenuItemIf(gFileMenu, kFileCloseItem, GetFrontDocWindow() != nullptr);
  SetMenuItemsEnabledUnlessBusy(kFileItemsUnlessBusy, int32_t(sizeof kFileItemsUnlessBusy), gFileMenu, true);
  // No exporter of the song is built: the item stays off rather than doing nothing.
  EnableMenuItemIf(gFileMenu, kFileExportItem, false);
  // Revert needs both a named document and unsaved changes, since there is no file to go back to
  // otherwise.
  EnableMenuItemIf(gFileMenu, kFileRevertItem, IsDocumentNamed() && gSongModified);
  EnableMenuItemIf(gFileMenu, kFileImportLyricsItem, CurrentTrackHasEvents());
}

void MarkWindowMenuItems() {
  // The check goes to the front document window; floating windows have their own mark.
  WindowRef front = GetFrontDocWindow();
  if (gWindowMenu) {
    for (WindowRef w = GetWindowList(); w; w = GetNextWindow(w)) {
      int16_t item = GetWindowMenuItem(w);
      // Windows without a Window menu item (0) are skipped; the mark depends on whether the window
      // is the front document window.
      if (item != 0) SetMenuItemMark(gWindowMenu, item, GetWindowMenuMark(w, front));
    }
  }
  // Close is set again here from FrontWindow, which can be a window that is not a document.
  // Because UpdateMenuState runs this after UpdateFileMenuState, this setting is the one that
  // stands.
  if (gFileMenu) EnableMenuItemIf(gFileMenu, kFileCloseItem, FrontWindow() != nullptr);
  if (gViewMenu) CheckMenuItem(gViewMenu, kViewMarkItem, gViewOptionWord & kViewMarkBit);
  if (gViewMenu) CheckMenuItem(gViewMenu, kViewThruItem, gRealtimeProcessorSettings & 1);
}

void UpdateMenuState() {
  if (gDialogBusy) return;
  EnableMenuItemIf(gOptionsMenu, kOptionsAlwaysItem, true);
  EnableMenuItemIf(gToolsMenu, kToolsSongOpenItem, !gSectionMode);
  UpdateFileMenuState();
  // The inputs are gathered once, so the enable mask and the undo texts agree on whether the
  // notepad has the focus.
  const EditMenuInputs edit = GatherEditMenuInputs();
  ApplyEditMenuMask(ComputeEditMenuMask(edit));
  UpdateEditUndoTexts(edit.notepadTextFocused);
  UpdateSubmenuState();
  MarkWindowMenuItems();
  CheckWindowsMenuItems();
  DisableCommandlessMenuItems();
  HideReservedMenuItems();
  for (MenuRef menu : {gFileMenu, gEditMenu, gTransformMenu, gViewMenu, gToolsMenu, gOptionsMenu}) TidyMenuSeparators(menu);
}

void SetMenuItemTextFromList(MenuRef menu, int16_t item, int16_t offText, int16_t onText, bool state) {
  if (!menu) return;
  Str255 text;
  GetIndString(text, kWindowTextList, state ? onText : offText);
  // An empty string from the list leaves the item's current text in place.
  if (text[0]) SetMenuItemText(menu, MenuItemIndex(item), text);
}

void InstallWindowMenuHooks() {
  gWindowMenuHooks.updateMenuState = UpdateMenuState;
  gWindowMenuHooks.markWindowMenuItems = MarkWindowMenuItems;
}
