// What the OK buttons of the time and key signature dialog and of the tempo dialog write.
#include "conductor_fixture.h"
#include "editors/scale_time/scale_time.h"
#include "platform/system/sys_beep.h"
#include "song_dialogs/meter_key_dialog.h"
#include "song_dialogs/tempo_dialog.h"
#include "song/events/event_lists.h"
#include "song/events/seq_event.h"
#include "song/model/key_codes.h"
#include "song/model/track_selection.h"
#include "song/model/utility_track_access.h"

#include <cstring>

namespace {

// Ten bars of 4/4 at 120 BPM.
class DialogTest : public ConductorTest {
 protected:
  // The end tick 19201 is 1 + 10 × 1920. The spelling globals and stored dialog options are reset
  // so each test opens the dialogs from their defaults.
  void SetUp() override {
    ConductorTest::SetUp();
    WriteU32BE(Song() + kSongEndTick, 19201);
    gKeySpellingFlags = 0;
    gTypedAccidental = 0;
    gSignatureDialogOptions = SignatureDialogOptions();
  }
  // Collects tempo records only, as (tick, value) pairs in map order; key and meter records are
  // skipped.
  std::vector<std::pair<int32_t, int32_t>> Tempos() {
    std::vector<std::pair<int32_t, int32_t>> t;
    for (int32_t i = 0; i < Count(); ++i)
      if (ConductorKind(Record(i)) == kConductorTempo)
        t.push_back({ConductorTick(Record(i)), ConductorValue(Record(i))});
    return t;
  }
};

TEST_F(DialogTest, SettingATempoRestoresTheOneBehindTheRange) {
  // These are bars 3 and 4 of 4/4: 3841 = 1 + 2 × 1920 and 7681 = 1 + 4 × 1920.
  SelectTicks(3841, 7681);
  TempoDialogFields f = GetTempoDialogDefaults();
  EXPECT_EQ(1200, f.tempo);
  EXPECT_EQ(3841, gConductorRange[0]);
  f.mode = kTempoModeSet;
  f.tempo = 100;  // below the limit
  // A tempo of 100 is raised to 120. A second record at the range end puts back the 1200 that was
  // in force, and the conductor end becomes 7682, one past it. The chosen mode is kept in
  // gTempoDialogOptions.
  ApplyTempoDialog(f);
  using P = std::pair<int32_t, int32_t>;
  EXPECT_EQ((std::vector<P>{{3841, 120}, {7681, 1200}}), Tempos());
  EXPECT_EQ(7682u, ReadU32BE(Song() + kSongConductorEnd));
  EXPECT_EQ(kTempoModeSet, gTempoDialogOptions & kTempoOptionModeMask);
}

TEST_F(DialogTest, AGradualChangeClimbsInSixteenthsAndEndsOnTheLastTick) {
  SelectTicks(3841, 7681);
  TempoDialogFields f = GetTempoDialogDefaults();
  f.mode = kTempoModeGradual;
  f.startTempo = 600;
  f.endTempo = 2400;
  // The range's 3840 ticks, in steps of 120 (a sixteenth at 480 ticks a beat), give 32 steps from
  // 3841 to 7561. The end tempo goes on 7680, the range's last tick, and 1200 is restored at 7681,
  // making 34 records.
  ApplyTempoDialog(f);
  auto t = Tempos();
  ASSERT_EQ(34u, t.size());
  EXPECT_EQ(std::make_pair(3841, 600), t.front());
  EXPECT_EQ(std::make_pair(7680, 2400), t[32]);
  EXPECT_EQ(std::make_pair(7681, 1200), t[33]);
  // For i = 32 the tick check compares a value with itself, because record 32 sits at 7680 rather
  // than 120 past 7561. The tempo must still rise at every step.
  for (size_t i = 1; i < 33; ++i) {
    EXPECT_EQ(t[i - 1].first + 120, i < 32 ? t[i].first : t[i - 1].first + 120) << i;
    EXPECT_GT(t[i].second, t[i - 1].second) << i;
  }
}

TEST_F(DialogTest, AGradualChangeOverALongRangeDoesNotOverflow) {
  WriteU32BE(Song() + kSongEndTick, 700001);
  SelectTicks(1, 600001);
  TempoDialogFields f = GetTempoDialogDefaults();
  f.mode = kTempoModeGradual;
  f.startTempo = 120;
  f.endTempo = 4500;
  // 600000 ticks at 120 a step give 5000 steps. The tempos must never fall or pass 4500, and the
  // last one before the restore must reach 4500.
  ApplyTempoDialog(f);
  auto t = Tempos();
  ASSERT_GT(t.size(), 4000u);
  for (size_t i = 1; i + 1 < t.size(); ++i) {
    ASSERT_GE(t[i].second, t[i - 1].second) << i;
    ASSERT_LE(t[i].second, 4500) << i;
  }
  EXPECT_EQ(4500, t[t.size() - 2].second);
}

TEST_F(DialogTest, AGradualChangeAtTwoTicksPerQuarterStillAdvances) {
  // At 2 ticks a quarter, a sixteenth is 2 / 4 = 0 ticks, yet the steps must still move forward.
  // ApplyTimebase puts the new resolution into effect before the dialog runs.
  gTicksPerQuarter = 2;  // a sixteenth of 0 ticks
  ApplyTimebase();
  WriteU32BE(Song() + kSongEndTick, 100);
  SelectTicks(1, 50);
  TempoDialogFields f = GetTempoDialogDefaults();
  f.mode = kTempoModeGradual;
  f.startTempo = 1000;
  f.endTempo = 1048;
  ApplyTempoDialog(f);
  auto t = Tempos();
  EXPECT_LE(t.size(), 50u);
  ASSERT_GE(t.size(), 2u);
  EXPECT_EQ(std::make_pair(49, 1048), t[t.size() - 2]);
  EXPECT_EQ(std::make_pair(50, 1200), t.back());
}

// Fit to time stretches the selection of the selected tracks, and the tempo changes inside it,
// so that it lasts the typed time: here 3/5 of its 4500 subframes.
TEST_F(DialogTest, FitToTimeStretchesTheSelectionToTheTypedTime) {
  // Before the edit, 200 ticks at 2.5 subframes and 800 ticks at 5 give 500 + 4000 = 4500
  // subframes from 1001 to 2001.
  TempoAt(1201, 600);
  SelectTrackNumber(0);
  ASSERT_TRUE(HasValidCurrentTrack());
  ASSERT_EQ(noErr, EnsureTrackEventList());
  // Three note events and an end record, zero-filled, are copied into the track's list, and the
  // track's byte count is set to match.
  std::vector<uint8_t> bytes(3 * kLongEventSize + kEndRecordSize, 0);
  const uint32_t ticks[] = {1001, 1501, 2101};  // the start, inside, behind the range
  for (int32_t i = 0; i < 3; ++i) FillLongEvent(&bytes[i * kLongEventSize], ticks[i], 0x90, 60, 100, 100);
  Handle list = GetCurrentTrackEventList();
  SetHandleSize(list, Size(bytes.size()));
  std::memcpy(HandleData(list), bytes.data(), bytes.size());
  WriteU32BE(gCurrentTrack + kTrackEventBytes, uint32_t(bytes.size()));
  SelectAllTracks();
  SelectTicks(1001, 2001);
  ASSERT_EQ(4500u, TickToTimeFrom(1001, 2001));
  TempoDialogFields f = GetTempoDialogDefaults();
  f.mode = kTempoModeFitToTime;
  f.showsDuration = false;
  f.time = TickToTime(1001) + 2700;  // the range's end, 2700 subframes after its start
  // The span shrinks to 2700 / 4500 = 3/5. The event at 1501 moves from 500 to 300 ticks after the
  // start, its 100-tick duration becomes 60, and the range end 2001 becomes 1601. The event at
  // 2101, behind the range, stays where it is.
  ApplyTempoDialog(f);
  auto* e = reinterpret_cast<uint8_t*>(HandleData(GetCurrentTrackEventList()));
  EXPECT_EQ(1001u, SeqEventTime(e));
  EXPECT_EQ(1301u, SeqEventTime(e + kLongEventSize));
  EXPECT_EQ(60u, GetNoteDuration(e + kLongEventSize));
  EXPECT_EQ(2101u, SeqEventTime(e + 2 * kLongEventSize));
  EXPECT_EQ(1601u, gTimeSelection.end.tick);
  EXPECT_EQ(2700u, TickToTimeFrom(1001, 1601));
}

TEST_F(DialogTest, AMeterChangeOverBarsRoundsTheRangeToWholeNewBars) {
  SignatureDialogFields f;
  f.fromBar = 3;
  f.toBar = 5;
  f.numerator = 3;
  f.denominator = 4;
  f.changeKey = true;
  f.keyPitch = 7;  // G major
  // Bars 3 and 4 of 4/4 span 3840 ticks, which takes three 1440-tick bars of 3/4 (4320 ticks). So
  // the old meter and key return at 3841 + 4320 = 8161. G major is code 1, as in the key table.
  ASSERT_TRUE(ApplySignatureDialog(f));
  ASSERT_EQ(4, Count());
  // A key written at a tick goes in front of the meter already there.
  ConductorRecordView k0(Record(0)), m0(Record(1)), k1(Record(2)), m1(Record(3));
  EXPECT_EQ(3841, m0.Tick());
  EXPECT_EQ(3, m0.BeatsPerBar());
  EXPECT_EQ(1440, m0.TicksPerBar());
  EXPECT_EQ(kConductorKey, k0.Kind());
  EXPECT_EQ(1, k0.KeyCode());
  EXPECT_EQ(8161, m1.Tick());  // three bars of 3/4 cover the two bars of 4/4
  EXPECT_EQ(4, m1.BeatsPerBar());
  EXPECT_EQ(8161, k1.Tick());
  EXPECT_EQ(0, k1.KeyCode());
  // The remembered options note both a meter and a key change, and the song is marked modified.
  EXPECT_EQ(kSignatureChangeMeter | kSignatureChangeKey, gSignatureDialogOptions.optionByte);
  EXPECT_TRUE(gSongModified);
}

TEST_F(DialogTest, GroupedBeatsAlternateBarByBar) {
  SignatureDialogFields f;
  f.fromBar = 1;
  f.toBar = 3;
  f.numerator = 5;
  f.denominator = 8;
  f.groupedBeats = true;
  f.groups[0] = 3;
  f.groups[1] = 2;
  // An eighth is 240 ticks, so a 3-beat group lasts 720 ticks and a 2-beat group 480. The first
  // group goes into the header, and records alternate from 721. Two 4/4 bars (3840 ticks) need
  // four 1200-tick bars of 5/8, so 4/4 returns at 1 + 4800 = 4801.
  ASSERT_TRUE(ApplySignatureDialog(f));
  EXPECT_EQ(3, Song()[kSongBeatsPerBar]);
  const int32_t ticks[] = {721, 1201, 1921, 2401, 3121, 3601, 4321, 4801};
  const int32_t beats[] = {2, 3, 2, 3, 2, 3, 2, 4};
  ASSERT_EQ(8, Count());
  for (int32_t i = 0; i < 8; ++i) {
    EXPECT_EQ(ticks[i], ConductorTick(Record(i))) << i;
    EXPECT_EQ(beats[i], ConductorRecordView(Record(i)).BeatsPerBar()) << i;
  }
  EXPECT_EQ(2, gSignatureDialogOptions.groupCount);
  // To the song's end, the groups stop at the song's end tick.
  f.toBar = 100;
  // With toBar past the song, fewer than 40 records are made and the conductor end stays within
  // 721 ticks of 19201.
  ASSERT_TRUE(ApplySignatureDialog(f));
  EXPECT_LT(Count(), 40);
  EXPECT_LE(ReadU32BE(Song() + kSongConductorEnd), 19201u + 721);
}

TEST_F(DialogTest, BeatGroupsAreBalancedAgainstTheNumerator) {
  SignatureDialogFields f;
  f.groupedBeats = true;
  f.numerator = 7;
  f.groups[0] = 2;
  f.groups[1] = 2;
  // Two groups of 2 leave 3 of the 7 beats, and these are given to a third group.
  EXPECT_EQ(4, BalanceBeatGroups(&f));
  EXPECT_EQ(3, f.groups[2]);
  for (int32_t i = 0; i < kMaxBeatGroups; ++i) f.groups[i] = 1;
  f.numerator = 9;
  // With every group set to 1, the last group takes what is left of the 9 beats.
  BalanceBeatGroups(&f);
  EXPECT_EQ(3, f.groups[kMaxBeatGroups - 1]);
  ResetSysBeepCountForTesting();
  f.numerator = 5;
  // A numerator of 5 against these groups makes exactly one system beep.
  BalanceBeatGroups(&f);
  EXPECT_EQ(1u, GetSysBeepCount());
}

TEST_F(DialogTest, AToBarBeforeTheFromBarChangesNothing) {
  SignatureDialogFields f;
  f.fromBar = 5;
  f.toBar = 2;
  f.numerator = 7;
  // A to-bar before the from-bar is refused: no record is written and the header meter stays at 4.
  EXPECT_FALSE(ApplySignatureDialog(f));
  EXPECT_EQ(0, Count());
  EXPECT_EQ(4, Song()[kSongBeatsPerBar]);
}

TEST_F(DialogTest, TheSignatureDialogOpensWithTheStateAtItsFirstBar) {
  MeterAt(3841, 6, 8);
  gConductorState.key = 0x83;
  SetKeySignatureAt(3841);
  SelectTicks(3841, 5000);
  // A selection from 3841 opens on bar 3 with the 6/8 meter there. Key 0x83 is the F sharp minor
  // code in the key table, and opening the dialog sets the minor spelling flag.
  SignatureDialogFields f = GetSignatureDialogDefaults();
  EXPECT_EQ(3, f.fromBar);
  EXPECT_EQ(4, f.toBar);
  EXPECT_EQ(6, f.numerator);
  EXPECT_EQ(8, f.denominator);
  EXPECT_EQ(6, f.keyPitch);  // F sharp minor
  EXPECT_EQ(kKeySpellingMinor, gKeySpellingFlags);
}

}  // namespace
