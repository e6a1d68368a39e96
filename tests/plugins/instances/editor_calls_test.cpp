// Calls into a VST plug-in's own editor: the window grows to the editor when asked, the mouse
// is tracked with the application's flag set, and the plug-in's resource file is current
// during each call.
#include "tests/plugins/instances/chain_fixture.h"

#include "platform/files/files.h"
#include "platform/resources/resources.h"
#include "platform/windows/windows.h"
#include "plugins/host/own_editor_views.h"
#include "plugins/host/plugin_editor_calls.h"
#include "base/app_state.h"
#include "tests/test_support.h"

namespace {

// Fixture that brings up the window system before the chain fixture's own setup and, after the
// chain teardown, closes the resource files the tests opened.
class EditorCallsTest : public ChainTest {
 protected:
  void SetUp() override {
    InitWindows();
    ChainTest::SetUp();
  }
  void TearDown() override {
    ChainTest::TearDown();
    CloseAllResFiles();
  }
  // Adds a 2-in, 2-out plug-in, sets its has-editor flag and gives the fake an editor rect of 0,
  // 0, 180, 320. FakeDispatcher hands this rect back on kEffEditGetRect only because right is
  // above 0, so the editor reports a width of 320 and a height of 180.
  PluginInstance* AddWithEditor() {
    PluginInstance* p = Add(2, 2);
    p->effect->flags |= kEffFlagsHasEditor;
    FakeOf(p).editorRect = ERect{0, 0, 180, 320};
    return p;
  }
  // A visible 100 x 100 window at 40, 40, placed in front of all windows by the behind value of
  // -1. Its title is a Pascal string whose first byte is the length 6.
  WindowRef NewEditorWindow() {
    Rect bounds{40, 40, 140, 140};
    static const unsigned char kTitle[] = {6, 'E', 'd', 'i', 't', 'o', 'r'};
    return NewCWindow(nullptr, &bounds, kTitle, true, 0, reinterpret_cast<WindowRef>(-1), true, 0);
  }
  // Width is port right minus left: 100 for a fresh editor window, and 320 once it has taken the
  // editor's size.
  static int16_t Width(WindowRef w) {
    Rect r;
    GetWindowPortBounds(w, &r);
    return int16_t(r.right - r.left);
  }
};

// Without resize the window keeps the 100 it was made with; with resize it takes the 320 of the
// fake's editor rect. Each case uses a new plug-in and a new window.
TEST_F(EditorCallsTest, TheWindowTakesTheEditorsSizeOnlyWhenAsked) {
  const struct {
    bool resize;
    int16_t width;
  } kCases[] = {{false, 100}, {true, 320}};
  for (const auto& c : kCases) {
    PluginInstance* p = AddWithEditor();
    WindowRef window = NewEditorWindow();
    ASSERT_EQ(0, OpenVstEditor(p, window, nullptr, c.resize));
    EXPECT_EQ(c.width, Width(window)) << c.resize;
    CloseVstEditor(p);
    DisposeWindow(window);
  }
}

TEST_F(EditorCallsTest, MouseTrackingAndThePluginsResourceFile) {
  zarin_test::TempFolder folder;
  auto open = [&](const char* name) {
    FSSpec spec;
    PathToSpec(folder.File(name), &spec);
    FSpCreateResFile(&spec, FourCC("test"), FourCC("rsrc"), -1);
    EXPECT_EQ(noErr, ResError());
    return FSpOpenResFile(&spec, 1);
  };
  SInt16 application = open("Application resources");
  SInt16 own = open("Plug-in resources");
  ASSERT_GT(application, 0);
  ASSERT_GT(own, 0);
  // Two distinct reference numbers are needed, or the checks below could not tell which file was
  // current.
  ASSERT_NE(own, application);
  UseResFile(application);

  PluginInstance* p = AddWithEditor();
  PluginInfoAt(int32_t(p->tableIndex))->resRefNum = own;
  WindowRef window = NewEditorWindow();
  OpenVstEditor(p, window, nullptr);
  // FakeDispatcher records CurResFile on kEffEditOpen, so this shows the plug-in's own file was
  // current during the open, and the next check shows the application's file was current again
  // afterwards.
  EXPECT_EQ(own, FakeOf(p).resourceFileDuringEditor);
  EXPECT_EQ(application, CurResFile()) << "the application's file again after the call";
  VstEditorMouse(p, Point{10, 10});
  // Bit 0x40 of gAppState[5] was set while the mouse call ran and is clear again once it returns.
  EXPECT_EQ(0x40, FakeOf(p).appStateDuringMouse & 0x40);
  EXPECT_EQ(0, gAppState[5] & 0x40);
  CloseVstEditor(p);
  DisposeWindow(window);
  // Puts the table entry's resRefNum back to -1 before TearDown closes the files.
  PluginInfoAt(int32_t(p->tableIndex))->resRefNum = -1;
}

}  // namespace

namespace {

// The window of a component's own interface: the kept size when it is at least 21 pixels each
// way and the window may be sized, else the interface's; no height gives 500 x 500.
TEST(ComponentEditorWindowSize, TheKeptSizeWinsOnlyWhenLargeEnoughAndTheWindowMayBeSized) {
  struct Case {
    Point saved, view;
    bool fixed;
    Point size;
    const char* why;
  };
  // Each case traces the rule. Saved 21 x 21 is kept, but 20 in either direction falls back to the
  // view. A fixed window always takes the view. With nothing saved and a view of height 0, the
  // result is 500 x 500, yet a saved size still wins over a view without height.
  const Case cases[] = {
      {{300, 400}, {180, 320}, false, {300, 400}, "kept size"},
      {{21, 21}, {180, 320}, false, {21, 21}, "21 each way is kept"},
      {{20, 400}, {180, 320}, false, {180, 320}, "20 high is ignored"},
      {{300, 20}, {180, 320}, false, {180, 320}, "20 wide is ignored"},
      {{300, 400}, {180, 320}, true, {180, 320}, "a fixed window takes the interface's size"},
      {{0, 0}, {180, 320}, false, {180, 320}, "nothing kept"},
      {{0, 0}, {0, 320}, false, {500, 500}, "no height"},
      {{300, 400}, {0, 320}, false, {300, 400}, "kept size, interface without height"},
  };
  for (const Case& c : cases) {
    Point size = ComponentEditorWindowSize(c.saved, c.view, c.fixed);
    EXPECT_EQ(c.size.v, size.v) << c.why;
    EXPECT_EQ(c.size.h, size.h) << c.why;
  }
}

}  // namespace
