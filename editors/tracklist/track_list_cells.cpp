/*
 * Maps a window-local point of the track list to the element under it, and gives the rectangles of
 * a row's cells. FindTrackListElement sends points above kTrackListTop to the header test (column
 * edges, then the column box, then the song field) and the rest to the row test. The row test
 * checks the fixed switch strip first, then the margin, name, button and seven value cells in enum
 * order, then the number cell, and finally splits the remainder at column 7's right edge.
 * TrackListRowAt turns a vertical position into a track index for the caller to range-check.
 */
#include "editors/tracklist/track_list_cells.h"

#include <algorithm>

#include "editors/track_window_drawing.h"
#include "platform/quickdraw/geometry.h"

namespace {

struct SwitchCell {
  int16_t left, right;
  TrackListElement element;
};
// Each switch cell's range includes left and excludes right: 19..30, 31..42 and 43..54.
constexpr SwitchCell kSwitchCells[] = {{19, 31, kElementRecordCell}, {31, 43, kElementMuteCell}, {43, 55, kElementSoloCell}};
constexpr int16_t kSongFieldTop = 3;
constexpr int16_t kSongFieldBottom = 18;
// Index of the column whose right edge separates kElementLaterColumn from kElementRowRest.
constexpr int32_t kLastCellColumn = 7;

bool In(Point p, const Rect& r) { return PtInRect(p, &r) != 0; }

TrackListElement HeaderElement(Point local, const TrackListColumns& columns, int32_t* edge) {
  *edge = FindColumnEdgeAt(columns, local.h);
  if (*edge >= 0) return kElementColumnEdge;
  if (In(local, kColumnBoxRect)) return kElementColumnBox;
  Rect song = GetTrackListSongFieldRect(columns);
  return In(local, song) ? kElementSongField : kElementNone;
}

TrackListElement RowElement(Point local, const TrackListColumns& columns, int16_t windowRight) {
  for (const SwitchCell& cell : kSwitchCells)
    if (local.h >= cell.left && local.h < cell.right) return cell.element;
  // The test rectangle is one pixel tall at the point's own v, so only the horizontal position
  // decides which cell matches.
  const int16_t top = local.v, bottom = int16_t(local.v + 1);
  // The first matching rectangle wins, in enum order 9..18. Where cells overlap, the margin wins
  // over the button, and the button over the name.
  for (int16_t e = kElementMarginCell; e <= kElementColumn7; ++e) {
    Rect r = GetTrackListCellRect(TrackListElement(e), columns, top, bottom, windowRight);
    if (In(local, r)) return TrackListElement(e);
  }
  // Reached only when no switch or cell matched; covers x from 0 to 18 inclusive.
  if (local.h >= 0 && local.h <= kTrackNumberCellRight) return kElementNumberCell;
  return local.h >= columns.right[kLastCellColumn] ? kElementLaterColumn : kElementRowRest;
}

}  // namespace

TrackListElement FindTrackListElement(Point local, const TrackListColumns& columns, int16_t windowRight,
                                      int32_t* edge) {
  *edge = -1;
  // Negative coordinates lie outside the list, and *edge stays -1.
  if (local.v < 0 || local.h < 0) return kElementNone;
  if (local.v < kTrackListTop) return HeaderElement(local, columns, edge);
  return RowElement(local, columns, windowRight);
}

Rect GetTrackListCellRect(TrackListElement element, const TrackListColumns& columns, int16_t top,
                          int16_t bottom, int16_t windowRight) {
  switch (element) {
    case kElementMarginCell: return GetTrackMarginCellRect(top, bottom);
    case kElementNameCell: return GetTrackNameCellRect(columns, top, bottom, windowRight);
    case kElementButtonCell: return GetTrackButtonCellRect(top, bottom);
    // The right side is one past the last column because PtInRect excludes the right edge.
    case kElementNumberCell: return Rect{top, 0, bottom, int16_t(kTrackNumberCellRight + 1)};
    default: break;
  }
  for (const SwitchCell& cell : kSwitchCells)
    if (cell.element == element) return Rect{top, cell.left, bottom, cell.right};
  if (element >= kElementColumn1 && element <= kElementColumn7)
    return GetTrackColumnRect(columns, element - kElementColumn1 + 1, top, bottom, windowRight);
  // Elements without a row cell, such as header elements, get an empty rectangle at top.
  return Rect{top, 0, top, 0};
}

Rect GetTrackListSongFieldRect(const TrackListColumns& columns) {
  // Song field rows 3..17, from the column box's right to column 0's right edge.
  return Rect{kSongFieldTop, kColumnBoxRect.right, kSongFieldBottom, int16_t(columns.right[0])};
}

int32_t TrackListRowAt(int16_t v, int32_t firstShown, int16_t rowHeight) {
  if (v < kTrackListTop || rowHeight <= 0) return -1;
  // With rowHeight 16, v = kTrackListTop + 35 and firstShown 4, the row is 35 / 16 + 4 = 6. A
  // negative firstShown counts as 0. There is no upper bound, so callers compare the result with
  // the track count.
  return (v - kTrackListTop) / rowHeight + std::max<int32_t>(firstShown, 0);
}
