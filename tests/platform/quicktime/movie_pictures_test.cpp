// A movie's picture converted into the decoder's pixels writes those pixels and nothing
// past them, whatever the picture's width: the pixels here end at an inaccessible page.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "platform/quicktime/ffmpeg_calls.h"
#include "platform/quicktime/movie_internal.h"

namespace {

struct PictureCase {
  const char* what;
  AVPixelFormat format;
  int sourceWidth, sourceHeight, width, height;
};

// A frame of the format and size with a ramp in every plane.
AVFrame* MakeRampFrame(AVPixelFormat format, int width, int height) {
  AVFrame* frame = Ffmpeg().av_frame_alloc();
  if (!frame) return nullptr;
  frame->format = format;
  frame->width = width;
  frame->height = height;
  if (Ffmpeg().av_frame_get_buffer(frame, 0) < 0) return nullptr;
  for (int i = 0; i < AV_NUM_DATA_POINTERS && frame->buf[i]; ++i)
    for (size_t at = 0; at < frame->buf[i]->size; ++at) frame->buf[i]->data[at] = uint8_t(at * 7 + i * 31);
  return frame;
}

// In a child: converts the case's picture into pixels that end where an inaccessible page
// begins. 0 when every pixel is opaque and nothing before the pixels changed.
int ConvertAgainstAGuardPage(const PictureCase& c) {
  AVFrame* frame = MakeRampFrame(c.format, c.sourceWidth, c.sourceHeight);
  AVFrame* converted = MakeRampFrame(AV_PIX_FMT_RGB32, c.width, c.height);
  SwsContext* scaler = Ffmpeg().sws_getCachedContext(nullptr, c.sourceWidth, c.sourceHeight, c.format, c.width,
                                                     c.height, AV_PIX_FMT_RGB32, SWS_POINT, nullptr, nullptr, nullptr);
  if (!frame || !converted || !scaler) return 3;
  const size_t page = size_t(sysconf(_SC_PAGESIZE));
  const size_t bytes = size_t(c.width) * size_t(c.height) * 4;
  const size_t data = (bytes + 64 + page - 1) / page * page;
  auto* mapping = static_cast<uint8_t*>(mmap(nullptr, data + page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
  if (mapping == MAP_FAILED || mprotect(mapping + data, page, PROT_NONE) != 0) return 4;
  std::memset(mapping, 0x5A, data);
  uint8_t* pixels = mapping + data - bytes;
  ConvertMoviePicture(scaler, frame, converted, pixels, c.width * 4);
  for (size_t at = 3; at < bytes; at += 4)
    if (pixels[at] != 0xFF) return 5;
  for (uint8_t* p = mapping; p < pixels; ++p)
    if (*p != 0x5A) return 6;
  return 0;
}

TEST(MoviePictures, APictureOfAnyWidthIsWrittenOnlyIntoItsOwnPixels) {
  ASSERT_NE(nullptr, LoadFfmpegCalls());
  const PictureCase cases[] = {
      {"4:2:0, 7 x 2, as it is", AV_PIX_FMT_YUV420P, 7, 2, 7, 2},
      {"4:2:0, 33 x 30, as it is", AV_PIX_FMT_YUV420P, 33, 30, 33, 30},
      {"4:2:0, 100 x 4, as it is", AV_PIX_FMT_YUV420P, 100, 4, 100, 4},
      {"4:2:0 full range, 5 x 6, as it is", AV_PIX_FMT_YUVJ420P, 5, 6, 5, 6},
      {"BGRA, 1 x 1, as it is", AV_PIX_FMT_BGRA, 1, 1, 1, 1},
      {"4:2:0, 640 x 480 made 13 x 9", AV_PIX_FMT_YUV420P, 640, 480, 13, 9},
      {"4:2:0, 64 x 48, as it is", AV_PIX_FMT_YUV420P, 64, 48, 64, 48},
  };
  for (const PictureCase& c : cases) {
    SCOPED_TRACE(c.what);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) _exit(ConvertAgainstAGuardPage(c));
    int status = 0;
    ASSERT_EQ(pid, waitpid(pid, &status, 0));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << (WIFSIGNALED(status) ? "ended by signal " + std::to_string(WTERMSIG(status))
                                : "exit status " + std::to_string(WEXITSTATUS(status)));
  }
}

}  // namespace
