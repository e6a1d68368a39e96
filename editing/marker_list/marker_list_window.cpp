/*
 * Draws the marker list window and handles its clicks. The layout is recomputed from the window
 * bounds on every GetMarkerListGeometry call, and the scroll bar's value gives the marker in the
 * first row, so drawing, clicks and scrolling all derive rows the same way. gCurrentMarker holds
 * the marker in force at the song position as last shown and is set by following, locating and
 * mark-column clicks; gLastClickRow and gLastClickTime detect a double click.
 * HandleMarkerListClick sends header clicks to the pop-up and list clicks to ClickList, which
 * changes selections or locks and then spans the time selection over the selected markers.
 * InstallMarkerListWindow connects the click, scroller, follow and transform hooks.
 */
#include "editing/marker_list/marker_list_window.h"

#include <algorithm>
#include <string>

#include "base/app_strings.h"
#include "base/error_report.h"
#include "editing/marker_list/marker_dialog.h"
#include "editing/marker_list/marker_list_rows.h"
#include "editing/marker_list/marker_move_dialog.h"
#include "editing/transforms/transform_menu.h"
#include "editing/event_list/event_list_window.h"
#include "editing/marker_window.h"
#include "editors/follow/play_cursor.h"
#include "editors/follow/window_refresh.h"
#include "editors/key_command_hooks.h"
#include "editors/rulers/bar_ruler.h"
#include "platform/controls/controls.h"
#include "platform/events/classic_events.h"
#include "platform/quickdraw/colors.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/geometry.h"
#include "platform/quickdraw/pens.h"
#include "platform/quickdraw/ports.h"
#include "platform/quickdraw/text.h"
#include "platform/resources/resource_manager.h"
#include "platform/windows/scrap.h"
#include "song/conductor/markers.h"
#include "song/model/song_context.h"
#include "song/model/window_redraw.h"
#include "toolkit/dialogs/drawn_popups.h"
#include "toolkit/dialogs/value_fields.h"
#include "toolkit/drawing/bitmap_resources.h"
#include "toolkit/drawing/drawing_ports.h"
#include "toolkit/drawing/scratch_rect.h"
#include "toolkit/drawing/text_drawing.h"
#include "toolkit/windows/window_clicks.h"
#include "toolkit/windows/window_scroll_bars.h"
#include "toolkit/windows/window_sizing.h"

namespace {

constexpr int16_t kPopUpTextsId = 132;
constexpr int16_t kPopUpItems = 4;
constexpr int16_t kTimeCodeTitle = 14;  // item 15 of the general texts
constexpr int16_t kBarsTitle = 15;      // item 16
constexpr int16_t kScrollBarWidth = 15;

// -1 when no marker is in force; drawn with the current mark and compared with
// FindMarkerAtPosition to decide whether following needs a redraw.
int32_t gCurrentMarker = -1;
int32_t gLastClickRow = -1;  // the row of the last click + 1 (0: none)
// The event time of the last click, compared with the next click's time and GetDblTime to detect a
// double click.
uint32_t gLastClickTime = 0;

AppWindow* ListWindow() {
  AppWindow* w = GetWindowForKind(kMarkerListKind);
  // Null when no window of this kind has an app window reference, so callers need only one test.
  return GetAppWindowRef(w) ? w : nullptr;
}

template <typename Draw>
void DrawInPort(Draw draw) { DrawInListWindow(ListWindow(), draw); }

// Rows count from the first visible row, not from the first marker: with lineHeight 12 and listTop
// 40, row 2 spans 64 to 76.
Rect RowRect(int32_t row) {
  MarkerListGeometry g = GetMarkerListGeometry();
  int16_t top = int16_t(g.listTop + row * g.lineHeight);
  return Rect{top, 0, int16_t(top + g.lineHeight), g.listRight};
}

// The marks' images ('BYBM'): a marker locked to real time, the current marker (in its own
// colour).
constexpr int16_t kCurrentMarkerBitmap = 335;
constexpr int16_t kLockedMarkerBitmap = 336;
constexpr RGBColor kCurrentMarkerColour{0, 0, 0xC000};

void DrawLockMark(const Rect& r) { DrawBitmapResourceInRow(kLockedMarkerBitmap, r, kMarkerLockLeft); }

void DrawCurrentMark(const Rect& r) {
  RGBColor saved;
  GetForeColor(&saved);
  // The foreground colour is saved and restored so the rest of the row keeps the port's colour.
  RGBForeColor(&kCurrentMarkerColour);
  DrawBitmapResourceInRow(kCurrentMarkerBitmap, r, int16_t(kMarkerMarkLeft + 4));
  RGBForeColor(&saved);
}

void DrawRow(int32_t row) {
  Rect r = RowRect(row);
  int32_t n = GetMarkerListTopRow() + row;
  // For a selected row the highlight becomes the back colour before erasing, so the erase fills
  // the whole row with it; the back colour is set to white again at the end for the next row.
  bool selected = n < CountMarkers() && IsMarkerSelectedAt(n);
  if (selected) {
    RGBColor highlight;
    LMGetHiliteRGB(&highlight);
    RGBBackColor(&highlight);
  }
  EraseRect(&r);
  // Rows past the last marker are only erased, which clears rows that no longer have a marker.
  if (n < CountMarkers()) {
    uint8_t* marker = GetMarkerAt(n);
    FontInfo info;
    GetLineMetrics(&info);
    // The baseline sits one pixel above the descent so descenders stay inside the row.
    int16_t baseline = int16_t(r.bottom - info.descent - 1);
    if (IsMarkerLockedToTime(marker)) DrawLockMark(r);
    Str255 text;
    FormatMarkerTime(n, IsTimeCodeDisplay(), text);
    // Right-aligned: the pen starts at the time column's right edge minus the text's width.
    MoveTo(int16_t(kMarkerTimeRight - MeasurePString(text)), baseline);
    DrawPString(text);
    MoveTo(kMarkerNameLeft, baseline);
    DrawPString(GetMarkerName(marker));
    if (n == gCurrentMarker) DrawCurrentMark(r);
  }
  BackColor(whiteColor);
}

void DrawRows() {
  MarkerListGeometry g = GetMarkerListGeometry();
  Rect list{g.listTop, 0, g.listBottom, g.listRight};
  // The whole list area is erased first, so the strip below the last full row is cleared too.
  EraseRect(&list);
  for (int32_t row = 0; row < CountVisibleMarkerRows(); ++row) DrawRow(row);
}

void DrawHeader() {
  MarkerListGeometry g = GetMarkerListGeometry();
  Rect header{0, 0, g.listTop, g.listRight};
  EraseRect(&header);
  Str255 title;
  GetIndString(title, kPopUpTextsId, 1);
  AppWindow* w = ListWindow();
  // The column title is drawn in blue only while this window is the front document window.
  bool front = w && GetFrontDocWindow() == GetAppWindowRef(w);
  FrameRect(&g.popUp);
  FontInfo info;
  GetLineMetrics(&info);
  MoveTo(int16_t(g.popUp.left + 6), int16_t(g.popUp.bottom - info.descent - 2));
  DrawPString(title);
  TextFace(bold);
  if (front) ForeColor(blueColor);
  MoveTo(4, int16_t(g.listTop - 4));
  DrawPString(GetAppString(IsTimeCodeDisplay() ? kTimeCodeTitle : kBarsTitle));
  TextFace(normal);
  ForeColor(blackColor);
  MoveTo(0, int16_t(g.listTop - 1));
  LineTo(g.listRight, int16_t(g.listTop - 1));
}

void DrawWhole() {
  // The scroll range is brought up to the current marker count before the rows are drawn.
  UpdateMarkerListScroller(ListWindow());
  DrawHeader();
  DrawRows();
}

void RedrawList() { DrawInPort(DrawRows); }

void ScrollToMarker(int32_t n) {
  AppWindow* w = ListWindow();
  // Nothing happens without a window, a scroll bar or a marker (n of -1).
  if (!w || !w->vScrollBar || n < 0) return;
  int32_t top = GetMarkerListTopRow(), visible = CountVisibleMarkerRows();
  // A visible marker needs no scrolling; otherwise it becomes the top row, clamped to the scroll
  // bar's maximum, so marker 40 with maximum 30 gives top row 30.
  if (n >= top && n < top + visible) return;
  SetControlValue(w->vScrollBar, int16_t(std::clamp<int32_t>(n, 0, GetControlMaximum(w->vScrollBar))));
  RedrawList();
}

void CopySelectedMarkersAsText() {
  std::string text = MakeMarkersText(IsTimeCodeDisplay());
  ScrapRef scrap = nullptr;
  // Each step runs only if the one before succeeded, so the first error is the one reported.
  OSStatus err = ClearCurrentScrap();
  if (err == noErr) err = GetCurrentScrap(&scrap);
  // The text keeps the carriage-return lines that MakeMarkersText builds and goes on the scrap as
  // the TEXT flavour.
  if (err == noErr) err = PutScrapFlavor(scrap, FourCC("TEXT"), 0, Size(text.size()), text.data());
  if (err != noErr) ReportError(int32_t(err));
}

void RunPopUp(const Rect& popUp) {
  gScratchRect = popUp;
  LocalToGlobalScratchRect();
  BeginPopUpMenu();
  for (int16_t item = 1; item <= kPopUpItems; ++item) {
    Str255 text;
    GetIndString(text, kPopUpTextsId, item);
    AddPopUpItem(text);
    // Items after the first need markers: with an empty list, items 2 to 4 are disabled by their
    // index from 0, and item 1, a new marker, stays enabled.
    if (item > 1 && CountMarkers() == 0) DisablePopUpItem(item - 1);
  }
  // The menu pops up at the rectangle's lower left corner in global coordinates; a negative
  // gPopUpChoice means nothing was chosen.
  if (PopUpMenuAtPoint(gScratchRect.bottom, gScratchRect.left, -1) && gPopUpChoice >= 0) RunMarkerListChoice(gPopUpChoice);
}

// The time selection spans the selected markers; the editor shows it.
void SpanSelection() {
  SpanSelectedMarkers();
  InvalidateEditorWindow();
}

// While the mouse is down: each marker entered gets the first one's new state, or, from a
// click in the lock column, its lock toggled. Answers whether a lock was toggled.
bool TrackRows(int32_t row, bool lockColumn) {
  int32_t last = -1, visible = CountVisibleMarkerRows();
  bool select = true, first = true, toggled = false;
  // The guard caps the tracking loop at a million passes, so it ends even if StillDown keeps
  // answering true.
  for (int32_t guard = 0; guard < 1000000; ++guard) {
    // A row past the last marker is pinned to the last marker; with an empty list n is -1 and
    // nothing is done.
    int32_t n = std::min(GetMarkerListTopRow() + row, CountMarkers() - 1);
    // A marker is acted on when the mouse enters it, not on every pass; leaving it and coming back
    // acts on it again.
    if (n >= 0 && n != last) {
      if (lockColumn) {
        toggled = ToggleMarkerLock(n) || toggled;
      } else {
        // The first marker decides the drag: if it was unselected the drag selects, if it was
        // selected the drag deselects.
        if (first) select = !IsMarkerSelectedAt(n);
        SetMarkerSelected(n, select);
      }
      first = false;
      last = n;
      RedrawList();
    }
    if (!StillDown()) break;
    Point mouse;
    GetMouse(&mouse);
    MarkerListGeometry g = GetMarkerListGeometry();
    // The mouse position is pinned to the visible rows, so dragging above or below the list keeps
    // acting on the edge row.
    row = std::clamp<int32_t>((mouse.v - g.listTop) / g.lineHeight, 0, visible - 1);
  }
  // Only lock changes mark the song modified and refresh the markers elsewhere; a selection change
  // alone does neither.
  if (toggled) {
    SetSongModified();
    RefreshMarkers(0);
  }
  return toggled;
}

void ClickList(Point local, const EventRecord* event, const MarkerListGeometry& g) {
  int32_t visible = CountVisibleMarkerRows();
  // The row is clamped to the visible rows, but n can still lie past the last marker when the list
  // is short.
  int32_t row = std::clamp<int32_t>((local.v - g.listTop) / g.lineHeight, 0, visible - 1);
  int32_t n = GetMarkerListTopRow() + row;
  uint16_t modifiers = event ? event->modifiers : 0;
  bool shift = (modifiers & shiftKey) != 0, command = (modifiers & cmdKey) != 0;
  bool markColumn = local.h >= kMarkerMarkLeft && local.h < kMarkerMarkRight;
  bool lockColumn = local.h < kMarkerLockRight;  // toggles the lock, the selection kept
  // A plain click replaces the selection; Shift or Command adds to it, and clicks in the mark or
  // lock column keep it.
  if (!shift && !command && !markColumn && !lockColumn) ClearMarkerSelection();
  // A click below the last marker leaves only the cleared selection, resets the double-click
  // memory and spans the time selection.
  if (n >= CountMarkers()) {
    gLastClickRow = 0;
    RedrawList();
    SpanSelection();
    return;
  }
  // Shift selects every marker from the first selected one to the clicked one in either order:
  // first selected 2 and a click on 5 selects 2 to 5.
  if (shift) {
    int32_t from = 0;
    while (from < CountMarkers() && !IsMarkerSelectedAt(from)) ++from;
    for (int32_t k = std::min(from, n); k <= std::max(from, n) && k < CountMarkers(); ++k) SetMarkerSelected(k, true);
    // The clicked marker is deselected again so that TrackRows, finding it unselected, selects it
    // and the drag carries selection on; in the mark column it stays deselected.
    SetMarkerSelected(n, false);
  }
  uint32_t when = event ? event->when : 0;
  // A second click counts only on the same row (stored plus 1, so 0 means none) within the
  // system's double-click time.
  bool second = gLastClickRow == row + 1 && when - gLastClickTime <= GetDblTime();
  if (markColumn) {
    // The mark column makes the marker current and locates the song position to its tick, without
    // tracking the selection.
    gCurrentMarker = n;
    RedrawList();
    LocateToMarker(MarkerTick(GetMarkerAt(n)));
  } else {
    bool toggled = TrackRows(row, lockColumn);
    // A double click opens the dialog unless the press toggled a lock; clearing the click memory
    // makes a third click start a new pair.
    if (!toggled && second) {
      gLastClickRow = 0;
      OpenMarkerDialog(n, 0, true, false);
      RedrawList();
      return;
    }
  }
  SpanSelection();
  gLastClickRow = row + 1;
  gLastClickTime = when;
}

}  // namespace

MarkerListGeometry GetMarkerListGeometry() {
  MarkerListGeometry g;
  // The line height is at least 8, so the row divisions never divide by zero.
  g.lineHeight = std::max<int16_t>(GetDefaultFontLineHeight(), 8);
  // Without a window the layout assumes a 400 by 400 port.
  Rect port{0, 0, 400, 400};
  if (AppWindow* w = ListWindow()) GetAppWindowBounds(w, &port);
  g.listRight = int16_t(port.right - kScrollBarWidth);
  g.popUp = Rect{6, 10, int16_t(6 + g.lineHeight + 4), 90};
  // The list starts below the pop-up, leaving one line for the column title.
  g.listTop = int16_t(g.popUp.bottom + g.lineHeight + 6);
  g.listBottom = port.bottom;
  return g;
}

int32_t CountVisibleMarkerRows() {
  MarkerListGeometry g = GetMarkerListGeometry();
  // At least one row even in a window too short for one, so clamps to 0 through visible - 1 stay
  // valid.
  return std::max<int32_t>((g.listBottom - g.listTop) / g.lineHeight, 1);
}

int32_t GetMarkerListTopRow() {
  AppWindow* w = ListWindow();
  return w && w->vScrollBar ? GetControlValue(w->vScrollBar) : 0;
}

int32_t GetCurrentListMarker() { return gCurrentMarker; }

void DrawMarkerListWindow() { DrawInPort(DrawWhole); }

int32_t HandleMarkerListClick(AppWindow*, Point local, EventRecord* event) {
  // A pending value field edit is committed before the click can change markers.
  CommitValueFieldEdit();
  MarkerListGeometry g = GetMarkerListGeometry();
  // Clicks above the list only reach the pop-up; every click answers 1, handled.
  if (local.v < g.listTop) {
    if (PtInRect(local, &g.popUp)) RunPopUp(g.popUp);
    return 1;
  }
  if (!gCurrentSong) return 1;
  ClickList(local, event, g);
  return 1;
}

void RunMarkerListChoice(int32_t choice) {
  switch (choice) {
    case 0:
      ClearMarkerSelection();
      // The selection is cleared first so the new marker, which the dialog selects, ends up
      // selected alone.
      OpenMarkerDialog(-1, 0, false, true);
      break;
    case 1: RunMoveMarkersDialog(); break;
    case 2:
      SelectLockedMarkers();
      RedrawMarkerWindow();
      break;
    case 3: CopySelectedMarkersAsText(); break;
    default: break;
  }
  // Any choice can change the markers, so the scroller and the rows are refreshed after each one.
  UpdateMarkerListScroller(ListWindow());
  RedrawList();
}

bool FollowSongPositionInMarkerList() {
  int32_t n = FindMarkerAtPosition(GetPanePlayPosition());
  // Nothing is redrawn or scrolled unless the marker in force has changed.
  if (n == gCurrentMarker) return false;
  gCurrentMarker = n;
  RedrawList();
  ScrollToMarker(n);
  return true;
}

void LocateToMarker(uint32_t tick) {
  // Locating goes through a hook and is skipped when the hook is unset; the current marker is
  // still taken from tick.
  if (gKeyCommandHooks.locateToPosition) gKeyCommandHooks.locateToPosition(tick);
  gCurrentMarker = FindMarkerAtPosition(tick);
  ScrollToMarker(gCurrentMarker);
  RedrawList();
}

void UpdateMarkerListScroller(AppWindow* w) {
  if (!w || !w->vScrollBar) return;
  // The visible row count is capped at 32767 to fit the 16-bit argument.
  SetListScrollRange(w->vScrollBar, CountMarkers(), int16_t(std::min<int32_t>(CountVisibleMarkerRows(), 32767)));
}

void InstallMarkerListWindow() {
  SetWindowClickProc(kMarkerListKind, HandleMarkerListClick);
  SetWindowScrollerProc(kMarkerListKind, UpdateMarkerListScroller);
  gWindowFollowHooks.followMarkerList = FollowSongPositionInMarkerList;
  InstallMarkerDialog();
  gTransformMenuHooks.runMoveMarkersDialog = [] { RunMoveMarkersDialog(); };
}
