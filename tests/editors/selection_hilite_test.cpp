// The time selection's rectangle in a pane: held inside the pane at every zoom, over the rows
// of the pitch range in note views, and inverted where it lies.
#include <string>
#include <utility>
#include <vector>

#include "editors/note_drawing/note_boxes.h"
#include "editors/panes/drum_list_names.h"
#include "editors/panes/pane_stack.h"
#include "editors/panes/selection_hilite.h"
#include "editors/timeline/timeline_axis.h"
#include "toolkit/drawing/row_metrics.h"
#include "toolkit/drawing/scratch_rect.h"
#include "toolkit/windows/editor_panes.h"
#include "song/events/time_selection.h"
#include "platform/memory/memory.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/model/track_drum_map.h"
#include "tests/editors/pane_fixture.h"

namespace editors_test {
namespace {

class SelectionHiliteTest : public PaneDrawingTest {
 protected:
  void SetUp() override {
    PaneDrawingTest::SetUp();
    AddTrack(0, NoteRecords({}));
    AddPane(0, 48);
    SelectPaneForDrawing(0);
  }
  void TearDown() override {
    gTimeSelection = TimeSelection();
    ResetSelectionPitchRange();
    PaneDrawingTest::TearDown();
  }
  // A selection by ticks alone: no sample positions left over from an earlier test.
  void Select(uint32_t start, uint32_t end) {
    gTimeSelection = TimeSelection();
    gTimeSelection.start.tick = start;
    gTimeSelection.end.tick = end;
  }
  Rect Pane() {
    Rect r;
    GetPaneContentRect(0, &r);
    return r;
  }
  int64_t X(int64_t tick) { return gTimelineFrame.originX + ((tick - gTimelineLeftTick) >> gZoomLevel); }
};

TEST_F(SelectionHiliteTest, TheRectangleStaysInsideThePaneAtEveryZoom) {
  struct Case {
    int16_t zoom;
    int32_t leftTick;
    uint32_t start, end;
  };
  const Case cases[] = {
      {3, 1, 801, 1601},          // inside
      {3, 4001, 801, 4801},       // starts left of the pane
      {0, 1, 401, 4000001},       // ends right of it
      {0, 1, 401, 401},           // no selection: one pixel wide
      {24, 1, 1, 0x7fffffff},     // the widest zoom
      {0, 1, 0x7ffffff0, 0x7fffffff},  // far right of the view
  };
  Rect pane = Pane();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.zoom << " " << c.leftTick << " " << c.start << ".." << c.end);
    gZoomLevel = c.zoom;
    gTimelineLeftTick = c.leftTick;
    Select(c.start, c.end);
    SetScratchToSelection();
    Rect r = gScratchRect;
    EXPECT_GE(r.left, pane.left);
    EXPECT_LE(r.right, pane.right);
    EXPECT_LE(r.left, r.right);
    EXPECT_GE(r.top, pane.top);
    EXPECT_LE(r.bottom, pane.bottom);
    int64_t left = std::clamp<int64_t>(X(c.start), pane.left, pane.right);
    int64_t right = std::clamp<int64_t>(c.end > c.start ? X(c.end) : X(c.start) + 1, pane.left, pane.right);
    EXPECT_EQ(r.left, left);
    EXPECT_EQ(r.right, right);
  }
}

TEST_F(SelectionHiliteTest, NoteViewsHiliteTheRowsOfThePitchRangeOnly) {
  Select(401, 1201);
  gFilterLowNote = 60;
  gFilterHighNote = 64;
  SetScratchToSelection();
  EXPECT_EQ(gScratchRect.top, PitchRowY(64) - 1);
  EXPECT_EQ(gScratchRect.bottom, PitchRowY(60) + gNoteMetric + 1);
  EXPECT_TRUE(ResetSelectionPitchRange());
  EXPECT_FALSE(ResetSelectionPitchRange());
  SetScratchToSelection();
  Rect pane = Pane();
  EXPECT_EQ(gScratchRect.top, std::max<int32_t>(PitchRowY(127) - 1, pane.top));
  // Hilited: the pane's white under the rectangle turns black, and nothing outside it.
  gNoteRowStyle = kNoRowLines;
  HideBarAndGridLines();
  Draw();
  gFilterLowNote = 60;
  gFilterHighNote = 64;
  HiliteSelection();
  Rect r = gScratchRect;
  EXPECT_EQ(Count(r, 0), (r.right - r.left) * (r.bottom - r.top));
  Rect above{int16_t(pane.top + 1), r.left, r.top, r.right};  // below the divider line
  EXPECT_EQ(Count(above, 0), 0);
}

// A drum view of a map whose rows are not in note order (42, 36, 49, 38): the hilite covers the
// rows whose notes lie in the range, each run of adjacent such rows from its first row's top - 1
// to its last one's bottom - 2; a range no row plays shows nothing; the whole range the whole
// pane. The rows outside, and those between the runs, stay as drawn.
TEST_F(SelectionHiliteTest, DrumViewsHiliteTheRowsOfThePitchRange) {
  gEditorPanes[0].viewMode = 16;
  SetPaneScroll(0, 0);  // no row scrolled away
  SelectPaneForDrawing(0);
  Handle map = NewHandleClear(kDrumMapMinimumSize);
  auto* m = reinterpret_cast<uint8_t*>(HandleData(map));
  const uint8_t notes[] = {42, 36, 49, 38};
  m[kDrumMapRowCount] = 4;
  for (int r = 1; r <= 4; ++r) m[kDrumMapNoteOfRow + r] = notes[r - 1], m[kDrumMapRowOfNote + notes[r - 1]] = uint8_t(r);
  TrackEntryView(gCurrentTrack).SetDrumData(map);
  Select(401, 1201);
  const Rect pane = Pane();
  ASSERT_TRUE(PaneShowsDrumMap());
  ASSERT_LT(GetDrumRowTop(5), pane.bottom) << "the pane shows every row";
  struct Case {
    uint8_t low, high;
    int32_t top, bottom;  // empty: bottom <= top
  };
  const Case cases[] = {
      {49, 49, GetDrumRowTop(3) - 1, GetDrumRowTop(4) - 2},  // one row
      {36, 37, GetDrumRowTop(2) - 1, GetDrumRowTop(3) - 2},  // row 2
      {38, 49, GetDrumRowTop(1) - 1, GetDrumRowTop(5) - 2},  // rows 1, 3 and 4: bounded by the first and last
      {50, 60, 0, 0},                                        // no row
      {0, 127, pane.top, pane.bottom},
  };
  for (const Case& c : cases) {
    gFilterLowNote = c.low;
    gFilterHighNote = c.high;
    SetScratchToSelection();
    if (c.bottom <= c.top) {
      EXPECT_GE(gScratchRect.top, gScratchRect.bottom) << int(c.low) << ".." << int(c.high);
      continue;
    }
    EXPECT_EQ(c.top, gScratchRect.top) << int(c.low) << ".." << int(c.high);
    EXPECT_EQ(c.bottom, gScratchRect.bottom) << int(c.low) << ".." << int(c.high);
  }
  // Drawn: every pixel of the bands of the rows in the range changes, and none of the rows
  // between or around them: 38..49 lights rows 1, 3 and 4 but not row 2 (note 36).
  HideBarAndGridLines();
  Draw();
  // Rows clicked in the view (first..last) light those rows alone, though another row's note
  // lies between theirs.
  struct Drawn {
    uint8_t low, high;
    std::vector<std::pair<int32_t, int32_t>> bands;  // first and last row of each lit run
    int16_t firstRow = 0, lastRow = 0;                // the rows clicked, when set
  };
  const Drawn drawn[] = {
      {49, 49, {{3, 3}}},
      {38, 49, {{1, 1}, {3, 4}}},
      {36, 42, {{1, 2}, {4, 4}}},
      {36, 42, {{1, 2}}, 1, 2},
  };
  for (const Drawn& d : drawn) {
    SCOPED_TRACE(std::to_string(d.low) + ".." + std::to_string(d.high) + " rows " + std::to_string(d.firstRow));
    ResetClickPitchRange();
    if (d.firstRow) SetClickDrumRows(d.firstRow, d.lastRow, d.low, d.high);
    gFilterLowNote = d.low;
    gFilterHighNote = d.high;
    SetScratchToSelection();
    const Rect r = gScratchRect;
    const Rect column{pane.top, r.left, pane.bottom, r.right};
    const auto pixels = [&] {
      std::vector<uint32_t> out;
      for (int v = column.top; v < column.bottom; ++v)
        for (int h = column.left; h < column.right; ++h) out.push_back(Pixel(h, v));
      return out;
    };
    const std::vector<uint32_t> before = pixels();
    HiliteSelection();
    const std::vector<uint32_t> after = pixels();
    HiliteSelection();  // back as drawn for the next range
    ASSERT_EQ(before, pixels()) << "a second hilite takes the first away";
    size_t i = 0;
    for (int v = column.top; v < column.bottom; ++v)
      for (int h = column.left; h < column.right; ++h, ++i) {
        bool inside = false;
        for (const auto& [first, last] : d.bands)
          inside = inside || (v >= GetDrumRowTop(first) - 1 && v < GetDrumRowTop(last + 1) - 2);
        ASSERT_EQ(inside, before[i] != after[i]) << h << "," << v;
      }
  }
  ResetClickPitchRange();
  gEditorPanes[0].viewMode = 0;
  DisposeTrackDrumMap();
}

}  // namespace
}  // namespace editors_test
