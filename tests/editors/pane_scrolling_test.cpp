// A pane's scroll bar: rows by the arrows and octaves by the page parts within the bar's range,
// the value kept in the track, and the pane drawn again at its new rows.
#include "editors/follow/play_cursor.h"
#include "editors/note_drawing/note_boxes.h"
#include "editors/panes/pane_scrolling.h"
#include "editors/panes/selection_hilite.h"
#include "song/events/time_selection.h"
#include "toolkit/drawing/scratch_rect.h"
#include "platform/controls/controls.h"
#include "platform/quickdraw/ports.h"
#include "platform/windows/windows.h"
#include "toolkit/windows/editor_panes.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "editors/panes/pane_stack.h"
#include "editors/timeline/timeline_axis.h"
#include "tests/editors/pane_fixture.h"

namespace editors_test {
namespace {

using PaneScrollingTest = PaneDrawingTest;

TEST_F(PaneScrollingTest, ArrowsMoveARowPagesAnOctaveWithinTheRange) {
  AddTrack(0, NoteRecords({}));
  AddPane(0, 48);
  ControlRef bar = gEditorPanes[0].scrollBar;
  struct Step {
    ControlPartCode part;
    int16_t expected;
  };
  const Step steps[] = {
      {kControlDownButtonPart, 49}, {kControlPageDownPart, 61}, {kControlUpButtonPart, 60},
      {kControlPageUpPart, 48},     {kControlButtonPart, 48},   // not a scroll part
  };
  for (const Step& s : steps) {
    ScrollVerticalAction(bar, s.part);
    EXPECT_EQ(GetControlValue(bar), s.expected) << s.part;
    EXPECT_EQ(gCurrentTrack[kTrackScrollByte], s.expected) << s.part;
  }
  SetControlValue(bar, 0);
  ScrollVerticalAction(bar, kControlUpButtonPart);
  ScrollVerticalAction(bar, kControlPageUpPart);
  EXPECT_EQ(GetControlValue(bar), 0);
  SetControlValue(bar, int16_t(kPaneScrollMaximum - 5));
  ScrollVerticalAction(bar, kControlPageDownPart);
  EXPECT_EQ(GetControlValue(bar), kPaneScrollMaximum);  // held at the maximum
  ScrollVerticalAction(bar, kControlDownButtonPart);
  EXPECT_EQ(GetControlValue(bar), kPaneScrollMaximum);
}

TEST_F(PaneScrollingTest, ThePaneIsDrawnAgainAtItsNewRows) {
  Note n{401, 60, 400, 3};
  AddTrack(0, NoteRecords({n}));
  AddPane(0, 60);
  ControlRef bar = gEditorPanes[0].scrollBar;
  ShowWindow(gMainEditorRecord.window);
  InstallPaneScrollActions();
  EXPECT_EQ(GetControlAction(bar), &ScrollVerticalAction);
  ScrollVerticalAction(bar, kControlPageDownPart);  // drawn into the window
  ASSERT_EQ(GetControlValue(bar), 72);
  Rect r = ExpectedNoteRect(n, 0);
  GrafPtr saved = nullptr;
  GetPort(&saved);
  SetPort(GetWindowPort(gMainEditorRecord.window));
  RGBColor c;
  GetCPixel(short((r.left + r.right) / 2), short((r.top + r.bottom) / 2), &c);
  SetPort(saved);
  EXPECT_EQ(PixelFromRGB(c) & 0xFFFFFF, Rgb(gChannelColors[n.channel]));
}

TEST_F(PaneScrollingTest, ARedrawnPaneShowsTheSongEndTwoPixelsRightOfIt) {
  AddTrack(0, NoteRecords({}));
  AddPane(0, 48);
  ShowWindow(gMainEditorRecord.window);
  HideBarAndGridLines();
  gNoteRowStyle = 0;
  for (int16_t zoom : {2, 3, 5}) {
    gZoomLevel = zoom;
    SongHeaderView(gCurrentSong).SetEndTick(1 + 3 * 97 * 4);  // three bars of 4/4 at 97
    RedrawOnePane();
    Rect pane;
    GetPaneContentRect(0, &pane);
    int32_t x = gTimelineFrame.originX + ((3 * 97 * 4) >> zoom) + 2;
    GrafPtr saved = nullptr;
    GetPort(&saved);
    SetPort(GetWindowPort(gMainEditorRecord.window));
    RGBColor line, beside;
    GetCPixel(short(x), short(pane.top + 30), &line);
    GetCPixel(short(x - 1), short(pane.top + 30), &beside);
    SetPort(saved);
    EXPECT_EQ(PixelFromRGB(line) & 0xFFFFFF, 0u) << zoom;
    EXPECT_NE(PixelFromRGB(beside) & 0xFFFFFF, 0u) << zoom;
  }
}

// The window's pixels along the pane's row v from h0 to h1 (exclusive).
std::vector<uint32_t> WindowRow(int16_t v, int16_t h0, int16_t h1) {
  GrafPtr saved = nullptr;
  GetPort(&saved);
  SetPort(GetWindowPort(gMainEditorRecord.window));
  std::vector<uint32_t> row;
  for (int16_t h = h0; h < h1; ++h) {
    RGBColor c;
    GetCPixel(h, v, &c);
    row.push_back(PixelFromRGB(c) & 0xFFFFFF);
  }
  SetPort(saved);
  return row;
}

// A scroll of a selected pane draws its time selection again, and the play cursor drawn before
// the scroll stands where it was, so that its next move leaves no line behind: the pane's
// middle row is the pane as first drawn, hilite included, but for the cursor's new column.
TEST_F(PaneScrollingTest, AScrolledPaneKeepsItsSelectionAndItsCursorMovesCleanly) {
  AddTrack(0, NoteRecords({}));
  AddPane(0, 48);
  ShowWindow(gMainEditorRecord.window);
  HideBarAndGridLines();
  gNoteRowStyle = 0;
  SongHeaderView(gCurrentSong).SetEndTick(8000000);
  ControlRef bar = gEditorPanes[0].scrollBar;
  gTimeSelection = TimeSelection();
  gTimeSelection.start.tick = 401;
  gTimeSelection.end.tick = 1201;
  gPaneVisitMask = 1;
  SelectPaneForDrawing(0);
  RedrawOnePane();
  Rect pane;
  GetPaneContentRect(0, &pane);
  const int16_t v = int16_t(pane.top + (pane.bottom - pane.top) / 2);
  const std::vector<uint32_t> plain = WindowRow(v, pane.left, pane.right);
  ASSERT_TRUE(MovePaneCursorToTick(0, 3001));
  ScrollVerticalAction(bar, kControlDownButtonPart);
  ScrollVerticalAction(bar, kControlUpButtonPart);  // back to the rows drawn first
  ASSERT_TRUE(MovePaneCursorToTick(0, 4001));
  SelectPaneForDrawing(0);
  SetScratchToSelection();
  const Rect hilite = gScratchRect;
  ASSERT_LT(hilite.left, hilite.right);
  const int16_t oldX = TickToClampedPixel(3001), newX = TickToClampedPixel(4001);
  const std::vector<uint32_t> now = WindowRow(v, pane.left, pane.right);
  for (int16_t h = pane.left; h < pane.right; ++h) {
    size_t i = size_t(h - pane.left);
    if (h == newX) {
      EXPECT_NE(plain[i], now[i]) << "the cursor at its new place";
    } else if (h >= hilite.left && h < hilite.right) {
      EXPECT_EQ(0u, now[i]) << "the selection hilited at " << h;
    } else {
      EXPECT_EQ(plain[i], now[i]) << "a stray line at " << h << (h == oldX ? " (the cursor's old place)" : "");
    }
  }
  gPaneVisitMask = 0;
  gTimeSelection = TimeSelection();
}

}  // namespace
}  // namespace editors_test
