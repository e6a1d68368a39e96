/*
 * Turns a press in a lane pane's event strip into one undoable edit. HandleLaneClick picks the
 * pencil or the curve, and RunLaneGestureStep opens the undo step suited to the lane kind; its
 * callback then tracks the mouse. While the button is held, both tools write values into the
 * shared lane column buffer and redraw as they go. On release, FinishLaneSpan fills the gaps of
 * the touched span and hands it to ApplyLaneColumns. gScratchRect holds the lane rectangle
 * throughout, and the helpers that draw save and restore it.
 */
#include "editors/lanes/lane_tools.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "editing/transforms/program_event_dialog.h"
#include "editors/lanes/lane_columns.h"
#include "editors/lanes/lane_drawing.h"
#include "editors/lanes/lane_scale.h"
#include "editors/lanes/lane_writeback.h"
#include "editors/lanes/modifier_keys.h"
#include "editors/note_entry/editor_clicks.h"
#include "editors/note_entry/note_pencil.h"
#include "editors/note_entry/note_readout.h"
#include "editors/panes/pane_stack.h"
#include "editors/timeline/lane_values.h"
#include "editors/timeline/polar_points.h"
#include "editors/timeline/timeline_axis.h"
#include "platform/memory/memory.h"
#include "platform/quickdraw/colors.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/geometry.h"
#include "platform/quickdraw/pens.h"
#include "platform/quickdraw/ports.h"
#include "toolkit/drawing/scratch_rect.h"
#include "toolkit/windows/editor_panes.h"
#include "song/events/event_seek.h"
#include "song/events/seq_event.h"
#include "song/model/song_context.h"
#include "song/model/utility_track_access.h"
#include "song/model/window_redraw.h"
#include "song/undo/undo_rack_states.h"
#include "song/undo/undo_ring.h"
#include "song/undo/undo_steps.h"

// Each pencil sample interpolates from this x to the new mouse x, and the curve's point procedure
// fills from it.
int32_t gLastPencilX = 0;

namespace {

constexpr int16_t kWindowRightMargin = 15;  // the pane scroll bar's strip
// Columns redrawn on each side of a change, and the extra reach past a span's right edge on
// write-back.
constexpr int16_t kSpanRedrawMargin = 2;
constexpr int16_t kProgramCircleRadius = 3;  // the 7x7 circle around a program change
// Lane kinds 0 through this value are MIDI lanes whose columns also carry a channel.
constexpr int32_t kLastMidiLane = 7;
// Passed to the note readout in place of a note number.
constexpr int32_t kNoNoteName = 128;

// What the click asked for.
struct LaneGesture {
  Point press{};
  // True for the curve tool, false for the pencil.
  bool curve = false;
  // Chooses which corner of the box is the curve's ellipse centre, as ArcBetween uses it.
  bool orientation = false;
};

// The columns a gesture touched (window x).
struct LaneSpan {
  // Starts inverted, so Touched is false until the first Add.
  int32_t left = INT32_MAX;
  int32_t right = INT32_MIN;
  bool Touched() const { return left <= right; }
  // Widens to both ends in either order; Add(30, 20) on an empty span gives 20..30.
  void Add(int32_t x0, int32_t x1) {
    left = std::min({left, x0, x1});
    right = std::max({right, x0, x1});
  }
};

// The curve walker's point procedure has no context: the lane kind and the span it touched.
int32_t gCurveKind = 0;
LaneSpan gCurveSpan;

// Every tool write goes through here, so an x that maps outside the value buffer yields null and
// is ignored.
int32_t* ColumnAt(int32_t x) {
  int32_t i = LaneColumnIndex(x);
  if (i < 0 || size_t(i) >= gLaneColumns.values.size()) return nullptr;
  return &gLaneColumns.values[size_t(i)];
}

bool IsMidiLane(int32_t kind) { return kind >= 0 && kind <= kLastMidiLane; }

// Redraws the lane between x0 and x1 from the columns as the tools left them.
void RedrawLaneSpan(int32_t x0, int32_t x1) {
  // gScratchRect is put back after the draw so the later steps still see the lane.
  Rect lane = gScratchRect;
  DrawLaneContents(true, int16_t(x0 - kSpanRedrawMargin), int16_t(x1 + kSpanRedrawMargin));
  gScratchRect = lane;
}

// The song position of the mouse x and the lane value at its y.
void ShowMouseReadouts(int32_t kind, Point mouse) {
  Rect lane = gScratchRect;
  DrawNoteReadout(XToTime(mouse.h), kNoNoteName, kNoReadoutEnd, kNoReadoutVelocity);
  gScratchRect = lane;
  DrawLaneValueReadout(kind, mouse.v, true);
  gScratchRect = lane;
}

// Whites the lane from x (no further left than its left edge) to its right edge, then restores
// gScratchRect.
void EraseLaneFrom(int32_t x) {
  Rect lane = gScratchRect;
  gScratchRect.left = int16_t(std::max<int32_t>(x, lane.left));
  FillSharedRect();
  gScratchRect = lane;
}

// --- the pencil -------------------------------------------------------------------------

struct PencilState {
  Point press{};
  // Held as the value while Option is down, and the start of the straight line drawn with Control.
  int32_t pressValue = 0;
  // Value of the previous sample, the start of the next segment.
  int32_t lastValue = 0;
  LaneSpan span;
};

// With Option the press value is held; with Control alone a straight line runs from the press to
// the mouse. The program lane overwrites a run, and otherwise a segment runs from the previous
// sample. x0..x1 is what changed and feeds the span; the redraw bounds may reach further.
void PencilSample(int32_t kind, Point mouse, PencilState* s) {
  bool option = IsOptionKeyDown();
  int32_t v = option ? s->pressValue : LaneToolValueAtY(kind, mouse.v);
  int32_t x0 = gLastPencilX, x1 = mouse.h;
  int32_t redrawLeft = mouse.h, redrawRight = mouse.h;
  if (IsControlKeyDown() && !option) {
    FillLaneColumnsLinear(s->press.h, s->pressValue, mouse.h, v);
    x0 = s->press.h;
  } else if (kind == kLaneProgram) {
    // The run may extend far past the mouse, so everything right of it is erased and the redraw
    // reaches the lane's right edge.
    EraseLaneFrom(mouse.h - 1);
    x0 = mouse.h;
    x1 = FillProgramRun(mouse.h, v);
    redrawLeft = mouse.h - 1;
    redrawRight = gScratchRect.right;
  } else {
    FillLaneColumnsLinear(gLastPencilX, s->lastValue, mouse.h, v);
  }
  if (IsMidiLane(kind)) SetLaneChannelColumns(x0, x1, gNoteEntryChannel);
  RedrawLaneSpan(std::min({x0, x1, redrawLeft}), std::max({x0, x1, redrawRight}));
  ShowMouseReadouts(kind, mouse);
  // Kept for the next sample's segment start.
  gLastPencilX = mouse.h;
  s->lastValue = v;
  s->span.Add(x0, x1);
}

// The touched span plus two columns (not past the window's right edge less the scroll bar),
// its empty columns filled, written back.
void FinishLaneSpan(int32_t kind, const LaneSpan& span) {
  if (!span.Touched()) return;
  int32_t right = span.right + kSpanRedrawMargin;
  // With span.right 500 the write normally runs through 501 (right 502, exclusive); when 502
  // reaches the limit, right becomes 501 and the write stops at 500.
  if (right >= GetMainWindowRight() - kWindowRightMargin) right = span.right + 1;
  // Columns the mouse skipped take the value left of them, so the write-back sees no holes.
  FillEmptyLaneColumns(kind, span.left, right);
  Rect r = gScratchRect;
  r.left = int16_t(span.left);
  r.right = int16_t(right);
  // Only the horizontal bounds come from the span; the rest of r is the lane.
  ApplyLaneColumns(r);
  SetSongModified();
}

// --- the curve --------------------------------------------------------------------------

struct ArcGeometry {
  int16_t cx = 0, cy = 0, rx = 0, ry = 0;
  // Starting angle of the quarter in degrees, passed to WalkQuarterArc.
  int32_t start = 0;
};

// The quarter ellipse from a to b: its centre is the box corner at the lower point's x and the
// upper point's y (orientation 0) or at the upper point's x and the lower point's y.
ArcGeometry ArcBetween(Point a, Point b, bool orientation) {
  Point upper = a.v <= b.v ? a : b;
  Point lower = a.v <= b.v ? b : a;
  ArcGeometry g;
  g.rx = int16_t(std::abs(a.h - b.h));
  g.ry = int16_t(std::abs(a.v - b.v));
  if (!orientation) {
    g.cx = lower.h;
    g.cy = upper.v;
    g.start = upper.h >= lower.h ? 0 : 90;
  } else {
    g.cx = upper.h;
    g.cy = lower.v;
    g.start = lower.h >= upper.h ? 270 : 180;
  }
  return g;
}

void WalkArc(Point a, Point b, bool orientation, ArcPointProc proc) {
  ArcGeometry g = ArcBetween(a, b, orientation);
  WalkQuarterArc(g.cx, g.cy, g.rx, g.ry, g.start, proc);
}

// The first point only moves the pen; later points draw, so drawing the same arc twice in XOR
// erases it.
void DrawArcPoint(int16_t x, int16_t y, bool first) {
  if (first) MoveTo(x, y);
  else LineTo(x, y);
}

// Only h is clamped to the lane's columns; v passes through unchanged.
Point ClampToLane(Point p) {
  p.h = std::clamp<int16_t>(p.h, gScratchRect.left, int16_t(gScratchRect.right - 1));
  return p;
}

// Follows the mouse with the arc drawn in exclusive-or; answers the release point.
Point TrackCurveArc(int32_t kind, Point press, bool orientation) {
  // A 2x2 pen in XOR mode lets each arc be removed by drawing it again.
  PenSize(2, 2);
  PenMode(patXor);
  Point shown = press;
  bool drawn = false;
  while (StillDown()) {
    Point mouse;
    GetMouse(&mouse);
    mouse = ClampToLane(mouse);
    // An unchanged position draws nothing, so the shown arc stays as it is.
    if (drawn && mouse.h == shown.h && mouse.v == shown.v) continue;
    // Erase the previous arc before drawing the one to the new mouse.
    if (drawn) WalkArc(press, shown, orientation, DrawArcPoint);
    WalkArc(press, mouse, orientation, DrawArcPoint);
    drawn = true;
    shown = mouse;
    ShowMouseReadouts(kind, mouse);
  }
  // The last arc is erased; the pen stays in XOR until TrackLaneCurve calls PenNormal.
  if (drawn) WalkArc(press, shown, orientation, DrawArcPoint);
  Point release;
  GetMouse(&release);
  return ClampToLane(release);
}

// --- the gesture's undoable step --------------------------------------------------------

int32_t UndoKindForLane(int32_t kind) {
  if (kind == kLanePitchBend) return kUndoKindBendLaneEdit;
  return kind == kLaneTempo ? kUndoKindTempoLaneEdit : kUndoKindLaneEdit;
}

// Sets the undo kind for the lane before tracking; the gesture's writes happen inside the step.
int32_t RunLaneGesture(void* context) {
  auto* g = static_cast<LaneGesture*>(context);
  SetCurrentUndoKind(UndoKindForLane(GetCurrentLaneKind()));
  if (g->curve) TrackLaneCurve(g->press, g->orientation);
  else TrackLanePencil(g->press);
  return 0;
}

// False when the step could not be opened (nothing was drawn).
bool RunLaneGestureStep(LaneGesture* g) {
  int32_t kind = GetCurrentLaneKind();
  // The tempo lane's step spans every track, and its runner's success is noErr; the other two
  // runners succeed with a nonzero answer.
  if (kind == kLaneTempo) return RunUndoableEditOverAllTracks(RunLaneGesture, g) == noErr;
  // A bus's or the master's points live in the instrument table: the step keeps its racks' lists.
  if (gCurrentPaneSlot > 0) return RunUndoableEditWithTimeSelection(RunLaneGesture, kKeepRackPointLists, g) != 0;
  return RunUndoableEditForCurrentTrack(RunLaneGesture, g) != 0;
}

}  // namespace

int32_t LaneToolValueAtY(int32_t kind, int16_t y) { return LaneYToValue(y, GetLaneMappingRange(kind) - 1, 0); }

// The strip is pulled up one pixel from the pane's bottom and starts no further left than the
// timeline origin.
void LoadLaneEventRect() {
  LoadCurrentPaneRect();
  gScratchRect.bottom = int16_t(gScratchRect.bottom - 1);
  gScratchRect.left = std::max(gScratchRect.left, gTimelineFrame.originX);
}

// For x 10..14 with values 0 to 100: dx 4 gives 0, 25, 50, 75, 100. Swapping first makes a
// reversed stroke fill identically, and the 64-bit product keeps large values from overflowing.
void FillLaneColumnsLinear(int32_t x0, int32_t v0, int32_t x1, int32_t v1) {
  if (x0 == x1) {
    if (int32_t* c = ColumnAt(x1)) *c = v1;  // the latest sample's value
    return;
  }
  if (x1 < x0) {
    std::swap(x0, x1);
    std::swap(v0, v1);
  }
  int32_t dx = std::max(x1 - x0, 1);
  for (int32_t i = 0; i <= x1 - x0; ++i) {
    if (int32_t* c = ColumnAt(x0 + i)) *c = int32_t(v0 + int64_t(v1 - v0) * i / dx);
  }
}

// For columns 5, 5, 5, 9 from x and v 7, three become 7 and x + 2 is answered. When v equals the
// old value, only column x is set.
int32_t FillProgramRun(int32_t x, int32_t v) {
  int32_t* c = ColumnAt(x);
  if (!c) return x;
  int32_t old = *c;
  int32_t last = x;
  *c = v;
  for (int32_t next = x + 1; (c = ColumnAt(next)) && *c == old && old != v; ++next) {
    *c = v;
    last = next;
  }
  return last;
}

// With columns 3, empty, empty, 8, empty the result is 3, 3, 3, 8, 8. Leading empties stay because
// last starts at the threshold, and off-buffer columns are skipped without resetting last.
void FillEmptyLaneColumns(int32_t kind, int32_t left, int32_t right) {
  int32_t noValue = GetLaneNoValueThreshold(kind);
  int32_t last = noValue;
  for (int32_t x = left; x < right; ++x) {
    int32_t* c = ColumnAt(x);
    if (!c) continue;
    if (*c < noValue) last = *c;
    else if (last < noValue) *c = last;
  }
}

void SetLaneChannelColumns(int32_t x0, int32_t x1, uint8_t channel) {
  for (int32_t x = std::min(x0, x1); x <= std::max(x0, x1); ++x) {
    int32_t i = LaneColumnIndex(x);
    if (i >= 0 && size_t(i) < gLaneColumns.channels.size()) gLaneColumns.channels[size_t(i)] = channel;
  }
}

// The first point resets gLastPencilX so an arc never joins a stale x. Each run between
// consecutive points gets the current point's value flat, with no interpolation.
void SetColumnsToMouseValue(int16_t x, int16_t y, bool first) {
  if (first) gLastPencilX = x;
  int32_t v = LaneToolValueAtY(gCurveKind, y);
  for (int32_t i = std::min<int32_t>(gLastPencilX, x); i <= std::max<int32_t>(gLastPencilX, x); ++i) {
    if (int32_t* c = ColumnAt(i)) *c = v;
  }
  gCurveSpan.Add(gLastPencilX, x);
  gLastPencilX = x;
}

void TrackLanePencil(Point press) {
  int32_t kind = GetCurrentLaneKind();
  // The lane scale is computed for the kind before the first y is turned into a value.
  ComputeLaneScale(kind);
  PencilState s;
  s.press = press;
  s.pressValue = s.lastValue = LaneToolValueAtY(kind, press.v);
  gLastPencilX = press.h;
  // The press is the first sample, so a click without movement draws its column.
  PencilSample(kind, press, &s);
  Point last = press;
  while (StillDown()) {
    Point mouse;
    GetMouse(&mouse);
    // Samples outside the lane or at the last point are skipped; releasing the button ends the
    // loop.
    if (!PtInRect(mouse, &gScratchRect) || (mouse.h == last.h && mouse.v == last.v)) continue;
    PencilSample(kind, mouse, &s);
    last = mouse;
  }
  FinishLaneSpan(kind, s.span);
}

void TrackLaneCurve(Point press, bool orientation) {
  int32_t kind = GetCurrentLaneKind();
  ComputeLaneScale(kind);
  // Only the arc at release is written; the tracked arcs were drawing only.
  Point release = TrackCurveArc(kind, press, orientation);
  // The point procedure reads the kind and the span from these globals, so they are set before the
  // walk.
  gCurveKind = kind;
  gCurveSpan = LaneSpan{};
  WalkArc(press, release, orientation, SetColumnsToMouseValue);
  if (IsMidiLane(kind) && gCurveSpan.Touched()) SetLaneChannelColumns(gCurveSpan.left, gCurveSpan.right, gNoteEntryChannel);
  FinishLaneSpan(kind, gCurveSpan);
  // Undoes the XOR pen left by TrackCurveArc.
  PenNormal();
  ForeColor(blackColor);
}

void HandleLaneClick(Point where, EventRecord*) {
  LoadLaneEventRect();
  if (!PtInRect(where, &gScratchRect)) return;
  EnsureLaneColumnsCurrent();
  LaneGesture g;
  g.press = where;
  // Command forces the curve, with Shift choosing the orientation. Otherwise any tool but the
  // pencil is a curve, and only the rectangle tool gives orientation 0.
  if (IsCommandKeyDown()) {
    g.curve = true;
    g.orientation = IsShiftKeyDown();
  } else {
    g.curve = gLaneTool != kPencilTool;
    g.orientation = gLaneTool - kRectangleTool != 0;
  }
  // The result is not used; the windows are redrawn whether or not the step opened.
  RunLaneGestureStep(&g);
  InvalidateEditorWindow();
  RedrawEventListWindow();
  MarkEditorPanesDirty();
  // gScratchRect goes back to the whole pane, and clipping follows it.
  LoadCurrentPaneRect();
  ClipToScratchRect();
}

void FillSharedRect() {
  Pattern white;
  FillRect(&gScratchRect, GetQDGlobalsWhite(&white));
}

// The walk starts at the timeline's left tick and stops past the time of x + 4, the last point
// whose circle can reach the mouse. A zero time or zero length ends it. The test is a square of 3
// pixels each way, and a later hit replaces an earlier one.
int32_t HitTestProgramEvent(Point where) {
  Handle list = GetCurrentTrackEventList();
  if (!list || GetCurrentLaneKind() != kLaneProgram) return -1;
  uint8_t* start = reinterpret_cast<uint8_t*>(HandleData(list));
  uint8_t* end = start + GetHandleSize(list);
  uint32_t last = uint32_t(XToTime(where.h + kProgramCircleRadius + 1));
  int32_t range = GetLaneRange(kLaneProgram);
  int32_t hit = -1;
  for (uint8_t* e = SeekEventList(start, gTimelineLeftTick); e < end && SeqEventTime(e) != 0;) {
    uint32_t length = SeqEventLengthWithin(e, uint32_t(end - e));
    if (length == 0 || SeqEventTime(e) > last) break;
    if (SeqEventKind(e) == kKindProgram) {
      int32_t x = TimeToX(int32_t(SeqEventTime(e)), gTimelineLeftTick);
      int32_t y = ValueToLaneY(e[kEventData1], range);
      if (std::abs(where.h - x) <= kProgramCircleRadius && std::abs(where.v - y) <= kProgramCircleRadius)
        hit = int32_t(e - start);  // the latest circle lies on top
    }
    e += length;
  }
  return hit;
}

bool OpenProgramEventAtClick(Point where) {
  // The hit test needs the event strip; the caller's gScratchRect is restored afterward.
  Rect saved = gScratchRect;
  LoadLaneEventRect();
  int32_t offset = HitTestProgramEvent(where);
  gScratchRect = saved;
  if (offset < 0) return false;
  Handle list = GetCurrentTrackEventList();
  int8_t state = HGetState(list);
  OpenProgramEventDialog(offset);
  // The list is fetched again after the dialog, and its state is set only if one exists.
  if (Handle now = GetCurrentTrackEventList()) HSetState(now, state);
  InvalidateEditorWindow();
  return true;
}
