// Menus built from string lists, windows made from nibs, the list windows' scroll ranges,
// and text drawn in either of the program's text modes.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/controls/controls.h"
#include "platform/quickdraw/quickdraw.h"
#include "platform/windows/windows.h"
#include "toolkit/drawing/text_drawing.h"
#include "application/menus/menu_bar.h"
#include "application/menus/menu_items.h"
#include "toolkit/windows/app_windows.h"
#include "toolkit/windows/menu_building.h"
#include "toolkit/windows/window_scroll_bars.h"
#include "tests/platform/quickdraw/qd_test_support.h"
#include "tests/platform/windows/windows_test_support.h"
#include "tests/shell/files_errors/resource_fixture.h"

namespace {

using windows_test::PStr;

// Str255 is a Pascal string: its first byte is the length and the characters follow it, so the
// copy starts at text + 1 and takes text[0] bytes.
std::string Text(MenuRef menu, int16_t item) {
  Str255 text;
  GetMenuItemText(menu, MenuItemIndex(item), text);
  return std::string(reinterpret_cast<char*>(text + 1), text[0]);
}

// TearDown removes the temporary menu and every listed app window before the fixture's own
// teardown, so a test that fails partway leaves nothing for the next test.
class MenuResources : public ResourceFixture {
 protected:
  void TearDown() override {
    DisposeTempMenu();
    DisposeAllAppWindows();
    ResourceFixture::TearDown();
  }
  // UseResFile makes the fixture's file current so AddResource writes into it; the ASSERT only
  // ends this helper, not the calling test.
  void AddNamed(ResType type, int16_t id, const char* name, const std::string& bytes) {
    UseResFile(refNum_);
    Handle h = NewHandle(Size(bytes.size()));
    std::memcpy(*h, bytes.data(), bytes.size());
    AddResource(h, type, id, PStr(name));
    ASSERT_EQ(noErr, ResError());
  }
};

// The string list's first entry is the menu title, so four strings give three items.
TEST_F(MenuResources, AMenuFromAStringListSkipsTheTitleAndFollowsTheMask) {
  AddStrList(400, {"title", "Copy", "Paste(", "Delete/x"});
  // Each mask bit n stands for item n, so 0x2 | 0x8 enables items 1 and 3 and leaves item 2, which
  // would be 0x4, disabled.
  MenuRef menu = BuildMenuFromStrList(nullptr, 400, 0x2 | 0x8);  // items 1 and 3
  ASSERT_NE(nullptr, menu);
  EXPECT_EQ(menu, GetMenuHandle(kTempMenuId));
  ASSERT_EQ(3, CountMenuItems(menu));
  EXPECT_EQ("Copy", Text(menu, 1));
  EXPECT_EQ("Paste(", Text(menu, 2));
  EXPECT_EQ("Delete/x", Text(menu, 3));
  EXPECT_TRUE(IsMenuItemEnabled(menu, 1));
  EXPECT_FALSE(IsMenuItemEnabled(menu, 2));
  EXPECT_TRUE(IsMenuItemEnabled(menu, 3));
  // Disposing the temporary menu also takes it off the menu list, which the null GetMenuHandle
  // checks.
  DisposeTempMenu();
  EXPECT_EQ(nullptr, GetMenuHandle(kTempMenuId));

  MenuRef empty = BuildMenuFromStrList(nullptr, 401, 0);  // no such list: an empty menu
  ASSERT_NE(nullptr, empty);
  EXPECT_EQ(0, CountMenuItems(empty));
}

// Counts close events in the record's zoomed field; returning noErr marks the event handled, which
// is why the window is still valid afterwards.
OSStatus CountCloses(EventHandlerCallRef, EventRef event, void* refcon) {
  if (GetEventClass(event) == kEventClassWindow && GetEventKind(event) == kEventWindowClose)
    ++static_cast<AppWindow*>(refcon)->zoomed;  // the record comes as the handler's refcon
  return noErr;
}

TEST_F(MenuResources, NibWindowsAreListedOrLeaveTheirRecordEmpty) {
  AddNamed(FourCC("NIBT"), 600, "notepad",
           "window \"MainWindow\" {\n  class document\n  frame 100 100 300 200\n  title \"Notes\"\n}\n");
  AppWindow record;
  AppWindow* slot = nullptr;
  // Without a window name the call fails even though the nib exists, yet it still points slot at
  // the record and leaves record.window null.
  EXPECT_NE(noErr, CreateNibAppWindow("notepad", &slot, &record, CountCloses, kNotepadKind));  // no window "notepad"
  EXPECT_EQ(&record, slot);
  EXPECT_EQ(nullptr, record.window);
  // A nib name with no resource behind it fails as well.
  EXPECT_NE(noErr, CreateNibAppWindow("missing", &slot, &record, CountCloses, kNotepadKind));

  // Naming the nib's MainWindow entry is what lets creation succeed and list the record under its
  // window.
  ASSERT_EQ(noErr, CreateNibAppWindow("notepad", &slot, &record, CountCloses, kNotepadKind, "MainWindow"));
  ASSERT_NE(nullptr, record.window);
  EXPECT_EQ(kNotepadKind, record.kind);
  EXPECT_EQ(&record, FindAppWindow(record.window));
  EventRef close = nullptr;
  // A close event whose direct object is the window, sent to the window's own target, reaches the
  // handler installed with the record as refcon.
  ASSERT_EQ(noErr, CreateEvent(nullptr, kEventClassWindow, kEventWindowClose, 0, 0, &close));
  WindowRef window = record.window;
  SetEventParameter(close, kEventParamDirectObject, typeWindowRef, sizeof window, &window);
  EXPECT_EQ(noErr, SendEventToEventTarget(close, GetWindowEventTarget(window)));
  ReleaseEvent(close);
  EXPECT_EQ(1, record.zoomed);
  EXPECT_TRUE(IsValidWindowPtr(window)) << "the handler answered: the window stays";
  DisposeAllAppWindows();  // the record lives on this stack: take it off the window list
}

// These cases fit the smallest scale that brings the range within 32767: 65534 / 2 = 32767 is
// still scale 2, 65535 needs 3, and 1000000 / 32767 ≈ 30.5 rounds up to 31.
TEST(ListScrolling, LongListsScrollInScaledSteps) {
  struct Case { int32_t range; int32_t scale; };
  const Case cases[] = {{0, 1}, {32767, 1}, {32768, 2}, {65534, 2}, {65535, 3}, {1000000, 31}};
  for (const Case& c : cases) EXPECT_EQ(c.scale, ScrollRangeScale(c.range)) << c.range;

  WindowRef window = nullptr;
  Rect bounds{100, 100, 300, 300};
  ASSERT_EQ(noErr, CreateNewWindow(kDocumentWindowClass, 0, &bounds, &window));
  Rect r{0, 0, 100, 16};
  ControlRef bar = NewControl(window, &r, PStr(""), true, 0, 0, 10, scrollBarProc, 0);
  // 100020 items with 20 shown leave 100000 to scroll; scale 4 brings that to 25000.
  EXPECT_EQ(4, SetEventListScrollRange(bar, 100020, 20));
  EXPECT_EQ(25000, GetControlMaximum(bar));
  // Fewer items than the view holds leave nothing to scroll: the maximum is 0 at scale 1.
  EXPECT_EQ(1, SetEventListScrollRange(bar, 10, 20));
  EXPECT_EQ(0, GetControlMaximum(bar));
  // The unscaled form sets the maximum to items minus visible (50 - 12 = 38) and the view size to
  // the visible count.
  SetListScrollRange(bar, 50, 12);
  EXPECT_EQ(38, GetControlMaximum(bar));
  EXPECT_EQ(12, GetControlViewSize(bar));
  DisposeWindow(window);
}

TEST(TextModes, BothTextModesMoveThePenByTheMeasuredWidth) {
  qd_test::ScopedGWorld world(Rect{0, 0, 60, 300});
  // gDrawPrefs is a global switch between the default and the classic text mode, so both passes
  // run the same checks.
  for (uint16_t prefs : {uint16_t(0), kDrawPrefsClassicText}) {
    gDrawPrefs = prefs;
    EraseRect(&world.get()->portRect);
    MoveTo(10, 40);
    DrawPString(PStr("Tempo 120"));
    Point pen;
    GetPenLocation(&pen);
    int16_t width = MeasurePString(PStr("Tempo 120"));
    EXPECT_GT(width, 20) << prefs;
    EXPECT_EQ(10 + width, pen.h) << prefs;
    EXPECT_EQ(40, pen.v) << prefs;
    // More than 20 non-white pixels shows the string was really drawn, not just the pen moved.
    EXPECT_GT(qd_test::CountPixels(Rect{0, 0, 60, 300}, [](uint32_t p) { return p != qd_test::kWhite; }), 20) << prefs;
    FontInfo info;
    int16_t lineHeight = GetLineMetrics(&info);
    EXPECT_EQ(info.ascent + info.descent + info.leading, lineHeight) << prefs;
    EXPECT_GT(info.ascent, 0) << prefs;
  }
  // Resetting the mode keeps later tests on the default; an empty string then leaves the pen where
  // it was.
  gDrawPrefs = 0;
  MoveTo(5, 5);
  DrawPString(PStr(""));
  Point pen;
  GetPenLocation(&pen);
  EXPECT_EQ(5, pen.h);
}

}  // namespace
