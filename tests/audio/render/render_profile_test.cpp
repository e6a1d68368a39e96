// The render profile: a channel's counters over renders of different lengths, error 52 for a
// render of two buffer periods while the engine plays (and only then), the report's lines for
// track, aux-bus and track-less channels with the header once per stop, and the mix cycle
// timing channels only while the setting is on.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "audio/devices/audio_driver.h"
#include "audio/engine/engine_channels.h"
#include "audio/engine/engine_play_state.h"
#include "audio/engine/engine_plugin_hooks.h"
#include "audio/render/channel_render.h"
#include "audio/render/mix_cycle.h"
#include "audio/render/render_profile.h"
#include "sequencer/clock/transport_clock.h"
#include "tests/audio/render/stream_mix_fixture.h"

using namespace stream_mix_test;

namespace {

// Fixture for the render profile tests: it swaps in a plug-in name hook and saves the engine's
// play state, and TearDown puts both back and turns the profile off, so each test starts with the
// setting off and no latched error.
class RenderProfileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedHook_ = gEnginePluginHooks.chainPluginName;
    // The hook names plug-ins only for chain head 77 at indexes 0 and 1, writing a length-prefixed
    // name with the count in byte 0; any other head or index returns false, so chain 77 has just
    // the two names the report test expects.
    gEnginePluginHooks.chainPluginName = [](uint32_t head, int32_t n, uint8_t name[256]) {
      static const char* kNames[] = {"Delay", "Hall Reverb"};
      if (head != 77 || n < 0 || n >= 2) return false;
      name[0] = uint8_t(std::string(kNames[n]).size());
      std::copy(kNames[n], kNames[n] + name[0], name + 1);
      return true;
    };
    // Clears any error latched by an earlier test, since the error test reads this value after
    // each render.
    gEngineError.store(0);
    savedState_ = gAudioEnginePlayState;
  }
  void TearDown() override {
    gEnginePluginHooks.chainPluginName = savedHook_;
    SetRenderProfile(false);
    gEngineError.store(0);
    gAudioEnginePlayState = savedState_;
  }
  // A channel of 1024 frames a block at 44100 Hz.
  static void Prepare(EngineChannel* c) {
    c->framesPerBlock = 1024;
    c->sampleRate = 44100.0f;
  }

  bool (*savedHook_)(uint32_t, int32_t, uint8_t*) = nullptr;
  uint16_t savedState_ = 0;
};

TEST_F(RenderProfileTest, CountersKeepTheLastLongestTotalAndCount) {
  EngineChannel c;
  Prepare(&c);
  // Worked: renders of 3000, 7000 and 5000 ns leave the last at 5000, the longest at 7000, a count
  // of 3 and a total of 15000.
  for (uint64_t nanos : {3000u, 7000u, 5000u}) AccountChannelRender(&c, nanos);
  EXPECT_EQ(5000u, c.lastRenderNanos);
  EXPECT_EQ(7000u, c.longestRenderNanos);
  EXPECT_EQ(3u, c.renderCount);
  EXPECT_DOUBLE_EQ(15000.0, c.totalRenderNanos);
}

TEST_F(RenderProfileTest, ARenderOfTwoBufferPeriodsWhilePlayingLatchesError52) {
  // Two periods of 1024 frames at 44100 Hz: 46.4399 ms.
  struct Case {
    uint16_t playState;
    uint64_t nanos;
    int16_t error;
    const char* why;
  };
  // Two periods are 2 x 1024 / 44100 s, about 46,439,909 ns, so 46,440,000 is over the limit and
  // 46,439,000 is under it; only play state 2 latches the error.
  const Case cases[] = {
      {2, 46440000, kEngineErrRenderTooSlow, "46.44 ms while playing"},
      {2, 46439000, 0, "just under two periods"},
      {2, 1000000, 0, "a quick render"},
      {3, 90000000, 0, "not in normal playback"},
      {0, 90000000, 0, "stopped"},
  };
  for (const Case& k : cases) {
    gEngineError.store(0);
    gAudioEnginePlayState = k.playState;
    EngineChannel c;
    Prepare(&c);
    AccountChannelRender(&c, k.nanos);
    EXPECT_EQ(k.error, gEngineError.load()) << k.why;
    // The render is counted whether or not the error latched.
    EXPECT_EQ(1u, c.renderCount) << k.why;
  }
}

TEST_F(RenderProfileTest, TheReportNamesEachPluginWhereItPlaysWithTheHeaderOncePerStop) {
  ChannelRenderState state;
  state.chainId = 77;
  // The five channels are a track, an aux bus, a track-less channel, one that never renders and
  // one without a render state.
  EngineChannel track, aux, loose, silent, plain;
  for (EngineChannel* c : {&track, &aux, &loose, &silent, &plain}) {
    Prepare(c);
    c->renderState = &state;
  }
  plain.renderState = nullptr;
  aux.auxBus = 2;
  loose.noTrack = 1;
  for (EngineChannel* c : {&track, &aux, &loose, &plain}) {
    // Renders of 1 s and 2 s give a total of 3.0, an average of 1.5 and a maximum of 2.0; the
    // slice time is 1024 / 44100, about 0.023220 s.
    AccountChannelRender(c, 1000000000u);
    AccountChannelRender(c, 2000000000u);
  }
  SetRenderProfile(true);
  // Marking arms the header once, and the first report takes it, which is why the aux report that
  // follows has none.
  MarkRenderProfileHeader();
  EXPECT_EQ("====== PlugIn Profile ==========\n"
            "Delay on Track 1\n"
            "Hall Reverb on Track 1\n"
            "Total Calls=2, Total Time=3.000000, Avg. Time=1.500000, Max Time=2.000000, Slice Time=0.023220\n",
            ChannelRenderReport(&track));
  EXPECT_EQ("Delay on Aux 2\nHall Reverb on Aux 2\n"
            "Total Calls=2, Total Time=3.000000, Avg. Time=1.500000, Max Time=2.000000, Slice Time=0.023220\n",
            ChannelRenderReport(&aux))
      << "the header went with the first channel";
  std::string alone = ChannelRenderReport(&loose);
  // Only the prefix is checked: a channel with no track names each plug-in without a place.
  EXPECT_EQ(0u, alone.find("Delay\nHall Reverb\n")) << alone;
  EXPECT_EQ("", ChannelRenderReport(&silent)) << "a channel that never rendered";
  EXPECT_EQ("", ChannelRenderReport(&plain)) << "a channel without a plug-in render state";
  MarkRenderProfileHeader();
  EXPECT_EQ(0u, ChannelRenderReport(&track).find("======")) << "the next stop prints it again";
  SetRenderProfile(false);
  MarkRenderProfileHeader();
  EXPECT_FALSE(IsRenderProfileOn());
  // Marking while the profile is off leaves the clock's pending header flag at zero.
  EXPECT_EQ(0u, gTransportClock.profileRender.load()) << "no header is pending while the profile is off";
}

TEST_F(RenderProfileTest, TheMixCycleTimesChannelsOnlyWithTheSettingOn) {
  AudioDriverOps device;
  TestChannel c(16, 2);
  c->instrumentSource = 1;
  c->channelFlags |= kChannelSkipRenderer;
  c->device = &device;
  // With the setting off, the cycle mixes the channel without timing it, so its counters stay at
  // zero.
  MixChannelInCycle(c.channel, 0, nullptr, -1, false);
  EXPECT_EQ(0u, c->renderCount) << "nothing is timed with the setting off";
  SetRenderProfile(true);
  MixChannelInCycle(c.channel, 0, nullptr, -1, false);
  MixChannelInCycle(c.channel, 1, nullptr, -1, false);
  EXPECT_EQ(2u, c->renderCount);
  // Whatever the two durations were, the longest can never be below the last.
  EXPECT_GE(c->longestRenderNanos, c->lastRenderNanos);
}

}  // namespace
