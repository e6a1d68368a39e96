// A track's send to an aux bus is heard on the device: the bus mixes after the channels, at its
// strip's level and pan, onto its output pair, frame for frame with the track's own output.
#include <gtest/gtest.h>

#include <algorithm>

#include "audio/engine/engine_prepare.h"
#include "audio/engine/engine_state.h"
#include "audio/engine/engine_thread.h"
#include "tests/audio/engine/engine_fixture.h"

using engine_test::EngineRig;
using engine_test::kFrames;

namespace {

struct AuxCase {
  const char* name;
  uint8_t postFader;
  int32_t trackVolume;             // the track's own fader (a post-fader send follows it)
  int32_t sendLevel, sendPan;
  int32_t busLevel, busPan;        // the bus strip's; level 0 is a muted strip
  float expectLeft, expectRight;   // the bus pair per unit of the track's ramp
};

const AuxCase kCases[] = {
    {"pre-fader send at unity", 0, 32768, 32768, 64, 32768, 64, 1.0f, -1.0f},
    {"pre-fader send at half", 0, 32768, 16384, 64, 32768, 64, 0.5f, -0.5f},
    {"bus strip at half", 0, 32768, 32768, 64, 16384, 64, 0.5f, -0.5f},
    {"bus panned hard left", 0, 32768, 32768, 64, 32768, 0, 1.0f, 0.0f},
    {"send panned hard right", 0, 32768, 32768, 127, 32768, 64, 0.0f, -1.0f},
    {"pre-fader send ignores the track fader", 0, 8192, 32768, 64, 32768, 64, 1.0f, -1.0f},
    {"post-fader send follows the track fader", 1, 8192, 32768, 64, 32768, 64, 0.25f, -0.25f},
    {"muted bus strip is silent", 0, 32768, 32768, 64, 0, 64, 0.0f, 0.0f},
};

TEST(AuxBusOutput, ASendIsHeardOnTheBusPairAtTheBusLevelFrameForFrame) {
  SetAudioMode(1);  // inline: the cycle is mixed in the output procedure
  for (const AuxCase& c : kCases) {
    EngineRig rig;
    rig.AddAuxBus(c.busLevel, c.busPan);
    EngineChannel* track = rig.AddRampChannel(2, 32);
    track->outputPair = 1;  // the track's own output: device channels 2 and 3
    track->outputWidth = 32;  // a float device's, as the bus's
    SetChannelGains(c.trackVolume, 64, &track->gainLeft, &track->gainRight);
    ChannelSend& send = track->sendGains[0];
    send.bus = 1;
    send.postFader = c.postFader;
    SetChannelGains(c.sendLevel, c.sendPan, &send.gainLeft, &send.gainRight);
    const float trackGain = float(c.trackVolume) / 32768.0f;
    for (int cycle = 0; cycle < 10; ++cycle) {  // across both stream halves of the track
      rig.WaitForRefills();
      rig.Cycle();
      if (cycle < 2) continue;  // prime and warm-up
      // The track's own pair carries the ramp (frame n is n, -n) at its fader; the bus pair
      // the same frames at the send's and the bus's gains.
      const float first = rig.Sample(2, 0) / trackGain;
      ASSERT_GT(first, 0.0f) << c.name << ", cycle " << cycle;
      for (int32_t f = 0; f < kFrames; ++f) {
        const float n = first + float(f);
        ASSERT_EQ(rig.Sample(2, f), n * trackGain) << c.name << ", cycle " << cycle << ", frame " << f;
        ASSERT_EQ(rig.Sample(0, f), n * c.expectLeft) << c.name << ", cycle " << cycle << ", frame " << f;
        ASSERT_EQ(rig.Sample(1, f), n * c.expectRight) << c.name << ", cycle " << cycle << ", frame " << f;
      }
    }
    EXPECT_EQ(gEngineError.load(), 0) << c.name;
  }
  SetAudioMode(3);
}

// A bus half the device never took (a late buffer, play at another rate) is an earlier
// cycle's: the next cycle of that half starts it afresh instead of summing the sends onto it.
TEST(AuxBusOutput, AHalfNeverHandedOffIsNotSummedIntoAgain) {
  SetAudioMode(1);
  {
    EngineRig rig;
    EngineChannel* bus = rig.AddAuxBus(32768, 64);
    EngineChannel* track = rig.AddRampChannel(2, 32);
    track->outputPair = 1;
    track->sendGains[0].bus = 1;
    SetChannelGains(32768, 64, &track->sendGains[0].gainLeft, &track->sendGains[0].gainRight);
    for (int i = 0; i < 3; ++i) {
      rig.WaitForRefills();
      rig.Cycle();
    }
    const uint32_t s = rig.driver.outputSelector.load() & 1;  // the half the next cycle mixes
    std::fill(bus->mixBuffer[s], bus->mixBuffer[s] + 2 * kFrames, 7.0f);
    bus->selectorRendered[s] = 1;
    for (int i = 0; i < 2; ++i) {  // mixes that half, then hands it off
      rig.WaitForRefills();
      rig.Cycle();
    }
    for (int32_t f = 0; f < kFrames; ++f) {
      ASSERT_NE(rig.Sample(2, f), 0.0f) << "frame " << f;
      ASSERT_EQ(rig.Sample(0, f), rig.Sample(2, f)) << "frame " << f;
      ASSERT_EQ(rig.Sample(1, f), rig.Sample(3, f)) << "frame " << f;
    }
  }
  SetAudioMode(3);
}

// With the engine thread mixing, the device hands the bus's half off as it does the
// channels': a late mix is never counted for a bus that was silent.
TEST(AuxBusOutput, TheEngineThreadsBusHalvesReachTheDevice) {
  SetAudioMode(3);
  ASSERT_EQ(StartEngineThread(), 0);
  {
    EngineRig rig;
    rig.AddAuxBus(16384, 64);
    EngineChannel* track = rig.AddRampChannel(2, 32);
    track->outputPair = 1;
    track->sendGains[0].bus = 1;
    SetChannelGains(32768, 64, &track->sendGains[0].gainLeft, &track->sendGains[0].gainRight);
    uint32_t mixed = gEngineQueue.cyclesMixed.load();
    rig.Cycle();  // prime
    rig.Cycle();  // warm-up: the engine mixes the next block
    ASSERT_TRUE(rig.WaitForMixes(++mixed));
    for (int i = 0; i < 6; ++i) {
      rig.WaitForRefills();
      rig.Cycle();
      ASSERT_TRUE(rig.WaitForMixes(++mixed));
      for (int32_t f = 0; f < kFrames; f += 9) {
        ASSERT_NE(rig.Sample(2, f), 0.0f) << "cycle " << i << ", frame " << f;
        ASSERT_EQ(rig.Sample(0, f), rig.Sample(2, f) * 0.5f) << "cycle " << i << ", frame " << f;
        ASSERT_EQ(rig.Sample(1, f), rig.Sample(3, f) * 0.5f) << "cycle " << i << ", frame " << f;
      }
    }
    EXPECT_EQ(gEngineError.load(), 0);
  }
  EXPECT_TRUE(StopRealtimeThread(&gEngineQueue, 2000));
}

}  // namespace
