/*
 * Finds and starts helper programs for a creator code. LSFindApplicationForInfo tries the names
 * kCreators lists for that creator, in order, and answers the first executable found along PATH;
 * LaunchApplication starts a path through /bin/sh, detached from this process.
 */
#include "platform/system/launch_services.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <sstream>

extern char** environ;

namespace {

struct CreatorPrograms {
  OSType creator;
  const char* programs[4];
};

constexpr CreatorPrograms kCreators[] = {
    {FourCC("AMDS"), {"qjackctl", "patchage", "aconnectgui", nullptr}},
};

bool IsExecutable(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

std::string FindOnPath(const char* program) {
  const char* path = std::getenv("PATH");
  std::stringstream folders(path ? path : "");
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    // Empty PATH entries are skipped, not read as the current directory.
    if (folder.empty()) continue;
    std::string candidate = folder + "/" + program;
    if (IsExecutable(candidate)) return candidate;
  }
  return {};
}

}  // namespace

OSStatus LSFindApplicationForInfo(OSType creator, std::string* path) {
  for (const CreatorPrograms& c : kCreators) {
    if (c.creator != creator) continue;
    for (const char* const* p = c.programs; *p; ++p) {
      std::string found = FindOnPath(*p);
      if (found.empty()) continue;
      *path = found;
      return noErr;
    }
  }
  return kLSApplicationNotFoundErr;
}

// A shell starts the program in the background and ends at once, so the program is nobody's
// child here and leaves no zombie.
OSStatus LaunchApplication(const std::string& path) {
  char shell[] = "/bin/sh", dashC[] = "-c";
  // $0 is the path argument after the script, quoted so spaces survive.
  char script[] = "\"$0\" </dev/null >/dev/null 2>&1 &";
  char* argv[] = {shell, dashC, script, const_cast<char*>(path.c_str()), nullptr};
  pid_t pid = 0;
  int err = posix_spawn(&pid, shell, nullptr, nullptr, argv, environ);
  if (err != 0) return OSStatus(-err);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // Only the shell's exit status is seen, so a program that starts and then fails still counts as
  // launched; a spawn failure answers its negated errno.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? OSStatus(noErr) : OSStatus(kLSApplicationNotFoundErr);
}
