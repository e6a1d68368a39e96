// The controller names and favourites dialog on a song's current track, driven by posted
// input: a track whose instrument assignment plays it edits the assignment's names and
// favourites (16 bytes of the assignment's record), given a copy of the defaults first when it has no
// names of its own; OK keeps them in the assignment and the program-names file and leaves the
// defaults alone, Cancel leaves the assignment as it was. The title names what is edited.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "application/settings/setup_dialogs.h"
#include "base/error_report_hooks.h"
#include "editors/lanes/controller_name_list.h"
#include "editors/lanes/lane_controllers.h"
#include "platform/memory/memory.h"
#include "platform/windows/windows.h"
#include "sequencer/midi/assignment_sends.h"
#include "sequencer/midi/instrument_routing.h"
#include "sequencer/midi/patch_name_lists.h"
#include "sequencer/midi/program_names_file.h"
#include "song/instruments/instrument_assignments.h"
#include "song/prefs/startup_settings.h"
#include "toolkit/dialogs/dialog_state.h"
#include "toolkit/dialogs/dialog_toolkit.h"
#include "tests/editing/clear/range_edit_fixture.h"
#include "tests/shell/dialogs/dialog_test_support.h"

namespace {

using classic_dialog_test::ClickItem;
using classic_dialog_test::ItemRect;
using classic_dialog_test::TypeInto;
using classic_dialog_test::WhenDialogUp;

constexpr DialogItemIndex kOk = 1, kCancel = 2, kList = 3;

std::string Text(ConstStr255Param s) { return std::string(reinterpret_cast<const char*>(s + 1), s[0]); }

std::string Entry(Handle list, int32_t n) {
  Str255 name;
  ReadListEntry(list, n, name, 255);
  return Text(name);
}

// The controllers an assignment marks, high bit first.
std::vector<int32_t> AssignmentSet(int32_t entry) {
  std::vector<int32_t> marked;
  const uint8_t* set = AssignmentRecord(entry) + kAsgNamedControllers;
  for (int32_t n = 0; n < kControllerCount; ++n)
    if (set[n / 8] & (0x80 >> (n % 8))) marked.push_back(n);
  return marked;
}

// The middle of row k of the list as it first shows (controller k).
Point RowPoint(DialogRef dialog, int32_t k) {
  Rect list = ItemRect(dialog, kList);
  return ui_test::Global(GetDialogWindow(dialog), Point{int16_t(list.top + 1 + k * 16 + 8), int16_t(list.left + 40)});
}

WhenDialogUp::Step ClickRow(int32_t k) {
  return [k](DialogRef dialog) { ui_test::PostClick(RowPoint(dialog, k)); };
}

// A double-click on the row opens the name editor; the name is typed there and accepted.
std::vector<WhenDialogUp::Step> Rename(int32_t k, const std::string& name) {
  return {[k](DialogRef dialog) {
            ui_test::PostClick(RowPoint(dialog, k));
            ui_test::PostClick(RowPoint(dialog, k));
          },
          [name](DialogRef editor) {
            TypeInto(editor, 1, name);
            ClickItem(editor, 2);
          }};
}

class ControllerNamesDialogTest : public RangeEditTest {
 protected:
  void SetUp() override {
    RangeEditTest::SetUp();
    setenv("ZARIN_HEADLESS", "1", 1);
    InitWindows();
    ui_test::ResetInput();
    ResetDialogState();
    InstallErrorReportHooks();
    resources_ = std::make_unique<ui_test::ScopedResources>(zarin_test::ReadWholeFile(ZARIN_CONTROLLER_NAMES_SOURCE) +
                                                            zarin_test::ReadWholeFile(ZARIN_SONG_LIST_SOURCE) +
                                                            zarin_test::ReadWholeFile(ZARIN_STRINGS_SOURCE));
    std::memcpy(savedFavourites_, gFavouritesRecord, sizeof savedFavourites_);
    std::memset(gFavouritesRecord, 0, sizeof gFavouritesRecord);
    gFavouritesRecord[0] = 0x02;  // controller 1
    savedNames_ = gSettingsResource500;
    const uint8_t mod[] = {10, 'M', 'o', 'd', 'u', 'l', 'a', 't', 'i', 'o', 'n'};
    gSettingsResource500 = ListWithName(nullptr, 1, mod);
  }
  void TearDown() override {
    resources_.reset();
    ui_test::ResetInput();
    std::memcpy(gFavouritesRecord, savedFavourites_, sizeof savedFavourites_);
    if (gSettingsResource500) DisposeHandle(gSettingsResource500);
    gSettingsResource500 = savedNames_;
    gControllerNameList = Handle();
    DisposeAssignmentTableBlock(&gInstrumentAssignments);
    RangeEditTest::TearDown();
  }
  // An assignment named Synth for the current track's output, with patch names.
  int32_t AddTrackAssignment() {
    uint8_t port = 0, device = 0, channel = 0;
    GetTrackRouting(gCurrentTrack, 0, &port, &device, &channel);
    AssignmentOutput output;
    output.kind = device;
    output.port = port;
    const uint8_t name[] = {5, 'S', 'y', 'n', 't', 'h'};
    int32_t entry = AddInstrumentAssignment(output, 0xFFFF, name);
    if (entry >= 0) SetAssignmentHandle(entry, kAssignmentPatchNames, NewPatchNameList());
    return entry;
  }
  // Runs the dialog through the steps; the title it showed.
  std::string Run(std::vector<WhenDialogUp::Step> steps) {
    static std::string title;
    title.clear();
    steps.insert(steps.begin(), [](DialogRef dialog) {
      Str255 t;
      GetWTitle(GetDialogWindow(dialog), t);
      title = Text(t);
    });
    WhenDialogUp script(std::move(steps));
    ui_test::ModalGuard guard;
    RunControllerNamesDialog();
    EXPECT_TRUE(script.ran());
    EXPECT_EQ(nullptr, gCurrentDialog);
    return title;
  }
  // The default favourites and names as the fixture made them.
  void ExpectDefaultsKept() {
    EXPECT_EQ(gFavouritesRecord[0], 0x02);
    for (int32_t k = 1; k < kFavouritesMaskSize; ++k) EXPECT_EQ(gFavouritesRecord[k], 0) << k;
    EXPECT_EQ(Entry(gSettingsResource500, 1), "Modulation");
    EXPECT_EQ(Entry(gSettingsResource500, 2), "");
  }

  std::unique_ptr<ui_test::ScopedResources> resources_;
  uint8_t savedFavourites_[16] = {};
  Handle savedNames_ = Handle();
};

TEST_F(ControllerNamesDialogTest, OkKeepsTheEditsInTheTracksAssignmentAndItsFileNotInTheDefaults) {
  const int32_t entry = AddTrackAssignment();
  ASSERT_GE(entry, 0);
  ASSERT_EQ(entry, FindTrackInstrumentAssignment(gCurrentTrack));
  std::vector<WhenDialogUp::Step> steps{ClickRow(7)};
  for (auto& s : Rename(2, "Breath")) steps.push_back(s);
  steps.push_back([](DialogRef dialog) { ClickItem(dialog, kOk); });
  EXPECT_EQ(Run(steps), "Synth: Controller Names");

  Handle names = AssignmentHandle(entry, kAssignmentControllerNames);
  ASSERT_NE(names, nullptr);
  EXPECT_EQ(Entry(names, 1), "Modulation") << "the defaults' names were its start";
  EXPECT_EQ(Entry(names, 2), "Breath");
  EXPECT_EQ(AssignmentSet(entry), (std::vector<int32_t>{1, 2, 7})) << "the default favourite, the renamed, the clicked";
  ExpectDefaultsKept();
  // The track's lanes and event list name the controller from its assignment now.
  EXPECT_EQ(Text(GetControllerName(2)), "Breath");
  Str255 name;
  EXPECT_TRUE(GetNamedTrackController(2, name));
  EXPECT_EQ(Text(name), "Breath");

  // Kept in the program-names file: read back into a fresh table.
  DisposeAssignmentTableBlock(&gInstrumentAssignments);
  gControllerNameList = Handle();
  ASSERT_EQ(noErr, ReadProgramNamesFile());
  const int32_t read = FindTrackInstrumentAssignment(gCurrentTrack);
  ASSERT_GE(read, 0);
  EXPECT_EQ(Entry(AssignmentHandle(read, kAssignmentControllerNames), 2), "Breath");
  EXPECT_EQ(AssignmentSet(read), (std::vector<int32_t>{1, 2, 7}));
}

// Cancel after a click and a rename: an assignment that had no names gets none, one that had
// names keeps them as they were; the defaults stay as they were.
TEST_F(ControllerNamesDialogTest, CancelLeavesTheAssignmentAsItWas) {
  for (bool hadNames : {false, true}) {
    SCOPED_TRACE(hadNames ? "with names" : "without names");
    DisposeAssignmentTableBlock(&gInstrumentAssignments);
    const int32_t entry = AddTrackAssignment();
    ASSERT_GE(entry, 0);
    if (hadNames) {
      const uint8_t cutoff[] = {6, 'C', 'u', 't', 'o', 'f', 'f'};
      SetAssignmentHandle(entry, kAssignmentControllerNames, ListWithName(nullptr, 74, cutoff));
      AssignmentRecord(entry)[kAsgNamedControllers + 74 / 8] = uint8_t(0x80 >> (74 % 8));
    }
    std::vector<WhenDialogUp::Step> steps{ClickRow(3)};
    for (auto& s : Rename(5, "Gone")) steps.push_back(s);
    steps.push_back([](DialogRef dialog) { ClickItem(dialog, kCancel); });
    Run(steps);
    Handle names = AssignmentHandle(entry, kAssignmentControllerNames);
    if (hadNames) {
      ASSERT_NE(names, nullptr);
      EXPECT_EQ(Entry(names, 74), "Cutoff");
      EXPECT_EQ(Entry(names, 5), "");
      EXPECT_EQ(AssignmentSet(entry), (std::vector<int32_t>{74}));
    } else {
      EXPECT_EQ(names, nullptr);
      EXPECT_TRUE(AssignmentSet(entry).empty());
    }
    ExpectDefaultsKept();
  }
}

// Favourites decide what the lane pop-up offers first, never which controllers the event list
// names: for an assignment without names of its own (it starts from the defaults) and one with
// them, a favourite toggled or not, OK or Cancel, every named controller stays named and the
// pop-up lists the assignment's favourites (the defaults' once Cancel took back the copy).
TEST_F(ControllerNamesDialogTest, FavouritesChangeThePopUpNotTheNamesTheEventListShows) {
  const uint8_t pan[] = {3, 'P', 'a', 'n'};
  Handle defaults = ListWithName(gSettingsResource500, 10, pan);  // named, not a favourite
  ASSERT_NE(defaults, nullptr);
  DisposeHandle(gSettingsResource500);
  gSettingsResource500 = defaults;
  const struct {
    bool hadNames, toggle, ok;
    std::vector<int32_t> named, listed;
  } cases[] = {
      {false, false, true, {1, 10}, {1}},   {false, true, true, {1, 10}, {}},
      {false, true, false, {1, 10}, {1}},   {true, false, true, {3, 74}, {3, 74}},
      {true, true, true, {3, 74}, {74}},    {true, true, false, {3, 74}, {3, 74}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.hadNames ? "names" : "no names") + (c.toggle ? ", toggled" : "") + (c.ok ? ", OK" : ", Cancel"));
    DisposeAssignmentTableBlock(&gInstrumentAssignments);
    gControllerNameList = Handle();
    const int32_t entry = AddTrackAssignment();
    ASSERT_GE(entry, 0);
    if (c.hadNames) {
      const uint8_t foot[] = {4, 'F', 'o', 'o', 't'}, cutoff[] = {6, 'C', 'u', 't', 'o', 'f', 'f'};
      Handle first = ListWithName(nullptr, 3, foot);
      SetAssignmentHandle(entry, kAssignmentControllerNames, ListWithName(first, 74, cutoff));
      DisposeHandle(first);
      uint8_t* set = AssignmentRecord(entry) + kAsgNamedControllers;
      set[3 / 8] |= uint8_t(0x80 >> (3 % 8));
      set[74 / 8] |= uint8_t(0x80 >> (74 % 8));
    }
    std::vector<WhenDialogUp::Step> steps;
    if (c.toggle) steps.push_back(ClickRow(c.hadNames ? 3 : 1));
    const DialogItemIndex button = c.ok ? kOk : kCancel;
    steps.push_back([button](DialogRef dialog) { ClickItem(dialog, button); });
    Run(steps);

    std::vector<int32_t> named;
    Str255 name;
    for (int32_t n = 0; n < kControllerCount; ++n)
      if (GetNamedTrackController(n, name)) named.push_back(n);
    EXPECT_EQ(named, c.named);
    uint8_t used[16];
    EXPECT_EQ(GetListedControllers(-1, false, used), c.listed);
    ExpectDefaultsKept();
  }
}

// Without an assignment the dialog edits the defaults, under the defaults' title (what OK does
// with them is the program test's: here no preferences file is open to take them).
TEST_F(ControllerNamesDialogTest, WithoutAnAssignmentTheDefaultsAreShown) {
  ASSERT_LT(FindTrackInstrumentAssignment(gCurrentTrack), 0);
  EXPECT_EQ(Run({ClickRow(1), ClickRow(4), [](DialogRef dialog) { ClickItem(dialog, kCancel); }}),
            "Default Instrument: Controller Names");
  ExpectDefaultsKept();
}

}  // namespace
