// A movie's part written as a movie file of its own, as it is, stretched, squeezed and cut at
// the movie's end: its length, every picture the one of the source's time it stands for, and
// its sound the source's samples (one for one when the part keeps its length). The source's
// pictures carry their own numbers in bands, its sound counts samples.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "platform/files/catalog.h"
#include "platform/files/file_locations.h"
#include "platform/files/sidecars.h"
#include "platform/quicktime/movie_edit.h"
#include "platform/quicktime/movie_files.h"
#include "tests/media/ogg_files.h"
#include "tests/test_support.h"

using namespace zarin_test;

namespace {

// The picture is 160 × 16 with 10 bands of 16 pixels each. The sound rate is also the movie's time
// scale, so all times below are sample counts.
constexpr int kWidth = 160, kHeight = 16, kBands = 10, kFramesPerSecond = 25, kRate = 48000;
constexpr double kSeconds = 4;
constexpr int kCount = 32768;  // the sound counts samples up to this, then again from 0

// Band 0 is always white as a marker. Band k ≥ 1 is white when bit k−1 of frame number N is set,
// so nine bits number up to 511, enough for 100 frames. Each sound sample is (n mod 32768) /
// 32768; stored as 16-bit, sample 40000 becomes 7232.
bool MakeSource(const std::string& path) {
  const std::string w = std::to_string(kWidth), b = std::to_string(kBands);
  const std::string video = "color=c=black:s=" + w + "x" + std::to_string(kHeight) + ":r=" +
                            std::to_string(kFramesPerSecond) + ":d=" + std::to_string(kSeconds) +
                            ",format=yuv444p,geq=lum='if(lt(X*" + b + "/W\\,1)\\,235\\,if(mod(floor(N/pow(2\\,floor(X*" + b +
                            "/W)-1))\\,2)\\,235\\,16))':cb=128:cr=128";
  const std::string sound = "aevalsrc='mod(n\\," + std::to_string(kCount) + ")/" + std::to_string(kCount) +
                            "':s=" + std::to_string(kRate) + ":d=" + std::to_string(kSeconds);
  return std::system(("ffmpeg -nostdin -loglevel error -y -f lavfi -i \"" + video + "\" -f lavfi -i \"" + sound +
                      "\" -c:v ffv1 -c:a pcm_s16le '" + path + "'")
                         .c_str()) == 0;
}

// The pictures of the file: their times and the numbers they carry.
struct Picture {
  double seconds;
  int number;
};

// Pairs each probed picture time with a decoded gray frame of 160 × 16 bytes. Passthrough keeps
// frames from being dropped or repeated, and the loop stops when the pixel data runs out.
std::vector<Picture> Pictures(const std::string& path) {
  std::istringstream times(CommandOutput("ffprobe -v error -select_streams v:0 -show_entries frame=pts_time -of csv=p=0 '" + path + "'"));
  const std::string pixels = CommandOutput("ffmpeg -nostdin -v error -i '" + path + "' -f rawvideo -pix_fmt gray -fps_mode passthrough -");
  std::vector<Picture> pictures;
  const size_t size = size_t(kWidth) * kHeight;
  for (double t; times >> t;) {
    size_t at = pictures.size() * size;
    if (at + size > pixels.size()) break;
    // Reads the middle row at the centre of band k, x = (2k + 1) × 8, so x is 8 for band 0 and 152
    // for band 9. The 128 threshold lies between the black level of 16 and the white level of 235.
    auto white = [&](int k) { return uint8_t(pixels[at + (kHeight / 2) * kWidth + (2 * k + 1) * kWidth / (2 * kBands)]) > 128; };
    // A dark marker band leaves the number at −1, which never equals an expected frame number.
    int number = white(0) ? 0 : -1;
    for (int k = 1; k < kBands && number >= 0; ++k)
      if (white(k)) number |= 1 << (k - 1);
    pictures.push_back({t, number});
  }
  return pictures;
}

// The result of NewMovieFromFile is not checked; callers check for a nonzero movie.
Movie OpenMovie(const std::string& path) {
  FSSpec file = SpecFor(path);
  int16_t ref = 0;
  Movie movie = 0;
  if (OpenMovieFile(&file, &ref, fsRdPerm) == noErr) {
    NewMovieFromFile(&movie, ref, nullptr, nullptr, kNewMovieActive, nullptr);
    CloseMovieFile(ref);
  }
  return movie;
}

class MoviePart : public ::testing::Test {
 protected:
  void SetUp() override {
    source_ = folder_.File("scene.mkv");
    if (!MakeSource(source_)) GTEST_SKIP() << "ffmpeg cannot make the test's movie here";
    movie_ = OpenMovie(source_);
    ASSERT_NE(0u, movie_);
    // Equal scale and rate mean one second is 48000 units.
    ASSERT_EQ(kRate, GetMovieTimeScale(movie_));
  }
  void TearDown() override {
    if (movie_) DisposeMovie(movie_);
  }
  TempFolder folder_;
  std::string source_;
  Movie movie_ = 0;
};

TEST_F(MoviePart, ThePartsPicturesAndSoundAreTheSourcesAtTheTimesTheyStandFor) {
  // The part runs from start for length in the source and is scaled to duration. For "cut at the
  // movie end", 3.0 + 3.0 runs past the 4-second source, so only 1.0 second is written.
  struct {
    const char* what;
    double start, length, duration;  // seconds
    double written;                  // the part's length as written
  } cases[] = {
      {"as it is", 1.02, 2.0, 2.0, 2.0},
      {"stretched", 0.6, 1.0, 2.0, 2.0},
      {"squeezed", 2.0, 1.6, 0.8, 0.8},
      {"cut at the movie end", 3.0, 3.0, 3.0, 1.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = folder_.File(std::string(c.what) + ".Mov");
    FSSpec out = SpecFor(path);
    ASSERT_EQ(noErr, WriteMoviePartFile(movie_, int32_t(std::lround(c.start * kRate)), int32_t(std::lround(c.length * kRate)),
                                        int32_t(std::lround(c.duration * kRate)), &out));
    FInfo info{};
    ASSERT_EQ(noErr, FSpGetFInfo(&out, &info));
    EXPECT_EQ(FourCC("MooV"), info.fdType);
    Movie part = OpenMovie(path);
    ASSERT_NE(0u, part);
    EXPECT_EQ(std::lround(c.written * kRate), GetMovieDuration(part));
    DisposeMovie(part);

    // Stretched gives 2.0 / 1.0 = 2 and squeezed gives 0.8 / 1.6 = 0.5.
    const double factor = c.duration / c.length;
    const std::vector<Picture> pictures = Pictures(path);
    ASSERT_FALSE(pictures.empty());
    EXPECT_EQ(0.0, pictures.front().seconds);
    for (const Picture& p : pictures) {
      // The source's picture at the time this one stands for (a little after it starts).
      const int expected = int(std::floor((c.start + (p.seconds + 1e-4) / factor) * kFramesPerSecond));
      EXPECT_EQ(expected, p.number) << "the picture at " << p.seconds << " s";
    }
    // Every source picture of the part once, none twice.
    EXPECT_NEAR(c.written / factor * kFramesPerSecond, double(pictures.size()), 1.0);

    const std::vector<int16_t> sound = DecodedSound(path);
    ASSERT_EQ(size_t(std::lround(c.written * kRate)), sound.size());
    const int64_t first = std::lround(c.start * kRate);
    for (size_t i = 0; i < sound.size(); ++i) {
      // Output sample i stands for source sample first + i / factor, and the source count wraps at
      // kCount.
      const double at = double(first) + double(i) / factor;
      const double expected = std::fmod(at, kCount);
      // At 1.02 s, first is 48960, so sample 0 must be 48960 mod 32768 = 16192.
      if (factor == 1) {
        ASSERT_EQ(int(expected), sound[i]) << "sample " << i;
      } else if (expected > 200 && expected < kCount - 200) {
        ASSERT_NEAR(expected, sound[i], 8) << "sample " << i;  // resampled away from the count's wrap
      }
    }
  }
}

TEST_F(MoviePart, APartOfNoLengthIsRefusedAndLeavesNoFile) {
  struct {
    const char* what;
    int32_t start, length, duration;
  } cases[] = {
      {"no length", kRate, 0, kRate},
      {"scaled to nothing", kRate, kRate, 0},
      {"past the end", int32_t(kSeconds * kRate), kRate, kRate},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = folder_.File("empty.Mov");
    FSSpec out = SpecFor(path);
    EXPECT_EQ(kEmptyMoviePartErr, WriteMoviePartFile(movie_, c.start, c.length, c.duration, &out));
    FInfo info{};
    EXPECT_NE(noErr, FSpGetFInfo(&out, &info)) << "a file was left";
  }
}

TEST_F(MoviePart, AMovieWhoseFileCannotBeReadWritesNothing) {
  const std::string path = folder_.File("broken.Mov");
  FSSpec out = SpecFor(path);
  // Movie 0 is rejected before anything is written.
  EXPECT_EQ(kInvalidMovieErr, WriteMoviePartFile(0, 0, kRate, kRate, &out));
  // After the source file is replaced with text, writing a part of the still-open movie must fail
  // with kNoMovieFoundErr and leave no output file.
  ASSERT_EQ(0, std::remove(source_.c_str()));
  ASSERT_EQ(0, std::system(("echo not a movie > '" + source_ + "'").c_str()));
  EXPECT_EQ(kNoMovieFoundErr, WriteMoviePartFile(movie_, 0, kRate, kRate, &out));
  FInfo info{};
  EXPECT_NE(noErr, FSpGetFInfo(&out, &info)) << "the failed file was left";
}

}  // namespace
