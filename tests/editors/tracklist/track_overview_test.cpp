// The track overview's parts that need a song: the bar the follow scrolls to, the miniature's pitch range and note places on a
// real file's tracks, the event colours, the selection outline's turning pattern and the rows
// a drag picks (with Command toggling the way the first row went).
#include <gtest/gtest.h>

#include <algorithm>

#include "editors/tracklist/track_overview_buttons.h"
#include "editors/tracklist/track_overview_clicks.h"
#include "editors/tracklist/track_overview_follow.h"
#include "editors/tracklist/track_overview_geometry.h"
#include "editors/tracklist/track_overview_selection.h"
#include "editors/tracklist/track_overview_strips.h"
#include "song/conductor/conductor_map.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/model/track_selection.h"
#include "song/model/utility_track_access.h"
#include "tests/editing/round_trips/edit_song_fixture.h"

namespace {

OverviewFrame Frame(int16_t shift, int32_t leftTick) {
  OverviewFrame f;
  f.originX = 400;
  f.right = 1000;
  f.rowTop = 31;
  f.rowHeight = 16;
  f.shift = shift;
  f.leftTick = leftTick;
  f.bottom = 600;
  return f;
}

class TrackOverview : public edit_test::EditSongTest {
 protected:
  void TearDown() override {
    gOverviewSnapMode = kOverviewSnapBar;
    edit_test::EditSongTest::TearDown();
  }
};

TEST_F(TrackOverview, TheFollowCentresAPositionOutsideTheVisibleBars) {
  MakeSong(1, 96, 4, 4);  // bars of 384 ticks
  // 585 pixels at shift 4: 9360 ticks, about 24 bars in view from bar 1.
  const OverviewFrame f = Frame(4, 1);
  EXPECT_EQ(1, OverviewFollowLeftTick(2000, f)) << "in view: unchanged";
  const int32_t bars = TickToBar(OverviewRightTick(f)) - TickToBar(1);
  const int32_t far = BarToTick(100) + 10;
  EXPECT_EQ(BarToTick(100 - bars / 2), OverviewFollowLeftTick(far, f));
  const OverviewFrame later = Frame(4, BarToTick(50));
  EXPECT_EQ(1, OverviewFollowLeftTick(BarToTick(3), later)) << "never before the song's first bar";
}

TEST_F(TrackOverview, MiniatureNotesStandByPitchBetweenTheTracksLowestAndHighest) {
  MakeSong(1, 96, 4, 4);
  UseTrack(0);
  SetTrackEvents({{10, 0x90, 40, 96}, {200, 0xB0, 7, 0}, {300, 0x90, 70, 48}, {400, 0x90, 55, 10}});
  int32_t low = 0, high = 0;
  GetTrackPitchRange(&low, &high);
  EXPECT_EQ(40, low);
  EXPECT_EQ(70, high);
  const Rect strip{100, 400, 140, 900};  // 40 high: bars of (40 - 3) / 16 = 2 pixels
  const Rect top = OverviewNoteRect(strip, 70, low, high, 410, 420, false);
  const Rect bottom = OverviewNoteRect(strip, 40, low, high, 410, 420, false);
  const Rect middle = OverviewNoteRect(strip, 55, low, high, 410, 411, false);
  EXPECT_EQ(100, top.top);
  EXPECT_EQ(2, top.bottom - top.top);
  EXPECT_EQ(140, bottom.bottom) << "the lowest note sits on the strip's bottom";
  EXPECT_NEAR(119, middle.top, 1);
  EXPECT_EQ(1, OverviewNoteRect(strip, 55, low, high, 410, 410, false).right - 410) << "at least a pixel";
  EXPECT_EQ(411, OverviewNoteRect(strip, 55, low, high, 410, 460, true).right) << "a drum map's notes are ticks";

  SetTrackEvents({{10, 0xB0, 7, 0}});
  GetTrackPitchRange(&low, &high);
  EXPECT_EQ(1, high - low) << "a track without notes still has a range";
}

TEST_F(TrackOverview, RealTracksPitchRangesHoldEveryNote) {
  const auto files = edit_test::MusicFiles();
  if (files.empty()) GTEST_SKIP() << "planetblupi-music-midi is not installed";
  ASSERT_EQ(noErr, ImportFile(files.front()));
  for (int32_t i = 0; i < TrackCount(); ++i) {
    UseTrack(i);
    int32_t low = 0, high = 0;
    GetTrackPitchRange(&low, &high);
    int32_t notes = 0;
    for (const edit_test::Event& e : TrackEvents()) {
      if ((e.status & 0xF0) != 0x90) continue;
      ++notes;
      EXPECT_GE(e.data1, low);
      EXPECT_LE(e.data1, high);
    }
    if (notes == 0) EXPECT_EQ(1, high - low);
  }
}

TEST(TrackOverviewColours, EventsTakeTheirKindsChannelColour) {
  struct Case {
    uint8_t status;
    int16_t colour;
  } cases[] = {{0x93, 0}, {0x40, 1}, {0x50, 2}, {0xA0, 7}, {0xB5, 4}, {0xC0, 3}, {0xD0, 6}, {0xEF, 5}, {0xF0, 0}};
  for (const Case& c : cases) EXPECT_EQ(c.colour, OverviewEventColourIndex(c.status)) << std::hex << int(c.status);
  EXPECT_EQ(0xFFFF, OverviewClassColor(0).red);
  EXPECT_EQ(0x6000, OverviewClassColor(0).green);
  EXPECT_EQ(OverviewClassColor(3).green, OverviewClassColor(9).green) << "an unknown class draws as others";
}

TEST(TrackOverviewOutline, ThePatternTurnsByOneByteAStep) {
  const Pattern p0 = OverviewOutlinePattern(0), p1 = OverviewOutlinePattern(1), p4 = OverviewOutlinePattern(4);
  const uint8_t bytes[4] = {0x7F, 0xDF, 0xF7, 0xFD};
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(bytes[i % 4], p0.pat[i]);
    EXPECT_EQ(bytes[(i + 1) % 4], p1.pat[i]);
    EXPECT_EQ(p0.pat[i], p4.pat[i]);
  }
}

TEST(TrackOverviewButtons, TheResolutionPopUpsItemsAndValues) {
  for (int32_t item = 1; item <= 8; ++item) {
    EXPECT_EQ(9 - item, OverviewResolutionForItem(item));
    EXPECT_EQ(item, OverviewItemForResolution(OverviewResolutionForItem(item)));
  }
}

TEST_F(TrackOverview, ADragPicksRowsAndCommandTogglesThemAsTheFirstWent) {
  MakeSong(6, 96, 4, 4);
  UseTrack(0);
  auto selected = [] {
    std::vector<int> rows;
    for (int32_t r = 0; r < 6; ++r)
      if (IsTrackSlotSelected(TrackEntryView(GetTrackEntryAt(r)).Number())) rows.push_back(r);
    return rows;
  };
  PickOverviewRows({4, false, true}, 1);
  EXPECT_EQ((std::vector<int>{1, 2, 3, 4}), selected()) << "from the anchor to the row under the mouse";
  PickOverviewRows({5, true, true}, 5);
  EXPECT_EQ((std::vector<int>{1, 2, 3, 4, 5}), selected()) << "Command adds a row that was not selected";
  PickOverviewRows({3, true, false}, 5);
  EXPECT_EQ((std::vector<int>{1, 2}), selected()) << "and takes away the rows passed over from a selected one";
  EXPECT_EQ(TrackEntryView(GetTrackEntryAt(1)).Number(), gTrackSelection[0]);
  EXPECT_EQ(TrackEntryView(GetTrackEntryAt(2)).Number(), gTrackSelection[1]);
}

}  // namespace
