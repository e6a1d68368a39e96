/*
 * Prepares and clears the tool bar editor fixture. SetUp builds on the pane fixture, adds a
 * one-note track and an editor pane, makes the shown main window the port, lays out the tool bar
 * from the window's bounds and copies its origin into globals. TearDown resets the layout and view
 * mode before the base teardown.
 */
#include "tests/editors/toolbar_editor_fixture.h"

#include "editors/editor_hooks.h"
#include "editors/note_entry/editor_clicks.h"
#include "editors/rulers/bar_ruler.h"
#include "editors/timeline/click_state.h"
#include "editors/panes/pane_stack.h"
#include "editors/toolbar/toolbar_layout.h"
#include "platform/quickdraw/ports.h"
#include "platform/windows/windows.h"
#include "toolkit/drawing/row_metrics.h"
#include "toolkit/windows/editor_panes.h"
#include "song/model/song_context.h"

namespace editors_test {

void ToolbarEditorTest::SetUp() {
  PaneDrawingTest::SetUp();
  gPaneTopMargin = 73;  // the tool bar's 40 pixels above the marker strip and the ruler
  UseTimebase(97, 6, 8);
  AddTrack(1, NoteRecords({{1, 60, 40}}));
  // The pane starts one standard line plus 4 pixels below the 73-pixel margin.
  ASSERT_EQ(noErr, CreateEditorPane(int16_t(gPaneTopMargin + gStandardLineHeight + 4), true, 1));
  SetPaneScroll(0, 48);
  gNoteTool = gLaneTool = 0;
  gCurrentViewMode = 0;
  InstallEditorHooks();
  ShowWindow(gMainEditorRecord.window);
  SelectWindow(gMainEditorRecord.window);
  // The window must be the current port before its bounds are read and the tool bar is laid out.
  SetPortWindowPort(gMainEditorRecord.window);
  Rect window;
  GetWindowPortBounds(gMainEditorRecord.window, &window);
  LayoutEditorToolbar(window);
  Point origin = GetToolbarOrigin();
  gEditorToolbarLeft = origin.h;
  gEditorToolbarTop = origin.v;
}

void ToolbarEditorTest::TearDown() {
  // Resetting the layout here keeps this test's tool bar position out of later tests.
  gEditorLayout = EditorLayout();
  gCurrentViewMode = 0;
  PaneDrawingTest::TearDown();
}

}  // namespace editors_test
