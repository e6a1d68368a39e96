// What the range dialog's OK stores: bounds held to the limits of the record's kind and
// action, the flags as checked, the outputs of track selection kept from 0, and the absolute
// flag of a controller rewrite set exactly when its ranges are not the identity.
#include <gtest/gtest.h>

#include "performance/remote/remote_assignments.h"
#include "performance/remote/remote_dialogs.h"
#include "platform/memory/byte_order.h"
#include "tests/performance/remote/remote_fixture.h"

namespace remote_test {
namespace {

TEST(RemoteRangeDialog, OkStoresBoundsHeldToTheirLimits) {
  struct Case {
    const char* what;
    RecordFields record;
    RemoteRangeChoice choice;
    int32_t inLow, inHigh, outLow, outHigh;
    uint8_t flags;  // of kRemoteAbsolute | kRemotePassThrough | kRemoteRelative | kRemoteToggle
  } cases[] = {
      {"a controller within 0..127", {0xB0, 1, 0xFF, 0, 17}, {-5, 200, 10, 300, true, false, false, false}, 0, 127, 10,
       127, kRemoteAbsolute},
      {"a relative controller within -64..63", {0xB0, 1, 0xFF, 0, 26}, {-100, 100, -200, 5, false, true, true, false}, -64,
       63, -127, 5, kRemotePassThrough | kRemoteRelative},
      {"pitch bend within -8192..8191", {0xE0, 0xFF, 0xFF, 0, 17}, {-9000, 9000, 0, 127, false, false, false, true},
       -8192, 8191, 0, 127, kRemoteToggle},
      {"a stepping action keeps no absolute choice", {0xB0, 1, 0xFF, 0, 42}, {0, 127, -60, 60, true, false, false, false},
       0, 127, -48, 48, 0},
      {"track selection shows 1..48 and keeps 0..47", {0xB0, 1, 0xFF, 0, 33}, {0, 127, 1, 60, false, false, false, false},
       0, 127, 0, 47, 0},
      {"pages up to 16", {0xB0, 1, 0xFF, 0, 66}, {0, 127, 0, 99, false, false, false, false}, 0, 127, 0, 16, 0},
      {"a rewrite as it came", {0xB0, 1, 0xFF, 0, 20}, {0, 127, 0, 127, true, false, false, false}, 0, 127, 0, 127, 0},
      {"a rewrite that scales", {0xB0, 1, 0xFF, 0, 20}, {0, 127, 0, 64, false, false, false, false}, 0, 127, 0, 64,
       kRemoteAbsolute},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> r = MakeRecord(c.record);
    StoreRemoteRange(r.data(), c.choice);
    EXPECT_EQ(ReadI32BE(&r[kRemoteInLow]), c.inLow);
    EXPECT_EQ(ReadI32BE(&r[kRemoteInHigh]), c.inHigh);
    EXPECT_EQ(ReadI32BE(&r[kRemoteOutLow]), c.outLow);
    EXPECT_EQ(ReadI32BE(&r[kRemoteOutHigh]), c.outHigh);
    EXPECT_EQ(r[kRemoteFlags] & (kRemoteAbsolute | kRemotePassThrough | kRemoteRelative | kRemoteToggle), c.flags);
  }
}

}  // namespace
}  // namespace remote_test

namespace remote_test {
namespace {

// The message of a text output assignment: VV marks where the display's text goes, SS the
// byte set to 0 after it; a bad message changes nothing.
TEST(RemoteMessageDialog, TheMessageKeepsItsMarksAndRefusesBadText) {
  std::vector<uint8_t> r = MakeRecord({0x50, 16, 0, 0, 48});
  EXPECT_EQ(FormatRemoteMessage(r.data()), "F0 VV F7 ");
  ASSERT_EQ(StoreRemoteMessage(r.data(), "F0 00 20 6b VV SS f7", 40, 0), 0);
  EXPECT_EQ(ReadU32BE(&r[kRemoteParameter]), 7u);
  EXPECT_EQ(r[kRemoteTextPosition], 5);
  EXPECT_EQ(r[kRemoteOutValue], 46);  // in the message as sent: after the 40 characters of text
  EXPECT_EQ(r[kRemoteOutChannel], 40);
  EXPECT_EQ(r[kRemoteOutLines], 1);  // held to 1..63
  EXPECT_EQ(r[kRemoteMessageBytes + 3], 0x6B);
  EXPECT_EQ(FormatRemoteMessage(r.data()), "F0 00 20 6B VV SS F7 ");
  struct Case {
    const char* what;
    const char* text;
  } bad[] = {{"no text position", "F0 00 20 F7"},
             {"not a message", "00 20"},
             {"more than 24 bytes", "F0 VV 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10 11 12 13 14 15 16 F7"}};
  for (const Case& c : bad) {
    EXPECT_EQ(StoreRemoteMessage(r.data(), c.text, 20, 2), 37) << c.what;
    EXPECT_EQ(ReadU32BE(&r[kRemoteParameter]), 7u) << c.what;
    EXPECT_EQ(r[kRemoteOutChannel], 40) << c.what;
  }
}

}  // namespace
}  // namespace remote_test
