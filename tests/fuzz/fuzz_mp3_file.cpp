// MPEG audio file readers of the jukebox: the duration and bit rate from the first frames
// (ID3v2 tag stepped over, the Xing tag read) and the ID3 tags' four texts. Whatever the bytes,
// the duration is a finite number of seconds not below 0 and each text ends inside its buffer.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "media/jukebox/id3_tags.h"
#include "media/jukebox/mp3_frames.h"
#include "platform/files/forks.h"
#include "tests/fuzz/fuzz_input_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FSSpec file = WriteFuzzFile("song.mp3", data, size);
  int forks = CountOpenForks();
  uint32_t bitRate = 0;
  float seconds = ReadMp3Duration(&file, &bitRate);
  if (CountOpenForks() != forks) std::abort();
  if (!std::isfinite(seconds) || seconds < 0.0f) std::abort();
  if (Id3v2TagBytes(data, int32_t(size)) < 0) std::abort();

  constexpr int32_t kText = 64;
  char texts[4][kText + 1];
  std::memset(texts, 0x55, sizeof texts);
  static const std::string path = FuzzFolder() + "/song.mp3";
  ReadID3Tags(path.c_str(), texts[0], texts[1], texts[2], texts[3], kText);
  for (auto& text : texts)
    if (!std::memchr(text, 0, kText) || static_cast<unsigned char>(text[kText]) != 0x55) std::abort();
  return 0;
}
