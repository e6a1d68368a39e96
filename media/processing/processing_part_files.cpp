/*
 * Gives each file a processing run writes a part name beside it: the temporary-file prefix,
 * "part-", the writing process's id and a dash, then the final name. PlaceProcessingPart renames
 * the part to the final name once written. RemoveProcessingLeftovers deletes part files, and their
 * "._" sidecars, whose writing process no longer exists, and InstallProcessingLeftoverHooks hands
 * that cleanup to the document hooks.
 */
#include "media/processing/processing_part_files.h"

#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/files/catalog.h"
#include "platform/files/file_locations.h"
#include "platform/files/host_files.h"
#include "song/documents/document_hooks.h"

namespace {

// Under the prefix of the program's temporary files, which its own folder lists leave out.
const std::string kPartPrefix = std::string(kTempFilePrefix) + "part-";
constexpr char kSidecarPrefix[] = "._";

bool StartsWith(const std::string& text, const std::string& prefix) { return text.compare(0, prefix.size(), prefix) == 0; }

}  // namespace

OSErr ProcessingPartSpec(const FSSpec* file, FSSpec* part) {
  char prefix[40];
  int n = std::snprintf(prefix, sizeof prefix, "%s%d-", kPartPrefix.c_str(), int(getpid()));
  // Names are length-prefixed; a part name past 63 bytes fails with bdNamErr instead of being cut
  // short.
  if (n <= 0 || size_t(n) + file->name[0] > 63) return bdNamErr;
  *part = *file;
  part->name[0] = uint8_t(size_t(n) + file->name[0]);
  std::memcpy(part->name + 1, prefix, size_t(n));
  std::memcpy(part->name + 1 + n, file->name + 1, file->name[0]);
  return noErr;
}

bool IsProcessingPartName(const std::string& diskName, pid_t* writer) {
  std::string name = StartsWith(diskName, kSidecarPrefix) ? diskName.substr(2) : diskName;
  if (!StartsWith(name, kPartPrefix)) return false;
  size_t at = kPartPrefix.size(), digits = 0;
  long pid = 0;
  // At most 10 digits are read as the writer's id, and a dash must follow them, so a name ending
  // right after the digits is not a part name.
  while (at + digits < name.size() && name[at + digits] >= '0' && name[at + digits] <= '9' && digits < 10)
    pid = pid * 10 + (name[at + digits++] - '0');
  if (digits == 0 || at + digits >= name.size() || name[at + digits] != '-') return false;
  *writer = pid_t(pid);
  return true;
}

OSErr PlaceProcessingPart(const FSSpec* file) {
  FSSpec part;
  if (OSErr err = ProcessingPartSpec(file, &part)) return err;
  return FSpRename(&part, file->name);
}

void RemoveProcessingLeftovers(const FSSpec* file) {
  const std::string folder = SpecFolderPath(file);
  // The folder's own list leaves temporary files and sidecars out: read it here.
  std::vector<std::string> names;
  if (DIR* dir = folder.empty() ? nullptr : opendir(folder.c_str())) {
    while (const dirent* e = readdir(dir)) names.emplace_back(e->d_name);
    closedir(dir);
  }
  for (const std::string& name : names) {
    pid_t writer = 0;
    if (!IsProcessingPartName(name, &writer) || writer == getpid()) continue;
    // Signal 0 only probes: success, or any error but ESRCH such as EPERM, means the writer
    // exists, so its part is kept.
    if (writer > 0 && (kill(writer, 0) == 0 || errno != ESRCH)) continue;  // still running
    unlink(HostJoinPath(folder, name).c_str());
  }
}

void InstallProcessingLeftoverHooks() { gDocumentHooks.removeProcessingLeftovers = RemoveProcessingLeftovers; }
