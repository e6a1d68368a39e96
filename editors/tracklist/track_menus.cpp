// The track contextual menu (195): its submenus, which items it offers on which row, and what
// a choice does.
#include "editors/tracklist/track_menus.h"

#include "editing/edit_commands.h"
#include "editors/tracklist/track_menu_hooks.h"
#include "mixer/destinations/destination_items.h"
#include "platform/events/classic_events.h"
#include "platform/memory/memory.h"
#include "platform/resources/resource_manager.h"
#include "base/resource_files.h"
#include "base/undo_edit_menu.h"
#include "toolkit/windows/menu_building.h"
#include "toolkit/windows/menu_ids.h"
#include "toolkit/windows/window_menu_hooks.h"
#include "song/events/utility_event_selection.h"
#include "song/instruments/instrument_table.h"
#include "song/instruments/processor_chain_hooks.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/model/utility_track_access.h"
#include "song/model/window_redraw.h"
#include "sequencer/transport/song_modes.h"

namespace {

// Menu 86's item 5 is dispatched for the track command item.
constexpr int16_t kTrackCommandsMenuId = 86;
constexpr int16_t kProcessTracksItem = 5;     // menu 86: the plug-in command over the tracks
constexpr int16_t kWindowMixerItem = 18;      // Window menu: the mixer
constexpr int16_t kWindowInstrumentsItem = 10;  // Window menu: the instrument window
constexpr int16_t kFadeoutText = 1;           // STR# 166 item 1
constexpr MenuItemIndex kEditTrackOpsItem = 15, kEditAudioItem = 13;
constexpr MenuItemIndex kEditDeleteTracksItem = 9, kEditElevenItem = 11;
constexpr int16_t kArpNoneItem = 1, kArpFirstSlotItem = 3;
// Stored when no slot is set; any slot above 7 checks the "none" item.
constexpr uint8_t kNoArpSlot = 255;

void EnableItem(MenuRef menu, MenuItemIndex item, bool on) {
  if (on) EnableMenuItem(menu, item);
  else DisableMenuItem(menu, item);
}

// The Edit menu, brought up to date, gives items 9 and 11's state and items 13 and 15's texts.
bool EditItemEnabled(MenuItemIndex item) { return gEditMenu && IsMenuItemEnabled(gEditMenu, item); }

// The submenu goes into the menu list as hierarchical only when no menu with its id is installed
// yet, and only then can its id be linked.
void AttachSubmenu(MenuRef menu, MenuItemIndex item, MenuRef sub) {
  if (!menu || !sub) return;
  if (!GetMenuHandle(GetMenuID(sub))) InsertMenu(sub, hierMenu);
  SetMenuItemHierarchicalID(menu, item, GetMenuID(sub));
}

// The program's submenu `id` (inserted by the menu bar) parents a new item with the text of
// Edit item `editItem`; 0 when there is no such text.
int16_t AppendProgramSubmenu(MenuRef menu, MenuItemIndex editItem, int16_t id) {
  // Zero-filled, so without an Edit menu the text stays empty and no item is appended.
  Str255 text{};
  if (gEditMenu) GetMenuItemText(gEditMenu, editItem, text);
  MenuRef sub = GetMenuHandle(id);
  // Returning 0 tells the caller that nothing was appended.
  if (text[0] == 0 || !sub) return 0;
  int16_t item = int16_t(AppendMenuItemLiteral(menu, text));
  SetMenuItemHierarchicalID(menu, MenuItemIndex(item), id);
  return item;
}

// A run-time menu with an empty title.
MenuRef NewRunTimeMenu(int16_t id) { return NewMenu(id, reinterpret_cast<const unsigned char*>("\0")); }

void BuildArpSubmenu(TrackContextMenus* m) {
  m->arp = GetMenu(kArpSlotMenuId);
  if (!m->arp || !gCurrentTrack) return;
  uint8_t slot = gCurrentTrack[kTrackArpeggiatorSlot];
  // Slots 0..7 check items 3..10; for example, slot 2 checks item 5. Any other value checks item
  // 1.
  CheckMenuItem(m->arp, MenuItemIndex(slot <= 7 ? slot + kArpFirstSlotItem : kArpNoneItem), true);
  AttachSubmenu(m->menu, kTrackItemArpeggiator, m->arp);
}

void EnableRowItems(TrackContextMenus* m) {
  const bool track = IsTrackRowKind(m->rowKind), master = IsMasterRowKind(m->rowKind);
  // Items 10 and 7 follow Edit items 9 and 11, which updateMenuState refreshed just before this
  // runs.
  EnableItem(m->menu, kTrackItemDeleteTracks, EditItemEnabled(kEditDeleteTracksItem));
  EnableItem(m->menu, kTrackItemEditEleven, EditItemEnabled(kEditElevenItem));
  EnableItem(m->menu, kTrackItemArpeggiator, track);
  EnableItem(m->menu, kTrackItemRename, track);
  // On the master row, item 4 becomes the fade-out item, enabled only with a time selection, and
  // item 13 is disabled.
  if (master) {
    Str255 text;
    GetIndString(text, kChannelModeTexts, kFadeoutText);
    SetMenuItemText(m->menu, kTrackItemRename, text);
    EnableItem(m->menu, kTrackItemRename, HasTimeSelection());
    DisableMenuItem(m->menu, kTrackItemShowStrips);
  } else if (track) {
    // On track rows item 13 is removed, so every later item moves up by one; the flag lets
    // ResourceItem map choices back.
    DeleteMenuItem(m->menu, kTrackItemShowStrips);
    m->removedShowStrips = true;
  }
}

// The item number as the resource holds it (item 13 may have been removed).
int16_t ResourceItem(const TrackContextMenus* m, int16_t item) {
  // With item 13 removed, a reported 15 maps to resource item 16, which is Copy.
  return m->removedShowStrips && item >= kTrackItemShowStrips ? int16_t(item + 1) : item;
}

OSStatus Dispatch(int16_t menuId, int16_t item) {
  // Without a hook, nothing happens and noErr is returned.
  return gTrackMenuHooks.dispatchMenuCommand ? gTrackMenuHooks.dispatchMenuCommand(menuId, item) : OSStatus(noErr);
}

int16_t HandleMainChoice(TrackContextMenus* m, int16_t item) {
  // Checked before the resource mapping, because the appended items lie past the resource's items
  // and only open their submenus.
  if (item == m->trackOpsItem || item == m->audioItem) return 0;  // the parents of submenus
  switch (ResourceItem(m, item)) {
    case kTrackItemRename:
      // Returns 1 only on a track row, so that the caller edits the name. On aux-bus rows the item
      // does nothing.
      if (IsTrackRowKind(m->rowKind)) return 1;
      if (IsMasterRowKind(m->rowKind)) RunMasterFadeout();
      return 0;
    case kTrackItemCommand: Dispatch(kTrackCommandsMenuId, kProcessTracksItem); return 0;
    case kTrackItemEditEleven: DoEditMenuItem(int16_t(kEditElevenItem)); return 0;
    // These items act as Edit menu items 8, 9, 4, 5 and 7.
    case kTrackItemClear: DoEditMenuItem(8); return 0;
    case kTrackItemDeleteTracks: DoEditMenuItem(9); return 0;
    case kTrackItemShowMixer: Dispatch(kWindowMenuId, kWindowMixerItem); return 0;
    case kTrackItemShowStrips: Dispatch(kWindowMenuId, kWindowInstrumentsItem); return 0;
    case kTrackItemCut: DoEditMenuItem(4); return 0;
    case kTrackItemCopy: DoEditMenuItem(5); return 0;
    case kTrackItemPaste: DoEditMenuItem(7); return 0;
    default: return 0;
  }
}

void DisposeBuiltMenu(MenuRef menu) {
  if (!menu) return;
  MenuID id = GetMenuID(menu);
  // Removed from the menu list only if this very menu is installed under its id, so another menu
  // with that id stays.
  if (GetMenuHandle(id) == menu) DeleteMenu(id);
  DisposeMenu(menu);
}

}  // namespace

// A rowKind of 0 or less is a track row; above the aux-bus count it is the master row; anything
// between is an aux-bus row.
bool IsTrackRowKind(int16_t rowKind) { return rowKind <= 0; }
bool IsMasterRowKind(int16_t rowKind) { return rowKind > gAuxBusCount; }

bool BuildTrackContextMenus(int16_t rowKind, TrackContextMenus* m) {
  *m = TrackContextMenus{};
  m->rowKind = rowKind;
  m->menu = GetMenu(kTrackContextMenuId);
  if (!m->menu) return false;
  // The Edit menu's state must be current before EnableRowItems reads items 9 and 11.
  if (gWindowMenuHooks.updateMenuState) gWindowMenuHooks.updateMenuState();
  m->goTo = BuildTrackOutputMenu(&m->goToItems, kTrackGoToMenuId, 0);
  m->outputs = NewRunTimeMenu(kTrackOutputListMenuId);
  AppendInstrumentPopUpItems(m->outputs);
  AttachSubmenu(m->menu, kTrackItemOutput, m->outputs);
  AttachSubmenu(m->menu, kTrackItemGoTo, m->goTo);
  EnableRowItems(m);
  // Appended after EnableRowItems has removed item 13. The audio item is added only when the song
  // allows step input.
  m->trackOpsItem = AppendProgramSubmenu(m->menu, kEditTrackOpsItem, kTrackOpsMenuId);
  if (DoesSongAllowStepInput()) m->audioItem = AppendProgramSubmenu(m->menu, kEditAudioItem, kAudioProcessingMenuId);
  if (IsTrackRowKind(rowKind)) BuildArpSubmenu(m);
  return true;
}

int16_t HandleTrackContextChoice(TrackContextMenus* m, int16_t menuId, int16_t item) {
  // An item of 0 or less means nothing was chosen.
  if (item <= 0) return 0;
  switch (menuId) {
    case kTrackContextMenuId: return HandleMainChoice(m, item);
    case kArpSlotMenuId: SetTrackArpSlotFromItem(item); return 0;
    case kTrackGoToMenuId: GoToDestinationItem(m->goToItems, item); return 0;
    // Output-list items count from 1; pop-up items count from 0.
    case kTrackOutputListMenuId: ChooseTrackInstrument(item - 1); return 0;
    case kTrackOpsMenuId: DoTrackOpsMenuItem(item); return 0;
    // Menu 85 and any unknown menu go to the program's dispatch.
    default: Dispatch(menuId, item); return 0;  // 85 and any other menu
  }
}

void DisposeTrackContextMenus(TrackContextMenus* m) {
  // Submenus are disposed before menu 195; null entries are skipped.
  for (MenuRef menu : {m->goTo, m->outputs, m->arp, m->menu}) DisposeBuiltMenu(menu);
  if (m->goToItems) DisposeHandle(m->goToItems);
  *m = TrackContextMenus{};
  // The application's resource file becomes current again after the menus are released.
  UseAppResFile();
}

int16_t RunRegionContextMenu(int16_t rowKind) {
  TrackContextMenus m;
  if (!BuildTrackContextMenus(rowKind, &m)) return 0;
  Point where{};
  GetGlobalMouse(&where);
  UInt32 selection = 0;
  MenuID menuId = 0;
  MenuItemIndex item = 0;
  int16_t result = 0;
  // Only a successful selection is acted on; the menus are disposed either way.
  if (ContextualMenuSelect(m.menu, where, false, kCMHelpItemNoHelp, nullptr, nullptr, &selection, &menuId, &item) == noErr)
    result = HandleTrackContextChoice(&m, int16_t(menuId), int16_t(item));
  DisposeTrackContextMenus(&m);
  return result;
}

void SetTrackArpSlotFromItem(int16_t item) {
  if (!gCurrentTrack) return;
  int32_t n = item - kArpFirstSlotItem;
  // Item 1 gives n = -2 and so no slot; item 5 gives slot 2.
  uint8_t slot = n >= 0 && n <= 7 ? uint8_t(n) : kNoArpSlot;
  // The processors are reset and the song marked modified only on a real change.
  if (gCurrentTrack[kTrackArpeggiatorSlot] != slot) {
    gCurrentTrack[kTrackArpeggiatorSlot] = slot;
    ResetRealtimeProcessors();
    SetSongModified();
  }
  // The arpeggiator's slot is selected even when unchanged, but not for "none".
  if (slot <= 7 && gTrackMenuHooks.selectArpSlot) gTrackMenuHooks.selectArpSlot(slot, false);
  InvalidateTrackWindow();
}
