// The chase options dialog from the program's own nib: OK stores the filter word and the
// numbers (each held to its range with a beep), Cancel keeps every setting, the switch note
// follows its two boxes.
#include <gtest/gtest.h>

#include "sequencer/midi/midi_chase.h"
#include "application/settings/chase_dialog.h"
#include "platform/system/sys_beep.h"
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
    gCurrentNibDialog = nullptr;
    resources = std::make_unique<ScopedResources>(
        zarin_test::ReadWholeFile(ZARIN_NIB_DIALOGS_SOURCE));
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

TEST_F(ChaseDialogTest, OkStoresTheBoxesAndTheClampedNumbers) {
  gChaseFilter = 0x0010 | 0x0400;  // polyphonic pressure only
  EXPECT_EQ(Run([](WindowRef w) {
              PostText("12");   // the focus starts in the range field
              Click(w, 3);      // pressure off
              Click(w, 8);      // system exclusive on
              Click(w, 17);     // switches while playing
              Click(w, 12);
              PostKey(kVK_ANSI_A, 'a', cmdKey);
              PostText("300");  // above a byte: held at 255
              Click(w, 1);
            }),
            1);
  EXPECT_EQ(gChaseFilter, 0x8000 | 0x0008 | 0x0001 | 0x0010);
  EXPECT_EQ(gChaseSettings.rangeBars, 12);
  EXPECT_EQ(gChaseSettings.pauseTicks, 255);
}

// OK holds a number typed out of its range (the range 16 bits, the other two a byte) at the
// nearer end with a beep, and closes as it does with numbers inside; the others stay.
TEST_F(ChaseDialogTest, OkHoldsANumberOutOfRangeAtItsEndWithABeep) {
  struct Case {
    int32_t field;
    const char* typed;
    int32_t stored;
    uint32_t beeps;
  } cases[] = {{11, "70000", 65535, 1}, {11, "-3", 0, 1},   {12, "256", 255, 1},
               {13, "1000", 255, 1},    {13, "-1", 0, 1},   {12, "200", 200, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.typed) + " in field " + std::to_string(c.field));
    gChaseSettings = ChaseSettings{7, 8, 9};
    ResetSysBeepCountForTesting();
    nib_steps::RunWithSteps({nib_steps::Type(c.field, c.typed), nib_steps::Press(nib_steps::kOk)},
                            [] { EXPECT_EQ(1, RunChaseDialog()); });
    EXPECT_EQ(c.beeps, GetSysBeepCount());
    const int32_t stored[] = {gChaseSettings.rangeBars, gChaseSettings.pauseTicks, gChaseSettings.burstCount};
    const int32_t before[] = {7, 8, 9};
    for (int32_t k = 0; k < 3; ++k) EXPECT_EQ(stored[k], 11 + k == c.field ? c.stored : before[k]) << "field " << 11 + k;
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
