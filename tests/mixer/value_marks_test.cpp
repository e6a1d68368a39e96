// Marks on a strip's existing values: a recorded drag marks the events of its value in the
// armed tracks from the song position on and takes exactly those marks off again; the
// contextual menu's marking items mark every earlier volume and pan event of the track and
// leave the values they write playing; a plug-in strip marks its rack's points instead.
#include <gtest/gtest.h>

#include <string>

#include "editors/automation/automation_points.h"
#include "mixer/instrument_window/strip_menus.h"
#include "mixer/outputs/instrument_values.h"
#include "mixer/outputs/value_marks.h"
#include "mixer/outputs/value_moves.h"
#include "song/conductor/sample_position.h"
#include "song/instruments/instrument_volumes.h"
#include "song/instruments/rack_automation_fields.h"
#include "song/model/transport_hooks.h"
#include "tests/mixer/mixer_menu_fixture.h"

namespace {

using undo_test::Events;
using undo_test::SetTrackEvents;

// The current track's events as "time/status/data1/value" with a '*' for a marked one.
std::string TrackEvents() {
  std::string out;
  Handle list = GetCurrentTrackEventList();
  // Walks the list event by event, stepping by each event's own length, and stops at the first
  // event whose time is 0, which ends the list.
  for (uint8_t* e = reinterpret_cast<uint8_t*>(*list); SeqEventTime(e) != 0; e += GetSeqEventLength(e)) {
    out += std::to_string(SeqEventTime(e)) + "/" + std::to_string(e[kEventStatus]) + "/" +
           std::to_string(e[kEventData1]);
    // Only controller events get "=value"; a note such as the one at 55 shows its status and first
    // data byte alone.
    if (SeqEventKind(e) == kKindController) out.append("=").append(std::to_string(e[kEventData2]));
    out += (e[kEventFlags] & kEventFlagged) ? "* " : " ";
  }
  return out;
}

// The fixture pins the song position at tick 40 through the transport hooks and puts the saved
// hooks back in TearDown.
class ValueMarksTest : public MixerMenuTest {
 protected:
  void SetUp() override {
    MixerMenuTest::SetUp();
    hooks_ = gSongTransportHooks;
    gSongTransportHooks.songPositionTick = [] { return 40u; };
    gInstrumentWindowPart = 0;
  }
  void TearDown() override {
    gSongTransportHooks = hooks_;
    gInstrumentWindowPart = 0;
    MixerMenuTest::TearDown();
  }
  // Makes instrument i a MIDI-port strip on the given channel, with volume on controller 7 and pan
  // on controller 10. Channel 2 gives the status 0xB2 (178) seen in the events.
  uint8_t* MidiStrip(int32_t i, uint8_t channel) {
    uint8_t* r = GetInstrumentRecord(i);
    r[kInstDeviceKinds] = kDeviceKindMidiPort;
    r[kInstChannels] = channel;
    r[kInstVolumeController] = 7;
    r[kInstPanController] = 10;
    return r;
  }
  SongTransportHooks hooks_;
};

TEST_F(ValueMarksTest, ARecordedDragMarksItsValueFromThePositionOnAndTakesOnlyItsOwnMarksOff) {
  uint8_t* r = MidiStrip(0, 2);
  SetCurrentTrackIndex(0);
  gCurrentTrack[kTrackModeFlags] |= kTrackModeArmed;
  SetTrackEvents(Events({{10, 0xB2, 7}, {50, 0xB2, 7}, {50, 0xB2, 7}, {55, 0x92, 7}, {60, 0xB3, 7},
                         {70, 0xB2, 10}, {80, 0xB2, 7}, {100, 0xB2, 7}}));
  Handle list = GetCurrentTrackEventList();
  // The offset skips the six events before the one at 80: five 8-byte controller events and the
  // 14-byte note.
  reinterpret_cast<uint8_t*>(*list)[5 * 8 + 14 + kEventFlags] |= kEventFlagged;  // 80: marked before
  ASSERT_EQ(TrackEvents(),
            "10/178/7=0 50/178/7=0 50/178/7=0 55/146/7 60/179/7=0 70/178/10=0 80/178/7=0* 100/178/7=0 ");
  SetCurrentTrackIndex(2);  // the drag finds the armed track itself
  gCurrentInstrument = 0;
  ValueDragMarks marks;
  // Marks only events of channel 2, controller 7, at tick 40 or later: both events at 50 and the
  // one at 100. The event at 80 already carries a mark, so the drag does not take it as its own.
  MarkStripDragValues(kInstVolumeController, &marks);
  SetCurrentTrackIndex(0);
  EXPECT_EQ(TrackEvents(),
            "10/178/7=0 50/178/7=0* 50/178/7=0* 55/146/7 60/179/7=0 70/178/10=0 80/178/7=0* 100/178/7=0* ")
      << "before the position, another channel, another controller and notes stay as they were";
  // The drag's moves: one replaces the first event of its time, one joins at a new time.
  ASSERT_EQ(noErr, WriteInstrumentValueEvent(r, kVolumeThroughTemplate, kInstVolumeAssignment,
                                             kInstVolumeController, 99, 50));
  // Tick 75 has no event yet, so this write adds one. The write before it replaced only the first
  // of the two events at 50.
  ASSERT_EQ(noErr, WriteInstrumentValueEvent(r, kVolumeThroughTemplate, kInstVolumeAssignment,
                                             kInstVolumeController, 98, 75));
  SetCurrentTrackIndex(1);
  // Run with another track current, this still takes the marks off the armed track. It removes
  // only the marks the drag set, so 80 stays marked. The written events at 50 and 75 are unmarked
  // as well.
  ClearStripDragMarks(&marks);
  SetCurrentTrackIndex(0);
  EXPECT_EQ(TrackEvents(), "10/178/7=0 50/178/7=99 50/178/7=0 55/146/7 60/179/7=0 70/178/10=0 75/178/7=98 "
                           "80/178/7=0* 100/178/7=0 ")
      << "the event marked before the drag keeps its mark";
}

TEST_F(ValueMarksTest, TheMarkingItemsMarkEarlierVolumeAndPanEventsButNotTheValuesTheyWrite) {
  uint8_t* r = MidiStrip(1, 1);
  SetInstrumentVolume(r, 90);
  r[kInstPan] = 20;
  // Plays the strip's volume 90 and pan 20. The menu items write these values as the events at
  // tick 1.
  PlayInstrument(1, 1);
  SetCurrentTrackIndex(1);
  const auto events = Events({{1, 0xB1, 7}, {30, 0xB1, 7}, {40, 0xB1, 10}, {50, 0xB1, 11}});
  SetTrackEvents(events);
  gCurrentInstrument = 1;
  // Item 7 writes the current values without marking anything.
  WriteCurrentStripValues(7);
  SetCurrentTrackIndex(1);
  EXPECT_EQ(TrackEvents(), "1/177/7=90 1/177/10=20 30/177/7=0 40/177/10=0 50/177/11=0 ") << "item 7 marks nothing";
  // Restores the unwritten events, so item 9 starts from the same list.
  SetTrackEvents(events);
  WriteCurrentStripValues(9);
  SetCurrentTrackIndex(1);
  // Item 9 marks the volume and pan events at or before the position (30 and 40). The
  // controller-11 event stays unmarked, and so do the values written at tick 1.
  EXPECT_EQ(TrackEvents(), "1/177/7=90 1/177/10=20 30/177/7=0* 40/177/10=0* 50/177/11=0 ");
}

TEST_F(ValueMarksTest, APlugInStripsDragMarksTheLaterPointsOfItsValueInItsRack) {
  uint8_t* r = GetInstrumentRecord(2);
  OSErr err = noErr;
  Handle rack = EnsureInsertRack(r + kInstInsertRack, 44100.0f, false, &err);
  ASSERT_EQ(err, noErr);
  // The rack's points are placed in samples, so tick 40 is converted at the rack's 44100 Hz rate.
  const uint64_t at = uint64_t(TickToSamplePosition(40, 44100.0f));
  AutomationListRef ref{rack};
  ASSERT_EQ(noErr, AddAutomationPoint(ref, at - 1, 1000, 0, kAutomationVolume, 0));
  ASSERT_EQ(noErr, AddAutomationPoint(ref, at, 2000, 0, kAutomationVolume, 0));
  ASSERT_EQ(noErr, AddAutomationPoint(ref, at + 10, 0, 30, kAutomationPan, 0));
  ASSERT_EQ(noErr, AddAutomationPoint(ref, at + 20, 3000, 0, kAutomationVolume, 0));
  auto skipped = [&] {
    std::string out;
    Handle list = GetRackAutomationList(rack);
    for (int32_t i = 0; i < PointListEndIndex(list); ++i)
      out += (AutomationView{PointRecordAt(list, i)}.Flags() & kAutomationSkipped) ? '1' : '0';
    return out;
  };
  gCurrentInstrument = 2;
  ValueDragMarks marks;
  MarkStripDragValues(kInstVolumeController, &marks);
  // Only the volume points at or after the position are skipped: the one at `at` and the one at
  // `at + 20`. The point at `at - 1` and the pan point stay as they were.
  EXPECT_EQ(skipped(), "0101");
  ClearStripDragMarks(&marks);
  EXPECT_EQ(skipped(), "0000");
  MarkStripDragValues(kInstPanController, &marks);
  // A pan drag marks only the pan point, which is the third one.
  EXPECT_EQ(skipped(), "0010");
  ClearStripDragMarks(&marks);
}

}  // namespace
