// The chase options dialog from the program's own nib: OK stores the filter word and the
// numbers (a number out of its range is refused with the range), Cancel keeps every setting,
// the switch note follows its two boxes.
#include <gtest/gtest.h>

#include "sequencer/midi/midi_chase.h"
#include "application/settings/chase_dialog.h"
#include "platform/system/sys_beep.h"
#include "toolkit/dialogs/dialog_alerts.h"
#include "tests/shell/dialogs/nib_dialog_script.h"
#include "tests/shell/nib_dialogs/nib_dialog_fixture.h"

namespace nib_test {
namespace {

using namespace ui_test;

class ChaseDialogTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    ResetDialogState();
    InstallErrorReportHooks();  // a refused number's alert is one of the toolkit's
    gCurrentNibDialog = nullptr;
    resources = std::make_unique<ScopedResources>(
        zarin_test::ReadWholeFile(ZARIN_NIB_DIALOGS_SOURCE) + zarin_test::ReadWholeFile(ZARIN_DIALOGS_SOURCE));
    gChaseFilter = kChaseFilterDefault;
    gChaseSettings = ChaseSettings{};
  }
  void TearDown() override {
    resources.reset();
    gChaseFilter = kChaseFilterDefault;
    UiTest::TearDown();
  }
  // Runs the dialog; script() posts the input once the window is up (from a timer, when the
  // dialog's controls can be found).
  int32_t Run(void (*script)(WindowRef)) { return RunNibDialogScript(RunChaseDialog, script); }
  static void Click(WindowRef w, int32_t id) { ClickDialogView(w, id); }
  std::unique_ptr<ScopedResources> resources;
};

TEST_F(ChaseDialogTest, CancelKeepsEverySetting) {
  gChaseSettings.rangeBars = 8;
  EXPECT_EQ(Run([](WindowRef w) {
              Click(w, 3);
              Click(w, 16);
              PostText("99");
              Click(w, 2);
            }),
            0);
  EXPECT_EQ(gChaseFilter, kChaseFilterDefault);
  EXPECT_EQ(gChaseSettings.rangeBars, 8);
}

TEST_F(ChaseDialogTest, OkStoresTheBoxesAndTheNumbers) {
  gChaseFilter = 0x0010 | 0x0400;  // polyphonic pressure only
  EXPECT_EQ(Run([](WindowRef w) {
              PostText("12");   // the focus starts in the range field
              Click(w, 3);      // pressure off
              Click(w, 8);      // system exclusive on
              Click(w, 17);     // switches while playing
              Click(w, 12);
              PostKey(kVK_ANSI_A, 'a', cmdKey);
              PostText("255");  // the largest byte
              Click(w, 1);
            }),
            1);
  EXPECT_EQ(gChaseFilter, 0x8000 | 0x0008 | 0x0001 | 0x0010);
  EXPECT_EQ(gChaseSettings.rangeBars, 12);
  EXPECT_EQ(gChaseSettings.pauseTicks, 255);
}

// OK refuses a number typed out of its range (the range 16 bits, the other two a byte), or a
// text that is no number: one alert names the range, the field keeps the focus, the dialog
// stays open and nothing is stored. A number at either end is taken.
TEST_F(ChaseDialogTest, OkRefusesANumberOutOfItsRangeWithTheRange) {
  struct Case {
    int32_t field;
    const char* typed;
    const char* range;
  } refused[] = {{11, "65536", "from 0 to 65535"}, {11, "-1", "from 0 to 65535"}, {11, "bars", "from 0 to 65535"},
                 {12, "256", "from 0 to 255"},     {12, "-3", "from 0 to 255"},   {12, "", "from 0 to 255"},
                 {13, "1000", "from 0 to 255"},    {13, "-1", "from 0 to 255"},   {13, "x1", "from 0 to 255"}};
  for (const Case& c : refused) {
    SCOPED_TRACE(std::string("\"") + c.typed + "\" in field " + std::to_string(c.field));
    gChaseSettings = ChaseSettings{7, 8, 9};
    ResetSysBeepCountForTesting();
    nib_steps::Refusal refusal;
    nib_steps::RunWithSteps(nib_steps::RefusalSteps(c.field, c.typed, &refusal),
                            [] { EXPECT_EQ(0, RunChaseDialog()); });
    EXPECT_EQ(1, refusal.alerts);
    EXPECT_NE(std::string::npos, refusal.said.find(c.range)) << refusal.said;
    EXPECT_TRUE(refusal.refocused) << "the field keeps the focus";
    EXPECT_EQ(0u, GetSysBeepCount());
    EXPECT_EQ(7, gChaseSettings.rangeBars);
    EXPECT_EQ(8, gChaseSettings.pauseTicks);
    EXPECT_EQ(9, gChaseSettings.burstCount);
  }
  struct Taken {
    int32_t field;
    const char* typed;
    int32_t stored;
  } taken[] = {{11, "65535", 65535}, {11, "0", 0}, {12, "255", 255}, {12, "0", 0}, {13, "255", 255}, {13, "0", 0}};
  for (const Taken& t : taken) {
    SCOPED_TRACE(std::string(t.typed) + " in field " + std::to_string(t.field));
    gChaseSettings = ChaseSettings{7, 8, 9};
    nib_steps::RunWithSteps({nib_steps::Type(t.field, t.typed), nib_steps::Press(nib_steps::kOk)},
                            [] { EXPECT_EQ(1, RunChaseDialog()); });
    const int32_t stored[] = {gChaseSettings.rangeBars, gChaseSettings.pauseTicks, gChaseSettings.burstCount};
    const int32_t before[] = {7, 8, 9};
    for (int32_t k = 0; k < 3; ++k) EXPECT_EQ(stored[k], 11 + k == t.field ? t.stored : before[k]) << "field " << 11 + k;
  }
}

TEST_F(ChaseDialogTest, TheSwitchNoteIsEnabledOnlyWithASwitchBox) {
  gChaseFilter = 0x0010;
  bool before = true, after = false;
  auto noteEnabled = [](WindowRef w) {
    ControlRef note = nullptr;
    EXPECT_EQ(noErr, FindDialogView(w, 18, &note));
    return note && IsControlEnabled(note);
  };
  // The note is looked at again once the click on the box has been handled.
  nib_steps::RunWithSteps({[&](WindowRef w) { before = noteEnabled(w); }, nib_steps::Press(16),
                           [&](WindowRef w) { after = noteEnabled(w); }, nib_steps::Press(nib_steps::kCancel)},
                          [] { EXPECT_EQ(0, RunChaseDialog()); });
  EXPECT_FALSE(before);
  EXPECT_TRUE(after);
}

TEST_F(ChaseDialogTest, HeldArrowsStepTheFocusField) {
  gChaseSettings.rangeBars = 5;
  static std::unique_ptr<MouseScript> release;
  EXPECT_EQ(Run([](WindowRef w) {
              ControlRef arrows = nullptr;
              FindDialogView(w, 14, &arrows);
              Rect r;
              GetControlBounds(arrows, &r);
              Point up{int16_t(r.top + 3), int16_t((r.left + r.right) / 2)};
              ControlRef ok = nullptr;
              FindDialogView(w, 1, &ok);
              Point okPoint = ControlCenter(ok);
              PostMouse(kEventMouseDown, Global(w, up));
              // Released a little later, so that the arrows step while held; then OK.
              release = std::make_unique<MouseScript>(
                  w, std::vector<MouseScript::Step>{{kEventMouseUp, up},
                                                    {kEventMouseDown, okPoint},
                                                    {kEventMouseUp, okPoint}},
                  0.05);
            }),
            1);
  release.reset();
  EXPECT_GT(gChaseSettings.rangeBars, 5);
}

TEST(ChaseFilterWord, BoxesMakeTheWord) {
  struct Case {
    uint8_t kinds[6];
    bool every, atStart, playing;
    uint16_t word;
  } cases[] = {
      {{0, 0, 0, 0, 0, 0}, false, false, false, 0x0010},
      {{1, 1, 1, 1, 1, 1}, true, false, false, 0xFC12},
      {{0, 0, 0, 0, 0, 0}, false, true, true, 0x001C},  // switches alone: no 0x1
      {{0, 1, 0, 0, 0, 0}, false, true, false, 0x0815},
      {{1, 1, 1, 1, 1, 1}, false, true, true, 0xFC1D},  // the sequencer's default
  };
  for (const Case& c : cases)
    EXPECT_EQ(ChaseFilterFromBoxes(c.kinds, c.every, c.atStart, c.playing), c.word) << c.word;
}

}  // namespace
}  // namespace nib_test
