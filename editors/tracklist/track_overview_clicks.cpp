/*
 * Routes a press in the track window's overview to the right handler. The order is a corner
 * button, the marker band, a drag of the time selection's outline, or a pick of a rectangle of
 * rows and snapped ticks. Afterwards it checks for a double-click, which opens the strip in an
 * editor pane. Both drags run their own tracking loops (TrackSelectionOutline, TrackRange). These
 * loops poll the mouse, autoscroll no more often than the tick delays allow, and take a fresh
 * OverviewFrame after each scroll. gLastStripClick carries the previous strip press from one call
 * to the next.
 */
#include "editors/tracklist/track_overview_clicks.h"

#include <algorithm>
#include <cstdlib>

#include "audio/engine/region_lookup.h"
#include "editing/marker_list/marker_dialog.h"
#include "editing/track_range_move.h"
#include "editors/note_entry/pane_adding.h"
#include "editors/selection/selection_hooks.h"
#include "editors/tracklist/track_list_keys.h"
#include "editors/tracklist/track_overview_buttons.h"
#include "editors/tracklist/track_overview_drawing.h"
#include "editors/tracklist/track_overview_geometry.h"
#include "editors/tracklist/track_overview_selection.h"
#include "editors/views/show_event_in_lane.h"
#include "media/track_audio/track_audio.h"
#include "platform/memory/memory.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/pens.h"
#include "platform/quickdraw/ports.h"
#include "platform/quickdraw/regions.h"
#include "platform/system/host_time.h"
#include "platform/windows/mouse_tracking.h"
#include "platform/windows/windows.h"
#include "song/conductor/sample_position.h"
#include "song/events/event_index.h"
#include "song/events/event_lists.h"
#include "song/events/seq_event.h"
#include "song/events/time_selection.h"
#include "song/events/utility_event_selection.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/model/songs.h"
#include "song/model/track_selection.h"
#include "song/model/utility_track_access.h"
#include "song/model/window_redraw.h"
#include "toolkit/drawing/scratch_rect.h"
#include "toolkit/windows/app_windows.h"
#include "toolkit/windows/editor_panes.h"
#include "toolkit/windows/window_scroll_bars.h"

namespace {

// Converted to ticks by shifting left by the frame's shift. For example, shift 3 gives 128 ticks
// per autoscroll step.
constexpr int16_t kAutoscrollStepPixels = 16;
// Compared against TickCount. The first autoscroll of a drag waits 40, and each later one waits
// 30.
constexpr uint32_t kFirstScrollDelay = 40, kScrollDelay = 30;  // ticks
// How long each TrackMouseLocationWithOptions call waits before it reports a timeout. This lets
// the loops keep autoscrolling while the mouse rests past an edge.
constexpr EventTimeout kTrackingWait = 0.03;

// The previous strip click, for the double-click test.
struct StripClick {
  // A value of 0 means there is no previous click, and IsSecondClick never pairs with it.
  UInt32 when = 0;
  Point where{};
  int32_t track = -1;
  // A click in another song never completes a double-click.
  Handle song;
  // Recorded after the first click has changed the selection. A second click that finds a
  // different start counts as a new first click.
  uint32_t selectionStart = 0;
};
StripClick gLastStripClick;

// Returns the track number held in list row `row`, or -1 when the row has no entry.
int32_t RowNumber(int32_t row) {
  uint8_t* entry = GetTrackEntryAt(row);
  return entry ? TrackEntryView(entry).Number() : -1;
}

// With no tracks, the upper bound becomes 0 instead of -1, so std::clamp always gets lo <= hi.
int32_t ClampRow(int32_t row) { return std::clamp<int32_t>(row, 0, std::max(GetSongTrackCount() - 1, 0)); }

// Returns true when this press matches the recorded one. It must have the same row, song and
// selection start, fall within the system double-click time, and lie within 4 pixels each way. A
// null event counts as time 0.
bool IsSecondClick(const EventRecord* event, Point local, int32_t track) {
  const UInt32 when = event ? event->when : 0;
  const bool second = gLastStripClick.track == track && gLastStripClick.when != 0 &&
                      gLastStripClick.song == gCurrentSongHandle &&
                      gLastStripClick.selectionStart == gTimeSelection.start.tick &&
                      when - gLastStripClick.when <= GetDblTime() && std::abs(local.h - gLastStripClick.where.h) <= 4 &&
                      std::abs(local.v - gLastStripClick.where.v) <= 4;
  // A match empties the record, so a third quick click starts a new pair instead of counting as
  // another double-click.
  gLastStripClick = second ? StripClick{} : StripClick{when, local, track, gCurrentSongHandle, gTimeSelection.start.tick};
  return second;
}

// A label under the mouse opens its marker, else a new marker at the snapped tick; while
// section mode is on a new marker goes to the song position instead.
void ClickMarkerBand(Point local, const OverviewFrame& f) {
  const int32_t marker = FindOverviewMarkerAt(local.h, f);
  const bool sectionMode = gSectionMode != 0;
  // For an existing marker, the dialog gets its index and tick 0. For a new marker, it gets -1 and
  // the snapped tick under the mouse.
  if (marker >= 0) OpenMarkerDialog(marker, 0, true, sectionMode);
  else OpenMarkerDialog(-1, uint32_t(OverviewSnappedTickAtX(local.h, f)), false, sectionMode);
  InvalidateTrackWindow();
}

// The pane that shows the track becomes current; without one a pane is added for it (between
// the last two panes' tops).
void SelectPaneOfTrack(int32_t number) {
  // The first pane of kind 0 that shows this track number becomes current.
  for (int16_t k = 0; k < gEditorPaneCount; ++k)
    if (gEditorPanes[k].kind == 0 && gEditorPanes[k].track == number) {
      SelectEditorPane(k);
      return;
    }
  // With no panes there is nothing to place the new pane beside.
  if (gEditorPaneCount <= 0) return;
  const int16_t last = int16_t(gEditorPaneCount - 1);
  // The midpoint of the last pane, from its top to its bottom. For example, top 200 and bottom 320
  // give y 260.
  const int16_t y = int16_t((gEditorPanes[last].top + GetPaneBottom(last)) / 2);
  // After a successful add, the same test finds the pane. If several panes match, each is selected
  // in turn and the last one stays current.
  if (AddEditorPaneAtClick(y, int16_t(number), false)) {
    for (int16_t k = 0; k < gEditorPaneCount; ++k)
      if (gEditorPanes[k].kind == 0 && gEditorPanes[k].track == number) SelectEditorPane(k);
  }
}

// The first event of the current track at or after the index span under tick, or null.
uint8_t* EventUnderTick(uint32_t tick, int16_t shift) {
  // The index holds a 32-bit big-endian byte count, then entries that each start with a span's
  // start and end tick, scaled down by `shift`.
  Handle index = GetTrackEventIndex();
  Handle list = GetCurrentTrackEventList();
  if (!index || !*index || !list || !*list) return nullptr;
  const uint8_t* data = reinterpret_cast<const uint8_t*>(*index);
  // The byte count in the header is capped by the handle's size minus the header, so the scan
  // never reads past the handle.
  const uint32_t bytes = std::min<uint32_t>(ReadU32BE(data), uint32_t(GetHandleSize(index)) - kEventIndexHeader);
  // Scales the tick down to the index's resolution. For example, tick 1000 with shift 4 becomes
  // 62.
  const uint32_t scaled = tick >> shift;
  for (uint32_t at = 0; at + kEventIndexEntry <= bytes; at += kEventIndexEntry) {
    const uint8_t* span = data + kEventIndexHeader + at;
    // Spans are scanned in order, and the first span that starts past the scaled tick ends the
    // search.
    if (ReadU32BE(span) > scaled) break;
    if (ReadU32BE(span + 4) < scaled) continue;
    // Converts the span's start back to ticks, losing the low bits. For example, 62 << 4 gives
    // 992.
    const uint32_t start = ReadU32BE(span) << shift;
    uint8_t* e = reinterpret_cast<uint8_t*>(*list);
    const uint32_t size = uint32_t(GetHandleSize(list));
    // Walks the event list from its start to the first event at or after the span's start. An
    // event time of 0 or a length of 0 ends the walk with null.
    for (uint32_t off = 0; off + kShortEventSize <= size;) {
      if (SeqEventTime(e + off) == 0) return nullptr;
      if (SeqEventTime(e + off) >= start) return e + off;
      const uint32_t length = SeqEventLengthWithin(e + off, size - off);
      if (length == 0) return nullptr;
      off += length;
    }
  }
  return nullptr;
}

// Makes the row's track the only selected and current track, brings up a pane for it, then shows
// the event under `tick` in the lane.
void OpenStripInEditor(int32_t row, uint32_t tick, int16_t shift) {
  SetCurrentTrackIndex(row);
  SelectCurrentTrackOnly(false);
  NoteTrackSelectionChanged();
  SelectPaneOfTrack(RowNumber(row));
  // Set again after the pane step, so the reads of gCurrentTrack and its event list below belong
  // to this row.
  SetCurrentTrackIndex(row);
  // A track whose event bytes do not exceed the end record holds no events. It gets no lookup, and
  // the lane call gets 9 instead of -1.
  const bool empty = !GetCurrentTrackEventList() || ReadU32BE(gCurrentTrack + kTrackEventBytes) <= uint32_t(kEndRecordSize);
  uint8_t* event = empty ? nullptr : EventUnderTick(tick, shift);
  ShowEventInLane(event, tick, empty ? int16_t(9) : int16_t(-1));
  InvalidateEditorWindow();
  InvalidateTrackWindow();
}

// The selection's outline moved by (dh, dv) pixels, drawn in exclusive-or over the strips.
void XorSelectionOutline(const OverviewFrame& f, int16_t dh, int16_t dv) {
  // The region of the selection over the selected strips, down to f.bottom. It is null when there
  // is none.
  RgnHandle rgn = NewOverviewSelectionRgn(f, f.bottom);
  if (!rgn) return;
  OffsetRgn(rgn, dh, dv);
  // Clips to the strips, below the ruler and left of the scroll bar, so a shifted outline never
  // draws over either.
  Rect strips{int16_t(kOverviewRulerBottom + 1), f.originX, f.bottom, int16_t(f.right - kOverviewScrollBarWidth)};
  ClipRect(&strips);
  PenState pen;
  GetPenState(&pen);
  // Drawing in exclusive-or means a second draw at the same offset restores the pixels. The
  // tracking loop erases the outline this way before each redraw.
  PenMode(patXor);
  Pattern grey;
  PenPat(GetQDGlobalsGray(&grey));
  FrameRgn(rgn);
  SetPenState(&pen);
  ClipToPortBounds();
  DisposeRgn(rgn);
}

// Where the selection's outline stands during its drag: the rows and ticks it moved,
// scrolling included.
struct OutlineMove {
  int32_t rows = 0;
  int64_t ticks = 0;
};

// The move of the mouse from start (at frame from) to local (at frame to), in whole rows and
// ticks; a move out of the strips is held at their edges.
OutlineMove MoveOfMouse(Point start, const OverviewFrame& from, Point local, const OverviewFrame& to) {
  // Holds the point inside the strips, so leaving them stops the move at the edge. Autoscroll
  // supplies the rest.
  const int16_t h = std::clamp<int16_t>(local.h, to.originX, int16_t(to.right - kOverviewScrollBarWidth - 1));
  const int16_t v = std::clamp<int16_t>(local.v, int16_t(to.rowTop), int16_t(std::max<int32_t>(to.bottom - 1, to.rowTop)));
  OutlineMove m;
  // Each point is mapped through the frame it was read in, so rows scrolled in between are
  // counted.
  m.rows = OverviewTrackAtY(v, to) - OverviewTrackAtY(start.v, from);
  // Adds the pixel move, shifted to ticks, to the scroll since the drag began. For example, moving
  // from h 100 to h 120 at shift 4 gives 320 ticks, and another 256 scrolled gives 576.
  m.ticks = (int64_t(h - start.h) << to.shift) + (int64_t(to.leftTick) - from.leftTick);
  return m;
}

// The outline's offset in pixels at frame f for a move.
void OutlineOffset(const OutlineMove& m, const OverviewFrame& f, const OverviewFrame& from, int16_t* dh, int16_t* dv) {
  // The frame already shows the scroll, so it is subtracted to place the outline. For example, 3
  // rows moved with 1 row scrolled and rowHeight 20 gives dv 40. Values are clamped to fit
  // int16_t.
  const int64_t scrolledRows = int64_t(f.firstRow) - from.firstRow;
  *dv = int16_t(std::clamp<int64_t>((m.rows - scrolledRows) * f.rowHeight, -32767, 32767));
  *dh = int16_t(std::clamp<int64_t>((m.ticks - (int64_t(f.leftTick) - from.leftTick)) >> f.shift, -32767, 32767));
}

// Follows the mouse with the selection's outline, the rows and bars scrolling while the mouse
// stays beyond the strips; false when the drag was cancelled. The keys held at the release go
// to modifiers.
bool TrackSelectionOutline(Point start, const OverviewFrame& from, OutlineMove* move, UInt32* modifiers) {
  AppWindow* w = GetWindowForKind(kTrackWindowKind);
  CGrafPtr port = GetWindowPort(GetAppWindowRef(w));
  OverviewFrame f = from;
  int16_t dh = 0, dv = 0;
  // The outline is first drawn at offset zero, and every later draw is paired with an erase at the
  // same offset.
  XorSelectionOutline(f, dh, dv);
  uint32_t nextScroll = TickCount() + kFirstScrollDelay;
  for (;;) {
    Point pt{};
    MouseTrackingResult result = kMouseTrackingMouseUp;
    UInt32 held = 0;
    TrackMouseLocationWithOptions(port, 0, kTrackingWait, &pt, &held, &result);
    // A timeout reports no point, so the current mouse position is read instead.
    if (result == kMouseTrackingTimedOut) GetMouse(&pt);
    if (result == kMouseTrackingUserCancelled) {
      // On cancel the outline is erased and `move` is left as it last stood.
      XorSelectionOutline(f, dh, dv);
      return false;
    }
    // Modifiers are taken only from real tracking events. A timeout keeps the keys seen last.
    if (result != kMouseTrackingTimedOut) *modifiers = held;
    // The outline is erased in the old frame before scrolling, then drawn again at its offset in
    // the new frame after the strips are repainted.
    if (TickCount() >= nextScroll && IsBeyondStrips(pt, f)) {
      XorSelectionOutline(f, dh, dv);
      AutoscrollOverview(pt, f);
      f = GetOverviewFrame();
      RedrawOverviewStrips(f);
      nextScroll = TickCount() + kScrollDelay;
      *move = MoveOfMouse(start, from, pt, f);
      OutlineOffset(*move, f, from, &dh, &dv);
      XorSelectionOutline(f, dh, dv);
    }
    // The exclusive-or pair is skipped when the row and tick move did not change, so a resting
    // outline does not flicker.
    const OutlineMove now = MoveOfMouse(start, from, pt, f);
    if (now.rows != move->rows || now.ticks != move->ticks) {
      XorSelectionOutline(f, dh, dv);
      *move = now;
      OutlineOffset(*move, f, from, &dh, &dv);
      XorSelectionOutline(f, dh, dv);
    }
    if (result == kMouseTrackingMouseUp) break;
  }
  // The outline is removed before the caller moves the range.
  XorSelectionOutline(f, dh, dv);
  return true;
}

// A press in the selection's region: its outline follows the mouse; dropped at another row or
// tick, the selected range moves there, or is copied there when Option alone is held.
void DragSelectionRegion(Point local, const OverviewFrame& f) {
  OutlineMove move;
  UInt32 modifiers = 0;
  if (!TrackSelectionOutline(local, f, &move, &modifiers) || (move.rows == 0 && move.ticks == 0)) return;
  const int32_t first = gTrackSelection[0], last = gTrackSelection[1];
  const uint32_t start = gTimeSelection.start.tick, end = gTimeSelection.end.tick;
  // The destination start is snapped and kept at 1 or more.
  const uint32_t to = MovedSelectionStart(start, move.ticks);
  // Snapping can bring the start back to where it was. With no row move as well, the drop changes
  // nothing.
  if (move.rows == 0 && to == start) return;
  // The destination's first row is the old first row plus the row move, clamped to 0..47. The last
  // argument chooses a copy when IsRangeCopyDrop accepts the modifiers.
  TrackRangeClipboardOp(first, last, start, end, std::clamp(first + move.rows, 0, 47), to, IsRangeCopyDrop(modifiers));
  InvalidateEditorWindow();
  InvalidateTrackWindow();
}

// Holds the state of a drag that picks rows and a time range.
struct RangeTrack {
  OverviewRowPick pick;
  // The snapped tick at the press, which is one end of the time range.
  int32_t anchorTick = 1;
  bool keepTime = false;
  bool regionHeld = false;  // the audio region under the press is the time until the mouse leaves its tick
  // Both start at -1 so the first ApplyRange always runs. Setting lastTick back to -1 after a
  // scroll forces a repaint in the new frame.
  int32_t lastRow = -1, lastTick = -1;
};

void ApplyRange(RangeTrack* t, Point local, const OverviewFrame& f) {
  // The x is held at the origin, so a mouse left of the strips picks the tick at the origin.
  const int32_t row = ClampRow(OverviewTrackAtY(local.v, f));
  const int32_t tick = OverviewSnappedTickAtX(std::max<int32_t>(local.h, f.originX), f);
  // When the row and tick are unchanged, the redraw is skipped.
  if (row == t->lastRow && tick == t->lastTick) return;
  t->lastRow = row;
  t->lastTick = tick;
  PickOverviewRows(t->pick, row);
  // Once the snapped tick leaves the anchor tick, the audio region selection gives way to the
  // dragged range.
  if (t->regionHeld && tick != t->anchorTick) t->regionHeld = false;
  // The range runs between the anchor and the current tick in either order. For example, anchor
  // 960 and tick 480 give 480..960.
  if (!t->keepTime && !t->regionHeld) SetTimeRange(uint32_t(std::min(t->anchorTick, tick)), uint32_t(std::max(t->anchorTick, tick)));
  RedrawOverviewStrips(f);
}

// On cancel the loop ends, keeping the selection as last applied. The delay is reset only when
// AutoscrollOverview reports a scroll.
void TrackRange(RangeTrack* t, const OverviewFrame& start) {
  AppWindow* w = GetWindowForKind(kTrackWindowKind);
  CGrafPtr port = GetWindowPort(GetAppWindowRef(w));
  OverviewFrame f = start;
  uint32_t nextScroll = TickCount() + kFirstScrollDelay;
  for (;;) {
    Point pt{};
    MouseTrackingResult result = kMouseTrackingMouseUp;
    TrackMouseLocationWithOptions(port, 0, kTrackingWait, &pt, nullptr, &result);
    if (result == kMouseTrackingUserCancelled) break;
    if (result == kMouseTrackingTimedOut) GetMouse(&pt);
    if (TickCount() >= nextScroll && AutoscrollOverview(pt, f)) {
      nextScroll = TickCount() + kScrollDelay;
      f = GetOverviewFrame();
      t->lastTick = -1;
    }
    ApplyRange(t, pt, f);
    if (result == kMouseTrackingMouseUp) break;
  }
}

}  // namespace

// The corner buttons lie left of the strips, so they are found through the button hit test.
bool IsOverviewCornerPoint(Point local) { return FindOverviewButton(local, GetOverviewFrame()) >= 0; }

void PickOverviewRows(const OverviewRowPick& pick, int32_t row) {
  const int32_t lo = std::min(pick.anchor, row), hi = std::max(pick.anchor, row);
  // Without toggle, the whole track mask is rebuilt from the anchor to the current row.
  if (!pick.toggle) ClearTrackSelectionMask();
  for (int32_t r = lo; r <= hi; ++r) {
    const int32_t number = RowNumber(r);
    if (number < 0) continue;
    if (!pick.toggle || pick.adding) SelectTrackSlot(number);
    else gTrackSelection[2 + number / 8] &= uint8_t(~(1u << (number & 7)));
  }
  RecomputeSelectionBounds(gTrackSelection, true);
}

namespace {

int32_t VisibleRows(const OverviewFrame& f) {
  // rowHeight is raised to at least 1 so the division cannot divide by zero, and the result is at
  // least 1. For example, bottom 300, rowTop 40 and height 20 give 13 rows.
  return std::max<int32_t>((f.bottom - f.rowTop) / std::max<int16_t>(f.rowHeight, 1), 1);
}

}  // namespace

// Converts the tick to a sample position at the track's rate and looks up the region there. A
// region with end <= start is refused.
bool SelectAudioRegionAt(int32_t tick) {
  Handle record = GetTrackAudio();
  if (!record) return false;
  const float rate = TrackAudioRate(record);
  int64_t start = 0, end = 0;
  const int32_t index = FindRegionAtPosition(TickToSamplePosition(tick, rate), &start, &end, ViewTrackAudio(record).Regions());
  if (index < 0 || end <= start) return false;
  SetTimeRangeFromSamples(uint64_t(start), uint64_t(end), rate);
  return true;
}

bool IsBeyondStrips(Point local, const OverviewFrame& f) {
  // The bottom edge counts whole visible rows only, so a partly shown last row lies beyond the
  // strips.
  return local.v < f.rowTop || local.v >= f.rowTop + VisibleRows(f) * f.rowHeight || local.h < f.originX ||
         local.h > f.right - kOverviewScrollBarWidth;
}

uint32_t MovedSelectionStart(uint32_t start, int64_t ticks) {
  // The sum is clamped to 1..0x7ffffffe before it becomes int32_t, so a large move cannot
  // overflow. For example, start 960 with -2000 ticks becomes 1, and is then snapped.
  return uint32_t(std::max(SnapOverviewTick(int32_t(std::clamp<int64_t>(int64_t(start) + ticks, 1, 0x7ffffffe))), 1));
}

bool AutoscrollOverview(Point local, const OverviewFrame& f) {
  bool scrolled = false;
  const int32_t visible = VisibleRows(f);
  // Rows scroll only while more rows exist in that direction.
  if (local.v < f.rowTop && f.firstRow > 0) {
    ScrollTrackListByPart(20);
    scrolled = true;
  } else if (local.v >= f.rowTop + visible * f.rowHeight && f.firstRow + visible < GetSongTrackCount()) {
    ScrollTrackListByPart(21);
    scrolled = true;
  }
  // For example, shift 2 gives a step of 64 ticks.
  const int64_t step = int64_t(kAutoscrollStepPixels) << f.shift;
  if (local.h < f.originX && gOverviewLeftTick > 1) {
    gOverviewLeftTick = int32_t(std::max<int64_t>(gOverviewLeftTick - step, 1));
    scrolled = true;
  } else if (local.h > f.right - kOverviewScrollBarWidth) {
    gOverviewLeftTick = int32_t(std::min<int64_t>(gOverviewLeftTick + step, 0x7ffffffe));
    scrolled = true;
  }
  if (scrolled) InvalidateTrackWindow();
  return scrolled;
}

// Buttons are tested first because they lie left of the origin, where the next test would refuse
// the point.
int32_t TrackOverviewClick(Point local, EventRecord* event) {
  const OverviewFrame f = GetOverviewFrame();
  if (!gCurrentSong) return 0;
  const int16_t button = FindOverviewButton(local, f);
  if (button >= 0) {
    RunOverviewButton(button, f);
    return 1;
  }
  if (local.h < f.originX) return 0;
  if (local.v < kOverviewRulerTop) {
    ClickMarkerBand(local, f);
    return 1;
  }
  // A press on the ruler itself is taken and does nothing.
  if (local.v < f.rowTop) return 1;
  const int32_t row = ClampRow(OverviewTrackAtY(local.v, f));
  if (!GetTrackEntryAt(row)) return 1;
  const uint16_t modifiers = event ? event->modifiers : 0;
  // Command or Shift starts a new pick even inside the selection.
  if (HasTimeSelection() && !(modifiers & (cmdKey | shiftKey)) && IsPointInOverviewSelection(local, f, f.bottom)) {
    DragSelectionRegion(local, f);
  } else {
    RangeTrack t;
    t.pick.anchor = row;
    t.pick.toggle = (modifiers & cmdKey) != 0;
    // With toggle, the anchor row flips, and every row passed over takes that same new state.
    t.pick.adding = !t.pick.toggle || !IsTrackSlotSelected(RowNumber(row));
    t.keepTime = (modifiers & optionKey) != 0;
    t.anchorTick = OverviewSnappedTickAtX(local.h, f);
    SetCurrentTrackIndex(row);
    // Without Option, the audio region under the unsnapped tick may become the time selection. It
    // is held until the mouse leaves the anchor tick.
    if (!t.keepTime) t.regionHeld = SelectAudioRegionAt(OverviewXToTick(local.h, f));
    // Applied once before tracking, so a press without motion still selects the row.
    ApplyRange(&t, local, f);
    TrackRange(&t, f);
    NoteTrackSelectionChanged();
    CallLocateToPosition(0);
    CommitTimeSelection();
  }
  // Checked after either path, using the unsnapped tick under the press.
  if (IsSecondClick(event, local, row)) OpenStripInEditor(row, uint32_t(OverviewXToTick(local.h, f)), f.shift);
  InvalidateEditorWindow();
  InvalidateTrackWindow();
  return 1;
}
