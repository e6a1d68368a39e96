// Feeds arbitrary bytes to the song document reader as a document file (and, for inputs of
// odd length, as a bundle). A document that opens must close again, and whether it opens or
// is refused, no handle may be left behind. Bystander blocks stay live all along, with the
// first ids the process hands out: a word of the file that a reader took for a handle would
// name one of them, and reading must leave every one as it was.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/files/files.h"
#include "platform/memory/memory.h"
#include "song/documents/document_open.h"
#include "song/instruments/instrument_table.h"
#include "song/model/song_database.h"
#include "tests/fuzz/fuzz_input_file.h"

namespace {

constexpr int kBystanders = 256;
Handle gBystanders[kBystanders];
uint32_t gBaseline = 0;

uint8_t BystanderByte(int i, Size at) { return uint8_t(i * 7 + at); }
Size BystanderSize(int i) { return 8 + (i % 5) * 64; }

void ResetWorld() {
  CloseSongDocument();
  DisposeInstrumentTable();
  RebuildInstrumentState();
  ResetSongDatabase();
}

void CheckBystanders() {
  for (int i = 0; i < kBystanders; ++i) {
    Handle h = gBystanders[i];
    if (!IsValidHandle(h) || GetHandleSize(h) != BystanderSize(i)) std::abort();
    const uint8_t* p = reinterpret_cast<const uint8_t*>(HandleData(h));
    for (Size at = 0; at < BystanderSize(i); ++at)
      if (p[at] != BystanderByte(i, at)) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  for (int i = 0; i < kBystanders; ++i) {
    gBystanders[i] = NewHandle(BystanderSize(i));
    uint8_t* p = reinterpret_cast<uint8_t*>(HandleData(gBystanders[i]));
    for (Size at = 0; at < BystanderSize(i); ++at) p[at] = BystanderByte(i, at);
  }
  ResetWorld();
  gBaseline = CountLiveHandles();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FSSpec fileSpec = WriteFuzzFile("document", data, size);
  int forks = CountOpenForks();
  OpenSongFile(&fileSpec, int16_t(size % 2), false);
  ResetWorld();
  CheckBystanders();
  if (CountLiveHandles() != gBaseline) std::abort();
  if (CountOpenForks() != forks) std::abort();
  EmptyFuzzFolder();  // the files a bundle unpacked next to the document
  return 0;
}
