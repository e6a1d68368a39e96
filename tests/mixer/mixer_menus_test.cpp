// The mixer's menus below the window (each choice handed in as an item number) and moving a
// plug-in inside its rack.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "audio/engine/automation_records.h"
#include "mixer/menus/mixer_menus.h"
#include "mixer/menus/plugin_dialogs.h"
#include "mixer/menus/plugin_moves.h"
#include "mixer/window/mixer_header.h"
#include "plugins/host/insert_chains.h"
#include "plugins/host/insert_racks.h"
#include "plugins/devices/plugin_devices.h"
#include "plugins/host/plugin_instances.h"
#include "plugins/host/plugin_settings.h"
#include "song/instruments/instrument_volumes.h"
#include "song/instruments/plugin_records.h"
#include "song/instruments/rack_automation_fields.h"
#include "song/undo/undo_exchange.h"
#include "song/model/song_context.h"
#include "song/model/utility_track_access.h"
#include "song/instruments/rack_sharing.h"
#include "tests/mixer/mixer_menu_fixture.h"
#include "tests/sequencer/transport/playing_engine_probe.h"
#include "tests/shell/dialogs/dialog_test_support.h"
#include "tests/shell/dialogs/nib_dialog_script.h"
#include "toolkit/dialogs/dialog_alerts.h"

namespace {

// Adds rack builders and readers to the fixture; RackWithPoints, Order and PointTargets together
// let a test compare each automation point's plug-in with the chain's order before and after an
// edit.
class MixerMenusTest : public MixerMenuTest {
 protected:
  // A rack record of its own with `count` plug-ins and kind-3 points naming each of them.
  Handle RackWithPoints(int32_t count) {
    // The rack record is a cleared block of kPluginRecordBytes whose chain starts empty (head 0);
    // each AppendStereoPlugin links a two-in, two-out instance at the end, so row i is the i-th
    // one appended.
    Handle rack = NewHandleClear(kPluginRecordBytes);
    uint32_t head = 0;
    for (int32_t i = 0; i < count; ++i) AppendStereoPlugin(&head, &plugins_);
    SetRackChainHead(rack, head);
    // One record per point plus one closing record; for a count of 0 the list holds only the
    // closing record.
    Handle list = NewHandleClear((count + 1) * kAutomationRecordSize);
    uint8_t* bytes = reinterpret_cast<uint8_t*>(HandleData(list));
    for (int32_t i = 0; i < count; ++i) {
      AutomationView point{bytes + i * kAutomationRecordSize};
      // Times rise by 100 (100, 200, 300 for three), so the points stay in time order, and point i
      // names row i.
      point.SetTime(uint32_t(100 * (i + 1)));
      point.SetKind(kAutomationParameter);
      point.SetPluginIndex(i);
    }
    // The closing record carries time 0xFFFFFFFF; PointTargets stops at the first record whose
    // time is not below kAutomationEndOfPoints.
    AutomationView{bytes + count * kAutomationRecordSize}.SetTime(0xFFFFFFFF);
    SetRackAutomationList(rack, list);
    return rack;
  }
  // The instance ids of the rack's chain in order.
  static std::vector<uint32_t> Order(Handle rack) {
    std::vector<uint32_t> ids;
    uint32_t head = GetRackChainHead(rack);
    // The chain is walked by row with GetChainPlugin, the count being read again on each pass.
    for (int32_t n = 0; n < CountChainPlugins(head); ++n) ids.push_back(GetChainPlugin(head, n)->id);
    return ids;
  }
  // For each point (in time order), the instance id its plug-in index names.
  static std::vector<uint32_t> PointTargets(Handle rack) {
    std::vector<uint32_t> ids;
    Handle list = GetRackAutomationList(rack);
    uint8_t* bytes = reinterpret_cast<uint8_t*>(HandleData(list));
    // Each point's plug-in index is turned into an instance id through the rack's current chain,
    // so a move that relinks the chain but leaves the indexes as they were shows here as a changed
    // target.
    for (int32_t at = 0; AutomationView{bytes + at}.Time() < kAutomationEndOfPoints; at += kAutomationRecordSize)
      ids.push_back(GetChainPlugin(GetRackChainHead(rack), AutomationView{bytes + at}.PluginIndex())->id);
    return ids;
  }
};

TEST_F(MixerMenusTest, TheSendMenuOffersANewBusOnlyBelowEight) {
  // With the fixture's two busses the menu holds the device, bus 1, bus 2 and a new-bus item, so
  // item 4 is the new bus and item 2 the first bus.
  MenuRef menu = BuildSendTargetMenu(0, 1);
  ASSERT_EQ(4, CountMenuItems(menu)) << "device, two busses, a new bus";
  EXPECT_EQ("New Aux Buss", ItemText(menu, 4));
  DisposeMenu(menu);
  // Choosing item 4 both adds a third bus and points send 1 at it; the send is read back from the
  // record at gInstrumentCount.
  ASSERT_EQ(noErr, HandleSendTargetChoice(0, 1, 4));
  EXPECT_EQ(3, gAuxBusCount);
  EXPECT_EQ(3, GetSendBus(GetInstrumentRecord(gInstrumentCount), 1)) << "the new bus is the target";
  ASSERT_EQ(noErr, HandleSendTargetChoice(0, 1, 2));
  EXPECT_EQ(1, GetSendBus(GetInstrumentRecord(gInstrumentCount), 1));
  menu = BuildSendTargetMenu(0, 1);
  EXPECT_TRUE(Checked(menu, 2));
  DisposeMenu(menu);
  // With eight busses the new-bus item is gone: one device item plus eight busses gives 9, and
  // item 10 lies past the end, so the choice gives paramErr.
  ASSERT_EQ(noErr, SetAuxBusCount(8, 0, 0, false));
  menu = BuildSendTargetMenu(0, 1);
  EXPECT_EQ(9, CountMenuItems(menu)) << "no new bus with eight";
  DisposeMenu(menu);
  EXPECT_EQ(paramErr, HandleSendTargetChoice(0, 1, 10));
}

TEST_F(MixerMenusTest, ANewBusTheTableCannotTakeIsToldInWordsAndChangesNothing) {
  // Send 1 gets bus 2 first, so a failed choice can be seen to leave it there.
  SetSendBus(GetInstrumentRecord(gInstrumentCount), 1, 2);
  const struct {
    const char* what;
    uint64_t room;  // bytes left beside what is in use
  } cases[] = {
      {"no room even for the copy of the busses", 16},
      {"room for the copy, none for the larger table", 4096},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A byte copy of the whole table, taken before each case and compared after it.
    const std::vector<uint8_t> table(*gInstrumentTable, *gInstrumentTable + GetHandleSize(gInstrumentTable));
    gSongModified = 0;
    const int32_t alerts = CountAlertsShown();
    const unsigned char none[1] = {0};
    // Cleared so that the text read at the end can only be what the failed choice put there.
    ParamText(none, none, none, none);
    const uint64_t budget = GetMemoryBudget();
    OSErr err = noErr;
    {
      // Posts a Return as soon as a dialog comes up, so the alert the failure shows closes by
      // itself and the call returns.
      classic_dialog_test::WhenDialogUp answer([](DialogRef) { classic_dialog_test::PostReturn(); });
      ui_test::ModalGuard guard;
      // The budget is capped at what is in use plus the case's room and put back before the scope
      // ends, so only HandleSendTargetChoice runs short of memory.
      SetMemoryBudget(GetMemoryInUse() + c.room);
      err = HandleSendTargetChoice(0, 1, 4);
      SetMemoryBudget(budget);
    }
    const std::string said = ui_test::FromPString(GetParamText(0));
    EXPECT_EQ(memFullErr, err);
    EXPECT_EQ(alerts + 1, CountAlertsShown()) << "one alert, the menu's own";
    EXPECT_NE(std::string::npos, said.find("aux bus could not be added")) << said;
    EXPECT_NE(std::string::npos, said.find("not enough memory")) << said;
    EXPECT_EQ(2, gAuxBusCount);
    EXPECT_EQ(2, GetSendBus(GetInstrumentRecord(gInstrumentCount), 1)) << "the send keeps its target";
    ASSERT_EQ(table.size(), size_t(GetHandleSize(gInstrumentTable)));
    EXPECT_EQ(0, std::memcmp(*gInstrumentTable, table.data(), table.size())) << "the table is as it was";
    EXPECT_EQ(0, gSongModified);
  }
}

TEST_F(MixerMenusTest, MovingAPluginKeepsEachPointOnItsPlugInAndUndoes) {
  SetCurrentTrackIndex(0);
  Handle rack = RackWithPoints(3);
  // The rack's id goes into the current track's rack field, so the move is an edit of the song
  // that UndoLastEdit can take back.
  WriteU32BE(gCurrentTrack + kTrackInsertRack, rack.id);
  std::vector<uint32_t> before = Order(rack);
  ASSERT_EQ(before, PointTargets(rack));
  // Moving row 0 to row 2 takes the first plug-in out and puts it last, so [a, b, c] becomes [b,
  // c, a]; then row 2 to row 1 gives [b, a, c]. PointTargets still matching shows each point's
  // index was rewritten to follow its plug-in.
  ASSERT_EQ(noErr, MoveRackPlugin(rack, 0, 2));
  EXPECT_EQ((std::vector<uint32_t>{before[1], before[2], before[0]}), Order(rack));
  EXPECT_EQ(before, PointTargets(rack)) << "each point still names its plug-in";
  ASSERT_EQ(noErr, MoveRackPlugin(rack, 2, 1));
  EXPECT_EQ((std::vector<uint32_t>{before[1], before[0], before[2]}), Order(rack));
  EXPECT_EQ(before, PointTargets(rack));
  // Only the last move is taken back, leaving the order after the first move; the rack is read
  // back through the track, after selecting the song and track again, rather than through the
  // handle kept from before.
  ASSERT_EQ(noErr, UndoLastEdit());
  SelectSong(song_);
  SetCurrentTrackIndex(0);
  Handle undone(ReadU32BE(gCurrentTrack + kTrackInsertRack));
  EXPECT_EQ((std::vector<uint32_t>{before[1], before[2], before[0]}), Order(undone));
}

// A move that would leave the rack's instrument behind another insert is told in words and
// changes nothing: the order, each point's plug-in, the song's changed mark and the undo
// history (Undo still takes back the move made before it).
TEST_F(MixerMenusTest, AMoveThatPutsTheInstrumentBehindAnInsertIsRefusedAndChangesNothing) {
  SetCurrentTrackIndex(0);
  Handle rack = RackWithPoints(3);
  // Zero input channels makes row 0 count as the rack's instrument; the other two rows keep two
  // inputs.
  GetChainPlugin(GetRackChainHead(rack), 0)->inputChannels = 0;  // a synthesiser, then two effects
  WriteU32BE(gCurrentTrack + kTrackInsertRack, rack.id);
  const std::vector<uint32_t> before = Order(rack);
  // An allowed move is made first, so the Undo at the end can show that the refused moves added no
  // undo step.
  ASSERT_EQ(noErr, MoveRackPlugin(rack, 2, 1)) << "the effects trade places behind the instrument";
  const std::vector<uint32_t> moved = Order(rack);
  ASSERT_EQ((std::vector<uint32_t>{before[0], before[2], before[1]}), moved);
  // Cleared after the allowed move, so a changed mark set by any refused move would show.
  gSongModified = 0;
  const struct {
    const char* what;
    int32_t from, to;
  } cases[] = {
      {"an effect dropped on the instrument's row", 2, 0},
      {"the instrument dropped on an effect's row", 0, 1},
      {"the instrument dropped past the last row", 0, 9},
  };
  // Each refused move returns kInstrumentNotFirstErr and shows exactly one alert, which the posted
  // Return answers.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const int32_t alerts = CountAlertsShown();
    {
      classic_dialog_test::WhenDialogUp answer([](DialogRef) { classic_dialog_test::PostReturn(); });
      ui_test::ModalGuard guard;
      EXPECT_EQ(kInstrumentNotFirstErr, MoveRackPlugin(rack, c.from, c.to));
    }
    EXPECT_EQ(alerts + 1, CountAlertsShown()) << "the refusal is told";
    EXPECT_EQ(moved, Order(rack));
    EXPECT_EQ(before, PointTargets(rack)) << "each point still names its plug-in";
    EXPECT_EQ(0, gSongModified);
  }
  // Undo still takes back the allowed move and gives the starting order, so the refusals left the
  // undo history alone.
  ASSERT_EQ(noErr, UndoLastEdit());
  SelectSong(song_);
  SetCurrentTrackIndex(0);
  EXPECT_EQ(before, Order(Handle(ReadU32BE(gCurrentTrack + kTrackInsertRack)))) << "Undo takes back the allowed move";
}

TEST_F(MixerMenusTest, ADropOnItsOwnRowOrOfAnotherRackChangesNothing) {
  // This rack hangs from no track.
  Handle rack = RackWithPoints(2);
  std::vector<uint32_t> before = Order(rack);
  // A drop on the row the plug-in came from is refused with kDropNotAcceptedErr and leaves the
  // order as it was.
  EXPECT_EQ(kDropNotAcceptedErr, MoveRackPlugin(rack, 1, 1));
  EXPECT_EQ(before, Order(rack));
  uint8_t flavor[kPluginDragFlavorBytes];
  // The flavor names row 1 of this rack; reading it back for the same rack at the exact size gives
  // that row, and -1 stands for any flavor that is not accepted.
  FillPluginDragFlavor(flavor, rack, 1, 2);
  EXPECT_EQ(1, ReadPluginDragFlavor(flavor, kPluginDragFlavorBytes, rack));
  EXPECT_EQ(-1, ReadPluginDragFlavor(flavor, kPluginDragFlavorBytes - 1, rack)) << "not exactly 20 bytes";
  Handle other = RackWithPoints(2);
  EXPECT_EQ(-1, ReadPluginDragFlavor(flavor, kPluginDragFlavorBytes, other));
  // Writing 5 into the four bytes at offset 4 makes the flavor name row 5, which a rack of two
  // plug-ins lacks.
  WriteI32BE(flavor + 4, 5);
  EXPECT_EQ(-1, ReadPluginDragFlavor(flavor, kPluginDragFlavorBytes, rack)) << "a row the rack lacks";
}

// A rack's whole chain dropped on another track or strip: where it may go, and what the
// source and the target keep afterwards.
TEST_F(MixerMenusTest, AChainDroppedOnAnotherTrackOrStripMovesThereWhole) {
  // The four places a rack can hang from; cell returns the address of each one's 32-bit rack-id
  // field: the first two tracks, instrument 1, and the record at gInstrumentCount for the first
  // aux bus.
  enum Owner { kTrack1, kTrack2, kInstrument1, kAuxBus0 };
  struct Case {
    const char* what;
    Owner from, to;
    bool sourceIsInstrument;  // the source rack plays as an instrument
    int32_t targetPlugins;    // plug-ins the target rack holds before
    bool fresh;               // the drag's chain is the source's chain now
    bool moves;
  } cases[] = {
      {"track to an empty track", kTrack1, kTrack2, false, 0, true, true},
      {"instrument chain to a track", kInstrument1, kTrack2, true, 0, true, true},
      {"track to an instrument strip", kTrack1, kInstrument1, false, 0, true, true},
      {"track to an aux bus", kTrack1, kAuxBus0, false, 0, true, true},
      {"onto its own rack", kTrack1, kTrack1, false, 0, true, false},
      {"onto a rack with plug-ins of its own", kTrack1, kTrack2, false, 1, true, false},
      {"a drag whose chain changed since it began", kTrack1, kTrack2, false, 0, false, false},
  };
  auto cell = [](Owner o) -> uint8_t* {
    switch (o) {
      case kTrack1: return GetTrackEntryAt(0) + kTrackInsertRack;
      case kTrack2: return GetTrackEntryAt(1) + kTrackInsertRack;
      case kInstrument1: return GetInstrumentRecord(1) + kInstInsertRack;
      case kAuxBus0: return GetInstrumentRecord(gInstrumentCount) + kInstInsertRack;
    }
    return nullptr;
  };
  for (const Case& c : cases) {
    // Every case starts from four empty cells and instrument 1 at volume 90, so a target that is
    // set up at full volume (127) can be told apart.
    for (Owner o : {kTrack1, kTrack2, kInstrument1, kAuxBus0}) WriteU32BE(cell(o), 0);
    WriteI16BE(GetInstrumentRecord(1) + kInstVolume, 90);
    Handle source = RackWithPoints(2);
    SetRackFlags(source, c.sourceIsInstrument ? kRackFlagInstrument : 0);
    WriteU32BE(cell(c.from), source.id);
    // A separate target rack, holding targetPlugins plug-ins, is made only when the target differs
    // from the source; for a drop on its own rack targetChain is the source's chain.
    if (c.to != c.from) WriteU32BE(cell(c.to), RackWithPoints(c.targetPlugins).id);
    const std::vector<uint32_t> chain = Order(source);
    const std::vector<uint32_t> targetChain = c.to != c.from ? Order(Handle(ReadU32BE(cell(c.to)))) : chain;
    uint8_t flavor[kPluginDragFlavorBytes];
    FillPluginDragFlavor(flavor, source, 1, 2);
    // Bumping the 32-bit value at offset 12 makes the flavor disagree with the source's chain as
    // it now is, which is the stale-drag case.
    if (!c.fresh) WriteU32BE(flavor + 12, ReadU32BE(flavor + 12) + 1);
    DragRef drag = nullptr;
    ASSERT_EQ(noErr, NewDrag(&drag));
    ASSERT_EQ(noErr, AddDragItemFlavor(drag, 1, kPluginDragFlavor, flavor, kPluginDragFlavorBytes, 0));
    const uint32_t edits = gSongEditCount;
    // The owner kind and number handed to ReceivePluginDrag: a track by its index (0 or 1),
    // instrument 1 by 1, and the aux bus by gInstrumentCount.
    const int32_t owner = c.to == kInstrument1 ? kRackOwnerInstrument : c.to == kAuxBus0 ? kRackOwnerStrip : kRackOwnerTrack;
    const int32_t number = c.to == kInstrument1 ? 1 : c.to == kAuxBus0 ? gInstrumentCount : c.to == kTrack2 ? 1 : 0;
    // Track 2's type byte is zeroed so that a device kind written by the drop can be seen.
    if (c.to == kTrack2) GetTrackEntryAt(1)[kTrackType] = 0;
    OSErr err = ReceivePluginDrag(drag, cell(c.to), owner, number);
    DisposeDrag(drag);
    Handle target(ReadU32BE(cell(c.to)));
    // A refused drop returns kDropNotAcceptedErr and changes neither chain nor the song's edit
    // count.
    if (!c.moves) {
      EXPECT_EQ(kDropNotAcceptedErr, err) << c.what;
      EXPECT_EQ(chain, Order(source)) << c.what << ": the source keeps its chain";
      EXPECT_EQ(targetChain, Order(target)) << c.what << ": the target keeps its chain";
      EXPECT_EQ(edits, gSongEditCount) << c.what;
      continue;
    }
    ASSERT_EQ(noErr, err) << c.what;
    // An accepted drop moves the whole chain, in order, into the target rack, empties the source
    // and clears its instrument flag; a set flag goes along with the chain.
    EXPECT_EQ(chain, Order(target)) << c.what << ": the chain moved whole, in order";
    EXPECT_TRUE(Order(source).empty()) << c.what;
    EXPECT_EQ(0, GetRackFlags(source) & kRackFlagInstrument) << c.what;
    EXPECT_EQ(c.sourceIsInstrument, (GetRackFlags(target) & kRackFlagInstrument) != 0)
        << c.what << ": the instrument flag follows the chain";
    EXPECT_EQ(c.to == kInstrument1 ? 127 : 90, ReadI16BE(GetInstrumentRecord(1) + kInstVolume))
        << c.what << ": an instrument target is set up at full volume";
    if (c.to == kTrack2) {
      EXPECT_EQ(c.sourceIsInstrument ? kDeviceKindPlugin : 0, GetTrackEntryAt(1)[kTrackType])
          << c.what << ": a track plays a moved instrument through its device";
    }
    EXPECT_NE(edits, gSongEditCount) << c.what;
  }
}

// A plug-in moved in its rack, or a whole chain moved to another track, while the song plays:
// the engine, stopped while the chain relinks, is prepared again where the song is (the clock's
// tick counts from 0, the engine's from 1) and started, or the song falls silent.
TEST_F(MixerMenusTest, AMoveWhilePlayingHasTheEnginePreparedAgainWhereTheSongIs) {
  // The probe starts the song playing at 1919 on the clock, so 1920 is the tick the engine must be
  // prepared at after each move, with one start.
  PlayingEngineProbe probe(1919);
  ASSERT_TRUE(probe.Playing());
  struct Case {
    const char* what;
    std::function<OSErr()> move;
  } cases[] = {
      {"a plug-in moved in its rack", [this] { return MoveRackPlugin(RackWithPoints(3), 0, 2); }},
      {"a chain moved to another track", [] {
         // Track 2 is emptied and its type zeroed on each run, so the chain move onto it is
         // accepted.
         WriteU32BE(GetTrackEntryAt(1) + kTrackInsertRack, 0);
         GetTrackEntryAt(1)[kTrackType] = 0;
         return MoveRackChain(Handle(ReadU32BE(GetTrackEntryAt(0) + kTrackInsertRack)), GetTrackEntryAt(1) + kTrackInsertRack,
                              kRackOwnerTrack, 1);
       }},
  };
  // Runs before the loop; the second case's lambda reads track 1's rack only when it is called, so
  // the rack is in place by then.
  WriteU32BE(GetTrackEntryAt(0) + kTrackInsertRack, RackWithPoints(2).id);
  for (const Case& c : cases) {
    // Clears what the probe recorded, so each case sees only its own prepare and start.
    PlayingEngineProbe::Forget();
    EXPECT_EQ(noErr, c.move()) << c.what;
    EXPECT_EQ(std::vector<uint32_t>{1920}, PlayingEngineProbe::Prepared()) << c.what << ": prepared again at the playing tick";
    EXPECT_EQ(1, PlayingEngineProbe::Started()) << c.what;
  }
}

TEST_F(MixerMenusTest, TheHeaderMenuMapsAnInputToATrackOrAnAuxBusOfItsOwn) {
  SetCurrentTrackIndex(0);
  Handle rack = RackWithPoints(1);
  WriteU32BE(gCurrentTrack + kTrackInsertRack, rack.id);
  MixerChannel channel{1, gCurrentTrack[kTrackNumber]};
  MixerHeaderMenus menus;
  // Built collapsed (false) for the current track's number; while collapsed the expand item shows
  // a check.
  BuildMixerHeaderMenus(&menus, channel, false);
  ASSERT_NE(nullptr, menus.menu);
  EXPECT_TRUE(Checked(menus.menu, kHeaderItemExpanded)) << "checked while collapsed";
  ASSERT_EQ(1, menus.pairCount);
  MenuRef pair = menus.inputMaps[0];
  // Items: 1 none, 2 separator, 3 the second byte, 4 separator, 5 to 7 the three tracks, 8 and 9
  // the two busses.
  ASSERT_EQ(4 + 3 + 2, CountMenuItems(pair)) << "none, -, second byte, -, three tracks, two busses";
  PluginInstance* first = GetChainPlugin(GetRackChainHead(rack), 0);
  uint8_t second = 0;
  // Pair 0's menu id is kInputMapMenuId + 1; an input-map choice returns false, while the expand
  // item returns true.
  EXPECT_FALSE(HandleMixerHeaderChoice(&menus, int16_t(kInputMapMenuId + 1), 6));
  // Item 6 is the second track: its number 1 plus 1 is stored as 2; item 9, the second bus, is
  // stored as 0x80 | 2, the high bit telling a bus from a track.
  EXPECT_EQ(2, AccessPluginChannelMap(0, first, 0, &second, 0)) << "the second track's number + 1";
  HandleMixerHeaderChoice(&menus, int16_t(kInputMapMenuId + 1), 9);
  EXPECT_EQ(0x80 | 2, AccessPluginChannelMap(0, first, 0, &second, 0)) << "the second bus, not a track";
  // Item 3 sets the second byte to 1, and item 1, none, clears the map to 0.
  HandleMixerHeaderChoice(&menus, int16_t(kInputMapMenuId + 1), 3);
  AccessPluginChannelMap(0, first, 0, &second, 0);
  EXPECT_EQ(1, second);
  HandleMixerHeaderChoice(&menus, int16_t(kInputMapMenuId + 1), 1);
  EXPECT_EQ(0, AccessPluginChannelMap(0, first, 0, &second, 0));
  EXPECT_TRUE(HandleMixerHeaderChoice(&menus, kMixerHeaderMenuId, kHeaderItemExpanded));
  DisposeMixerHeaderMenus(&menus);
}

TEST_F(MixerMenusTest, AColourGoesToThePlugInAndItsCategory) {
  Handle rack = RackWithPoints(1);
  PluginInstance* plugin = GetChainPlugin(GetRackChainHead(rack), 0);
  MenuRef colours = nullptr;
  // Built collapsed (false); the colour submenu comes back through colours and is disposed of on
  // its own.
  MenuRef menu = BuildPluginContextMenu(plugin, false, &colours);
  ASSERT_NE(nullptr, menu);
  EXPECT_FALSE(IsMenuItemEnabled(menu, kPluginCommandOptions)) << "collapsed";
  EXPECT_FALSE(IsMenuItemEnabled(menu, kPluginCommandDisplayOption)) << "the entry does not offer it";
  // Item 4 of the context menu is answered with the command to run, kPluginCommandInformation; a
  // colour choice returns 0 and stores its item number as the colour index, which the saved
  // settings carry.
  EXPECT_EQ(kPluginCommandInformation, HandlePluginContextChoice(plugin, kPluginContextMenuId, 4));
  EXPECT_EQ(0, HandlePluginContextChoice(plugin, kPluginColourMenuId, 3));
  EXPECT_EQ(3, plugin->colourIndex);
  PluginSettings settings;
  SavePluginSettings(plugin, &settings);
  EXPECT_EQ(3, GetSettingsColour(&settings));
  DisposeMenu(colours);
  DisposeMenu(menu);
}

TEST_F(MixerMenusTest, TheFilterBoxesRebuildTheMasks) {
  Handle rack = RackWithPoints(1);
  PluginInstance* plugin = GetChainPlugin(GetRackChainHead(rack), 0);
  // A new plug-in reads back with every kind on; applying that unchanged returns false and keeps
  // the kind mask at -1, the value letting everything pass.
  MidiFilterChoice all = ReadMidiFilterChoice(plugin);
  for (bool on : all.kinds) ASSERT_TRUE(on) << "a new plug-in lets everything pass";
  EXPECT_FALSE(ApplyMidiFilterChoice(plugin, all));
  EXPECT_EQ(-1, plugin->midiKindMask);

  MidiFilterChoice notes = all;
  for (bool& on : notes.kinds) on = false;
  notes.kinds[0] = true;  // note-on also lets note-off pass
  notes.kinds[5] = true;  // pitch bend
  // Channels with indexes 0 and 9 give bits 0 and 9 of the channel mask: 0x0201.
  for (int c = 0; c < 16; ++c) notes.channels[c] = c == 0 || c == 9;
  EXPECT_FALSE(ApplyMidiFilterChoice(plugin, notes));
  EXPECT_EQ(0x4300, uint16_t(plugin->midiKindMask));
  EXPECT_EQ(0x0201, plugin->midiChannelMask);
  MidiFilterChoice back = ReadMidiFilterChoice(plugin);
  EXPECT_TRUE(back.kinds[0] && back.kinds[5] && !back.kinds[2]);

  MidiFilterChoice flagged = all;
  flagged.flag = true;
  // The return tells whether the flag changed: true on the first apply, false when the same choice
  // is applied again, true once more when the flag goes off.
  EXPECT_TRUE(ApplyMidiFilterChoice(plugin, flagged)) << "the flag changed";
  EXPECT_NE(-1, plugin->midiKindMask) << "with the flag on not everything passes";
  EXPECT_FALSE(ApplyMidiFilterChoice(plugin, flagged));
  flagged.flag = false;
  // A controller filter byte other than 255 keeps the kind mask from -1, even with every kind on
  // and the flag off.
  plugin->controllerMask[3] = 0x0F;
  EXPECT_TRUE(ApplyMidiFilterChoice(plugin, flagged));
  EXPECT_NE(-1, plugin->midiKindMask) << "a filter byte that is not 255 keeps the mask";
}

TEST_F(MixerMenusTest, TheInformationShowsTheChainsLatencyAndTheId) {
  Handle rack = RackWithPoints(2);
  uint32_t head = GetRackChainHead(rack);
  // Rows 0 and 1 each report 441 samples, and row 1's figures come to 441 + 441 = 882 samples,
  // which at row 1's 44100 Hz is 20.0 ms; row 2 does not exist and gives false.
  GetChainPlugin(head, 0)->latency = 441;
  GetChainPlugin(head, 1)->latency = 441;
  GetChainPlugin(head, 1)->sampleRate = 44100.0f;
  PluginInfoTexts texts;
  ASSERT_TRUE(GetPluginInfoTexts(head, 1, &texts));
  EXPECT_EQ("882", Text(texts.latencySamples));
  EXPECT_EQ("20.0", Text(texts.latencyMilliseconds));
  EXPECT_FALSE(GetPluginInfoTexts(head, 2, &texts));
}

TEST_F(MixerMenusTest, TheTrackOutputMenuRoutesABusToTheDeviceOrAnInstrument) {
  SetCurrentTrackIndex(0);
  Handle rack = RackWithPoints(1);
  WriteU32BE(gCurrentTrack + kTrackInsertRack, rack.id);
  PluginInstance* first = GetChainPlugin(GetRackChainHead(rack), 0);
  // With one output channel the output-count item, last in the menu, is disabled, and choosing it
  // gives paramErr since it needs two channels.
  first->outputChannels = 1;
  MenuRef menu = BuildTrackBusOutputMenu(0);
  // Items run device, one per instrument from kOutputItemFirstInstrument, then the new-instrument
  // item, a separator and the output count; with three instruments newItem is
  // kOutputItemFirstInstrument + 3.
  int32_t newItem = kOutputItemFirstInstrument + gInstrumentCount;
  ASSERT_EQ(newItem + 2, CountMenuItems(menu)) << "device, instruments, new, -, output count";
  EXPECT_FALSE(IsMenuItemEnabled(menu, MenuItemIndex(newItem + 2))) << "one output channel";
  DisposeMenu(menu);
  // Choosing instrument 2 stores 3 as the second byte, instruments counted from 1; the device item
  // stores 0.
  ASSERT_EQ(noErr, HandleTrackOutputChoice(0, int16_t(kOutputItemFirstInstrument + 2)));
  uint8_t device = 0, second = 0, pair = 0;
  ASSERT_EQ(noErr, GetPluginOutputBusInfo(first, 0, &device, &second, &pair));
  EXPECT_EQ(3, second) << "instrument 2, counted from 1";
  menu = BuildTrackBusOutputMenu(0);
  EXPECT_TRUE(Checked(menu, MenuItemIndex(kOutputItemFirstInstrument + 2)));
  DisposeMenu(menu);
  // Headless windows let the new-instrument nib dialog open, and RunWithSteps presses Cancel or OK
  // in it while the choice waits.
  setenv("ZARIN_HEADLESS", "1", 1);
  InitWindows();
  nib_steps::RunWithSteps({nib_steps::Press(nib_steps::kCancel)}, [newItem] {
    EXPECT_EQ(userCanceledErr, HandleTrackOutputChoice(0, int16_t(newItem))) << "no instrument made";
  });
  GetPluginOutputBusInfo(first, 0, &device, &second, &pair);
  EXPECT_EQ(3, second) << "a cancelled new instrument changes nothing";
  EXPECT_EQ(paramErr, HandleTrackOutputChoice(0, int16_t(newItem + 2))) << "the count needs two channels";
  ASSERT_EQ(noErr, HandleTrackOutputChoice(0, kOutputItemDevice));
  GetPluginOutputBusInfo(first, 0, &device, &second, &pair);
  EXPECT_EQ(0, second);
  // OK makes a fourth instrument, index 3, and routes to it, stored as 4.
  nib_steps::RunWithSteps({nib_steps::Press(nib_steps::kOk)}, [newItem] {
    EXPECT_EQ(noErr, HandleTrackOutputChoice(0, int16_t(newItem)));
  });
  GetPluginOutputBusInfo(first, 0, &device, &second, &pair);
  EXPECT_EQ(4, second) << "the new instrument, counted from 1";
}

TEST_F(MixerMenusTest, ClearingAPlugInsAutomationCutsOnlyItsPointsAndUndoes) {
  SetCurrentTrackIndex(0);
  Handle rack = RackWithPoints(3);
  WriteU32BE(gCurrentTrack + kTrackInsertRack, rack.id);
  std::vector<uint32_t> ids = Order(rack);
  // Row 3 lies past the rack's three rows, so paramErr.
  EXPECT_EQ(paramErr, ClearRackPluginAutomation(rack, 3));
  // Clearing row 1 removes its single point and shrinks the list to the two other points plus the
  // closing record, three records in all.
  ASSERT_EQ(noErr, ClearRackPluginAutomation(rack, 1));
  EXPECT_EQ((std::vector<uint32_t>{ids[0], ids[2]}), PointTargets(rack)) << "the end record stays";
  EXPECT_EQ(3 * kAutomationRecordSize, GetHandleSize(GetRackAutomationList(rack)));
  EXPECT_EQ(ids, Order(rack)) << "the chain is untouched";
  ASSERT_EQ(noErr, UndoLastEdit());
  SelectSong(song_);
  SetCurrentTrackIndex(0);
  Handle undone(ReadU32BE(gCurrentTrack + kTrackInsertRack));
  EXPECT_EQ(3u, PointTargets(undone).size()) << "the undo brings the points back";
}

TEST_F(MixerMenusTest, AnOutputLabelNamesTheTargetTheOutputMenuStored) {
  SetCurrentTrackIndex(0);
  Handle rack = RackWithPoints(1);
  WriteU32BE(gCurrentTrack + kTrackInsertRack, rack.id);
  PluginInstance* first = GetChainPlugin(GetRackChainHead(rack), 0);
  // Each name becomes the Pascal string "Ins A", "Ins B" or "Ins C": length byte 5, then the last
  // character replaced by 'A' + i.
  for (int32_t i = 0; i < 3; ++i) {
    uint8_t* name = GetInstrumentRecord(i) + kInstName;
    name[0] = 5;
    std::memcpy(name + 1, "Ins A", 5);
    name[5] = uint8_t('A' + i);
  }
  auto label = [&] {
    uint8_t device = 0, second = 0, pair = 0;
    GetPluginOutputBusInfo(first, 0, &device, &second, &pair);
    Str255 text;
    GetOutputBusLabel(device, second, text);
    return Text(text);
  };
  Str255 deviceName;
  // The device label is compared with item 1 of string list 139, which must not be empty so that
  // the device check cannot pass on an empty label.
  GetIndString(deviceName, 139, 1);
  ASSERT_GT(deviceName[0], 0);
  ASSERT_EQ(noErr, HandleTrackOutputChoice(0, int16_t(kOutputItemFirstInstrument + 2)));
  EXPECT_EQ("Ins C", label()) << "instrument 2, not its neighbour";
  ASSERT_EQ(noErr, HandleTrackOutputChoice(0, kOutputItemDevice));
  EXPECT_EQ(Text(deviceName), label()) << "the device output, not instrument 0";
  Str255 gone;
  // A second byte of gInstrumentCount + gAuxBusCount + 2 (3 + 2 + 2 = 7 here) lies past every
  // instrument and bus and is labelled "--".
  GetOutputBusLabel(19, uint8_t(gInstrumentCount + gAuxBusCount + 2), gone);
  EXPECT_EQ("--", Text(gone));
}

}  // namespace
