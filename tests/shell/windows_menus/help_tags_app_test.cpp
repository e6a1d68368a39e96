// Help tags in the started program: the main windows carry the tag procedure, "Show Help Tags"
// turns the tags on and off, and a resting mouse over the main editor's pencil shows its tag
// from the program's strings until the mouse moves.
#include <string>

#include "editors/note_entry/editor_clicks.h"
#include "platform/events/host_input.h"
#include "platform/quickdraw/ports.h"
#include "platform/windows/help_tags.h"
#include "application/app/shutdown.h"
#include "application/app/startup.h"
#include "application/app/window_help_tags.h"
#include "base/idle_flag.h"
#include "toolkit/windows/app_windows.h"
#include "toolkit/windows/context_help.h"
#include "tests/platform/windows/windows_test_support.h"
#include "tests/shell/app/app_fixture.h"

namespace app_test {
namespace {

// Reads a Pascal string: byte 0 is the length and the characters follow it.
std::string Text(const Str255 s) { return std::string(reinterpret_cast<const char*>(s + 1), s[0]); }

class HelpTagsApp : public AppTest {
 protected:
  // The manual event clock lets Rest move time in exact steps. Help tags are switched on, and the
  // editor is shown and brought to the front, so the pencil cell has a place on screen.
  void SetUp() override {
    AppTest::SetUp();
    StartUpApplication(40);
    SetManualEventClock(true, GetCurrentEventTime());
    gHelpPrefs = kHelpPrefToggle;
    editor_ = GetAppWindowRef(&gMainEditorRecord);
    ShowWindow(editor_);
    SelectWindow(editor_);
    windows_test::DispatchQueuedEvents();  // the editor draws and places its tool bar
  }
  void TearDown() override {
    gHelpPrefs = 0;
    SetManualEventClock(false, 0);
    QuitApplication(0);
    AppTest::TearDown();
  }
  // Takes the centre of the pencil's tool cell in window coordinates and converts it to global
  // coordinates. Point lists v before h.
  Point PencilGlobal() {
    Rect cell = GetToolCellRect(kPencilTool);
    Point p{int16_t((cell.top + cell.bottom) / 2), int16_t((cell.left + cell.right) / 2)};
    QDLocalToGlobalPoint(GetWindowPort(editor_), &p);
    return p;
  }
  static void Rest(double seconds) {
    // Steps in 0.1 s, firing the due timers and dispatching events each step. The 1e-6 margin
    // keeps rounding from adding a step, so 1.5 s gives exactly 15 steps.
    for (double t = 0; t < seconds - 1e-6; t += 0.1) {
      AdvanceManualEventClock(0.1);
      FireDueEventLoopTimers();
      windows_test::DispatchQueuedEvents();
    }
  }
  WindowRef editor_ = nullptr;
};

TEST_F(HelpTagsApp, TheMainWindowsCarryTheTagProcedureAndTheMenuChoiceGatesIt) {
  for (AppWindow* w : {&gMainEditorRecord, &gTrackWindowRecord, &gInfoPanelRecord}) {
    // Windows that were never created are skipped.
    if (!w->window) continue;
    HMWindowContentUPP proc = nullptr;
    ASSERT_EQ(HMGetWindowContentCallback(w->window, &proc), noErr);
    EXPECT_EQ(proc, ProvideWindowHelpTag) << "kind " << w->kind;
  }
  struct Case {
    uint16_t prefs;
    uint8_t idleFlag;
    SInt16 provided;
  };
  // A tag is supplied only while the help preference is on and the idle flag is clear.
  const Case kCases[] = {{kHelpPrefToggle, 0, kHMContentProvided}, {0, 0, kHMContentNotProvided},
                         {kHelpPrefToggle, 1, kHMContentNotProvided}};
  for (const Case& c : kCases) {
    gHelpPrefs = c.prefs;
    SetIdleFlag(c.idleFlag);
    HMHelpContentRec tag{};
    SInt16 provided = -1;
    EXPECT_EQ(ProvideWindowHelpTag(PencilGlobal(), editor_, kHMSupplyContent, &provided, &tag), noErr);
    // The idle flag is cleared before the checks, so a failing case cannot leave it set for the
    // next one.
    SetIdleFlag(0);
    EXPECT_EQ(provided, c.provided) << c.prefs << " " << int(c.idleFlag);
    if (provided != kHMContentProvided) continue;
    // The tag's text comes from the program's string resources as a resource id and index, not as
    // literal text.
    EXPECT_EQ(tag.content[0].u.tagStringRes.hmmResID, 187);
    EXPECT_EQ(tag.content[0].u.tagStringRes.hmmIndex, 3) << "the pencil is tool 1: items 3 and 4";
  }
}

TEST_F(HelpTagsApp, ARestingMouseOverThePencilShowsItsTagAndAMoveHidesIt) {
  Point pencil = PencilGlobal();
  ASSERT_EQ(PostHostMouseEvent(kEventMouseMoved, pencil, 0, 0), noErr);
  windows_test::DispatchQueuedEvents();
  Rest(1.5);
  Rect box;
  Str255 title, text;
  ASSERT_TRUE(HMGetShownTag(&box, title, text));
  EXPECT_EQ(Text(title), "Pencil");
  EXPECT_FALSE(Text(text).empty());
  // Samples a pixel just inside the tag's lower-left corner to check the tag's fill was drawn.
  EXPECT_EQ(windows_test::ScreenPixel(int16_t(box.left + 2), int16_t(box.bottom - 2)), 0xFFFFC8u);
  // A move of 3 pixels is enough, and within one 0.1 s step the tag is gone.
  ASSERT_EQ(PostHostMouseEvent(kEventMouseMoved, Point{pencil.v, int16_t(pencil.h + 3)}, 0, 0), noErr);
  windows_test::DispatchQueuedEvents();
  Rest(0.1);
  EXPECT_FALSE(HMGetShownTag(nullptr, nullptr, nullptr));
}

}  // namespace
}  // namespace app_test
