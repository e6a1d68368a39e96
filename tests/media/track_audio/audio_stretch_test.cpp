// The time-stretch of scale time: a tone of two channels (440 Hz and 660 Hz) made longer and
// shorter by several ratios comes back exactly as long as asked, still sounding, at its pitch
// when the pitch is kept and at the pitch scaled by the speed when it follows the speed.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "media/track_audio/audio_stretch.h"

namespace {

constexpr double kRate = 48000.0;
constexpr int64_t kFrames = 24000;  // half a second
const double kTones[] = {440.0, 660.0};

std::vector<std::vector<float>> Tones() {
  std::vector<std::vector<float>> in(2, std::vector<float>(kFrames));
  for (size_t c = 0; c < 2; ++c)
    for (int64_t i = 0; i < kFrames; ++i) in[c][size_t(i)] = float(0.5 * std::sin(2.0 * M_PI * kTones[c] * double(i) / kRate));
  return in;
}

// The frequency of the middle half of a channel by its rising zero crossings, and its level.
double Frequency(const std::vector<float>& s) {
  size_t from = s.size() / 4, to = 3 * s.size() / 4, first = 0, last = 0;
  int rises = -1;
  for (size_t i = from + 1; i < to; ++i) {
    if (s[i - 1] < 0.0f && s[i] >= 0.0f) {
      if (rises < 0) first = i;
      last = i;
      ++rises;
    }
  }
  return rises > 0 ? double(rises) * kRate / double(last - first) : 0.0;
}

double Level(const std::vector<float>& s) {
  double sum = 0;
  for (size_t i = s.size() / 4; i < 3 * s.size() / 4; ++i) sum += double(s[i]) * s[i];
  return std::sqrt(sum / double(s.size() / 2));
}

TEST(AudioStretch, TheToneLastsTheLengthAskedAtItsPitchOrAtThePitchOfTheSpeed) {
  struct Case {
    int64_t frames;
    bool keepPitch;
  };
  const Case cases[] = {{2 * kFrames, true},  {2 * kFrames, false}, {kFrames / 2, true},
                        {kFrames / 2, false}, {3 * kFrames / 2, true}, {3 * kFrames / 2 + 7, false}};
  const std::vector<std::vector<float>> in = Tones();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.frames) + (c.keepPitch ? " keeping the pitch" : " the pitch following"));
    std::vector<std::vector<float>> out = StretchSamples(in, c.frames, kRate, c.keepPitch);
    ASSERT_EQ(2u, out.size());
    double speed = double(kFrames) / double(c.frames);
    for (size_t ch = 0; ch < 2; ++ch) {
      ASSERT_EQ(size_t(c.frames), out[ch].size()) << ch;
      EXPECT_GT(Level(out[ch]), 0.15) << "the tone still sounds: " << ch;
      double expected = c.keepPitch ? kTones[ch] : kTones[ch] * speed;
      EXPECT_NEAR(expected, Frequency(out[ch]), expected * 0.03) << ch;
    }
  }
}

TEST(AudioStretch, NothingToStretchGivesSilenceOfTheLengthAsked) {
  std::vector<std::vector<float>> none(2);
  std::vector<std::vector<float>> out = StretchSamples(none, 100, kRate, true);
  ASSERT_EQ(2u, out.size());
  EXPECT_EQ(std::vector<float>(100, 0.0f), out[0]);
  EXPECT_TRUE(StretchSamples(Tones(), 0, kRate, true)[0].empty());
}

}  // namespace
