// A movie whose pictures carry their own frame's number, made by ffmpeg for the tests that read
// the video window from the screen: kMovieWidth x kMovieHeight pictures at kMovieFramesPerSecond,
// kMovieBands bands across; band 0 is always white, band k + 1 is white when bit k of the
// frame's number is set. Its sound is a slow ramp: sample n (at 48 kHz) is n / 2^20 of full
// scale, n / kRampSamplesPerStep as a 16-bit number.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace program_test {

constexpr int kMovieWidth = 160, kMovieHeight = 120, kMovieBands = 10, kMovieFramesPerSecond = 25;
constexpr int kRampSamplesPerStep = 32;

// Writes the movie (Matroska, lossless pictures, 16-bit sound) of that many seconds; false when
// ffmpeg could not make it.
bool MakeNumberedMovie(const std::string& path, double seconds);

// The number in the bands of a picture whose band k is white when white(k); -1 when its marker
// band is not white.
template <typename White>
int NumberInBands(White white) {
  if (!white(0)) return -1;
  int number = 0;
  for (int k = 1; k < kMovieBands; ++k)
    if (white(k)) number |= 1 << (k - 1);
  return number;
}

// The frame number a picture shows whose top left corner lies at (left, top) of pixels
// (0xRRGGBB, rows of `width`); -1 when no numbered picture is there.
int ShownMovieFrame(const std::vector<uint32_t>& pixels, int width, int left, int top);

// The number of the movie file's first picture; -1 without one.
int FirstMovieFrameOf(const std::string& path);

}  // namespace program_test
