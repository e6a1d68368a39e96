// Moving items to the desktop's trash (the freedesktop layout, see trash.h).
#include "platform/files/trash.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>

#include "platform/files/file_locations.h"
#include "platform/files/files_internal.h"
#include "platform/files/host_files.h"

namespace {

// Names tried in the trash before giving up: "name", "name.2", "name.3", ...
constexpr int kMaxTrashNames = 10000;

std::string HomeTrash() {
  const char* data = std::getenv("XDG_DATA_HOME");
  if (data && data[0] == '/') return std::string(data) + "/Trash";
  const char* home = std::getenv("HOME");
  return std::string(home && home[0] ? home : "/") + "/.local/share/Trash";
}

dev_t DeviceOf(const std::string& path) {
  struct stat st{};
  return lstat(path.c_str(), &st) == 0 ? st.st_dev : dev_t(-1);
}

// The top folder of the file system that holds path: the last folder up the path on the same
// device.
std::string TopFolder(const std::string& path) {
  dev_t device = DeviceOf(path);
  std::string top = HostParentPath(path);
  for (std::string up = HostParentPath(top); !up.empty() && DeviceOf(up) == device; up = HostParentPath(up)) top = up;
  return top;
}

OSErr MakeFolders(const std::string& path) {
  if (path.empty() || HostPathExists(path)) return noErr;
  if (OSErr err = MakeFolders(HostParentPath(path)); err != noErr) return err;
  if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return HostErrorToOSErr(errno, dirNFErr);
  return noErr;
}

// The path as a URL path: unreserved bytes and '/' kept, the rest as %XX.
std::string EscapePath(const std::string& path) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : path) {
    bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' || c == '-' ||
                c == '_' || c == '.' || c == '~';
    if (keep) out += char(c);
    else out += {'%', kHex[c >> 4], kHex[c & 15]};
  }
  return out;
}

std::string TrashInfo(const std::string& shownPath) {
  char date[32] = {0};
  std::time_t now = std::time(nullptr);
  struct tm local{};
  localtime_r(&now, &local);
  std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);
  return "[Trash Info]\nPath=" + EscapePath(shownPath) + "\nDeletionDate=" + date + "\n";
}

// Claims a free name in the trash by creating its info file exclusively; the name, or "".
std::string ClaimTrashName(const std::string& trash, const std::string& name, const std::string& info) {
  for (int n = 1; n <= kMaxTrashNames; ++n) {
    std::string candidate = n == 1 ? name : name + "." + std::to_string(n);
    std::string infoPath = trash + "/info/" + candidate + ".trashinfo";
    if (HostPathPresent(trash + "/files/" + candidate)) continue;
    int fd = open(infoPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return std::string();
    }
    bool written = write(fd, info.data(), info.size()) == ssize_t(info.size());
    close(fd);
    if (written) return candidate;
    unlink(infoPath.c_str());
    return std::string();
  }
  return std::string();
}

// Moves path into the trash folder; shownPath is what its info file records.
OSErr MoveIntoTrash(const std::string& path, const std::string& trash, const std::string& shownPath,
                    std::string* moved) {
  if (OSErr err = MakeFolders(trash + "/files"); err != noErr) return err;
  if (OSErr err = MakeFolders(trash + "/info"); err != noErr) return err;
  std::string name = ClaimTrashName(trash, HostLastComponent(path), TrashInfo(shownPath));
  if (name.empty()) return ioErr;
  *moved = trash + "/files/" + name;
  OSErr err = MoveItem(path, *moved);
  if (err != noErr) unlink((trash + "/info/" + name + ".trashinfo").c_str());
  return err;
}

}  // namespace

std::string TrashFolderForPath(const std::string& path) {
  std::string home = HomeTrash();
  MakeFolders(HostParentPath(home));
  if (DeviceOf(path) == DeviceOf(HostParentPath(home))) return home;
  return TopFolder(path) + "/.Trash-" + std::to_string(getuid());
}

OSStatus FSMoveObjectToTrashSync(const FSRef* source, FSRef* target, UInt32) {
  std::string path = RefToPath(source);
  if (path.empty() || !HostPathPresent(path)) return fnfErr;
  if (path == "/") return badMovErr;
  std::string trash = TrashFolderForPath(path);
  if (path.compare(0, trash.size() + 1, trash + "/") == 0) return badMovErr;
  // The home trash records the whole path; a file system's own trash the path below its top.
  std::string shown = path;
  if (trash != HomeTrash()) {
    std::string top = HostParentPath(trash);
    shown = path.substr(top == "/" ? 1 : top.size() + 1);
  }
  std::string moved;
  OSErr err = MoveIntoTrash(path, trash, shown, &moved);
  if (err == noErr && target) err = FSPathMakeRef(moved, target);
  return err;
}
