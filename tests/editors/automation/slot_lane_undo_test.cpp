// Automation edited in an aux bus's pane: the bus's points live in its rack in the instrument
// table, outside the song's tracks. The pencil's undoable step and the value dialog's keep that
// rack's list, so that Undo gives the list back as it was and Redo the edited points.
#include <vector>

#include "audio/engine/automation_records.h"
#include "audio/engine/engine_channels.h"
#include "editing/edit_commands.h"
#include "editors/automation/automation_points.h"
#include "editors/automation/rack_focus.h"
#include "editing/transforms/automation_value_transform.h"
#include "editing/transforms/controller_value_transform.h"
#include "editors/lanes/lane_columns.h"
#include "editors/lanes/lane_tools.h"
#include "editors/note_entry/editor_clicks.h"
#include "editors/panes/pane_stack.h"
#include "editors/timeline/timeline_axis.h"
#include "editors/timeline/lane_values.h"
#include "platform/events/host_input.h"
#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "platform/windows/windows.h"
#include "plugins/plugin_engine_hooks.h"
#include "shell/drawing/scratch_rect.h"
#include "shell/drawing/screen_bounds.h"
#include "shell/windows/editor_panes.h"
#include "song/instruments/instrument_record.h"
#include "song/instruments/instrument_table.h"
#include "song/instruments/plugin_records.h"
#include "song/instruments/rack_automation_fields.h"
#include "song/events/time_selection.h"
#include "song/undo/undo_exchange.h"
#include "song/undo/undo_ring.h"
#include "tests/editors/pane_fixture.h"

namespace {

// Window-content-local points that DragPump turns into mouse moves, one per pump call; gDragStep
// counts the calls made so far, and gDragFrame holds the content bounds that ToGlobal adds.
std::vector<Point> gDragPath;
size_t gDragStep = 0;
Rect gDragFrame;

// Point is {v, h}, so the frame's top goes onto v and its left onto h; with top 40 and left 10,
// local {100, 50} becomes global {140, 60}.
Point ToGlobal(Point p) { return Point{int16_t(p.v + gDragFrame.top), int16_t(p.h + gDragFrame.left)}; }

// Runs while HandleLaneClick tracks the mouse. With 10 path points, calls 0 to 9 post the moves,
// call 10 posts the mouse-up at the last point, and later calls post nothing, which ends the
// stroke.
void DragPump(EventTime) {
  if (gDragStep < gDragPath.size()) PostHostMouseEvent(kEventMouseMoved, ToGlobal(gDragPath[gDragStep]), 1, 0);
  else if (gDragStep == gDragPath.size()) PostHostMouseEvent(kEventMouseUp, ToGlobal(gDragPath.back()), 1, 0);
  ++gDragStep;
}

// One point's time and level; the defaulted == lets whole point lists be compared in EXPECT_EQ and
// ASSERT_NE.
struct Pt {
  uint32_t time;
  uint16_t level;
  bool operator==(const Pt&) const = default;
};

class SlotLaneUndoTest : public editors_test::PaneDrawingTest {
 protected:
  void SetUp() override {
    PaneDrawingTest::SetUp();
    // A fresh ring is emptied before each test, so Undo and Redo act only on the edit this test
    // makes.
    ASSERT_EQ(noErr, AllocateUndoRing(8));
    ResetUndoHistory();
    ASSERT_EQ(CreateInstrumentTable(2, kDeviceKindMidiPort), noErr);
    // One aux bus after the instruments; BusRack reads its entry at index gInstrumentCount.
    ASSERT_EQ(SetAuxBusCount(1, 19, 0, false), noErr);
    editors_test::UseTimebase(480, 6, 8);
    gZoomLevel = 3;
    AddTrack(1, editors_test::NoteRecords({}));
    AddPane(1, 0);
    // The pane of the first slot after the instruments: the aux bus.
    gEditorPanes[0].kind = int8_t(kPaneKindPluginBase + 1);
    gEditorPanes[0].viewMode = uint8_t(kLaneVolumeAutomation + kLaneViewModeOffset);
    SelectPaneForDrawing(0);
    // Selecting the pane must land on slot 1, the bus, or the lane's edits would go to another
    // rack.
    ASSERT_EQ(gCurrentPaneSlot, 1);
    gLaneController = 0;
    GetWindowBounds(gMainEditorRecord.window, kWindowContentRgn, &gDragFrame);
    SetPortWindowPort(gMainEditorRecord.window);
    LoadLaneEventRect();
    // Copied out at once, because gScratchRect is a shared scratch that other calls also fill.
    lane_ = gScratchRect;
    savedDesktop_ = gDesktopBounds;
    // The desktop is widened to 4096 and both lane-column arrays are sized to match, so every
    // column of the stroke has a cell, starting with no value.
    gDesktopBounds = Rect{0, 0, 800, 4096};
    gLaneColumns.values.assign(4096, kNoLaneValue);
    gLaneColumns.channels.assign(4096, 0);
  }
  void TearDown() override {
    // The pump is stopped and queued events are flushed before the globals are restored, so no
    // leftover drag event reaches the next test.
    SetHostEventPump(nullptr);
    FlushEvents(everyEvent, 0);
    ResetHostInputState();
    gLaneColumns = LaneColumns();
    gDesktopBounds = savedDesktop_;
    gLaneTool = kArrowTool;
    DisposeUndoRing();
    // channel_ is set only once PlayBusOnAChannel has run; its automation handle is disposed
    // before the channels are released.
    if (channel_ && channel_->automation) DisposeHandle(channel_->automation);
    if (channel_) ReleaseEngineChannels();
    // Every entry up to the master, the bus included, has its rack disposed and its cell zeroed
    // before the table goes.
    for (int32_t i = 0; i <= GetMasterIndex(); ++i) {
      uint8_t* record = GetInstrumentRecord(i);
      if (Handle rack{ReadU32BE(record + kInstInsertRack)}) DisposePluginRecord(rack);
      WriteU32BE(record + kInstInsertRack, 0);
    }
    DisposeInstrumentTable();
    gCurrentPaneSlot = 0;
    PaneDrawingTest::TearDown();
  }
  // The bus's rack made as a lane makes it, holding one point.
  void GiveBusAPoint() {
    // The rack of the selected lane's slot, made here if need be, gets one volume automation
    // point.
    Handle rack = GetLaneRackHandle();
    ASSERT_TRUE(rack);
    ASSERT_EQ(AddAutomationPoint(AutomationListRef{rack}, 1, 1234, 0, kAutomationVolume, 0), noErr);
  }
  // Undo and Redo from the Edit menu: the bus's list and the copy its engine channel plays.
  void ExpectUndoAndRedo(const std::vector<Pt>& before) {
    // The edited points are taken first and must differ from before, so the round trip proves
    // something. A channel bound to the bus then has to follow Undo and Redo too, checked by its
    // point count.
    const std::vector<Pt> edited = BusPoints();
    ASSERT_NE(edited, before) << "the edit changed the bus's points";
    EngineChannel* channel = PlayBusOnAChannel();
    DoEditMenuItem(kUndoMenuItem);
    EXPECT_EQ(BusPoints(), before);
    EXPECT_EQ(PointListEndIndex(channel->automation), int32_t(before.size())) << "the channel plays the list undone";
    DoEditMenuItem(kRedoMenuItem);
    EXPECT_EQ(BusPoints(), edited);
    EXPECT_EQ(PointListEndIndex(channel->automation), int32_t(edited.size()));
  }
  // Installs the engine hooks, claims a channel and gives it kBusChannelId, then tells the bus
  // rack that id so the rack's list feeds the channel; channel_ keeps it for TearDown.
  EngineChannel* PlayBusOnAChannel() {
    InstallPluginEngineHooks();
    EngineChannel* channel = nullptr;
    EXPECT_EQ(ClaimEngineChannel(&channel), 0);
    channel->id = kBusChannelId;
    SetRackEngineChannelId(BusRack(), kBusChannelId);
    channel_ = channel;
    return channel;
  }
  // The insert-rack cell stores the handle big-endian.
  Handle BusRack() { return Handle(ReadU32BE(GetInstrumentRecord(gInstrumentCount) + kInstInsertRack)); }
  std::vector<Pt> BusPoints() {
    std::vector<Pt> out;
    // With no rack or no list the loop never runs and the result is empty.
    Handle list = BusRack() ? GetRackAutomationList(BusRack()) : Handle();
    for (int32_t i = 0; list && i < PointListEndIndex(list); ++i) {
      AutomationView p{PointRecordAt(list, i)};
      out.push_back({p.Time(), p.Value()});
    }
    return out;
  }
  // A rising pencil stroke across the lane.
  void DrawRisingStroke() {
    gLaneTool = kPencilTool;
    // The stroke starts 10 pixels above the lane's bottom and 20 in; each of the 10 steps goes 3
    // up and 3 right, ending 30 up and 30 right of the start.
    Point from{int16_t(lane_.bottom - 10), int16_t(lane_.left + 20)};
    gDragPath.clear();
    for (int16_t i = 1; i <= 10; ++i) gDragPath.push_back(Point{int16_t(from.v - 3 * i), int16_t(from.h + 3 * i)});
    gDragStep = 0;
    // The mouse-down is queued before the click is handled, and the pump is live only during
    // HandleLaneClick's tracking.
    PostHostMouseEvent(kEventMouseDown, ToGlobal(from), 1, 0);
    SetHostEventPump(DragPump);
    HandleLaneClick(from, nullptr);
    SetHostEventPump(nullptr);
    FlushEvents(everyEvent, 0);
    ResetHostInputState();
  }
  static constexpr uint32_t kBusChannelId = 9;
  static constexpr int16_t kUndoMenuItem = 1;
  static constexpr int16_t kRedoMenuItem = 2;
  Rect lane_{};
  Rect savedDesktop_{};
  EngineChannel* channel_ = nullptr;
};

TEST_F(SlotLaneUndoTest, UndoGivesTheBusItsPointsBackAndRedoTheDrawnOnes) {
  GiveBusAPoint();  // before the part of the lane that is drawn over
  const std::vector<Pt> before = BusPoints();
  DrawRisingStroke();
  // The stroke must add at least four points beyond the one given.
  EXPECT_GT(BusPoints().size(), before.size() + 3) << "a point for each step of the stroke";
  ExpectUndoAndRedo(before);
}

// The value dialog's Set over a time selection in the bus's volume lane.
TEST_F(SlotLaneUndoTest, UndoTakesBackAValueSetInTheBussLane) {
  GiveBusAPoint();
  const std::vector<Pt> before = BusPoints();
  // The edit's globals are saved and put back right after the call, so only the dialog's own undo
  // step carries the change.
  TimeSelection savedSelection = gTimeSelection;
  ControllerEditState savedState = gControllerEditState;
  uint8_t savedOperation = gValueOperation;
  gTimeSelection.start.tick = 481;
  gTimeSelection.end.tick = 1921;
  gValueOperation = kValueSet;
  gControllerEditState.setValue = 64;
  EXPECT_TRUE(ApplyAutomationValueEdit(kLaneVolumeAutomation));
  gTimeSelection = savedSelection;
  gControllerEditState = savedState;
  gValueOperation = savedOperation;
  ExpectUndoAndRedo(before);
}

}  // namespace
