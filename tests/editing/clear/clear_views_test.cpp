// What a clear takes by what the editor shows: a frozen track's events go with the clear unless
// its instrument plays through one of the outputs that keep them, and a drum view's clear over
// the whole track leaves its drum map only the rows of the notes still played.
#include "tests/editing/clear/range_edit_fixture.h"

#include "song/instruments/track_audio_kinds.h"
#include "song/model/song_layout.h"
#include "song/model/track_drum_map.h"
#include "song/model/track_settings.h"

using range_edit_test::Ctl;
using range_edit_test::Note;

namespace {

// A frozen track in context 0 that its one pane shows in an audio view: only the output device
// decides whether its events go. The kinds of the outputs that keep them, and some that do not.
TEST_F(RangeEditTest, AFrozenTracksEventsGoUnlessItsOutputKeepsThem) {
  struct Case {
    uint8_t device;
    bool eventsGo;
  };
  const Case cases[] = {{13, false}, {17, false}, {24, false}, {127, false}, {20, true}, {21, true}, {6, true}};
  for (const Case& c : cases) {
    MakeTracks(1);
    Fill(0, {Note(100, 10), Ctl(150), Ctl(400)});
    SetCurrentTrackIndex(0);
    gCurrentTrack[kTrackOutputFlags] |= kTrackOutputSecondRegions;  // frozen
    gCurrentTrack[kTrackType] = c.device;
    // The class byte must not be mistaken for the device.
    gCurrentTrack[kTrackOutputKind] = 1;
    ASSERT_EQ(c.device, GetTrackOutputDeviceKind()) << "the track plays through no instrument";
    gEditorPaneCount = 1;
    gEditorPanes[0] = EditorPane();
    gEditorPanes[0].track = 0;
    gEditorPanes[0].viewMode = 9;
    gEditContextKind = kContextEditorNotes;
    Select(97, 193);
    ClearRequest request;
    ClearTrackRange(&request);
    EXPECT_EQ(c.eventsGo ? "400:b0" : "100:n/10 150:b0 400:b0", Rows(0)) << "device " << int(c.device);
    // Not frozen, the same track keeps its events in a context that shows none.
    Fill(0, {Note(100, 10)});
    gCurrentTrack[kTrackOutputFlags] &= uint8_t(~kTrackOutputSecondRegions);
    ClearTrackRange(&request);
    EXPECT_EQ("100:n/10", Rows(0)) << "device " << int(c.device);
    UseTimebase(480, 4, 4);
  }
  gEditorPaneCount = 0;
}

class DrumClearTest : public RangeEditTest {
 protected:
  void TearDown() override {
    gEditorPaneCount = 0;
    RangeEditTest::TearDown();
  }
  // Track 0 with a drum map whose rows are the notes 36, 38 and 42, shown in one pane in mode.
  void ShowDrums(uint8_t mode) {
    MakeTracks(1);
    // A ramp of drum notes over two bars of 6/8 at 240 (a bar is 720 ticks).
    Fill(0, {Note(1, 60, 36), Note(181, 60, 42), Note(361, 60, 38), Note(901, 60, 42), Note(1081, 60, 36)});
    SetCurrentTrackIndex(0);
    SetTrackLength(1441);
    Handle map = NewHandleClear(kDrumMapMinimumSize);
    ASSERT_TRUE(map);
    WriteU32BE(gCurrentTrack + kTrackDrumData, map.id);
    RebuildTrackDrumRows();
    ASSERT_EQ("36 38 42", DrumRows());
    gEditorPaneCount = 1;
    gEditorPanes[0] = EditorPane();
    gEditorPanes[0].track = 0;
    gEditorPanes[0].viewMode = mode;
    gEditContextKind = kContextEditorNotes;
  }
  std::string DrumRows() {
    SetCurrentTrackIndex(0);
    const uint8_t* map = GetTrackDrumMap(gCurrentTrack);
    if (!map) return "<none>";
    std::string out;
    for (int32_t r = 1; r <= map[kDrumMapRowCount]; ++r) {
      if (r > 1) out += ' ';
      out += std::to_string(map[kDrumMapNoteOfRow + r]);
    }
    return out;
  }
};

TEST_F(DrumClearTest, AWholeTrackClearDropsTheDrumRowsAndUndoBringsThemBack) {
  for (uint8_t mode : {uint8_t(1), uint8_t(16)}) {
    UseTimebase(240, 6, 8);
    ShowDrums(mode);
    Select(1, GetTrackLength());
    std::string before = SongNow();
    ClearSelection();
    EXPECT_EQ("", Rows(0)) << "mode " << int(mode);
    EXPECT_EQ("", DrumRows()) << "mode " << int(mode);
    ExpectUndoRedo(before);
    ASSERT_EQ(noErr, UndoLastEdit());
    EXPECT_EQ("36 38 42", DrumRows()) << "mode " << int(mode);
  }
}

// A part of the track, or a whole-track clear narrowed by criteria, keeps every row.
TEST_F(DrumClearTest, APartialOrNarrowedClearKeepsTheRows) {
  UseTimebase(240, 6, 8);
  ShowDrums(1);
  Select(300, 1000);
  ClearSelection();
  EXPECT_EQ("1:n/60 181:n/60 1081:n/60", Rows(0));
  EXPECT_EQ("36 38 42", DrumRows());

  ShowDrums(1);
  gEventCriteriaFlags = 0x01;
  Select(1, GetTrackLength());
  ClearSelection();
  gEventCriteriaFlags = 0;
  EXPECT_EQ("36 38 42", DrumRows());
}

}  // namespace
