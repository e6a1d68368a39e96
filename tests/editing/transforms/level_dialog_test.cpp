// The audio menu's Change Gain dialog run from its nib: a number out of 1..500, or a text that
// is no number, is refused with the range in the alert and the dialog stays open (nothing is
// clamped in silence); a number within it is taken.
#include <gtest/gtest.h>

#include <string>

#include "editing/audio_processing/level_dialogs.h"
#include "media/processing/gain_processing.h"
#include "platform/dialogs/param_text.h"
#include "platform/resources/resource_files.h"
#include "platform/windows/windows.h"
#include "toolkit/dialogs/dialog_alerts.h"
#include "toolkit/dialogs/dialog_state.h"
#include "toolkit/dialogs/nib_dialog.h"
#include "tests/editing/round_trips/edit_song_fixture.h"
#include "tests/platform/controls/ui_test_support.h"
#include "tests/shell/dialogs/nib_dialog_script.h"

namespace edit_test {
namespace {

using namespace ui_test;
using namespace nib_steps;

// Item number of the percent field in the gain dialog's nib.
constexpr int32_t kPercentField = 3;

class LevelDialogTest : public EditSongTest {
 protected:
  void SetUp() override {
    EditSongTest::SetUp();
    ResetDialogState();
    gCurrentNibDialog = nullptr;
    ASSERT_EQ(noErr, OpenAppResourceFile(ZARIN_TEST_APP_RESOURCES, &resources_));
    MakeSong(1, 480, 4, 4);
    // 120 is not among the values any case types, so a value the dialog took would show up as a
    // change.
    gGainPercent = 120;
  }
  void TearDown() override {
    // Resets the gain to 100 for other tests; the resource file is closed only if SetUp opened it.
    gGainPercent = 100;
    if (resources_ != -1) CloseResFile(resources_);
    EditSongTest::TearDown();
  }
  SInt16 resources_ = -1;
};

TEST_F(LevelDialogTest, ChangeGainRefusesAValueOutOfRangeWithTheRange) {
  // The typed texts are zero, a non-number, a number too big to read, a negative, 501, and an
  // empty field.
  for (const char* typed : {"0", "abc", "99999999999", "-50", "501", ""}) {
    SCOPED_TRACE(std::string("typed \"") + typed + "\"");
    int32_t alerts = CountAlertsShown();
    // An alert has been shown once the count rises and the front window is no longer the dialog;
    // it is gone once the dialog is back in front.
    auto alertUp = [alerts](WindowRef w) { return CountAlertsShown() > alerts && FrontWindow() != w; };
    auto alertGone = [alerts](WindowRef w) { return CountAlertsShown() > alerts && FrontWindow() == w; };
    std::string said;
    bool open = false;
    RunWithSteps({Type(kPercentField, typed), Press(kOk),
                  When(alertUp,
                       [&said](WindowRef) {
                         // Parameter text 0 is a Pascal string: its first byte is the length, and
                         // the characters follow.
                         said.assign(reinterpret_cast<const char*>(GetParamText(0) + 1), GetParamText(0)[0]);
                         PostKey(kVK_Return, kReturnCharCode);
                       }),
                  When(alertGone,
                       [&open](WindowRef w) {
                         // Checked after the alert closes: the dialog must still be current with
                         // the percent field focused, and Cancel then closes it.
                         open = gCurrentNibDialog != nullptr && gDialogFocusItem == uint32_t(kPercentField);
                         ClickDialogView(w, kCancel);
                       })},
                 [] { GainChangeDialog(); });
    EXPECT_EQ(alerts + 1, CountAlertsShown());
    EXPECT_NE(said.find("out of range"), std::string::npos) << said;
    EXPECT_NE(said.find("from 1 to 500"), std::string::npos) << said;
    EXPECT_TRUE(open) << "the dialog stays open with the field in focus";
    EXPECT_EQ(120, gGainPercent) << "nothing is taken";
  }
  // 250 lies inside 1..500, so OK takes it without any alert step.
  RunWithSteps({Type(kPercentField, "250"), Press(kOk)}, [] { GainChangeDialog(); });
  EXPECT_EQ(250, gGainPercent);
}

}  // namespace
}  // namespace edit_test
