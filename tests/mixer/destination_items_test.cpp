// Destination items: their labels, the records kept beside the menu items, the go-to actions
// of a chosen item and the instrument window's go-to menus.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mixer/instrument_window/instrument_window_hooks.h"
#include "mixer/window/mixer_selection.h"
#include "platform/text/pascal_strings.h"
#include "plugins/devices/plugin_device_table.h"
#include "plugins/host/insert_chains.h"
#include "plugins/host/insert_racks.h"
#include "plugins/host/plugin_host_hooks.h"
#include "plugins/host/plugin_instance.h"
#include "song/instruments/plugin_records.h"
#include "song/instruments/rack_sharing.h"
#include "song/model/track_entries.h"
#include "tests/mixer/mixer_menu_fixture.h"

namespace {

// Copies the C string into one static Pascal buffer, so each call overwrites the last result;
// every use here hands the result straight to a call before P runs again.
const unsigned char* P(const char* text) {
  static Str255 buffer;
  CopyCStringToPascal(text, buffer);
  return buffer;
}

// Builds on the mixer menu fixture's song. Strips are numbered with the instruments first and the
// aux busses after them, so strip gInstrumentCount + 1 is the second bus.
class DestinationItemsTest : public MixerMenuTest {};

// The label is "<kind word> <index + 1>:<name>". For example, an instrument insert at index 2
// becomes "Insert :Instrument 3:Delay", and a track index of 259 reduces to 3 and shows as "Track
// 4".
TEST_F(DestinationItemsTest, LabelsNameTheKindTheNumberAndTheName) {
  struct Case {
    int32_t kind, index;
    const char* name;
    std::string label;
  } cases[] = {
      {kDestTrack, 256 + 3, "Bass", "Track 4:Bass"},         // track numbers are taken mod 256
      {kDestAuxBus, 1, "Aux 2", "Aux 2:Aux 2"},
      {kDestAuxBus, 2, "Master", "Output 1:Master"},        // at the bus count: rebased kind 7
      {kDestInstrumentInsert, 2, "Delay", "Insert :Instrument 3:Delay"},
      {kDestClickOutput, 0, "Click", "Click 1:Click"},
  };
  for (const Case& c : cases) {
    Str255 label;
    BuildDestinationLabel(label, c.kind, c.index, P(c.name));
    // The kind is streamed into the failure message so a wrong label names its case.
    EXPECT_EQ(c.label, Text(label)) << c.kind;
  }
}

TEST_F(DestinationItemsTest, ThePlugInHostNamesADestinationByItsLabel) {
  char label[8];
  // This overload writes a C string into a buffer of the given size and reports success. With 8
  // bytes, "Track 4:Bassline" keeps its first 7 characters plus the terminator.
  ASSERT_TRUE(BuildDestinationLabel(uint32_t(kDestTrack), 3u, P("Bassline"), label, int32_t(sizeof label)));
  EXPECT_STREQ("Track 4", label) << "cut to the room given";
}

// Records sit in one handle in menu order, so menu item k (counted from 1) reads record k - 1.
// GetDestinationItem gives null outside 1..count, as item 0 and item 3 of a two-item list show.
TEST_F(DestinationItemsTest, ItemKIsRecordKLessOneAndTheRecordCutsTheNameAt63) {
  MenuRef menu = NewMenu(kDestinationSourcesMenuId, P(""));
  std::string longName(70, 'n');
  // An empty Handle starts the list. Each append returns the handle to use afterwards, so the test
  // reassigns it after every call.
  Handle items = AppendDestinationItem(Handle(), menu, kDestTrack, 0, P("First"), -1);
  items = AppendDestinationItem(items, menu, kDestInstrumentInsert, 1, P(longName.c_str()), 4);
  ASSERT_EQ(2, CountDestinationItems(items));
  const uint8_t* second = GetDestinationItem(items, 2);
  ASSERT_NE(nullptr, second);
  EXPECT_EQ(kDestInstrumentInsert, GetDestinationKind(second));
  EXPECT_EQ(1, GetDestinationIndex(second));
  EXPECT_EQ(4, GetDestinationExtra(second));
  // The record's name field is length-prefixed: a 70-character name is stored as 63 bytes while
  // the menu text keeps all 70.
  EXPECT_EQ(63, second[kDestItemName]);
  EXPECT_EQ("Insert :Instrument 2:" + longName, ItemText(menu, 2)) << "the label keeps the whole name";
  EXPECT_EQ(nullptr, GetDestinationItem(items, 0));
  EXPECT_EQ(nullptr, GetDestinationItem(items, 3));
  DisposeHandle(items);
  DisposeMenu(menu);
}

// The memory budget is cut to what is already in use, so growing the handle fails somewhere within
// the 40 appends.
TEST_F(DestinationItemsTest, AnItemTheHandleCannotTakeIsNotAddedToTheMenu) {
  MenuRef menu = NewMenu(kDestinationSourcesMenuId, P(""));
  Handle items = AppendDestinationItem(Handle(), menu, kDestTrack, 0, P("First"), -1);
  uint64_t budget = GetMemoryBudget();
  SetMemoryBudget(GetMemoryInUse());
  for (int32_t i = 0; i < 40; ++i) items = AppendDestinationItem(items, menu, kDestTrack, i, P("More"), -1);
  // The budget is restored before the assertions so that later allocations in the test and fixture
  // succeed.
  SetMemoryBudget(budget);
  EXPECT_LT(CountDestinationItems(items), 41);
  // Equal counts show that an item whose record could not be stored leaves no orphan menu entry.
  EXPECT_EQ(CountDestinationItems(items), int32_t(CountMenuItems(menu))) << "item k stays record k - 1";
  DisposeHandle(items);
  DisposeMenu(menu);
}

// The route lambdas capture nothing, so they record their calls through this static log.
struct Calls {
  static std::vector<std::string> log;
};
std::vector<std::string> Calls::log;

// Clears the log and points six routes at recorders, each writing one line per call such as "mixer
// kind item slot".
void InstallRecordingRoutes() {
  Calls::log.clear();
  gDestinationRoutes.setMixerSelection = [](int32_t kind, int32_t item, int32_t slot) {
    Calls::log.push_back("mixer " + std::to_string(kind) + " " + std::to_string(item) + " " + std::to_string(slot));
  };
  gDestinationRoutes.showInstrumentStrip = [](int32_t index) { Calls::log.push_back("strip " + std::to_string(index)); };
  gDestinationRoutes.refreshTrackList = [] { Calls::log.push_back("tracks"); };
  gDestinationRoutes.openClickSettingsWindow = [] { Calls::log.push_back("click"); };
  gDestinationRoutes.showJukeboxWindow = [] { Calls::log.push_back("jukebox"); };
  gDestinationRoutes.clearStripSelection = [] { Calls::log.push_back("clear strips"); };
}

TEST_F(DestinationItemsTest, AChosenItemRunsTheGoToOfItsOwnRecord) {
  InstallRecordingRoutes();
  Handle items;
  // The last argument of each append is carried into the go-to: it reaches the mixer route as the
  // slot.
  items = AppendDestinationItem(items, nullptr, kDestAuxBus, 1, P("Aux 2"), 3);
  items = AppendDestinationItem(items, nullptr, kDestAuxBus, 2, P("Master"), -1);
  items = AppendDestinationItem(items, nullptr, kDestInstrument, 2, P("Pad"), -1);
  items = AppendDestinationItem(items, nullptr, kDestInstrumentInsert, 1, P("Delay"), 0);
  items = AppendDestinationItem(items, nullptr, kDestClickOutput, 0, P("Click"), -1);
  // Trace of the expected log. Aux bus index 1 with extra 3 gives "mixer 2 2 3", since the bus
  // index is shifted up by one. Index 2 gives "mixer 2 3 -1". Instrument 2 gives "strip 2". The
  // insert keeps its index as "mixer 4 1 0". The click item gives "click".
  for (int32_t item = 1; item <= 5; ++item) GoToDestinationItem(items, item);
  // Item 6 is past the five records, and an empty handle has none, so these two calls log nothing.
  GoToDestinationItem(items, 6);
  GoToDestinationItem(Handle(), 1);
  std::vector<std::string> expected = {"mixer 2 2 3", "mixer 2 3 -1", "strip 2", "mixer 4 1 0", "click"};
  EXPECT_EQ(expected, Calls::log);
  DisposeHandle(items);
}

TEST_F(DestinationItemsTest, ATrackItemMakesTheTrackCurrentAndSelectsItAlone) {
  InstallRecordingRoutes();
  // All tracks are selected first so that the go-to is seen to deselect the others. The target's
  // number is read by making slot 2 current and then restoring the earlier current track.
  SelectAllTracks();
  SetCurrentTrackIndex(0);
  int32_t number = GetCurrentTrackIndex();
  SetCurrentTrackIndex(2);
  uint8_t target = gCurrentTrack[kTrackNumber];
  SetCurrentTrackIndex(number);
  Handle items = AppendDestinationItem(Handle(), nullptr, kDestTrack, target, P("T"), -1);
  GoToDestinationItem(items, 1);
  EXPECT_EQ(target, gCurrentTrack[kTrackNumber]);
  // Comparing the slot with the target assumes that the first three slots' track numbers equal
  // their indexes.
  for (int32_t slot = 0; slot < 3; ++slot) EXPECT_EQ(slot == target, IsTrackSlotSelected(slot)) << slot;
  // A track go-to calls the mixer route with kind 1, the track number and slot -1, then refreshes
  // the track list.
  std::vector<std::string> expected = {"mixer 1 " + std::to_string(target) + " -1", "tracks"};
  EXPECT_EQ(expected, Calls::log);
  DisposeHandle(items);
}

TEST_F(DestinationItemsTest, TheProgramsRoutesPointTheMixerAtTheChosenBusOrTrack) {
  // Installs the program's own routes instead of the recorders, so the results are read back from
  // the mixer selection. Aux bus index 1 selects item 2, and a track selects its number and
  // becomes current.
  InstallInstrumentWindow();
  ASSERT_NE(gDestinationRoutes.setMixerSelection, nullptr);
  ASSERT_NE(gDestinationRoutes.refreshTrackList, nullptr);
  Handle items = AppendDestinationItem(Handle(), nullptr, kDestAuxBus, 1, P("Aux 2"), -1);
  GoToDestinationItem(items, 1);
  EXPECT_EQ(GetMixerSelectionKind(), kMixerSelectsAuxBus);
  EXPECT_EQ(GetMixerSelectionItem(), 2);
  SetCurrentTrackIndex(2);
  const uint8_t target = gCurrentTrack[kTrackNumber];
  SetCurrentTrackIndex(0);
  items = AppendDestinationItem(items, nullptr, kDestTrack, target, P("T"), -1);
  GoToDestinationItem(items, 2);
  EXPECT_EQ(GetMixerSelectionKind(), kMixerSelectsTrack);
  EXPECT_EQ(GetMixerSelectionItem(), target);
  EXPECT_EQ(target, gCurrentTrack[kTrackNumber]);
  DisposeHandle(items);
}

TEST_F(DestinationItemsTest, AStripListsTheTracksThatPlayItAndTheBussesItFeeds) {
  PlayInstrument(0, 1);
  SetTrackName(P("Lead"));
  PlayInstrument(2, 1);
  SetTrackName(P("Echo"));
  int32_t echo = gCurrentTrack[kTrackNumber];
  PlayInstrument(1, 0);
  SendLevel(1, 1, 20000);  // instrument 1 sends to aux bus 2
  MenuRef menu = NewMenu(kDestinationSourcesMenuId, P(""));
  // Strip 1's sources are two tracks; the second item is labelled with Echo's number plus one.
  Handle sources = AppendStripSourceItems(menu, 1);
  ASSERT_EQ(2, CountDestinationItems(sources));
  EXPECT_EQ("Track " + std::to_string(echo + 1) + ":Echo", ItemText(menu, 2));
  MenuRef targetMenu = NewMenu(kDestinationTargetsMenuId, P(""));
  // Strip 1's targets: the first is aux bus index 1, reached through the send; the second has
  // index gInstrumentCount + 1.
  Handle targets = AppendStripTargetItems(targetMenu, 1);
  ASSERT_EQ(2, CountDestinationItems(targets));
  EXPECT_EQ(kDestAuxBus, GetDestinationKind(GetDestinationItem(targets, 1)));
  EXPECT_EQ(1, GetDestinationIndex(GetDestinationItem(targets, 1)));
  EXPECT_EQ(gInstrumentCount + 1, GetDestinationIndex(GetDestinationItem(targets, 2)));
  // The bus's own menu lists the instrument that feeds it.
  Handle busSources = AppendStripSourceItems(nullptr, gInstrumentCount + 1);
  ASSERT_EQ(2, CountDestinationItems(busSources));
  // The bus strip's first source is instrument 1, the instrument whose send feeds it.
  EXPECT_EQ(kDestInstrument, GetDestinationKind(GetDestinationItem(busSources, 1)));
  EXPECT_EQ(1, GetDestinationIndex(GetDestinationItem(busSources, 1)));
  for (Handle h : {sources, targets, busSources}) DisposeHandle(h);
  DisposeMenu(menu);
  DisposeMenu(targetMenu);
}

// The plug-in host's own items: a track's rack whose synthesiser has three stereo outputs plays
// plug-in device 5 (instrument 0's); its second and third outputs play through instruments 1
// and 2. Instrument 0's "where it goes" lists those two strips; each of them lists, as what
// uses it, the track's rack (a kind-3 item, labelled with the track). A strip on another device
// (or none) lists nothing of the rack.
TEST_F(DestinationItemsTest, ADevicesFurtherOutputsAndTheRackFeedingAStripAreListed) {
  gDestinationRoutes.findJukeboxInstrument = nullptr;  // the jukebox plays through no strip
  SetCurrentTrackIndex(1);
  SetTrackName(P("Synth"));
  const int32_t synthTrack = gCurrentTrack[kTrackNumber];
  // The rack is a cleared plug-in record. Writing its id big-endian into the current track's
  // insert-rack field ties the track to it, and that field is zeroed at the end.
  Handle rack = NewHandleClear(kPluginRecordBytes);
  std::vector<uint32_t> ids;
  uint32_t head = 0;
  PluginInstance* synth = AppendStereoPlugin(&head, &ids);
  ASSERT_NE(synth, nullptr);
  // Six output channels make three stereo outputs, laid out as buses before the chain head is
  // stored in the rack.
  synth->outputChannels = 6;
  LayOutStereoBuses(synth, 6);
  SetRackChainHead(rack, head);
  SetRackDeviceIdByte(rack, 5);
  WriteU32BE(gCurrentTrack + kTrackInsertRack, rack.id);
  // Points strips 1 and 2 at device 5's chain, the device instrument 0 plays through kInstPorts.
  ASSERT_EQ(noErr, SetChainBusBytes(1, head, 5, kDeviceKindPlugin, 2));  // instrument 1
  ASSERT_EQ(noErr, SetChainBusBytes(2, head, 5, kDeviceKindPlugin, 3));  // instrument 2
  GetInstrumentRecord(0)[kInstPorts] = 5;
  GetInstrumentRecord(1)[kInstPorts] = 6;  // another device

  MenuRef menu = NewMenu(kDestinationTargetsMenuId, P(""));
  Handle targets = AppendStripTargetItems(menu, 0);
  ASSERT_EQ(2, CountDestinationItems(targets));
  for (int32_t k = 1; k <= 2; ++k) {
    EXPECT_EQ(kDestInstrument, GetDestinationKind(GetDestinationItem(targets, k)));
    EXPECT_EQ(k, GetDestinationIndex(GetDestinationItem(targets, k)));
  }
  EXPECT_EQ(0, CountDestinationItems(AppendStripTargetItems(nullptr, 1))) << "a strip on another device goes nowhere";
  DisposeMenu(menu);

  for (int32_t strip : {1, 2}) {
    SCOPED_TRACE(strip);
    MenuRef sourceMenu = NewMenu(kDestinationSourcesMenuId, P(""));
    Handle sources = AppendStripSourceItems(sourceMenu, strip);
    // The failure message prints item 2, so any unexpected extra item is shown.
    ASSERT_EQ(1, CountDestinationItems(sources)) << ItemText(sourceMenu, 2);
    EXPECT_EQ(kDestTrackInsert, GetDestinationKind(GetDestinationItem(sources, 1)));
    EXPECT_EQ(synthTrack, GetDestinationIndex(GetDestinationItem(sources, 1)));
    // The track-insert label ends with the rack's track name.
    EXPECT_NE(std::string::npos, ItemText(sourceMenu, 1).find(":Synth")) << ItemText(sourceMenu, 1);
    DisposeHandle(sources);
    DisposeMenu(sourceMenu);
  }
  EXPECT_EQ(0, CountDestinationItems(AppendStripSourceItems(nullptr, 0))) << "the rack feeds no output into its own strip";
  DisposeHandle(targets);
  WriteU32BE(gCurrentTrack + kTrackInsertRack, 0);
}

TEST_F(DestinationItemsTest, TheStripMenuHidesAndShowsStripsByWhetherTheyPlayAPlugIn) {
  // Only strip 0 is marked as playing a plug-in; every other strip gets device kind 1.
  for (int32_t i = 0; i < gInstrumentCount; ++i) GetInstrumentRecord(i)[kInstDeviceKinds] = i == 0 ? kDeviceKindPlugin : 1;
  // The argument is the current strip. While every strip is shown, item 1 ("show all") is
  // disabled, and item 3 offers to hide the plug-in strips.
  MenuRef menu = NewShowStripsMenu(0);
  EXPECT_FALSE(IsMenuItemEnabled(menu, 1)) << "all shown";
  EXPECT_EQ("Hide Strips With Plug-ins", ItemText(menu, 3));
  DisposeMenu(menu);
  // Choice 3 sets the no-display number only on strips whose device kind is plug-in; the second
  // choice 3 clears it again.
  HandleShowStripsChoice(3);
  EXPECT_NE(0, GetInstrumentRecord(0)[kInstNoDisplayNumber]);
  EXPECT_EQ(0, GetInstrumentRecord(1)[kInstNoDisplayNumber]);
  menu = NewShowStripsMenu(gInstrumentCount);
  EXPECT_EQ("Show Strips With Plug-ins", ItemText(menu, 3));
  EXPECT_FALSE(IsMenuItemEnabled(menu, 5)) << "hiding the selection is for instruments";
  DisposeMenu(menu);
  HandleShowStripsChoice(3);
  EXPECT_EQ(0, GetInstrumentRecord(0)[kInstNoDisplayNumber]);
  GetInstrumentRecord(2)[kInstFlags] |= kInstFlagSelected;
  // Choice 5 hides the selected instruments, here strip 2, and choice 1 shows it again.
  HandleShowStripsChoice(5);
  EXPECT_NE(0, GetInstrumentRecord(2)[kInstNoDisplayNumber]);
  HandleShowStripsChoice(1);
  EXPECT_EQ(0, GetInstrumentRecord(2)[kInstNoDisplayNumber]);
}

}  // namespace
