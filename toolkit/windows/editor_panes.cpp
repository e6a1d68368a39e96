/*
 * Keeps the main editor's pane table, where each entry owns one vertical scroll bar and the entry
 * after the last pane stores only that pane's bottom. Adding a pane selects it. Selecting copies
 * the pane's slot, view mode, lane and top into the current-pane globals, which the scroller and
 * view-origin functions read. So the loops over all panes select each pane in turn and then
 * restore the one that was current. Layout first shrinks the window to the panes, then places each
 * pane's top and scroll bar; the scroll value gives the note offset.
 */
#include "toolkit/windows/editor_panes.h"

#include <algorithm>
#include <cstring>

#include "platform/controls/control_creators.h"
#include "platform/windows/windows.h"
#include "base/app_state.h"
#include "toolkit/drawing/row_metrics.h"
#include "toolkit/windows/app_windows.h"
#include "toolkit/windows/editor_pane_hooks.h"
#include "toolkit/windows/pane_table.h"
#include "toolkit/windows/track_view_modes.h"
#include "toolkit/windows/window_scroll_bars.h"
#include "toolkit/windows/window_sizing.h"
#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "song/model/song_bodies.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/model/utility_track_access.h"

EditorPane gEditorPanes[kMaxEditorPanes + 1];
int16_t gEditorPaneCount = 0;
int16_t gCurrentPaneIndex = 0;
uint32_t gPaneVisitMask = 0;
int16_t gCurrentPaneSlot = 0;
int16_t gCurrentViewMode = 0;
int16_t gCurrentPaneTop = 0;
int16_t gCurrentLaneNumber = 0;
uint8_t gEditorRedrawByte = 0;
int16_t gPaneNoteOffset = 0;
int16_t gPaneViewOrigin = 0;
int16_t gPaneViewBottom = 0;
PaneSlotInfo gPaneSlots;
EditorPaneHooks gEditorPaneHooks;

namespace {

// Pane content and scroll bars stop this many pixels above the window bottom, leaving the bottom
// strip clear.
constexpr int16_t kBottomInset = 15;
// Between a pane's bottom and the next entry's top lie one text line and this gap.
constexpr int16_t kPaneTitleGap = 4;

WindowRef EditorWindow() { return gMainEditorRecord.window; }

// All zero without a window, so callers that skip the window check get an empty rectangle.
Rect EditorBounds() {
  Rect r{};
  if (WindowRef w = EditorWindow()) GetWindowPortBounds(w, &r);
  return r;
}

// The scroll bar of pane k placed from start to end (window coordinates), or hidden.
void PlacePaneScrollBar(int16_t k, int32_t start, int32_t end, const Rect& bounds) {
  ControlRef bar = gEditorPanes[k].scrollBar;
  if (!bar) return;
  int32_t height = end - start;
  // A hidden pane, or a band with no height (PlaceEditorPanes passes 0, 0 for a squeezed pane),
  // loses its bar from view.
  if ((gEditorPanes[k].flags & kPaneHidden) || height <= 0) {
    HideControl(bar);
    return;
  }
  if (height == 46 || height == 47) height = 45;
  // The bar starts 15 pixels in from the right edge and is 16 wide, so it overhangs the window's
  // right edge by one pixel; it starts one pixel above the band.
  MoveControl(bar, int16_t(bounds.right - 15), int16_t(start - 1));
  SizeControl(bar, kPaneScrollBarWidth, int16_t(height));
  ShowControl(bar);
}

}  // namespace

bool AddEditorPane(ControlRef control, int16_t top, uint8_t track) {
  if (!control || gEditorPaneCount >= kMaxEditorPanes) return false;
  // The control's reference value is the pane's index, which leads from the bar back to its entry.
  SetControlReference(control, SRefCon(intptr_t(gEditorPaneCount)));
  EditorPane& pane = gEditorPanes[gEditorPaneCount];
  pane = EditorPane();
  pane.top = uint16_t(top);
  pane.scrollBar = control;
  pane.track = track;
  pane.display = 255;
  // A new pane shows the same lane as the pane that was current.
  pane.lane = gCurrentLaneNumber;
  ++gEditorPaneCount;
  gLayoutPaneCount = gEditorPaneCount;
  // SelectEditorPane also makes the pane's track current and centres the bar on that track.
  SelectEditorPane(int16_t(gEditorPaneCount - 1));
  return true;
}

OSErr CreateEditorPane(int16_t top, bool relayout, uint8_t track) {
  WindowRef window = EditorWindow();
  if (!window || gEditorPaneCount >= kMaxEditorPanes) return memFullErr;
  Rect bounds = EditorBounds();
  // A temporary rectangle: the bar is hidden at once, and PlacePaneScrollBar gives it its real
  // place and height during layout.
  Rect bar{top, int16_t(bounds.right - kPaneScrollBarWidth), int16_t(bounds.bottom - kPaneScrollBarWidth),
           bounds.right};
  // Range 0..kPaneScrollMaximum (132), with value and view size 0; live tracking only while the
  // appearance theme is on.
  bool live = IsAppearanceThemeOn();
  ControlRef control = nullptr;
  if (CreateScrollBarControl(window, &bar, 0, 0, kPaneScrollMaximum, 0, live, nullptr, &control) != noErr || !control)
    return memFullErr;
  HideControl(control);
  // If the add fails, the control is disposed so that no bar is left without an entry.
  if (!AddEditorPane(control, top, track)) {
    DisposeControl(control);
    return memFullErr;
  }
  if (relayout) {
    LayoutEditorPanes();
    UpdateAllPaneScrollers();
    Rect all = EditorBounds();
    InvalWindowRect(window, &all);
  }
  return noErr;
}

void SelectEditorPaneIndex(int16_t n) {
  if (gEditorPaneCount <= 0) return;  // no pane to select
  // An index out of range takes the nearest pane: with 4 panes, -3 selects 0 and 20 selects 3.
  n = std::clamp<int16_t>(n, 0, int16_t(gEditorPaneCount - 1));
  gCurrentPaneIndex = n;
  EditorPane& pane = gEditorPanes[n];
  gCurrentPaneTop = int16_t(pane.top);
  int16_t masterPlusOne = int16_t(gPaneSlots.masterSlot + 1);
  if (pane.kind == kPaneKindSpecial1) {
    gCurrentPaneSlot = 0;
    gCurrentViewMode = kSpecialViewMode;
  } else if (pane.kind == kPaneKindSpecial2) {
    gCurrentPaneSlot = masterPlusOne;
    gCurrentViewMode = kMasterViewMode;
  } else if (pane.kind >= kPaneKindPluginBase) {
    gCurrentPaneSlot = int16_t(pane.kind - kPaneKindPluginBase);
    if (gCurrentPaneSlot == masterPlusOne && !gPaneSlots.masterChainPresent) pane.viewMode = kMasterViewMode;
    gCurrentViewMode = pane.viewMode;
  } else {
    // Every other kind (0, 3, 4 and negatives) uses slot 0 with the pane's own mode.
    gCurrentPaneSlot = 0;
    gCurrentViewMode = pane.viewMode;
  }
  // Each pane keeps the controller its lanes show: it is the current one while the pane is.
  gCurrentLaneNumber = pane.lane;
  if (gEditorPaneHooks.selectLaneController) gEditorPaneHooks.selectLaneController(pane.lane);
}

// Unlike SelectEditorPaneIndex, this also makes the pane's track current, scrolls to the track's
// centre row and sets the redraw byte. The loops over all panes use the lighter index form
// instead.
void SelectEditorPane(int16_t n) {
  if (gEditorPaneCount <= 0) return;
  SelectEditorPaneIndex(n);
  // Read through gCurrentPaneIndex, since n may have been clamped.
  const EditorPane& pane = gEditorPanes[gCurrentPaneIndex];
  SelectTrackNumber(pane.track);
  ScrollPaneToTrackCentre();
  gEditorRedrawByte = 1;
}

int16_t GetCurrentPaneTrack() {
  if (gEditorPaneCount <= 0) return -1;
  return gEditorPanes[gCurrentPaneIndex].track;
}

void SelectCurrentPaneTrack() {
  if (gEditorPaneCount > 0) SelectTrackNumber(gEditorPanes[gCurrentPaneIndex].track);
}

// The clamp to 0..15 keeps n + 1 inside the 17 entries. Example: with a 12-pixel line and a next
// top of 200, the bottom is 200 - 12 - 4 = 184.
int16_t GetPaneBottom(int16_t n) {
  n = std::clamp<int16_t>(n, 0, kMaxEditorPanes - 1);
  return int16_t(gEditorPanes[n + 1].top - gStandardLineHeight - kPaneTitleGap);
}

void GetPaneContentRect(int16_t n, Rect* r) {
  *r = Rect{};
  if (!EditorWindow() || n < 0 || n >= gEditorPaneCount) return;
  Rect bounds = EditorBounds();
  const EditorPane& pane = gEditorPanes[n];
  // A hidden pane yields a rectangle from top - 1 to top, one pixel high. The max keeps the bottom
  // from rising above the top when panes are squeezed.
  int32_t bottom = (pane.flags & kPaneHidden) ? pane.top
                                              : std::min<int32_t>(GetPaneBottom(n), bounds.bottom - kBottomInset);
  r->top = int16_t(pane.top - 1);
  r->left = bounds.left;
  r->bottom = int16_t(std::max<int32_t>(bottom, r->top));
  r->right = int16_t(bounds.right - kPaneScrollBarWidth);
}

// Writes the entry after the last pane; the clamp keeps the index inside the table.
void SetLastPaneBottom(int16_t y) { gEditorPanes[std::clamp<int16_t>(gEditorPaneCount, 0, kMaxEditorPanes)].top = uint16_t(y); }

void EnsureEditorFitsPanes() {
  WindowRef window = EditorWindow();
  if (!window) return;
  gLayoutPaneCount = gEditorPaneCount;
  Rect r = EditorBounds();
  int16_t wanted = GetEditorLayoutHeight();
  // Only shrinks: a window taller than the layout height is cut to it at its present width, while
  // a shorter window is left as it is.
  if (r.bottom - r.top > wanted) SetAppWindowSize(&gMainEditorRecord, int16_t(r.right - r.left), wanted);
}

void LayoutEditorPanes() {
  if (!EditorWindow() || gEditorPaneCount <= 0) return;
  // The resize comes first because PlaceEditorPanes reads the window bounds it leaves.
  EnsureEditorFitsPanes();
  PlaceEditorPanes();
}

void PlaceEditorPanes() {
  if (!EditorWindow() || gEditorPaneCount <= 0) return;
  Rect bounds = EditorBounds();
  int32_t bottomLimit = bounds.bottom - kBottomInset;
  int32_t firstTop = gPaneTopMargin + gStandardLineHeight + kPaneTitleGap;
  // The entry after the last pane sits one line plus the gap below bottomLimit, so GetPaneBottom
  // of the last pane comes out exactly at bottomLimit.
  int32_t lastBottom = gStandardLineHeight + bottomLimit + kPaneTitleGap;
  bool shared = (gEditorPanes[0].flags & kPaneSharesHeight) != 0;
  gEditorPanes[0].top = uint16_t(firstTop);
  gEditorPanes[gEditorPaneCount].top = uint16_t(lastBottom);
  for (int16_t k = 0; k < gEditorPaneCount; ++k) {
    // With kPaneSharesHeight set, every shown pane moves to the first top and every bar spans the
    // full height. Hidden panes keep their top but lose their bar.
    if (shared) {
      if (!(gEditorPanes[k].flags & kPaneHidden)) gEditorPanes[k].top = uint16_t(firstTop);
      PlacePaneScrollBar(k, firstTop, bottomLimit + 1, bounds);
      continue;
    }
    // Later panes start one pixel below the previous pane's bottom, whatever their stored top; a
    // pane squeezed to nothing has its bar hidden.
    int32_t start = k == 0 ? firstTop : GetPaneBottom(int16_t(k - 1)) + 1;
    int32_t bottom = GetPaneBottom(k);
    if (start >= bottom) {
      PlacePaneScrollBar(k, 0, 0, bounds);
      continue;
    }
    // The bar runs one past the pane's bottom but stops at bottomLimit. The last pane's bottom
    // equals bottomLimit, so its increment carries its bar to bottomLimit + 1, as the shared bars
    // reach.
    int32_t end = std::min<int32_t>(bottom + 1, bottomLimit);
    if (k == gEditorPaneCount - 1) ++end;
    PlacePaneScrollBar(k, start, end, bounds);
  }
  InvalWindowRect(EditorWindow(), &bounds);
}

int16_t FindEditorPaneAt(int16_t v) {
  for (int16_t k = 0; k < gEditorPaneCount; ++k) {
    // Hidden panes are skipped, but their tops still bound the band of the pane above; the first
    // band holding v wins.
    if (gEditorPanes[k].flags & kPaneHidden) continue;
    if (v >= gEditorPanes[k].top && v < gEditorPanes[k + 1].top) return k;
  }
  return -1;
}

int16_t GetPaneScrollValue() {
  if (gEditorPaneCount <= 0 || !gEditorPanes[gCurrentPaneIndex].scrollBar) return 0;
  return GetControlValue(gEditorPanes[gCurrentPaneIndex].scrollBar);
}

namespace {

// The note rows pane n shows at once: from the top row (132) down to the pitch at its bottom.
int16_t VisibleNoteRows(int16_t n) {
  Rect content;
  GetPaneContentRect(n, &content);
  // The content height less one, at least 0, is the y handed to GetPitchAtY.
  return int16_t(kPaneScrollMaximum - GetPitchAtY(int16_t(std::max(content.bottom - content.top - 1, 0))));
}

}  // namespace

void UpdatePaneScroller() {
  if (gEditorPaneCount <= 0) return;
  ControlRef bar = gEditorPanes[gCurrentPaneIndex].scrollBar;
  if (!bar) return;
  if (IsDrumViewMode(gCurrentViewMode)) {
    // The value is the number of rows scrolled above the pane's first visible row; the last
    // value shows the list's last rows at the pane's bottom.
    SelectCurrentPaneTrack();
    Rect content;
    GetPaneContentRect(gCurrentPaneIndex, &content);
    int16_t rows = 0, fitting = 0;
    if (gEditorPaneHooks.drumListRows)
      gEditorPaneHooks.drumListRows(int16_t(std::max(content.bottom - content.top, 0)), &rows, &fitting);
    // The maximum is the rows that do not fit: 40 rows with 25 fitting give 15, and a list that
    // fits entirely gives 0.
    SetControlMaximum(bar, int16_t(std::max(0, rows - fitting)));
    SetControlViewSize(bar, fitting);
    return;
  }
  // The value stays. The panes move their rows by whole octaves, so the bar runs over every
  // row: the last octave step brings the lowest rows in whatever the pane's height; the thumb
  // is as long as the share of the rows shown.
  SetControlMaximum(bar, kPaneScrollMaximum);
  SetControlViewSize(bar, VisibleNoteRows(gCurrentPaneIndex));
}

void UpdateAllPaneScrollers() {
  if (gEditorPaneCount <= 0) return;
  int16_t current = gCurrentPaneIndex;
  for (int16_t k = 0; k < gEditorPaneCount; ++k) {
    // Selecting by index changes no scroll value; UpdatePaneScroller reads the globals this sets.
    SelectEditorPaneIndex(k);
    UpdatePaneScroller();
  }
  SelectEditorPaneIndex(current);
  // The drum branch may have switched tracks, so the current pane's track is selected again.
  SelectCurrentPaneTrack();
  UpdatePaneViewOrigin();
}

void UpdatePaneViewOrigin() {
  if (gEditorPaneCount <= 0) return;
  // The drum views place their rows themselves, scrolled by the pane's value (drum_list_names).
  gPaneNoteOffset = IsDrumViewMode(gCurrentViewMode) ? 0 : int16_t(GetPaneScrollValue() * gOctaveHeight / 12);
  gPaneViewOrigin = int16_t(gEditorPanes[gCurrentPaneIndex].top - gPaneNoteOffset);
  gPaneViewBottom = int16_t(gPaneViewOrigin + gOctaveHeight);
}

void ScrollPaneToTrackCentre() {
  if (gEditorPaneCount <= 0 || IsDrumViewMode(gCurrentViewMode)) return;
  ControlRef bar = gEditorPanes[gCurrentPaneIndex].scrollBar;
  if (!bar) return;
  int16_t maximum = GetControlMaximum(bar);
  // The track's centre row; a new track (255) and any value above the notes take the middle.
  uint8_t centre = HasValidCurrentTrack() ? gCurrentTrack[kTrackScrollByte] : 255;
  // Rows 0..127 are used as they are; 128..255 take half the maximum, so 66 for 132.
  int16_t value = centre > 127 ? int16_t(maximum / 2) : int16_t(centre);
  bool songModeOne = gCurrentSong && SongHeaderView(gCurrentSong).SongMode() == 1;
  if (songModeOne && value > maximum) return;
  SetControlValue(bar, value);
}

void SetEditorPaneScrollBarsActive(bool active) {
  if (gEditorPaneCount <= 0) return;
  active = active && GetFrontAppWindow() == &gMainEditorRecord;
  // The track is noted first because each pass selects its pane's track; it is restored
  // afterwards, and is 0 without a valid track.
  uint8_t track = uint8_t(HasValidCurrentTrack() ? gCurrentTrack[kTrackNumber] : 0);
  int16_t current = gCurrentPaneIndex;
  for (int16_t k = 0; k < gEditorPaneCount; ++k) {
    SelectEditorPaneIndex(k);
    SelectCurrentPaneTrack();
    bool on = active && IsNoteOrDrumView(gCurrentViewMode) && !(gEditorPanes[k].flags & kPaneHidden);
    SetWindowScrollEnabled(&gMainEditorRecord, gEditorPanes[k].scrollBar, false, on ? 1 : 0);
  }
  SelectEditorPaneIndex(current);
  SelectTrackNumber(track);
}

void DeactivateEditorScrollBars() {
  SetEditorPaneScrollBarsActive(false);
  SetWindowScrollEnabled(&gMainEditorRecord, nullptr, true, 0);
}

void ResetSongPaneTable() {
  // The live table goes into the song before the song's stored copy is cut down to one pane.
  SaveWindowTable();
  Handle table = gCurrentSong ? SongHeaderView(gCurrentSong).WindowTable() : Handle();
  // Only a valid handle holding at least one stored pane is written; otherwise only the first live
  // pane changes.
  if (table && IsValidHandle(table) && GetHandleSize(table) >= kPaneSize) {
    uint8_t* first = reinterpret_cast<uint8_t*>(HandleData(table));
    std::memset(first, 0, kPaneSize);
    first[kStoredPaneCountByte] = 1;
    WriteU16BE(first + kStoredPaneLane, uint16_t(gCurrentLaneNumber));
  }
  gEditorPanes[0].lane = gCurrentLaneNumber;
  gEditorPanes[0].display = 255;
}

void ClearEditorPanes() {
  // Only the counted panes' bars are disposed. Every entry, including the one after the last, is
  // then reset so that no ControlRef stays behind.
  for (int16_t k = 0; k < gEditorPaneCount; ++k)
    if (gEditorPanes[k].scrollBar) DisposeControl(gEditorPanes[k].scrollBar);
  for (EditorPane& pane : gEditorPanes) pane = EditorPane();
  gEditorPaneCount = 0;
  gLayoutPaneCount = 0;
  gCurrentPaneIndex = 0;
  gCurrentViewMode = 0;
  gCurrentPaneSlot = 0;
}
