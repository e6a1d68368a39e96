// What lies under a point of the track window's list: the header's song field, column box
// and column edges, and the cells of a track row, numbered as the help tags number them (the
// row cells in the order the click handler tests them).
#pragma once

#include <cstdint>

#include "editors/tracklist/track_list_columns.h"

enum TrackListElement : int16_t {
  kElementNone = -1,
  kElementColumnEdge = 3,
  kElementSongField = 4,
  kElementColumnBox = 5,
  kElementRecordCell = 6,  // x 19..30, shift passed on
  kElementMuteCell = 7,    // x 31..42, option passed on
  kElementSoloCell = 8,    // x 43..54, command passed on
  kElementMarginCell = 9,
  kElementNameCell = 10,
  kElementButtonCell = 11,
  kElementColumn1 = 12,    // patch
  kElementColumn2 = 13,    // program
  kElementColumn3 = 14,    // preset value
  kElementColumn4 = 15,    // -48..48
  kElementColumn5 = 16,    // -127..127
  kElementColumn6 = 17,    // device channel
  kElementColumn7 = 18,    // inserts
  kElementNumberCell = 19,
  kElementLaterColumn = 20,  // columns 8..10
  kElementRowRest = 21,
};

constexpr int16_t kTrackNumberCellRight = 18;
// The column box at the header's left: 10 x 11 pixels at (4, 20).
constexpr Rect kColumnBoxRect{20, 4, 31, 14};

// The element under a window-local point; *edge gets the column edge for kElementColumnEdge.
// Rows begin at kTrackListTop; windowRight is the content's width.
TrackListElement FindTrackListElement(Point local, const TrackListColumns& columns, int16_t windowRight,
                                      int32_t* edge);
// The rectangle of a row cell element in the row from top to bottom.
Rect GetTrackListCellRect(TrackListElement element, const TrackListColumns& columns, int16_t top,
                          int16_t bottom, int16_t windowRight);
// The header's song field: from the column box's right to column 0's right edge, above it.
Rect GetTrackListSongFieldRect(const TrackListColumns& columns);
// The row (counted from the song's first entry) under v: (v - kTrackListTop) / rowHeight from
// the first shown one; -1 above the rows.
int32_t TrackListRowAt(int16_t v, int32_t firstShown, int16_t rowHeight);
