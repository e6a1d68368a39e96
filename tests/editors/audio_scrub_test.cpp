// The rate arithmetic of an audio scrub, step by step: the rate follows the pointer's distance
// from the engine's position, halves while the pointer has not moved, turns round (through at most
// normal speed) when the pointer goes back, stops when pointer and delta disagree, is held at
// 8 times normal speed, and the three modes (fixed, following, continuous) answer as they say.
#include <gtest/gtest.h>

#include "editors/selection/audio_scrub.h"
#include "sequencer/clock/sequencer_clock.h"
#include "sequencer/transport/transport_engine.h"
#include "tests/sequencer/transport/transport_fixture.h"

namespace {

constexpr float kRate = 48000.0f;
constexpr int64_t kLatency = 256;

struct StepCase {
  const char* what;
  int32_t mode;
  float rate;            // before the step
  uint64_t lastPosition;
  int16_t lastMouseH;
  uint32_t lastTicks;
  uint64_t position;     // under the pointer now
  uint64_t engine;
  int16_t mouseH;
  uint32_t ticks;
  int32_t switchMode;
  float expected;
  int32_t moved;
};

TEST(AudioScrub, EachStepTakesTheRateThePointerAsksFor) {
  const StepCase cases[] = {
      {"a tenth of a second ahead adds a tenth", kScrubFollowsMouse, 0, 0, 0, 0, 4800, 0, 10, 10, -1, 0.1f, 1},
      {"the pointer at rest halves the rate", kScrubFollowsMouse, 0.5f, 4800, 10, 0, 4800, 0, 10, 10, -1, 0.25f, 0},
      {"a distance within the latency counts as none", kScrubFollowsMouse, 0, 0, 0, 0, 100, 0, 10, 10, -1, 0, 1},
      {"held at eight times", kScrubFollowsMouse, 7.9f, 0, 0, 0, 48000, 0, 10, 10, -1, 8.0f, 1},
      {"going back turns round at normal speed", kScrubFollowsMouse, 2.0f, 96000, 10, 0, 0, 48000, 5, 10, -1, -1.0f, 1},
      {"a slow rate turns round as it is", kScrubFollowsMouse, 0.5f, 96000, 10, 0, 0, 48000, 5, 10, -1, -0.5f, 1},
      {"pointer and delta disagreeing stop", kScrubFollowsMouse, 2.0f, 50000, 10, 0, 47000, 48000, 15, 10, -1, 0, 0},
      {"fixed speed plays at normal speed", kScrubFixedSpeed, 0, 0, 0, 0, 4800, 0, 10, 10, -1, 1.0f, 1},
      {"fixed speed backwards", kScrubFixedSpeed, 0, 9600, 10, 0, 0, 4800, 0, 10, -1, -1.0f, 1},
      {"continuous: the distance over the time since the last change", kScrubContinuous, 0, 0, 0, 0, 24000, 0, 10, 30,
       -1, 1.0f, 1},
      {"continuous waits half a second between changes", kScrubContinuous, 0.25f, 0, 0, 0, 24000, 0, 10, 10, -1, 0.25f,
       1},
      {"continuous keeps its rate while the pointer rests", kScrubContinuous, 0.25f, 24000, 10, 0, 24000, 0, 10, 40, -1,
       0.25f, 0},
      {"continuous backwards is held at eight times", kScrubContinuous, 0, 4800, 10, 0, 0, 480000, 5, 30, -1, -8.0f,
       1},
      {"the S key switches to fixed speed", kScrubFollowsMouse, -0.3f, 4800, 10, 0, 4800, 0, 10, 10, kScrubFixedSpeed,
       -1.0f, 0},
      {"the A key switches to following", kScrubFixedSpeed, 1.0f, 4800, 10, 0, 4800, 0, 10, 10, kScrubFollowsMouse, 0.5f,
       0},
  };
  for (const StepCase& c : cases) {
    ScrubState s;
    s.mode = c.mode;
    s.rate = c.rate;
    s.sampleRate = kRate;
    s.lastPosition = c.lastPosition;
    s.lastMouse = Point{0, c.lastMouseH};
    s.lastTicks = c.lastTicks;
    float rate = StepScrubRate(&s, c.position, c.engine, kLatency, Point{0, c.mouseH}, c.ticks, c.switchMode);
    EXPECT_FLOAT_EQ(c.expected, rate) << c.what;
    EXPECT_FLOAT_EQ(c.expected, s.rate) << c.what;
    EXPECT_EQ(c.moved, s.moved) << c.what;
    EXPECT_EQ(c.position, s.lastPosition) << c.what;
  }
}

// A pointer that rests after moving: the sound plays on towards it until the engine has
// passed it, then stops, and stays stopped while the pointer rests.
TEST(AudioScrub, ARestingPointerStopsTheSoundOnceTheEngineHasPassedIt) {
  ScrubState s;
  s.mode = kScrubFollowsMouse;
  s.sampleRate = kRate;
  const Point rest{0, 20};
  EXPECT_FLOAT_EQ(0.5f, StepScrubRate(&s, 24000, 0, kLatency, rest, 5, -1));
  EXPECT_FLOAT_EQ(0.75f, StepScrubRate(&s, 24000, 12000, kLatency, rest, 6, -1)) << "still behind the pointer";
  EXPECT_FLOAT_EQ(0.0f, StepScrubRate(&s, 24000, 30000, kLatency, rest, 7, -1)) << "past it: the sound stops";
  EXPECT_EQ(0, s.moved);
  EXPECT_FLOAT_EQ(0.0f, StepScrubRate(&s, 24000, 30000, kLatency, rest, 8, -1));
}

// A scrub begun while the song plays stops it first (the scrub plays the track by itself); with
// nothing to scrub here the engine is not prepared, and the song stays stopped.
class AudioScrubWhilePlaying : public TransportTest {};

TEST_F(AudioScrubWhilePlaying, BeginningAScrubStopsThePlayingSong) {
  gTransportSong = MakeSong({Track({{1, 0x90, 60, 100, 10}, {4000, 0x90, 62, 100, 10}})}, {{960, 600}});
  ::Play(1);
  ASSERT_TRUE(IsClockTaskPlaying());
  ASSERT_TRUE(gTransportRunning);
  ScrubState s;
  BeginScrub(&s, Point{10, 40}, 0);
  EXPECT_FALSE(IsClockTaskPlaying());
  EXPECT_FALSE(gTransportRunning);
}

}  // namespace
