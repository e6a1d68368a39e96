// An aux bus's automation edited in its editor pane and from its mixer strip: the bus's points
// live in its rack in the instrument table, outside the song's tracks. The undoable steps of
// the pencil, the value dialog, the strip's written values and the recorded moves keep that
// rack's list, so that Undo gives the list back as it was and Redo the edited points, and the
// bus's engine channel plays the list that is back.
#include <vector>

#include "audio/engine/automation_records.h"
#include "audio/engine/engine_channels.h"
#include "editing/edit_commands.h"
#include "editing/transforms/automation_value_transform.h"
#include "editing/transforms/controller_value_transform.h"
#include "editors/automation/automation_points.h"
#include "editors/automation/rack_focus.h"
#include "editors/note_entry/editor_clicks.h"
#include "editors/timeline/lane_values.h"
#include "mixer/instrument_window/strip_menus.h"
#include "mixer/instrument_window/window_options.h"
#include "mixer/outputs/instrument_values.h"
#include "mixer/outputs/value_moves.h"
#include "platform/controls/controls.h"
#include "platform/controls/control_types.h"
#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "plugins/plugin_engine_hooks.h"
#include "toolkit/windows/editor_panes.h"
#include "song/events/time_selection.h"
#include "song/instruments/instrument_record.h"
#include "song/instruments/instrument_table.h"
#include "song/instruments/rack_automation_fields.h"
#include "song/undo/undo_ring.h"
#include "tests/editors/automation/table_racks.h"
#include "tests/editors/lanes/lane_drag_fixture.h"

namespace {

struct Pt {
  uint32_t time;
  uint16_t level;
  bool operator==(const Pt&) const = default;
};

constexpr uint32_t kBusChannelId = 9;
constexpr int16_t kUndoMenuItem = 1;
constexpr int16_t kRedoMenuItem = 2;

class BusAutomationUndoTest : public editors_test::LaneDragTest {
 protected:
  void SetUp() override {
    LaneDragTest::SetUp();
    ASSERT_EQ(CreateInstrumentTable(2, kDeviceKindMidiPort), noErr);
    ASSERT_EQ(SetAuxBusCount(1, 19, 0, false), noErr);
    // The pane of the first slot after the instruments: the aux bus.
    ShowLanePane(uint8_t(kLaneVolumeAutomation + kLaneViewModeOffset), int8_t(kPaneKindPluginBase + 1));
    ASSERT_EQ(gCurrentPaneSlot, 1);
    gLaneController = 0;
  }
  void TearDown() override {
    DisposeUndoRing();
    if (channel_ && channel_->automation) DisposeHandle(channel_->automation);
    if (channel_) ReleaseEngineChannels();
    editors_test::DisposeTableRacks();
    DisposeInstrumentTable();
    gCurrentPaneSlot = 0;
    LaneDragTest::TearDown();
  }
  Handle BusRack() { return Handle(ReadU32BE(GetInstrumentRecord(gInstrumentCount) + kInstInsertRack)); }
  std::vector<Pt> BusPoints() {
    std::vector<Pt> out;
    Handle list = BusRack() ? GetRackAutomationList(BusRack()) : Handle();
    for (int32_t i = 0; list && i < PointListEndIndex(list); ++i) {
      AutomationView p{PointRecordAt(list, i)};
      out.push_back({p.Time(), p.Value()});
    }
    return out;
  }
  // The bus's rack made as a lane makes it, holding one point.
  void GiveBusAPoint() {
    Handle rack = GetLaneRackHandle();
    ASSERT_TRUE(rack);
    ASSERT_EQ(AddAutomationPoint(AutomationListRef{rack}, 1, 1234, 0, kAutomationVolume, 0), noErr);
  }
  EngineChannel* PlayBusOnAChannel() {
    InstallPluginEngineHooks();
    EXPECT_EQ(ClaimEngineChannel(&channel_), 0);
    channel_->id = kBusChannelId;
    SetRackEngineChannelId(BusRack(), kBusChannelId);
    return channel_;
  }
  // Undo and Redo from the Edit menu: the bus's list and the copy its engine channel plays.
  void ExpectUndoAndRedo(const std::vector<Pt>& before) {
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
  EngineChannel* channel_ = nullptr;
};

TEST_F(BusAutomationUndoTest, UndoGivesTheBusItsPointsBackAndRedoTheDrawnOnes) {
  GiveBusAPoint();  // before the part of the lane that is drawn over
  const std::vector<Pt> before = BusPoints();
  gLaneTool = kPencilTool;
  std::vector<Point> rising;
  for (int16_t i = 1; i <= 10; ++i) rising.push_back(At(int16_t(20 + 3 * i), int16_t(10 + 3 * i)));
  Drag(At(20, 10), rising);
  EXPECT_GT(BusPoints().size(), before.size() + 3) << "a point for each step of the stroke";
  ExpectUndoAndRedo(before);
}

// The value dialog's Set over a time selection in the bus's volume lane.
TEST_F(BusAutomationUndoTest, UndoTakesBackAValueSetInTheBussLane) {
  GiveBusAPoint();
  const std::vector<Pt> before = BusPoints();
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

// The strip's contextual menu writes its volume and pan at the song start as bus points.
TEST_F(BusAutomationUndoTest, UndoTakesBackTheValuesWrittenFromTheBussStrip) {
  GiveBusAPoint();
  const std::vector<Pt> before = BusPoints();
  int32_t savedInstrument = gCurrentInstrument;
  gCurrentInstrument = gInstrumentCount;  // the bus's strip
  constexpr int16_t kWriteAtStartItem = 7;
  WriteCurrentStripValues(kWriteAtStartItem);
  gCurrentInstrument = savedInstrument;
  ExpectUndoAndRedo(before);
}

// Turning on the recording of moves opens the step that a pass's moves go into; a move of
// the bus's volume becomes a point of its rack.
TEST_F(BusAutomationUndoTest, UndoTakesBackTheMovesRecordedOnTheBus) {
  GiveBusAPoint();
  const std::vector<Pt> before = BusPoints();
  static const unsigned char kTitle[] = "\003Rec";
  Rect bounds{0, 0, 16, 60};
  ControlRef box = NewControl(gMainEditorRecord.window, &bounds, kTitle, false, 1, 0, 1, kControlCheckBoxProc, 0);
  ASSERT_TRUE(box);
  uint8_t savedOptions = gInstrumentWindowOptions;
  constexpr int16_t kRecordMovesBox = 2;
  HandleInstrumentWindowControl(kRecordMovesBox, box);
  EXPECT_EQ(AddStripValuePoint(GetInstrumentRecord(gInstrumentCount), kInstVolumeController, 100, 961), noErr);
  gInstrumentWindowOptions = savedOptions;
  DisposeControl(box);
  ExpectUndoAndRedo(before);
}

}  // namespace
