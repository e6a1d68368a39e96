// Feeds arbitrary bytes to the Ogg Vorbis readers as a file: the conversion into an AIFF file
// that import uses, and the comment reader of the jukebox. Whatever the bytes, each returns;
// a conversion either succeeds with an AIFF file whose header our reader takes and whose sound
// data fills the file, or fails with an error and leaves no file; no fork is left open.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "audio/recording/aiff_header.h"
#include "audio/recording/audio_file_header.h"
#include "media/ogg_comments.h"
#include "media/ogg_to_aiff.h"
#include "platform/files/catalog.h"
#include "platform/files/file_locations.h"
#include "platform/files/forks.h"
#include "platform/memory/byte_order.h"
#include "tests/fuzz/fuzz_input_file.h"

namespace {

// The converted file: a header our reader takes, 16-bit frames that fill the data to the end.
void CheckConverted(const FSSpec* file) {
  int16_t fork = 0;
  if (FSpOpenDF(file, fsRdPerm, &fork) != noErr) std::abort();
  uint8_t description[kSoundDescSize] = {};
  uint64_t frames = 0;
  uint32_t offset = 0;
  float rate = 0;
  SInt64 size = 0;
  FSGetForkSize(fork, &size);
  if (ReadAiffHeader(fork, description, &frames, &offset, &rate) != noErr) std::abort();
  FSClose(fork);
  int16_t channels = ReadI16BE(description + kSoundDescChannels);
  if (ReadI16BE(description + kSoundDescBits) != 16 || channels < 1) std::abort();
  if (uint64_t(offset) + frames * 2u * uint64_t(channels) != uint64_t(size)) std::abort();
}

}  // namespace

// The Vorbis file library itself loses a few bytes when some damaged chains fail to open
// (none of ours: every stream opened is cleared); its leak reports are not the reader's faults.
extern "C" const char* __lsan_default_suppressions() { return "leak:libvorbisfile.so\n"; }

// The converted file's place, found once: it never exists between inputs.
struct Destination {
  FSSpec file;
  std::string path;
};

const Destination& OutputFile() {
  static const Destination output = [] {
    Destination d{WriteFuzzFile("output.AIF", nullptr, 0), ""};
    d.path = SpecToPath(&d.file);
    FSpDelete(&d.file);
    return d;
  }();
  return output;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FSSpec source = WriteFuzzFile("input.ogg", data, size);
  FSSpec destination = OutputFile().file;
  int forks = CountOpenForks();
  OSErr err = ConvertOggToAiffFile(&source, &destination);
  bool exists = access(OutputFile().path.c_str(), F_OK) == 0;
  if (err == noErr) {
    if (!exists) std::abort();
    CheckConverted(&destination);
    FSpDelete(&destination);
  } else if (exists) {
    std::abort();
  }
  OggEntryTags tags;
  float seconds = ReadOggComments(&source, &tags);
  if (!(seconds >= 0.0f) || tags.title[0] > 63 || tags.artist[0] > 63 || tags.album[0] > 63) std::abort();
  if (CountOpenForks() != forks) std::abort();
  return 0;
}
