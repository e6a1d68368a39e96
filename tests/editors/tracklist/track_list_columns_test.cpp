// The track list's geometry without a song: the column widths and positions, resizing from a
// column edge, the column menu, and what lies under a point of the list.
#include <gtest/gtest.h>

#include "editors/track_window_drawing.h"
#include "editors/tracklist/track_list_cells.h"
#include "editors/tracklist/track_list_columns.h"

namespace {

// Fills the right edges in the order given; every call here lists all eleven.
TrackListColumns Columns(std::initializer_list<uint16_t> right) {
  TrackListColumns c;
  int32_t i = 0;
  for (uint16_t r : right) c.right[i++] = r;
  return c;
}

// Columns 0..10 as a new song has them: 178, then widths 130, 30, 30, 0, 0, 0, 30, 30, 60, 400.
const TrackListColumns kDefault = Columns({178, 308, 338, 368, 368, 368, 368, 398, 428, 488, 888});

// A width is this position less the one before, column 0 measured from 0: 308 − 178 gives 130, two
// positions of 368 give 0.
TEST(TrackListColumns, WidthsArePositionDifferencesNeverNegative) {
  EXPECT_EQ(178, GetTrackListColumnWidth(kDefault, 0));
  EXPECT_EQ(130, GetTrackListColumnWidth(kDefault, 1));
  EXPECT_EQ(0, GetTrackListColumnWidth(kDefault, 4));
  TrackListColumns damaged = Columns({178, 100, 338, 368, 368, 368, 368, 398, 428, 488, 888});
  // 100 − 178 would be −78 and is held at 0.
  EXPECT_EQ(0, GetTrackListColumnWidth(damaged, 1)) << "a position left of the previous one";
  // Index 11 lies past the eleven columns and has no width.
  EXPECT_EQ(0, GetTrackListColumnWidth(kDefault, 11));
}

TEST(TrackListColumns, ResizingKeepsEightPixelsAndMovesTheColumnsRightOfIt) {
  struct Case {
    int32_t column, delta;
    int16_t expectedWidth;
  } cases[] = {{1, -200, kMinColumnWidth}, {1, -122, 8}, {1, -121, 9}, {1, 25, 155}, {3, -29, 8}, {7, 12, 42}};
  for (const Case& c : cases) {
    int16_t widths[kTrackListColumns];
    ResizeColumnWidth(kDefault, c.column, c.delta, widths);
    EXPECT_EQ(c.expectedWidth, widths[c.column]) << "column " << c.column << " by " << c.delta;
    // The widths are turned back into positions to show that only the resized column changed size.
    TrackListColumns after = ColumnsFromWidths(widths, 2000);
    EXPECT_EQ(c.expectedWidth, GetTrackListColumnWidth(after, c.column));
    // The last column is left out: its position is the window's edge, not its width.
    for (int32_t n = 0; n < kTrackListColumns - 1; ++n)
      if (n != c.column) { EXPECT_EQ(GetTrackListColumnWidth(kDefault, n), GetTrackListColumnWidth(after, n)) << n; }
    EXPECT_EQ(2000, after.right[kTrackListColumns - 1]) << "the last position is the window's right edge";
  }
}

TEST(TrackListColumns, AColumnPastTheWindowStartsFiftyPixelsOn) {
  // The widths of the default table, with the window's right edge at 400.
  int16_t widths[kTrackListColumns] = {178, 130, 30, 30, 0, 0, 0, 30, 30, 60, 400};
  TrackListColumns c = ColumnsFromWidths(widths, 400);
  EXPECT_EQ(368, c.right[3]);
  EXPECT_EQ(398, c.right[7]);
  // Column 9 would end at 448 + 60 = 508, past 400, so it ends at 448 + 50 = 498; the last column
  // takes the window's edge, 400, raised to 498.
  EXPECT_EQ(448, c.right[8]) << "398 + 30 passes 400: 50 past the previous one";
  EXPECT_EQ(498, c.right[9]);
  EXPECT_EQ(498, c.right[10]) << "never left of the previous column";
}

TEST(TrackListColumns, AnEdgeOfAHiddenColumnResizesTheNearestShownOneLeftOfIt) {
  // Edges 4 and 6 belong to columns 4 to 6, which have no width, and resize column 3, the nearest
  // one to their left with a width.
  EXPECT_EQ(3, ColumnResizedByEdge(kDefault, 3));
  EXPECT_EQ(3, ColumnResizedByEdge(kDefault, 4));
  EXPECT_EQ(3, ColumnResizedByEdge(kDefault, 6));
  EXPECT_EQ(7, ColumnResizedByEdge(kDefault, 7));
  TrackListColumns allHidden = Columns({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 888});
  // With no shown column to the left, edge 5 resizes column 0.
  EXPECT_EQ(0, ColumnResizedByEdge(allHidden, 5));
}

TEST(TrackListColumns, EdgesAreFoundWithinThreePixelsAndEdgeEightOnlyWhenShown) {
  struct Case {
    int16_t x;
    int32_t edge;
  } cases[] = {{178, 0}, {175, 0}, {181, 0}, {182, -1}, {174, -1}, {368, 3}, {428, 8}, {488, 9}, {888, -1}};
  for (const Case& c : cases) EXPECT_EQ(c.edge, FindColumnEdgeAt(kDefault, c.x)) << "x " << c.x;
  // Column 8 without a width (its edge lies left of edge 7 in a damaged table) has no edge.
  EXPECT_EQ(-1, FindColumnEdgeAt(Columns({178, 308, 338, 368, 368, 368, 368, 398, 380, 600, 888}), 380));
  // At 420 column 8 is 22 pixels wide, so its edge is found.
  EXPECT_EQ(8, FindColumnEdgeAt(Columns({178, 308, 338, 368, 368, 368, 368, 398, 420, 600, 888}), 420));
}

TEST(TrackListColumns, DefaultWidthsFollowTheirRules) {
  // The cases below show: column 0 under 68 becomes 178, column 1 under 60 becomes 120, and in
  // later columns 2, 1, 0 and −4 become 0 while 3 and wider stay.
  int16_t widths[kTrackListColumns] = {67, 59, 2, 3, -4, 1, 0, 30, 30, 60, 400};
  ApplyDefaultColumnWidths(widths);
  const int16_t expected[kTrackListColumns] = {178, 120, 0, 3, 0, 0, 0, 30, 30, 60, 400};
  for (int32_t i = 0; i < kTrackListColumns; ++i) EXPECT_EQ(expected[i], widths[i]) << i;
  // 68 and 60 are the smallest widths that columns 0 and 1 keep.
  int16_t kept[kTrackListColumns] = {68, 60, 3, 3, 3, 3, 3, 3, 3, 3, 3};
  ApplyDefaultColumnWidths(kept);
  EXPECT_EQ(68, kept[0]);
  EXPECT_EQ(60, kept[1]);
}

TEST(TrackListColumns, ADamagedTableIsResetFromItsWidths) {
  // All zeros: column 0 takes 178, column 1 its 120 (298), and every later column has no width.
  TrackListColumns zero = ResetDamagedColumns(Columns({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  const uint16_t expected[kTrackListColumns] = {178, 298, 298, 298, 298, 298, 298, 298, 298, 298, 298};
  for (int32_t i = 0; i < kTrackListColumns; ++i) EXPECT_EQ(expected[i], zero.right[i]) << i;
  // 300 lies left of 308, so column 2's width of −8 becomes 0; column 3 then ends 68 pixels on, as
  // 368 − 300 gives it.
  TrackListColumns back = ResetDamagedColumns(Columns({178, 308, 300, 368, 368, 368, 368, 398, 428, 488, 888}));
  EXPECT_EQ(308, back.right[1]);
  EXPECT_EQ(308, back.right[2]) << "the column that went back has no width";
  EXPECT_EQ(376, back.right[3]) << "column 3 keeps the 68 pixels the damaged table gives it";
  // A table with no position left of the one before comes back unchanged.
  TrackListColumns kept = ResetDamagedColumns(kDefault);
  for (int32_t i = 0; i < kTrackListColumns; ++i) EXPECT_EQ(kDefault.right[i], kept.right[i]) << i;
}

TEST(TrackListColumns, TheColumnMenuTogglesColumnsThreeToTenOnly) {
  // Column 4 had no width and is shown at kShownColumnWidth; the columns after it move right, so
  // column 7's position goes from 398 to 428.
  TrackListColumns shown = ToggleMenuColumn(kDefault, 4, 888);
  EXPECT_EQ(kShownColumnWidth, GetTrackListColumnWidth(shown, 4));
  EXPECT_EQ(30, GetTrackListColumnWidth(shown, 3));
  EXPECT_EQ(398 + 30, shown.right[7]);
  TrackListColumns hidden = ToggleMenuColumn(kDefault, 3, 888);
  // Hiding column 3 takes its width to 0, while the last position stays on the window's edge at
  // 888.
  EXPECT_EQ(0, GetTrackListColumnWidth(hidden, 3));
  EXPECT_EQ(888, hidden.right[10]);
  // Columns 0 to 2 and the out-of-range 11 are left exactly as they were.
  for (int32_t n : {0, 1, 2, 11}) {
    TrackListColumns same = ToggleMenuColumn(kDefault, n, 888);
    for (int32_t i = 0; i < kTrackListColumns; ++i) EXPECT_EQ(kDefault.right[i], same.right[i]) << n;
  }
}

TEST(TrackListCells, APointFindsTheElementTheClickHandlerActsOn) {
  const int16_t row = kTrackListTop + 5;
  struct Case {
    int16_t h, v;
    TrackListElement element;
  } cases[] = {
      {5, row, kElementNumberCell},      {18, row, kElementNumberCell},   {19, row, kElementRecordCell},
      {30, row, kElementRecordCell},     {31, row, kElementMuteCell},     {43, row, kElementSoloCell},
      {54, row, kElementSoloCell},       {56, row, kElementMarginCell},   {66, row, kElementMarginCell},
      {71, row, kElementButtonCell},     {92, row, kElementButtonCell},   {94, row, kElementNameCell},
      {175, row, kElementNameCell},      {177, row, kElementRowRest},     {178, row, kElementColumn1},
      {305, row, kElementColumn1},       {308, row, kElementColumn2},     {340, row, kElementColumn3},
      {370, row, kElementColumn7},       {420, row, kElementLaterColumn}, {178, 10, kElementColumnEdge},
      {8, 25, kElementColumnBox},        {60, 10, kElementSongField},     {60, 25, kElementNone},
      {-1, row, kElementNone},
  };
  for (const Case& c : cases) {
    int32_t edge = -1;
    EXPECT_EQ(c.element, FindTrackListElement(Point{c.v, c.h}, kDefault, 900, &edge)) << c.h << "," << c.v;
  }
  int32_t edge = -1;
  // 369 lies one pixel from 368, where columns 3 to 6 end, and the edge reported is 3.
  FindTrackListElement(Point{10, 369}, kDefault, 900, &edge);
  EXPECT_EQ(3, edge);
}

TEST(TrackListCells, TheNameCellStopsShortOfTheScrollBar) {
  // With the window's right edge at 150 the name cell ends at 134, sixteen pixels short of it.
  Rect name = GetTrackNameCellRect(kDefault, 40, 52, 150);
  EXPECT_EQ(94, name.left);
  EXPECT_EQ(134, name.right);
  // Column 2 runs from 308 to 338 but its cell ends at 336, clear of the column line drawn at 337.
  Rect column = GetTrackColumnRect(kDefault, 2, 40, 52, 900);
  EXPECT_EQ(308, column.left);
  EXPECT_EQ(336, column.right);
}

TEST(TrackListCells, RowsCountFromTheFirstShownOne) {
  // Above the list's top there is no row.
  EXPECT_EQ(-1, TrackListRowAt(kTrackListTop - 1, 0, 12));
  EXPECT_EQ(0, TrackListRowAt(kTrackListTop, 0, 12));
  EXPECT_EQ(0, TrackListRowAt(kTrackListTop + 11, 0, 12));
  EXPECT_EQ(1, TrackListRowAt(kTrackListTop + 12, 0, 12));
  // 24 pixels down is the third shown row; counted from row 5 it is row 7.
  EXPECT_EQ(7, TrackListRowAt(kTrackListTop + 24, 5, 12));
  // 40 pixels of 13-pixel rows: 40 / 13 rounds down to row 3.
  EXPECT_EQ(3, TrackListRowAt(kTrackListTop + 40, 0, 13));
}

}  // namespace
