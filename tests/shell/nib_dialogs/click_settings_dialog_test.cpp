// The click settings dialog from the program's own nib, driven by posted input: OK keeps a
// number typed out of its field's range at the nearer end without a word (no beep, no
// message), as a channel of 0 is channel 1; a note field that names no note keeps its note;
// the settings are written to the preferences.
#include <gtest/gtest.h>

#include <string>

#include "application/settings/click_settings_dialog.h"
#include "base/error_report_hooks.h"
#include "base/bmid_resources.h"
#include "base/resource_files.h"
#include "mixer/destinations/destination_items.h"
#include "platform/files/file_locations.h"
#include "platform/files/files.h"
#include "platform/memory/memory.h"
#include "platform/resources/resource_manager.h"
#include "platform/system/sys_beep.h"
#include "sequencer/clock/click_settings.h"
#include "tests/shell/dialogs/nib_dialog_script.h"
#include "tests/shell/nib_dialogs/nib_dialog_fixture.h"

namespace nib_test {
namespace {

using namespace ui_test;

class ClickSettingsDialogTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    ResetDialogState();
    InstallErrorReportHooks();
    gCurrentNibDialog = nullptr;
    resources = std::make_unique<ScopedResources>(zarin_test::ReadWholeFile(ZARIN_CLICK_SETTINGS_SOURCE));
    FSSpec file;
    PathToSpec(folder.File("Preferences"), &file);
    FSpCreateResFile(&file, kAppCreator, kPrefsFileType, -1);
    savedPrefs = gPrefsResFile;
    gPrefsResFile = FSpOpenResFile(&file, fsRdWrPerm);
    savedSettings = gClickSettings;
  }
  void TearDown() override {
    gClickSettings = savedSettings;
    if (gPrefsResFile != -1) CloseResFile(gPrefsResFile);
    gPrefsResFile = savedPrefs;
    resources.reset();
    UiTest::TearDown();
  }
  std::unique_ptr<ScopedResources> resources;
  zarin_test::TempFolder folder;
  int16_t savedPrefs = -1;
  ClickSettings savedSettings;
};

// The field (the bar's click 7..10, the beat's 11..14: channel, note, length, level; the
// accents' beats 18..20 and levels 21..23) and what is kept of the text typed there.
struct FieldCase {
  int32_t field;
  const char* typed;
  int32_t kept;
};

int32_t KeptValue(const ClickSettings& s, int32_t field) {
  switch (field) {
    case 7: return s.bar.status;
    case 8: return s.bar.note;
    case 9: return s.bar.length;
    case 10: return s.bar.velocity;
    case 11: return s.beat.status;
    case 13: return s.beat.length;
    case 18: return s.accents[0].beat;
    case 21: return s.accents[0].velocity;
    default: return -1;
  }
}

TEST_F(ClickSettingsDialogTest, OkKeepsANumberOutOfRangeAtItsNearerEndWithoutAWord) {
  const FieldCase cases[] = {
      {10, "300", 127}, {10, "-5", 0},  {10, "90", 90},     // the bar's level
      {7, "0", 0x90},   {11, "17", 0x9F}, {11, "3", 0x92},  // channels 1..16 into the status
      {9, "300", 255},  {13, "-1", 0},                      // lengths in ticks
      {8, "200", 127},  {8, "none", 84},                    // a note that names none keeps its own
      {18, "0", 1},     {18, "99", 64},                     // an accent's beat
      {21, "200", 127},
  };
  for (const FieldCase& c : cases) {
    SCOPED_TRACE(std::string(c.typed) + " in field " + std::to_string(c.field));
    gClickSettings = ClickSettings{};
    gClickSettings.accents[0] = ClickAccent{1, 110, false};
    ResetSysBeepCountForTesting();
    const int32_t alerts = CountAlertsShown();
    nib_steps::RunWithSteps({nib_steps::Type(c.field, c.typed), nib_steps::Press(nib_steps::kOk)},
                            [] { EXPECT_EQ(1, OpenClickSettingsWindow()); });
    EXPECT_EQ(KeptValue(gClickSettings, c.field), c.kept);
    EXPECT_EQ(0u, GetSysBeepCount()) << "silently";
    EXPECT_EQ(alerts, CountAlertsShown()) << "no message";
    if (c.field != 10) { EXPECT_EQ(gClickSettings.bar.velocity, ClickSettings{}.bar.velocity) << "the others stay"; }
  }
  UseResFile(gPrefsResFile);
  EXPECT_NE(nullptr, Get1Resource(kSettingsResType, kClickSettingsResId)) << "written to the preferences";
}

// The click output's "go to" in a destination menu opens this dialog, as the Options menu does.
TEST_F(ClickSettingsDialogTest, TheClickOutputsGoToOpensTheDialog) {
  const DestinationRoutes saved = gDestinationRoutes;
  InstallClickSettingsRoutes();
  const unsigned char name[] = "\005Click";
  Handle items = AppendDestinationItem(Handle(), nullptr, kDestClickOutput, 0, name, -1);
  ASSERT_NE(nullptr, items);
  gClickSettings = ClickSettings{};
  bool shown = false;
  nib_steps::RunWithSteps({[&shown](WindowRef) { shown = gCurrentNibDialog != nullptr; }, nib_steps::Type(10, "77"),
                           nib_steps::Press(nib_steps::kOk)},
                          [items] { GoToDestinationItem(items, 1); });
  EXPECT_TRUE(shown) << "no dialog opened";
  EXPECT_EQ(77, gClickSettings.bar.velocity) << "the dialog that opened was the click settings";
  DisposeHandle(items);
  gDestinationRoutes = saved;
}

}  // namespace
}  // namespace nib_test
