// Feeds arbitrary bytes to the song document reader as a document file (and, for inputs of
// odd length, as a bundle). A document that opens must close again, and whether it opens or
// is refused, no handle may be left behind. Bystander blocks stay live all along, with the
// first ids the process hands out: a word of the file that a reader took for a handle would
// name one of them, and reading must leave every one as it was. The alert that tells of a
// damaged document is answered without a console line (writing one for nearly every input
// cost a fifth of it).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "base/error_report_hooks.h"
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

// What each bystander holds, kept aside so that each check is one comparison (a byte loop
// here, traced for coverage like all of the target, cost more than reading the document).
uint8_t gBystanderBytes[kBystanders][8 + 4 * 64];

void CheckBystanders() {
  for (int i = 0; i < kBystanders; ++i) {
    Handle h = gBystanders[i];
    if (GetHandleSize(h) != BystanderSize(i)) std::abort();  // 0 for a handle no longer live
    if (std::memcmp(HandleData(h), gBystanderBytes[i], size_t(BystanderSize(i))) != 0) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  gErrorReportHooks.showCautionAlert = [](int16_t) -> int16_t { return 1; };
  for (int i = 0; i < kBystanders; ++i) {
    gBystanders[i] = NewHandle(BystanderSize(i));
    for (Size at = 0; at < BystanderSize(i); ++at) gBystanderBytes[i][at] = BystanderByte(i, at);
    std::memcpy(HandleData(gBystanders[i]), gBystanderBytes[i], size_t(BystanderSize(i)));
  }
  ResetWorld();
  gBaseline = CountLiveHandles();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FSSpec fileSpec = WriteFuzzFile("document", data, size);
  int forks = CountOpenForks();
  bool bundle = size % 2 != 0;
  OSErr opened = OpenSongFile(&fileSpec, int16_t(bundle), false);
  ResetWorld();
  CheckBystanders();
  if (CountLiveHandles() != gBaseline) std::abort();
  if (CountOpenForks() != forks) std::abort();
  // A document that opened may have left files beside it (a bundle's unpacked media): they
  // go. One that did not open wrote nothing.
  if (opened == noErr) EmptyFuzzFolder();
  return 0;
}
