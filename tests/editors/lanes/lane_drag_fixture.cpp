/*
 * Drives a lane click as the host would: Drag posts the press, installs a pump that feeds one
 * mouse move per call along the path and then the release, and passes the press to
 * HandleLaneClick, which pulls those events while it tracks. ShowLanePane must run before Drag,
 * since it stores the window frame that Global offsets by and the lane rect that At measures from.
 */
#include "tests/editors/lanes/lane_drag_fixture.h"

#include "editors/lanes/lane_columns.h"
#include "editors/lanes/lane_tools.h"
#include "editors/note_entry/editor_clicks.h"
#include "editors/panes/pane_stack.h"
#include "editors/timeline/timeline_axis.h"
#include "platform/events/host_input.h"
#include "platform/events/key_codes.h"
#include "platform/windows/windows.h"
#include "toolkit/drawing/scratch_rect.h"
#include "toolkit/drawing/screen_bounds.h"
#include "toolkit/windows/editor_panes.h"
#include "song/undo/undo_ring.h"

namespace editors_test {
namespace {

// The host input of a drag: one move per pump call along the path, then the release.
std::vector<Point> gPath;
// Counts pump calls: steps below the path size post moves, the step equal to it posts the release
// at the last point, and later calls post nothing.
size_t gPathStep = 0;
UInt32 gPathModifiers = 0;  // held through the drag
Rect gFrame;
// Adds the content frame's top-left to a window-local point, e.g. frame top 40, left 10 turns (v
// 5, h 20) into (45, 30).
Point Global(Point p) { return Point{int16_t(p.v + gFrame.top), int16_t(p.h + gFrame.left)}; }
void PathPump(EventTime) {
  if (gPathStep < gPath.size()) PostHostMouseEvent(kEventMouseMoved, Global(gPath[gPathStep]), 1, gPathModifiers);
  else if (gPathStep == gPath.size()) PostHostMouseEvent(kEventMouseUp, Global(gPath.back()), 1, gPathModifiers);
  ++gPathStep;
}

}  // namespace

void LaneDragTest::SetUp() {
  PaneDrawingTest::SetUp();
  ASSERT_EQ(noErr, AllocateUndoRing(8));
  ResetUndoHistory();
  UseTimebase(480, 6, 8);
  gZoomLevel = 3;
  AddTrack(1, NoteRecords({}));
  AddPane(1, 0);
}

void LaneDragTest::ShowLanePane(uint8_t viewMode, int8_t kind) {
  if (kind != 0) gEditorPanes[0].kind = kind;
  gEditorPanes[0].viewMode = viewMode;
  SelectPaneForDrawing(0);
  GetWindowBounds(gMainEditorRecord.window, kWindowContentRgn, &gFrame);
  SetPortWindowPort(gMainEditorRecord.window);
  LoadLaneEventRect();
  lane_ = gScratchRect;
  // One column per pixel of the desktop; until the lane is built the columns hold no values.
  savedDesktop_ = gDesktopBounds;
  gDesktopBounds = Rect{0, 0, 800, 4096};
  gLaneColumns.values.assign(4096, kNoLaneValue);
  gLaneColumns.channels.assign(4096, 0);
}

void LaneDragTest::TearDown() {
  SetHostEventPump(nullptr);
  FlushEvents(everyEvent, 0);
  ResetHostInputState();
  gLaneColumns = LaneColumns();
  gDesktopBounds = savedDesktop_;
  gLaneTool = kArrowTool;
  PaneDrawingTest::TearDown();
}

void LaneDragTest::Drag(Point from, const std::vector<Point>& path, bool option) {
  gPathModifiers = option ? UInt32(optionKey) : UInt32(0);
  PostHostMouseEvent(kEventMouseDown, Global(from), 1, gPathModifiers);
  // An empty path becomes the press point alone, so a single click still gets one move and a
  // release there.
  gPath = path.empty() ? std::vector<Point>{from} : path;
  gPathStep = 0;
  SetHostEventPump(PathPump);
  HandleLaneClick(from, nullptr);
  // Removing the pump and flushing the queue keeps leftover events out of the next Drag.
  SetHostEventPump(nullptr);
  FlushEvents(everyEvent, 0);
  ResetHostInputState();
}

}  // namespace editors_test
