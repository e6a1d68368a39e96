// The track list's columns: their right edges, kept with the song (header +154) and in the
// window layout's view values, the widths between them, resizing a column from the header,
// the column menu that shows and hides columns 3 to 10, and the cell rectangles of a row.
#pragma once

#include <cstdint>

#include "platform/quickdraw/quickdraw_types.h"
#include "song/model/song_layout.h"

constexpr int32_t kTrackListColumns = kSongColumnCount;
// Column 0 (the track's name group) starts here; the three switch cells lie left of it.
constexpr int16_t kTrackListColumn0Start = 56;
constexpr int16_t kColumnEdgeReach = 3;
constexpr int16_t kMinColumnWidth = 8;
constexpr int16_t kPastEdgeStep = 50;      // a column past the window's edge starts this far on
constexpr int16_t kShownColumnWidth = 30;  // what the column menu gives a hidden column
constexpr int16_t kColumnMenuId = 165;
// The first and last column the column menu lists (items 1..8).
constexpr int32_t kFirstMenuColumn = 3;
constexpr int32_t kLastMenuColumn = 10;

struct TrackListColumns {
  uint16_t right[kTrackListColumns] = {};
};

// The current song's positions (the defaults of a new song without one), a damaged table
// reset.
TrackListColumns ReadTrackListColumns();
// A table whose first position is 0 or whose positions go back left is reset from its widths
// (negative ones 0) with ApplyDefaultColumnWidths; any other table is kept as it is.
TrackListColumns ResetDamagedColumns(const TrackListColumns& columns);
// Stores them in the song and in the window layout's view values; the song is modified.
void StoreTrackListColumns(const TrackListColumns& columns);
// Width of column n: its right edge less the previous one (column 0: its right edge), never
// negative.
int16_t GetTrackListColumnWidth(const TrackListColumns& columns, int32_t n);
// Every width below 3 becomes 0, a first column narrower than 68 becomes 178 wide and a
// second one of 59 or less 120 wide.
void ApplyDefaultColumnWidths(int16_t widths[kTrackListColumns]);
// Positions from widths added from the left: a column that would pass windowRight starts 50
// pixels past the previous one, and the last position is windowRight.
TrackListColumns ColumnsFromWidths(const int16_t widths[kTrackListColumns], int16_t windowRight);
// The column a drag of edge `edge` resizes: the edge's own column, or when that has no width
// the nearest column left of it that has one.
int32_t ColumnResizedByEdge(const TrackListColumns& columns, int32_t edge);
// The widths after column n changed by delta (never narrower than kMinColumnWidth).
void ResizeColumnWidth(const TrackListColumns& columns, int32_t n, int32_t delta,
                       int16_t widths[kTrackListColumns]);
// The column edge (0..9, the right edge of that column) within 3 pixels of x, or -1; edge 8
// counts only while column 8 is shown.
int32_t FindColumnEdgeAt(const TrackListColumns& columns, int16_t x);
// Column 3..10 toggled between hidden and kShownColumnWidth, the window right kept.
TrackListColumns ToggleMenuColumn(const TrackListColumns& columns, int32_t n, int16_t windowRight);

// Cell rectangles of a row (top, bottom given) in a window whose content is windowRight wide.
// Column n (1..10) runs from the previous column's right edge to min(windowRight - 16, its
// own right edge - 2).
Rect GetTrackColumnRect(const TrackListColumns& columns, int32_t n, int16_t top, int16_t bottom,
                        int16_t windowRight);
Rect GetTrackNameCellRect(const TrackListColumns& columns, int16_t top, int16_t bottom, int16_t windowRight);
Rect GetTrackButtonCellRect(int16_t top, int16_t bottom);
Rect GetTrackMarginCellRect(int16_t top, int16_t bottom);

// The track list's column layout changed: positions stored, the window sized to fit the
// columns (within the screen) and redrawn.
void ApplyTrackListColumns(const TrackListColumns& columns);
// The column menu (165) at the global point: columns 3..10, checked while shown; a choice
// toggles its column. True when a column changed.
bool RunTrackListColumnMenu(Point where);
