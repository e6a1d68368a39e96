// The conductor map's storage, editing and state.
#include <cstring>
#include <vector>

#include "conductor_fixture.h"
#include "base/memory_reserve.h"
#include "song/conductor/conductor_edits.h"

namespace {

using MapTest = ConductorTest;

// With no records the map holds only the end record at kConductorEndTick and a stored length of 0.
// The state then comes from the header even at tick 100000: 4 beats of 480 ticks make a 1920-tick
// bar, at tempo 1200.
TEST_F(MapTest, NewSongHasOnlyTheEndRecordAndAnswersFromTheHeader) {
  EXPECT_EQ(0, Count());
  EXPECT_EQ(kConductorEnd, ConductorKind(Map()));
  EXPECT_EQ(kConductorEndTick, ConductorTick(Map()));
  EXPECT_EQ(0u, ReadU32BE(Song() + kSongConductorLength));
  EXPECT_EQ(0, GetConductorEndTick());
  GetConductorStateAt(100000);
  EXPECT_EQ(4, gConductorState.beatsPerBar);
  EXPECT_EQ(480, gConductorState.ticksPerBeat);
  EXPECT_EQ(1920, gConductorState.ticksPerBar);
  EXPECT_EQ(1200u, gConductorState.tempo);
}

TEST_F(MapTest, SettingValuesKeepsOneRecordPerKindAndTick) {
  // A tempo at tick 1 is written into the header's tempo field instead of a record, so the count
  // stays 0.
  TempoAt(1, 900);
  EXPECT_EQ(900, ReadU16BE(Song() + kSongTempo));
  EXPECT_EQ(0, Count());

  // A second value of the same kind at the same tick overwrites the first rather than adding a
  // record.
  TempoAt(500, 1000);
  TempoAt(500, 1300);
  ASSERT_EQ(1, Count());
  EXPECT_EQ(1300, ConductorValue(Record(0)));

  gConductorState.key = 0x49;
  ASSERT_EQ(noErr, SetKeySignatureAt(500));
  ASSERT_EQ(2, Count());
  // A new kind at a tick goes in front of the records already there.
  EXPECT_EQ(kConductorKey, ConductorKind(Record(0)));
  EXPECT_EQ(0x49, Record(0)[kConductorValueOffset]);
  EXPECT_EQ(kConductorTempo, ConductorKind(Record(1)));
  // The stored length counts the records before the end record: two records give 20 bytes, so each
  // takes 10.
  EXPECT_EQ(20u, ReadU32BE(Song() + kSongConductorLength));
  // The end tick is one past the last record's tick: 500 + 1.
  EXPECT_EQ(501, GetConductorEndTick());
}

TEST_F(MapTest, RecordsStaySortedAndTheBlockGrowsInStepsOf100Bytes) {
  // 7919 and 10007 are both prime, so i * 7919 % 10007 differs for each i below 10007. This gives
  // 25 distinct ticks from 2 up, inserted out of order.
  for (int32_t i = 0; i < 25; ++i) TempoAt((i * 7919) % 10007 + 2, 1000 + i);
  ASSERT_EQ(25, Count());
  for (int32_t i = 1; i < Count(); ++i)
    EXPECT_LT(ConductorTick(Record(i - 1)), ConductorTick(Record(i)));
  Handle h(ReadU32BE(Song() + kSongConductorMap));
  // 25 records and the end record take 26 × 10 = 260 bytes, rounded up to the next step of 100:
  // 300.
  EXPECT_EQ(300, GetHandleSize(h));
  // Record(Count()) is the end record, one past the counted ones.
  EXPECT_TRUE(ConductorKind(Record(25)) == kConductorEnd);
}

TEST_F(MapTest, InvalidKindsAreRefused) {
  uint8_t r[kConductorRecordSize];
  // The end kind and kind 7 are both refused with paramErr, and nothing is stored.
  MakeConductorRecord(r, kConductorEnd, 0, 50, 0, 0);
  EXPECT_EQ(paramErr, SetConductorRecord(50, r));
  MakeConductorRecord(r, 7, 0, 50, 0, 0);
  EXPECT_EQ(paramErr, SetConductorRecord(50, r));
  EXPECT_EQ(0, Count());
}

TEST_F(MapTest, GrowthFailureLeavesTheMapUnchanged) {
  for (int32_t t = 2; t < 21; ++t) TempoAt(t * 10, 1000);  // fills the 200-byte block
  ASSERT_EQ(19, Count());
  uint64_t budget = GetMemoryBudget();
  // 19 records plus the end record fill the 200-byte block, so the next record needs the block to
  // grow. The budget leaves only gMemoryReserve above what is in use, so that growth fails.
  SetMemoryBudget(GetMemoryInUse() + gMemoryReserve);
  EXPECT_EQ(memFullErr, SetTempoAt(1000, 5000));
  SetMemoryBudget(budget);
  EXPECT_EQ(19, Count());
  // Index 19 still holds the end record: the failed insert moved nothing.
  EXPECT_EQ(kConductorEnd, ConductorKind(Record(19)));
}

TEST_F(MapTest, StateAtAChangeShowsTheOldMeterAndKeyButTheNewTempo) {
  MeterAt(3841, 3, 4);
  TempoAt(3841, 900);
  gConductorState.key = 2;
  SetKeySignatureAt(3841);
  // At the change tick itself the meter and key still read the old 4 beats and key 0, while the
  // tempo already reads 900.
  GetConductorStateAt(3841);
  EXPECT_EQ(4, gConductorState.beatsPerBar);
  EXPECT_EQ(0, gConductorState.key);
  EXPECT_EQ(900u, gConductorState.tempo);
  // One tick later the meter applies: 3 beats × 480 gives 1440 ticks a bar.
  GetConductorStateAt(3842);
  EXPECT_EQ(3, gConductorState.beatsPerBar);
  EXPECT_EQ(1440, gConductorState.ticksPerBar);
  EXPECT_EQ(2, gConductorState.key);
}

// There are tempos at 100 and 200 and a key at 150. The range from 150 to the end removes only the
// tempo at 200.
TEST_F(MapTest, DeletingARangeEndingAtTheLastTickKeepsTheEndRecord) {
  TempoAt(100, 1000);
  TempoAt(200, 1000);
  gConductorState.key = 3;
  SetKeySignatureAt(150);
  gConductorRange[0] = 150;
  gConductorRange[1] = kConductorEndTick;
  DeleteTempoChangesInRange();
  // The range end is pulled back one tick so that the end record falls outside it.
  EXPECT_EQ(kConductorEndTick - 1, gConductorRange[1]);
  ASSERT_EQ(2, Count());
  EXPECT_EQ(100, ConductorTick(Record(0)));
  EXPECT_EQ(kConductorKey, ConductorKind(Record(1)));
  EXPECT_EQ(kConductorEnd, ConductorKind(Record(2)));
}

// Records of other kinds inside the range, and every record behind it, stay in their order;
// records of the kind at both ends of the range go.
TEST_F(MapTest, DeletingARangeKeepsTheOtherRecordsInOrder) {
  // A change goes in every 50 ticks from 100: a key where i % 3 == 1, otherwise a tempo. Every
  // fifth i also adds a master volume of value i at the same tick.
  for (int32_t i = 0; i < 40; ++i) {
    int32_t tick = 100 + 50 * i;
    if (i % 3 == 1) {
      gConductorState.key = uint8_t(i % 7);
      SetKeySignatureAt(tick);
    } else {
      TempoAt(tick, 600 + 10 * i);
    }
    if (i % 5 == 0) SetMasterVolumeAt(i, tick);
  }
  // The expected bytes are the map as it stands, minus the tempo records at ticks 600 to 1600
  // inclusive.
  std::vector<uint8_t> expected;
  for (int32_t i = 0; i < Count(); ++i) {
    const uint8_t* r = Record(i);
    bool gone = ConductorKind(r) == kConductorTempo && ConductorTick(r) >= 600 && ConductorTick(r) <= 1600;
    if (!gone) expected.insert(expected.end(), r, r + kConductorRecordSize);
  }
  gConductorRange[0] = 600;
  gConductorRange[1] = 1600;
  DeleteTempoChangesInRange();
  ASSERT_EQ(int32_t(expected.size()) / kConductorRecordSize, Count());
  // The map bytes are compared directly, so the order and every field must match.
  EXPECT_EQ(expected, std::vector<uint8_t>(Map(), Map() + expected.size()));
  EXPECT_EQ(kConductorEnd, ConductorKind(Record(Count())));
  EXPECT_EQ(kConductorEndTick, ConductorTick(Record(Count())));
}

TEST_F(MapTest, SortKeepsRecordsOfEqualTickInOrder) {
  uint8_t* m = nullptr;
  TempoAt(10, 1001);
  TempoAt(20, 1002);
  TempoAt(30, 1003);
  TempoAt(40, 1004);
  m = Map();
  // Record 0 moves to tick 50 and record 2 to tick 20, giving ticks 50, 20, 20, 40. A stable sort
  // keeps 1002 before 1003 because record 1 came first.
  WriteI32BE(m + 0 * kConductorRecordSize + kConductorTickOffset, 50);
  WriteI32BE(m + 2 * kConductorRecordSize + kConductorTickOffset, 20);
  SortConductorMap();
  const uint16_t expected[] = {1002, 1003, 1004, 1001};
  for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(expected[i], ConductorValue(Record(i))) << i;
}

TEST_F(MapTest, DamagedMapsAreCutAtTheirLastWholeRecord) {
  TempoAt(100, 1000);
  TempoAt(200, 1000);
  // Count() cuts the length to the 2 whole records and writes 20 back into the header.
  WriteU32BE(Song() + kSongConductorLength, 5000);  // beyond the block
  EXPECT_EQ(2, Count());
  EXPECT_EQ(kConductorEnd, ConductorKind(Record(2)));
  EXPECT_EQ(20u, ReadU32BE(Song() + kSongConductorLength));

  // A map whose first record has an invalid kind is reset when walked for the meter.
  Map()[0] = 9;
  // Kind 9 in the first record makes validation return paramErr and leaves the map empty.
  EXPECT_EQ(paramErr, ValidateConductorMap(Song()));
  EXPECT_EQ(0, Count());
}

TEST_F(MapTest, InsertingAMeterOffTheBarLineSnapsItToTheBarLine) {
  SetTimeSignature(3, 4);
  uint8_t r[kConductorRecordSize];
  MakeConductorRecord(r, kConductorMeter, 3, 0, 480, 1440);
  // Tick 4000 is moved back 159 ticks to 3841. The record carries 3 beats of 480 ticks in a
  // 1440-tick bar.
  ASSERT_EQ(noErr, InsertConductorRecordAt(r, 4000));
  ASSERT_EQ(1, Count());
  EXPECT_EQ(3841, ConductorTick(Record(0)));
  // A meter written at tick 1 goes into the header.
  MakeConductorRecord(r, kConductorMeter, 6, 0, 240, 1440);
  // The meter goes into the header as 6 beats of 240 ticks.
  ASSERT_EQ(noErr, InsertConductorRecordAt(r, 1));
  EXPECT_EQ(6, Song()[kSongBeatsPerBar]);
  EXPECT_EQ(240, ReadU16BE(Song() + kSongTicksPerBeat));
}

TEST_F(MapTest, RemovingTimeDeletesChangesInsideAndMovesLaterOnesBack) {
  TempoAt(1000, 900);
  TempoAt(3000, 1500);
  TempoAt(9000, 1800);
  // There are tempos at 1000, 3000 and 9000. Removing 3000 ticks from 2000 drops the one at 3000
  // and moves 9000 to 6000, while 1000 stays.
  SelectTicks(2000, 5000);
  ShiftConductorRecords(-3000);
  ASSERT_EQ(2, Count());
  EXPECT_EQ(1000, ConductorTick(Record(0)));
  EXPECT_EQ(6000, ConductorTick(Record(1)));
  // Inserting time moves the records at and behind the selection start.
  SelectTicks(1000, 1000);
  // With the selection starting at 1000, both records (at 1000 and 6000) move 500 ticks later.
  ShiftConductorRecords(500);
  EXPECT_EQ(1500, ConductorTick(Record(0)));
  EXPECT_EQ(6500, ConductorTick(Record(1)));
}

TEST_F(MapTest, RemovingTimeKeepsAChangeThatStoodAtTheSelectionStart) {
  TempoAt(2000, 900);
  SelectTicks(2000, 3000);
  // The change at 2000 sits at the selection start rather than inside the removed span, so it
  // survives.
  ShiftConductorRecords(-1000);
  GetConductorStateAt(2000);
  EXPECT_EQ(900u, gConductorState.tempo);
}

TEST_F(MapTest, ScalingTimesNeverMovesARecordBeforeTheSongStart) {
  TempoAt(100, 900);
  TempoAt(4000, 1000);
  SelectTicks(1, 5000);
  // The mask bit selects tempo records. A factor of -2.0 would put both ticks before 1, so both
  // land on tick 1 and remain two records.
  ScaleConductorTimesInSelection(-2.0, uint64_t(1) << kConductorTempo);
  ASSERT_EQ(2, Count());
  EXPECT_EQ(1, ConductorTick(Record(0)));
  EXPECT_EQ(1, ConductorTick(Record(1)));
  SelectTicks(1, 0x7ffffff0);
  TempoAt(5000, 1000);
  // With a factor of 0.5, the new last record at 5000 moves to 2500.
  ScaleConductorTimesInSelection(0.5, uint64_t(1) << kConductorTempo);
  EXPECT_EQ(2500, ConductorTick(Record(Count() - 1)));
}

TEST_F(MapTest, MasterVolumeRampOverOneTick) {
  gConductorRange[0] = 100;
  gConductorRange[1] = 101;
  MasterVolumeEditValues v;
  v.rampFirst = 100;
  v.rampLast = 90;
  // A ramp over a one-tick range writes its first level at 100 and its last level at 101.
  ASSERT_EQ(noErr, EditMasterVolumeInRange(v, kMasterVolumeRamp));
  ASSERT_EQ(2, Count());
  EXPECT_EQ(100, ConductorTick(Record(0)));
  EXPECT_EQ(100, ConductorValue(Record(0)));
  EXPECT_EQ(101, ConductorTick(Record(1)));
  EXPECT_EQ(90, ConductorValue(Record(1)));
}

TEST_F(MapTest, MasterVolumeAddAndPercentClampTheLevels) {
  SetMasterVolumeAt(100, 10);
  SetMasterVolumeAt(20, 20);
  gConductorRange[0] = 1;
  gConductorRange[1] = kConductorEndTick;
  MasterVolumeEditValues v;
  v.amount = 40;
  // Adding 40 clamps 100 + 40 = 140 to 127, and raises 20 to 60.
  EditMasterVolumeInRange(v, kMasterVolumeAdd);
  EXPECT_EQ(127, ConductorValue(Record(0)));
  EXPECT_EQ(60, ConductorValue(Record(1)));
  v.percentage = 50;
  // Half of 127 is 63.5, stored as 64; half of 60 is 30.
  EditMasterVolumeInRange(v, kMasterVolumePercent);
  EXPECT_EQ(64, ConductorValue(Record(0)));
  EXPECT_EQ(30, ConductorValue(Record(1)));
  // Tick 15 lies between the records, so it reads the level of the record at 10.
  GetConductorStateAt(15);
  EXPECT_EQ(64, gConductorState.masterVolume);
}

}  // namespace
