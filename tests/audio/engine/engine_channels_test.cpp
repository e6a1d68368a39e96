// Engine channel levels, the master level, the latched engine error and the channel slots.
#include <gtest/gtest.h>

#include "audio/devices/audio_driver.h"
#include "audio/engine/engine_channels.h"

namespace {

// Each row traces the pan law. Pan is clamped to 0..127. At 64 both sides get the full volume.
// Below 64 the left keeps it and the right shrinks, and above 64 the reverse happens. For example,
// pan 32 gives 32768 × 32 / 64 = 16384 on the right, and pan 96 gives 16124 on the left.
TEST(EngineChannels, PanLawGivesTheGainsOfEachSide) {
  struct Case {
    int32_t volume, pan, left, right;
  };
  const Case cases[] = {
      {32768, 64, 32768, 32768},  // centre: equal gains
      {32768, 0, 32768, 0},       // hard left
      {32768, 127, 0, 32768},     // hard right
      {32768, -5, 32768, 0},      // negative counts as 0
      {32768, 200, 0, 32768},     // above 127 counts as 127
      {32768, 32, 32768, 16384},
      {32768, 96, 16124, 32768},  // 32768 x 31 / 63 to the nearest
      {1000, 1, 1000, 16},        // (1000 + 32) / 64
  };
  for (const Case& c : cases) {
    // Both sides start at -1, so a side that SetChannelGains leaves unwritten fails the check
    // instead of passing by chance.
    int32_t left = -1, right = -1;
    SetChannelGains(c.volume, c.pan, &left, &right);
    EXPECT_EQ(left, c.left) << "pan " << c.pan;
    EXPECT_EQ(right, c.right) << "pan " << c.pan;
  }
}

// gMasterLevel is a global, so the test saves it and restores it at the end. The cases show that
// 4096 leaves a value unchanged, 2048 halves it and rounds toward zero, and a level above 4096
// does not amplify.
TEST(EngineChannels, MasterLevelScalesVolumes) {
  int32_t saved = gMasterLevel;
  gMasterLevel = 4096;
  EXPECT_EQ(ScaleByMasterLevel(1000), 1000);
  gMasterLevel = 2048;
  EXPECT_EQ(ScaleByMasterLevel(1000), 500);
  EXPECT_EQ(ScaleByMasterLevel(-1001), -500);  // toward zero
  gMasterLevel = 0;
  EXPECT_EQ(ScaleByMasterLevel(1000), 0);
  gMasterLevel = 9000;
  EXPECT_EQ(ScaleByMasterLevel(1000), 1000);
  gMasterLevel = saved;
}

// The first TakeEngineError clears any error left by an earlier test. Each latch returns the error
// already held, so the second latch returns 47 and does not replace it.
TEST(EngineChannels, FirstErrorOfARunIsKept) {
  TakeEngineError();
  EXPECT_EQ(LatchAudioEngineError(47), 0);
  EXPECT_EQ(LatchAudioEngineError(100), 47);
  EXPECT_EQ(gEngineError.load(), 47);
  EXPECT_EQ(TakeEngineError(), 47);
  EXPECT_EQ(gEngineError.load(), 0);
}

// Releasing first makes every slot free, whatever earlier tests claimed. The volume of 77 is a
// marker that shows whether a claimed record is cleared when it is handed out again.
TEST(EngineChannels, TwentyFifthChannelIsRefusedAndSlotsAreReused) {
  ReleaseEngineChannels();
  EngineChannel* first[kEngineChannelSlots] = {};
  for (int32_t i = 0; i < kEngineChannelSlots; ++i) {
    ASSERT_EQ(ClaimEngineChannel(&first[i]), 0);
    first[i]->volume = 77;
  }
  EngineChannel* extra = nullptr;
  EXPECT_EQ(ClaimEngineChannel(&extra), kEngineErrSlotsInUse);
  // A refused claim must leave the caller's pointer untouched.
  EXPECT_EQ(extra, nullptr);
  ReleaseEngineChannels();
  for (int32_t i = 0; i < kEngineChannelSlots; ++i) {
    EngineChannel* again = nullptr;
    ASSERT_EQ(ClaimEngineChannel(&again), 0);
    // After a release, claims hand back the same records in the same order as the first round.
    EXPECT_EQ(again, first[i]);     // same record, no new allocation
    EXPECT_EQ(again->volume, 0);    // cleared
  }
  // Released again so that the next test starts with every slot free.
  ReleaseEngineChannels();
}

// Lookup by id only matches slots that are in use. The id 7 was never given, so it finds nothing.
TEST(EngineChannels, OnlyChannelsOfThePlaybackAreFoundById) {
  ReleaseEngineChannels();
  EngineChannel* claimed[3] = {};
  for (int32_t i = 0; i < 3; ++i) {
    ASSERT_EQ(ClaimEngineChannel(&claimed[i]), 0);
    claimed[i]->id = uint32_t(100 + i);
  }
  EXPECT_EQ(FindEngineChannelById(101), claimed[1]);
  EXPECT_EQ(FindEngineChannelById(102), claimed[2]);
  EXPECT_EQ(FindEngineChannelById(7), nullptr);
  ReleaseEngineChannels();
  EngineChannel* again = nullptr;
  ASSERT_EQ(ClaimEngineChannel(&again), 0);
  EXPECT_EQ(FindEngineChannelById(100), nullptr) << "claimed again: cleared";
  // Slot 2 still holds id 102 after the release, but it is not found because it is not claimed.
  EXPECT_EQ(FindEngineChannelById(102), nullptr) << "a released slot keeps its record but is not in use";
  ReleaseEngineChannels();
}

TEST(EngineChannels, EngineBuffersAreZeroedAndReleased) {
  // err starts at 1, so the check sees NewEngineBuffer write the 0 itself.
  int16_t err = 1;
  auto* block = static_cast<uint8_t*>(NewEngineBuffer(4096, &err));
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(err, 0);
  for (int i = 0; i < 4096; ++i) ASSERT_EQ(block[i], 0);
  DisposeEngineBuffer(block);
  // Disposing a null buffer is expected to be accepted.
  DisposeEngineBuffer(nullptr);
}

}  // namespace

namespace {

// gStarts counts calls through both fake Start functions and is reset before each walk.
int gStarts = 0;
int16_t CountStart() {
  ++gStarts;
  return 0;
}
int32_t gLastRate = 0;
int32_t TakeRate(int32_t rate) {
  gLastRate = rate;
  // The value 7 lets the test see PrepareOutputDevices hand back a device's nonzero result.
  return 7;
}

// Only the device named open is both active and has a channel list, so it alone should be started
// and asked for a rate. Starting the walk at idle leaves no device that qualifies, which gives 0.
TEST(EngineChannels, DeviceWalksCallOnlyOpenActiveDevices) {
  AudioDriverOps open, idle, inactive;
  EngineChannel channel;
  open.Start = inactive.Start = idle.Start = CountStart;
  open.SetPlayRate = TakeRate;
  open.flags = kDriverFlagActive;
  open.channelList = &channel;
  idle.flags = kDriverFlagActive;  // no channels
  inactive.channelList = &channel; // not active
  open.next = &idle;
  idle.next = &inactive;
  AudioDriverOps* saved = gOutputDevices;
  gOutputDevices = &open;
  gStarts = 0;
  EXPECT_EQ(ResetOutputDevices(), 0);
  EXPECT_EQ(gStarts, 1);
  EXPECT_EQ(PrepareOutputDevices(0x10000), 7);
  EXPECT_EQ(gLastRate, 0x10000);
  gOutputDevices = &idle;
  EXPECT_EQ(PrepareOutputDevices(0x10000), 0);
  gOutputDevices = saved;
}

// The refusal still counts as a start, so gStarts reaches 2 when the walk goes on past it.
int16_t RefuseStart() {
  ++gStarts;
  return -108;
}

// A device that does not start is reported (the first failure), and the devices after it
// are started all the same.
TEST(EngineChannels, AStartThatFailsIsReportedAndTheOthersStillStart) {
  // One shared channel gives both devices a non-empty list, so neither device is skipped.
  EngineChannel channel;
  struct Case {
    const char* what;
    int16_t (*first)();
    int16_t (*second)();
    int32_t result;
  } cases[] = {
      {"both start", CountStart, CountStart, 0},
      {"the first refuses", RefuseStart, CountStart, -108},
      {"the second refuses", CountStart, RefuseStart, -108},
  };
  AudioDriverOps* saved = gOutputDevices;
  for (const Case& c : cases) {
    AudioDriverOps first, second;
    first.Start = c.first;
    second.Start = c.second;
    first.flags = second.flags = kDriverFlagActive;
    first.channelList = second.channelList = &channel;
    first.next = &second;
    gOutputDevices = &first;
    gStarts = 0;
    EXPECT_EQ(ResetOutputDevices(), c.result) << c.what;
    EXPECT_EQ(gStarts, 2) << c.what;
  }
  gOutputDevices = saved;
}

}  // namespace
