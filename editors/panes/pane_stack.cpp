/*
 * Draws the stack of editor panes: each pane's background with row and bar lines, its content and
 * header, its left column with keyboard, drum or lane scale, and the new-pane box.
 * SelectPaneForDrawing has to run before a pane is drawn, since it makes the pane and its track
 * current and sets the timeline frame's top, bottom and key column, which later calls read. Most
 * drawing goes through the shared gScratchRect, reloaded from the current pane rect where needed.
 * DrawAllPanes ends by selecting the current pane again, so the shared state describes it
 * afterwards.
 */
#include "editors/panes/pane_stack.h"

#include <algorithm>

#include "editors/panes/drum_list_names.h"
#include "editors/panes/grid_lines.h"
#include "editors/panes/note_row_lines.h"
#include "editors/panes/pane_colours.h"
#include "editors/panes/pane_content.h"
#include "editors/panes/pane_headers.h"
#include "editors/timeline/timeline_axis.h"
#include "platform/quickdraw/colors.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/icons.h"
#include "platform/quickdraw/pens.h"
#include "platform/quickdraw/ports.h"
#include "platform/quickdraw/regions.h"
#include "platform/quickdraw/text.h"
#include "platform/windows/windows.h"
#include "toolkit/drawing/drawing_ports.h"
#include "toolkit/drawing/row_metrics.h"
#include "toolkit/drawing/scratch_rect.h"
#include "toolkit/drawing/text_drawing.h"
#include "toolkit/windows/app_windows.h"
#include "toolkit/windows/editor_panes.h"
#include "song/model/window_redraw.h"

uint8_t gNoteRowStyle = kPianoRowLines;
// For note views, zero here passes false as the last argument of DrawPaneBarLines.
uint8_t gNoteGridLines = 1;

namespace {

constexpr int16_t kScrollBarInset = 15;
constexpr int16_t kNewPaneFont = 22;
constexpr int16_t kNewPaneSize = 18;
constexpr int32_t kMaxKeyboardIcons = 100;

void TakeDirtyPanes() {
  if (!gEditorPanesDirty) return;
  // A pending dirty flag marks every slot of the pane array for redraw, not only the shown panes,
  // then clears itself.
  for (EditorPane& pane : gEditorPanes) pane.editorData[kPaneRedrawFlag] = 1;
  gEditorPanesDirty = 0;
}

void DrawKeyboardColumn(const Rect& column) {
  // Nothing is drawn without a keyboard icon or with a non-positive octave height, which would
  // stop the loop from advancing.
  if (!gKeyboardIcon || gOctaveHeight <= 0) return;
  int32_t top = gTimelineFrame.top;
  // One icon is drawn per octave, from the rows' top down to the column's bottom, at most 100.
  // Icons lying wholly above y = 0 are skipped.
  for (int32_t n = 0; n < kMaxKeyboardIcons && top < column.bottom; ++n, top += gOctaveHeight) {
    if (top + gOctaveHeight <= 0) continue;
    Rect icon{ClampToQDRange(top), int16_t(gTimelineFrame.originX - kKeyColumnWidth), ClampToQDRange(top + gOctaveHeight),
              gTimelineFrame.originX};
    PlotCIcon(&icon, gKeyboardIcon);
  }
}

}  // namespace

void LoadCurrentPaneRect() { GetPaneContentRect(gCurrentPaneIndex, &gScratchRect); }

int16_t PaneRowsTop(int16_t index) {
  if (index < 0 || index >= gEditorPaneCount) return 0;
  ControlRef bar = gEditorPanes[index].scrollBar;
  // Every 12 scroll steps move the rows by one octave, with integer division. Value 0 puts the
  // rows one octave below the pane's top, value 11 does the same, and value 24 puts them one
  // octave above.
  int32_t octaves = (bar ? GetControlValue(bar) : 0) / 12;
  return ClampToQDRange(int32_t(gEditorPanes[index].top) + gOctaveHeight * (1 - octaves));
}

void SelectPaneForDrawing(int16_t index) {
  SelectEditorPaneIndex(index);
  SelectCurrentPaneTrack();
  Rect pane;
  GetPaneContentRect(gCurrentPaneIndex, &pane);
  gTimelineFrame.top = PaneRowsTop(gCurrentPaneIndex);
  gTimelineFrame.bottom = pane.bottom;
  // The key column sits immediately left of the timeline origin.
  gTimelineFrame.keyColumnLeft = int16_t(gTimelineFrame.originX - kKeyColumnWidth);
}

void BeginTimelineDraw() {
  LoadAppWindowBounds(&gMainEditorRecord);
  PenNormal();
  ForeColor(blackColor);
  BackColor(whiteColor);
}

void ShrinkSharedRectForScrollBars() {
  gScratchRect.bottom = int16_t(gScratchRect.bottom - kScrollBarInset);
  gScratchRect.right = int16_t(gScratchRect.right - kScrollBarInset);
}

bool IsSharedRectVisible() {
  GrafPtr port = nullptr;
  GetPort(&port);
  // With no port, or an empty scratch rect, the rect counts as not visible before any region is
  // allocated.
  if (!port || gScratchRect.bottom <= gScratchRect.top || gScratchRect.right <= gScratchRect.left) return false;
  RgnHandle visible = NewRgn();
  GetPortVisibleRegion(port, visible);
  // True when any part of the scratch rect meets the port's visible region.
  bool meets = RectInRgn(&gScratchRect, visible);
  DisposeRgn(visible);
  return meets;
}

void DrawPaneContent(int16_t index, int16_t currentIndex, bool withLeftColumn) {
  SelectPaneForDrawing(index);
  DrawPaneByViewMode(withLeftColumn, index == currentIndex);
}

void DrawAllPanes(int16_t currentIndex, bool withLeftColumn) {
  if (gEditorPaneCount <= 0) return;
  TextMode(srcOr);
  TakeDirtyPanes();
  for (int16_t k = 0; k < gEditorPaneCount; ++k) {
    DrawPaneContent(k, currentIndex, withLeftColumn);
    DrawPaneHeader(k == currentIndex);
  }
  DrawNewPaneBox();
  // The current pane is selected again last, so the globals the loop left behind describe it
  // rather than the last pane drawn.
  SelectPaneForDrawing(currentIndex);
  ClipToPortBounds();
}

void DrawPaneBackground(int16_t index) {
  SelectPaneForDrawing(index);
  LoadCurrentPaneRect();
  ClipToScratchRect();
  SetPaneBackColour();
  EraseScratchRect();
  BackColor(whiteColor);
  bool noteView = GetPaneDrawingClass() == kNoteRowsClass;
  // A note view draws its row lines in two calls, false before the bar lines and true after them.
  if (noteView) DrawNoteRowLines(false);
  // The drum views draw no backdrop of their own behind the bar lines; a lane draws its own
  // backdrop with its contents.
  DrawPaneBarLines(GetTimelineRightTick(), TickToBar(gTimelineLeftTick), gScratchRect.top, gScratchRect.right,
                   !noteView || gNoteGridLines != 0);
  if (noteView) DrawNoteRowLines(true);
}

void DrawAllPaneBackgrounds() {
  for (int16_t k = 0; k < gEditorPaneCount; ++k) DrawPaneBackground(k);
  PenNormal();
  ForeColor(blackColor);
  ClipToPortBounds();
}

void GetNewPaneBoxRect(Rect* box) {
  LoadAppWindowBounds(&gMainEditorRecord);
  *box = Rect{int16_t(gScratchRect.bottom - kScrollBarInset), gScratchRect.left, gScratchRect.bottom,
              int16_t(gScratchRect.left + kNewPaneBoxWidth)};
}

void DrawNewPaneBox() {
  Rect box;
  GetNewPaneBoxRect(&box);
  ClipToPortBounds();
  SetPaneForeColour(kNewPaneBoxColour);
  PaintRect(&box);
  SetPaneForeColour(kNewPaneFrameColour);
  FrameRect(&box);
  ForeColor(blackColor);
  TextFont(kNewPaneFont);
  TextSize(kNewPaneSize);
  int16_t width = CharWidth('+');
  MoveTo(int16_t((box.left + box.right - width) / 2), int16_t(box.bottom - 2));
  DrawChar('+');
  // The default font is restored after the large '+', so later text is not drawn at this size.
  RestoreDefaultTextFont();
}

namespace {
// This is set by SetLaneScaleColumnProc. While it is null, a lane pane's left column is only
// erased.
LaneScaleColumnProc gLaneScaleColumnProc = nullptr;
}  // namespace

void SetLaneScaleColumnProc(LaneScaleColumnProc proc) { gLaneScaleColumnProc = proc; }

void DrawPaneLeftColumn() {
  Rect pane;
  GetPaneContentRect(gCurrentPaneIndex, &pane);
  // The column runs from the header strip down to the pane's bottom, and from the pane's left edge
  // to the timeline origin. It is erased whole, but the scale below is clipped to start at the
  // pane's top.
  Rect column{int16_t(pane.top - gStandardLineHeight - 4), pane.left, pane.bottom, gTimelineFrame.originX};
  // There is no column when the timeline origin is at or left of the pane's left edge.
  if (column.right <= column.left) return;
  ClipRect(&column);
  SetPaneBackColour();
  EraseRect(&column);
  BackColor(whiteColor);
  Rect below = column;
  below.top = pane.top;
  ClipRect(&below);
  // An audio track's pane leaves its left column empty (no scale of its own).
  int16_t drawingClass = GetPaneDrawingClass();
  if (drawingClass == kNoteRowsClass) DrawKeyboardColumn(below);
  if (drawingClass == kDrumRowsClass || drawingClass == kDrumRowsClass2) DrawDrumRowHeader(below);
  if (drawingClass == kLaneClass && gLaneScaleColumnProc) gLaneScaleColumnProc();
  UpdateDefaultFontInfo();
  // gScratchRect and the clip are reloaded to the pane rect, so drawing that follows is confined
  // to the pane's content again.
  LoadCurrentPaneRect();
  ClipToScratchRect();
}
