// The track list's menus: the track contextual menu (menu 195) with its go-to and output
// submenus, the instrument pop-up of a track's name cell and the device-channel menu of its
// channel column. The pane headers of the main editor open the same menus.
#pragma once

#include <cstdint>

#include "platform/memory/mac_types.h"
#include "platform/menus/menus.h"

// --- the track contextual menu (195) -------------------------------------------------------

constexpr int16_t kTrackContextMenuId = 195;
constexpr int16_t kArpSlotMenuId = 204;
constexpr int16_t kTrackOpsMenuId = 69;
constexpr int16_t kAudioProcessingMenuId = 85;
// The go-to menu of the track's destinations and the output list.
constexpr int16_t kTrackGoToMenuId = 31923;
constexpr int16_t kTrackOutputListMenuId = 31924;

// Items of menu 195 as the resource holds them.
enum : int16_t {
  kTrackItemOutput = 1,      // submenu 31924
  kTrackItemGoTo = 2,        // submenu 31923
  kTrackItemArpeggiator = 3, // submenu 204 (track rows)
  kTrackItemRename = 4,      // "Add Fadeout Automation" on the master row
  kTrackItemCommand = 5,
  kTrackItemEditEleven = 7,  // follows Edit item 11
  kTrackItemClear = 9,
  kTrackItemDeleteTracks = 10,
  kTrackItemShowMixer = 12,
  kTrackItemShowStrips = 13, // aux-bus rows only (removed on track rows)
  kTrackItemCut = 15,
  kTrackItemCopy = 16,
  kTrackItemPaste = 17,
};

// The row a menu opens on: 0 a track row, 1..gAuxBusCount an aux-bus row (the pane's slot),
// beyond the aux busses the master row.
bool IsTrackRowKind(int16_t rowKind);
bool IsMasterRowKind(int16_t rowKind);

// Menu 195 and what was built for it, kept until the choice has been acted on.
struct TrackContextMenus {
  MenuRef menu = nullptr, goTo = nullptr, outputs = nullptr, arp = nullptr;
  Handle goToItems = Handle();
  int16_t rowKind = 0;
  bool removedShowStrips = false;  // item 13 was removed: later items moved up by one
  int16_t trackOpsItem = 0;        // the appended items (0: not appended)
  int16_t audioItem = 0;
};

// Builds menu 195 for a row of the given kind: submenus, enabled items, the master row's
// fade-out item, the appended track-operations and audio-processing items and the
// arpeggiator slots. False when menu 195 is missing.
bool BuildTrackContextMenus(int16_t rowKind, TrackContextMenus* menus);
// Acts on a choice (menu id and item as the menu reports them); 1 when the rename item was
// chosen on a track row, else 0.
int16_t HandleTrackContextChoice(TrackContextMenus* menus, int16_t menuId, int16_t item);
// Deletes and disposes every menu built and frees the destination items.
void DisposeTrackContextMenus(TrackContextMenus* menus);

// The track contextual menu at the mouse for a row of the given kind; 1 when its rename item
// was chosen on a track row (the caller then edits the name in place), else 0.
int16_t RunRegionContextMenu(int16_t rowKind);

// The master row's "Add Fadeout Automation": the master level in force at the start of the
// time selection (127 without one) is written at tick 1 and the automation value dialog opens
// on the master-volume lane with a ramp starting at that level.
void RunMasterFadeout();
// The master level at a tick: the conductor map's master volume there, 127 when it holds none.
int32_t GetMasterLevelAt(uint32_t tick);

// The real-time arpeggiator slot of the current track from menu 204's item (item 1: none,
// items 3..10: slots 0..7); the processors are reset when it changed.
void SetTrackArpSlotFromItem(int16_t item);

// --- the go-to menu of a track's destinations ----------------------------------------------

enum : int32_t {
  kGoToPaneInstrument = 1,  // the current pane's instrument instead of the track's
  kGoToJukebox = 2,         // the jukebox's instrument instead of the track's
};
// A new menu `menuId` listing the current track's destinations as destination items (their
// handle in *items, null when none): an instrument track's instruments with their inserts and
// aux busses, an audio track's output bus and its inserts with the busses they send to.
MenuRef BuildTrackOutputMenu(Handle* items, MenuID menuId, int32_t flags);

// --- the instrument pop-up of the name cell ------------------------------------------------

// The pop-up's items, counted from 0: the output device, then the instruments with a
// separator before the seventeenth and at the end (fewer than 18), then the new-instrument
// item. Each names what its choice does.
struct InstrumentPopUpItem {
  enum Kind : uint8_t { kOutputDevice, kInstrument, kSeparator, kNewInstrument } kind;
  int32_t instrument;  // kInstrument: its index
};
int32_t CountInstrumentPopUpItems();
InstrumentPopUpItem GetInstrumentPopUpItem(int32_t item);
// Rows per column: with more than 99 instruments (screen height - 120) / 10 in 17..50, else
// the pop-up's default.
uint32_t InstrumentPopUpRows(int32_t instruments, int32_t screenHeight);
// Appends the items' texts to a menu (the output list of menu 195).
void AppendInstrumentPopUpItems(MenuRef menu);
// Acts on item `item` (from 0) for the current track, as one undoable step; the item of what
// the track plays already changes nothing.
void ChooseTrackInstrument(int32_t item);
// The instrument pop-up of a track over its name cell.
void RunTrackInstrumentPopUp(int16_t track, const Rect* cell);
// The current track's own output dialog, opened at the cell (local); nothing on a track that
// plays an instrument.
void RunTrackOwnOutputDialog(const Rect* cell);

// --- the device-channel menu of column 6 ---------------------------------------------------

constexpr int16_t kChannelModeTexts = 166;
// The track's mode byte (+59): kTrackOwnChannelFlag and the channel mode (song_layout.h).

// What the menu's items are, counted from 0.
struct DeviceChannelLayout {
  int32_t pairs = 0;         // device pairs listed (three items each, after the three modes)
  int32_t ownFirst = -1;     // the first own-channel item, -1 none
  int32_t noneItem = -1;     // the item before the separator, -1 none
  int32_t firstEndpoint = -1;
  int32_t endpoints = 0;
  int32_t count = 0;
};
// The current track's channel mode (0..2) and whether it takes the device's own channel.
uint8_t GetTrackChannelMode();
bool TrackHasOwnChannel();
// The device kinds whose tracks may take the device's own channel.
bool DeviceHasOwnChannels(uint8_t deviceKind);
// The layout for `channels` device channels, a device of kind deviceKind, and an instrument
// track listing `endpoints` endpoints (-1: not an instrument track).
DeviceChannelLayout LayoutDeviceChannelMenu(int32_t channels, uint8_t deviceKind, int32_t endpoints);
// The checked item for the current track, -1 none.
int32_t CheckedDeviceChannelItem(const DeviceChannelLayout& layout);
// Stores choice `item` (from 0) into the current track.
void ChooseDeviceChannelItem(const DeviceChannelLayout& layout, int32_t item);
// The device-channel menu of a track over its channel cell.
void RunTrackDeviceChannelMenu(int16_t track, const Rect* cell);
