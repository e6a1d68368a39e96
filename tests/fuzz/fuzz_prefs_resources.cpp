// The preferences file's resource fork, read as start-up reads it: the general settings, the
// window layout, the settings resources and the tempo tables. Whatever the fork holds,
// nothing of it is lost (it holds the user's drum sets and chord types): reading leaves it
// byte for byte as it was, or, when it is damaged, the file is set aside whole as
// "<name>.damaged" and a new one is made. Only a file without a fork is given an empty map.
// The fork is closed and no handle is left behind.
//
// The input is laid in the file's sidecar and read back from it directly (the sidecar
// routines' atomic replacement and folder look-ups cost more than the reading under test),
// compared byte for byte with what was laid there and parsed only when it differs; the alert that tells of a damaged file is answered without a console line.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/error_report_hooks.h"
#include "platform/files/apple_double.h"
#include "platform/files/files.h"
#include "platform/files/forks.h"
#include "platform/files/sidecars.h"
#include "platform/memory/memory.h"
#include "platform/files/file_locations.h"
#include "platform/resources/resource_manager.h"
#include "base/file_access.h"
#include "base/preferences_file.h"
#include "base/resource_files.h"
#include "song/conductor/tempo_tables.h"
#include "song/model/song_database.h"
#include "song/prefs/general_settings.h"
#include "song/prefs/startup_settings.h"
#include "song/prefs/window_layout.h"
#include "tests/fuzz/fuzz_input_file.h"

namespace {

FSSpec gPrefsFile;
std::string gSidecarPath;
std::string gAsidePath;  // where a damaged file is set aside
std::string gAsideSidecarPath;
AppleDoubleInfo gSidecar;  // the sidecar as the preferences file was made, fork aside
uint32_t gBaseline = 0;

// The bytes of a file, into a buffer kept from input to input; a missing file reads as empty
// and leaves *found false. False when it cannot be read.
bool ReadBytes(const std::string& path, std::string* bytes, bool* found = nullptr) {
  bytes->clear();
  if (found) *found = false;
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT;
  if (found) *found = true;
  char buffer[16384];
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) bytes->append(buffer, size_t(n));
  close(fd);
  return true;
}

// The resource fork a sidecar's bytes hold (empty for none). False when they do not parse.
bool SidecarFork(const std::string& bytes, std::string* fork) {
  AppleDoubleInfo info;
  if (ParseAppleDouble(bytes, &info) != noErr) return false;
  *fork = std::move(info.resourceFork);
  return true;
}

// The resource fork a sidecar holds now (empty for none). False when it cannot be read.
bool ReadSidecarFork(const std::string& path, std::string* fork) {
  std::string bytes;
  return ReadBytes(path, &bytes) && SidecarFork(bytes, fork);
}

// Lays the input in the sidecar, as the sidecar routines would have written it, and keeps
// those bytes in *image (empty when the input is empty and the fork was removed).
void WriteFork(const uint8_t* data, size_t size, std::string* image) {
  image->clear();
  if (size == 0) {
    if (WriteResourceForkBytes(&gPrefsFile, std::string()) != noErr) std::abort();
    return;
  }
  static AppleDoubleInfo info = gSidecar;
  info.hasResourceFork = true;
  info.resourceFork.assign(reinterpret_cast<const char*>(data), size);
  *image = BuildAppleDouble(info);
  WriteFuzzFileAt(gSidecarPath, reinterpret_cast<const uint8_t*>(image->data()), image->size());
}

// Whether a sidecar's bytes still hold the input's fork: the very bytes laid there, or a
// sidecar rewritten around the same fork. One that does not parse is a fault.
bool HoldsFork(const std::string& bytes, const std::string& image, const uint8_t* data, size_t size) {
  if (bytes == image) return true;
  std::string fork;
  if (!SidecarFork(bytes, &fork)) std::abort();
  return fork.size() == size && std::memcmp(fork.data(), data, size) == 0;
}

// Whether the sidecar at path still holds the input's fork. One that cannot be read is a fault.
bool SidecarHoldsFork(const std::string& path, const std::string& image, const uint8_t* data, size_t size) {
  static std::string bytes;
  if (!ReadBytes(path, &bytes)) std::abort();
  return HoldsFork(bytes, image, data, size);
}

// A damaged file was set aside: the file and its sidecar must be there, the sidecar holding
// the input's bytes. Both go, so that the next input finds the usual folder (removing the
// file is what tells that it was there).
bool WasSetAsideWhole(const std::string& image, const uint8_t* data, size_t size) {
  static std::string bytes;
  bool found = false;
  if (!ReadBytes(gAsideSidecarPath, &bytes, &found)) std::abort();
  bool whole = found && HoldsFork(bytes, image, data, size);
  if (unlink(gAsidePath.c_str()) != 0) whole = false;
  if (found) unlink(gAsideSidecarPath.c_str());
  return whole;
}

bool SetUp() {
  setenv("XDG_CONFIG_HOME", FuzzFolder().c_str(), 1);
  ForgetPrefsFileSpec();
  if (GetPrefsFileSpec(&gPrefsFile) != noErr) std::abort();
  OSErr made = FSpCreate(&gPrefsFile, kAppCreator, kPrefsFileType, -1);
  if (made != noErr && made != dupFNErr) std::abort();
  gSidecarPath = SidecarPathFor(SpecToPath(&gPrefsFile));
  if (WriteResourceForkBytes(&gPrefsFile, std::string(1, '\0')) != noErr) std::abort();
  std::string bytes;
  if (!ReadBytes(gSidecarPath, &bytes) || ParseAppleDouble(bytes, &gSidecar) != noErr || !gSidecar.hasResourceFork)
    std::abort();
  gAsidePath = DamagedAsidePath(gPrefsFile);
  gAsideSidecarPath = SidecarPathFor(gAsidePath);
  gErrorReportHooks.showCautionAlert = [](int16_t) -> int16_t { return 1; };
  ResetSongDatabase();
  gBaseline = CountLiveHandles();
  return true;
}

void ReadPrefsResources() {
  GeneralSettings general;
  bool found = false;
  ReadGeneralSettings(&general, &found);
  if (UsePrefsResFile() != noErr || gPrefsResFile == -1) return;
  for (int16_t id : {200, 500, 152, 160})
    if (Handle h = GetDetachedBMIDResource(id)) DisposeHandle(h);
  RestoreWindowLayout(0, 0);
  static uint32_t table[kTempoTableEntries];
  LoadTempoTableResource(kTempoPeriodResType, GetTempoPeriodResourceId(), table);
  LoadTempoTableResource(kTempoIncrementResType, GetTempoIncrementResourceId(), table);
  CloseResFile(gPrefsResFile);
  gPrefsResFile = -1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = SetUp();
  (void)ready;
  static std::string image;
  WriteFork(data, size, &image);
  int forks = CountOpenForks();
  ReadPrefsResources();
  UseAppResFile();
  std::string fork;
  if (size == 0 && !ReadSidecarFork(gSidecarPath, &fork)) std::abort();
  if (size > 0 && !SidecarHoldsFork(gSidecarPath, image, data, size) && !WasSetAsideWhole(image, data, size))
    std::abort();
  if (CountOpenForks() != forks || CountLiveHandles() != gBaseline) std::abort();
  return 0;
}
