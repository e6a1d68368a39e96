// What lies under the mouse in a pane, the time selection a ruler click or drag makes, the
// rubber band and its modifiers, and the autoscroll of the selection tracker; notes placed by
// the timeline mapping and read back through the hit tests, the events posted as a host would.
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>

#include "editing/event_filters.h"
#include "editing/track_range_move.h"
#include "editors/note_drawing/note_boxes.h"
#include "editors/panes/drum_list_names.h"
#include "editors/panes/pane_stack.h"
#include "editors/selection/event_hit_test.h"
#include "editors/note_entry/grid_snapping.h"
#include "application/app/window_drags.h"
#include "editors/selection/selection_drag.h"
#include "editors/selection/selection_hooks.h"
#include "editors/selection/selection_tracker.h"
#include "song/model/track_selection.h"
#include "editors/selection/time_selection_drag.h"
#include "editors/timeline/click_state.h"
#include "editors/timeline/timeline_axis.h"
#include "platform/events/classic_events.h"
#include "platform/events/host_input.h"
#include "platform/events/key_codes.h"
#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "platform/quickdraw/ports.h"
#include "platform/windows/windows.h"
#include "base/event_records.h"
#include "toolkit/drawing/row_metrics.h"
#include "toolkit/windows/editor_panes.h"
#include "song/conductor/conductor_map.h"
#include "song/conductor/timebase.h"
#include "song/events/data_events.h"
#include "song/events/seq_event.h"
#include "song/events/time_selection.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/model/redraw_hooks.h"
#include "song/model/track_drum_map.h"
#include "song/model/utility_track_access.h"
#include "song/undo/undo_copies.h"
#include "song/undo/undo_exchange.h"
#include "song/undo/undo_ring.h"
#include "editors/note_entry/note_readout.h"
#include "editors/note_entry/note_values.h"
#include "song/model/window_redraw.h"
#include "toolkit/windows/app_windows.h"
#include "tests/editors/pane_fixture.h"
#include "tests/test_support.h"

namespace editors_test {
namespace {

const std::vector<Note> kBandNotes = {{161, 72, 40}, {321, 67, 40}, {481, 64, 40}, {641, 60, 40}, {801, 55, 40}};

class SelectionTest : public PaneDrawingTest {
 protected:
  void SetUp() override {
    PaneDrawingTest::SetUp();
    gClickInRuler = gBarLabelHit = 0;
    gPointerMode = gNoteTool = 0;
    ResetClickPitchRange();
    gTimeSelection = TimeSelection();
    // No hooks a case (or another fixture's program hooks) installed: a case installs its own.
    gSelectionTracker = nullptr;
    gSelectionHooks = SelectionHooks{};
    gEditorDragSettings = kDragSelectionOutBit;
    DisposeUndoRing();
    ASSERT_EQ(noErr, AllocateUndoRing(kDefaultUndoLevels));
  }
  // A wide drum view (16) of a track whose map has three rows (notes 42, 38, 36), the second
  // tall, and the track's notes; the pane not scrolled.
  void ShowThreeRowDrumList(std::array<uint8_t, 3> notes = {42, 38, 36},
                            const std::vector<Note>& events = {{161, 38, 40}}) {
    AddTrack(0, NoteRecords(events));
    AddPane(0, 0);
    gEditorPanes[0].viewMode = 16;
    SelectPaneForDrawing(0);
    Handle map = NewHandleClear(kDrumMapMinimumSize);
    auto* m = reinterpret_cast<uint8_t*>(HandleData(map));
    m[kDrumMapRowCount] = 3;
    for (int r = 1; r <= 3; ++r) m[kDrumMapNoteOfRow + r] = notes[r - 1], m[kDrumMapRowOfNote + notes[r - 1]] = uint8_t(r);
    m[kDrumMapNoteFlags + notes[1]] = kDrumNoteTallRow;
    TrackEntryView(gCurrentTrack).SetDrumData(map);
  }
  void TearDown() override {
    DisposeUndoRing();
    FlushEvents(everyEvent, 0);
    ResetHostInputState();
    PaneDrawingTest::TearDown();
  }

  int16_t HitAt(int16_t h, int16_t v, int16_t flags) {
    gLastMousePoint = Point{v, h};
    gClickX = h;
    return HitTestEditorEvents(flags, nullptr);
  }
  uint8_t* Events() { return reinterpret_cast<uint8_t*>(HandleData(GetCurrentTrackEventList())); }
  bool IsSelected(int index) { return Events()[index * kLongEventSize + kEventFlags] & kEventSelected; }
  void SetSongEnd(uint32_t tick) { WriteU32BE(gCurrentSong + kSongEndTick, tick); }

  Point Global(Point local) {
    QDLocalToGlobalPoint(GetWindowPort(gMainEditorRecord.window), &local);
    return local;
  }
  // A click at path[0] held down along the path and released at its end, run through the
  // selection tracker.
  void Drag(const std::vector<Point>& path, uint32_t modifiers) {
    ASSERT_EQ(noErr, PostHostMouseEvent(kEventMouseDown, Global(path[0]), 1, modifiers));
    for (size_t i = 1; i < path.size(); ++i)
      ASSERT_EQ(noErr, PostHostMouseEvent(kEventMouseMoved, Global(path[i]), 1, modifiers));
    ASSERT_EQ(noErr, PostHostMouseEvent(kEventMouseUp, Global(path.back()), 1, modifiers));
    gLastMousePoint = path[0];
    TrackEditorSelection(modifiers, false);
    FlushEvents(everyEvent, 0);  // what a click taken by a note left, as the dispatch would
  }
  // The band notes on track 0 in one pane, the rubber band tool chosen.
  void SetUpBand() {
    gNoteTool = kRubberBandNoteTool;
    AddTrack(0, NoteRecords(kBandNotes));
    AddPane(0, 48);
    SetSongEnd(4000);
  }
  // The band notes on tracks 0 and 1, each in its own pane; v0_ and v1_ lie inside them.
  void SetUpTwoPanes() {
    AddTrack(0, NoteRecords(kBandNotes));
    AddTrack(1, NoteRecords(kBandNotes));
    AddPane(0, 48);
    AddPane(1, 48);
    gEditorPanes[1].top = 200;
    LayoutEditorPanes();
    SetSongEnd(40000);
    v0_ = int16_t(gEditorPanes[0].top + 20);
    v1_ = int16_t(gEditorPanes[1].top + 20);
    ASSERT_EQ(FindEditorPaneAt(v0_), 0);
    ASSERT_EQ(FindEditorPaneAt(v1_), 1);
  }
  Point Inside(const Note& n) {
    Rect r = ExpectedNoteRect(n, 0);
    return Point{int16_t((r.top + r.bottom) / 2), int16_t((r.left + r.right) / 2)};
  }
  // A press at press (window coordinates) dragged out of the window onto the bare desktop, the
  // folder the user picks being dropped; the MIDI files written there (their sidecars aside).
  void DragOutToDesktop(Point press, const zarin_test::TempFolder& dropped, std::vector<std::string>* written) {
    zarin_test::ScopedEnv folder("ZARIN_NAV_REPLY", dropped.path() + ";");
    ShowWindow(gMainEditorRecord.window);
    Rect frame;
    GetWindowBounds(gMainEditorRecord.window, kWindowStructureRgn, &frame);
    const Point desktop{int16_t(frame.bottom + 40), int16_t(frame.right + 40)};  // no window there
    ASSERT_EQ(noErr, PostHostMouseEvent(kEventMouseDown, Global(press), 1, 0));
    ASSERT_EQ(noErr, PostHostMouseEvent(kEventMouseMoved, Global(Point{press.v, int16_t(press.h + 20)}), 1, 0));
    ASSERT_EQ(noErr, PostHostMouseEvent(kEventMouseMoved, desktop, 1, 0));
    ASSERT_EQ(noErr, PostHostMouseEvent(kEventMouseUp, desktop, 1, 0));
    gLastMousePoint = press;
    TrackEditorSelection(0, false);
    FlushEvents(everyEvent, 0);
    for (const auto& item : std::filesystem::directory_iterator(dropped.path()))
      if (item.path().extension() == ".MID" && item.path().filename().string().rfind("._", 0) != 0)
        written->push_back(item.path().string());
  }
  int16_t v0_ = 0, v1_ = 0;
};

// Notes far apart in time and pitch, their ticks scaled with the zoom so that they keep their
// pixels; two at the same time and pitch.
std::vector<Note> SpreadNotes(int16_t level, int32_t leftTick) {
  auto at = [&](int32_t px) { return uint32_t(leftTick + (int64_t(px) << level)); };
  auto len = [&](int32_t px) { return uint16_t(std::min<int64_t>(int64_t(px) << level, 65535)); };
  return {{at(20), 72, len(40)}, {at(130), 66, len(30)}, {at(260), 62, len(60)},
          {at(400), 84, len(20)}, {at(400), 84, len(30)}};
}

TEST_F(SelectionTest, HitTestsFindTheNoteTheMappingPutsUnderAPoint) {
  for (int16_t level : {0, 3, 6}) {
    for (int32_t leftTick : {1, 97}) {
      SCOPED_TRACE(testing::Message() << "zoom " << level << " left tick " << leftTick);
      gZoomLevel = level;
      gTimelineLeftTick = leftTick;
      std::vector<Note> notes = SpreadNotes(level, leftTick);
      AddTrack(0, NoteRecords(notes));
      if (gEditorPaneCount == 0) AddPane(0, 48);
      struct Case {
        int16_t h, v, flags, result;
        int index;
      };
      std::vector<Case> cases;
      for (int i = 0; i < 4; ++i) {
        Rect r = ExpectedNoteRect(notes[i], 0);
        int16_t mid = int16_t((r.top + r.bottom) / 2);
        int owner = i == 3 ? 4 : i;  // of two notes alike the later in the list
        cases.push_back({int16_t((r.left + r.right) / 2), mid, kHitNotes, 1, owner});
        cases.push_back({r.left, r.top, kHitNotes, 1, owner});
        cases.push_back({r.left, r.bottom, kHitNotes, 1, owner});  // the one pixel below
        cases.push_back({r.left, int16_t(r.bottom + 1), kHitNotes, 0, -1});
        cases.push_back({int16_t(r.left - 1), mid, kHitNotes, 0, -1});
        cases.push_back({r.left, int16_t(r.top - 20), kHitNotes | kHitVelocityHandles, 8, owner});
        cases.push_back({r.left, int16_t(r.top - 20), kHitNotes, 0, -1});
        cases.push_back({int16_t(r.left + 3), int16_t(r.top - 20), kHitNotes | kHitVelocityHandles, 0, -1});
        cases.push_back({r.left, int16_t(r.top - 20), kHitSequenceBlocks, 0, -1});
      }
      Rect first = ExpectedNoteRect(notes[0], 0);
      cases.push_back({first.left, int16_t(gPaneTopMargin - 2), kHitNotes, 0, -1});  // above the panes
      cases.push_back({int16_t(600 - 10), first.top, kHitNotes, 0, -1});              // the scroll bar
      for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "point " << c.h << "," << c.v << " flags " << c.flags);
        EXPECT_EQ(HitAt(c.h, c.v, c.flags), c.result);
        if (c.result) { EXPECT_EQ(gHitEventOffset, c.index * kLongEventSize); }
      }
    }
  }
}

TEST_F(SelectionTest, ANoteBegunLeftOfTheViewIsHitFromTheOriginOn) {
  gZoomLevel = 2;
  gTimelineLeftTick = 801;
  AddTrack(0, NoteRecords({{401, 70, 800}, {1201, 64, 40}}));
  AddPane(0, 48);
  Rect early = ExpectedNoteRect({401, 70, 800}, 0);
  int16_t v = int16_t(early.top + 1), origin = gTimelineFrame.originX;
  EXPECT_EQ(HitAt(int16_t(origin - 2), v, kHitNotes), 1);
  EXPECT_EQ(HitAt(int16_t(origin - 3), v, kHitNotes), 0);
  EXPECT_EQ(HitAt(int16_t(early.right - 1), v, kHitNotes), 1);
  // A note starting right of the origin keeps its own left edge.
  Rect later = ExpectedNoteRect({1201, 64, 40}, 0);
  EXPECT_EQ(HitAt(later.left, int16_t(later.top + 1), kHitNotes), 1);
  EXPECT_EQ(HitAt(int16_t(later.left - 2), int16_t(later.top + 1), kHitNotes), 0);
}

TEST_F(SelectionTest, DrumViewsAnswerANoteHitWithTheVelocityResultAndHaveNoHandles) {
  AddTrack(0, NoteRecords({{161, 70, 80}}));
  AddPane(0, 48);
  gEditorPanes[0].viewMode = 1;
  Rect r = ExpectedNoteRect({161, 70, 80}, 0);
  EXPECT_EQ(HitAt(int16_t(r.left + 2), int16_t(r.top + 1), kHitNotes | kHitVelocityHandles), 8);
  EXPECT_EQ(HitAt(int16_t(r.left + 2), int16_t(r.top + 1), kHitNotes), 1);
  EXPECT_EQ(HitAt(r.left, int16_t(r.top - 20), kHitNotes | kHitVelocityHandles), 0);
  // Only a handle outside drum views is the velocity drag's.
  HitAt(int16_t(r.left + 2), int16_t(r.top + 1), 0);
  EXPECT_FALSE(HandleNoteAreaClick());
  gEditorPanes[0].viewMode = 0;
  EXPECT_FALSE(HandleNoteAreaClick());
  HitAt(r.left, int16_t(r.top - 20), 0);
  EXPECT_TRUE(HandleNoteAreaClick());
}

// With a drum map a drum view's note lies on its note's row: note 38 on row 2 of a map whose
// rows play 42 and 38, from its start tick (the whole bar in the wide view, a row-high square
// around the start in the narrow one); its pitch row is no hit.
TEST_F(SelectionTest, ADrumViewHitsANoteOnItsDrumRow) {
  AddTrack(0, NoteRecords({{161, 38, 400}}));
  AddPane(0, 48);
  Handle map = NewHandleClear(kDrumMapMinimumSize);
  auto* m = reinterpret_cast<uint8_t*>(HandleData(map));
  m[kDrumMapRowCount] = 2;
  m[kDrumMapNoteOfRow + 1] = 42, m[kDrumMapNoteOfRow + 2] = 38;
  m[kDrumMapRowOfNote + 42] = 1, m[kDrumMapRowOfNote + 38] = 2;
  SetCurrentTrackIndex(0);
  TrackEntryView(gCurrentTrack).SetDrumData(map);
  const Rect pitchRow = ExpectedNoteRect({161, 38, 400}, 0);
  struct Case {
    uint8_t view;
    int dx;     // from the note's start x
    int row;    // 1 or 2: the middle of that drum row; 0 the note's pitch row
    int16_t hit;
  };
  const Case cases[] = {
      {16, 2, 2, 1}, {16, 40, 2, 1}, {16, 2, 1, 0}, {16, 2, 0, 0},
      {1, 0, 2, 1},  {1, 40, 2, 0},  {1, 0, 1, 0},
  };
  for (const Case& c : cases) {
    gEditorPanes[0].viewMode = c.view;
    SelectPaneForDrawing(0);
    const int16_t start = int16_t(gTimelineFrame.originX + ((161 - gTimelineLeftTick) >> gZoomLevel));
    Rect row = GetDrumRowRect(c.row ? c.row : 1);
    int16_t v = c.row ? int16_t((row.top + row.bottom) / 2) : int16_t(pitchRow.top + 1);
    EXPECT_EQ(c.hit, HitAt(int16_t(start + c.dx), v, kHitNotes)) << "view " << int(c.view) << " dx " << c.dx << " row " << c.row;
  }
  gEditorPanes[0].viewMode = 0;
  DisposeTrackDrumMap();
}

// The drum list's geometry with a tall row: rows 1..3 play 42, 38 (tall: four rows high) and
// 36 below the 12-pixel caption; a y finds its row, just below the list the add row, further
// down none; the rows fitting a height count the tall row first.
TEST_F(SelectionTest, ATallDrumRowIsFourRowsHighInTheListsGeometry) {
  ShowThreeRowDrumList();
  const int32_t h = GetDrumRowHeight(), top = GetDrumRowTop(1);
  Rect pane;
  GetPaneContentRect(0, &pane);
  EXPECT_EQ(pane.top + 12, top);
  EXPECT_EQ(top + h, GetDrumRowTop(2));
  EXPECT_EQ(top + 5 * h, GetDrumRowTop(3));
  EXPECT_EQ(4 * h, GetDrumRowRect(2).bottom - GetDrumRowRect(2).top);
  struct Case {
    int32_t y, row;
  };
  const Case cases[] = {
      {top, 1},           {top + h - 1, 1},     {top + h, 2},         {top + 5 * h - 1, 2},
      {top + 5 * h, 3},   {top + 6 * h, 4},     {top + 7 * h + 1, 4}, {top + 7 * h + 2, kNoDrumRow},
  };
  for (const Case& c : cases) EXPECT_EQ(c.row, FindDrumRowAt(int16_t(c.y))) << "y " << c.y - top << " below the caption";
  const int32_t fitting[][2] = {{3 * h, 3}, {4 * h, 1}, {5 * h, 2}, {6 * h + h / 2, 3}};
  for (const auto& f : fitting) EXPECT_EQ(f[1], RowsFittingHeight(f[0])) << f[0] / h << " rows high";
  gEditorPanes[0].viewMode = 0;
  DisposeTrackDrumMap();
}

// The same list scrolled by the pane's value: the rows scrolled away stand above the caption's
// foot, the first visible row just below it, and a y finds the row drawn there. The bar's range
// is the rows (with the add row) that do not fit the pane; a value past the rows scrolls them all.
TEST_F(SelectionTest, AScrolledDrumListStartsBelowItsCaptionWithItsFirstVisibleRow) {
  ShowThreeRowDrumList();
  const int32_t h = GetDrumRowHeight();
  Rect pane;
  GetPaneContentRect(0, &pane);
  const int32_t listTop = pane.top + 12;
  struct Case {
    int16_t value;
    int32_t firstVisible, scrolledHeight, rowAtListTop;
  };
  const Case cases[] = {{0, 1, 0, 1}, {1, 2, h, 2}, {2, 3, 5 * h, 3}, {3, 4, 6 * h, 4}, {40, 4, 6 * h, 4}};
  for (const Case& c : cases) {
    SetPaneScroll(0, c.value);
    EXPECT_EQ(c.firstVisible, GetFirstVisibleDrumRow()) << "value " << c.value;
    EXPECT_EQ(c.scrolledHeight, GetScrolledDrumRowsHeight()) << "value " << c.value;
    EXPECT_EQ(listTop, GetDrumRowTop(c.firstVisible)) << "value " << c.value;
    EXPECT_EQ(listTop - c.scrolledHeight, GetDrumRowTop(1)) << "value " << c.value;
    EXPECT_EQ(c.rowAtListTop, FindDrumRowAt(int16_t(listTop))) << "value " << c.value;
  }
  SetPaneScroll(0, 1);
  EXPECT_EQ(3, FindDrumRowAt(int16_t(listTop + 4 * h))) << "below the tall row 2";
  int16_t rows = 0, fitting = 0;
  GetDrumListRows(int16_t(12 + 5 * h), &rows, &fitting);
  EXPECT_EQ(4, rows) << "three rows and the add row";
  EXPECT_EQ(2, fitting) << "the tall row and one more";
  UpdatePaneScroller();
  const int16_t paneRows = int16_t(pane.bottom - pane.top);
  GetDrumListRows(paneRows, &rows, &fitting);
  EXPECT_EQ(std::max(0, rows - fitting), GetControlMaximum(gEditorPanes[0].scrollBar));
  gEditorPanes[0].viewMode = 0;
  DisposeTrackDrumMap();
}

int32_t gSysExDialogOffset = -1;

TEST_F(SelectionTest, SequenceBlocksAndSysExLabelsAreHitByTheirParts) {
  std::vector<uint8_t> bytes(kLongEventSize);
  FillLongEvent(bytes.data(), 401, kKindSequenceRef, 0, 0, 0);
  SetEventLongDuration(bytes.data(), 800);
  size_t sysex = bytes.size();
  const uint8_t data[3] = {0x7E, 0x01, 0xF7};
  bytes.resize(sysex + DataEventSize(3));
  FillDataEvent(&bytes[sysex], 1601, data, 3);
  bytes.resize(bytes.size() + kEndRecordSize, 0);
  AddTrack(0, bytes);
  AddPane(0, 0);  // the first row of blocks at the timeline's top
  gSelectionHooks.openSysExEventDialog = [](int32_t offset) { gSysExDialogOffset = offset; };
  SelectPaneForDrawing(0);
  int16_t left = int16_t(gTimelineFrame.originX + (400 >> gZoomLevel));
  int16_t right = int16_t(gTimelineFrame.originX + (1200 >> gZoomLevel));
  int16_t middle = int16_t(gTimelineFrame.top + 6);
  struct Case {
    int16_t h, flags, result, part;
  } cases[] = {{int16_t(left + 2), kHitNotes | kHitSequenceBlocks, 2, 2},
               {int16_t((left + right) / 2), kHitNotes | kHitSequenceBlocks, 2, 1},
               {int16_t(right - 3), kHitNotes | kHitSequenceBlocks, 2, 3},
               {int16_t(right + 2), kHitNotes | kHitSequenceBlocks, 0, 0},
               {int16_t((left + right) / 2), kHitNotes, 0, 0}};
  for (const Case& c : cases) {
    gLastMousePoint = Point{middle, c.h};
    gClickX = c.h;
    int16_t part = -1;
    EXPECT_EQ(HitTestEditorEvents(c.flags, &part), c.result) << c.h;
    EXPECT_EQ(part, c.part) << c.h;
  }
  // Drum views test no blocks.
  gEditorPanes[0].viewMode = 1;
  EXPECT_EQ(HitAt(int16_t((left + right) / 2), middle, kHitNotes | kHitSequenceBlocks), 0);
  gEditorPanes[0].viewMode = 0;
  // The label's text column runs the dialog of its event, while labels are shown.
  Rect pane;
  GetPaneContentRect(0, &pane);
  int16_t x = int16_t(gTimelineFrame.originX + (1600 >> gZoomLevel) + 5);
  gShowSysExLabels = 0;
  EXPECT_EQ(HitAt(x, int16_t(pane.top + 40), kHitNotes | kHitSysExLabels), 0);
  EXPECT_EQ(gSysExDialogOffset, -1);
  gShowSysExLabels = 1;
  EXPECT_EQ(HitAt(x, int16_t(pane.top + 40), kHitNotes | kHitSysExLabels), 4);
  EXPECT_EQ(gSysExDialogOffset, int32_t(sysex));
  EXPECT_EQ(HitAt(int16_t(x + 20), int16_t(pane.top + 40), kHitNotes | kHitSysExLabels), 0);
  // With no dialog to run, the label takes no click.
  gSelectionHooks.openSysExEventDialog = nullptr;
  EXPECT_EQ(HitAt(x, int16_t(pane.top + 40), kHitNotes | kHitSysExLabels), 0);
}

TEST_F(SelectionTest, NotesAtATickAreFoundAndKeepTheirVelocityDifferences) {
  AddTrack(0, NoteRecords({{97, 60, 10, 0, 100}, {97, 64, 10, 0, 70}, {97, 67, 10, 0, 20}, {194, 60, 10, 0, 90}}));
  EXPECT_EQ(FindNoteAtTickAndPitch(97, 64), 1);
  EXPECT_EQ(FindNoteAtTickAndPitch(97, 65), 0);
  EXPECT_EQ(FindNoteAtTickAndPitch(98, 64), 0);
  struct Case {
    int32_t velocity;
    uint8_t expected[4];
  } cases[] = {{110, {110, 80, 30, 90}}, {40, {40, 10, 0, 90}}, {127, {127, 97, 47, 90}}};
  for (const Case& c : cases) {
    AddTrack(0, NoteRecords({{97, 60, 10, 0, 100}, {97, 64, 10, 0, 70}, {97, 67, 10, 0, 20}, {194, 60, 10, 0, 90}}));
    SetVelocityOfNotesAt(c.velocity, 97);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Events()[i * kLongEventSize + kEventData2], c.expected[i]) << c.velocity;
  }
}

// A ruler click snaps to beats, bars or labelled bars of the song's meter.
class RulerSnapTest : public SelectionTest, public testing::WithParamInterface<std::tuple<int, int, int>> {};

TEST_P(RulerSnapTest, RulerDragsSnapToTheMeter) {
  auto [resolution, numerator, denominator] = GetParam();
  gTicksPerQuarter = resolution;
  ApplyTimebase();
  SetTimeSignature(numerator, denominator);
  ASSERT_EQ(noErr, StoreMeterAt(1));
  int32_t beat = resolution * 4 / denominator, bar = beat * numerator;
  auto barStart = [&](int32_t b) { return 1 + b * bar; };
  gClickInRuler = 1;
  gZoomLevel = 3;
  ASSERT_EQ(BarsPerLabel(3), 1);
  // Beats: start down, end up to the next beat unless on one.
  SetSelectionFromDrag(barStart(2) + beat + 5, barStart(1) + 3, false);
  EXPECT_EQ(gTimeSelection.start.tick, uint32_t(barStart(1)));
  EXPECT_EQ(gTimeSelection.end.tick, uint32_t(barStart(2) + 2 * beat));
  SetSelectionFromDrag(barStart(1), barStart(2) + beat, false);
  EXPECT_EQ(gTimeSelection.end.tick, uint32_t(barStart(2) + beat));
  // Shift keeps the dragged end as it is.
  SetSelectionFromDrag(barStart(1) + 3, barStart(2) + 7, true);
  EXPECT_EQ(gTimeSelection.start.tick, uint32_t(barStart(1)));
  EXPECT_EQ(gTimeSelection.end.tick, uint32_t(barStart(2) + 7));
  // On a bar label at a zoom with several bars to a label: multiples of the step, end rounded up.
  for (int16_t level = 7; level <= 12; ++level) {
    int32_t step = BarsPerLabel(level);
    if (step <= 1) continue;
    SCOPED_TRACE(testing::Message() << "zoom " << level << " step " << step);
    gZoomLevel = level;
    gBarLabelHit = 1;
    SetSelectionFromDrag(barStart(step + 1) + 9, barStart(2 * step + 1) + 9, false);
    EXPECT_EQ(gTimeSelection.start.tick, uint32_t(barStart(step)));
    EXPECT_EQ(gTimeSelection.end.tick, uint32_t(barStart(3 * step)));
    gBarLabelHit = 0;
    SetSelectionFromDrag(barStart(step + 1) + 9, barStart(2 * step + 1) + 9, false);
    EXPECT_EQ(gTimeSelection.start.tick, uint32_t(barStart(step + 1)));
    EXPECT_EQ(gTimeSelection.end.tick, uint32_t(barStart(2 * step + 2)));
  }
  // Outside the ruler nothing snaps.
  gClickInRuler = 0;
  SetSelectionFromDrag(barStart(2) + 5, barStart(1) + 3, false);
  EXPECT_EQ(gTimeSelection.start.tick, uint32_t(barStart(1) + 3));
  EXPECT_EQ(gTimeSelection.end.tick, uint32_t(barStart(2) + 5));
}

INSTANTIATE_TEST_SUITE_P(Meters, RulerSnapTest,
                         testing::Values(std::make_tuple(97, 4, 4), std::make_tuple(960, 6, 8),
                                         std::make_tuple(960, 4, 4), std::make_tuple(96, 6, 8)));

TEST_F(SelectionTest, AnExtendingClickMovesTheEndNearestItsPivot) {
  struct Case {
    uint32_t tick, start, end;
  } cases[] = {{600, 100, 600},   // after the selection: the end
               {50, 50, 500},     // before it: the start
               {250, 250, 500},   // inside, left of the middle: the start
               {400, 100, 400}};  // inside, right of the middle: the end
  for (const Case& c : cases) {
    SetTimeRange(100, 500);
    ClickTimeSelection(int32_t(c.tick), true);
    EXPECT_EQ(gTimeSelection.start.tick, c.start) << c.tick;
    EXPECT_EQ(gTimeSelection.end.tick, c.end) << c.tick;
  }
}

TEST_F(SelectionTest, APitchRangeClickNeedsOneSelectedTrack) {
  gPointerMode = kPitchRangePointerMode;
  AddTrack(0, NoteRecords({}));
  SelectCurrentTrackSlot();
  EXPECT_EQ(BeginEditorSelection(200, 64, false, true), 1);
  EXPECT_EQ(gFilterLowNote, 64);
  EXPECT_EQ(gFilterHighNote, 64);
  BeginEditorSelection(300, 70, true, true);
  EXPECT_EQ(gFilterHighNote, 70);
  EXPECT_EQ(gFilterLowNote, 64);
  SetAllTrackSelectionBits();
  EXPECT_EQ(BeginEditorSelection(200, 50, false, true), 0);
}

// The pitch-range tool in a drum view: a click on a row takes the row's note (not the
// keyboard's row at that height), a shift-click on another row widens the range to its note,
// and a click below the rows takes whole panes.
TEST_F(SelectionTest, APitchRangeClickInADrumViewTakesTheRowsNote) {
  ShowThreeRowDrumList();
  SelectCurrentTrackSlot();
  gNoteTool = kRubberBandNoteTool;  // the pointer mode of pitch ranges
  ASSERT_EQ(kPitchRangePointerMode, gPointerMode);
  const int16_t x = int16_t(gTimelineFrame.originX + 300);
  const Rect third = GetDrumRowRect(3), first = GetDrumRowRect(1);
  ASSERT_NE(36, PitchAtY(third.top + 1));
  Drag({Point{int16_t(third.top + 1), x}}, 0);
  EXPECT_EQ(36, gFilterLowNote);
  EXPECT_EQ(36, gFilterHighNote);
  Drag({Point{int16_t(first.top + 1), int16_t(x + 40)}}, shiftKey);
  EXPECT_EQ(36, gFilterLowNote);
  EXPECT_EQ(42, gFilterHighNote);
  Drag({Point{int16_t(third.bottom + 40), x}}, 0);
  EXPECT_EQ(0, gFilterLowNote);
  EXPECT_EQ(127, gFilterHighNote);
}

// Rows that do not run in note order (42, 36, 38 from the top): a click on the first row and a
// shift-click on the second select those two rows, and the edits take their notes alone, not
// 38, whose note lies between theirs; a click on the third then selects it, not a drag of the
// selection, and a shift-click on the first takes in all three.
TEST_F(SelectionTest, APitchRangeInADrumViewIsTheRowsClickedNotTheNotesBetween) {
  ShowThreeRowDrumList({42, 36, 38});
  SelectCurrentTrackSlot();
  gNoteTool = kRubberBandNoteTool;
  const int16_t x = int16_t(gTimelineFrame.originX + 300);
  auto rowPoint = [&](int32_t row) { return Point{int16_t(GetDrumRowRect(row).top + 1), x}; };
  auto taken = [](uint8_t note) {
    uint8_t event[kLongEventSize] = {};
    WriteU32BE(event, 100);
    event[kEventStatus] = kKindNote;
    event[kEventData1] = note;
    return IsEventInSelectedRows(event);
  };
  Drag({rowPoint(1)}, 0);
  Drag({rowPoint(2)}, shiftKey);
  int16_t first = 0, last = 0;
  ASSERT_TRUE(GetClickDrumRows(&first, &last));
  EXPECT_EQ(1, first);
  EXPECT_EQ(2, last);
  EXPECT_EQ(36, gFilterLowNote);
  EXPECT_EQ(42, gFilterHighNote);
  EXPECT_TRUE(taken(42));
  EXPECT_TRUE(taken(36));
  EXPECT_FALSE(taken(38)) << "row 3 was not clicked";
  // A plain click on row 3 within the time range is outside the selection (no drag of it):
  // row 3 alone.
  SetTimeRange(uint32_t(XToTime(int16_t(x - 40))), uint32_t(XToTime(int16_t(x + 40))));
  Drag({rowPoint(3)}, 0);
  ASSERT_TRUE(GetClickDrumRows(&first, &last));
  EXPECT_EQ(3, first);
  EXPECT_EQ(3, last);
  Drag({rowPoint(1)}, shiftKey);
  EXPECT_TRUE(taken(38));
  EXPECT_TRUE(taken(36));
  EXPECT_TRUE(taken(42));
  Drag({Point{int16_t(GetDrumRowRect(3).bottom + 40), x}}, 0);  // below the rows: whole panes
  EXPECT_FALSE(GetClickDrumRows(nullptr, nullptr));
  EXPECT_TRUE(taken(38));
}

// The note-ons of each track of a MIDI file as midicsv (Debian's midicsv) reads them, by its
// track number there (1: the conductor's).
std::map<int, std::set<int>> NotesByTrackWithMidicsv(const std::string& path) {
  std::map<int, std::set<int>> notes;
  std::stringstream lines(zarin_test::CommandOutput("midicsv '" + path + "' 2>&1"));
  for (std::string line; std::getline(lines, line);) {
    int track = 0, time = 0, channel = 0, note = 0, velocity = 0;
    char kind[32] = {};
    if (std::sscanf(line.c_str(), "%d, %d, %31[A-Za-z_], %d, %d, %d", &track, &time, kind, &channel, &note, &velocity) == 6 &&
        std::string(kind) == "Note_on_c" && velocity > 0)
      notes[track].insert(note);
  }
  return notes;
}

// A drum selection (a row clicked in a drum view) over two drum tracks whose maps put the same
// notes in other rows, dragged out onto the desktop: the promised MIDI file holds, for each
// track, the notes of that row of its own map. Read back with midicsv.
TEST_F(SelectionTest, ADrumSelectionDraggedOutTakesEachTracksOwnRows) {
  ASSERT_NE(std::string(), zarin_test::CommandOutput("command -v midicsv")) << "midicsv is not installed";
  const std::vector<Note> kit = {{161, 42, 40}, {321, 38, 40}, {481, 36, 40}, {641, 42, 40}};
  const std::array<uint8_t, 3> rows[] = {{42, 38, 36}, {36, 42, 38}};  // each track's map, row 1 first
  for (uint8_t track : {0, 1}) AddTrack(track, NoteRecords(kit));
  for (uint8_t track : {0, 1}) {
    AddPane(track, 0);
    gEditorPanes[track].viewMode = 16;
    SelectPaneForDrawing(track);
    Handle map = NewHandleClear(kDrumMapMinimumSize);
    auto* m = reinterpret_cast<uint8_t*>(HandleData(map));
    m[kDrumMapRowCount] = 3;
    for (int r = 1; r <= 3; ++r) m[kDrumMapNoteOfRow + r] = rows[track][r - 1], m[kDrumMapRowOfNote + rows[track][r - 1]] = uint8_t(r);
    TrackEntryView(gCurrentTrack).SetDrumData(map);
  }
  gEditorPanes[1].top = 200;
  LayoutEditorPanes();
  SetSongEnd(40000);
  SelectPaneForDrawing(0);
  SelectCurrentTrackSlot();
  gNoteTool = kRubberBandNoteTool;  // the pointer mode of pitch ranges
  const int16_t x = int16_t(gTimelineFrame.originX + 300);
  const int16_t rowOne = int16_t(GetDrumRowRect(1).top + 1);
  Drag({Point{rowOne, x}}, 0);  // the first row
  int16_t first = 0, last = 0;
  ASSERT_TRUE(GetClickDrumRows(&first, &last));
  ASSERT_EQ(1, first);
  ASSERT_EQ(1, last);
  const uint32_t end = uint32_t(XToTime(int16_t(x + 40)));
  ASSERT_GT(end, kit.back().tick + kit.back().duration) << "the press lies inside the range";
  SetTimeRange(1, end);  // over the kit's notes
  gPaneVisitMask = 3;    // both drum panes

  zarin_test::TempFolder dropped;
  std::vector<std::string> written;
  DragOutToDesktop(Point{rowOne, x}, dropped, &written);  // a press inside the selected row drags it
  ASSERT_EQ(1u, written.size()) << "one MIDI file for the two panes";
  const std::map<int, std::set<int>> expected = {{2, {42}}, {3, {36}}};  // the first row of each map
  EXPECT_EQ(expected, NotesByTrackWithMidicsv(written[0]));
}

// A drum map that selects by its marked rows, the drum pane 0 of track 0 showing it.
class MarkedDrumRows : public SelectionTest {
 protected:
  // A drag below the rows (the whole pane) over the kit's time, then the map's rows `marked`
  // marked (a range drawn anew clears the marks): the drag's end x and the range's end tick.
  void SelectWholePaneOfMarkedRows(const std::vector<Note>& kit, std::initializer_list<uint8_t> marked,
                                   uint8_t visitMask) {
    gNoteTool = kRubberBandNoteTool;
    const int16_t below = int16_t(GetDrumRowRect(3).bottom + 40);
    x_ = int16_t(gTimelineFrame.originX + 300);
    end_ = uint32_t(XToTime(int16_t(x_ + 40)));
    ASSERT_GT(end_, kit.back().tick + kit.back().duration);
    ASSERT_TRUE(gEditorPaneCount < 2 || below < gEditorPanes[1].top) << "the drag stays in the drum pane";
    Drag({Point{below, int16_t(gTimelineFrame.originX + 2)}, Point{below, x_}, Point{below, int16_t(x_ + 40)}}, 0);
    ASSERT_FALSE(GetClickDrumRows(nullptr, nullptr));
    ASSERT_EQ(0, gFilterLowNote);
    ASSERT_EQ(127, gFilterHighNote);
    SetTimeRange(1, end_);
    gPaneVisitMask = visitMask;
    auto* m = reinterpret_cast<uint8_t*>(HandleData(TrackEntryView(gCurrentTrack).DrumData()));
    m[kDrumMapFlags] |= kDrumMapSelectsMarkedRows;
    for (uint8_t note : marked) m[kDrumMapNoteFlags + note] |= kDrumNoteRowMarked;
  }
  // With the editor in front, the selection dragged out onto the desktop from its first row;
  // then, when copyTo is a track, dropped there with Option held (a copy of the range).
  void DragOutAndCopy(const zarin_test::TempFolder& dropped, std::vector<std::string>* written, int32_t copyTo) {
    const RedrawHooks savedHooks = gRedrawHooks;
    gRedrawHooks.frontWindowKind = []() -> int16_t { return kMainEditorWindowKind; };
    DragOutToDesktop(Point{int16_t(GetDrumRowRect(1).top + 1), x_}, dropped, written);
    const int16_t dropErr = copyTo >= 0 ? MoveDroppedTrackRange(0, copyTo, 1, end_ - 1, 1, true) : noErr;
    gRedrawHooks = savedHooks;
    ASSERT_EQ(noErr, dropErr);
  }
  int16_t x_ = 0;
  uint32_t end_ = 0;
};

// In the drum view and in its wide form (38 and 36 marked of 42, 38, 36): a selection over the
// whole pane takes the marked rows' notes alone, and the copy and the MIDI file dragged out of
// the same selection hold the same notes.
class MarkedDrumRowsTest : public MarkedDrumRows, public ::testing::WithParamInterface<int16_t> {};

TEST_P(MarkedDrumRowsTest, ACopyAndADragOutOfAWholePaneTakeTheMarkedRows) {
  ASSERT_NE(std::string(), zarin_test::CommandOutput("command -v midicsv")) << "midicsv is not installed";
  const std::vector<Note> kit = {{161, 42, 40}, {321, 38, 40}, {481, 36, 40}, {641, 42, 40}, {801, 38, 40}};
  ShowThreeRowDrumList({42, 38, 36}, kit);
  AddTrack(1, NoteRecords({}));
  gEditorPanes[0].viewMode = uint8_t(GetParam());
  SelectPaneForDrawing(0);
  SetSongEnd(40000);
  SelectCurrentTrackSlot();
  ShowWindow(gMainEditorRecord.window);
  SelectWindow(gMainEditorRecord.window);
  ASSERT_NO_FATAL_FAILURE(SelectWholePaneOfMarkedRows(kit, {38, 36}, 1));
  zarin_test::TempFolder dropped;
  std::vector<std::string> written;
  ASSERT_NO_FATAL_FAILURE(DragOutAndCopy(dropped, &written, 1));
  std::set<int> copied;
  ASSERT_TRUE(SelectTrackWithNumber(1));
  for (const uint8_t* e = GetCurrentTrackEventsPtr(); e && SeqEventTime(e) != 0; e += GetSeqEventLength(e))
    if (SeqEventKind(e) == kKindNote) copied.insert(e[kEventData1]);
  EXPECT_EQ((std::set<int>{36, 38}), copied) << "the copy takes the marked rows";
  ASSERT_EQ(1u, written.size());
  const std::map<int, std::set<int>> expected = {{2, copied}};
  EXPECT_EQ(expected, NotesByTrackWithMidicsv(written[0])) << "the file holds what the copy took";
}

INSTANTIATE_TEST_SUITE_P(DrumViews, MarkedDrumRowsTest, ::testing::Values(int16_t(kDrumViewMode), int16_t(kWideDrumViewMode)));

// A range drawn anew in the drum pane, on a row or below the last row, ends the selection of
// marked rows: the map no longer selects by them and no row keeps its mark; the range is of
// whole panes again.
TEST_F(MarkedDrumRows, ARangeDrawnOnARowOrBelowTheRowsEndsTheMarkedRows) {
  const std::vector<Note> kit = {{161, 42, 40}, {321, 38, 40}, {481, 36, 40}};
  ShowThreeRowDrumList({42, 38, 36}, kit);
  SetSongEnd(40000);
  SelectCurrentTrackSlot();
  const int16_t x = int16_t(gTimelineFrame.originX + 300);
  ASSERT_GT(uint32_t(XToTime(x)), kit.back().tick + kit.back().duration) << "the drag starts on no note";
  const struct { const char* where; int16_t v; } kCases[] = {
      {"on the third row", int16_t(GetDrumRowRect(3).top + 1)},
      {"below the last row", int16_t(GetDrumRowRect(3).bottom + 40)},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.where);
    auto* m = reinterpret_cast<uint8_t*>(HandleData(TrackEntryView(gCurrentTrack).DrumData()));
    m[kDrumMapFlags] |= kDrumMapSelectsMarkedRows;
    m[kDrumMapNoteFlags + 38] |= kDrumNoteRowMarked;
    Drag({Point{c.v, x}, Point{c.v, int16_t(x + 40)}}, 0);
    m = reinterpret_cast<uint8_t*>(HandleData(TrackEntryView(gCurrentTrack).DrumData()));
    EXPECT_FALSE(m[kDrumMapFlags] & kDrumMapSelectsMarkedRows);
    EXPECT_EQ(0, CountNotesWithFlag(m, kDrumNoteRowMarkedBit));
    EXPECT_EQ(0, gFilterLowNote);
    EXPECT_EQ(127, gFilterHighNote);
    EXPECT_LT(gTimeSelection.start.tick, gTimeSelection.end.tick) << "the range is drawn";
  }
}

// The drum pane above a note pane whose track has a map that selects by marked rows too: each
// track is judged by its own pane, so the note pane's track gives every note of the range while
// the drum pane's gives its marked rows.
TEST_F(MarkedDrumRows, ADragOutOverADrumPaneAndANotePaneJudgesEachTrackByItsOwnPane) {
  ASSERT_NE(std::string(), zarin_test::CommandOutput("command -v midicsv")) << "midicsv is not installed";
  const std::vector<Note> kit = {{161, 42, 40}, {321, 38, 40}, {481, 36, 40}, {641, 42, 40}};
  ShowThreeRowDrumList({42, 38, 36}, kit);
  AddTrack(1, NoteRecords(kit));
  AddPane(1, 48);  // a note pane
  gEditorPanes[1].top = 200;
  LayoutEditorPanes();
  SelectPaneForDrawing(1);
  Handle map = NewHandleClear(kDrumMapMinimumSize);
  auto* m = reinterpret_cast<uint8_t*>(HandleData(map));
  m[kDrumMapFlags] = kDrumMapSelectsMarkedRows;
  m[kDrumMapNoteFlags + 36] = kDrumNoteRowMarked;
  TrackEntryView(gCurrentTrack).SetDrumData(map);
  SelectPaneForDrawing(0);
  SetSongEnd(40000);
  SelectCurrentTrackSlot();
  ShowWindow(gMainEditorRecord.window);
  SelectWindow(gMainEditorRecord.window);
  ASSERT_NO_FATAL_FAILURE(SelectWholePaneOfMarkedRows(kit, {38}, 3));
  zarin_test::TempFolder dropped;
  std::vector<std::string> written;
  ASSERT_NO_FATAL_FAILURE(DragOutAndCopy(dropped, &written, -1));
  ASSERT_EQ(1u, written.size()) << "one MIDI file for the two panes";
  const std::map<int, std::set<int>> expected = {{2, {38}}, {3, {36, 38, 42}}};
  EXPECT_EQ(expected, NotesByTrackWithMidicsv(written[0]));
}

TEST_F(SelectionTest, ARubberBandSelectsExactlyTheNotesInsideAsOneUndoableStep) {
  SetUpBand();
  // From just before the second note above it to just after the fourth below the fourth's row.
  Rect second = ExpectedNoteRect(kBandNotes[1], 0), fourth = ExpectedNoteRect(kBandNotes[3], 0);
  Point from{int16_t(second.top - 1), int16_t(second.left - 4)};
  Point to{int16_t(fourth.top + 1), int16_t(fourth.left + 2)};
  Drag({from, Point{int16_t(from.v + 5), int16_t(from.h + 30)}, to}, 0);
  EXPECT_EQ(gTimeSelection.start.tick, uint32_t(XToTime(from.h)));
  EXPECT_EQ(gTimeSelection.end.tick, uint32_t(XToTime(to.h)));
  EXPECT_EQ(gFilterHighNote, PitchAtY(from.v));
  EXPECT_EQ(gFilterLowNote, 60);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(IsSelected(i), i >= 1 && i <= 3) << i;
  EXPECT_TRUE(CanUndo());
  ASSERT_EQ(noErr, UndoLastEdit());
  SelectTrackNumber(0);
  for (int i = 0; i < 5; ++i) EXPECT_FALSE(IsSelected(i)) << i;
}

TEST_F(SelectionTest, ShiftExtendsABandAndCommandTogglesANote) {
  SetUpBand();
  Rect n0 = ExpectedNoteRect(kBandNotes[0], 0), n1 = ExpectedNoteRect(kBandNotes[1], 0);
  Drag({Point{int16_t(n0.top - 1), int16_t(n0.left - 2)}, Point{int16_t(n1.top + 1), int16_t(n1.left + 2)}}, 0);
  EXPECT_TRUE(IsSelected(0));
  EXPECT_TRUE(IsSelected(1));
  // A shift band elsewhere keeps the first.
  Rect n3 = ExpectedNoteRect(kBandNotes[3], 0), n4 = ExpectedNoteRect(kBandNotes[4], 0);
  Drag({Point{int16_t(n3.top - 1), int16_t(n3.left - 2)}, Point{int16_t(n4.top + 1), int16_t(n4.left + 2)}}, shiftKey);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(IsSelected(i), i != 2) << i;
  // Command on a note toggles it alone, undoably.
  Drag({Inside(kBandNotes[3])}, cmdKey);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(IsSelected(i), i != 2 && i != 3) << i;
  ASSERT_EQ(noErr, UndoLastEdit());
  EXPECT_TRUE(IsSelected(3));
  // A plain band replaces the selection.
  Drag({Point{int16_t(n0.top - 1), int16_t(n0.left - 2)}, Point{int16_t(n0.top + 1), int16_t(n0.left + 2)}}, 0);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(IsSelected(i), i == 0) << i;
}

TEST_F(SelectionTest, ACommandDragKeepsTheUnionOfBothRangesAndPitchRanges) {
  SetUpBand();
  Rect n0 = ExpectedNoteRect(kBandNotes[0], 0), n4 = ExpectedNoteRect(kBandNotes[4], 0);
  Drag({Point{int16_t(n0.top - 1), int16_t(n0.left - 2)}, Point{int16_t(n0.top + 1), int16_t(n0.right + 2)}}, 0);
  uint32_t firstStart = gTimeSelection.start.tick;
  uint8_t firstHigh = gFilterHighNote;
  Drag({Point{int16_t(n4.top - 1), int16_t(n4.left - 2)}, Point{int16_t(n4.top + 1), int16_t(n4.right + 2)}}, cmdKey);
  EXPECT_EQ(gTimeSelection.start.tick, firstStart);
  EXPECT_EQ(gTimeSelection.end.tick, uint32_t(XToTime(n4.right + 2)));
  EXPECT_EQ(gFilterHighNote, firstHigh);
  EXPECT_EQ(gFilterLowNote, 55);
  EXPECT_TRUE(IsSelected(0));
  EXPECT_TRUE(IsSelected(4));
}

TEST_F(SelectionTest, ARangeDragOverPanesSelectsThemAndTheTimeTheMappingGives) {
  SetUpTwoPanes();
  int16_t v0 = v0_, v1 = v1_;
  Drag({Point{v0, 100}, Point{v1, 250}}, 0);
  EXPECT_EQ(gTimeSelection.start.tick, uint32_t(XToTime(100)));
  EXPECT_EQ(gTimeSelection.end.tick, uint32_t(XToTime(250)));
  EXPECT_EQ(gPaneVisitMask, 3u);
  EXPECT_EQ(gFilterLowNote, 0);
  EXPECT_EQ(gFilterHighNote, 127);
  // Dragged leftwards the range is ordered.
  Drag({Point{v0, 300}, Point{v0, 120}}, 0);
  EXPECT_EQ(gTimeSelection.start.tick, uint32_t(XToTime(120)));
  EXPECT_EQ(gTimeSelection.end.tick, uint32_t(XToTime(300)));
  EXPECT_EQ(gPaneVisitMask, 1u);
}

// Shift with option puts both ends of a pane drag on the grid steps of their bars (an eighth
// grid, in 4/4 and in 6/8); a plain drag keeps the exact ticks. The event list, which shows
// the range, is redrawn as well.
TEST_F(SelectionTest, AShiftOptionDragSelectsWholeGridSteps) {
  struct Case { int32_t numerator, denominator; uint32_t modifiers; bool snapped; };
  const Case cases[] = {{4, 4, shiftKey | optionKey, true}, {6, 8, shiftKey | optionKey, true}, {6, 8, 0, false}};
  SetUpTwoPanes();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.numerator << "/" << c.denominator << " modifiers " << c.modifiers);
    UseTimebase(480, c.numerator, c.denominator);
    gNoteValueState.gridValue = 240;
    const int16_t from = 103, to = 257;
    auto offsetInBar = [](uint32_t tick) {
      int32_t bar = 0, offset = 0;
      TickToBarAndOffset(int32_t(tick), &bar, &offset);
      return offset;
    };
    ASSERT_NE(offsetInBar(uint32_t(XToTime(from))) % 240, 0) << "the fixture's ticks lie off the grid";
    ASSERT_NE(offsetInBar(uint32_t(XToTime(to))) % 240, 0);
    SetTimeRange(1, 1);
    const uint32_t listRedraws = gRedrawRequests[kEventListKind];
    Drag({Point{v0_, from}, Point{v0_, 180}, Point{v0_, to}}, c.modifiers);
    EXPECT_GT(gRedrawRequests[kEventListKind], listRedraws);
    if (c.snapped) {
      EXPECT_EQ(offsetInBar(gTimeSelection.start.tick) % 240, 0) << gTimeSelection.start.tick;
      EXPECT_EQ(offsetInBar(gTimeSelection.end.tick) % 240, 0) << gTimeSelection.end.tick;
      EXPECT_LE(std::abs(int32_t(gTimeSelection.start.tick) - XToTime(from)), 120);
      EXPECT_LE(std::abs(int32_t(gTimeSelection.end.tick) - XToTime(to)), 120);
    } else {
      EXPECT_EQ(gTimeSelection.start.tick, uint32_t(XToTime(from)));
      EXPECT_EQ(gTimeSelection.end.tick, uint32_t(XToTime(to)));
    }
  }
  ResetNoteValues();
}

// The tracks of the panes a drag selects become the track selection (so that the notes
// selected in them show as selected): a drag over both panes selects both tracks, a plain
// drag in one keeps only its track, shift adds the other's again.
TEST_F(SelectionTest, ARangeDragMakesTheSelectedPanesTracksTheTrackSelection) {
  SetUpTwoPanes();
  ClearTrackSelectionMask();
  RecomputeSelectionBounds(gTrackSelection, false);
  Drag({Point{v0_, 100}, Point{v1_, 250}}, 0);
  EXPECT_TRUE(IsTrackSlotSelected(0));
  EXPECT_TRUE(IsTrackSlotSelected(1));
  Drag({Point{v1_, 300}, Point{v1_, 120}}, 0);
  EXPECT_FALSE(IsTrackSlotSelected(0));
  EXPECT_TRUE(IsTrackSlotSelected(1));
  EXPECT_TRUE(IsSlotInSelection(gTrackSelection, 1));
  Drag({Point{v0_, 300}, Point{v0_, 320}}, shiftKey);
  EXPECT_TRUE(IsTrackSlotSelected(0));
  EXPECT_TRUE(IsTrackSlotSelected(1));
  EXPECT_TRUE(IsSlotInSelection(gTrackSelection, 0));
}

TEST_F(SelectionTest, AutoscrollSpeedsUpMovesTheViewAndStopsAtTheSongsBounds) {
  AddTrack(0, NoteRecords(kBandNotes));
  AddPane(0, 48);
  for (int16_t level : {0, 5}) {
    SCOPED_TRACE(testing::Message() << "zoom " << level);
    gZoomLevel = level;
    gTimelineLeftTick = 1;
    int32_t step = kAutoscrollStepPixels << level;
    SetSongEnd(uint32_t(1 + 5 * step + step / 2));
    SelectionTracker t;
    t.anchorTick = 1;
    gSelectionTracker = &t;
    int16_t right = int16_t(GetMainWindowRight() - kAutoscrollRightInset);
    double expected = kAutoscrollStartInterval;
    for (int i = 0; i < 6; ++i) {
      EXPECT_EQ(AutoscrollSelectionAt(int16_t(right + 30)), 1) << i;
      expected = std::max(kAutoscrollFloorInterval, expected / kAutoscrollSpeedUp);
      EXPECT_NEAR(t.interval, expected, 1e-12);
    }
    // The last step stopped at the song's end, and the view goes no further.
    EXPECT_EQ(gTimelineLeftTick, int32_t(1 + 5 * step + step / 2));
    EXPECT_EQ(AutoscrollSelectionAt(int16_t(right + 30)), 0);
    EXPECT_EQ(gTimelineLeftTick, int32_t(1 + 5 * step + step / 2));
    EXPECT_EQ(gTimeSelection.end.tick, uint32_t(XToTime(right)));
    // Inside again: no scrolling, the interval starts over.
    EXPECT_EQ(AutoscrollSelectionAt(200), 0);
    EXPECT_DOUBLE_EQ(t.interval, kAutoscrollStartInterval);
    // Left: back to the song's start and not before it.
    int steps = 0;
    while (AutoscrollSelectionAt(int16_t(gTimelineFrame.originX - 5)) != 0) ++steps;
    EXPECT_EQ(gTimelineLeftTick, 1);
    EXPECT_EQ(steps, 6);
    EXPECT_EQ(gTimeSelection.start.tick, 1u);
    gSelectionTracker = nullptr;
  }
}

TEST_F(SelectionTest, TheAutoscrollIntervalKeepsFiringAtItsFloor) {
  AddTrack(0, NoteRecords(kBandNotes));
  AddPane(0, 48);
  SetSongEnd(1u << 30);
  SelectionTracker t;
  gSelectionTracker = &t;
  int16_t right = int16_t(GetMainWindowRight() - kAutoscrollRightInset);
  std::vector<double> seen;
  for (int i = 0; i < 40; ++i) {
    EXPECT_EQ(AutoscrollSelectionAt(int16_t(right + 1)), 1) << i;
    seen.push_back(t.interval);
  }
  EXPECT_NEAR(seen[0], 2.0 / 9, 1e-12);
  EXPECT_NEAR(seen[1], 4.0 / 27, 1e-12);
  EXPECT_DOUBLE_EQ(seen.back(), kAutoscrollFloorInterval);
  gSelectionTracker = nullptr;
}

// Lets the button go once the view has scrolled, or at the deadline should it never.
struct Release {
  Point where;
  EventTime deadline;
  bool posted = false;
};

void ReleaseOnceScrolled(EventLoopTimerRef, void* data) {
  auto* release = static_cast<Release*>(data);
  if (release->posted || (gTimelineLeftTick <= 1 && GetCurrentEventTime() < release->deadline)) return;
  PostHostMouseEvent(kEventMouseUp, release->where, 1, 0);
  release->posted = true;
}

TEST_F(SelectionTest, HoldingThePointerRightOfTheWindowScrollsWhileTracking) {
  AddTrack(0, NoteRecords(kBandNotes));
  AddPane(0, 48);
  SetSongEnd(100000);
  int16_t v = int16_t(gEditorPanes[0].top + 20);
  Point outside = Global(Point{v, int16_t(GetMainWindowRight() + 10)});
  ASSERT_EQ(noErr, PostHostMouseEvent(kEventMouseDown, Global(Point{v, 100}), 1, 0));
  ASSERT_EQ(noErr, PostHostMouseEvent(kEventMouseMoved, outside, 1, 0));
  Release release{outside, GetCurrentEventTime() + 20};
  EventLoopTimerRef timer = nullptr;
  ASSERT_EQ(noErr, InstallEventLoopTimer(GetMainEventLoop(), 0.3, 0.05, ReleaseOnceScrolled, &release, &timer));
  gLastMousePoint = Point{v, 100};
  uint32_t anchor = uint32_t(XToTime(100));
  TrackEditorSelection(0, false);
  RemoveEventLoopTimer(timer);
  EXPECT_GT(gTimelineLeftTick, 1);
  EXPECT_EQ(gTimeSelection.start.tick, anchor);
  EXPECT_EQ(gTimeSelection.end.tick, uint32_t(XToTime(GetMainWindowRight() - kAutoscrollRightInset)));
  EXPECT_EQ(gSelectionTracker, nullptr);
}

// What the range move was asked to do.
struct RangeMove {
  int calls = 0;
  int16_t source = -1, target = -1;
  uint32_t start = 0, length = 0, newStart = 0;
  bool copy = false;
};
RangeMove gRangeMove;

int16_t RecordRangeMove(int16_t source, int16_t target, uint32_t start, uint32_t length, uint32_t newStart,
                        bool copy) {
  gRangeMove = {gRangeMove.calls + 1, source, target, start, length, newStart, copy};
  return noErr;
}

// The flavours of every item of a drag as it enters the editor.
std::vector<std::vector<uint8_t>> gPromises;
OSErr RecordPromises(DragTrackingMessage message, WindowRef, void*, DragRef drag) {
  if (message != kDragTrackingEnterWindow) return noErr;
  gPromises.clear();
  UInt16 items = 0;
  CountDragItems(drag, &items);
  for (UInt16 i = 1; i <= items; ++i) {
    DragItemRef item = 0;
    GetDragItemReferenceNumber(drag, i, &item);
    std::vector<uint8_t> promise(kPromiseBytes);
    Size size = kPromiseBytes;
    GetFlavorData(drag, item, kPromisedFileFlavor, promise.data(), &size, 0);
    Size empty = -1;
    GetFlavorDataSize(drag, item, kPromisedFileSpecFlavor, &empty);
    promise.push_back(uint8_t(empty));
    gPromises.push_back(promise);
  }
  return noErr;
}

class SelectionDragTest : public SelectionTest {
 protected:
  void SetUp() override {
    SelectionTest::SetUp();
    ShowWindow(gMainEditorRecord.window);  // where the drag finds it
    SetUpTwoPanes();
    Drag({Point{v0_, 100}, Point{v0_, 300}}, 0);  // the range over the first pane
    gRangeMove = RangeMove();
    gPromises.clear();
  }
};

TEST_F(SelectionDragTest, ADropOnAnotherTrackLaterMovesTheRangeThere) {
  gSelectionHooks.trackRangeClipboardOp = RecordRangeMove;
  uint32_t start = gTimeSelection.start.tick, length = gTimeSelection.end.tick - start;
  ASSERT_EQ(noErr, InstallTrackingHandler(RecordPromises, gMainEditorRecord.window, nullptr));
  Drag({Point{v0_, 200}, Point{v1_, 220}, Point{v1_, 240}}, 0);
  RemoveTrackingHandler(RecordPromises, gMainEditorRecord.window);
  EXPECT_EQ(gRangeMove.calls, 1);
  EXPECT_EQ(gRangeMove.source, 0);
  EXPECT_EQ(gRangeMove.target, 1);
  EXPECT_EQ(gRangeMove.start, start);
  EXPECT_EQ(gRangeMove.length, length);
  // The editor's drag carries promised files, so the new start lands on the grid.
  uint32_t dropped = start + uint32_t(XToTime(240) - XToTime(200));
  EXPECT_EQ(gRangeMove.newStart, uint32_t(SnapTimeToGrid(int32_t(dropped), 0, true, true, nullptr)));
  EXPECT_EQ(gTimeSelection.start.tick, gRangeMove.newStart);
  EXPECT_EQ(gTimeSelection.end.tick, gRangeMove.newStart + length);
  EXPECT_EQ(gPaneVisitMask, 2u);
  // While the drag went on, the readout followed the snapped time it pointed at, with pitch 60.
  EXPECT_EQ(gReadoutLastValue, 60);
  EXPECT_EQ(uint32_t(gReadoutLastTime), gRangeMove.newStart);
  // One promised MIDI file for the selected MIDI pane, with its empty file flavour.
  std::vector<uint8_t> midi = {'M', 'i', 'd', 'i', 'V', 'O', 'Z', 'u', 0, 0, 'f', 's', 's', 'P', 0};
  EXPECT_EQ(gPromises, std::vector<std::vector<uint8_t>>{midi});
}

// A frozen track's events stay where its rendered audio has them: its selection is not
// dragged, and a selection dropped on its pane is refused. The range stays where it is and the
// readout says why.
TEST_F(SelectionDragTest, NothingIsDraggedFromOrDroppedOntoAFrozenTrack) {
  gSelectionHooks.trackRangeClipboardOp = RecordRangeMove;
  const TimeSelection before = gTimeSelection;
  for (int16_t frozenPane : {0, 1}) {
    SCOPED_TRACE(frozenPane == 0 ? "frozen source" : "frozen target");
    gRangeMove = RangeMove();
    gReadoutLastEnd = 0;
    SetTimeRange(before.start.tick, before.end.tick);
    gPaneVisitMask = 1;
    SelectPaneForDrawing(frozenPane);
    gCurrentTrack[kTrackOutputFlags] |= kTrackOutputSecondRegions;
    SelectPaneForDrawing(0);
    Drag({Point{v0_, 200}, Point{v1_, 220}, Point{v1_, 240}}, 0);
    SelectPaneForDrawing(frozenPane);
    gCurrentTrack[kTrackOutputFlags] &= uint8_t(~kTrackOutputSecondRegions);
    EXPECT_EQ(gRangeMove.calls, 0);
    EXPECT_EQ(gReadoutLastEnd, kReadoutFrozen);
    EXPECT_EQ(gTimeSelection.start.tick, before.start.tick);
    EXPECT_EQ(gTimeSelection.end.tick, before.end.tick);
    EXPECT_EQ(gPaneVisitMask, 1u);
  }
}

// Whether the drop target was shown while the drag was over the second pane, and how many
// steps of the drag were.
bool gTargetShownOverSecondPane = false;
int gStepsOverSecondPane = 0;
int16_t gSecondPaneV = 0;
OSErr SeeTargetOverSecondPane(DragTrackingMessage message, WindowRef window, void*, DragRef drag) {
  Point mouse{};
  if (message != kDragTrackingInWindow || GetDragMouse(drag, &mouse, nullptr) != noErr) return noErr;
  QDGlobalToLocalPoint(GetWindowPort(window), &mouse);
  if (FindEditorPaneAt(mouse.v) != FindEditorPaneAt(gSecondPaneV)) return noErr;
  ++gStepsOverSecondPane;
  gTargetShownOverSecondPane |= IsDragHiliteShown(drag) != 0;
  return noErr;
}

// The program's drag handler shows the pane under the editor's own drag as its target, but
// not the pane of a frozen track, which refuses the drop.
TEST_F(SelectionDragTest, AFrozenTracksPaneIsNotShownAsTheDropTarget) {
  gSelectionHooks.trackRangeClipboardOp = RecordRangeMove;
  const TimeSelection before = gTimeSelection;
  gSecondPaneV = v1_;
  ASSERT_EQ(noErr, InstallTrackingHandler(TrackDragInWindow, nullptr, &gWindowDragState));
  ASSERT_EQ(noErr, InstallTrackingHandler(SeeTargetOverSecondPane, gMainEditorRecord.window, nullptr));
  for (bool frozen : {false, true}) {
    SCOPED_TRACE(frozen ? "frozen target" : "plain target");
    SetTimeRange(before.start.tick, before.end.tick);
    gPaneVisitMask = 1;
    gRangeMove = RangeMove();
    gTargetShownOverSecondPane = false;
    gStepsOverSecondPane = 0;
    SelectPaneForDrawing(1);
    if (frozen) gCurrentTrack[kTrackOutputFlags] |= kTrackOutputSecondRegions;
    SelectPaneForDrawing(0);
    Drag({Point{v0_, 200}, Point{v1_, 220}, Point{v1_, 240}, Point{v1_, 250}}, 0);
    SelectPaneForDrawing(1);
    gCurrentTrack[kTrackOutputFlags] &= uint8_t(~kTrackOutputSecondRegions);
    SelectPaneForDrawing(0);
    ASSERT_GT(gStepsOverSecondPane, 0) << "the drag never crossed the second pane";
    EXPECT_EQ(!frozen, gTargetShownOverSecondPane);
    EXPECT_EQ(frozen ? 0 : 1, gRangeMove.calls);
  }
  RemoveTrackingHandler(SeeTargetOverSecondPane, gMainEditorRecord.window);
  RemoveTrackingHandler(TrackDragInWindow, nullptr);
  StopDragScrollTimer(&gWindowDragState.scroll);
}

// The panes of the tempo, the master and an instrument show no track: a selection dropped on
// one moves in time on its own track.
TEST_F(SelectionDragTest, ADropOnAPaneOfNoTrackKeepsTheTrack) {
  gSelectionHooks.trackRangeClipboardOp = RecordRangeMove;
  const TimeSelection before = gTimeSelection;
  for (int8_t kind : {kPaneKindSpecial1, kPaneKindSpecial2, kPaneKindPluginBase}) {
    SCOPED_TRACE(int(kind));
    gRangeMove = RangeMove();
    SetTimeRange(before.start.tick, before.end.tick);
    gPaneVisitMask = 1;
    gEditorPanes[1].kind = kind;
    SelectPaneForDrawing(0);
    Drag({Point{v0_, 200}, Point{v1_, 220}, Point{v1_, 240}}, 0);
    gEditorPanes[1].kind = 0;
    EXPECT_EQ(gRangeMove.calls, 1);
    EXPECT_EQ(gRangeMove.source, 0);
    EXPECT_EQ(gRangeMove.target, 0);
    EXPECT_EQ(gPaneVisitMask, 1u);
  }
}

// The Option key alone makes the drop a copy; with Control as well it moves.
TEST_F(SelectionDragTest, OptionAloneCopiesTheDroppedRange) {
  gSelectionHooks.trackRangeClipboardOp = RecordRangeMove;
  const std::pair<uint32_t, bool> cases[] = {
      {0, false}, {optionKey, true}, {optionKey | controlKey, false}};
  TimeSelection range = gTimeSelection;
  for (const auto& [modifiers, copy] : cases) {
    SetTimeRange(range.start.tick, range.end.tick);
    gPaneVisitMask = 1;
    SelectPaneForDrawing(0);
    gRangeMove = RangeMove();
    Drag({Point{v0_, 200}, Point{v1_, 220}, Point{v1_, 240}}, modifiers);
    EXPECT_EQ(gRangeMove.calls, 1) << modifiers;
    EXPECT_EQ(gRangeMove.copy, copy) << modifiers;
  }
}

TEST_F(SelectionDragTest, WithoutSnapTheDropKeepsThePointersMove) {
  gSelectionHooks.trackRangeClipboardOp = RecordRangeMove;
  gSnapSwitch = 0;
  uint32_t start = gTimeSelection.start.tick;
  Drag({Point{v0_, 200}, Point{v1_, 220}, Point{v1_, 241}}, 0);
  gSnapSwitch = 1;
  EXPECT_EQ(gRangeMove.calls, 1);
  EXPECT_EQ(gRangeMove.newStart, start + uint32_t(XToTime(241) - XToTime(200)));
}

TEST(DragFlavorTest, DropTimingByFlavourSwitchAndSnap) {
  struct Case { bool switchOn; int16_t snap; FlavorType flavor; bool byPosition; };
  const Case cases[] = {{false, 0, kEditorSelectionFlavor, true}, {false, 1, kEditorSelectionFlavor, false},
                        {false, 0, kPromisedFileFlavor, false},   {false, 0, FourCC("TEXT"), false},
                        {true, 1, kEditorSelectionFlavor, true},  {true, 1, FourCC("TEXT"), true},
                        {true, 0, kPromisedFileFlavor, false}};
  int16_t savedSnap = gSnapSwitch;
  for (const Case& c : cases) {
    gSelectionHooks.isDropTimingSwitchOn = nullptr;
    if (c.switchOn) gSelectionHooks.isDropTimingSwitchOn = [] { return true; };
    gSnapSwitch = c.snap;
    EXPECT_EQ(AcceptsDragFlavor(c.flavor), c.byPosition) << c.switchOn << " " << c.snap << " " << c.flavor;
  }
  gSelectionHooks.isDropTimingSwitchOn = nullptr;
  gSnapSwitch = savedSnap;
}

TEST_F(SelectionDragTest, ADropAtTheSameTimeOnTheSameTrackChangesNothing) {
  gSelectionHooks.trackRangeClipboardOp = RecordRangeMove;
  TimeSelection before = gTimeSelection;
  Drag({Point{v0_, 200}, Point{int16_t(v0_ + 10), 200}}, 0);
  EXPECT_EQ(gRangeMove.calls, 0);
  EXPECT_EQ(gTimeSelection.start.tick, before.start.tick);
  EXPECT_EQ(gTimeSelection.end.tick, before.end.tick);
  gLastMousePoint = Point{v0_, 200};
  EXPECT_EQ(dragNotAcceptedErr, [&] {
    PostHostMouseEvent(kEventMouseDown, Global(Point{v0_, 200}), 1, 0);
    PostHostMouseEvent(kEventMouseMoved, Global(Point{int16_t(v0_ + 10), 200}), 1, 0);
    PostHostMouseEvent(kEventMouseUp, Global(Point{int16_t(v0_ + 10), 200}), 1, 0);
    return DragSelectionOut();
  }());
}

TEST_F(SelectionDragTest, TheSelectionStaysWhenTheSettingsKeepItInOrTheMouseDoesNotMove) {
  gSelectionHooks.trackRangeClipboardOp = RecordRangeMove;
  gLastMousePoint = Point{v0_, 200};
  PostHostMouseEvent(kEventMouseDown, Global(gLastMousePoint), 1, 0);
  PostHostMouseEvent(kEventMouseUp, Global(gLastMousePoint), 1, 0);
  EXPECT_EQ(userCanceledErr, DragSelectionOut());
  FlushEvents(everyEvent, 0);
  gEditorDragSettings = 0;
  EXPECT_EQ(-4, DragSelectionOut());
  // Without the setting a click inside the selection makes a new range.
  Drag({Point{v0_, 200}, Point{v0_, 250}}, 0);
  EXPECT_EQ(gTimeSelection.start.tick, uint32_t(XToTime(200)));
  EXPECT_EQ(gRangeMove.calls, 0);
}

TEST_F(SelectionDragTest, WithoutTheRangeMoveADropIsNotAccepted) {
  TimeSelection before = gTimeSelection;
  Drag({Point{v0_, 200}, Point{v1_, 260}}, 0);
  EXPECT_EQ(gTimeSelection.start.tick, before.start.tick);
  EXPECT_EQ(gPaneVisitMask, 1u);
}

}  // namespace
}  // namespace editors_test
