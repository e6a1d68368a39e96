// The remote control's tests: a default input processor, the matcher installed, and records
// built field by field into the lists.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "sequencer/midi/realtime_processors.h"

namespace remote_test {

struct RecordFields {
  uint8_t status = 0x90, data1 = 0xFF, data2 = 0xFF, flags = 0;
  uint16_t action = 2;
  uint32_t parameter = 0;
  // All four 0: the default ranges.
  int32_t inLow = 0, inHigh = 0, outLow = 0, outHigh = 0;
  uint32_t source = 0;
  uint8_t condition = 0, page = 0;
};

// One 128-byte record.
std::vector<uint8_t> MakeRecord(const RecordFields& fields);
// Records one after another.
std::vector<uint8_t> MakeRecords(std::initializer_list<RecordFields> records);

class RemoteTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  void SetList(int32_t list, std::initializer_list<RecordFields> records);
  // The message arrives from source as the processor's current message; the matcher's answer.
  int32_t Offer(uint8_t status, uint8_t data1, uint8_t data2, uint32_t source = 0);
  // Everything the processor's ring holds, taken out.
  std::vector<RingMessage> Drain();
  RealtimeProcessor* processor = nullptr;
};

}  // namespace remote_test
