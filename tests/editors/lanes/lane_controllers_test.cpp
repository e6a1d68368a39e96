// What a lane shows: the controllers the controller pop-up lists (the preferences' favourites,
// those the track uses and the current one), the controller names of the default list, and
// the lane an instrument or plug-in row shows for its view mode.
#include <cstring>
#include <string>
#include <vector>

#include "editors/automation/focused_plugin.h"
#include "editors/editor_hooks.h"
#include "editors/lanes/lane_controllers.h"
#include "editors/lanes/lane_scale.h"
#include "editors/timeline/lane_values.h"
#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "plugins/host/insert_chains.h"
#include "plugins/host/insert_racks.h"
#include "plugins/host/plugin_instance.h"
#include "plugins/plugin_hooks.h"
#include "sequencer/midi/assignment_sends.h"
#include "sequencer/midi/instrument_definitions.h"
#include "sequencer/midi/instrument_routing.h"
#include "sequencer/midi/midi_name_documents.h"
#include "sequencer/midi/patch_name_lists.h"
#include "toolkit/windows/editor_panes.h"
#include "toolkit/windows/track_view_modes.h"
#include "song/instruments/instrument_assignments.h"
#include "song/instruments/instrument_table.h"
#include "song/instruments/plugin_records.h"
#include "song/instruments/rack_automation_fields.h"
#include "song/instruments/rack_sharing.h"
#include "song/prefs/startup_settings.h"
#include "tests/editing/clear/range_edit_fixture.h"

using range_edit_test::Ev;
using range_edit_test::Note;

namespace {

class LaneControllersTest : public RangeEditTest {
 protected:
  void SetUp() override {
    RangeEditTest::SetUp();
    std::memcpy(savedFavourites_, gFavouritesRecord, sizeof savedFavourites_);
    std::memset(gFavouritesRecord, 0, sizeof gFavouritesRecord);
    savedNames_ = gSettingsResource500;
  }
  void TearDown() override {
    std::memcpy(gFavouritesRecord, savedFavourites_, sizeof savedFavourites_);
    if (gSettingsResource500 != savedNames_) DisposeHandle(gSettingsResource500);
    gSettingsResource500 = savedNames_;
    gControllerNameList = Handle();
    DisposeAssignmentTableBlock(&gInstrumentAssignments);
    gCurrentPaneSlot = 0;
    gCurrentViewMode = 0;
    gAuxBusCount = savedBuses_;
    RangeEditTest::TearDown();
  }
  static void Favour(int32_t n) { gFavouritesRecord[n / 8] |= uint8_t(1u << (n % 8)); }
  std::string Name(int32_t n) {
    StringPtr name = GetControllerName(n);
    return std::string(reinterpret_cast<const char*>(name + 1), name[0]);
  }
  uint8_t savedFavourites_[16] = {};
  Handle savedNames_;
  int32_t savedBuses_ = gAuxBusCount;
};

TEST_F(LaneControllersTest, ThePopUpListsFavouritesUsedControllersAndTheCurrentOne) {
  Favour(1);
  Favour(74);
  Fill(0, {Note(1, 10), Ev{41, 0xB0, 0, 7, 90}, Ev{81, 0xB3, 0, 91, 10}, Ev{97, 0xE0, 0, 0, 64}});
  uint8_t used[16];
  EXPECT_EQ((std::vector<int32_t>{1, 7, 64, 74, 91}), GetListedControllers(64, false, used));
  EXPECT_TRUE(used[0] & (1u << 7));
  EXPECT_TRUE(used[91 / 8] & (1u << (91 % 8)));
  EXPECT_FALSE(used[74 / 8] & (1u << (74 % 8))) << "a favourite the track does not use is not marked";
  EXPECT_EQ(128u, GetListedControllers(64, true, used).size());
  Fill(0, {Note(1, 10)});
  std::memset(gFavouritesRecord, 0, sizeof gFavouritesRecord);
  EXPECT_EQ((std::vector<int32_t>{5}), GetListedControllers(5, false, used)) << "the current one alone";
}

// The default list is the preferences' name list: a controller it names reads that name, one
// it leaves empty (or lies past) reads the unnamed text with its number.
TEST_F(LaneControllersTest, ControllerNamesComeFromTheDefaultList) {
  const uint8_t list[] = {0, 3, 0, 10, 'M', 'o', 'd', 'u', 'l', 'a', 't', 'i', 'o', 'n', 0};
  gSettingsResource500 = NewHandle(sizeof list);
  std::memcpy(HandleData(gSettingsResource500), list, sizeof list);
  gLaneController = 0;
  SelectLaneController(1);
  EXPECT_EQ(gSettingsResource500, gControllerNameList);
  EXPECT_EQ("Modulation", Name(1));
  std::string unnamed = Name(2), past = Name(9);
  EXPECT_EQ("2", unnamed.substr(unnamed.size() - 1));
  EXPECT_EQ("9", past.substr(past.size() - 1));
  EXPECT_EQ(unnamed.substr(0, unnamed.size() - 1), past.substr(0, past.size() - 1));
}

// A track whose output has an instrument assignment reads the assignment's controller names;
// a controller the assignment leaves unnamed reads the unnamed text, not the default list's
// name; an assignment without controller names, or a track without an assignment, leaves the
// default list in use. A list disposed behind the lane's back reads as no names.
TEST_F(LaneControllersTest, ControllerNamesComeFromTheTracksInstrumentAssignment) {
  const uint8_t list[] = {0, 3, 0, 10, 'M', 'o', 'd', 'u', 'l', 'a', 't', 'i', 'o', 'n', 0};
  gSettingsResource500 = NewHandle(sizeof list);
  std::memcpy(HandleData(gSettingsResource500), list, sizeof list);
  uint8_t port = 0, device = 0, channel = 0;
  GetTrackRouting(gCurrentTrack, 0, &port, &device, &channel);
  AssignmentOutput output;
  output.kind = device;
  output.port = port;
  const uint8_t title[] = {5, 'S', 'y', 'n', 't', 'h'};
  int32_t entry = AddInstrumentAssignment(output, 0xFFFF, title);
  ASSERT_GE(entry, 0);
  SetAssignmentHandle(entry, kAssignmentPatchNames, NewPatchNameList());
  Handle names = NewPatchNameList();
  const uint8_t cutoff[] = {6, 'C', 'u', 't', 'o', 'f', 'f'};
  ASSERT_EQ(noErr, SetPatchName(names, 74, cutoff));
  SetAssignmentHandle(entry, kAssignmentControllerNames, names);
  ASSERT_EQ(entry, FindTrackInstrumentAssignment(gCurrentTrack));

  gLaneController = 0;
  SelectLaneController(74);
  EXPECT_EQ(names, gControllerNameList);
  EXPECT_EQ("Cutoff", Name(74));
  std::string modulation = Name(1);
  EXPECT_EQ("1", modulation.substr(modulation.size() - 1)) << "the default list's name is not taken";

  SetAssignmentHandle(entry, kAssignmentControllerNames, Handle());
  SelectLaneController(1);
  EXPECT_EQ(gSettingsResource500, gControllerNameList) << "an assignment without controller names";
  EXPECT_EQ("Modulation", Name(1));

  gControllerNameList = names;
  DisposeHandle(names);
  std::string stale = Name(74);
  EXPECT_EQ("74", stale.substr(stale.size() - 2)) << "a disposed list reads as no names";

  DisposeAssignmentTableBlock(&gInstrumentAssignments);
  SelectLaneController(74);
  EXPECT_EQ(gSettingsResource500, gControllerNameList) << "no assignment for the track";
  gLaneController = 0;
}

// An import replaces the assignment table, disposing the list the lanes use: the lanes then
// read the track's names from the new table, not "unnamed" from the disposed list (whose id a
// later handle could take). Both importers, and an assignment disposed outright.
TEST_F(LaneControllersTest, ControllerNamesStayTheTracksAfterAnImport) {
  InstallEditorHooks();
  const uint8_t list[] = {0, 3, 0, 10, 'M', 'o', 'd', 'u', 'l', 'a', 't', 'i', 'o', 'n', 0};
  gSettingsResource500 = NewHandle(sizeof list);
  std::memcpy(HandleData(gSettingsResource500), list, sizeof list);
  uint8_t port = 0, device = 0, channel = 0;
  GetTrackRouting(gCurrentTrack, 0, &port, &device, &channel);
  AssignmentOutput output;
  output.kind = device;
  output.port = port;
  const std::string definitions = ".Patch Names\n[Other]\n0=Piano\n";
  const std::string document =
      "<?xml version=\"1.0\"?><MIDINameDocument><PatchBank Name=\"Bank\"><PatchNameList>"
      "<Patch Name=\"Organ\" ProgramChange=\"0\"/></PatchNameList></PatchBank></MIDINameDocument>";
  const struct {
    const char* what;
    OSErr (*read)(const uint8_t*, size_t, const AssignmentOutput&);
    const std::string& text;
  } imports[] = {{"definitions", ReadInstrumentDefinitionText, definitions},
                 {"name document", ReadMidiNameDocumentText, document}};
  for (const auto& import : imports) {
    SCOPED_TRACE(import.what);
    DisposeAssignmentTableBlock(&gInstrumentAssignments);
    const uint8_t title[] = {5, 'S', 'y', 'n', 't', 'h'};
    int32_t entry = AddInstrumentAssignment(output, 0xFFFF, title);
    ASSERT_GE(entry, 0);
    SetAssignmentHandle(entry, kAssignmentPatchNames, NewPatchNameList());
    Handle names = NewPatchNameList();
    const uint8_t cutoff[] = {6, 'C', 'u', 't', 'o', 'f', 'f'};
    ASSERT_EQ(noErr, SetPatchName(names, 74, cutoff));
    SetAssignmentHandle(entry, kAssignmentControllerNames, names);
    gLaneController = 0;
    SelectLaneController(74);
    ASSERT_EQ(names, gControllerNameList);

    ASSERT_EQ(noErr, import.read(reinterpret_cast<const uint8_t*>(import.text.data()), import.text.size(), output));
    EXPECT_EQ("Cutoff", Name(74));
    int32_t kept = FindTrackInstrumentAssignment(gCurrentTrack);
    ASSERT_GE(kept, 0);
    EXPECT_EQ(AssignmentHandle(kept, kAssignmentControllerNames), gControllerNameList);

    DisposeInstrumentAssignment(kept);
    std::string gone = Name(74);
    EXPECT_EQ("74", gone.substr(gone.size() - 2)) << "the assignment and its names are gone";
    EXPECT_EQ(gSettingsResource500, gControllerNameList) << "the default list in use";
  }
  gLaneController = 0;
}

// A row of an aux bus keeps its volume and pan lanes and shows the plug-in lane for any other
// mode; the master row keeps its own; a track pane subtracts as it stands.
// Which controllers are named for the track: those the default list names; with an
// assignment that has controller names, those its list names, whatever its favourites (its
// 16 bytes, high bit first) mark, and even where the default list names others.
TEST_F(LaneControllersTest, NamedControllersAreTheAssignmentsListElseTheDefaultLists) {
  const uint8_t list[] = {0, 3, 0, 10, 'M', 'o', 'd', 'u', 'l', 'a', 't', 'i', 'o', 'n', 0};
  gSettingsResource500 = NewHandle(sizeof list);
  std::memcpy(HandleData(gSettingsResource500), list, sizeof list);
  Str255 name;
  const struct {
    int32_t n;
    bool named;
  } kDefault[] = {{0, false}, {1, true}, {2, false}, {74, false}, {127, false}, {128, false}, {-1, false}};
  for (const auto& c : kDefault) EXPECT_EQ(c.named, GetNamedTrackController(c.n, name)) << c.n;
  GetNamedTrackController(1, name);
  EXPECT_EQ("Modulation", std::string(reinterpret_cast<const char*>(name + 1), name[0]));

  uint8_t port = 0, device = 0, channel = 0;
  GetTrackRouting(gCurrentTrack, 0, &port, &device, &channel);
  AssignmentOutput output;
  output.kind = device;
  output.port = port;
  const uint8_t title[] = {5, 'S', 'y', 'n', 't', 'h'};
  int32_t entry = AddInstrumentAssignment(output, 0xFFFF, title);
  ASSERT_GE(entry, 0);
  SetAssignmentHandle(entry, kAssignmentPatchNames, NewPatchNameList());
  ASSERT_EQ(entry, FindTrackInstrumentAssignment(gCurrentTrack));
  Handle names = NewPatchNameList();
  const uint8_t cutoff[] = {6, 'C', 'u', 't', 'o', 'f', 'f'}, other[] = {5, 'O', 't', 'h', 'e', 'r'};
  ASSERT_EQ(noErr, SetPatchName(names, 74, cutoff));
  ASSERT_EQ(noErr, SetPatchName(names, 75, other));  // named, but not a favourite
  SetAssignmentHandle(entry, kAssignmentControllerNames, names);
  AssignmentRecord(entry)[kAsgNamedControllers + 74 / 8] = uint8_t(0x80 >> (74 % 8));
  AssignmentRecord(entry)[kAsgNamedControllers + 73 / 8] |= uint8_t(0x80 >> (73 % 8));  // a favourite without a name
  const struct {
    int32_t n;
    bool named;
  } kAssigned[] = {{1, false}, {74, true}, {75, true}, {73, false}};
  for (const auto& c : kAssigned) EXPECT_EQ(c.named, GetNamedTrackController(c.n, name)) << c.n;
  GetNamedTrackController(74, name);
  EXPECT_EQ("Cutoff", std::string(reinterpret_cast<const char*>(name + 1), name[0]));
  SetAssignmentHandle(entry, kAssignmentControllerNames, Handle());
}

TEST_F(LaneControllersTest, AnInstrumentRowShowsTheLaneItsRowAllows) {
  InstallEditorHooks();
  gAuxBusCount = 2;
  const struct {
    int16_t slot, mode;
    int32_t lane;
  } cases[] = {
      {1, 10, kLaneVolumeAutomation},  {1, 11, kLanePanAutomation},    {1, 13, kLanePluginParameter},
      {2, 3, kLanePluginParameter},    {3, 15, kLaneMasterVolume},     {3, 10, kLanePluginParameter},
      {0, 13, kLaneControllerAutomation}, {0, 16, kLanePitchBend},  // 16 counts as drum mode 1
  };
  for (const auto& c : cases) {
    gCurrentPaneSlot = c.slot;
    gCurrentViewMode = c.mode;
    EXPECT_EQ(c.lane, GetCurrentLaneKind()) << "slot " << c.slot << " mode " << c.mode;
  }
}

}  // namespace

// Each pane keeps the plug-in chosen for it (a plug-in row of the mixer): only a row of the
// pane's own rack in focus is taken, the plug-in lane then shows that plug-in and the parameter
// it keeps as shown, and another pane keeps its own plug-in.
TEST_F(LaneControllersTest, APaneShowsThePluginChosenForItAndItsShownParameter) {
  InstallPluginHooks();
  PluginInstance* first = NewPluginInstanceRecord();
  PluginInstance* second = NewPluginInstanceRecord();
  ASSERT_TRUE(first && second);
  first->next = second->id;
  OSErr err = noErr;
  Handle rack = EnsureInsertRack(gCurrentTrack + kTrackInsertRack, 44100.0f, false, &err);
  ASSERT_EQ(err, noErr);
  SetRackChainHead(rack, first->id);
  uint8_t cell[4] = {};
  Handle other = EnsureInsertRack(cell, 44100.0f, false, &err);
  gEditorPaneCount = 2;
  gEditorPanes[0] = gEditorPanes[1] = EditorPane();
  gCurrentPaneIndex = 0;
  gCurrentViewMode = kLanePluginParameter + kLaneViewModeOffset;
  uint32_t shown = 7;
  AccessChainPluginTag(first->id, 1, &shown, 1);
  EXPECT_EQ(GetFocusedPluginObject(), first) << "a new pane shows the first plug-in";
  EXPECT_FALSE(ChoosePanePlugin(other, 1)) << "a rack that is not in focus";
  EXPECT_FALSE(ChoosePanePlugin(rack, 2)) << "beyond the chain";
  EXPECT_EQ(GetPanePluginIndex(), 0);
  EXPECT_TRUE(ChoosePanePlugin(rack, 1));
  EXPECT_EQ(GetFocusedPluginObject(), second);
  EXPECT_EQ(gLaneController, 7);
  gCurrentPaneIndex = 1;
  EXPECT_EQ(GetFocusedPluginObject(), first);
  gCurrentPaneIndex = 0;
  EXPECT_EQ(GetPanePluginIndex(), 1);
  SetRackChainHead(rack, 0);
  DisposePluginRecord(rack);
  DisposePluginRecord(other);
  WriteU32BE(gCurrentTrack + kTrackInsertRack, 0);
  FreePluginInstanceRecord(second);
  FreePluginInstanceRecord(first);
  gEditorPaneCount = 0;
  gLaneController = 0;
}
