// The tapped tempo: intervals between taps to tenths of a beat per minute, the accepted range,
// and the MIDI side's tap mode.
#include <gtest/gtest.h>

#include "performance/tap_tempo.h"
#include "sequencer/midi/midi_input.h"

namespace {

TEST(TapTempo, IntervalsGiveTheRoundedTempo) {
  struct Case {
    uint64_t micros;
    int32_t tempo;
  } cases[] = {{500000, 1200},  {600000, 1000}, {499999, 1200}, {5000001, 120},
               {5050000, 119},  {133333, 4500}, {133000, 4511}, {1, 600000000}};
  for (const Case& c : cases) EXPECT_EQ(c.tempo, ApplyTapInterval(c.micros)) << c.micros;
}

TEST(TapTempo, AGivenValueIsTakenAsItIs) {
  EXPECT_EQ(1234, ApplyTappedTempo(1234, 0, 0));
  EXPECT_EQ(0, ApplyTappedTempo(0, 600000000, 0)) << "no divisor: no tempo";
  EXPECT_EQ(60, ApplyTappedTempo(60, 0, 0)) << "out of range is answered, not taken";
}

TEST(TapTempo, TapModeSwitchesTheMidiTapsOnAndOff) {
  gMidiInputOptions = kInputTempoTapped;
  SetMidiTapMode(true);
  EXPECT_TRUE(gMidiInputOptions & kInputTapTempo);
  EXPECT_TRUE(TakeMidiTempoTapped());
  EXPECT_FALSE(TakeMidiTempoTapped()) << "a measured tap is reported once";
  gMidiInputOptions |= kInputTempoTapped;
  SetMidiTapMode(false);
  EXPECT_EQ(0, gMidiInputOptions & (kInputTapTempo | kInputTempoTapped));
}

}  // namespace
