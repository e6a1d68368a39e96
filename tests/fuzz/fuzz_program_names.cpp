// Program-names file reader: a file that is read makes its assignments the program's (whole
// name lists, names of at most 31 characters); a refused one leaves the table as it was.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "base/preferences_file.h"
#include "platform/files/folders.h"
#include "platform/memory/memory.h"
#include "sequencer/midi/program_names_file.h"
#include "tests/fuzz/fuzz_assignments.h"
#include "tests/fuzz/fuzz_input_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = false;
  if (!ready) {
    RegisterStandardFolder(kPreferencesFolderType, FuzzFolder());
    ForgetPrefsFileSpec();
    ready = true;
  }
  WriteFuzzFile("ZarinProgramNames", data, size);
  ResetFuzzAssignments();
  std::string before = FuzzAssignmentSnapshot();
  uint32_t handles = CountLiveHandles();
  if (ReadProgramNamesFile() != noErr) {
    if (FuzzAssignmentSnapshot() != before || CountLiveHandles() != handles) std::abort();
    return 0;
  }
  CheckFuzzAssignments();
  // Back to the known table within the same input, so that what an input allocates it also
  // frees (libFuzzer looks for leaks after every input that does not).
  ResetFuzzAssignments();
  return 0;
}
