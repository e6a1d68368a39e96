/*
 * Dispatches every menu command. DispatchMenuCommand counts and records the command, maps plug-in
 * menu ids, and switches on the mapped id to this file's File handler or to the other subsystems'
 * handlers. It then resets the cursor and puts back the idle flag it took on entry. Ids the switch
 * does not list go to DispatchSubmenuCommand, whose own default answers not-handled, and File
 * items without a case here fall to HandleFileMenuMoreItems. InstallTrackMenuHooks hands the
 * dispatcher to the track list, so its menus take the same path.
 */
#include "application/menus/menu_dispatch.h"

#include "editors/tracklist/track_menu_hooks.h"
#include "mixer/outputs/midi_reset_menu.h"
#include "platform/quickdraw/cursors.h"
#include "application/app/app_entry.h"
#include "application/app/app_events.h"
#include "application/app/locator_memories.h"
#include "application/app/song_switch.h"
#include "application/app/startup.h"
#include "base/idle_flag.h"
#include "application/menus/alias_lists.h"
#include "application/menus/dialog_menu_commands.h"
#include "application/menus/menu_bar.h"
#include "application/menus/menu_commands.h"
#include "application/menus/menu_routes.h"
#include "application/menus/option_toggles.h"
#include "application/menus/window_menu_items.h"
#include "toolkit/windows/app_windows.h"
#include "toolkit/windows/context_help.h"
#include "toolkit/windows/window_sizing.h"
#include "song/documents/document_hooks.h"
#include "song/documents/import_commands.h"
#include "song/documents/open_dispatch.h"
#include "song/documents/save_commands.h"

uint32_t gMenuCommandCount = 0;
int32_t gLastMenuCommand = 0;

namespace {

// Each recent-file submenu passes its own alias list and a File item number: kFileOpenItem for
// songs, 12 for audio and 16 for imports. The answer is noErr whatever the choice does.
OSStatus HandleRecentMenu(AliasList* list, int16_t item, int16_t fileCommand) {
  HandleRecentFileMenu(list, item, fileCommand, true);
  return noErr;
}

// menuId has already been mapped, so a plug-in menu claimed as 95 reaches its route only through
// the default case. Locator memory items are 1-based: item 3 of the Store menu stores memory 2.
OSStatus DispatchByMenuId(int16_t menuId, int16_t item) {
  switch (menuId) {
    case kAppMenuId: return HandleAppMenu(item);
    case kFileMenuId: return HandleFileMenuAndScrollers(item);
    case kTransformMenuId: return HandleTransformMenuItem(item);
    case kViewMenuId: HandleViewOptionsMenu(item); return noErr;
    case kWindowMenuId: return HandleWindowMenu(item);
    case kHelpMenuId:
    case kSystemHelpMenuId: return HandleHelpMenu(item, 0, &gHelpPrefs);
    case kStoreMemoryMenuId: StoreOrRecallLocatorMemory(int16_t(item - 1), true); return noErr;
    case kRecallMemoryMenuId: StoreOrRecallLocatorMemory(int16_t(item - 1), false); return noErr;
    case kToolsMenuId: return HandleToolsMenuItem(item);
    case kOptionsMenuId: return HandleOptionsMenuItem(item);
    // The three editor display submenus share one handler, which is given the menu id to tell them
    // apart.
    case 70:
    case 72:
    case 79: HandleEditorDisplayMenu(menuId, item); return noErr;
    case kStyleMenuResId: return HandleStyleMenu(item);
    case kRecentSongsMenuId: return HandleRecentMenu(&gSongFileList, item, kFileOpenItem);
    case kRecentAudioMenuId: return HandleRecentMenu(&gMediaFileList, item, 12);
    case kMidiResetMenuId: HandleMidiResetMenu(item); return noErr;
    case kRecentImportsMenuId: return HandleRecentMenu(&gImportFileList, item, 16);
    default: return DispatchSubmenuCommand(menuId, item);
  }
}

// Close takes the front window; when that is the floating info panel (the transport), the
// visible window behind it goes instead, so that the panel is never closed by the key.
WindowRef WindowToClose() {
  // The front window is kept unless it is the info panel and that panel floats. Only then is the
  // first visible window behind it taken. When no window behind is visible the answer is null, and
  // Close does nothing.
  WindowRef front = FrontWindow();
  if (!front || front != GetAppWindowRef(GetWindowForKind(kInfoPanelWindowKind)) || !IsFloatingWindow(front))
    return front;
  for (WindowRef w = GetNextWindow(front); w; w = GetNextWindow(w))
    if (IsWindowVisible(w)) return w;
  return nullptr;
}

}  // namespace

// The event list's scrollers are updated even when the File command failed or was not handled, and
// the File result is passed on unchanged.
OSStatus HandleFileMenuAndScrollers(int16_t item) {
  OSStatus result = HandleFileMenu(item);
  UpdateWindowScrollers(GetWindowForKind(kEventListKind));
  return result;
}

OSStatus HandleFileMenu(int16_t item) {
  switch (item) {
    case kFileNewItem:
      // A new workspace starts only when AskToSaveChanges answers 0; any other answer leaves the
      // current song as it is.
      if (AskToSaveChanges(kNewCommand) == 0) StartNewSongWorkspace(1);
      return noErr;
    case kFileOpenItem:
      // The open dialog, then the open dispatch; a cancel opens nothing. What opened becomes
      // the current song: its windows, titles among them, are brought up to it.
      if (RunOpenCommand() != userCanceledErr) RefreshAfterSongSwitch(1);
      return noErr;
    case kFileCloseItem:
      if (WindowRef front = WindowToClose()) CloseAppWindow(front);
      return noErr;
    case kFileSaveItem: RunSaveCommand(); return noErr;
    case kFileSaveAsItem: RunSaveAsCommand(); return noErr;
    case kFileSaveCopyItem: RunSaveCopyCommand(); return noErr;
    case kFileRevertItem:
      // Only a revert that succeeds refreshes the windows, whereas opening media refreshes
      // whatever RunOpenAnyFileCommand did.
      if (RunRevertCommand() == noErr) RefreshAfterSongSwitch(0);
      return noErr;
    case kFileOpenMediaItem:
      RunOpenAnyFileCommand();
      RefreshAfterSongSwitch(0);
      return noErr;
    case kFileImportMidiItem: RunImportMidiFileCommand(); return noErr;
    case kFileImportSysExItem: RunImportSysExDumpCommand(); return noErr;
    case kFileImportLyricsItem: RunImportLyricsCommand(); return noErr;
    case kFileQuitItem:
      // The flag is cleared first, so an earlier quit request cannot survive a refused save
      // question; only an answer of 0 sets it.
      gQuitFlag = 0;
      if (AskToSaveChanges(kQuitCommand) == 0) gQuitFlag = 1;
      return noErr;
    default:
      return HandleFileMenuMoreItems(item);
  }
}

OSStatus DispatchMenuCommand(int16_t menuId, int16_t item) {
  // The idle flag is taken before the handler runs and restored after it, whatever the handler did
  // with it in between.
  uint8_t idle = TakeIdleFlag();
  ++gMenuCommandCount;
  // The original id is recorded, before mapping. Going through uint16_t keeps a negative id's sign
  // bits out of the item half: menu 128, item 7 gives 0x00800007, and menu -1, item 7 gives
  // 0xFFFF0007.
  gLastMenuCommand = int32_t(uint32_t(uint16_t(menuId)) << 16 | uint16_t(item));
  OSStatus result = DispatchByMenuId(MapDispatchMenuId(menuId), item);
  // The cursor is reset after every command, whichever cursor a handler left set.
  InitCursor();
  SetIdleFlag(idle);
  return result;
}

void InstallTrackMenuHooks() { gTrackMenuHooks.dispatchMenuCommand = DispatchMenuCommand; }
