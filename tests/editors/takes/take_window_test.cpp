// The take window over the takes of a cycle record pass: the toggle's title follows the current
// take's mute bit, the buttons follow the list, the commands reach the takes, and the window
// shows a take made while it is open. Opened through the Window menu, as the user does.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "editors/takes/take_window.h"
#include "platform/controls/controls.h"
#include "sequencer/transport/record_pass.h"
#include "sequencer/transport/record_takes.h"
#include "toolkit/dialogs/nib_dialog_views.h"
#include "application/menus/menu_dispatch.h"
#include "application/menus/window_menu_items.h"
#include "toolkit/windows/app_windows.h"
#include "toolkit/windows/menu_ids.h"
#include "song/events/seq_event.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/model/songs.h"
#include "tests/platform/controls/ui_test_support.h"
#include "tests/sequencer/transport/transport_fixture.h"
#include "tests/test_support.h"

namespace {

class TakeWindowTest : public TransportTest {
 protected:
  void SetUp() override {
    TransportTest::SetUp();
    setenv("ZARIN_HEADLESS", "1", 1);
    InitWindows();
    ui_test::ResetInput();
    resources = std::make_unique<ui_test::ScopedResources>(zarin_test::ReadWholeFile(ZARIN_TAKE_WINDOW_SOURCE));
    InstallTakeWindowHooks();
    song = MakeSong({Track({{1, 0x90, 60, 100, 100}})}, {});
    SelectSong(song);
    source = gCurrentTrack[kTrackNumber];
    StartTakeList(song);
  }
  void TearDown() override {
    DeleteAllTakes();
    gTakeWindowOptions = 0;
    DisposeAllAppWindows();
    gTakeWindowHooks = TakeWindowHooks{};
    resources.reset();
    ui_test::ResetInput();
    TransportTest::TearDown();
  }
  // A take of one note of key.
  void AddNoteTake(uint8_t key) {
    std::vector<uint8_t> note(kLongEventSize, 0);
    note[kEventTime + 3] = 10;
    note[kEventStatus] = 0x90;
    note[kEventData1] = key;
    note[kEventData2] = 90;
    note[kEventKindMarker] = kLongMarker;
    note[kEventDuration + 1] = 60;
    ASSERT_TRUE(PushSongContext() == noErr);
    SelectSong(song);
    EXPECT_EQ(noErr, AddTake(source, note));
    PopSongContext();
  }
  static WindowRef Window() {
    for (AppWindow* w = gAppWindowList; w; w = w->next)
      if (w->kind == kTakeWindowKind) return w->window;
    return nullptr;
  }
  static std::string Title(int32_t id) {
    ControlRef c = nullptr;
    if (FindDialogView(Window(), id, &c) != noErr) return "?";
    Str255 title;
    GetControlTitle(c, title);
    return ui_test::FromPString(title);
  }
  static std::string Label() {
    ControlRef c = nullptr;
    if (FindDialogView(Window(), kTakeLabelView, &c) != noErr) return "?";
    char text[256] = {};
    Size size = 0;
    GetControlData(c, kControlEntireControl, kControlStaticTextTextTag, sizeof text - 1, text, &size);
    return text;
  }
  static bool Enabled(int32_t id) {
    ControlRef c = nullptr;
    return FindDialogView(Window(), id, &c) == noErr && IsControlEnabled(c);
  }
  Handle song;
  uint8_t source = 0;
  std::unique_ptr<ui_test::ScopedResources> resources;
};

TEST_F(TakeWindowTest, TheWindowFollowsTheTakesAndItsCommandsReachThem) {
  EXPECT_FALSE(IsTakeWindowOpen());
  ASSERT_EQ(noErr, DispatchMenuCommand(kWindowMenuId, kTakeWindowItem));
  ASSERT_TRUE(Window());
  EXPECT_TRUE(IsTakeWindowOpen());
  EXPECT_EQ("No takes", Label());
  EXPECT_FALSE(Enabled(kTakeToggleView));
  EXPECT_FALSE(Enabled(kTakeDeleteView));

  // Takes made while the window is open show at once; the earlier ones are muted.
  for (uint8_t key : {60, 62, 64}) AddNoteTake(key);
  EXPECT_EQ("Take 1 of 3: Take 1", Label());
  EXPECT_EQ("Play", Title(kTakeToggleView)) << "the first take is muted: its toggle plays it";
  EXPECT_FALSE(Enabled(kTakePreviousView));
  EXPECT_TRUE(Enabled(kTakeNextView));

  EXPECT_EQ(noErr, RunTakeWindowCommand(kTakeCommandToggleMute));
  EXPECT_FALSE(IsCurrentTakeMuted());
  EXPECT_EQ("Mute", Title(kTakeToggleView));

  EXPECT_EQ(noErr, RunTakeWindowCommand(kTakeNextCommand));
  EXPECT_EQ(noErr, RunTakeWindowCommand(kTakeNextCommand));
  EXPECT_EQ("Take 3 of 3: Take 3", Label());
  EXPECT_EQ("Mute", Title(kTakeToggleView)) << "the newest take plays";
  EXPECT_TRUE(Enabled(kTakePreviousView));

  // Deleting the last take moves back to the one before it.
  EXPECT_EQ(noErr, RunTakeWindowCommand(kTakeCommandDelete));
  EXPECT_EQ("Take 2 of 2: Take 2", Label());
  EXPECT_EQ("Play", Title(kTakeToggleView));

  EXPECT_EQ(noErr, RunTakeWindowCommand(kTakeNextCommand));
  EXPECT_EQ("Take 1 of 2: Take 1", Label()) << "next after the last wraps to the first";

  std::string before = Title(kTakeAutoSelectView);
  EXPECT_EQ(noErr, RunTakeWindowCommand(kTakeCommandAutoSelect));
  EXPECT_TRUE(gTakeWindowOptions & kTakeOptionAutoSelect);
  EXPECT_NE(before, Title(kTakeAutoSelectView));
  EXPECT_EQ(kTakeCommandNotHandled, RunTakeWindowCommand(3));
  EXPECT_EQ(kTakeCommandNotHandled, RunTakeWindowCommand(FourCC("clos")));
}

// With the keep option a new take leaves the earlier ones playing; with auto-select the new
// take becomes the current one. Closing the window hides it.
TEST_F(TakeWindowTest, KeepAndAutoSelectShapeANewTake) {
  ASSERT_EQ(noErr, OpenTakeWindow());
  EXPECT_EQ(noErr, RunTakeWindowCommand(kTakeKeepCommand));
  EXPECT_EQ(1, GetDialogViewValue(Window(), kTakeKeepView));
  EXPECT_EQ(noErr, RunTakeWindowCommand(kTakeCommandAutoSelect));
  AddNoteTake(60);
  AddNoteTake(62);
  EXPECT_EQ(1, gTakeList.index) << "auto-select makes the newest take current";
  gTakeList.index = 0;
  EXPECT_FALSE(IsCurrentTakeMuted()) << "keep leaves the earlier take playing";

  EventRef close = nullptr;
  ASSERT_EQ(noErr, CreateEvent(nullptr, kEventClassWindow, kEventWindowClose, 0, kEventAttributeNone, &close));
  WindowRef w = Window();
  SetEventParameter(close, kEventParamDirectObject, typeWindowRef, sizeof w, &w);
  SendEventToEventTarget(close, GetWindowEventTarget(w));
  ReleaseEvent(close);
  EXPECT_FALSE(IsTakeWindowOpen());
}

}  // namespace
