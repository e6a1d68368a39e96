// The track list's menus: which items the track contextual menu offers on each kind of row,
// where its choices go, the go-to menu of a track's destinations, the instrument pop-up's
// items and choice, and the device-channel menu's items and stores.
#include <gtest/gtest.h>

#include <cstring>

#include <string>
#include <vector>

#include "editors/tracklist/track_menu_hooks.h"
#include "editors/tracklist/track_menus.h"
#include "base/undo_edit_menu.h"
#include "toolkit/dialogs/drawn_popups.h"
#include "toolkit/windows/window_menu_hooks.h"
#include "song/events/time_selection.h"
#include "song/instruments/processor_chain_hooks.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/model/utility_track_access.h"
#include "song/undo/undo_exchange.h"
#include "song/undo/undo_ring.h"
#include "tests/mixer/mixer_menu_fixture.h"

namespace {

std::vector<std::pair<int, int>> gDispatched;

// Each test runs with the dispatch hook swapped for a recorder, a fresh Edit menu loaded from
// resource 429, and the Track Operations menu installed as a submenu; TearDown undoes these in
// reverse order and restores the saved hook tables.
class TrackMenusTest : public MixerMenuTest {
 protected:
  void SetUp() override {
    MixerMenuTest::SetUp();
    // Both hook tables are copied whole so TearDown can put back whatever the base fixture
    // installed, whichever fields this fixture overwrites.
    hooks_ = gTrackMenuHooks;
    menuHooks_ = gWindowMenuHooks;
    gWindowMenuHooks.updateMenuState = nullptr;  // the Edit menu's items stay as each case sets them
    gDispatched.clear();
    // The lambda captures nothing, so it can stand as a plain function pointer in the hook table;
    // it records the pair instead of running the command, so a choice the menu handles itself
    // leaves gDispatched empty.
    gTrackMenuHooks.dispatchMenuCommand = [](int16_t menu, int16_t item) -> OSStatus {
      gDispatched.push_back({menu, item});
      return noErr;
    };
    // The Edit menu is replaced by a fresh copy so the cases can enable and disable its item 9
    // freely; the saved menu goes back in TearDown after the copy is disposed.
    savedEdit_ = gEditMenu;
    gEditMenu = GetMenu(kEditMenuItemsId);
    ASSERT_NE(nullptr, gEditMenu);
    trackOps_ = GetMenu(kTrackOpsMenuId);
    // Inserted as a hierarchical menu so the context menu's Track Operations item can name it as
    // its submenu; TearDown deletes it from the menu list before disposing of it, so the list
    // never holds a freed menu.
    InsertMenu(trackOps_, hierMenu);
    // Every test starts on track 0 with an empty time selection; cases that need a selection or
    // another track set it themselves.
    SetCurrentTrackIndex(0);
    gTimeSelection = TimeSelection{};
  }
  void TearDown() override {
    DeleteMenu(kTrackOpsMenuId);
    DisposeMenu(trackOps_);
    DisposeMenu(gEditMenu);
    gEditMenu = savedEdit_;
    gTrackMenuHooks = hooks_;
    gWindowMenuHooks = menuHooks_;
    MixerMenuTest::TearDown();
  }
  // The resource id loaded as the Edit menu in SetUp.
  static constexpr int16_t kEditMenuItemsId = 429;
  TrackMenuHooks hooks_;
  WindowMenuHooks menuHooks_{};
  MenuRef savedEdit_ = nullptr, trackOps_ = nullptr;
};

// Start and end are both tick 100 for an empty selection and 100 to 500 for a 400-tick one; the
// first two rows differ only in Edit item 9 and the selection, and Delete Tracks follows item 9;
// on the master row the rename item reads Add Fadeout Automation and is enabled only with a
// selection.
TEST_F(TrackMenusTest, EachRowOffersItsOwnItems) {
  struct Case {
    const char* row;
    int16_t rowKind;
    bool selection, editDeleteOn;
    bool arpOn, renameOn;
    std::string renameText;
    bool showStripsPresent, showStripsOn;
    bool deleteOn;
  } cases[] = {
      {"track", 0, false, true, true, true, "Rename Track", false, false, true},
      {"track, Delete Tracks off", 0, true, false, true, true, "Rename Track", false, false, false},
      {"aux bus", 1, false, true, false, false, "Rename Track", true, true, true},
      {"master, no selection", 3, false, true, false, false, "Add Fadeout Automation", true, false, true},
      {"master, a selection", 3, true, true, false, true, "Add Fadeout Automation", true, false, true},
  };
  for (const Case& c : cases) {
    gTimeSelection.start.tick = 100;
    gTimeSelection.end.tick = c.selection ? 500 : 100;
    if (c.editDeleteOn) EnableMenuItem(gEditMenu, 9);
    else DisableMenuItem(gEditMenu, 9);
    TrackContextMenus m;
    ASSERT_TRUE(BuildTrackContextMenus(c.rowKind, &m)) << c.row;
    EXPECT_EQ(c.arpOn, IsMenuItemEnabled(m.menu, kTrackItemArpeggiator)) << c.row;
    EXPECT_EQ(c.renameOn, IsMenuItemEnabled(m.menu, kTrackItemRename)) << c.row;
    EXPECT_EQ(c.renameText, ItemText(m.menu, kTrackItemRename)) << c.row;
    EXPECT_EQ(c.deleteOn, IsMenuItemEnabled(m.menu, kTrackItemDeleteTracks)) << c.row;
    EXPECT_EQ(c.showStripsPresent, ItemText(m.menu, kTrackItemShowStrips) == "Show Instruments") << c.row;
    // Only checked when the row has a Show Instruments item; elsewhere the item at that index is
    // something else.
    if (c.showStripsPresent) { EXPECT_EQ(c.showStripsOn, IsMenuItemEnabled(m.menu, kTrackItemShowStrips)) << c.row; }
    // The Edit menu's track operations item parents menu 69 here too.
    ASSERT_GT(m.trackOpsItem, 0) << c.row;
    EXPECT_EQ("Track Operations", ItemText(m.menu, MenuItemIndex(m.trackOpsItem))) << c.row;
    MenuID sub = 0;
    GetMenuItemHierarchicalID(m.menu, MenuItemIndex(m.trackOpsItem), &sub);
    EXPECT_EQ(kTrackOpsMenuId, sub) << c.row;
    DisposeTrackContextMenus(&m);
  }
}

// Item 13 is gone on a track row: the items below it keep their commands.
TEST_F(TrackMenusTest, ChoicesReachTheirCommandsWhateverTheRow) {
  // result is the handler's return: a rename on a track row returns 1 and dispatches nothing,
  // while on an aux bus row it returns 0, also with nothing dispatched.
  struct Case {
    int16_t rowKind, item;
    std::vector<std::pair<int, int>> dispatched;
    int16_t result;
  } cases[] = {
      {0, kTrackItemShowMixer, {{435, 18}}, 0},
      {0, kTrackItemShowStrips, {}, 0},  // the separator that moved up
      {1, kTrackItemShowStrips, {{435, 10}}, 0},
      {0, kTrackItemCommand, {{86, 5}}, 0},
      {0, kTrackItemRename, {}, 1},
      {1, kTrackItemRename, {}, 0},
  };
  for (const Case& c : cases) {
    gDispatched.clear();
    TrackContextMenus m;
    ASSERT_TRUE(BuildTrackContextMenus(c.rowKind, &m));
    EXPECT_EQ(c.result, HandleTrackContextChoice(&m, kTrackContextMenuId, c.item)) << c.rowKind << "/" << c.item;
    EXPECT_EQ(c.dispatched, gDispatched) << c.rowKind << "/" << c.item;
    DisposeTrackContextMenus(&m);
  }
  // Choices from submenus: item 4 of the audio processing menu is dispatched as menu 85 item 4,
  // and a choice from menu 92 goes on unchanged.
  gDispatched.clear();
  TrackContextMenus m;
  ASSERT_TRUE(BuildTrackContextMenus(0, &m));
  HandleTrackContextChoice(&m, kAudioProcessingMenuId, 4);
  HandleTrackContextChoice(&m, 92, 1);
  EXPECT_EQ((std::vector<std::pair<int, int>>{{85, 4}, {92, 1}}), gDispatched);
  DisposeTrackContextMenus(&m);
}

// Slot 3 checks item 6 and item 10 sets slot 7, so an item stands for the slot three below it;
// item 1 and item 11 both store 255, and a stored 255 checks item 1.
TEST_F(TrackMenusTest, TheArpeggiatorSubmenuChecksAndSetsTheTracksSlot) {
  gCurrentTrack[kTrackArpeggiatorSlot] = 3;
  TrackContextMenus m;
  ASSERT_TRUE(BuildTrackContextMenus(0, &m));
  EXPECT_TRUE(Checked(m.arp, 6));
  EXPECT_FALSE(Checked(m.arp, 1));
  DisposeTrackContextMenus(&m);
  struct Case {
    int16_t item;
    uint8_t slot;
  } cases[] = {{10, 7}, {3, 0}, {1, 255}, {11, 255}};
  for (const Case& c : cases) {
    HandleTrackContextChoice(&m, kArpSlotMenuId, c.item);
    EXPECT_EQ(c.slot, gCurrentTrack[kTrackArpeggiatorSlot]) << c.item;
  }
  gCurrentTrack[kTrackArpeggiatorSlot] = 255;
  ASSERT_TRUE(BuildTrackContextMenus(0, &m));
  EXPECT_TRUE(Checked(m.arp, 1));
  DisposeTrackContextMenus(&m);
}

// A track that plays instrument 0 on two channels and instrument 2 on a third lists each
// once, with the aux bus instrument 2 sends to.
TEST_F(TrackMenusTest, TheGoToMenuListsEachInstrumentOnceWithItsBusses) {
  // Track 0 plays instrument 0; with three channels the two extra entries are filled by hand:
  // instrument 0 again, then 2 << 8, which big-endian puts 2 in the entry's first byte.
  PlayInstrument(0, 0);
  gCurrentTrack[kTrackChannelCount] = 3;
  WriteU16BE(gCurrentTrack + kTrackInstruments + 2, 0);
  WriteU16BE(gCurrentTrack + kTrackInstruments + 4, 2 << 8);
  // Instrument 2 sends to aux bus 1, so the bus is listed straight after that instrument.
  SendLevel(2, 1, 100);
  Handle items;
  MenuRef menu = BuildTrackOutputMenu(&items, kTrackGoToMenuId, 0);
  ASSERT_NE(nullptr, menu);
  std::vector<std::pair<int32_t, int32_t>> got;
  for (int32_t k = 1; k <= CountDestinationItems(items); ++k)
    got.push_back({GetDestinationKind(GetDestinationItem(items, k)), GetDestinationIndex(GetDestinationItem(items, k))});
  std::vector<std::pair<int32_t, int32_t>> want{{kDestInstrument, 0}, {kDestInstrument, 2}, {kDestAuxBus, 1}, {kDestInstrument, 4}};
  EXPECT_EQ(want, got);
  EXPECT_EQ(int32_t(CountMenuItems(menu)), CountDestinationItems(items)) << "item k is record k - 1";
  DisposeHandle(items);
  DisposeMenu(menu);
  SetCurrentTrackIndex(1);  // a MIDI track of its own output goes nowhere
  menu = BuildTrackOutputMenu(&items, kTrackGoToMenuId, 0);
  EXPECT_EQ(0, CountMenuItems(menu));
  // With no destinations the menu is empty and no item records are made at all, so items comes
  // back null rather than as an empty handle.
  EXPECT_EQ(nullptr, items);
  DisposeMenu(menu);
}

// Item 0 is the output device; up to 16 instruments take items 1 to n, then a separator and New
// Instrument, so 3 give 6 items and 16 give 19; with 17 the 17th sits alone between separators at
// 17 and 19, and with 18 the two extras run to item 19 and New follows at 20.
TEST_F(TrackMenusTest, TheInstrumentPopUpPlacesItsSeparatorsByTheInstrumentCount) {
  using K = InstrumentPopUpItem;
  struct Case {
    int32_t instruments;
    int32_t count;
    std::vector<std::pair<int32_t, K::Kind>> at;  // item, kind
  } cases[] = {
      {3, 6, {{0, K::kOutputDevice}, {3, K::kInstrument}, {4, K::kSeparator}, {5, K::kNewInstrument}}},
      {16, 19, {{16, K::kInstrument}, {17, K::kSeparator}, {18, K::kNewInstrument}}},
      {17, 21, {{16, K::kInstrument}, {17, K::kSeparator}, {18, K::kInstrument}, {19, K::kSeparator}}},
      {18, 21, {{17, K::kSeparator}, {19, K::kInstrument}, {20, K::kNewInstrument}}},
  };
  // gInstrumentCount is global, so it is saved and put back before the row checks.
  int32_t saved = gInstrumentCount;
  for (const Case& c : cases) {
    gInstrumentCount = c.instruments;
    EXPECT_EQ(c.count, CountInstrumentPopUpItems()) << c.instruments;
    for (auto [item, kind] : c.at) EXPECT_EQ(kind, GetInstrumentPopUpItem(item).kind) << c.instruments << ": " << item;
  }
  gInstrumentCount = 18;
  EXPECT_EQ(17, GetInstrumentPopUpItem(19).instrument) << "the last instrument after the separator";
  gInstrumentCount = saved;
  struct Rows {
    int32_t instruments, screen;
    uint32_t rows;
  } rows[] = {{99, 768, kDefaultPopUpRows}, {100, 768, 50}, {100, 400, 28}, {100, 200, 17}};
  for (const Rows& r : rows) EXPECT_EQ(r.rows, InstrumentPopUpRows(r.instruments, r.screen)) << r.instruments << "/" << r.screen;
}

TEST_F(TrackMenusTest, ChoosingAnInstrumentAssignsItUndoablyAndTheDeviceItemFreesTheTrack) {
  SetCurrentTrackIndex(1);
  // Item 3 is instrument index 2, since item 0 is the device row; the track's type is then taken
  // from that instrument's record.
  ChooseTrackInstrument(3);  // the third instrument
  EXPECT_TRUE(gCurrentTrack[kTrackFlags] & kTrackFlagPlaysInstrument);
  EXPECT_EQ(2, GetTrackInstrument(gCurrentTrack, 0));
  EXPECT_EQ(GetInstrumentRecord(2)[kInstDeviceKinds], gCurrentTrack[kTrackType]);
  // Item 0 frees the track, so undo below reverts only this last choice and the instrument comes
  // back.
  ChooseTrackInstrument(0);
  EXPECT_FALSE(gCurrentTrack[kTrackFlags] & kTrackFlagPlaysInstrument);
  ASSERT_TRUE(CanUndo());
  ASSERT_EQ(noErr, UndoLastEdit());
  // The track is selected again after undo before its bytes are read.
  SetCurrentTrackIndex(1);
  EXPECT_TRUE(gCurrentTrack[kTrackFlags] & kTrackFlagPlaysInstrument) << "undo gives the instrument back";
  EXPECT_EQ(2, GetTrackInstrument(gCurrentTrack, 0));
}

// The row of what the track plays (the one a pop-up opens under the pointer, which a click
// without a move chooses) leaves the track, the song and the undo ring as they were; the
// rows of anything else still change the track.
TEST_F(TrackMenusTest, ChoosingWhatTheTrackPlaysAlreadyChangesNothing) {
  // Instrument 1 sits at item 2, so that row is the one already playing; item 3 plays another and
  // item 0 returns to the device.
  struct Case {
    const char* what;
    int32_t playing;  // instrument index; -1: the track's own output
    int32_t item;
    bool changes;
  } cases[] = {
      {"the device row of a track on its own output", -1, 0, false},
      {"the row of the track's instrument", 1, 2, false},
      {"another instrument's row", 1, 3, true},
      {"the device row of a track playing an instrument", 1, 0, true},
  };
  for (const Case& c : cases) {
    if (c.playing >= 0) PlayInstrument(2, c.playing);
    else SetCurrentTrackIndex(2);
    // A track on its own output has the plays-instrument flag clear, so item 0 is what it already
    // plays.
    if (c.playing < 0) gCurrentTrack[kTrackFlags] &= uint8_t(~kTrackFlagPlaysInstrument);
    // A copy of the whole track entry, the undo ring, the modified flag and the edit count are all
    // taken before the choice, so any one changing counts as a change.
    std::vector<uint8_t> track(gCurrentTrack, gCurrentTrack + kTrackEntrySize);
    ResetUndoHistory();
    gSongModified = 0;
    const uint32_t edits = gSongEditCount;
    ChooseTrackInstrument(c.item);
    SetCurrentTrackIndex(2);
    EXPECT_EQ(c.changes, !std::equal(track.begin(), track.end(), gCurrentTrack)) << c.what;
    EXPECT_EQ(c.changes, gSongModified != 0) << c.what;
    EXPECT_EQ(c.changes, gSongEditCount != edits) << c.what;
    EXPECT_EQ(c.changes, CanUndo()) << c.what;
  }
}

TEST_F(TrackMenusTest, TheDeviceChannelMenuLaysOutPairsOwnChannelsAndEndpoints) {
  struct Case {
    int32_t channels;
    uint8_t device;
    int32_t endpoints;
    DeviceChannelLayout want;
  } cases[] = {
      {4, 19, 2, {2, 9, 12, 14, 2, 16}},
      {3, 19, -1, {2, 9, -1, -1, 0, 12}},   // an odd count still lists its last pair
      {0, 18, -1, {0, -1, -1, -1, 0, 3}},   // no channel names, no own channel
      {2, 24, 0, {1, 6, 9, 11, 0, 11}},
  };
  for (const Case& c : cases) {
    DeviceChannelLayout l = LayoutDeviceChannelMenu(c.channels, c.device, c.endpoints);
    EXPECT_EQ(c.want.pairs, l.pairs) << c.channels;
    EXPECT_EQ(c.want.ownFirst, l.ownFirst) << c.channels;
    EXPECT_EQ(c.want.noneItem, l.noneItem) << c.channels;
    EXPECT_EQ(c.want.firstEndpoint, l.firstEndpoint) << c.channels;
    EXPECT_EQ(c.want.count, l.count) << c.channels;
  }
}

// The mode and the own channel share the mode byte with the armed bit, which stays.
TEST_F(TrackMenusTest, ADeviceChannelChoiceStoresThePairTheModeAndTheOwnChannel) {
  DeviceChannelLayout l = LayoutDeviceChannelMenu(4, 19, 2);
  gCurrentTrack[kTrackType] = 18;
  // The armed bit lives in the low five bits of the mode byte; every choice below must leave it as
  // set here.
  gCurrentTrack[kTrackModeFlags] = kTrackModeArmed;
  struct Case {
    int32_t item;
    uint8_t device, pair, mode;
    bool own;
    int32_t checked;
  } cases[] = {
      {7, 19, 1, 1, false, 7},
      {3, 19, 0, 0, false, 3},
      {10, 19, 0, 1, true, 10},
      {2, 19, 0, 2, true, 11},   // a mode item keeps the own channel
      {12, 11, 0, 2, true, 11},  // none: the device kind 11
  };
  for (const Case& c : cases) {
    ChooseDeviceChannelItem(l, c.item);
    EXPECT_EQ(c.device, gCurrentTrack[kTrackDeviceChannel1]) << c.item;
    EXPECT_EQ(c.pair, gCurrentTrack[kTrackDeviceChannel2]) << c.item;
    EXPECT_EQ(c.mode, gCurrentTrack[kTrackModeFlags] >> kTrackChannelModeShift) << c.item;
    EXPECT_EQ(c.own, (gCurrentTrack[kTrackModeFlags] & kTrackOwnChannelFlag) != 0) << c.item;
    EXPECT_EQ(kTrackModeArmed, gCurrentTrack[kTrackModeFlags] & 0x1F) << c.item;
    EXPECT_EQ(18, gCurrentTrack[kTrackType]) << c.item << ": the output kind is left alone";
    EXPECT_EQ(c.checked, CheckedDeviceChannelItem(l)) << c.item;
  }
  // Undo takes back only the last case, the None choice that stored device kind 11, so the device
  // reads 19 again.
  ASSERT_EQ(noErr, UndoLastEdit());
  SetCurrentTrackIndex(0);
  EXPECT_EQ(19, gCurrentTrack[kTrackDeviceChannel1]) << "undo takes the last choice back";
  gCurrentTrack[kTrackModeFlags] = 0;
  // Pair 5 is past the two pairs this layout lists.
  gCurrentTrack[kTrackDeviceChannel2] = 5;
  EXPECT_EQ(-1, CheckedDeviceChannelItem(l)) << "a pair beyond the items checks nothing";
}

// "None" of the endpoints alone (a song without step input) forgets the destination the track
// named, so that it plays to its own output again; undo brings the destination back.
TEST_F(TrackMenusTest, NoneForgetsTheDestinationTheTrackNamed) {
  const DeviceChannelLayout l{0, -1, 0, 2, 2, 4};
  // The track names a destination: an id, a Pascal name (length byte 3, then the text) and port
  // value 2, all of which None clears.
  WriteU32BE(gCurrentTrack + kTrackEndpointId, 0x1234);
  gCurrentTrack[kTrackEndpointName] = 3;
  std::memcpy(gCurrentTrack + kTrackEndpointName + 1, "Out", 3);
  WriteU16BE(gCurrentTrack + kTrackPortValue, 2);
  ChooseDeviceChannelItem(l, l.noneItem);
  EXPECT_EQ(0u, ReadU32BE(gCurrentTrack + kTrackEndpointId));
  EXPECT_EQ(0, gCurrentTrack[kTrackEndpointName]);
  EXPECT_EQ(0, ReadU16BE(gCurrentTrack + kTrackPortValue));
  // None also stores device kind 11, as in the last row of the previous test.
  EXPECT_EQ(11, gCurrentTrack[kTrackDeviceChannel1]);
  ASSERT_EQ(noErr, UndoLastEdit());
  SetCurrentTrackIndex(0);
  EXPECT_EQ(0x1234u, ReadU32BE(gCurrentTrack + kTrackEndpointId)) << "undo names the destination again";
}

}  // namespace
