// A channel playing a movie's sound: a movie made by ffmpeg whose sound counts its samples
// (sample n is n mod 32768 at 16 bits), filled block by block at the engine's rate, a session
// ended and begun again, the movie's end, and a movie the engine cannot take.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "audio/engine/engine_channels.h"
#include "media/import/source_movies.h"
#include "media/movie/movie_sound_channel.h"
#include "tests/media/ogg_files.h"
#include "tests/test_support.h"

namespace {

constexpr int kRate = 48000;
constexpr int32_t kBlockFrames = 500;
constexpr int32_t kCountCycle = 32768;

class MovieSoundChannel : public ::testing::Test {
 protected:
  void TearDown() override {
    EndMovieAudioExtraction(&channel_);
    if (source_.movie) DisposeMovie(source_.movie);
  }
  // A movie of `frames` counted samples (a second channel counting the same when asked for two;
  // three channels when asked for them) opened as the channel's source.
  // The container: Matroska times its packets to the millisecond, QuickTime to the sample.
  void Open(int32_t frames, int channels, const std::string& extension = "mkv") {
    if (source_.movie) DisposeMovie(source_.movie);
    std::string path = folder_.File("count" + std::to_string(channels) + "." + extension);
    std::string sound = "aevalsrc='mod(n\\," + std::to_string(kCountCycle) + ")/" + std::to_string(kCountCycle) + "'";
    for (int c = 1; c < channels; ++c) sound += "|'mod(n\\," + std::to_string(kCountCycle) + ")/" + std::to_string(kCountCycle) + "'";
    sound += ":s=" + std::to_string(kRate) + ":d=" + std::to_string(double(frames) / kRate);
    ASSERT_TRUE(zarin_test::RunCommand("ffmpeg -nostdin -loglevel error -y -f lavfi -i \"" + sound +
                                       "\" -c:a pcm_s16le '" + path + "'"));
    FSSpec movieFile = zarin_test::SpecFor(path);
    ASSERT_EQ(noErr, OpenSourceMovie(&movieFile, &source_.movie));
    channel_.outputWidth = 16;
  }
  // One block of half; the samples of its first side.
  std::vector<int16_t> Fill(int32_t half, int16_t* result = nullptr, int channels = 1) {
    std::vector<int16_t> block(size_t(kBlockFrames) * size_t(channels), -1);
    uint8_t end = 0;
    int16_t err = FillFromMovieAudio(&channel_, half, block.data(), &end);
    if (result) *result = err;
    std::vector<int16_t> first;
    for (size_t i = 0; i < block.size(); i += size_t(channels)) first.push_back(block[i]);
    return first;
  }
  zarin_test::TempFolder folder_;
  EngineChannel channel_;
  MovieSoundSource source_;
};

void ExpectCount(const std::vector<int16_t>& block, int64_t from) {
  for (size_t i = 0; i < block.size(); ++i) ASSERT_EQ((from + int64_t(i)) % kCountCycle, block[i]) << "frame " << i;
}

TEST_F(MovieSoundChannel, BlocksCountOnAcrossHalvesAndResumeWhereASessionStopped) {
  for (const char* extension : {"mkv", "mov"}) {
    SCOPED_TRACE(extension);
    EndMovieAudioExtraction(&channel_);
    source_.savedSeconds = 0;
    Open(kRate, 2, extension);
    const int32_t blockBytes = kBlockFrames * 2 * 2;
    ASSERT_EQ(0, BeginMovieAudioExtraction(&channel_, &source_, blockBytes, kRate));
    int64_t next = 0;
    for (int32_t half : {0, 1, 0}) {
      ExpectCount(Fill(half, nullptr, 2), next);
      next += kBlockFrames;
    }
    // Stopped and started again: the sound goes on where it stopped.
    EndMovieAudioExtraction(&channel_);
    EXPECT_NEAR(double(next) / kRate, source_.savedSeconds, 0.5 / kRate);
    ASSERT_EQ(0, BeginMovieAudioExtraction(&channel_, &source_, blockBytes, kRate));
    ExpectCount(Fill(1, nullptr, 2), next);
  }
}

TEST_F(MovieSoundChannel, TheLastBlockIsPaddedAndTheChannelStopsWhenBothHalvesPlayedOut) {
  const int32_t frames = kBlockFrames * 2 + 123;
  Open(frames, 1);
  ASSERT_EQ(0, BeginMovieAudioExtraction(&channel_, &source_, kBlockFrames * 2, kRate));
  Fill(0);
  Fill(1);
  std::vector<int16_t> last = Fill(0);
  ExpectCount(std::vector<int16_t>(last.begin(), last.begin() + 123), 2 * kBlockFrames);
  for (size_t i = 123; i < last.size(); ++i) ASSERT_EQ(0, last[i]) << "frame " << i;
  EXPECT_EQ(0, channel_.stopped) << "half 0 still plays";
  std::vector<int16_t> empty = Fill(1);
  EXPECT_EQ(std::vector<int16_t>(kBlockFrames, 0), empty);
  EXPECT_EQ(0, channel_.stopped) << "half 0 was filled";
  Fill(0);
  EXPECT_EQ(1, channel_.stopped);
}

TEST_F(MovieSoundChannel, RefusesMoreThanTwoChannelsAndFillsWithoutASession) {
  int16_t result = 0;
  Fill(0, &result);
  EXPECT_EQ(-50, result);
  Open(kRate / 10, 3);
  EXPECT_EQ(-50, BeginMovieAudioExtraction(&channel_, &source_, kBlockFrames * 6, kRate));
}

}  // namespace
