/*
 * Makes and reads a movie that numbers its own frames. MakeNumberedMovie has ffmpeg paint each
 * picture's bands from its frame counter; ShownMovieFrame reads them back from a screen grab and
 * FirstMovieFrameOf from the file's first decoded picture, both sampling each band's middle on the
 * middle row and decoding through NumberInBands.
 */
#include "tests/shell/program/numbered_movie.h"

#include <cstdlib>
#include <filesystem>

#include "tests/test_support.h"

namespace program_test {

namespace {

// Bands are painted at luma 235 or 16, far either side of this summed threshold of 384.
bool IsWhite(uint32_t pixel) {
  uint32_t r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
  return r + g + b > 3 * 128;
}

// The x of band k's middle in a picture.
int BandMiddle(int k) { return (2 * k + 1) * kMovieWidth / (2 * kMovieBands); }

}  // namespace

bool MakeNumberedMovie(const std::string& path, double seconds) {
  const std::string length = std::to_string(seconds), bands = std::to_string(kMovieBands);
  // Luma is 235 in band 0, 235 in band k when bit k-1 of frame N is set, else 16; chroma 128 keeps
  // it grey.
  const std::string video = "color=c=black:s=" + std::to_string(kMovieWidth) + "x" + std::to_string(kMovieHeight) +
                            ":r=" + std::to_string(kMovieFramesPerSecond) + ":d=" + length +
                            ",format=yuv444p,geq=lum='if(lt(X*" + bands +
                            "/W\\,1)\\,235\\,if(mod(floor(N/pow(2\\,floor(X*" + bands +
                            "/W)-1))\\,2)\\,235\\,16))':cb=128:cr=128";
  const std::string sound = "aevalsrc='n/1048576':s=48000:d=" + length;
  const std::string command = "ffmpeg -nostdin -loglevel error -y -f lavfi -i \"" + video + "\" -f lavfi -i \"" +
                              sound + "\" -c:v ffv1 -c:a pcm_s16le \"" + path + "\"";
  return std::system(command.c_str()) == 0 && std::filesystem::exists(path);
}

int ShownMovieFrame(const std::vector<uint32_t>& pixels, int width, int left, int top) {
  const int y = top + kMovieHeight / 2;
  return NumberInBands([&](int k) {
    // An index past the grab reads as not white, so a short grab fails band 0 and gives -1.
    size_t at = size_t(y) * size_t(width) + size_t(left + BandMiddle(k));
    return at < pixels.size() && IsWhite(pixels[at]);
  });
}

int FirstMovieFrameOf(const std::string& path) {
  const std::string pixels =
      zarin_test::CommandOutput("ffmpeg -nostdin -v error -i '" + path + "' -frames:v 1 -f rawvideo -pix_fmt gray -");
  // Gray raw output has one byte per pixel, so fewer bytes means no picture was decoded.
  if (pixels.size() < size_t(kMovieWidth) * kMovieHeight) return -1;
  return NumberInBands(
      [&](int k) { return uint8_t(pixels[size_t(kMovieHeight / 2) * kMovieWidth + size_t(BandMiddle(k))]) > 128; });
}

}  // namespace program_test
