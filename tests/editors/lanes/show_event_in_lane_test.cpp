// Showing an event in the main editor: the current pane becomes a row of the event's track and
// switches to the lane of the event's kind, or to the view its track's content takes.
#include <vector>

#include "editors/editor_hooks.h"
#include "editors/timeline/lane_values.h"
#include "editors/views/show_event_in_lane.h"
#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "toolkit/windows/editor_panes.h"
#include "song/events/seq_event.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/model/utility_track_access.h"
#include "tests/editors/pane_fixture.h"

namespace {

class ShowEventInLaneTest : public editors_test::PaneDrawingTest {
 protected:
  void SetUp() override {
    PaneDrawingTest::SetUp();
    InstallEditorHooks();
    AddTrack(1, editors_test::NoteRecords({{97, 60, 96}}));
    AddPane(1, 0);
  }
  // The event of the current track's list at byte offset.
  uint8_t* EventAt(size_t offset) { return reinterpret_cast<uint8_t*>(HandleData(GetCurrentTrackEventList())) + offset; }
};

// A controller shown from an instrument row: the pane becomes a row of the event's track in
// the controller lane, and the track and the pane both keep the controller.
TEST_F(ShowEventInLaneTest, AControllerTakesTheRowToItsTracksControllerLane) {
  std::vector<uint8_t> bytes(kShortEventSize + kEndRecordSize, 0);
  FillShortEvent(bytes.data(), 193, 0xB2, 74, 30);
  AddTrack(2, bytes);
  gEditorPanes[0].kind = int8_t(kPaneKindPluginBase + 1);
  SelectEditorPaneIndex(0);
  ASSERT_EQ(1, gCurrentPaneSlot);
  ShowEventInLane(EventAt(0), 193, -1);
  EXPECT_EQ(0, gEditorPanes[0].kind);
  EXPECT_EQ(0, gCurrentPaneSlot);
  EXPECT_EQ(2, gEditorPanes[0].track);
  EXPECT_EQ(kLaneController + kLaneViewModeOffset, gCurrentViewMode);
  EXPECT_EQ(74, gLaneController);
  EXPECT_EQ(74, gEditorPanes[0].lane);
  EXPECT_EQ(74, ReadU16BE(gCurrentTrack + kTrackLaneController));
}

// A note shown while a lane is up brings the note rows back; an audio track whose list is
// empty shows its audio, a MIDI track with an empty list its note rows.
TEST_F(ShowEventInLaneTest, ANoteOrAnEmptyListTakesTheTracksContentView) {
  gEditorPanes[0].viewMode = uint8_t(kLanePitchBend + kLaneViewModeOffset);
  SelectEditorPaneIndex(0);
  ShowEventInLane(EventAt(0), 97, -1);
  EXPECT_EQ(0, gCurrentViewMode);
  AddTrack(3, std::vector<uint8_t>(kEndRecordSize, 0));
  for (uint8_t output : {uint8_t(0), kAudioTrackOutputKind}) {
    gCurrentTrack[kTrackOutputKind] = output;
    gEditorPanes[0].viewMode = uint8_t(kLanePitchBend + kLaneViewModeOffset);
    SelectEditorPaneIndex(0);
    ShowEventInLane(nullptr, 1, -1);
    EXPECT_EQ(output == kAudioTrackOutputKind ? 9 : 0, gCurrentViewMode) << "output kind " << int(output);
  }
}

}  // namespace
