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
