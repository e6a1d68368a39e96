// Solo, mute and record arm of the tracks as the pane headers' columns set them, the drum
// column's edge, and the hit codes of a header's fields.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "audio/devices/audio_driver.h"
#include "audio/engine/record_inputs.h"
#include "audio/recording/record_input_list.h"
#include "editors/panes/drum_list_width.h"
#include "editors/views/pane_header_clicks.h"
#include "editors/views/track_switches.h"
#include "toolkit/dialogs/value_fields.h"
#include "toolkit/drawing/row_metrics.h"
#include "toolkit/windows/editor_panes.h"
#include "sequencer/clock/sequencer_clock.h"
#include "sequencer/clock/tick_scheduler.h"
#include "sequencer/clock/transport_clock.h"
#include "song/conductor/conductor_map.h"
#include "song/model/audio_engine_hooks.h"
#include "song/model/child_sequences.h"
#include "song/model/songs.h"
#include "song/model/track_entries.h"
#include "song/model/song_context.h"
#include "song/events/time_selection.h"
#include "song/model/song_layout.h"
#include "song/model/track_selection.h"
#include "song/model/utility_track_access.h"
#include "tests/editors/pane_fixture.h"

namespace {

using editors_test::Note;
using editors_test::NoteRecords;

class TrackSwitches : public editors_test::PaneDrawingTest {
 protected:
  void SetUp() override {
    PaneDrawingTest::SetUp();
    for (uint8_t n = 0; n < 4; ++n) {
      AddTrack(n, NoteRecords({Note{10, uint8_t(60 + n), 100}}));
      gCurrentTrack[kTrackModeFlags] &= uint8_t(~kTrackModeArmed);  // a new song's first track comes armed
    }
    gCurrentSong[kSongArmedCount] = 0;
    gCurrentSong[kSongRecordTrack] = uint8_t(-1);
    RecheckTrackModes();
  }
  static uint8_t* Track(uint8_t n) {
    SelectTrackNumber(n);
    return gCurrentTrack;
  }
  static void Solo(uint8_t n, bool exclusive) {
    Track(n);
    ToggleTrackSolo(exclusive);
  }
  static bool Soloed(uint8_t n) { return Track(n)[kTrackFlags] & kTrackFlagSolo; }
  static bool Audible(uint8_t n) { return Track(n)[kTrackFlags] & kTrackFlagAudible; }
  static bool Armed(uint8_t n) { return Track(n)[kTrackModeFlags] & kTrackModeArmed; }
  static uint8_t SoloCount() { return gCurrentSong[kSongSoloCount]; }
};

TEST_F(TrackSwitches, SoloCountsAndExclusiveClicks) {
  Solo(0, false);
  Solo(1, false);
  EXPECT_EQ(2, SoloCount());
  EXPECT_TRUE(Audible(0));
  EXPECT_TRUE(Audible(1));
  EXPECT_FALSE(Audible(2)) << "a track that is not soloed plays while others are";

  Solo(2, true);  // exclusive on a track that is not soloed adds it
  EXPECT_EQ(3, SoloCount());
  EXPECT_TRUE(Soloed(0) && Soloed(1) && Soloed(2));

  Solo(1, true);  // exclusive on a soloed track ends every solo
  EXPECT_EQ(0, SoloCount());
  for (uint8_t n = 0; n < 4; ++n) {
    EXPECT_FALSE(Soloed(n)) << "track " << int(n);
    EXPECT_TRUE(Audible(n)) << "track " << int(n);
  }
}

// A count the file left wrong never wraps below 0 and never silences every track for good.
TEST_F(TrackSwitches, SoloCountDoesNotWrap) {
  Solo(0, false);
  gCurrentSong[kSongSoloCount] = 0;  // out of step with the tracks
  Solo(0, false);
  EXPECT_EQ(0, SoloCount());
  EXPECT_TRUE(Audible(3));
}

TEST_F(TrackSwitches, MuteTakesTheTrackOutUnlessSoloed) {
  Track(1);
  ToggleTrackMute();
  EXPECT_FALSE(Audible(1));
  EXPECT_TRUE(Audible(0));
  Solo(1, false);
  EXPECT_TRUE(Audible(1)) << "a soloed track plays even when muted";
  EXPECT_FALSE(Audible(0));
  Track(1);
  MuteOrSoloSelectedTracks(false);  // while tracks are soloed the mute column solos
  EXPECT_EQ(0, SoloCount());
  EXPECT_FALSE(Audible(1)) << "still muted";
}

TEST_F(TrackSwitches, ArmingKeepsOrDisarmsTheOthers) {
  Track(0);
  ToggleRecordArm(false);
  EXPECT_TRUE(Armed(0));
  EXPECT_EQ(0, int8_t(gCurrentSong[kSongRecordTrack]));
  Track(2);
  ToggleRecordArm(false);
  EXPECT_FALSE(Armed(0)) << "arming without shift disarms the first";
  EXPECT_TRUE(Armed(2));
  EXPECT_EQ(1, gCurrentSong[kSongArmedCount]);
  Track(3);
  ToggleRecordArm(true);
  EXPECT_TRUE(Armed(2) && Armed(3)) << "with shift both stay armed";
  EXPECT_EQ(2, gCurrentSong[kSongArmedCount]);
  EXPECT_EQ(3, int8_t(gCurrentSong[kSongRecordTrack]));
  Track(3);
  ToggleRecordArm(false);  // disarming hands the record track to the other armed one
  EXPECT_EQ(1, gCurrentSong[kSongArmedCount]);
  EXPECT_EQ(2, int8_t(gCurrentSong[kSongRecordTrack]));
  Track(2);
  ToggleRecordArm(false);
  EXPECT_EQ(0, gCurrentSong[kSongArmedCount]);
  EXPECT_EQ(-1, int8_t(gCurrentSong[kSongRecordTrack]));
}

// The record track reports the driver's failure to open an input's recording path, and with
// the last track disarmed in audio mode 1 the engine holds in place.
TEST_F(TrackSwitches, TheRecordTrackReportsTheInputsArmErrorAndHoldsTheEngineInPlace) {
  static std::vector<int> arms, stops;
  arms.clear();
  stops.clear();
  AudioDriverOps driver;
  driver.driverId = kDriverIdCoreAudio;
  driver.flags = kDriverFlagActive;
  driver.ArmRecordInput = [](void* input) -> int16_t {
    bool on = static_cast<AudioInput*>(input)->armed != 0;
    arms.push_back(on);
    return on ? int16_t(-108) : int16_t(0);
  };
  AudioDriverOps* savedDevices = gOutputDevices;
  gOutputDevices = &driver;
  SongAudioEngineHooks savedEngine = gSongAudioEngineHooks;
  gSongAudioEngineHooks.stopEngine = [](int32_t mode) { stops.push_back(mode); };
  int32_t savedMode = GetAudioMode();

  Track(1)[kTrackOutputKind] = kInstrumentTrackOutputKind;  // its input records too
  gCurrentTrack[kTrackModeFlags] |= kTrackModeArmed;
  gCurrentSong[kSongArmedCount] = 1;
  EXPECT_EQ(-108, SetRecordTrack(1, true));
  EXPECT_EQ(std::vector<int>{1}, arms);
  EXPECT_EQ(1, int8_t(gCurrentSong[kSongRecordTrack]));

  gCurrentTrack[kTrackModeFlags] &= uint8_t(~kTrackModeArmed);
  gCurrentSong[kSongArmedCount] = 0;
  struct Case {
    int32_t mode;
    bool flag;
    std::vector<int> stops;
  } cases[] = {{1, true, {1}}, {1, false, {}}, {2, true, {}}};
  for (const Case& c : cases) {
    stops.clear();
    SetAudioMode(c.mode);
    EXPECT_EQ(noErr, SetRecordTrack(-1, c.flag)) << c.mode;
    EXPECT_EQ(c.stops, stops) << "audio mode " << c.mode << " flag " << c.flag;
    EXPECT_EQ(-1, int8_t(gCurrentSong[kSongRecordTrack]));
  }
  EXPECT_EQ(0, arms.back()) << "the inputs' paths close";

  SetAudioMode(savedMode);
  gSongAudioEngineHooks = savedEngine;
  gOutputDevices = savedDevices;
  SetupRecordInputs(0, -1, false);
}

TEST_F(TrackSwitches, DrumDividerStaysBetween28And255) {
  struct Case {
    int16_t x;
    uint8_t expected;
  };
  const std::vector<Case> cases{{200, 200}, {27, 200}, {28, 28}, {256, 28}, {255, 255}, {-5, 255}, {1000, 255}};
  for (const Case& c : cases) {
    SetDrumColumnWidthFromPointer(c.x);
    EXPECT_EQ(c.expected, gCurrentSong[kSongDrumColumnWidth]) << "pointer at " << c.x;
  }
}

// The fields where the header draws them: buttons from x 127 one line height each, the length
// from 4 lines + 127 to + 155, the mode from 4 lines + 166, the output from 4 lines + 350, the
// chain from 4 lines + 545 (past this window's right), the title from 34 to 125; the close box at the right.
TEST_F(TrackSwitches, HitCodesFollowTheDrawnFields) {
  AddPane(0, 60);
  AddPane(1, 60);
  gEditorPanes[1].top = 220;
  LayoutEditorPanes();
  const int16_t line = gStandardLineHeight;
  const int16_t top = int16_t(gEditorPanes[1].top);
  const int16_t v = int16_t(top - line / 2 - 2);  // inside pane 1's strip, above its divider line
  struct Case {
    int16_t h;
    int16_t code;
  };
  const std::vector<Case> cases{
      {10, kHeaderHitDivider},
      {40, kHeaderHitLane},
      {int16_t(127 + 1), kHeaderHitRecord},
      {int16_t(127 + line + 1), kHeaderHitMute},
      {int16_t(127 + 2 * line + 1), kHeaderHitSolo},
      {int16_t(127 + 3 * line + 1), kHeaderHitPlaySwitch},
      {int16_t(4 * line + 130), kHeaderHitLength},
      {int16_t(4 * line + 170), kHeaderHitViewMode},
      {int16_t(4 * line + 360), kHeaderHitOutput},
  };
  for (const Case& c : cases) {
    int16_t pane = -1;
    EXPECT_EQ(c.code, HitPaneHeader(Point{v, c.h}, nullptr, &pane)) << "x " << c.h;
    EXPECT_EQ(1, pane);
  }
  Rect bounds;
  GetWindowPortBounds(gMainEditorRecord.window, &bounds);
  int16_t pane = -1;
  int16_t boxV = int16_t(top - line - 5 + 4);
  EXPECT_EQ(kHeaderHitRemove, HitPaneHeader(Point{boxV, int16_t(bounds.right - 15 - 6)}, nullptr, &pane));
  EXPECT_EQ(kHeaderHitCollapse, HitPaneHeader(Point{boxV, int16_t(bounds.right - 15 - 6 - 13)}, nullptr, &pane));
  EventRecord context{};
  context.what = mouseDown;
  context.modifiers = controlKey;
  EXPECT_EQ(kHeaderHitContextMenu, HitPaneHeader(Point{v, 130}, &context, &pane));
  EXPECT_EQ(kHeaderHitContent, HitPaneHeader(Point{int16_t((top + GetPaneBottom(1)) / 2), 300}, nullptr, &pane));
  EXPECT_EQ(1, pane);
}

TEST_F(TrackSwitches, ColumnClickActsOnThePanesTrack) {
  AddPane(0, 60);
  AddPane(2, 60);
  gEditorPanes[1].top = 220;
  LayoutEditorPanes();
  SelectEditorPane(0);
  ClearTrackSelectionMask();  // a track outside the selection: the click acts on it alone
  const int16_t line = gStandardLineHeight;
  const int16_t v = int16_t(gEditorPanes[1].top - line / 2 - 2);
  EventRecord click{};
  click.what = mouseDown;
  EXPECT_FALSE(HandlePaneHeaderClick(Point{v, int16_t(127 + line + 1)}, &click));  // mute
  EXPECT_FALSE(Audible(2));
  EXPECT_TRUE(Audible(0));
  EXPECT_EQ(0, gCurrentPaneIndex) << "the current pane stays current";
  EXPECT_FALSE(HandlePaneHeaderClick(Point{v, int16_t(127 + 2 * line + 1)}, &click));  // solo
  EXPECT_TRUE(Soloed(2));
  EXPECT_EQ(1, SoloCount());
  EXPECT_FALSE(HandlePaneHeaderClick(Point{v, int16_t(127 + 1)}, &click));  // record
  EXPECT_TRUE(Armed(2));
  EXPECT_EQ(2, int8_t(gCurrentSong[kSongRecordTrack]));
}

// The play switch of a track of a child sequence made current while its parent plays finds
// that track again where the child plays, not the parent's track of the same place.
TEST_F(TrackSwitches, ThePlaySwitchOfAChildsTrackIsFoundAgainInTheChild) {
  Handle parent = gCurrentSongHandle;
  SetCurrentTrackIndex(0);
  ASSERT_EQ(0, SetChildCount(1));
  ASSERT_EQ(noErr, PushSongContext());
  GetChildSequence(0);
  ASSERT_EQ(noErr, AddChildSequence(false, SongBlockSize(0)));
  ASSERT_EQ(noErr, CreateSongTracks(1, 1));
  PopSongContext();
  ASSERT_EQ(noErr, PreparePlayback(parent, 0));
  ASSERT_TRUE(SelectChildSequence(0));  // the child opened for editing
  SetCurrentTrackIndex(0);
  TimerUPP installed = gTransportClock.installedProc.load();
  gTransportClock.installedProc.store(ClockTimerPlayProc);  // as while the clock plays
  ToggleTrackPlaySwitch();
  gTransportClock.installedProc.store(installed);
  SongPlayState* root = GetPlayingSongState();
  ASSERT_TRUE(root && root->tracks.size() == 4 && root->tracks[0]->children.size() == 1);
  SongPlayState* child = root->tracks[0]->children[0];
  ASSERT_TRUE(child && child->tracks.size() == 1);
  EXPECT_TRUE(child->tracks[0]->flagsB.load() & kTrackReseek) << "the child's track";
  EXPECT_FALSE(root->tracks[0]->flagsB.load() & kTrackReseek) << "not the parent's";
  ReleasePlayback();
  SelectSong(parent);
}

// A click in the content of a pane outside the pane selection selects it and leaves the time
// selection a single position at its start; a click in a pane already selected keeps it.
TEST_F(TrackSwitches, AContentClickInAnotherPaneCollapsesTheTimeSelectionToItsStart) {
  AddPane(0, 60);
  AddPane(2, 60);
  gEditorPanes[1].top = 220;
  LayoutEditorPanes();
  SelectEditorPane(0);
  gPaneVisitMask = 1u;
  const Point inPane1{int16_t((gEditorPanes[1].top + GetPaneBottom(1)) / 2), 300};
  EventRecord click{};
  click.what = mouseDown;
  SetTimeRange(500, 900);
  EXPECT_TRUE(HandlePaneHeaderClick(inPane1, &click));
  EXPECT_EQ(1, gCurrentPaneIndex);
  EXPECT_EQ(500u, gTimeSelection.start.tick);
  EXPECT_EQ(500u, gTimeSelection.end.tick) << "a single position";
  SetTimeRange(500, 900);
  EXPECT_TRUE(HandlePaneHeaderClick(inPane1, &click));
  EXPECT_EQ(900u, gTimeSelection.end.tick) << "the pane was selected: the range stays";
}

// The song keeps each track's mute, solo and play switch and its own length: a header click
// that flips one, or a length drag that moves it, is a change of the song (Quit asks to save
// it). Arming only readies a take, and a length dragged back to where it stood changes nothing.
TEST_F(TrackSwitches, HeaderChangesTheSongKeepsMarkIt) {
  AddPane(0, 60);
  AddPane(2, 60);
  gEditorPanes[1].top = 220;
  LayoutEditorPanes();
  SelectEditorPane(0);
  ClearTrackSelectionMask();
  const int16_t line = gStandardLineHeight;
  const int16_t v = int16_t(gEditorPanes[1].top - line / 2 - 2);
  auto column = [v, line](int n) {
    return [v, line, n] {
      EventRecord click{};
      click.what = mouseDown;
      HandlePaneHeaderClick(Point{v, int16_t(127 + n * line + 1)}, &click);
    };
  };
  auto length = [](int32_t bars) {
    return [bars] {
      Track(2);
      SetTrackLengthBars(bars);
    };
  };
  struct Case {
    const char* what;
    std::function<void()> act;
    bool changes, marks;
  };
  const Case cases[] = {
      {"mute", column(1), true, true},
      {"mute again", column(1), true, true},
      {"solo", column(2), true, true},
      {"solo again", column(2), true, true},
      {"play switch", column(3), true, true},
      {"record arm", column(0), true, false},
      {"length dragged to 7 bars", length(7), true, true},
      {"length left at 7 bars", length(7), false, false},
      {"length dragged to 3 bars", length(3), true, true},
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> before(Track(2), Track(2) + kTrackEntrySize);
    gSongModified = 0;
    c.act();
    EXPECT_EQ(c.marks, gSongModified != 0) << c.what;
    const std::vector<uint8_t> after(Track(2), Track(2) + kTrackEntrySize);
    EXPECT_EQ(c.changes, before != after) << c.what;
  }
  EXPECT_TRUE(Armed(2));
}

// A track pane's length field stays open for typing after its press; by its commit the
// editor has made another pane's track current: the typed bars, exactly as many, go to the
// track whose field it is, and the other pane's track stays current and as long as it was.
TEST_F(TrackSwitches, ALengthFieldCommitsToItsOwnTrack) {
  AddPane(0, 60);
  AddPane(2, 60);
  gEditorPanes[1].top = 220;
  LayoutEditorPanes();
  const uint32_t ownLength = TrackEntryView(Track(0)).TickLength();
  SelectEditorPane(1);
  ASSERT_EQ(2, gCurrentTrack[kTrackNumber]);
  const int16_t line = gStandardLineHeight;
  EventRecord click{};
  click.what = mouseDown;
  HandlePaneHeaderClick(Point{int16_t(gEditorPanes[1].top - line / 2 - 2), int16_t(127 + 4 * line + 5)}, &click);
  ASSERT_TRUE(IsValueFieldActive()) << "the press opened the length field";
  HandleValueFieldKeyIfActive('5');
  SelectEditorPane(0);
  ASSERT_EQ(0, gCurrentTrack[kTrackNumber]);
  CommitValueFieldEdit();
  EXPECT_EQ(0, gCurrentTrack[kTrackNumber]) << "the other pane's track stays current";
  EXPECT_EQ(5, TickToBarRoundedUp(int32_t(TrackEntryView(Track(2)).TickLength()))) << "5 bars typed";
  EXPECT_EQ(ownLength, TrackEntryView(Track(0)).TickLength());
}

}  // namespace
