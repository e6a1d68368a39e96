// MIDI name document reader: a file that is read leaves whole name lists with names of at
// most 31 characters; a refused one leaves the assignment table as it was.
#include <cstddef>
#include <cstdint>

#include "sequencer/midi/midi_name_documents.h"
#include "tests/fuzz/fuzz_assignments.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CheckAssignmentReader([](const uint8_t* d, size_t n) { return ReadMidiNameDocumentText(d, n, kFuzzAssignmentOutput); },
                        data, size);
  return 0;
}
