/*
 * Keeps one scratch folder per process for inputs: FuzzFolder makes it on the first call and
 * registers its removal at exit, the writers put input bytes in files there or at given paths and
 * cache each path's location, and EmptyFuzzFolder clears what readers leave between inputs.
 */
#include "tests/fuzz/fuzz_input_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include "platform/files/file_locations.h"
#include "platform/files/files.h"

namespace {

std::string gFolder;

// Called by nftw for each entry; with FTW_DEPTH a folder's contents come before the folder, so
// remove meets it already empty.
int RemoveEntry(const char* path, const struct stat*, int, FTW*) { return remove(path); }

// The folder and everything in it (the places readers look for their files included).
void RemoveFolder() { nftw(gFolder.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS); }

std::string MakeFolder() {
  // A writable /dev/shm keeps inputs in memory; otherwise /tmp is used.
  std::string base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
  std::string pattern = base + "/zarin_fuzz.XXXXXX";
  if (!mkdtemp(pattern.data())) std::abort();
  return pattern;
}

}  // namespace

const std::string& FuzzFolder() {
  if (gFolder.empty()) {
    gFolder = MakeFolder();
    // Registered once, together with the folder's creation.
    std::atexit(RemoveFolder);
  }
  return gFolder;
}

void EmptyFuzzFolder() {
  DIR* d = opendir(FuzzFolder().c_str());
  if (!d) return;
  while (dirent* e = readdir(d)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    std::string path = gFolder + "/" + name;
    // unlink fails on a subfolder, which is then removed depth-first with its contents.
    if (unlink(path.c_str()) != 0) nftw(path.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
  }
  closedir(d);
}

FSSpec WriteFuzzFile(const char* name, const uint8_t* data, size_t size) {
  return WriteFuzzFileAt(FuzzFolder() + "/" + name, data, size);
}

FSSpec WriteFuzzFileAt(const std::string& path, const uint8_t* data, size_t size) {
  // Written without a stdio buffer: its allocation, filled by the sanitizer, cost more than
  // the write.
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) std::abort();
  for (size_t done = 0; done < size;) {
    ssize_t n = write(fd, data + done, size - done);
    // An interrupted write is retried; a zero or failed write stops the program.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) std::abort();
    done += size_t(n);
  }
  close(fd);
  // The same few paths are written for every input: each one's location is found once.
  static std::map<std::string, FSSpec> locations;
  auto known = locations.find(path);
  if (known != locations.end()) return known->second;
  FSSpec fileSpec;
  if (PathToSpec(path, &fileSpec) != noErr) std::abort();
  locations.emplace(path, fileSpec);
  return fileSpec;
}

std::string DamagedAsidePath(const FSSpec& file) {
  static const char kSuffix[] = ".damaged";
  constexpr uint8_t kSuffixLength = sizeof kSuffix - 1;
  Str255 name;
  // Cuts the name so the suffix still fits in 31 characters: a 30-character name keeps 23, giving
  // 31 with ".damaged".
  name[0] = file.name[0] > 31 - kSuffixLength ? uint8_t(31 - kSuffixLength) : file.name[0];
  std::memcpy(name + 1, file.name + 1, name[0]);
  std::memcpy(name + 1 + name[0], kSuffix, kSuffixLength);
  name[0] = uint8_t(name[0] + kSuffixLength);
  FSSpec aside;
  // The aside file must not exist yet; any other result stops the program.
  if (FSMakeFSSpec(file.vRefNum, file.parID, name, &aside) != fnfErr) std::abort();
  return SpecToPath(&aside);
}
