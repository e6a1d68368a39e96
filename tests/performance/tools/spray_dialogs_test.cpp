// The spray dialogs on a headless screen with the program's own nib of them: what OK stores,
// that Cancel stores nothing and that the key and the scale's following it come back either
// way, and the length range shown only for the single mode.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "editors/note_entry/note_painting.h"
#include "performance/scales/scale_walker.h"
#include "performance/spray_dialogs.h"
#include "performance/spray_settings.h"
#include "platform/controls/controls.h"
#include "platform/events/key_codes.h"
#include "song/conductor/conductor_map.h"
#include "tests/shell/nib_dialogs/nib_dialog_fixture.h"
#include "tests/test_support.h"

namespace {

using namespace ui_test;

// The "Run" radio of the mode box, where the nib places it (the window's content at 180, 120;
// the box at 16, 10 in it, the radio at 122, 22 in the box).
const Point kRunRadio{short(120 + 10 + 22 + 9), short(180 + 16 + 122 + 20)};

class SprayDialog : public nib_test::NibDialogTest {
 protected:
  void SetUp() override {
    NibDialogTest::SetUp();
    resources = std::make_unique<ScopedResources>(zarin_test::ReadWholeFile(ZARIN_SPRAY_DIALOGS_SOURCE));
    settings_ = gNotePaintSettings;
    key_ = gConductorState.key;
    flags_ = gScalePrefFlags;
    gNotePaintSettings = NotePaintSettings();
    gNotePaintSettings.conductorByte = 3;  // A
    gConductorState.key = 5;
    gScalePrefFlags = 0;
  }
  void TearDown() override {
    gNotePaintSettings = settings_;
    gConductorState.key = key_;
    gScalePrefFlags = flags_;
    NibDialogTest::TearDown();
  }
  void Run() {
    ModalGuard guard;
    RunSprayDialog();
  }
  NotePaintSettings settings_;
  uint8_t key_ = 0, flags_ = 0;
};

TEST_F(SprayDialog, OkStoresTheModeAndTheRootAndPutsTheKeyBack) {
  PostClick(kRunRadio);
  PostText("D");  // the root field has the focus with its text selected
  PostKey(kVK_Return, 13);
  Run();
  EXPECT_EQ(kSprayRun, GetSprayMode());
  EXPECT_EQ(2, gNotePaintSettings.conductorByte) << "D: two places round the circle of fifths";
  EXPECT_EQ(5, gConductorState.key) << "the song's key";
  EXPECT_EQ(0, gScalePrefFlags & kScalePrefIgnoreKey) << "the scale follows the key again";
  EXPECT_EQ(NotePaintSettings().velocityMinimum, gNotePaintSettings.velocityMinimum) << "the numbers as shown";
  EXPECT_EQ(NotePaintSettings().lengthMaximum, gNotePaintSettings.lengthMaximum);
}

TEST_F(SprayDialog, CancelStoresNothing) {
  PostClick(kRunRadio);
  PostText("E");
  PostKey(kVK_Escape, 27);
  Run();
  EXPECT_EQ(kSprayBrush, GetSprayMode());
  EXPECT_EQ(3, gNotePaintSettings.conductorByte);
  EXPECT_EQ(5, gConductorState.key);
  EXPECT_EQ(0, gScalePrefFlags & kScalePrefIgnoreKey);
}

OSStatus IgnoreEvents(EventHandlerCallRef, EventRef, void*) { return eventNotHandledErr; }

TEST_F(SprayDialog, OnlyTheSingleModeShowsTheLengthRange) {
  NibDialog d;
  ASSERT_EQ(noErr, CreateNibDialog("spray", &d, IgnoreEvents, 0));
  auto title = [&] {
    ControlRef c = nullptr;
    FindDialogView(d.window, kSprayRangeRadio, &c);
    Str255 t;
    GetControlTitle(c, t);
    return std::string(reinterpret_cast<const char*>(t + 1), t[0]);
  };
  auto visible = [&](int32_t id) {
    ControlRef c = nullptr;
    return FindDialogView(d.window, id, &c) == noErr && IsControlVisible(c);
  };
  for (int32_t mode = 0; mode < 4; ++mode) {
    SetDialogRadioGroup(d.window, kSprayFirstModeRadio, kSprayLastModeRadio, kSprayFirstModeRadio + mode);
    UpdateSprayRangeControls(d.window);
    EXPECT_EQ(mode == 0 ? "Range from" : "Fit To Drag", title()) << mode;
    for (int32_t id : {kSprayLengthLowField, kSprayLengthHighField, kSprayRangeLabel, kSprayRangeToLabel})
      EXPECT_EQ(mode == 0, visible(id)) << "mode " << mode << " control " << id;
  }
  DisposeNibDialog(&d);
}

}  // namespace

namespace {

// The settings as the preferences keep them: the fields at their places, big-endian, and read
// back as they were; the mode and the scale preset are not kept.
TEST(SprayPrefs, TheSettingsGoAndComeBackInTheirOrder) {
  NotePaintSettings saved = gNotePaintSettings;
  uint8_t savedFlags = gScalePrefFlags;
  NotePaintSettings& p = gNotePaintSettings;
  p.flags = 0x35;
  gScalePrefFlags = 0x80;
  p.conductorByte = 0x43;
  p.maximumStep = 9;
  p.velocityMinimum = 20;
  p.velocityMaximum = 110;
  p.lengthMinimum = 0x0102;
  p.lengthMaximum = 0x0304;
  p.timeJitter = 7;
  p.lengths[0] = {60, 0x0280};
  p.lengths[3] = {40, 0x0580};
  p.startSpread = 70000;
  p.state = 0x08;  // the run mode
  p.scalePreset = 4;
  uint8_t block[kSprayPrefsSize] = {};
  StoreSprayPrefs(block);
  const std::vector<uint8_t> head(block, block + 13);
  EXPECT_EQ((std::vector<uint8_t>{0xB5, 0x43, 9, 0, 20, 0, 110, 1, 2, 3, 4, 0, 7}), head);
  EXPECT_EQ((std::vector<uint8_t>{0, 60, 2, 0x80}), std::vector<uint8_t>(block + 13, block + 17));
  EXPECT_EQ((std::vector<uint8_t>{0, 40, 5, 0x80}), std::vector<uint8_t>(block + 25, block + 29));
  EXPECT_EQ((std::vector<uint8_t>{0, 1, 0x11, 0x70}), std::vector<uint8_t>(block + 29, block + 33));

  gNotePaintSettings = NotePaintSettings();
  gScalePrefFlags = 0;
  TakeSprayPrefs(block);
  EXPECT_EQ(0x35, p.flags);
  EXPECT_EQ(0x80, gScalePrefFlags);
  EXPECT_EQ(0x43, p.conductorByte);
  EXPECT_EQ(9, p.maximumStep);
  EXPECT_EQ(20, p.velocityMinimum);
  EXPECT_EQ(110, p.velocityMaximum);
  EXPECT_EQ(0x0102, p.lengthMinimum);
  EXPECT_EQ(0x0304, p.lengthMaximum);
  EXPECT_EQ(7, p.timeJitter);
  EXPECT_EQ(60, p.lengths[0].weight);
  EXPECT_EQ(0x0580, p.lengths[3].code);
  EXPECT_EQ(70000, p.startSpread);
  EXPECT_EQ(NotePaintSettings().state, p.state) << "the mode starts at its default";
  EXPECT_EQ(NotePaintSettings().scalePreset, p.scalePreset);
  gNotePaintSettings = saved;
  gScalePrefFlags = savedFlags;
}

}  // namespace
