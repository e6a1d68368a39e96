// Program-names file reader: a file that is read makes its assignments the program's (whole
// name lists, names of at most 31 characters); a refused one leaves the table as it was.
#include <cstddef>
#include <cstdint>

#include "base/preferences_file.h"
#include "platform/files/folders.h"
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
  CheckAssignmentReader([](const uint8_t*, size_t) { return ReadProgramNamesFile(); }, data, size);
  return 0;
}
