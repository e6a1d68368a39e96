// The punch points: what the punch dialog shows at opening (the remembered points, the time
// selection when there is one, the song's length for an out before the in) and what its OK
// stores (a punch-in of 0 kept as 1, the Punch indicator armed) and the current song's copy
// of it (its own enable bit among the header's other options); new points mark the song
// modified.
#include "tests/editing/clear/range_edit_fixture.h"

#include "editing/punch_dialog.h"
#include "platform/memory/byte_order.h"
#include "sequencer/midi/mmc_sender.h"
#include "sequencer/transport/counter_buttons.h"
#include "sequencer/transport/transport_engine.h"
#include "sequencer/transport/transport_position.h"
#include "song/events/time_selection.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/model/song_punch.h"

namespace {

class PunchPointsTest : public RangeEditTest {
 protected:
  void TearDown() override {
    gPunchInTick = gPunchOutTick = 0;
    gPunchEnabled = 0;
    ClearTransportFlagBits(kTransportPunchArmed);
    RangeEditTest::TearDown();
  }
};

TEST_F(PunchPointsTest, TheDialogOpensOnTheRememberedPointsOrTheSelection) {
  MakeTracks(1);
  ASSERT_TRUE(gCurrentSong);
  SongHeaderView(gCurrentSong).SetEndTick(7681);
  const struct {
    uint32_t in, out, selStart, selEnd, wantIn, wantOut;
  } cases[] = {
      {1921, 3841, 1, 1, 1921, 3841},     // an empty selection: the remembered points
      {1921, 3841, 961, 2881, 961, 2881}, // a selection: its range
      {3841, 1921, 5, 5, 3841, 7681},     // the in after the out: the song's length as the out
      {0, 0, 1, 1, 1, 7681},              // nothing remembered: from tick 1 to the song's end
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    gPunchInTick = c.in;
    gPunchOutTick = c.out;
    SetTimeRange(c.selStart, c.selEnd);
    uint32_t in = 0, out = 0;
    GetPunchDialogPoints(&in, &out);
    EXPECT_EQ(c.wantIn, in);
    EXPECT_EQ(c.wantOut, out);
  }
}

TEST_F(PunchPointsTest, StoringThePointsArmsPunching) {
  SetPunchRange(0, 1921, true);
  EXPECT_EQ(1u, gPunchInTick) << "a punch-in of 0 is kept as 1";
  EXPECT_EQ(1921u, gPunchOutTick);
  EXPECT_TRUE(gPunchEnabled & kPunchEnable);
  EXPECT_TRUE(gTransportFlagWord & kTransportPunchArmed);
  uint32_t in = 0, out = 0;
  EXPECT_TRUE(GetPunchRange(&in, &out));
  SetPunchRange(961, 1921, false);
  EXPECT_FALSE(GetPunchRange(&in, &out));
}

// The current song takes the stored points into its header and its own enable bit; the
// header's other option bits stay; a song that never had points shows none.
TEST_F(PunchPointsTest, TheCurrentSongKeepsACopyOfThePoints) {
  MakeTracks(1);
  ASSERT_TRUE(gCurrentSong);
  uint32_t in = 1, out = 1;
  EXPECT_FALSE(GetSongPunchCopy(gCurrentSong, &in, &out));
  EXPECT_EQ(0u, in + out) << "a new song has no copy";
  const struct {
    uint8_t options;
    uint32_t in, out;
    bool enable;
    uint32_t wantIn;
  } cases[] = {{0, 0, 1921, true, 1},
               {kSongOptionRepeat | kSongOptionTimeInSamples, 961, 2881, true, 961},
               {kSongOptionRepeat | kSongOptionPunch, 1441, 5761, false, 1441},
               {kSongOptionListSelected, 7, 3, false, 7}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    gCurrentSong[kSongOptions] = c.options;
    SetPunchRange(c.in, c.out, c.enable);
    EXPECT_EQ(c.enable, GetSongPunchCopy(gCurrentSong, &in, &out));
    EXPECT_EQ(c.wantIn, in);
    EXPECT_EQ(c.out, out);
    EXPECT_EQ(c.wantIn, ReadU32BE(gCurrentSong + kSongPunchIn)) << "kept in the header, saved with it";
    EXPECT_EQ(c.out, ReadU32BE(gCurrentSong + kSongPunchOut));
    EXPECT_EQ(c.options & ~kSongOptionPunch, gCurrentSong[kSongOptions] & ~kSongOptionPunch) << "the other options stay";
  }
}

// The points are saved with the song: storing points that differ from the song's copy marks
// it modified; the same points again, or only the enable bit changed, do not.
TEST_F(PunchPointsTest, NewPointsMarkTheSongModified) {
  MakeTracks(1);
  ASSERT_TRUE(gCurrentSong);
  const struct {
    const char* name;
    uint32_t in, out;
    bool enable, marks;
  } cases[] = {
      {"the same points", 961, 2881, true, false},
      {"only the enable bit", 961, 2881, false, false},
      {"a new punch-in", 1441, 2881, true, true},
      {"a new punch-out", 961, 3841, true, true},
      {"a punch-in of 0 kept as the 1 stored", 0, 2881, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetPunchRange(c.in == 0 ? 1 : 961, 2881, true);
    gSongModified = 0;
    SetPunchRange(c.in, c.out, c.enable);
    EXPECT_EQ(c.marks, gSongModified != 0);
  }
  gSongModified = 0;
}

}  // namespace
