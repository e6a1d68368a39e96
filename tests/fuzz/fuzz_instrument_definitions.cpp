// Instrument definition reader: a file that is read leaves whole name lists with names of at
// most 31 characters; a refused one leaves the assignment table as it was.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/memory/memory.h"
#include "sequencer/midi/instrument_definitions.h"
#include "tests/fuzz/fuzz_assignments.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ResetFuzzAssignments();
  std::string before = FuzzAssignmentSnapshot();
  uint32_t handles = CountLiveHandles();
  OSErr err = ReadInstrumentDefinitionText(data, size, kFuzzAssignmentOutput);
  if (err != noErr) {
    if (FuzzAssignmentSnapshot() != before || CountLiveHandles() != handles) std::abort();
    return 0;
  }
  CheckFuzzAssignments();
  // Back to the known table within the same input, so that what an input allocates it also
  // frees (libFuzzer looks for leaks after every input that does not).
  ResetFuzzAssignments();
  return 0;
}
