/*
 * Sizes and lays out the program's windows. ResizeAppWindow is the common path: it snaps the
 * height to whole rows for the track window and the song list, resizes with drawing suppressed and
 * places the scroll bars. It then runs the per-kind scroller and relayout procedures installed
 * through SetWindowScrollerProc and SetWindowRelayoutProc. GetWindowSizeLimits gives each kind's
 * least and greatest size, which the grow box, desktop placement and the instrument window's
 * sizing all use. This file reads the geometry globals defined here but does not write them, so
 * limits and snaps follow whatever the windows' owners have stored at the time of the call.
 */
#include "toolkit/windows/window_sizing.h"
#include "toolkit/windows/instrument_strip_layout.h"

#include <algorithm>

#include "platform/controls/controls.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/ports.h"
#include "platform/quickdraw/screen.h"
#include "platform/windows/windows.h"
#include "base/app_state.h"
#include "toolkit/dialogs/value_fields.h"
#include "toolkit/drawing/drawing_ports.h"
#include "toolkit/drawing/row_metrics.h"
#include "toolkit/drawing/scratch_rect.h"
#include "toolkit/drawing/screen_bounds.h"
#include "toolkit/windows/editor_panes.h"
#include "toolkit/windows/instrument_strip_layout.h"
#include "song/instruments/instrument_table.h"
#include "song/model/song_context.h"
#include "song/model/songs.h"

int16_t gTrackColumnWidth = 120;
int16_t gSongListRowHeight = 16;
int16_t gSongListWidth = 400;
int16_t gEventListWidth = 460;
int16_t gInstrumentStripWidth = 35;
int16_t gInstrumentStripHeight = 259;
int16_t gInfoPanelFullWidth = 400;
int16_t gLayoutPaneCount = 1;
int16_t gTrackButtonHeight = 16;
ControlRef gTrackVScroll = nullptr, gTrackHScroll = nullptr;
ControlRef gTrackButtons[4] = {};

namespace {

constexpr int16_t kBar = 15;
constexpr int16_t kTrackHeader = 47;
constexpr int16_t kTrackRows = 48;

// Holds one optional procedure per window kind, indexed by kind. Kinds outside 0..kLastWindowKind
// are refused when a procedure is installed and skipped when one is looked up.
WindowKindProc gScrollerProcs[kLastWindowKind + 1] = {};
WindowKindProc gRelayoutProcs[kLastWindowKind + 1] = {};

bool ValidKind(int16_t kind) { return kind >= 0 && kind <= kLastWindowKind; }

void RunKindProc(WindowKindProc* table, AppWindow* w) {
  int16_t kind = GetAppWindowKind(w);
  if (w && ValidKind(kind) && table[kind]) table[kind](w);
}

// The greatest size is raised to the least when it is smaller, so a short screen never gives a
// bottom above the top: minH 80 and maxH 60 give 80 for both.
Rect Limits(int32_t minH, int32_t minW, int32_t maxH, int32_t maxW) {
  return Rect{int16_t(minH), int16_t(minW), int16_t(std::max(minH, maxH)), int16_t(std::max(minW, maxW))};
}

Rect InstrumentLimits() {
  int32_t height = gInstrumentStripHeight + 63;
  int32_t count = gInstrumentCount;
  // Example: 8 instruments, 2 aux buses and strip width 35 give a least width of 11 * 35 + 54 =
  // 439 and a greatest of 13 * 35 + 54 = 509. With no instruments the least is 5 * 35 + 54 = 229.
  int32_t minW = std::max<int32_t>(count + 3, 5) * gInstrumentStripWidth + 54;
  int32_t maxW = (count + gAuxBusCount + 3) * gInstrumentStripWidth + 54;  // every strip shown
  return Limits(height, minW, height, std::max(minW, maxW));
}

int16_t PortWidth(WindowRef window) {
  Rect r;
  GetWindowPortBounds(window, &r);
  return int16_t(r.right - r.left);
}

int16_t PortHeight(WindowRef window) {
  Rect r;
  GetWindowPortBounds(window, &r);
  return int16_t(r.bottom - r.top);
}

}  // namespace

void SetWindowScrollerProc(int16_t kind, WindowKindProc proc) {
  if (ValidKind(kind)) gScrollerProcs[kind] = proc;
}

void SetWindowRelayoutProc(int16_t kind, WindowKindProc proc) {
  if (ValidKind(kind)) gRelayoutProcs[kind] = proc;
}

int32_t CountSongListSlots() { return std::clamp<int32_t>(gSongCount, 0, kSongListMaxSlots); }

// Counts only the indices whose song handle is non-null, so the result can be less than
// gSongCount.
int32_t CountSongListRows() {
  int32_t rows = 0;
  for (int32_t n = 0; n < gSongCount; ++n)
    if (GetSongHandleAt(n)) ++rows;
  return rows;
}

int16_t GetEditorLayoutHeight() {
  return int16_t(gTrackRowHeight * gLayoutPaneCount * 11 + gPaneTopMargin + 19);
}

int16_t SnapWindowHeight(int16_t kind, int16_t height) {
  // A height of 0 is returned untouched for every kind.
  if (height == 0) return height;
  if (kind == kTrackWindowKind) {
    int32_t r = std::max<int16_t>(gTrackRowHeight, 1);  // unset before the window's set-up
    // Half a row is added before dividing, so the track window rounds to the nearest row. Example:
    // row height 16 and height 200 give (200 + 8 - 47) / 16 = 10 rows, so 207.
    int32_t rows = std::max<int32_t>(0, (height + r / 2 - kTrackHeader) / r);
    return int16_t(rows * r + kTrackHeader);
  }
  if (kind == kSongListKind) {
    int32_t r = std::max<int16_t>(gSongListRowHeight, 1);
    // The song list rounds down instead: row height 16 and height 100 give (100 - 44) / 16 = 3
    // rows, so 92.
    int32_t rows = std::max<int32_t>(0, (height - kSongListHeaderHeight) / r);
    return int16_t(rows * r + kSongListHeaderHeight);
  }
  return height;
}

void GetWindowSizeLimits(const AppWindow* w, Rect* limits) {
  int16_t sw = GetScreenWidth(), sh = GetScreenHeight();
  switch (GetAppWindowKind(w)) {
    case kSongListKind:
      *limits = Limits(80, 170, std::min<int32_t>(sh, gSongListRowHeight * CountSongListSlots() + 45), gSongListWidth);
      break;
    case kMainEditorWindowKind: *limits = Limits(63, 63, GetEditorLayoutHeight(), sw); break;
    case kTrackWindowKind:
      *limits = Limits(77, 79, std::min<int32_t>(sh, kTrackRows * gTrackRowHeight + kTrackHeader + 16), sw);
      break;
    case kInstrumentWindowKindId: *limits = InstrumentLimits(); break;
    case kEventListKind: *limits = Limits(77, 95, sh, gEventListWidth); break;
    case kConductorListKind:
    case kRemoteControlKind: *limits = Limits(77, 95, sh, sw); break;
    case kMarkerListKind: *limits = Limits(77, 95, sh, 400); break;
    case kPluginChooserKind: *limits = Limits(100, 100, sh, sw); break;
    case kDialogAppWindowKind: *limits = Limits(230, 380, sh, sw); break;
    case kJukeboxKind: *limits = Limits(170, 188, sh, sw); break;
    default: *limits = Limits(63, 63, sh, sw); break;
  }
}

void ResizeAppWindow(AppWindow* w, int16_t width, int16_t height, bool force) {
  WindowRef window = GetAppWindowRef(w);
  if (!window) return;
  SetPortWindowPort(window);
  // Only the earlier state of the suppression bit is saved, and the last line restores it rather
  // than clearing it. A call made while drawing is already suppressed therefore leaves it
  // suppressed.
  uint16_t wasResizing = gAppState[1] & kAppWord1DrawingSuppressed;
  int16_t kind = w->kind;
  // A track window resize with a non-zero height always goes through SizeWindow and the bar
  // layout, even at an unchanged size. With gTrackColumnWidth 120, any width below 181 becomes
  // 181.
  if (kind == kTrackWindowKind && height != 0) {
    force = true;
    height = SnapWindowHeight(kind, height);
    // Compared as a signed value: a window narrower than its name column is widened too.
    if (int32_t(width) - gTrackColumnWidth - 16 < 45) width = int16_t(gTrackColumnWidth + 61);
  } else if (kind == kSongListKind) {
    height = SnapWindowHeight(kind, height);
  }
  // changed is taken before SizeWindow, so it compares against the old port size. Forcing lays the
  // bars out again but does not by itself rerun the content relayout.
  bool changed = PortWidth(window) != width || PortHeight(window) != height;
  if (force || changed) {
    gAppState[1] |= kAppWord1DrawingSuppressed;
    SizeWindow(window, width, height, false);
    InvalScrollBarStrips(w);
    LayoutScrollBars(w);
  }
  // Scroll ranges are refreshed on every call, even when nothing changed.
  UpdateWindowScrollers(w);
  InvalAppWindowPort(w);
  if (changed && kind != kMainEditorWindowKind) RelayoutWindowContent(w);
  gAppState[1] = uint16_t((gAppState[1] & ~kAppWord1DrawingSuppressed) | wasResizing);
}

void SetAppWindowSize(AppWindow* w, int16_t width, int16_t height) { ResizeAppWindow(w, width, height, false); }

void SetAppWindowHeight(AppWindow* w, int16_t height) {
  WindowRef window = GetAppWindowRef(w);
  if (window) SetAppWindowSize(w, PortWidth(window), height);
}

void SizeWindowNoUpdate(WindowRef window, int16_t width, int16_t height) {
  if (window) SizeWindow(window, width, height, false);
}

void SizeInstrumentWindowToContent() {
  LayoutInstrumentStrip();
  AppWindow* w = GetWindowForKind(kInstrumentWindowKindId);
  WindowRef window = GetAppWindowRef(w);
  if (!window) return;
  Rect limits;
  GetWindowSizeLimits(w, &limits);
  // The height is gInstrumentStripHeight + 63, which is both the least and the greatest height
  // InstrumentLimits gives, and the current width is cut to the greatest width.
  SetAppWindowSize(w, std::min(PortWidth(window), limits.right), int16_t(gInstrumentStripHeight + 63));
  InvalAppWindowPort(w);
}

void WidenInstrumentWindowToStrips() {
  LayoutInstrumentStrip();
  AppWindow* w = GetWindowForKind(kInstrumentWindowKindId);
  WindowRef window = GetAppWindowRef(w);
  if (!window) return;
  Rect limits;
  GetWindowSizeLimits(w, &limits);
  const int16_t width = std::min<int16_t>(limits.right, GetScreenWidth());
  // This never narrows the window: one already at least this wide returns before any resize.
  if (width <= PortWidth(window)) return;
  SetAppWindowSize(w, width, int16_t(gInstrumentStripHeight + 63));
  KeepAppWindowOnDesktop(w);
  InvalAppWindowPort(w);
}

void InvalScrollBarStrips(AppWindow* w) {
  WindowRef window = GetAppWindowRef(w);
  if (!window) return;
  Rect bounds;
  GetWindowPortBounds(window, &bounds);
  if (w->vScrollBar) {
    // Each strip is 16 pixels along the port's right or bottom edge, and it is invalidated only
    // when the record has that bar.
    Rect strip{bounds.top, int16_t(bounds.right - 16), bounds.bottom, bounds.right};
    InvalWindowRect(window, &strip);
  }
  if (w->hScrollBar) {
    Rect strip{int16_t(bounds.bottom - 16), bounds.left, bounds.bottom, bounds.right};
    InvalWindowRect(window, &strip);
  }
}

namespace {

void LayoutVerticalBar(AppWindow* w, const Rect& b) {
  ControlRef bar = w->vScrollBar;
  int16_t x = int16_t(b.right - kBar), height = int16_t(b.bottom - 13 - b.top);
  if (w->kind == kTrackWindowKind && gTrackButtons[0]) {
    // On the track window two buttons, each gTrackButtonHeight - 1 tall, sit above the bar's lower
    // end, and the bar is shortened by both. A negative height is sized as 0.
    int16_t h = int16_t(gTrackButtonHeight - 1);
    MoveControl(gTrackButtons[0], x, int16_t(b.bottom - h - 30));
    MoveControl(gTrackButtons[1], x, int16_t(b.bottom - 30));
    height = int16_t(height - 2 * h);
  }
  MoveControl(bar, x, int16_t(b.top - 1));
  SizeControl(bar, 16, std::max<int16_t>(height, 0));
  ValidControlRect(bar);
  ShowControl(bar);
}

void LayoutHorizontalBar(AppWindow* w, const Rect& b) {
  ControlRef bar = w->hScrollBar;
  // The bar stays hidden while it is moved and sized and is shown again at the end.
  HideControl(bar);
  bool track = w->kind == kTrackWindowKind;
  int16_t boxWidth = w->kind == kMainEditorWindowKind ? kNewPaneBoxWidth : 0;
  int16_t left = int16_t(b.left - 1 + (track ? gTrackColumnWidth : 0) + boxWidth);
  int32_t width = b.right - b.left - 13 - boxWidth;
  if (track) {
    int16_t h = int16_t(gTrackButtonHeight - 1);
    if (gTrackButtons[2]) MoveControl(gTrackButtons[2], int16_t(b.right - h - 30), int16_t(b.bottom - kBar));
    if (gTrackButtons[3]) MoveControl(gTrackButtons[3], int16_t(b.right - 30), int16_t(b.bottom - kBar));
    // Example: bounds width 300, a name column of 120 and buttons 15 tall give 300 - 13 - 120 - 30
    // = 137. Any result under 48 collapses the bar to zero width.
    width -= gTrackColumnWidth + 2 * h;
    if (width < 48) width = 0;
  }
  MoveControl(bar, left, int16_t(b.bottom - kBar));
  SizeControl(bar, int16_t(std::max<int32_t>(width, 0)), 16);
  ValidControlRect(bar);
  ShowControl(bar);
}

}  // namespace

void LayoutScrollBars(AppWindow* w) {
  if (!GetAppWindowRef(w) || w->kind == kJukeboxKind) return;
  FocusAppWindow(w);
  Rect bounds;
  GetAppWindowBounds(w, &bounds);
  // With panes, PlaceEditorPanes places the main editor's vertical bars and the record's own
  // vertical bar is skipped; its horizontal bar is still laid out.
  bool panesOwnBars = w->kind == kMainEditorWindowKind && gLayoutPaneCount > 0;
  if (panesOwnBars) PlaceEditorPanes();
  if (w->vScrollBar && !panesOwnBars) LayoutVerticalBar(w, bounds);
  if (w->hScrollBar) LayoutHorizontalBar(w, bounds);
}

int16_t GetTrackWindowVisibleRows() {
  WindowRef window = GetAppWindowRef(GetWindowForKind(kTrackWindowKind));
  if (!window || !IsWindowVisible(window)) return 0;
  // A row height of 0 is read as 1. Example: port height 207 with rows of 16 gives (207 - 47) / 16
  // = 10.
  return int16_t(std::max(0, (PortHeight(window) - kTrackHeader) / std::max<int16_t>(gTrackRowHeight, 1)));
}

int16_t GetSongListVisibleRows() {
  WindowRef window = GetAppWindowRef(GetWindowForKind(kSongListKind));
  if (!window || !IsWindowVisible(window)) return 0;
  return int16_t(std::max(0, (PortHeight(window) - kSongListHeaderHeight) / std::max<int16_t>(gSongListRowHeight, 1)));
}

void UpdateTrackWindowScrollers(AppWindow* w) {
  // gTrackVScroll is used in preference to the record's own bar.
  ControlRef bar = gTrackVScroll ? gTrackVScroll : (w ? w->vScrollBar : nullptr);
  if (!bar) return;
  int16_t visible = GetTrackWindowVisibleRows();
  int16_t value = GetControlValue(bar);
  // There are three cases. More visible rows than kTrackRows resets the bar to the top and
  // disables it. A bar at the top that shows every row is disabled without touching its range.
  // Otherwise the range is set: 10 visible rows give maximum 38 and view size 10, and the maximum
  // is never below 1.
  if (visible > kTrackRows) {
    SetControlValue(bar, 0);
    DeactivateControl(bar);
  } else if (value == 0 && value + visible >= kTrackRows) {
    DeactivateControl(bar);
  } else {
    // The bar is activated only for the front document window; a back window's bar keeps its
    // state.
    if (GetAppWindowRef(w) == GetFrontDocWindow()) ActivateControl(bar);
    SetControlMaximum(bar, int16_t(std::max(1, kTrackRows - visible)));
    SetControlViewSize(bar, visible);
  }
}

void UpdateWindowScrollers(AppWindow* w) {
  // The track window's built-in update runs before any procedure installed for its kind.
  if (GetAppWindowKind(w) == kTrackWindowKind) UpdateTrackWindowScrollers(w);
  RunKindProc(gScrollerProcs, w);
}

void RelayoutWindowContent(AppWindow* w) { RunKindProc(gRelayoutProcs, w); }

namespace {

// The content rectangle a window may take on the desktop: the positioning bounds less the
// window's title bar and borders.
Rect ContentRoom(WindowRef window) {
  Rect room, structure, content;
  GetWindowPositioningBounds(&room);
  GetWindowBounds(window, kWindowStructureRgn, &structure);
  GetWindowBounds(window, kWindowContentRgn, &content);
  // Each side of the positioning bounds is pulled in by the gap between the structure and the
  // content on that side.
  room.top = int16_t(room.top + content.top - structure.top);
  room.left = int16_t(room.left + content.left - structure.left);
  room.bottom = int16_t(room.bottom - (structure.bottom - content.bottom));
  room.right = int16_t(room.right - (structure.right - content.right));
  return room;
}

}  // namespace

void PlaceAppWindowOnDesktop(AppWindow* w, const Rect& frame) {
  WindowRef window = GetAppWindowRef(w);
  if (!window) return;
  Rect limits;
  GetWindowSizeLimits(w, &limits);
  Rect room = ContentRoom(window);
  // The size is clamped to the limits first and then cut to the room, so the room wins when the
  // two disagree.
  int16_t width = std::clamp<int16_t>(int16_t(frame.right - frame.left), limits.left, limits.right);
  int16_t height = std::clamp<int16_t>(int16_t(frame.bottom - frame.top), limits.top, limits.bottom);
  width = std::min<int16_t>(width, int16_t(std::max(0, room.right - room.left)));
  height = std::min<int16_t>(height, int16_t(std::max(0, room.bottom - room.top)));
  // The left edge is pulled in so that the right edge fits: room 0 to 1024 with frame left 900 and
  // width 300 gives left 724. A window wider than the room stays at room.left.
  int16_t left = std::clamp<int16_t>(frame.left, room.left, std::max<int16_t>(room.left, int16_t(room.right - width)));
  int16_t top = std::clamp<int16_t>(frame.top, room.top, std::max<int16_t>(room.top, int16_t(room.bottom - height)));
  MoveWindow(window, left, top, false);
  SetAppWindowSize(w, width, height);
}

void KeepAppWindowOnDesktop(AppWindow* w) {
  WindowRef window = GetAppWindowRef(w);
  if (!window) return;
  Rect content, room = ContentRoom(window);
  GetWindowBounds(window, kWindowContentRgn, &content);
  // Any edge outside the room re-places the window from its current content rectangle; otherwise
  // nothing is moved or resized.
  if (content.left < room.left || content.top < room.top || content.right > room.right || content.bottom > room.bottom)
    PlaceAppWindowOnDesktop(w, content);
}

void HandleGrowClick(const EventRecord* event, AppWindow* w) {
  WindowRef window = GetAppWindowRef(w);
  if (!window) return;
  if (window != GetFrontDocWindow()) {
    // A click in a back window's grow box only brings that window forward, and not even that with
    // the command key down.
    if (!(event->modifiers & cmdKey)) SelectWindow(window);
    return;
  }
  CommitValueFieldEdit();  // a number being typed is kept before the window changes size
  Rect limits;
  GetWindowSizeLimits(w, &limits);
  FocusAppWindow(w);
  SInt32 size = GrowWindow(window, event->where, &limits);
  // GrowWindow returns 0 when the size does not change; otherwise the low word is the width and
  // the high word the height.
  if (size != 0) SetAppWindowSize(w, int16_t(size & 0xFFFF), int16_t(size >> 16));
}

int16_t CountVisibleListRows(int16_t headerHeight) {
  // The desktop's bottom is converted into the current port's local coordinates, so the port must
  // already be the list window's.
  Point bottom{gDesktopBounds.bottom, 0};
  GlobalToLocal(&bottom);
  int32_t limit = std::min<int32_t>(gScratchRect.bottom, bottom.v);
  int32_t rows = std::max<int32_t>(0, limit - gScratchRect.top - headerHeight);
  // Example: gScratchRect top 0 and bottom 400, a local desktop bottom of 300, header 20 and line
  // height 12 give (300 - 0 - 20) / 12 = 23 rows.
  return int16_t(rows / std::max<int16_t>(gStandardLineHeight, 1));
}
