/*
 * Builds remote-control records field by field and gives each test a fresh input processor with
 * the matcher installed and the shift, switches, page, in-use count and learn state cleared.
 * MakeRecord fills a zeroed record with its multi-byte fields big-endian, and MakeRecords
 * concatenates such records. SetList loads those bytes into a list. Offer makes a message the
 * processor's current one and returns the matcher's answer, and Drain empties the ring. TearDown
 * disposes the lists and clears the handler before draining and disposing the processor.
 */
#include "tests/performance/remote/remote_fixture.h"

#include "performance/remote/remote_assignments.h"
#include "performance/remote/remote_matching.h"
#include "platform/memory/byte_order.h"
#include "sequencer/midi/midi_input.h"

namespace remote_test {

std::vector<uint8_t> MakeRecord(const RecordFields& s) {
  std::vector<uint8_t> r(kRemoteRecordSize, 0);
  r[kRemoteStatus] = s.status;
  r[kRemoteData1] = s.data1;
  r[kRemoteData2] = s.data2;
  r[kRemoteFlags] = s.flags;
  WriteU16BE(r.data() + kRemoteAction, s.action);
  WriteU32BE(r.data() + kRemoteParameter, s.parameter);
  WriteI32BE(r.data() + kRemoteInLow, s.inLow);
  WriteI32BE(r.data() + kRemoteInHigh, s.inHigh);
  WriteI32BE(r.data() + kRemoteOutLow, s.outLow);
  WriteI32BE(r.data() + kRemoteOutHigh, s.outHigh);
  WriteU32BE(r.data() + kRemoteSource, s.source);
  r[kRemoteCondition] = s.condition;
  r[kRemotePage] = s.page;
  // The defaults run last so they see the status, flags and action just written; bounds left all 0
  // get ranges by kind and action, and bounds already given are kept.
  SetRemoteDefaultRanges(r.data());
  return r;
}

std::vector<uint8_t> MakeRecords(std::initializer_list<RecordFields> records) {
  std::vector<uint8_t> out;
  for (const RecordFields& s : records) {
    std::vector<uint8_t> r = MakeRecord(s);
    out.insert(out.end(), r.begin(), r.end());
  }
  return out;
}

void RemoteTest::SetUp() {
  processor = CreateDefaultInputProcessor();
  ASSERT_NE(processor, nullptr);
  InstallRemoteMatching();
  gRemoteShift = 0;
  gRemoteSwitches = 0;
  gRemotePage = 0;
  gRemoteInUse = 0;
  gRemoteLearn = {};
}

void RemoteTest::TearDown() {
  DisposeRemoteLists();
  gRemoteMidiHandler = nullptr;
  Drain();
  DisposeDefaultInputProcessor();
}

void RemoteTest::SetList(int32_t list, std::initializer_list<RecordFields> records) {
  std::vector<uint8_t> bytes = MakeRecords(records);
  // The record count is the byte count divided by the record size; 0 is the success answer, and
  // any other answer fails the test here.
  ASSERT_EQ(0, ReplaceRemoteList(list, bytes.data(), int32_t(bytes.size() / kRemoteRecordSize)));
}

int32_t RemoteTest::Offer(uint8_t status, uint8_t data1, uint8_t data2, uint32_t source) {
  // Tick 100 is the tick the tests expect on queued actions.
  processor->current = RingMessage{100, status, data1, data2, 0, source, 0};
  return HandleRemoteMidiMessage(processor);
}

std::vector<RingMessage> RemoteTest::Drain() {
  std::vector<RingMessage> out;
  RingMessage m;
  while (processor && PopMidiInputRing(processor, &m)) out.push_back(m);
  return out;
}

}  // namespace remote_test
