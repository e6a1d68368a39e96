// The about window: the start-up splash, and the About command's loop with its links, driven
// by posted input against the program's own resources.
#include <functional>
#include <string>
#include <vector>

#include "platform/dialogs/dialogs.h"
#include "platform/windows/windows.h"
#include "application/app/shutdown.h"
#include "application/app/startup.h"
#include "base/app_state.h"
#include "toolkit/dialogs/dialog_state.h"
#include "application/menus/dialog_menu_commands.h"
#include "application/menus/menu_bar.h"
#include "application/menus/menu_dispatch.h"
#include "application/settings/about_window.h"
#include "toolkit/windows/context_help.h"
#include "tests/platform/controls/ui_test_support.h"
#include "tests/shell/app/app_fixture.h"

namespace app_test {
namespace {

// Targets handed to the help-open hook, in call order; cleared in SetUp and again before each link
// case.
std::vector<std::string> gOpened;

// Installed as the help-open procedure, so a link open is recorded here instead of being carried
// out, and always reports success.
OSStatus CaptureOpen(const char* target) {
  gOpened.push_back(target);
  return noErr;
}

// Answers false before the splash window exists, so timers can poll it from their first firing
// during start-up.
bool SplashVisible() { return gSplashWindow && IsWindowVisible(GetDialogWindow(gSplashWindow->dialog)); }

Rect ItemRect(int16_t item) {
  DialogItemType type = 0;
  DialogItemHandle handle = nullptr;
  Rect r{};
  GetDialogItem(gSplashWindow->dialog, item, &type, &handle, &r);
  return r;
}

// The centre of an item's rectangle, converted from the dialog window's coordinates by
// ui_test::Global; posted clicks and moves are aimed at this point.
Point ItemCentre(int16_t item) { return ui_test::Global(GetDialogWindow(gSplashWindow->dialog), ui_test::Center(ItemRect(item))); }

TEST_F(AppTest, SplashIsUpDuringStartUpAndHiddenAfter) {
  // Static because a capture-less timer callback cannot reach locals; the timer polls every half
  // millisecond and latches true once the splash has been seen.
  static bool seen = false;
  seen = false;
  EventLoopTimerRef watch = nullptr;
  InstallEventLoopTimer(GetMainEventLoop(), 0, 0.0005, [](EventLoopTimerRef, void*) { seen = seen || SplashVisible(); },
                        nullptr, &watch);
  StartUpApplication(40);
  RemoveEventLoopTimer(watch);
  EXPECT_TRUE(seen);
  ASSERT_NE(gSplashWindow, nullptr);
  // After start-up the splash window still exists, but it is hidden.
  EXPECT_FALSE(SplashVisible());
  // The late item starts out of sight.
  EXPECT_GE(ItemRect(kAboutLateItem).left, kItemOutOfSight);
  QuitApplication(0);
}

class AboutWindowTest : public AppTest {
 protected:
  // The application is started before the hook is installed, so only opens made during the test
  // itself reach gOpened.
  void SetUp() override {
    AppTest::SetUp();
    StartUpApplication(40);
    SetHelpOpenProc(CaptureOpen);
    gOpened.clear();
  }
  void TearDown() override {
    SetHelpOpenProc(nullptr);
    SetManualEventClock(false, 0);
    QuitApplication(0);
    AppTest::TearDown();
  }
  // Chooses About; step runs from a timer while the loop is up, until it answers true (it
  // has posted the input that ends the loop). A loop still up after the limit is closed.
  bool RunAbout(std::function<bool()> step, EventTime limit = 20) {
    // These are statics because the timer callbacks below are capture-less lambdas.
    static std::function<bool()> pending;
    static bool timedOut = false;
    pending = std::move(step);
    timedOut = false;
    EventLoopTimerRef driver = nullptr, guard = nullptr;
    InstallEventLoopTimer(GetMainEventLoop(), 0.01, 0.01,
                          [](EventLoopTimerRef, void*) {
                            // The driver waits until the splash is up, the About loop flag in word
                            // 4 is set, and earlier posted input has been handled, so each step
                            // posts its batch only after the previous one has been consumed.
                            if (!pending || !SplashVisible() || !(gAppState[4] & kAppWord4AboutLoop)) return;
                            if (!ui_test::PostedInputHandled()) return;
                            // A step that answers true is dropped, so it never posts again.
                            if (pending()) pending = nullptr;
                          },
                          nullptr, &driver);
    // A one-shot guard: after limit seconds it marks the run as timed out and closes the splash,
    // which ends the loop.
    InstallEventLoopTimer(GetMainEventLoop(), limit, 0,
                          [](EventLoopTimerRef, void*) {
                            timedOut = true;
                            CloseSplashWindow();
                          },
                          nullptr, &guard);
    // This returns only when the About loop ends, so the timers can be removed right after it.
    DispatchMenuCommand(kAppMenuId, kAppAboutItem);
    RemoveEventLoopTimer(driver);
    RemoveEventLoopTimer(guard);
    pending = nullptr;
    return !timedOut;
  }
};

struct LinkCase {
  const char* name;
  std::function<void()> input;
  std::vector<int16_t> opened;  // link items whose addresses open, in order
};

TEST_F(AboutWindowTest, OnlyAClickInALinkOpensIt) {
  const std::vector<LinkCase> cases = {
      {"a click outside the links", [] { ui_test::PostClick(ItemCentre(2)); }, {}},
      {"a click in the second link", [] { ui_test::PostClick(ItemCentre(6)); }, {6}},
      {"a key with the pointer over a link",
       [] {
         ui_test::PostMouse(kEventMouseMoved, ItemCentre(5));
         ui_test::PostKey(kVK_ANSI_A, 'a');
       },
       {}},
      {"an Option-click anywhere", [] { ui_test::PostClick(ItemCentre(2), optionKey); }, {5, 6, 7}},
  };
  // Each case opens About again; its step posts the input on the first firing, and that input
  // alone must end the loop, or RunAbout times out.
  for (const LinkCase& c : cases) {
    SCOPED_TRACE(c.name);
    gOpened.clear();
    std::function<void()> input = c.input;
    ASSERT_TRUE(RunAbout([input] {
      input();
      return true;
    }));
    EXPECT_FALSE(SplashVisible());
    EXPECT_EQ(0, gAppState[4] & kAppWord4AboutLoop);
    std::vector<std::string> expected;
    // For example, an Option-click expects the addresses of items 5, 6 and 7 in that order.
    for (int16_t item : c.opened) expected.push_back(AboutLinkAddress(item));
    EXPECT_EQ(gOpened, expected);
  }
  // Three distinct web addresses.
  EXPECT_EQ(0u, AboutLinkAddress(5).rfind("https://", 0));
  EXPECT_NE(AboutLinkAddress(5), AboutLinkAddress(6));
  EXPECT_NE(AboutLinkAddress(6), AboutLinkAddress(7));
  EXPECT_EQ("", AboutLinkAddress(4));
}

TEST_F(AboutWindowTest, NothingWhileAModalDialogRuns) {
  // While the flag is set, the About command shows nothing and opens nothing.
  gDialogBusy = 1;
  DispatchMenuCommand(kAppMenuId, kAppAboutItem);
  gDialogBusy = 0;
  EXPECT_FALSE(SplashVisible());
  EXPECT_TRUE(gOpened.empty());
}

TEST_F(AboutWindowTest, LateItemComesIntoSightAfterHalfAMinuteWhenAsked) {
  gAppState[1] |= kAppWord1AboutLateItem;
  // With the manual clock, the half-minute is measured in event time and the guard limit is raised
  // to 120.
  SetManualEventClock(true, GetCurrentEventTime());
  static EventTime shownAt = 0;
  shownAt = 0;
  const EventTime start = GetCurrentEventTime();
  ASSERT_TRUE(RunAbout(
      [] {
        // Answering false keeps the driver polling every 0.01 s until the item moves into view.
        if (ItemRect(kAboutLateItem).left >= kItemOutOfSight) return false;
        shownAt = GetCurrentEventTime();
        ui_test::PostKey(kVK_Escape, kEscapeCharCode);
        return true;
      },
      120));
  // For example, a start of 0 and a show time of 30.0 falls within [29.9, 31.0).
  EXPECT_GE(shownAt - start, 29.9);
  EXPECT_LT(shownAt - start, 31.0);
  EXPECT_GE(ItemRect(kAboutLateItem).left, kItemOutOfSight);  // out of sight again
}

}  // namespace
}  // namespace app_test
