// The outputs file reader: a file that is refused leaves the instrument table byte for byte
// as it was; one that is taken gives a table that is disposed of again without leaving a
// handle behind.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/files/file_locations.h"
#include "platform/files/files.h"
#include "platform/files/forks.h"
#include "platform/memory/memory.h"
#include "base/preferences_file.h"
#include "song/instruments/instrument_table.h"
#include "song/instruments/plugin_hooks.h"
#include "song/instruments/plugin_records.h"
#include "song/model/song_database.h"
#include "song/prefs/outputs_file.h"
#include "tests/fuzz/fuzz_input_file.h"

namespace {

uint32_t gBaseline = 0;
std::string gStartTable;  // the table every input meets: refused inputs leave it so

void ResetTable() {
  DisposeInstrumentTable();
  RebuildInstrumentState();
}

bool SetUp() {
  // The plug-in host is not linked here: an instrument's stored plug-in record is disposed of
  // whole, as the host does once it has closed the plug-in.
  gInstrumentPluginHooks.disposeInsertRack = DisposePluginRecord;
  setenv("XDG_CONFIG_HOME", FuzzFolder().c_str(), 1);
  ForgetPrefsFileSpec();
  ResetSongDatabase();
  ResetTable();
  gBaseline = CountLiveHandles();
  if (gInstrumentTable)
    gStartTable.assign(HandleData(gInstrumentTable), size_t(GetHandleSize(gInstrumentTable)));
  return true;
}

bool TableIsAtStart() {
  if (!gInstrumentTable) return gStartTable.empty();
  return size_t(GetHandleSize(gInstrumentTable)) == gStartTable.size() &&
         std::memcmp(HandleData(gInstrumentTable), gStartTable.data(), gStartTable.size()) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = SetUp();
  (void)ready;
  static FSSpec fileSpec = [] {
    FSSpec location;
    if (GetOutputsFileSpec(&location) == 0) std::abort();
    return location;
  }();
  static const std::string path = SpecToPath(&fileSpec);
  WriteFuzzFileAt(path, data, size);
  int forks = CountOpenForks();
  OSErr err = ReadOutputsFile(false);
  if (CountOpenForks() != forks) std::abort();
  // A refused file leaves the table as the next input must meet it; a taken one is put back.
  if (err != noErr && !TableIsAtStart()) std::abort();
  if (err == noErr) ResetTable();
  if (CountLiveHandles() != gBaseline) std::abort();
  return 0;
}
