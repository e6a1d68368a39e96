// Editing with the mouse in the main editor: the note value and grid (keys, tuplets, odd
// resolutions), snapping with swing in 4/4 and 6/8, the pencil adding exactly the note that
// the axis, the rows and the grid give at every zoom and erasing the note under the point,
// each click one undo step, and the click dispatch by tool, modifier keys and tool-bar cell.
#include <algorithm>
#include <array>
#include <cstring>
#include <set>
#include <string>
#include <tuple>

#include "application/app/program_hooks.h"
#include "editors/note_drawing/note_boxes.h"
#include "editors/note_entry/editor_clicks.h"
#include "editors/rulers/bar_ruler.h"
#include "editors/note_entry/grid_snapping.h"
#include "editors/note_entry/keyboard_audition.h"
#include "sequencer/midi/arpeggiator/arp_slots.h"
#include "editors/note_entry/note_audition.h"
#include "editors/note_entry/note_painting.h"
#include "editors/note_entry/note_pencil.h"
#include "editors/note_entry/note_readout.h"
#include "editors/note_entry/pane_adding.h"
#include "platform/controls/controls.h"
#include "platform/system/sys_beep.h"
#include "editors/note_entry/note_values.h"
#include "editors/panes/pane_stack.h"
#include "song/model/track_drum_map.h"
#include "editors/panes/drum_list_names.h"
#include "editors/panes/drum_list_width.h"
#include "editors/timeline/timeline_axis.h"
#include "editors/views/view_modes.h"
#include "platform/events/host_input.h"
#include "platform/quickdraw/ports.h"
#include "platform/windows/windows.h"
#include "platform/system/host_time.h"
#include "platform/system/quickdraw_random.h"
#include "platform/events/key_codes.h"
#include "base/arithmetic.h"
#include "toolkit/drawing/row_metrics.h"
#include "toolkit/windows/editor_panes.h"
#include "toolkit/windows/pane_table.h"
#include "toolkit/windows/window_clicks.h"
#include "song/conductor/conductor_map.h"
#include "song/documents/document_hooks.h"
#include "song/conductor/timebase.h"
#include "song/events/seq_event.h"
#include "song/events/time_selection.h"
#include "song/model/song_layout.h"
#include "song/undo/undo_exchange.h"
#include "platform/memory/byte_order.h"
#include "platform/timing/time_manager.h"
#include "sequencer/clock/note_off_queue.h"
#include "sequencer/clock/sequencer_clock.h"
#include "sequencer/clock/tick_scheduler.h"
#include "sequencer/clock/transport_clock.h"
#include "sequencer/transport/transport_engine.h"
#include "sequencer/midi/realtime_processors.h"
#include "song/instruments/driver_procs.h"
#include "tests/editors/heard_output.h"
#include "performance/scales/scale_walker.h"
#include "song/model/track_settings.h"
#include "tests/editors/pane_fixture.h"
#include "tests/song/undo/undo_fixture.h"

namespace {

using editors_test::Note;
using editors_test::EditorWindowPixels;
using editors_test::NoteRecords;

using editors_test::UseTimebase;
using heard_test::gHeard;
using heard_test::HearMessage;
using heard_test::kHearProc;

// The value of a mask computed here from the note lengths: whole >> k summed, x 3/2 dotted,
// x 2/3, 2/5, 2/7 by the tuplet, rounded to the nearest tick.
int32_t Expected(int32_t resolution, uint32_t mask) {
  double sum = 0;
  for (int k = 0; k <= 6; ++k)
    if (mask & (1u << k)) sum += (4 * resolution) >> k;
  double factor = (mask & kDottedBit) ? 1.5 : (mask & kSeptupletBit) ? 2.0 / 7 : (mask & kQuintupletBit) ? 0.4
                                                                           : (mask & kTripletBit) ? 2.0 / 3 : 1.0;
  int32_t v = int32_t(sum * factor + 0.5);
  return v > 0 ? v : 1;
}

class NoteEntryTest : public editors_test::PaneDrawingTest {
 protected:
  void SetUp() override {
    PaneDrawingTest::SetUp();
    InstallProgramHooks();
    ASSERT_EQ(noErr, AllocateUndoRing(8));
    ResetUndoHistory();
    gEditorClickRoutes = EditorClickRoutes();
    gNoteTool = gLaneTool = kArrowTool;
    gClickInRuler = 0;
  }
  void TearDown() override {
    UseTimebase(kDefaultTicksPerQuarter, 4, 4);
    SetWindowClickProc(kMainEditorWindowKind, nullptr);
    PaneDrawingTest::TearDown();
  }
  // One track (number 1) with notes in one pane at the top of the note range. The song keeps
  // its panes, as the program's song does once an edit has saved them.
  void OnePane(const std::vector<Note>& notes) {
    AddTrack(1, NoteRecords(notes));
    AddPane(1, 0);
    SelectPaneForDrawing(0);
    ASSERT_EQ(noErr, SaveWindowTable());
  }
  std::string ListBytes() {
    Handle list = GetCurrentTrackEventList();
    return list ? std::string(HandleData(list), size_t(GetHandleSize(list))) : std::string();
  }
  // The notes of the current track as (tick, pitch, duration) text.
  std::string Notes() {
    std::string out;
    Handle list = GetCurrentTrackEventList();
    auto* p = reinterpret_cast<uint8_t*>(HandleData(list));
    for (; SeqEventTime(p) != 0; p += GetSeqEventLength(p))
      out += std::to_string(SeqEventTime(p)) + "/" + std::to_string(p[kEventData1]) + "/" +
             std::to_string(GetNoteDuration(p)) + " ";
    return out;
  }
  // The window x of a tick plus dx pixels, and the y inside pitch's row.
  static Point At(int32_t tick, int32_t pitch, int32_t dx = 0) {
    int32_t x = gTimelineFrame.originX + int32_t((int64_t(tick) - gTimelineLeftTick) >> gZoomLevel) + dx;
    return Point{int16_t(PitchRowY(pitch) + 1), int16_t(x)};
  }
  int32_t ClickEditor(Point where, uint16_t modifiers = 0) {
    EventRecord event{};
    event.what = mouseDown;
    event.modifiers = modifiers;
    return RunWindowClickProc(&gMainEditorRecord, where, &event);
  }
};

TEST_F(NoteEntryTest, NoteValuesFromMasksAtOddResolutions) {
  const uint32_t masks[] = {0x04, 0x04 | kTripletBit, 0x04 | kQuintupletBit, 0x04 | kSeptupletBit,
                            0x08 | kDottedBit, 0x10 | kTripletBit, 0x01 | 0x04, 0x40, 0x40 | kSeptupletBit};
  for (int32_t resolution : {384, 97, 960, 1}) {
    UseTimebase(resolution, 4, 4);
    for (uint32_t mask : masks)
      EXPECT_EQ(Expected(resolution, mask), NoteValueOfMask(mask)) << resolution << " mask " << std::hex << mask;
  }
  UseTimebase(384, 4, 4);
  EXPECT_EQ(154, NoteValueOfMask(0x04 | kQuintupletBit));
  EXPECT_EQ(110, NoteValueOfMask(0x04 | kSeptupletBit));
  EXPECT_EQ(288, NoteValueOfMask(0x08 | kDottedBit));
}

TEST_F(NoteEntryTest, KeysShiftTupletsAndTheDotThatLastsUntilANoteIsEntered) {
  UseTimebase(384, 4, 4);
  gCurrentViewMode = 0;
  EXPECT_EQ(384, GetSnapGrid());
  SetNoteValueBitKeeping(0, kNoteValueField, false);  // '1'
  SetNoteValueBitKeeping(2, kNoteValueField, true);   // shift '4'
  RecomputeNoteValue(kNoteValueField);
  EXPECT_EQ(5 * 384, gNoteValueState.noteValue);
  NoteValueKey(2);
  EXPECT_EQ(384, gNoteValueState.noteValue);
  ToggleTupletBitFor(kTupletTriplet, false);
  EXPECT_EQ(256, gNoteValueState.noteValue);
  ToggleTupletBitFor(kTupletDotted, false);  // the dot replaces the triplet
  EXPECT_EQ(576, gNoteValueState.noteValue);
  NoteValueKey(3);  // another value keeps the dot
  EXPECT_EQ(288, gNoteValueState.noteValue);
  NoteWasEntered();
  NoteValueKey(3);  // after a note the plain choice drops it
  EXPECT_EQ(192, gNoteValueState.noteValue);

  // A grid equal to the note value is stored as 0 and follows the note value.
  ToggleTupletBitFor(kTupletTriplet, true);
  EXPECT_EQ(128, gNoteValueState.gridValue);
  EXPECT_EQ(128, GetSnapGrid());
  ToggleTupletBitFor(kTupletTriplet, true);
  EXPECT_EQ(0, gNoteValueState.gridValue);
  NoteValueKey(4);
  EXPECT_EQ(96, GetSnapGrid());

  // Outside the note, drum and audio views the keys and buttons change nothing.
  gCurrentViewMode = 3;
  NoteValueKey(0);
  ToggleTupletBitFor(kTupletTriplet, false);
  EXPECT_EQ(96, gNoteValueState.noteValue);
}

TEST_F(NoteEntryTest, NearestNoteLengthIndexAndPopUpIndexes) {
  UseTimebase(960, 4, 4);
  EXPECT_EQ(6, NearestNoteLengthIndex(960));  // the quarter entry
  EXPECT_EQ(7, NearestNoteLengthIndex(gNoteValueTicks[6] - (gNoteValueTicks[6] - gNoteValueTicks[7]) / 2));  // tie: shorter
  EXPECT_EQ(6, NearestNoteLengthIndex(gNoteValueTicks[6] - 1));
  EXPECT_EQ(0, NearestNoteLengthIndex(gWholeNoteTicks * 2));
  EXPECT_EQ(0, NearestNoteLengthIndex(1));
  gNoteValueState.noteValue = 0;
  SyncNoteValueIndexes();
  EXPECT_EQ(960, gNoteValueState.noteValue);
  EXPECT_EQ(2, gNoteValueState.noteIndex);
  gNoteValueState.noteValue = 5;
  SyncNoteValueIndexes();
  EXPECT_EQ(6, gNoteValueState.noteIndex);
  EXPECT_EQ(4, gNoteValueState.gridIndex);
}

TEST_F(NoteEntryTest, SnappingWithSwingIn44And68) {
  struct Case {
    int32_t resolution, numerator, denominator, grid, swing, offset;  // offset from bar 2's start
    int32_t expected;  // offset from bar 2's start
  };
  const Case cases[] = {
      {384, 4, 4, 96, 50, 100, 96},          // sixteenths, no swing
      {384, 4, 4, 96, 66, 100, 96 + 31},     // odd sixteenth 0.32 late (30.72 rounded)
      {384, 4, 4, 96, 66, 190, 192},         // even sixteenth unchanged
      {384, 4, 4, 128, 66, 130, 128},        // an eighth triplet grid ignores swing
      {384, 4, 4, 384, 66, 390, 384},        // a quarter grid ignores swing
      {960, 6, 8, 960, 50, 2400, 2880},      // 6/8: quarters count from each bar line
      {960, 6, 8, 960, 50, 2300, 1920},
      {97, 6, 8, 97, 50, 250, 288},          // 6/8 at 97: bar of 6 x 48 ticks; not past its end
      {97, 6, 8, 97, 50, 200, 194},
      {97, 4, 4, 24, 50, 37, 48},
      {97, 4, 4, 24, 75, 30, 24 + 12},
  };
  for (const Case& c : cases) {
    UseTimebase(c.resolution, c.numerator, c.denominator);
    SetSwingPercent(uint8_t(c.swing));
    int32_t bar2 = BarToTick(1);
    EXPECT_EQ(bar2 + c.expected, SnapTimeToGrid(bar2 + c.offset, c.grid, true, true, nullptr))
        << c.resolution << " " << c.numerator << "/" << c.denominator << " grid " << c.grid << " at " << c.offset;
  }
  UseTimebase(384, 4, 4);
  gGridOriginTick = 500;
  EXPECT_EQ(501, SnapTimeToGrid(10, 96, true, true, nullptr));  // before the origin: tick 1 past it
  gGridOriginTick = 0;
  EXPECT_EQ(1, SnapTimeToGrid(-40, 96, true, true, nullptr));
  EXPECT_EQ(77, SnapTimeToGrid(77, 96, false, true, nullptr));
  EXPECT_EQ(77, QuantizeToGrid(77, 0, true, 50, nullptr));  // no grid: no division
}

// The swing is one byte shared with the arpeggiator: the current pattern of its selected
// slot. The tool bar's field writes it (and tells the arpeggiator window), a pattern of
// another selected slot brings its own swing to the grid, and a slot that is gone leaves
// slot 0's in force.
int gSwingShown = 0;
TEST_F(NoteEntryTest, TheGridSwingsWithTheArpeggiatorsSelectedPattern) {
  UseTimebase(384, 4, 4);
  uint8_t* first = gArpSlots[0];
  const uint8_t keptSelected = first[kArpSelectedSlotByte], keptPattern = first[kArpCurrentPattern];
  const uint32_t keptCount = ReadU32BE(first + kArpPatternCount);
  gArpWindowHooks.showSwing = [] { ++gSwingShown; };
  WriteU32BE(first + kArpPatternCount, 2);
  first[kArpSelectedSlotByte] = 0;
  first[kArpCurrentPattern] = 1;
  SetSwingField(66);
  EXPECT_EQ(66, ArpPattern(first, 1)[kArpSwing]) << "the field writes the selected pattern";
  EXPECT_EQ(1, gSwingShown);
  int32_t bar2 = BarToTick(1);
  EXPECT_EQ(bar2 + 96 + 31, SnapTimeToGrid(bar2 + 100, 96, true, true, nullptr));

  uint8_t* third = NewArpSlot(3);
  ASSERT_NE(nullptr, third);
  third[kArpCurrentPattern] = 0;
  ArpPattern(third, 0)[kArpSwing] = 75;
  first[kArpSelectedSlotByte] = 3;
  EXPECT_EQ(75, GetSwingPercent());
  EXPECT_EQ(bar2 + 96 + 48, SnapTimeToGrid(bar2 + 100, 96, true, true, nullptr)) << "slot 3's swing";
  DisposeArpSlot(3);
  EXPECT_EQ(66, GetSwingPercent()) << "the selected slot is gone: slot 0's pattern";

  gArpWindowHooks.showSwing = nullptr;
  first[kArpSelectedSlotByte] = keptSelected;
  first[kArpCurrentPattern] = keptPattern;
  WriteU32BE(first + kArpPatternCount, keptCount);
  SetSwingPercent(50);
}

TEST_F(NoteEntryTest, SwingOffsetGivesTheLengthToTheNextSwungStep) {
  UseTimebase(384, 4, 4);
  NoteValueKey(4);  // sixteenths
  EXPECT_EQ(96, SwingOffset(1, 50));
  EXPECT_EQ(96 + 31, SwingOffset(1, 66));
  EXPECT_EQ(96 - 31, SwingOffset(1 + 96 + 31, 66));
}

TEST_F(NoteEntryTest, PencilAddsTheNoteOfTheAxisRowsAndGridAtEveryZoom) {
  struct Case {
    int32_t resolution, numerator, denominator;
    int16_t zoom;
    int32_t bar, steps;  // the note's place: grid steps after a bar line
  };
  const Case cases[] = {{960, 4, 4, 0, 2, 1}, {960, 6, 8, 3, 2, 2}, {97, 4, 4, 0, 2, 3}, {97, 6, 8, 2, 3, 1},
                        {960, 4, 4, 9, 2, 1}, {97, 6, 8, 6, 2, 2},  {384, 4, 4, 12, 8, 0}};
  for (const Case& c : cases) {
    UseTimebase(c.resolution, c.numerator, c.denominator);
    gZoomLevel = c.zoom;
    OnePane({});
    int32_t grid = GetSnapGrid();
    int32_t target = BarToTick(c.bar) + c.steps * grid;
    // An odd left tick with the note on screen, where a pixel is shorter than a step.
    gTimelineLeftTick = 1;
    if ((grid >> c.zoom) > 0) gTimelineLeftTick = std::max(1, target - (200 << c.zoom) - 7);
    int32_t pitch = 120;
    // A pixel right of the step, less than half a grid step away.
    int32_t dx = (grid >> c.zoom) >= 4 ? 1 : 0;
    Point where = At(target, pitch, dx);
    ASSERT_EQ(pitch, PitchAtPointerY(where.v));
    Draw();
    uint32_t before = Pixel(where.h, where.v);
    ASSERT_EQ(1, DrawOrEraseNotesAt(where, false));
    EXPECT_EQ(std::to_string(target) + "/120/" + std::to_string(grid) + " ", Notes())
        << c.resolution << " " << c.numerator << "/" << c.denominator << " zoom " << c.zoom;
    Draw();  // the note is drawn under the point clicked
    EXPECT_NE(before, Pixel(where.h, where.v));
    ClearEditorPanes();
  }
}

TEST_F(NoteEntryTest, PencilOnANoteErasesItAndEachClickIsOneUndoStep) {
  UseTimebase(960, 6, 8);
  gZoomLevel = 4;
  OnePane({{1 + 960, 118, 480}, {1 + 2880, 120, 960}, {1 + 3840, 120, 240}});
  // The track is selected, as a click on its pane leaves it.
  const uint8_t scope[] = {1, 1, 0x02};
  std::memcpy(gCurrentSong + kSongTrackSelection, scope, sizeof scope);
  std::string start = undo_test::SongImage(gCurrentSongHandle);

  // Inside the second note's box, past its start: that note goes, its neighbours stay.
  ASSERT_EQ(1, DrawOrEraseNotesAt(At(1 + 2880 + 500, 120), false));
  EXPECT_EQ("961/118/480 3841/120/240 ", Notes());
  std::string erased = undo_test::SongImage(gCurrentSongHandle);

  ASSERT_EQ(1, DrawOrEraseNotesAt(At(1 + 5760, 119), false));
  EXPECT_EQ("961/118/480 3841/120/240 5761/119/960 ", Notes());

  ASSERT_EQ(noErr, UndoLastEdit());
  EXPECT_TRUE(undo_test::SameImage(erased, undo_test::SongImage(gCurrentSongHandle)));
  // The pencil finds the note it drew at every y of the row it drew into.
  for (int16_t y = int16_t(PitchRowY(119) - gOctaveHeight); y < PitchRowY(119) + gOctaveHeight; ++y) {
    if (PitchAtPointerY(y) != 119) continue;
    Point p = At(1 + 5760, 119, 3);
    p.v = y;
    ASSERT_EQ(1, DrawOrEraseNotesAt(p, false));
    EXPECT_EQ("961/118/480 3841/120/240 5761/119/960 ", Notes()) << y;
    ASSERT_EQ(noErr, UndoLastEdit());
  }
  ASSERT_EQ(noErr, UndoLastEdit());
  EXPECT_TRUE(undo_test::SameImage(start, undo_test::SongImage(gCurrentSongHandle)));
}

TEST_F(NoteEntryTest, EnteredLengthFollowsPercentageAndStaysInADuration) {
  UseTimebase(960, 4, 4);
  gNoteLengthPercent = 50;
  EXPECT_EQ(480, EnteredNoteLength(1));
  NoteValueKey(0);
  SetNoteValueBitKeeping(1, kNoteValueField, true);
  RecomputeNoteValue(kNoteValueField);  // whole + half = 5760
  gNoteLengthPercent = 200;
  EXPECT_EQ(11520, EnteredNoteLength(1));
  UseTimebase(30000, 4, 4);
  NoteValueKey(0);
  EXPECT_EQ(kMaxNoteDuration, EnteredNoteLength(1));
}

// Counts of the routes the dispatcher hands clicks to.
int gTracked = 0;
int16_t gToolWhileTracking = -1;
int32_t gDraggedBar = -2;
void CountTracker(Point, EventRecord*) {
  ++gTracked;
  gToolWhileTracking = gNoteTool;
}
void RecordBar(int32_t bar, Point) { gDraggedBar = bar; }

TEST_F(NoteEntryTest, ClickDispatchByToolAndModifierKeys) {
  UseTimebase(960, 4, 4);
  InstallEditorClicks();
  gEditorClickRoutes.selectionTracker = CountTracker;
  gTracked = 0;
  OnePane({});
  std::string empty = Notes();
  Point where = At(1 + 960, 110);

  gNoteTool = kPencilTool;
  ClickEditor(where, optionKey);  // option: the selection tracker, whatever the tool
  EXPECT_EQ(1, gTracked);
  EXPECT_EQ(empty, Notes());
  ClickEditor(where, controlKey);  // control: rectangle selection
  EXPECT_EQ(2, gTracked);
  EXPECT_EQ(kRectangleTool, gToolWhileTracking);
  EXPECT_EQ(kPencilTool, gNoteTool);
  ClickEditor(where);
  EXPECT_EQ("961/110/960 ", Notes());
  ClickEditor(where);
  EXPECT_EQ(empty, Notes());

  // A click in the bar ruler (above the panes) selects time with the arrow tool.
  Rect ruler = GetMainRulerRect(GetMainWindowRight());
  ClickEditor(Point{int16_t((ruler.top + ruler.bottom) / 2), where.h});
  EXPECT_EQ(3, gTracked);  // with the pencil chosen, the ruler still selects
  EXPECT_EQ(1, gClickInRuler);
  ClickEditor(where);  // the ruler's state does not outlast its click
  EXPECT_EQ(0, gClickInRuler);
  ClickEditor(where);

  // Outside the content (on the scroll bars) nothing happens.
  Rect bounds;
  GetWindowPortBounds(gMainEditorRecord.window, &bounds);
  ClickEditor(Point{int16_t(bounds.bottom - 5), where.h});
  EXPECT_EQ(3, gTracked);
  EXPECT_EQ(empty, Notes());
}

TEST_F(NoteEntryTest, AdjustClickModeByView) {
  struct Case {
    int16_t view, tool, mode;
  };
  const Case cases[] = {{9, kPencilTool, kArrowTool}, {9, kAuditionTool, kArrowTool}, {9, kPaintTool, kArrowTool},
                        {9, kBarTool, kBarTool},      {0, kPaintTool, kPaintTool},    {3, kPaintTool, kArrowTool},
                        {16, kPaintTool, kPaintTool}, {3, kPencilTool, kPencilTool}};
  for (const Case& c : cases) {
    gCurrentViewMode = c.view;
    EXPECT_EQ(c.mode, AdjustClickMode(c.tool)) << c.view << " " << c.tool;
  }
  // Control-click in a data-lane view runs the lane click, not the rectangle selection.
  gCurrentViewMode = 3;
  gLaneTool = kArrowTool;
  EXPECT_EQ(kRectangleTool, ClickToolFor(controlKey));
  EXPECT_EQ(kArrowTool, ClickToolFor(optionKey));
  gLaneTool = kPencilTool;
  EXPECT_EQ(kPencilTool, ClickToolFor(optionKey));  // option means the arrow only in note views
}

TEST_F(NoteEntryTest, ToolBarCellsAndTheLastPixelColumn) {
  gEditorToolbarLeft = 200;
  gEditorToolbarTop = 0;
  struct Case {
    int16_t dx, dy, tool;
  };
  const Case cases[] = {{0, 20, 0},   {25, 20, 0},  {26, 20, 1},  {52, 20, 3},  {78, 20, 4}, {103, 20, 4},
                        {0, 5, 2},    {51, 5, 2},   {52, 5, 5},   {78, 5, 6},   {103, 5, 6}, {104, 20, -1},
                        {-1, 20, -1}, {10, 40, -1}, {10, 13, 2},  {10, 14, 0}};
  for (const Case& c : cases)
    EXPECT_EQ(c.tool, ToolAtToolbarPoint(Point{int16_t(c.dy), int16_t(200 + c.dx)})) << c.dx << "," << c.dy;
  for (int16_t cell = 0; cell < 4; ++cell)
    EXPECT_EQ(cell < 2 ? cell : cell + 1, ToolAtToolbarPoint(Point{20, int16_t(ToolCellLeft(cell))}));
  gEditorToolbarLeft = 0;
}

TEST_F(NoteEntryTest, SelectingTheVelocityToolShowsVelocitiesAndLeavingItRestores) {
  gCurrentViewMode = 0;
  gShowVelocity = 0;
  SelectEditTool(kVelocityTool);
  EXPECT_EQ(kVelocityTool, gNoteTool);
  EXPECT_EQ(1, gShowVelocity);
  SelectEditTool(kPencilTool);
  EXPECT_EQ(0, gShowVelocity);
  gCurrentViewMode = 3;
  SelectEditTool(kBarTool);
  EXPECT_EQ(kBarTool, gLaneTool);
  EXPECT_EQ(kPencilTool, gNoteTool);
  SelectEditTool(9);
  EXPECT_EQ(kBarTool, gLaneTool);
}

// Choosing a tool in a note or drum view ends step play in force (the clock's audition bit 1)
// and sends what it left sounding; the audition tool puts it in force again when the panel's
// switch (bit 0) is on. A lane view leaves the byte alone.
TEST_F(NoteEntryTest, ChoosingAToolEndsStepPlayInForceAndTheAuditionToolTakesItUpFromTheSwitch) {
  OnePane({});
  SetDriverProcById(kHearProc, HearMessage);
  ResetNoteOffPool();
  WriteU32BE(gCurrentTrack + kTrackDriverProc, kHearProc);
  gCurrentTrack[kTrackMidiOutput] = 3;
  SetTrackChannel(5);
  struct Case {
    int16_t view, tool;
    uint8_t before, after;
    bool flushed;
  };
  const Case cases[] = {
      {0, kPencilTool, kAuditionOn | kAuditionThrough, kAuditionOn, true},
      {0, kAuditionTool, kAuditionOn, kAuditionOn | kAuditionThrough, false},
      {0, kAuditionTool, 0, 0, false},
      {0, kAuditionTool, kAuditionThrough, 0, true},
      {16, kAuditionTool, kAuditionOn | kAuditionThrough, kAuditionOn | kAuditionThrough, true},
      {16, kVelocityTool, kAuditionOn | kAuditionThrough, kAuditionOn, true},
      {3, kArrowTool, kAuditionOn | kAuditionThrough, kAuditionOn | kAuditionThrough, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "view " << c.view << " tool " << c.tool << " byte " << int(c.before));
    gCurrentViewMode = c.view;
    gTransportClock.auditionByte = c.before;
    ASSERT_TRUE(PlayTrackNote(70, 90, 1000));  // a step's note, still sounding
    gHeard.clear();
    SelectEditTool(c.tool);
    EXPECT_EQ(c.after, gTransportClock.auditionByte);
    const std::vector<std::vector<uint8_t>> off{{3, 0x85, 70, 0}};
    EXPECT_EQ(c.flushed ? off : std::vector<std::vector<uint8_t>>{}, gHeard);
    FlushEveryPendingNoteOff();
  }
  gTransportClock.auditionByte = 0;
  gCurrentViewMode = 0;
  SetDriverProcById(kHearProc, nullptr);
}

// The audition tool's press left of the keyboard edge enters a note at the insertion point
// and moves step entry on only while step play is in force; otherwise, and in the note area,
// the selection tracker takes it.
TEST_F(NoteEntryTest, TheAuditionToolEntersStepsOnTheKeyboardColumnOnlyWithStepPlayInForce) {
  UseTimebase(960, 4, 4);
  InstallEditorClicks();
  gEditorClickRoutes.selectionTracker = CountTracker;
  OnePane({});
  gNoteTool = kAuditionTool;
  const Point keys{At(1, 100).v, int16_t(gTimelineFrame.originX - 10)};
  const Point area = At(1 + 960, 100);
  struct Case {
    uint8_t byte;
    Point where;
    bool entered;
  };
  const Case cases[] = {{kAuditionOn | kAuditionThrough, keys, true},
                        {kAuditionOn, keys, false},
                        {kAuditionOn | kAuditionThrough, area, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "byte " << int(c.byte) << " x " << c.where.h);
    gTransportClock.auditionByte = c.byte;
    gTimeSelection.start.tick = gTimeSelection.end.tick = 1 + 1920;
    const std::string before = Notes();
    gTracked = 0;
    ClickEditor(c.where);
    EXPECT_EQ(c.entered ? 0 : 1, gTracked);
    EXPECT_EQ(c.entered, Notes() != before);
    if (c.entered) {
      EXPECT_NE(std::string::npos, Notes().find("1921/100/")) << Notes();
      EXPECT_GT(gTimeSelection.start.tick, 1921u) << "step entry moved on";
    }
  }
  gTransportClock.auditionByte = 0;
  FlushEveryPendingNoteOff();
}

TEST_F(NoteEntryTest, BarToolReachesAQuarterOfASixteenthAroundEachBarLine) {
  for (auto [resolution, numerator, denominator] : {std::tuple{960, 4, 4}, {97, 6, 8}}) {
    UseTimebase(resolution, numerator, denominator);
    int32_t reach = gSixteenthNoteTicks / 4;
    int32_t line = BarToTick(3);
    int32_t next = BarToTick(4);
    EXPECT_EQ(3, BarLineNearTick(line + reach - 1));
    EXPECT_EQ(-1, BarLineNearTick(line + reach));
    EXPECT_EQ(4, BarLineNearTick(next - reach + 1));
    EXPECT_EQ(-1, BarLineNearTick(next - reach));
  }
}

TEST_F(NoteEntryTest, BarToolClickDragsTheBarLineOrTracks) {
  UseTimebase(960, 4, 4);
  gZoomLevel = 0;
  InstallEditorClicks();
  gEditorClickRoutes.selectionTracker = CountTracker;
  gEditorClickRoutes.dragBarLine = RecordBar;
  gTracked = 0;
  OnePane({});
  gNoteTool = kBarTool;
  gTimelineLeftTick = BarToTick(1) - 100;
  ClickEditor(At(BarToTick(1) + 10, 110));
  EXPECT_EQ(1, gDraggedBar);
  ClickEditor(At(BarToTick(1) + 300, 110));
  EXPECT_EQ(1, gTracked);
}

// A bar-tool press on a drum row's first mark box mutes the row's note, whatever point an
// earlier click left behind: the box is found at the press's own x.
TEST_F(NoteEntryTest, ABarToolPressInTheDrumKeysActsAtItsOwnPoint) {
  UseTimebase(960, 4, 4);
  InstallEditorClicks();
  gEditorClickRoutes.drumKeyClick = ClickInDrumKeys;
  gEditorClickRoutes.selectionTracker = CountTracker;
  OnePane({{1 + 960, 38, 240}});
  Handle map = UseDrumMap(16, {42, 38});
  auto* m = reinterpret_cast<uint8_t*>(HandleData(map));
  const Rect row = GetDrumRowRect(2);
  const int16_t v = int16_t((row.top + row.bottom) / 2);
  int16_t box = -1, found = 0;
  for (int16_t h = 0; h < gTimelineFrame.originX && box < 0; ++h)
    if (FindDrumRowBox(Point{v, h}, &found) == 1) box = h;
  ASSERT_GE(box, 0) << "row 2 shows its first mark box";
  gNoteTool = kBarTool;
  // The last point lies in the timeline, far from the box.
  gLastMousePoint = Point{v, int16_t(gTimelineFrame.originX + 200)};
  ClickEditor(Point{v, box});
  m = reinterpret_cast<uint8_t*>(HandleData(map));
  EXPECT_EQ(kDrumNoteMute, m[kDrumMapNoteFlags + 38] & kDrumNoteMute) << "the press muted row 2";
  EXPECT_EQ(0, m[kDrumMapNoteFlags + 42] & kDrumNoteMute);
  EXPECT_EQ(box, gLastMousePoint.h);
  gEditorPanes[0].viewMode = 0;
  DisposeTrackDrumMap();
}

std::string Text(ConstStr255Param p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }

TEST_F(NoteEntryTest, ReadoutLinesIn44And68) {
  struct Case {
    int32_t resolution, numerator, denominator, time, value, end, velocity;
    const char *position, *length, *name, *velocity_text;
  };
  const Case cases[] = {
      {960, 4, 4, 1, 60, 1 + 3840 + 960 + 5, 100, "2:02:005", "1:01:005", "C3", "100"},
      {960, 4, 4, 1, 200, 6, -1, "1:01:005", "0:00:005", "", ""},
      {960, 4, 4, 1 + 960, 61, 0, 7, "1:02:000", "", "C#3", "007"},
      {97, 6, 8, 1, 60, 1 + 288 + 48 + 3, -1, "2:02:003", "1:01:003", "C3", ""},
      {97, 6, 8, 10, 60, 5, -1, "1:01:004", "0:00:001", "C3", ""},  // an end before the time: one tick
      {960, 4, 4, 1, 60, kReadoutFrozen, 90, "Frozen!", "", "", "090"},
      {960, 4, 4, 1, 60, kReadoutLongNote, -1, "Long note!", "", "", ""},
  };
  for (const Case& c : cases) {
    UseTimebase(c.resolution, c.numerator, c.denominator);
    NoteReadoutText text;
    ComposeNoteReadout(c.time, c.value, c.end, c.velocity, &text);
    EXPECT_EQ(c.position, Text(text.position)) << c.time << " " << c.end;
    EXPECT_EQ(c.length, Text(text.length)) << c.time << " " << c.end;
    EXPECT_EQ(c.name, Text(text.noteName)) << c.value;
    EXPECT_EQ(c.velocity_text, Text(text.velocity));
  }
}

TEST_F(NoteEntryTest, AFrozenTrackRefusesThePencil) {
  UseTimebase(960, 4, 4);
  InstallEditorClicks();
  OnePane({{1 + 960, 110, 960}});
  gCurrentTrack[kTrackOutputFlags] |= kTrackOutputSecondRegions;
  std::string before = ListBytes();
  gNoteTool = kPencilTool;
  ClickEditor(At(1 + 960, 110, 2));  // on the note: not erased
  ClickEditor(At(1 + 2880, 111));    // on empty grid: nothing drawn
  EXPECT_EQ(before, ListBytes());
  EXPECT_FALSE(CanUndo());
}

TEST_F(NoteEntryTest, NoteValuesFollowAResolutionChange) {
  UseTimebase(384, 4, 4);
  gCurrentViewMode = 0;
  NoteValueKey(3);
  ToggleTupletBitFor(kTupletDotted, false);
  EXPECT_EQ(288, GetNoteValue());
  gTicksPerQuarter = 97;
  ApplyTimebase();
  RecomputeNoteValuesForResolution();
  EXPECT_EQ(72, GetNoteValue());  // the eighth (388 >> 3) dotted, from the mask
  gNoteValueState = NoteValueState();
  EXPECT_EQ(97, GetSnapGrid());  // a state not set yet is a quarter note
}

// The note value and grid value go into a saved document's header and come back when it opens:
// at another resolution they follow their masks, so an eighth triplet stays one.
TEST_F(NoteEntryTest, TheNoteValueAndGridAreKeptWithTheDocument) {
  ASSERT_TRUE(gDocumentHooks.storeNoteValues && gDocumentHooks.applyNoteValues);
  UseTimebase(384, 4, 4);
  gCurrentViewMode = 0;
  NoteValueKey(3);
  ToggleTupletBitFor(kTupletTriplet, false);  // an eighth triplet
  SetNoteValueBitKeeping(4, kGridValueField, false);
  RecomputeNoteValue(kGridValueField);  // a sixteenth grid
  ASSERT_EQ(128, GetNoteValue());
  ASSERT_EQ(96, GetSnapGrid());
  uint8_t stored[16];
  gDocumentHooks.storeNoteValues(stored);
  const NoteValueState saved = gNoteValueState;
  for (int32_t resolution : {384, 960}) {
    UseTimebase(resolution, 4, 4);
    ResetNoteValues();
    gDocumentHooks.applyNoteValues(stored);
    EXPECT_EQ(saved.noteMask, gNoteValueState.noteMask);
    EXPECT_EQ(saved.gridMask, gNoteValueState.gridMask);
    EXPECT_EQ(Expected(resolution, 0x08 | kTripletBit), GetNoteValue()) << resolution;
    EXPECT_EQ(resolution / 4, GetSnapGrid()) << resolution;
    EXPECT_EQ(saved.noteIndex, gNoteValueState.noteIndex);
    EXPECT_EQ(saved.gridIndex, gNoteValueState.gridIndex);
  }
}

// A document's stored values are not trusted: the value words are worked out again from the
// masks, stray and doubled tuplet bits go, a grid without a length is no grid, and a block with
// no note length at all (a document saved before the values were kept) leaves them as they are.
TEST_F(NoteEntryTest, StoredNoteValuesComeFromTheirMasksOnly) {
  struct Case {
    const char* name;
    uint32_t noteValue, noteMask, gridValue, gridMask;
    int32_t wantNote, wantGrid;
  };
  const Case cases[] = {
      {"value word ignored", 99999, 0x08, 0, 0, 192, 192},
      {"stray mask bits dropped", 0, 0xFFFF0008 | kDottedBit, 0, 0, 288, 288},
      {"two tuplet bits dropped", 0, 0x08 | kTripletBit | kQuintupletBit, 0, 0, 192, 192},
      {"own grid", 0, 0x04, 1, 0x10, 384, 96},
      {"grid without a length", 0, 0x04, 77, kTripletBit, 384, 384},
      {"grid word 0: none of its own", 0, 0x04, 0, 0x10, 384, 384},
      {"nothing stored", 0, 0, 0, 0, 96, 48},
      {"a negative value and no length", 0x80000000u, kTripletBit, 0, 0, 96, 48},
  };
  for (const Case& c : cases) {
    UseTimebase(384, 4, 4);
    ResetNoteValues();
    gCurrentViewMode = 0;
    NoteValueKey(4);
    SetNoteValueBitKeeping(5, kGridValueField, false);
    RecomputeNoteValue(kGridValueField);  // before: a sixteenth with a 32nd grid
    uint8_t stored[16];
    WriteU32BE(stored, c.noteValue);
    WriteU32BE(stored + 4, c.noteMask);
    WriteU32BE(stored + 8, c.gridValue);
    WriteU32BE(stored + 12, c.gridMask);
    gDocumentHooks.applyNoteValues(stored);
    EXPECT_EQ(c.wantNote, GetNoteValue()) << c.name;
    EXPECT_EQ(c.wantGrid, GetSnapGrid()) << c.name;
  }
}

TEST_F(NoteEntryTest, VelocityFromDigits) {
  const int expected[10] = {4, 18, 32, 46, 60, 75, 89, 103, 117, 127};
  for (int16_t k = 0; k <= 9; ++k) {
    SetVelocityFromDigit(k);
    EXPECT_EQ(expected[k], gNoteEntryVelocity) << k;
  }
}

TEST_F(NoteEntryTest, AFreeTrackForANewPaneWrapsPastTheLastNumber) {
  struct Case {
    std::vector<int> shown;
    int16_t expected;
  };
  const Case cases[] = {{{1, 2}, 3}, {{5, 1}, 6}, {{46, 47}, 0}, {{47, 0, 1}, 2}, {{}, 0}};
  for (const Case& c : cases) {
    ClearEditorPanes();
    for (int track : c.shown) ASSERT_EQ(noErr, CreateEditorPane(56, false, uint8_t(track)));
    EXPECT_EQ(c.expected, FindFreeTrackForPane()) << c.shown.size();
  }
  ClearEditorPanes();
  for (int16_t k = 0; k < kMaxEditorPanes; ++k) ASSERT_EQ(noErr, CreateEditorPane(56, false, uint8_t(32 + k)));
  EXPECT_EQ(0, FindFreeTrackForPane());  // past 47 the search goes on from 0, never to 48
}

TEST_F(NoteEntryTest, TheStripBelowThePanesAddsAPaneAndWithSixteenOnlyBeeps) {
  InstallEditorClicks();
  AddTrack(1, NoteRecords({{1 + 960, 60, 480}, {1 + 1920, 72, 480}}));
  AddPane(1, 0);
  LayoutEditorPanes();
  Rect bounds;
  GetWindowPortBounds(gMainEditorRecord.window, &bounds);
  Rect box;
  GetNewPaneBoxRect(&box);
  ClickEditor(Point{int16_t(box.top + 3), int16_t(box.left + 3)});  // the "+" box
  ASSERT_EQ(2, gEditorPaneCount);
  EXPECT_EQ(2, gEditorPanes[1].track);
  // The heights are shared out: T + A x i / n.
  int32_t t = gPaneTopMargin + gStandardLineHeight + 4, a = bounds.bottom - gPaneTopMargin - 15;
  EXPECT_EQ(t, gEditorPanes[0].top);
  EXPECT_EQ(t + (a + 1) / 2, gEditorPanes[1].top);
  // The first pane's notes (60..72) are centred and the scroll value stays in the bar's range.
  int16_t value = GetControlValue(gEditorPanes[0].scrollBar);
  EXPECT_GE(value, 0);
  EXPECT_LE(value, GetControlMaximum(gEditorPanes[0].scrollBar));

  while (gEditorPaneCount < kMaxEditorPanes) ASSERT_EQ(noErr, CreateEditorPane(56, false, uint8_t(gEditorPaneCount + 2)));
  LayoutEditorPanes();
  ResetSysBeepCountForTesting();
  GetNewPaneBoxRect(&box);
  ClickEditor(Point{int16_t(box.top + 3), int16_t(box.left + 3)});
  EXPECT_EQ(1u, GetSysBeepCount());
  EXPECT_EQ(kMaxEditorPanes, gEditorPaneCount);
}

// A pane filling the window alone (the others collapsed) gives the others their places back
// before the new pane joins them: every pane is seen, one below the other, inside the window.
TEST_F(NoteEntryTest, APaneAddedWhileOneFillsTheWindowShowsThemAll) {
  InstallEditorClicks();
  AddTrack(1, NoteRecords({{1 + 960, 60, 480}}));
  AddPane(1, 0);
  AddPane(1, 0);
  LayoutEditorPanes();
  SelectPaneForDrawing(0);
  ToggleSinglePaneLayout(0);
  ASSERT_NE(0, gEditorPanes[1].flags & kPaneHidden) << "the second pane is collapsed";
  Rect box;
  GetNewPaneBoxRect(&box);
  ClickEditor(Point{int16_t(box.top + 3), int16_t(box.left + 3)});
  ASSERT_EQ(3, gEditorPaneCount);
  Rect bounds;
  GetWindowPortBounds(gMainEditorRecord.window, &bounds);
  for (int16_t k = 0; k < gEditorPaneCount; ++k) {
    EXPECT_EQ(0, gEditorPanes[k].flags & (kPaneHidden | kPaneSharesHeight)) << k;
    EXPECT_LT(gEditorPanes[k].top, gEditorPanes[k + 1].top) << k;
    EXPECT_LT(gEditorPanes[k].top, bounds.bottom) << k;
  }
}

TEST_F(NoteEntryTest, CentredFirstRowStaysInTheBarsRange) {
  struct Case {
    int32_t lowest, highest, rows;
    int16_t maximum, expected;
  };
  const Case cases[] = {{60, 72, 20, 132, 56}, {127, 127, 40, 132, 0}, {0, 0, 2, 132, 131},
                        {0, 0, 2, 100, 100},   {0, 127, 400, 132, 0},  {64, 64, 1, 0, 0}};
  for (const Case& c : cases)
    EXPECT_EQ(c.expected, CentredFirstRow(c.lowest, c.highest, c.rows, c.maximum)) << c.lowest << " " << c.highest;
}

// The painted notes of the current track: (tick, pitch, velocity, duration).
std::vector<std::array<int32_t, 4>> PaintedNotes() {
  std::vector<std::array<int32_t, 4>> out;
  Handle list = GetCurrentTrackEventList();
  if (!list) return out;
  auto* p = reinterpret_cast<uint8_t*>(HandleData(list));
  for (; SeqEventTime(p) != 0; p += GetSeqEventLength(p))
    out.push_back({int32_t(SeqEventTime(p)), p[kEventData1], p[kEventData2], GetNoteDuration(p)});
  return out;
}

// The pencil in both drum views of a map whose rows are not in note order (the keyboard's rows
// at the same heights are other notes): a click on a row draws the row's note, its velocity by
// the click's height in the row (127 at the top); a click on the hit erases it; a click below
// the rows or on the list's caption draws nothing.
TEST_F(NoteEntryTest, ThePencilInADrumViewDrawsAndErasesTheRowsNote) {
  UseTimebase(960, 4, 4);
  InstallEditorClicks();
  gEditorClickRoutes.drumKeyClick = ClickInDrumKeys;
  gSnapSwitch = 1;
  OnePane({});
  // Each view draws on a row of its own: the third (49) in view 1, the second (36) in view 16.
  for (int16_t view : {1, 16}) {
    DisposeTrackDrumMap();
    UseDrumMap(view, {42, 36, 49, 38});
    const int32_t rowIndex = view == 1 ? 3 : 2, note = view == 1 ? 49 : 36;
    const auto viewNotes = [&] {
      std::vector<std::array<int32_t, 4>> mine;
      for (const auto& n : PaintedNotes())
        if (n[1] == note) mine.push_back(n);
      return mine;
    };
    gNoteTool = kPencilTool;
    const Rect row = GetDrumRowRect(rowIndex);
    const int16_t height = int16_t(row.bottom - row.top);
    ASSERT_NE(note, PitchAtY(row.top + 1)) << "the keyboard's row there plays another note";
    struct Case {
      int16_t y;
      int32_t tick;
    };
    const Case cases[] = {{row.top, 1 + 960}, {int16_t(row.top + height / 2), 1 + 1920}, {int16_t(row.bottom - 1), 1 + 2880}};
    for (const Case& c : cases) {
      Point at = At(c.tick, 60);
      at.v = c.y;
      ClickEditor(at);
    }
    auto notes = viewNotes();
    ASSERT_EQ(3u, notes.size()) << "view " << view;
    for (size_t k = 0; k < 3; ++k) {
      EXPECT_EQ(cases[k].tick, notes[k][0]) << "view " << view;
      EXPECT_EQ(std::min(127, MulDivRound(row.bottom - cases[k].y, 127, height)), notes[k][2]) << "view " << view << " y " << cases[k].y;
    }
    EXPECT_EQ(127, notes[0][2]);
    // A click on the middle hit erases it, and only it.
    Point hit = At(1 + 1920, 60, 1);
    hit.v = int16_t(row.top + 1);
    ClickEditor(hit);
    notes = viewNotes();
    ASSERT_EQ(2u, notes.size()) << "view " << view;
    EXPECT_EQ(1 + 960, notes[0][0]);
    EXPECT_EQ(1 + 2880, notes[1][0]);
    // Below the last row and on the caption: nothing.
    const size_t all = PaintedNotes().size();
    Point below = At(1 + 3840, 60);
    below.v = int16_t(GetDrumRowRect(4).bottom + 3 * height);
    ClickEditor(below);
    Point caption = At(1 + 3840, 60);
    caption.v = int16_t(GetDrumRowTop(1) - 3);
    ClickEditor(caption);
    EXPECT_EQ(all, PaintedNotes().size()) << "view " << view;
  }
  gEditorPanes[0].viewMode = 0;
  DisposeTrackDrumMap();
}

// In a drum view the readout lights the drum row under the pointer in the list, with the
// pointer over the lane as well, and puts it out again off the rows.
TEST_F(NoteEntryTest, TheReadoutLightsTheDrumRowUnderThePointer) {
  UseTimebase(384, 4, 4);
  OnePane({});
  ShowWindow(gMainEditorRecord.window);
  UseDrumMap(16, {42, 36, 49, 38});
  UpdateDrumListWidth();
  const Rect row = GetDrumRowRect(2);
  ASSERT_LT(row.left, row.right) << "the list is shown";
  auto label = [&] { return EditorWindowPixels(row); };
  auto pointAt = [&](int16_t v) {
    Point global{v, int16_t(gTimelineFrame.originX + 60)};  // over the lane
    QDLocalToGlobalPoint(GetWindowPort(gMainEditorRecord.window), &global);
    ASSERT_EQ(noErr, PostHostMouseEvent(kEventMouseMoved, global, 0, 0));
    UpdateReadoutAtMouse();
  };
  const int16_t onRow = int16_t((row.top + row.bottom) / 2), offRows = int16_t(GetDrumRowRect(4).bottom + 40);
  pointAt(onRow);
  pointAt(offRows);
  const std::vector<uint32_t> plain = label();
  pointAt(int16_t(onRow + 1));
  const std::vector<uint32_t> lit = label();
  size_t differing = 0;
  for (size_t i = 0; i < plain.size(); ++i) differing += plain[i] != lit[i];
  EXPECT_GT(differing, 0u) << "the row under the pointer is not lit";
  pointAt(int16_t(offRows + 1));
  EXPECT_EQ(plain, label()) << "off the rows the row is put out";
  gEditorPanes[0].viewMode = 0;
  DisposeTrackDrumMap();
}

// Painting in a drum view: every note is the note of a row of the map, the row under the
// pointer without steps; with steps, rows around it (the step drawn as on the keyboard, in
// rows, at most the map's rows).
TEST_F(NoteEntryTest, PaintingInADrumViewPaintsTheRowsNotes) {
  UseTimebase(384, 4, 4);
  InstallEditorClicks();
  gEditorClickRoutes.drumKeyClick = ClickInDrumKeys;
  OnePane({});
  UseDrumMap(16, {42, 36, 49, 38});
  const Rect row = GetDrumRowRect(2);
  gNotePaintSettings = NotePaintSettings();  // no scale steps
  Point at = At(1 + 1536, 60);
  at.v = int16_t(row.top + 1);
  ASSERT_EQ(1, PaintNotes(at));
  ASSERT_EQ(1u, PaintedNotes().size());
  EXPECT_EQ(36, PaintedNotes()[0][1]);
  gNotePaintSettings.flags = kPaintSnapTimes;  // scale steps on: rows of the map around it
  gNotePaintSettings.maximumStep = 12;
  std::set<int32_t> pitches;
  for (int k = 0; k < 40; ++k) {
    at = At(1 + (k + 2) * 1536, 60);
    at.v = int16_t(GetDrumRowRect(3).top + 1);  // 49's row: two rows up and one down
    PaintNotes(at);
  }
  for (const auto& n : PaintedNotes()) pitches.insert(n[1]);
  EXPECT_EQ((std::set<int32_t>{36, 38, 42, 49}), pitches) << "the rows' notes, every one within reach";
  // Off the rows nothing is painted.
  size_t painted = PaintedNotes().size();
  at = At(1 + 100 * 1536, 60);
  at.v = int16_t(GetDrumRowRect(4).bottom + 3 * (row.bottom - row.top));
  EXPECT_EQ(0, PaintNotes(at));
  EXPECT_EQ(painted, PaintedNotes().size());
  gEditorPanes[0].viewMode = 0;
  DisposeTrackDrumMap();
}

TEST_F(NoteEntryTest, PaintingPlacesANoteFromTheSettingsRangesAsOneUndoStep) {
  UseTimebase(960, 6, 8);
  gNotePaintSettings = NotePaintSettings();
  EXPECT_EQ(16, PaintDelayTicks());
  OnePane({});
  const uint8_t scope[] = {1, 1, 0x02};
  std::memcpy(gCurrentSong + kSongTrackSelection, scope, sizeof scope);
  std::string start = undo_test::SongImage(gCurrentSongHandle);
  Point where = At(1 + 2880, 100);
  int32_t pointerTick = XToTime(where.h);
  ASSERT_EQ(1, PaintNotes(where));
  auto notes = PaintedNotes();
  ASSERT_EQ(1u, notes.size());
  const auto& n = notes[0];
  EXPECT_EQ(100, n[1]);  // no scale steps by default: the pitch under the pointer
  EXPECT_GE(n[2], 34);
  EXPECT_LE(n[2], 127);
  EXPECT_GE(n[3], 96);
  EXPECT_LE(n[3], 384);
  EXPECT_GE(n[0], pointerTick - std::min(n[3], GetSnapGrid()));
  EXPECT_LE(n[0], pointerTick + 384 + 6);
  ASSERT_EQ(noErr, UndoLastEdit());
  EXPECT_TRUE(undo_test::SameImage(start, undo_test::SongImage(gCurrentSongHandle)));
}

// After a painting the selection is the one position at its end and no event stays selected;
// the note value is the painted note's length. A length code of the settings editor's own map
// (a stop request) moves the selection's start to the note and starts the event template again.
uint32_t gTemplateResetAt = 0;
TEST_F(NoteEntryTest, APaintingLeavesThePositionAtTheSelectionsEndAndTheNoteValueItsLength) {
  UseTimebase(384, 4, 4);
  gNotePaintSettings = NotePaintSettings();
  gNotePaintSettings.lengthMinimum = 200;
  gNotePaintSettings.lengthMaximum = 300;
  OnePane({{1 + 384, 64, 96, 0, 64, true}});
  SetTimeRange(100, 9000);
  ASSERT_EQ(1, PaintNotes(At(1 + 1536, 60)));
  auto notes = PaintedNotes();
  ASSERT_EQ(2u, notes.size());
  EXPECT_EQ(notes[1][3], GetNoteValue());
  EXPECT_EQ(gTimeSelection.start.tick, 9000u);
  EXPECT_EQ(gTimeSelection.end.tick, 9000u);
  auto* first = reinterpret_cast<uint8_t*>(HandleData(GetCurrentTrackEventList()));
  EXPECT_EQ(0, first[kEventFlags] & kEventSelected) << "the event selection is cleared";

  gEditorClickRoutes.resetEventTemplate = [] { gTemplateResetAt = gTimeSelection.start.tick; };
  gTemplateResetAt = 0;
  gNotePaintSettings.flags = kPaintWeightedLengths;
  gNotePaintSettings.lengths[0] = {100, 20 << 8};
  SetTimeRange(100, 9000);
  ASSERT_EQ(1, PaintNotes(At(1 + 3072, 60)));
  gEditorClickRoutes.resetEventTemplate = nullptr;
  EXPECT_EQ(0, gNotePaintSettings.state & kPaintStopRequested);
  notes = PaintedNotes();
  ASSERT_EQ(3u, notes.size());
  EXPECT_EQ(uint32_t(notes[2][0]), gTemplateResetAt) << "the template starts at the painted note";
  EXPECT_EQ(gTimeSelection.start.tick, 9000u);
}

TEST_F(NoteEntryTest, PaintingSpreadsPitchesBothWaysAndTakesSwappedRanges) {
  UseTimebase(384, 4, 4);
  gNotePaintSettings = NotePaintSettings();
  gNotePaintSettings.flags = kPaintSnapTimes;  // scale steps on
  gNotePaintSettings.velocityMinimum = 100;    // the bounds the wrong way round
  gNotePaintSettings.velocityMaximum = 20;
  gNotePaintSettings.lengthMinimum = 300;
  gNotePaintSettings.lengthMaximum = 50;
  OnePane({});
  for (int k = 0; k < 40; ++k) PaintNotes(At(1 + k * 1536, 60));
  bool below = false, above = false;
  for (const auto& n : PaintedNotes()) {
    below = below || n[1] < 60;
    above = above || n[1] > 60;
    EXPECT_GE(n[2], 20);
    EXPECT_LE(n[2], 100);
    EXPECT_GE(n[3], 50);
    EXPECT_LE(n[3], 300);
  }
  EXPECT_TRUE(below && above) << "painted pitches drift one way only";
}

TEST_F(NoteEntryTest, PaintLengthsFromTheWeightedTable) {
  UseTimebase(960, 4, 4);
  gNotePaintSettings = NotePaintSettings();
  EXPECT_EQ(gNoteValueTicks[1], PickPaintNoteLength());
  gNotePaintSettings.lengths[0] = {50, 4 << 8};
  gNotePaintSettings.lengths[1] = {50, 9 << 8};
  for (int k = 0; k < 20; ++k) {
    int32_t length = PickPaintNoteLength();
    EXPECT_TRUE(length == gNoteValueTicks[4] || length == gNoteValueTicks[9]) << length;
  }
  gNotePaintSettings.lengths[0] = {100, 20 << 8};
  EXPECT_EQ(GetNoteValue(), PickPaintNoteLength());
  EXPECT_EQ(kPaintStopRequested, gNotePaintSettings.state & kPaintStopRequested);
  for (auto& slot : gNotePaintSettings.lengths) slot = {0, 0};
  EXPECT_EQ(GetNoteValue(), PickPaintNoteLength());
  EXPECT_EQ(0, gNotePaintSettings.state & kPaintStopRequested);
}

// The shares of the weighted table as a user may set them: a table that adds up to less than
// 100 leaves the rest to the note value; the draw stops at the hundredth, so what lies past it
// is never reached. Every length a table can give comes, and no other.
TEST_F(NoteEntryTest, PaintLengthSharesStopAtTheHundredthAndLeaveTheRestToTheNoteValue) {
  UseTimebase(960, 4, 4);
  const int32_t savedValue = gNoteValueState.noteValue;
  gNoteValueState.noteValue = 500;  // no length of the table
  const int32_t noteValue = GetNoteValue();
  ASSERT_EQ(500, noteValue);
  const int32_t a = gNoteValueTicks[4], b = gNoteValueTicks[9], c = gNoteValueTicks[12], d = gNoteValueTicks[2];
  struct Case {
    const char* what;
    PaintLengthSlot slots[kPaintLengthSlots];
    std::set<int32_t> lengths;
  };
  const Case cases[] = {
      {"40 in all", {{40, 4 << 8}, {0, 9 << 8}, {0, 0}, {0, 0}}, {a, noteValue}},
      {"99 in all", {{30, 4 << 8}, {30, 9 << 8}, {30, 12 << 8}, {9, 2 << 8}}, {a, b, c, d, noteValue}},
      {"100 reached at the second", {{60, 4 << 8}, {40, 9 << 8}, {30, 12 << 8}, {10, 2 << 8}}, {a, b}},
      {"100 at the first", {{100, 4 << 8}, {100, 9 << 8}, {0, 0}, {0, 0}}, {a}},
      {"past 100 within the second", {{70, 4 << 8}, {70, 9 << 8}, {70, 12 << 8}, {0, 0}}, {a, b}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    gNotePaintSettings = NotePaintSettings();
    std::copy(k.slots, k.slots + kPaintLengthSlots, gNotePaintSettings.lengths);
    SetQDGlobalsRandomSeed(11);
    std::set<int32_t> seen;
    for (int n = 0; n < 3000; ++n) seen.insert(PickPaintNoteLength());
    EXPECT_EQ(k.lengths, seen);
  }
  gNoteValueState.noteValue = savedValue;
}

// Only the low 16 bits of the time scatter count (a preferences file may hold a wider value):
// 70000 scatters the notes as 4464 does, 65537 as 1 does (not at all), 65536 + 384 as 384.
// Each note lands at or after the pointer's tick and short of it by less than the scatter.
TEST_F(NoteEntryTest, TheTimeScatterCountsOnlyItsLow16Bits) {
  UseTimebase(384, 4, 4);
  OnePane({});
  const int32_t tick = 1 + 1536;
  struct Case {
    int32_t scatter, reach, firstPitch;
  };
  const Case cases[] = {{70000, 4464, 40}, {65537, 1, 60}, {0x10000 + 384, 384, 80}};
  constexpr int32_t kNotes = 20;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scatter);
    gNotePaintSettings = NotePaintSettings();
    gNotePaintSettings.flags = kPaintNoScaleSteps;  // unsnapped, at the pitch under the pointer
    gNotePaintSettings.timeJitter = 0;
    gNotePaintSettings.startSpread = c.scatter;
    // The same tick, a pitch a note: every note tells its own pointer.
    for (int32_t k = 0; k < kNotes; ++k) ASSERT_EQ(1, PaintNotes(At(tick, c.firstPitch + k)));
    int32_t found = 0, farthest = 0;
    for (const auto& n : PaintedNotes()) {
      if (n[1] < c.firstPitch || n[1] >= c.firstPitch + kNotes) continue;
      ++found;
      const int32_t pointerTick = XToTime(At(tick, n[1]).h);
      EXPECT_GE(n[0], pointerTick) << "pitch " << n[1];
      farthest = std::max(farthest, n[0] - pointerTick);
    }
    EXPECT_EQ(kNotes, found);
    EXPECT_LT(farthest, c.reach);
  }
}

// A sprayed note's pitch is a random step r in -(spread - 1)..spread - 1 halved rounding down
// on the C major scale from 60: a spread of 2 reaches a step down (r = -1) but not up; with
// the repeat avoided (a spread above 1 and a previous pitch) the previous pitch never comes
// again, and a spread of 1 has nothing else to give.
TEST_F(NoteEntryTest, SprayPitchesHalveTheStepDownwardsAndCanAvoidTheLastPitch) {
  struct Case {
    int32_t spread, previous;
    bool avoid;
    std::set<int32_t> pitches;
  };
  const Case cases[] = {
      {2, -1, false, {59, 60}},     {3, -1, false, {59, 60, 62}}, {3, 60, true, {59, 62}},
      {2, 60, true, {59}},          {3, -1, true, {59, 60, 62}},  {1, 60, true, {60}},
      {5, 62, true, {57, 59, 60, 64}},
  };
  SetMajorScale();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.spread);
    SCOPED_TRACE(c.previous);
    SetQDGlobalsRandomSeed(7);
    std::set<int32_t> seen;
    for (int k = 0; k < 200; ++k) seen.insert(SprayPitch(60, c.previous, c.spread, c.avoid));
    EXPECT_EQ(c.pitches, seen);
  }
}

TEST_F(NoteEntryTest, ScaleStepsFoldIntoTheMidiRange) {
  struct Case {
    int32_t pitch, steps, expected;
  };
  const Case cases[] = {{60, 1, 62}, {60, -1, 59}, {64, 1, 65}, {71, 1, 72}, {61, 1, 63},
                        {60, 7, 72}, {60, -7, 48}, {127, 3, 120}, {0, -1, 11}, {60, 0, 60}};
  SetMajorScale();
  for (const Case& c : cases)
    EXPECT_EQ(c.expected, FoldIntoMidiRange(TransposeByScaleSteps(c.pitch, c.steps))) << c.pitch << " " << c.steps;
}

TEST_F(NoteEntryTest, TupletButtonsAndValueFields) {
  UseTimebase(384, 4, 4);
  InstallEditorClicks();
  OnePane({});
  gEditorToolbarLeft = 10;
  gEditorToolbarTop = 0;
  struct Case {
    int16_t dx, dy;
    uint8_t bit;
  };
  const Case cases[] = {{185, 15, kTupletTriplet}, {195, 25, kTupletTriplet}, {195, 26, kTupletDotted},
                        {196, 25, kTupletQuintuplet}, {207, 37, kTupletSeptuplet}, {208, 30, 0}, {183, 30, 0}};
  for (const Case& c : cases)
    EXPECT_EQ(c.bit, TupletButtonAt(Point{int16_t(c.dy), int16_t(10 + c.dx)})) << c.dx << "," << c.dy;
  gCurrentViewMode = 0;
  // The tool bar lies above the marker strip and the ruler when the margin leaves it room.
  gPaneTopMargin = 73;
  Rect window;
  GetWindowPortBounds(gMainEditorRecord.window, &window);
  LayoutEditorToolbar(window);
  ClickEditor(Point{20, int16_t(10 + 190)});  // the triplet button of the note view
  EXPECT_EQ(256, GetNoteValue());
  gEditorToolbarLeft = 0;

  struct Field {
    void (*set)(int32_t);
    int32_t in, out;
    int32_t (*get)();
  };
  const Field fields[] = {
      {SetNoteValueTicksField, 0, 1, [] { return gNoteValueState.noteValue; }},
      {SetNoteValueTicksField, 12000, 9999, [] { return gNoteValueState.noteValue; }},
      {SetNoteLengthPercentField, 0, 1, [] { return int32_t(gNoteLengthPercent); }},
      {SetNoteLengthPercentField, 250, 200, [] { return int32_t(gNoteLengthPercent); }},
      {SetEntryVelocityField, -3, 0, [] { return int32_t(gNoteEntryVelocity); }},
      {SetEntryVelocityField, 300, 127, [] { return int32_t(gNoteEntryVelocity); }},
      {SetSwingField, 10, 20, [] { return int32_t(GetSwingPercent()); }},
      {SetSwingField, 66, 66, [] { return int32_t(GetSwingPercent()); }},
      {SetSwingField, 95, 80, [] { return int32_t(GetSwingPercent()); }},
  };
  for (const Field& f : fields) {
    f.set(f.in);
    EXPECT_EQ(f.out, f.get()) << f.in;
  }
}

// The host input of a drag: the pump moves the held button to gDragTo (global), then lets it go.
Point gDragTo;
int gPumpStep = 0;
void DragPump(EventTime) {
  if (gPumpStep == 0) PostHostMouseEvent(kEventMouseMoved, gDragTo, 1, 0);
  if (gPumpStep == 1) PostHostMouseEvent(kEventMouseUp, gDragTo, 1, 0);
  ++gPumpStep;
}

TEST_F(NoteEntryTest, APencilDragPlacesANoteAtEveryGridStepItPasses) {
  UseTimebase(97, 6, 8);
  gZoomLevel = 1;
  OnePane({});
  NoteValueKey(3);  // eighths: 48 ticks
  Rect frame;
  GetWindowBounds(gMainEditorRecord.window, kWindowContentRgn, &frame);
  SetPortWindowPort(gMainEditorRecord.window);
  Point from = At(1 + 288, 100);
  Point to = At(1 + 288 + 4 * 48, 100);
  gDragTo = Point{int16_t(to.v + frame.top), int16_t(to.h + frame.left)};
  PostHostMouseEvent(kEventMouseDown, Point{int16_t(from.v + frame.top), int16_t(from.h + frame.left)}, 1, 0);
  gPumpStep = 0;
  SetHostEventPump(DragPump);
  EXPECT_EQ(1, DrawOrEraseNotesAt(from, false));
  SetHostEventPump(nullptr);
  FlushEvents(everyEvent, 0);
  ResetHostInputState();
  EXPECT_EQ("289/100/48 337/100/48 385/100/48 433/100/48 481/100/48 ", Notes());
  ASSERT_EQ(noErr, UndoLastEdit());  // the whole stroke is one step
  EXPECT_EQ("", Notes());
}

// The host input of a held press: the button goes up once it was held gHoldTicks ticks.
uint32_t gHoldTicks = 0;
uint32_t gHoldStart = 0;
void HoldPump(EventTime) {
  if (gHoldStart != 0 && TickCount() - gHoldStart >= gHoldTicks) {
    PostHostMouseEvent(kEventMouseUp, gDragTo, 1, 0);
    gHoldStart = 0;
  }
}

TEST_F(NoteEntryTest, HoldingThePencilRaisesTheVelocityOfTheNoteUnderIt) {
  const std::pair<uint32_t, int32_t> raises[] = {{0, 0},  {60, 0},  {61, 1},   {91, 1},
                                                 {92, 2}, {120, 3}, {1000, 58}};
  for (auto [held, raise] : raises) EXPECT_EQ(HeldVelocityRaise(held), raise) << held;

  UseTimebase(97, 6, 8);
  gZoomLevel = 1;
  OnePane({{1 + 240, 102, 48, 0, 120}});
  NoteValueKey(3);
  Rect frame;
  GetWindowBounds(gMainEditorRecord.window, kWindowContentRgn, &frame);
  SetPortWindowPort(gMainEditorRecord.window);
  struct Case { int32_t tick, pitch; bool resize; uint32_t hold; int32_t low, high, notes; };
  // A quick click draws at the entry velocity; a held one raises the note it drew, and in
  // resize mode the note already there, never past 127.
  const Case cases[] = {{1 + 96, 100, false, 0, 75, 75, 2},
                        {1 + 192, 100, false, 100, 76, 127, 3},
                        {1 + 240, 102, true, 100, 121, 127, 3}};
  for (const Case& c : cases) {
    Point at = At(c.tick, c.pitch);
    gDragTo = Point{int16_t(at.v + frame.top), int16_t(at.h + frame.left)};
    PostHostMouseEvent(kEventMouseDown, gDragTo, 1, 0);
    gHoldTicks = c.hold;
    gHoldStart = TickCount();
    SetHostEventPump(HoldPump);
    EXPECT_EQ(1, DrawOrEraseNotesAt(at, c.resize));
    SetHostEventPump(nullptr);
    FlushEvents(everyEvent, 0);
    ResetHostInputState();
    int32_t velocity = -1, count = 0;
    Handle list = GetCurrentTrackEventList();
    for (auto* p = reinterpret_cast<uint8_t*>(HandleData(list)); SeqEventTime(p) != 0; p += GetSeqEventLength(p)) {
      if (int32_t(SeqEventTime(p)) == c.tick && p[kEventData1] == c.pitch) velocity = p[kEventData2];
      ++count;
    }
    EXPECT_GE(velocity, c.low) << c.tick;
    EXPECT_LE(velocity, c.high) << c.tick;
    EXPECT_EQ(count, c.notes) << "one note a click";
  }
}

TEST_F(NoteEntryTest, EnteredNotesAreHeardOnTheTracksOutputAndARangeOnlyWhenAudible) {
  UseTimebase(97, 6, 8);
  gZoomLevel = 1;
  OnePane({{1 + 48, 70, 40, 0, 90}, {1 + 96, 72, 40, 0, 91}, {1 + 144, 74, 40, 0, 92}});
  SetDriverProcById(kHearProc, HearMessage);
  ResetNoteOffPool();
  WriteU32BE(gCurrentTrack + kTrackDriverProc, kHearProc);
  gCurrentTrack[kTrackMidiOutput] = 3;
  SetTrackChannel(5);
  gHeard.clear();
  ASSERT_EQ(1, DrawOrEraseNotesAt(At(1 + 240, 100), false));
  EXPECT_EQ(gHeard, (std::vector<std::vector<uint8_t>>{{3, 0x95, 100, 75}})) << "the pencil's note sounds";

  gHeard.clear();
  gCurrentTrack[kTrackFlags] &= uint8_t(~kTrackFlagAudible);
  EXPECT_EQ(0, AuditionNotesInRange(1, 10000));
  gCurrentTrack[kTrackFlags] |= kTrackFlagAudible;
  // The range holds its start and not its end.
  ASSERT_EQ(0, TryLockClock(kClockOwnerHolder));  // as its caller holds it
  EXPECT_EQ(2, AuditionNotesInRange(1 + 48, 1 + 144));
  UnlockClock(0);
  EXPECT_EQ(gHeard, (std::vector<std::vector<uint8_t>>{{3, 0x95, 70, 90}, {3, 0x95, 72, 91}}));
  FlushEveryPendingNoteOff();
  SetDriverProcById(kHearProc, nullptr);
}

TEST_F(NoteEntryTest, AnEditedNoteIsAuditionedOnlyWhileTheTransportIsStopped) {
  UseTimebase(97, 6, 8);
  OnePane({{1 + 48, 70, 40, 0, 90}});
  SetDriverProcById(kHearProc, HearMessage);
  ResetNoteOffPool();
  WriteU32BE(gCurrentTrack + kTrackDriverProc, kHearProc);
  gCurrentTrack[kTrackMidiOutput] = 3;
  SetTrackChannel(5);
  FillLongEvent(gEventTemplate, 1 + 48, 0x95, 64, 80, 40);
  gHeard.clear();
  EXPECT_TRUE(AuditionTemplateNote());
  EXPECT_EQ(gHeard, (std::vector<std::vector<uint8_t>>{{3, 0x95, 64, 80}}));

  // The play task installed on the manual clock (never fired): the transport counts as playing.
  UseManualTimeManagerClock(true);
  ASSERT_EQ(noErr, InstallClockTimer(ClockTimerPlayProc, 0));
  ASSERT_TRUE(IsClockTaskPlaying());
  gHeard.clear();
  EXPECT_FALSE(AuditionTemplateNote());
  EXPECT_TRUE(gHeard.empty()) << "nothing sounds over the playing song";
  EXPECT_TRUE(SendTemplateNote()) << "the plain send still plays";
  RemoveClockTimer();
  UseManualTimeManagerClock(false);
  FlushEveryPendingNoteOff();
  SetDriverProcById(kHearProc, nullptr);
}

// Ending an auditioned note always sends its note-off to the track's output; while the song
// plays the note also goes through the real-time processors, its note-on at the tick it
// sounded and its note-off at the song position on the track's channel, as a live note would.
TEST_F(NoteEntryTest, AnAuditionedNoteGoesThroughTheProcessorsOnlyWhileTheSongPlays) {
  OnePane({});
  SetDriverProcById(kHearProc, HearMessage);
  WriteU32BE(gCurrentTrack + kTrackDriverProc, kHearProc);
  gCurrentTrack[kTrackMidiOutput] = 3;
  SetTrackChannel(5);
  RealtimeProcessor* processor = CreateDefaultInputProcessor();
  ASSERT_NE(nullptr, processor);
  auto ring = [&] {
    std::vector<std::vector<uint32_t>> out;
    for (RingMessage m; PopMidiInputRing(processor, &m);) out.push_back({m.tick, m.status, m.data1, m.data2});
    return out;
  };
  ring();
  struct Case { const char* what; bool playing; bool taken; std::vector<std::vector<uint32_t>> queued; };
  const Case cases[] = {
      {"stopped: only the output hears the end", false, false, {}},
      {"playing: note-on where it began, note-off at the song position", true, true,
       {{577, 0x95, 61, 90}, {1153, 0x85, 61, 64}}},
  };
  for (const Case& c : cases) {
    UseManualTimeManagerClock(c.playing);
    if (c.playing) { ASSERT_EQ(noErr, InstallClockTimer(ClockTimerPlayProc, 0)); }
    gTransportClock.songTick = 1153;
    gHeard.clear();
    EXPECT_EQ(c.taken, ReleaseAuditionNote(61, 90, 577)) << c.what;
    EXPECT_EQ(gHeard, (std::vector<std::vector<uint8_t>>{{3, 0x85, 61, 64}})) << c.what;
    EXPECT_EQ(ring(), c.queued) << c.what;
    RemoveClockTimer();
    UseManualTimeManagerClock(false);
  }
  gTransportClock.songTick = 0;
  DisposeDefaultInputProcessor();
  SetDriverProcById(kHearProc, nullptr);
}

// The host input of a press held on one key: the button goes up once the idle task has run,
// or after 60 seconds when it never does (128 polls take about 7 s on two busy cores).
int gIdleRuns = 0;
bool gKeyHeld = false;
void CountIdleRun() { ++gIdleRuns; }
void ReleaseAfterIdlePump(EventTime) {
  if (gKeyHeld && (gIdleRuns > 0 || TickCount() - gHoldStart >= 60 * 60)) {
    PostHostMouseEvent(kEventMouseUp, gDragTo, 1, 0);
    gKeyHeld = false;
  }
}

// A key of the keyboard column held still keeps the program going: its idle task runs while
// the button is down, and the key sounds once and ends with the release.
TEST_F(NoteEntryTest, AKeyHeldStillRunsTheIdleTaskAndSoundsOnce) {
  OnePane({});
  SetDriverProcById(kHearProc, HearMessage);
  WriteU32BE(gCurrentTrack + kTrackDriverProc, kHearProc);
  gCurrentTrack[kTrackMidiOutput] = 3;
  SetTrackChannel(5);
  Rect frame;
  GetWindowBounds(gMainEditorRecord.window, kWindowContentRgn, &frame);
  SetPortWindowPort(gMainEditorRecord.window);
  const Point at{At(1, 100).v, 2};
  ASSERT_EQ(100, PitchAtY(at.v));
  gDragTo = Point{int16_t(at.v + frame.top), int16_t(at.h + frame.left)};
  // The press as the click routes leave it: the key sounds at the velocity of its column.
  gLastMousePoint = at;
  PostHostMouseEvent(kEventMouseDown, gDragTo, 1, 0);
  gIdleRuns = 0;
  PushIdleTask(CountIdleRun);
  gHeard.clear();
  gHoldStart = TickCount();
  gKeyHeld = true;
  SetHostEventPump(ReleaseAfterIdlePump);
  FollowPitchesWhileDown(at.v);
  SetHostEventPump(nullptr);
  PopIdleTask();
  FlushEvents(everyEvent, 0);
  ResetHostInputState();
  EXPECT_GE(gIdleRuns, 1) << "the idle task waited for the release";
  EXPECT_EQ(gHeard, (std::vector<std::vector<uint8_t>>{{3, 0x95, 100, kDefaultEntryVelocity}, {3, 0x85, 100, 64}}));
  FlushEveryPendingNoteOff();
  SetDriverProcById(kHearProc, nullptr);
}

}  // namespace
