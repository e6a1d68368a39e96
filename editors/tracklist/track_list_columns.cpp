/*
 * Keeps the track list's column right edges, stored in the current song as big-endian 16-bit
 * values at kSongColumns, with kSongDefaultColumns used when no song is open. Callers usually
 * change columns by reading the edges, converting them to widths, changing the widths, and
 * rebuilding edges with ColumnsFromWidths. ApplyTrackListColumns then writes the edges to the
 * window layout and the song and may widen the window. Reading repairs edges that are zero or out
 * of order. The last edge always holds the window's right. The file also gives the cell
 * rectangles, the edge hit test and the show/hide column menu.
 */
#include "editors/tracklist/track_list_columns.h"

#include <algorithm>
#include <cstdlib>

#include "platform/memory/byte_order.h"
#include "platform/menus/menus.h"
#include "base/resource_files.h"
#include "toolkit/drawing/drawing_ports.h"
#include "toolkit/drawing/scratch_rect.h"
#include "toolkit/drawing/screen_bounds.h"
#include "toolkit/windows/app_windows.h"
#include "toolkit/windows/window_sizing.h"
#include "song/model/song_context.h"
#include "song/prefs/window_layout.h"

namespace {

constexpr int16_t kScrollBarWidth = 16;
constexpr int16_t kColumnGap = 2;
constexpr int16_t kMarginCellWidth = 11;
constexpr int16_t kButtonCellOffset = 15;
constexpr int16_t kButtonCellWidth = 22;
constexpr int16_t kNameCellOffset = 38;
constexpr int16_t kNarrowestDefaultFirst = 68;
constexpr int16_t kDefaultFirstWidth = 178;
constexpr int16_t kWidestSmallSecond = 59;
constexpr int16_t kDefaultSecondWidth = 120;
constexpr int16_t kLeastShownWidth = 3;
constexpr int32_t kLastTestedEdge = 9;
constexpr int32_t kConditionalEdge = 8;

int16_t ColumnStart(const TrackListColumns& columns, int32_t n) {
  // Column 0 starts at kTrackListColumn0Start; every later column starts at the previous right
  // edge.
  return n <= 0 ? kTrackListColumn0Start : int16_t(columns.right[n - 1]);
}

void ReadWidths(const TrackListColumns& columns, int16_t widths[kTrackListColumns]) {
  for (int32_t i = 0; i < kTrackListColumns; ++i) widths[i] = GetTrackListColumnWidth(columns, i);
}

}  // namespace

TrackListColumns ReadTrackListColumns() {
  TrackListColumns columns;
  for (int32_t i = 0; i < kTrackListColumns; ++i)
    columns.right[i] = gCurrentSong ? ReadU16BE(gCurrentSong + kSongColumns + 2 * i) : kSongDefaultColumns[i];
  // Edges read from a song are checked before use, so callers never see decreasing edges.
  return ResetDamagedColumns(columns);
}

TrackListColumns ResetDamagedColumns(const TrackListColumns& columns) {
  // A zero first edge, or any edge smaller than the one before it, counts as damaged.
  bool damaged = columns.right[0] == 0;
  for (int32_t i = 1; i < kTrackListColumns; ++i) damaged |= columns.right[i] < columns.right[i - 1];
  if (!damaged) return columns;
  int16_t widths[kTrackListColumns];
  ReadWidths(columns, widths);
  ApplyDefaultColumnWidths(widths);
  int32_t right = 0;
  // The new last edge is the sum of the other widths, or the old last edge if that is larger.
  for (int32_t i = 0; i < kTrackListColumns - 1; ++i) right += widths[i];
  return ColumnsFromWidths(widths, int16_t(std::max<int32_t>(right, columns.right[kTrackListColumns - 1])));
}

void StoreTrackListColumns(const TrackListColumns& columns) {
  // The layout copy is limited to kViewValueCount values. The song copy also marks the song
  // modified.
  for (int32_t i = 0; i < kTrackListColumns && i < kViewValueCount; ++i) gWindowLayout.viewValues[i] = columns.right[i];
  if (!gCurrentSong) return;
  for (int32_t i = 0; i < kTrackListColumns; ++i) WriteU16BE(gCurrentSong + kSongColumns + 2 * i, columns.right[i]);
  SetSongModified();
}

int16_t GetTrackListColumnWidth(const TrackListColumns& columns, int32_t n) {
  if (n < 0 || n >= kTrackListColumns) return 0;
  // Widths are measured from 0, not from kTrackListColumn0Start. Edges 200 then 180 give column 1
  // a width of 0, not -20.
  int32_t left = n == 0 ? 0 : columns.right[n - 1];
  return int16_t(std::clamp<int32_t>(int32_t(columns.right[n]) - left, 0, INT16_MAX));
}

void ApplyDefaultColumnWidths(int16_t widths[kTrackListColumns]) {
  // Widths under 3 count as hidden. A first column narrower than 68 becomes 178 wide, and a second
  // one of 59 or less becomes 120.
  for (int32_t i = 0; i < kTrackListColumns; ++i)
    if (widths[i] < kLeastShownWidth) widths[i] = 0;
  if (widths[0] < kNarrowestDefaultFirst) widths[0] = kDefaultFirstWidth;
  if (widths[1] <= kWidestSmallSecond) widths[1] = kDefaultSecondWidth;
}

TrackListColumns ColumnsFromWidths(const int16_t widths[kTrackListColumns], int16_t windowRight) {
  TrackListColumns columns;
  int32_t previous = 0;
  for (int32_t i = 0; i < kTrackListColumns - 1; ++i) {
    // Negative widths count as 0.
    int32_t right = previous + std::max<int16_t>(widths[i], 0);
    // A shown column that would pass windowRight is moved to sit kPastEdgeStep after the previous
    // edge. With widths 178 and 120 and windowRight 250, edge 1 becomes 178 + kPastEdgeStep
    // instead of 298.
    if (right > windowRight && widths[i] > 0) right = previous + kPastEdgeStep;
    columns.right[i] = uint16_t(std::clamp<int32_t>(right, 0, UINT16_MAX));
    previous = columns.right[i];
  }
  // The last edge is the window's right, but never less than the edge before it.
  columns.right[kTrackListColumns - 1] = uint16_t(std::max<int32_t>(windowRight, previous));
  return columns;
}

int32_t ColumnResizedByEdge(const TrackListColumns& columns, int32_t edge) {
  int32_t n = std::clamp<int32_t>(edge, 0, kTrackListColumns - 1);
  while (n > 0 && GetTrackListColumnWidth(columns, n) == 0) --n;
  return n;
}

void ResizeColumnWidth(const TrackListColumns& columns, int32_t n, int32_t delta,
                       int16_t widths[kTrackListColumns]) {
  ReadWidths(columns, widths);
  if (n < 0 || n >= kTrackListColumns) return;
  // Widths below kMinColumnWidth are raised to it. Out-of-range n leaves the widths exactly as
  // read.
  widths[n] = int16_t(std::clamp<int32_t>(widths[n] + delta, kMinColumnWidth, INT16_MAX));
}

int32_t FindColumnEdgeAt(const TrackListColumns& columns, int16_t x) {
  for (int32_t edge = 0; edge <= kLastTestedEdge; ++edge) {
    // A hidden column shares its edge with the column before it, so the lower edge is found first.
    // Edge 8 is skipped entirely while column 8 is hidden.
    if (edge == kConditionalEdge && GetTrackListColumnWidth(columns, edge) == 0) continue;
    if (std::abs(x - int32_t(columns.right[edge])) <= kColumnEdgeReach) return edge;
  }
  return -1;
}

TrackListColumns ToggleMenuColumn(const TrackListColumns& columns, int32_t n, int16_t windowRight) {
  if (n < kFirstMenuColumn || n > kLastMenuColumn) return columns;
  int16_t widths[kTrackListColumns];
  ReadWidths(columns, widths);
  // A hidden column comes back at kShownColumnWidth, whatever width it had before.
  widths[n] = widths[n] > 0 ? 0 : kShownColumnWidth;
  return ColumnsFromWidths(widths, windowRight);
}

Rect GetTrackColumnRect(const TrackListColumns& columns, int32_t n, int16_t top, int16_t bottom,
                        int16_t windowRight) {
  // Column 0 is excluded; any n is clamped to 1..kTrackListColumns - 1.
  n = std::clamp<int32_t>(n, 1, kTrackListColumns - 1);
  // The cell stops kColumnGap before its edge and never reaches under the vertical scroll bar.
  int16_t right = int16_t(std::min<int32_t>(windowRight - kScrollBarWidth, columns.right[n] - kColumnGap));
  return Rect{top, ColumnStart(columns, n), bottom, right};
}

Rect GetTrackNameCellRect(const TrackListColumns& columns, int16_t top, int16_t bottom, int16_t windowRight) {
  // The name cell begins kNameCellOffset into column 0 and ends before column 1 in the same way as
  // the value cells.
  int16_t right = int16_t(std::min<int32_t>(windowRight - kScrollBarWidth, ColumnStart(columns, 1) - kColumnGap));
  return Rect{top, int16_t(kTrackListColumn0Start + kNameCellOffset), bottom, right};
}

Rect GetTrackButtonCellRect(int16_t top, int16_t bottom) {
  int16_t left = kTrackListColumn0Start + kButtonCellOffset;
  return Rect{top, left, bottom, int16_t(left + kButtonCellWidth)};
}

Rect GetTrackMarginCellRect(int16_t top, int16_t bottom) {
  return Rect{top, kTrackListColumn0Start, bottom, int16_t(kTrackListColumn0Start + kMarginCellWidth)};
}

void ApplyTrackListColumns(const TrackListColumns& columns) {
  StoreTrackListColumns(columns);
  AppWindow* w = GetWindowForKind(kTrackWindowKind);
  if (!GetAppWindowRef(w)) return;
  LoadAppWindowContentRect(w);
  Rect content = gScratchRect;
  // The window must show up to the second-to-last edge plus the scroll bar, capped by the screen
  // width when known. The window only grows, never shrinks.
  int32_t wanted = columns.right[kTrackListColumns - 2] + kScrollBarWidth;
  int32_t screenWidth = gDesktopBounds.right - gDesktopBounds.left;
  if (screenWidth > 0) wanted = std::min(wanted, screenWidth);
  if (wanted > content.right - content.left)
    ResizeAppWindow(w, int16_t(wanted), int16_t(content.bottom - content.top), false);
  InvalAppWindowPort(w);
}

bool RunTrackListColumnMenu(Point where) {
  MenuRef menu = GetMenu(kColumnMenuId);
  if (!menu) return false;
  TrackListColumns columns = ReadTrackListColumns();
  // Menu item 1 is column kFirstMenuColumn, checked while that column is shown.
  for (int32_t n = kFirstMenuColumn; n <= kLastMenuColumn; ++n)
    CheckMenuItem(menu, MenuItemIndex(n - kFirstMenuColumn + 1), GetTrackListColumnWidth(columns, n) > 0);
  // The menu is inserted as a hierarchical menu only for PopUpMenuSelect, then removed and
  // disposed. UseAppResFile then makes the application's resource file current.
  InsertMenu(menu, hierMenu);
  int32_t chosen = PopUpMenuSelect(menu, where.v, where.h, 0);
  DeleteMenu(kColumnMenuId);
  DisposeMenu(menu);
  UseAppResFile();
  // The high word of the result is the menu ID and the low word is the item. Anything not from
  // this menu counts as no choice.
  int32_t item = (chosen >> 16) == kColumnMenuId ? (chosen & 0xFFFF) : 0;
  if (item <= 0) return false;
  // The stored last edge serves as the window's right when the toggled widths are rebuilt.
  ApplyTrackListColumns(ToggleMenuColumn(columns, item + kFirstMenuColumn - 1, int16_t(columns.right[kTrackListColumns - 1])));
  return true;
}
