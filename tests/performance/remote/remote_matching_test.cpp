// The remote control's matching on the MIDI input side: which message matches which record,
// how the value is taken and scaled, what is queued for the main thread and what goes on, the
// rewriting actions, learn mode, the conditions and the in-use counter.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "performance/remote/remote_assignments.h"
#include "performance/remote/remote_matching.h"
#include "platform/memory/byte_order.h"
#include "sequencer/midi/midi_input.h"
#include "tests/performance/remote/remote_fixture.h"

namespace remote_test {
namespace {

using Messages = std::vector<RingMessage>;

// True when a ring message is a queued remote action carrying the given action code in data1.
bool IsAction(const RingMessage& m, uint8_t code) { return m.status == kRemoteActionStatus && m.data1 == code; }

// One record, one message: whether an action was queued, its scaled value and whether the
// message went on.
struct ValueCase {
  const char* what;
  RecordFields record;
  uint8_t status, data1, data2;
  // Whether Offer should answer 0 with one action in the ring, or 1 with the ring empty.
  bool queued;
  int32_t scaled;  // word 12 of the queued action
};

class RemoteMatching : public RemoteTest {};

TEST_F(RemoteMatching, TheIncomingValueIsTakenCheckedAndScaled) {
  // RecordFields run status, data1, data2, flags, action, parameter, then the four bounds; 0xFF in
  // a record's data field accepts any value. Worked: in 0..2 to out 0..1 maps 1 to 0.5, rounded to
  // 1; pitch bend bytes 0x00, 0x40 make 8192, the centre, so 0.
  const ValueCase cases[] = {
      {"a note-on of velocity 0 is a note-off", {0x80, 60, 0xFF, 0, 2}, 0x90, 60, 0, true, 0},
      {"another key does not match", {0x80, 60, 0xFF, 0, 2}, 0x90, 61, 0, false, 0},
      {"another channel does not match", {0xB0, 7, 0xFF, 0, 17}, 0xB1, 7, 100, false, 0},
      {"a controller's value to 0..127", {0xB0, 7, 0xFF, 0, 17}, 0xB0, 7, 100, true, 100},
      {"relative 65 counts down", {0xB0, 16, 0xFF, kRemoteRelative, 26, 0, -64, 63, -64, 63}, 0xB0, 16, 65, true, -1},
      {"relative 63 counts up", {0xB0, 16, 0xFF, kRemoteRelative, 26, 0, -64, 63, -64, 63}, 0xB0, 16, 63, true, 63},
      {"bounds 10..10 give the output low bound", {0xB0, 1, 0xFF, 0, 17, 0, 10, 10, 40, 90}, 0xB0, 1, 10, true, 40},
      {"a value outside the input bounds", {0xB0, 1, 0xFF, 0, 17, 0, 10, 10, 40, 90}, 0xB0, 1, 11, false, 0},
      {"halves round away from 0", {0xB0, 1, 0xFF, 0, 17, 0, 0, 2, 0, 1}, 0xB0, 1, 1, true, 1},
      {"pitch bend centre is 0", {0xE0, 0xFF, 0xFF, 0, 17, 0, -8192, 8191, -8192, 8191}, 0xE0, 0x00, 0x40, true, 0},
      {"pitch bend low end", {0xE0, 0xFF, 0xFF, 0, 17, 0, -8192, 8191, -8192, 8191}, 0xE0, 0x00, 0x00, true, -8192},
      {"a program change's value is its number", {0xC0, 0xFF, 0xFF, 0, 6}, 0xC0, 5, kOneDataByte, true, 5},
      {"a disabled record is passed over", {0xB0, 7, 0xFF, kRemoteDisabled, 17}, 0xB0, 7, 1, false, 0},
      {"data 2 must match when it is given", {0x90, 60, 127, 0, 2}, 0x90, 60, 100, false, 0},
  };
  for (const ValueCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case replaces the whole global list, so no record from an earlier case stays behind.
    SetList(kRemoteGlobalList, {c.record});
    int32_t result = Offer(c.status, c.data1, c.data2);
    Messages out = Drain();
    // 0 means the matcher consumed the message, 1 that it goes on to the ring unchanged.
    EXPECT_EQ(result, c.queued ? 0 : 1);
    ASSERT_EQ(out.size(), c.queued ? 1u : 0u);
    if (c.queued) {
      EXPECT_EQ(out[0].status, kRemoteActionStatus);
      EXPECT_EQ(out[0].data1, c.record.action);
      EXPECT_EQ(int32_t(out[0].spare2), c.scaled);
      // The action keeps the tick Offer gave the message.
      EXPECT_EQ(out[0].tick, 100u);
    }
  }
}

TEST_F(RemoteMatching, TheQueuedActionNamesItsRecordAndTrack) {
  // The matching record is the song list's second, so its reference carries index 1; parameter
  // 0x00070000 puts 7 in spare.
  SetList(kRemoteSongList, {{0xB0, 1, 0xFF, 0, 2}, {0xB0, 2, 0xFF, 0, 30, 0x00070000u}});
  EXPECT_EQ(0, Offer(0xB0, 2, 99));
  Messages out = Drain();
  ASSERT_EQ(out.size(), 1u);
  EXPECT_TRUE(IsAction(out[0], 30));
  EXPECT_EQ(out[0].data2, 99);
  EXPECT_EQ(out[0].spare, 7);  // the track number of track actions
  EXPECT_EQ(out[0].sourceId, MakeRemoteRecordRef(kRemoteSongList, 1));
  int32_t list = -1;
  // The reference resolves back to the same record pointer and reports the list it lives in.
  EXPECT_EQ(FindRemoteRecordByRef(out[0].sourceId, &list), GetRemoteRecord(kRemoteSongList, 1));
  EXPECT_EQ(list, kRemoteSongList);
}

TEST_F(RemoteMatching, ListsAreTriedInOrderAndTheFirstRecordConsumes) {
  // Both lists hold a controller 1 record; the global one is tried first and consumes, so the song
  // one is never reached.
  SetList(kRemoteGlobalList, {{0xB0, 1, 0xFF, 0, 0}});
  SetList(kRemoteSongList, {{0xB0, 1, 0xFF, 0, 1}, {0xB0, 3, 0xFF, 0, 3}});
  EXPECT_EQ(0, Offer(0xB0, 1, 5));
  Messages out = Drain();
  ASSERT_EQ(out.size(), 1u);
  EXPECT_TRUE(IsAction(out[0], 0));
  // The song list still serves what the global list does not take.
  EXPECT_EQ(0, Offer(0xB0, 3, 5));
  out = Drain();
  ASSERT_EQ(out.size(), 1u);
  EXPECT_TRUE(IsAction(out[0], 3));
}

TEST_F(RemoteMatching, PassThroughQueuesAndTriesTheNextRecordsThenTheMessageGoesOn) {
  // The pass-through record queues action 0 and lets matching go on; the second record consumes
  // and ends the search.
  SetList(kRemoteGlobalList, {{0xB0, 1, 0xFF, kRemotePassThrough, 0}, {0xB0, 1, 0xFF, 0, 1}, {0xB0, 1, 0xFF, 0, 3}});
  EXPECT_EQ(0, Offer(0xB0, 1, 5));
  Messages out = Drain();
  ASSERT_EQ(out.size(), 2u);
  EXPECT_TRUE(IsAction(out[0], 0));
  EXPECT_TRUE(IsAction(out[1], 1));  // the second consumed: the third is not tried

  // With nothing after the pass-through record its action is still queued, but the matcher answers
  // 1.
  SetList(kRemoteGlobalList, {{0xB0, 1, 0xFF, kRemotePassThrough, 0}});
  EXPECT_EQ(1, Offer(0xB0, 1, 5));
  EXPECT_EQ(Drain().size(), 1u);
}

TEST_F(RemoteMatching, AnUnknownActionOrAMessageRecordEndsTheListAndPassesTheMessageOn) {
  // Each of these action codes ends the global list at its first record, so the global record for
  // action 1 is never tried.
  for (uint16_t stop : {uint16_t(83), uint16_t(48), uint16_t(60)}) {
    SCOPED_TRACE(stop);
    SetList(kRemoteGlobalList, {{0xB0, 1, 0xFF, 0, stop}, {0xB0, 1, 0xFF, 0, 1}});
    SetList(kRemoteSongList, {{0xB0, 1, 0xFF, 0, 3}});
    EXPECT_EQ(0, Offer(0xB0, 1, 5));  // the next list still matches
    Messages out = Drain();
    ASSERT_EQ(out.size(), 1u);
    EXPECT_TRUE(IsAction(out[0], 3));
  }
}

TEST_F(RemoteMatching, ANoteBlockSwallowsTheNotesOfItsSourceOnly) {
  // The note-block status takes both note-on and note-off from its source, and a consumed note
  // queues no action.
  RecordFields block{kRemoteNoteBlock, 0xFF, 0xFF, 0, 2};
  block.source = 77;
  SetList(kRemoteGlobalList, {block});
  EXPECT_EQ(0, Offer(0x90, 60, 100, 77));
  EXPECT_EQ(0, Offer(0x80, 60, 0, 77));
  EXPECT_EQ(1, Offer(0x90, 60, 100, 78));
  EXPECT_EQ(1, Offer(0xB0, 1, 1, 77));
  EXPECT_TRUE(Drain().empty());
}

TEST_F(RemoteMatching, SourceShiftSwitchesAndPageDecide) {
  RecordFields fromSource{0xB0, 1, 0xFF, 0, 0};
  fromSource.source = 5;
  RecordFields shifted{0xB0, 2, 0xFF, 0, 0};
  shifted.condition = 1;
  RecordFields switches{0xB0, 3, 0xFF, 0, 0};
  switches.condition = 0x06;  // switches 1 and 2
  RecordFields paged{0xB0, 4, 0xFF, 0, 0};
  paged.page = 2;
  SetList(kRemoteGlobalList, {fromSource, shifted, switches, paged});
  // Source 6 is not the record's 5, and no other record takes controller 1.
  EXPECT_EQ(1, Offer(0xB0, 1, 1, 6));
  EXPECT_EQ(0, Offer(0xB0, 1, 1, 5));
  EXPECT_EQ(1, Offer(0xB0, 2, 1));
  gRemoteShift = 1;
  EXPECT_EQ(0, Offer(0xB0, 2, 1));
  EXPECT_EQ(1, Offer(0xB0, 1, 1, 5));  // the others want the shift off
  gRemoteShift = 0;
  gRemoteSwitches = 0x01;
  // Condition bits above bit 0 name switches shifted down one: 0x06 >> 1 is 0x03, so 0x01 alone
  // fails and 0x03 matches.
  EXPECT_EQ(1, Offer(0xB0, 3, 1));
  gRemoteSwitches = 0x03;
  EXPECT_EQ(0, Offer(0xB0, 3, 1));
  EXPECT_EQ(1, Offer(0xB0, 4, 1));
  gRemotePage = 2;
  // The paged record matches only while gRemotePage equals its page, 2.
  EXPECT_EQ(0, Offer(0xB0, 4, 1));
  Drain();
}

TEST_F(RemoteMatching, ShiftSwitchAndPageActionsChangeTheStateAtOnce) {
  RecordFields shiftOn{0xB0, 1, 0xFF, 0, 39};
  RecordFields toggle{0xB0, 2, 0xFF, 0, 53};
  RecordFields page{0xB0, 3, 0xFF, 0, 66, 0, 0, 127, 0, 16};
  // RecordFields has no output-value field, so the toggle record's byte is patched after building
  // and the list is loaded directly.
  std::vector<uint8_t> records = MakeRecords({shiftOn, toggle, page});
  records[kRemoteRecordSize + kRemoteOutValue] = 4;  // switch 5
  ASSERT_EQ(0, ReplaceRemoteList(kRemoteGlobalList, records.data(), 3));
  Offer(0xB0, 2, 127);
  // Output value 4 selects bit 1 << 4, 0x10; the second toggle clears it.
  EXPECT_EQ(gRemoteSwitches, 0x10);
  Offer(0xB0, 2, 127);
  EXPECT_EQ(gRemoteSwitches, 0x00);
  Offer(0xB0, 3, 127);  // 127 scaled to 0..16
  EXPECT_EQ(gRemotePage, 16);
  Offer(0xB0, 3, 127);  // the page in force again turns it off
  EXPECT_EQ(gRemotePage, 0);
  Offer(0xB0, 1, 127);
  EXPECT_EQ(gRemoteShift, 1);
  Drain();
}

TEST_F(RemoteMatching, ToControllerRewritesTheMessageThatGoesOn) {
  // Action 20 with parameter 7 turns the note into controller 7 on the note's channel; velocity
  // 127 scaled from 0..127 to 0..63 gives 63.
  SetList(kRemoteGlobalList, {{0x90, 60, 0xFF, 0, 20, 7, 0, 127, 0, 63}, {0xB0, 7, 0xFF, 0, 1}});
  // The rewritten message matches the later record by its new status, by its old data
  // without the pass-through flag (no controller 60 record): it goes on.
  EXPECT_EQ(1, Offer(0x92, 60, 127));  // another channel
  // The 0x90 record does not take channel 3, so the current message is left untouched.
  EXPECT_EQ(processor->current.status, 0x92);
  EXPECT_EQ(1, Offer(0x90, 60, 127));
  EXPECT_EQ(processor->current.status, 0xB0);
  EXPECT_EQ(processor->current.data1, 7);
  EXPECT_EQ(processor->current.data2, 63);
  EXPECT_TRUE(Drain().empty());
  // With pass-through the later record sees the new data and consumes.
  SetList(kRemoteGlobalList, {{0x90, 60, 0xFF, kRemotePassThrough, 20, 7}, {0xB0, 7, 0xFF, 0, 1}});
  // The pass-through rewrite lets the second record see controller 7 and consume it; only its
  // action 1 is queued.
  EXPECT_EQ(0, Offer(0x90, 60, 100));
  Messages out = Drain();
  ASSERT_EQ(out.size(), 1u);
  EXPECT_TRUE(IsAction(out[0], 1));
}

TEST_F(RemoteMatching, RegisteredAndUnregisteredParameterNumbers) {
  struct Case {
    uint16_t action;
    uint32_t number;
    uint8_t high, low;  // bits 7..13 and 0..6 of the number
  } cases[] = {{21, 0x0102, 0x02, 0x02}, {22, 0x0102, 0x02, 0x02}, {21, 1000, 7, 104}, {22, 16383, 127, 127}, {22, 5, 0, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.action << " " << c.number);
    SetList(kRemoteGlobalList, {{0xB3, 1, 0xFF, 0, c.action, c.number}});
    // The three controllers are queued and the matcher answers 1, so the rewritten current message
    // goes on as well.
    EXPECT_EQ(1, Offer(0xB3, 1, 90));
    Messages out = Drain();
    bool rpn = c.action == 21;
    ASSERT_EQ(out.size(), 3u);
    for (const auto& m : out) EXPECT_EQ(m.status, 0xB3) << "on the message's channel";
    // Action 21 selects with controllers 101 and 100, action 22 with 99 and 98; controller 6 then
    // carries the incoming value 90.
    EXPECT_EQ(out[0].data1, rpn ? 101 : 99);
    EXPECT_EQ(out[0].data2, c.high);
    EXPECT_EQ(out[1].data1, rpn ? 100 : 98);
    EXPECT_EQ(out[1].data2, c.low);
    EXPECT_EQ(out[2].data1, 6);
    EXPECT_EQ(out[2].data2, 90);
    // What goes on after the queued three is controller 38 with value 0.
    EXPECT_EQ(processor->current.data1, 38);
    EXPECT_EQ(processor->current.data2, 0);
  }
}

// The remapped note goes on once, with its new key and scaled velocity (sending it besides
// letting it go on would play it twice).
TEST_F(RemoteMatching, ANoteRemapGoesOnOnceWithItsNewKey) {
  // Action 24 with parameter 64 moves key 60 to 64; velocity 127 into 0..63 gives 63.
  SetList(kRemoteGlobalList, {{0x90, 60, 0xFF, 0, 24, 64, 0, 127, 0, 63}});
  EXPECT_EQ(1, Offer(0x90, 60, 127));
  EXPECT_TRUE(Drain().empty());
  EXPECT_EQ(processor->current.data1, 64);
  EXPECT_EQ(processor->current.data2, 63);
  // The dispatcher hands the message on to the ring once.
  uint8_t bytes[3] = {0x90, 60, 127};
  // Dispatched afresh, the message is matched again and reaches the ring as the remapped note.
  MidiInputDispatch(bytes, 3, nullptr, 10, 0);
  Messages out = Drain();
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].data1, 64);
  EXPECT_EQ(out[0].data2, 63);
}

TEST_F(RemoteMatching, LearnCapturesTheNextMessageWhateverTheListsHold) {
  SetList(kRemoteGlobalList, {{0xB0, 1, 0xFF, 0, 0}});
  // Learn is armed, and the global list's record for the same controller is bypassed while it is.
  ArmRemoteLearn(0x80 | 76, 0, 1, kRemoteSongList, 3);
  EXPECT_EQ(1, Offer(0xB0, 1, 64));
  Messages out = Drain();
  ASSERT_EQ(out.size(), 1u);
  // The capture is queued as the learn action, learn disarms, and the message's status and data1
  // are kept in gRemoteLearn.
  EXPECT_TRUE(IsAction(out[0], kRemoteLearnAction));
  EXPECT_EQ(gRemoteLearn.armed, 0u);
  EXPECT_EQ(gRemoteLearn.status, 0xB0);
  EXPECT_EQ(gRemoteLearn.data1, 1);
  // Disarmed: the list matches again.
  EXPECT_EQ(0, Offer(0xB0, 1, 64));
  Drain();
}

TEST_F(RemoteMatching, WhileTheMainThreadHoldsTheListsMessagesPassUnfiltered) {
  SetList(kRemoteGlobalList, {{0xB0, 1, 0xFF, 0, 0}});
  // While the main thread holds the lists the matcher steps aside: it answers 1 and queues
  // nothing.
  ASSERT_TRUE(LockRemoteLists(kRemoteLockWait));
  EXPECT_EQ(1, Offer(0xB0, 1, 64));
  EXPECT_TRUE(Drain().empty());
  EXPECT_EQ(gRemoteInUse, 1);  // the MIDI side gave its count back
  LockRemoteLists(kRemoteLockRelease);
  // Once released, the same message is consumed again and the count returns to 0.
  EXPECT_EQ(0, Offer(0xB0, 1, 64));
  EXPECT_EQ(gRemoteInUse, 0);
  Drain();
}

TEST_F(RemoteMatching, AWaitThatRunsOutHoldsNothing) {
  LockRemoteLists(kRemoteLockRaise);  // as a MIDI side that never lets go
  // The wait gives up while the count stays raised, and keeps no hold of its own, as the count is
  // still 1.
  EXPECT_FALSE(LockRemoteLists(kRemoteLockWait));
  EXPECT_EQ(gRemoteInUse, 1);
  // A list change is refused rather than made under the matcher.
  std::vector<uint8_t> records = MakeRecords({{0xB0, 1, 0xFF, 0, 0}});
  EXPECT_NE(0, ReplaceRemoteList(kRemoteGlobalList, records.data(), 1));
  // The refused replacement leaves the global list with no records.
  EXPECT_EQ(CountRemoteRecords(kRemoteGlobalList), 0);
  LockRemoteLists(kRemoteLockRelease);
}

TEST_F(RemoteMatching, TheDispatcherOffersEachMessageOnceAndDropsWhatIsConsumed) {
  // The consumed controller 1 is replaced in the ring by action 1 at its tick 10; controller 2
  // goes on as itself.
  SetList(kRemoteGlobalList, {{0xB0, 1, 0xFF, 0, 1}});
  uint8_t consumed[3] = {0xB0, 1, 64}, other[3] = {0xB0, 2, 64};
  MidiInputDispatch(consumed, 3, nullptr, 10, 0);
  MidiInputDispatch(other, 3, nullptr, 11, 0);
  Messages out = Drain();
  ASSERT_EQ(out.size(), 2u);
  EXPECT_TRUE(IsAction(out[0], 1));
  EXPECT_EQ(out[0].tick, 10u);
  EXPECT_EQ(out[1].status, 0xB0);
  EXPECT_EQ(out[1].data1, 2);
}

// A plain TEST: MakeRecord alone applies the defaults, with no processor needed. Bounds left 0
// follow the kind: relative controllers take -64..63 in, pitch bend -8192..8191 in, and action 42
// narrows the output to -1..1.
TEST(RemoteRanges, DefaultsByKindAndAction) {
  struct Case {
    const char* what;
    RecordFields fields;
    int32_t inLow, inHigh, outLow, outHigh;
  } cases[] = {
      {"a controller", {0xB0, 1, 0xFF, 0, 17}, 0, 127, 0, 127},
      {"a relative controller", {0xB0, 1, 0xFF, kRemoteRelative, 17}, -64, 63, 0, 127},
      {"pitch bend", {0xE0, 0xFF, 0xFF, 0, 17}, -8192, 8191, 0, 127},
      {"a stepping action", {0xB0, 1, 0xFF, 0, 42}, 0, 127, -1, 1},
      {"bounds already set are kept", {0xB0, 1, 0xFF, 0, 42, 0, 1, 2, 3, 4}, 1, 2, 3, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> r = MakeRecord(c.fields);
    EXPECT_EQ(ReadI32BE(r.data() + kRemoteInLow), c.inLow);
    EXPECT_EQ(ReadI32BE(r.data() + kRemoteInHigh), c.inHigh);
    EXPECT_EQ(ReadI32BE(r.data() + kRemoteOutLow), c.outLow);
    EXPECT_EQ(ReadI32BE(r.data() + kRemoteOutHigh), c.outHigh);
  }
}

}  // namespace
}  // namespace remote_test

namespace remote_test {
namespace {

class RemoteLists : public RemoteTest {
 protected:
  // Reads data1 of each global record in list order, the key each test record was built with.
  std::vector<int> Keys() {
    std::vector<int> keys;
    for (int32_t i = 0; i < CountRemoteRecords(kRemoteGlobalList); ++i) keys.push_back(GetRemoteRecord(kRemoteGlobalList, i)[kRemoteData1]);
    return keys;
  }
};

TEST_F(RemoteLists, RecordsMoveToTheirDropRowAndSelectedOnesAreDeleted) {
  SetList(kRemoteGlobalList, {{0xB0, 1}, {0xB0, 2}, {0xB0, 3}, {0xB0, 4}});
  // Row 0 taken out of {1, 2, 3, 4} leaves {2, 3, 4}; dropped at row 2 it gives {2, 3, 1, 4}.
  ASSERT_EQ(MoveRemoteRecord(kRemoteGlobalList, 0, 2), 0);
  EXPECT_EQ(Keys(), (std::vector<int>{2, 3, 1, 4}));
  ASSERT_EQ(MoveRemoteRecord(kRemoteGlobalList, 3, 0), 0);
  EXPECT_EQ(Keys(), (std::vector<int>{4, 2, 3, 1}));
  // Row 4 is past the last of four rows, so the move is refused.
  EXPECT_NE(MoveRemoteRecord(kRemoteGlobalList, 4, 0), 0);
  // Rows 1 and 3 hold keys 2 and 1; deleting them leaves {4, 3}.
  GetRemoteRecord(kRemoteGlobalList, 1)[kRemoteFlags] |= kRemoteSelected;
  GetRemoteRecord(kRemoteGlobalList, 3)[kRemoteFlags] |= kRemoteSelected;
  DeleteSelectedRemoteAssignments(kRemoteGlobalList);
  EXPECT_EQ(Keys(), (std::vector<int>{4, 3}));
  // Selecting both remaining rows empties the list.
  for (int32_t i = 0; i < 2; ++i) GetRemoteRecord(kRemoteGlobalList, i)[kRemoteFlags] |= kRemoteSelected;
  DeleteSelectedRemoteAssignments(kRemoteGlobalList);
  EXPECT_FALSE(GetRemoteList(kRemoteGlobalList));  // the emptied list's block is freed
}

}  // namespace
}  // namespace remote_test
