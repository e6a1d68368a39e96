// Remote control file reader: a file that is read replaces the list with whole 128-byte
// records; a refused one (damaged, or newer than the reader) leaves the list as it was.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "performance/remote/remote_assignments.h"
#include "performance/remote/remote_files.h"
#include "tests/fuzz/fuzz_input_file.h"

namespace {

std::vector<uint8_t> ListBytes(int32_t list) {
  std::vector<uint8_t> bytes;
  for (int32_t i = 0, n = CountRemoteRecords(list); i < n; ++i) {
    const uint8_t* r = GetRemoteRecord(list, i);
    bytes.insert(bytes.end(), r, r + kRemoteRecordSize);
  }
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::vector<uint8_t> known = [] {
    std::vector<uint8_t> records(2 * kRemoteRecordSize);
    for (size_t i = 0; i < records.size(); ++i) records[i] = uint8_t(i * 7);
    return records;
  }();
  static std::vector<uint8_t> stored;
  static const std::string path = FuzzFolder() + "/Remote.mrc";
  WriteFuzzFile("Remote.mrc", data, size);
  std::vector<uint8_t> before = ListBytes(kRemoteLiveList);
  if (stored.empty() || before != stored) {
    if (ReplaceRemoteList(kRemoteLiveList, known.data(), 2) != noErr) std::abort();
    stored = before = ListBytes(kRemoteLiveList);
  }
  OSErr err = LoadRemoteFile(kRemoteLiveList, path, true, false);
  std::vector<uint8_t> after = ListBytes(kRemoteLiveList);
  if (err != noErr) {
    if (after != before) std::abort();
    return 0;
  }
  if (after.size() % kRemoteRecordSize != 0) std::abort();
  // The known list again within the same input, so that what an input allocates it also
  // frees (libFuzzer looks for leaks after every input that does not).
  if (ReplaceRemoteList(kRemoteLiveList, known.data(), 2) != noErr) std::abort();
  return 0;
}
