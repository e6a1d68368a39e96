// The plug-in information file, read as a scan reads it: the data fork in either form, or an
// earlier version's records in the resource fork. Whatever the file holds, nothing of it is
// lost: a data fork that is taken stays as it was, one that is not taken is set aside whole
// as "<name>.damaged". What is taken is written back and read again to the same records, and
// every record goes through what the table of plug-ins does with it (its name, identity,
// examination and vendor prefix merged into an entry). The forks are closed and no
// handle is left behind.
//
// The first byte picks where the rest goes: bit 0 asks for the purge (the Option key during a
// scan); bits 1-2 are 0 or 3 for the data fork, 1 for a 'BMID' 148 resource (128-byte
// records), 2 for a 'BMID' 136 resource (96-byte records).
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/bmid_resources.h"
#include "base/error_report_hooks.h"
#include "base/preferences_file.h"
#include "base/resource_files.h"
#include "platform/files/file_locations.h"
#include "platform/files/files.h"
#include "platform/files/forks.h"
#include "platform/files/sidecars.h"
#include "platform/memory/memory.h"
#include "platform/resources/resources.h"
#include "plugins/library/plugin_info_file.h"
#include "plugins/library/plugin_table.h"
#include "plugins/library/plugin_table_entries.h"
#include "tests/fuzz/fuzz_input_file.h"

namespace {

FSSpec gInfoFile;
std::string gInfoPath;
std::string gAsidePath;  // where a damaged file is set aside
uint32_t gBaseline = 0;

// The bytes of a file; a missing file reads as empty.
std::string ReadBytes(const std::string& path) {
  std::string bytes;
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return bytes;
  char buffer[16384];
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) bytes.append(buffer, size_t(n));
  close(fd);
  return bytes;
}

void RemoveFiles() {
  for (const std::string& path : {gInfoPath, gAsidePath}) {
    unlink(path.c_str());
    unlink(SidecarPathFor(path).c_str());
  }
}

bool SetUp() {
  setenv("XDG_CONFIG_HOME", FuzzFolder().c_str(), 1);
  ForgetPrefsFileSpec();
  ForgetPluginInfoFileSpec();
  if (GetPluginInfoFileSpec(&gInfoFile) != noErr) std::abort();
  gInfoPath = SpecToPath(&gInfoFile);
  gAsidePath = DamagedAsidePath(gInfoFile);
  // The note that tells of a damaged file is answered without a console line.
  gErrorReportHooks.showCautionAlert = [](int16_t) -> int16_t { return 1; };
  ResetPluginTable();
  gBaseline = CountLiveHandles();
  return true;
}

// The input as an earlier version's resource: a resource fork of the file with the one
// resource, the data fork empty.
void WriteResourceForm(int16_t id, const uint8_t* data, size_t size) {
  FSpCreateResFile(&gInfoFile, kAppCreator, kPrefsFileType, 0);
  SInt16 ref = FSpOpenResFile(&gInfoFile, fsRdWrPerm);
  if (ref == -1) std::abort();
  Handle h = NewHandle(Size(size));
  if (!h) std::abort();
  if (size > 0) std::memcpy(*h, data, size);
  AddResource(h, kSettingsResType, id, reinterpret_cast<const unsigned char*>("\0"));
  if (ResError() != noErr) std::abort();
  CloseResFile(ref);
  UseAppResFile();
}

std::string CacheBytes(Handle cache) {
  return cache ? std::string(*cache, size_t(GetHandleSize(cache))) : std::string();
}

// What the table does with a record when it lists a plug-in of that name and identity.
void ListRecordAsEntry(const PluginCacheRecord& record, void* data) {
  Handle cache = *static_cast<Handle*>(data);
  PluginInfo t;
  const uint8_t* key = CacheRecordText(record, kCacheName);
  t.name[0] = key[0] < kPluginKeyMax ? key[0] : uint8_t(kPluginKeyMax);
  std::memcpy(t.name + 1, key + 1, t.name[0]);
  uint8_t kind = record.bytes[kCacheKind];
  t.kind = IsAudioUnitKind(kind) || IsVstKind(kind) ? kind : uint8_t(kPluginKindVstBundle);
  std::string identity = CacheRecordIdentity(record), code = CacheRecordCodePath(record);
  if (IsAudioUnitKind(t.kind))
    std::memcpy(t.identity, identity.data(), std::min(identity.size(), sizeof t.identity - 1));
  else
    std::memcpy(t.path, identity.data(), std::min(identity.size(), sizeof t.path - 1));
  std::memcpy(t.codePath, code.data(), std::min(code.size(), sizeof t.codePath - 1));
  t.codeSize = CacheRecordU32(record, kCacheCodeSize);
  int64_t modified = 0;
  for (int i = 0; i < 8; ++i) modified = int64_t(uint64_t(modified) << 8 | record.bytes[kCacheCodeModified + i]);
  t.codeModified = modified;
  AddPluginTableEntry(nullptr, Handle(), &t, t.kind, cache);
  // The entry's texts are strings of their fields.
  const PluginInfo* entry = PluginInfoAt(CountPlugins() - 1);
  if (!entry || std::memchr(entry->message, 0, sizeof entry->message) == nullptr ||
      entry->name[0] >= kPluginNameBytes || entry->ownName[0] >= kPluginOwnNameBytes || entry->prefixLength > entry->name[0])
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = SetUp();
  (void)ready;
  if (size == 0) return 0;
  const bool purge = data[0] & 1;
  const int form = (data[0] >> 1) & 3;
  ++data;
  --size;
  RemoveFiles();
  if (form == 1 || form == 2)
    WriteResourceForm(form == 1 ? kPluginCacheResId : kOldPluginCacheResId, data, size);
  else
    WriteFuzzFileAt(gInfoPath, data, size);
  const std::string input(reinterpret_cast<const char*>(data), size);
  int forks = CountOpenForks();
  OSErr err = noErr;
  Handle cache = OpenPluginInfoFile(purge, &err);
  if (CountOpenForks() != forks) std::abort();
  if (form == 0 || form == 3) {
    // The data fork the user had is kept: read as it is, or set aside whole.
    std::string now = ReadBytes(gInfoPath);
    bool kept = now == input;
    if (!kept && !input.empty() && ReadBytes(gAsidePath) != input) std::abort();
  }
  if (cache && GetHandleSize(cache) % kPluginRecordSize != 0) std::abort();
  // What was taken is written and read back to the same records.
  if (err == noErr) {
    const std::string taken = CacheBytes(cache);
    if (WritePluginInfoFile(cache) != noErr) std::abort();
    OSErr again = noErr;
    Handle reread = OpenPluginInfoFile(false, &again);
    if (again != noErr || CacheBytes(reread) != taken) std::abort();
    if (reread) DisposeHandle(reread);
  }
  ForEachCachedRecord(cache, ListRecordAsEntry, &cache);
  ResetPluginTable();
  if (cache) DisposeHandle(cache);
  if (CountOpenForks() != forks || CountLiveHandles() != gBaseline) std::abort();
  return 0;
}
