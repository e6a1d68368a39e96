/*
 * Test helpers built on POSIX and std::filesystem. TempFolder makes a folder with mkdtemp and
 * removes its whole tree when destroyed; SmallDisk mounts a size-limited tmpfs on such a folder.
 * ScopedEnv sets an environment variable and restores or unsets it on destruction. The remaining
 * functions read and write whole files, capture a command's output, and decode audio through
 * ffmpeg.
 */
#include "tests/test_support.h"

#include <cstdio>

#include <sys/mount.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace zarin_test {

TempFolder::TempFolder() {
  const char* tmp = std::getenv("TMPDIR");
  // mkdtemp replaces the trailing XXXXXX of the pattern in place. An unset or empty TMPDIR means
  // /tmp.
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/zarin-test-XXXXXX";
  char* made = mkdtemp(pattern.data());
  // When mkdtemp fails, the path is left empty. The destructor then removes nothing, and SmallDisk
  // does not try to mount.
  path_ = made ? made : "";
}

TempFolder::~TempFolder() {
  std::error_code ec;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  if (!path_.empty()) std::filesystem::remove_all(path_, ec);
}

SmallDisk::SmallDisk(size_t bytes) {
  std::string options = "size=" + std::to_string(bytes);
  // The tmpfs size option caps the disk at the given number of bytes. When the mount is refused,
  // for example for lack of privileges, mounted_ stays false.
  mounted_ = !folder_.path().empty() &&
             mount("tmpfs", folder_.path().c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
}

SmallDisk::~SmallDisk() {
  // MNT_DETACH detaches the mount even while files in it are still open. Because members are
  // destroyed after this body runs, the folder is removed only once it is unmounted.
  if (mounted_) umount2(folder_.path().c_str(), MNT_DETACH);
}

ScopedEnv::ScopedEnv(const char* name, const std::string& value) : name_(name) {
  const char* old = std::getenv(name);
  // had_old_ tells an unset variable apart from one set to an empty string. The destructor unsets
  // the first and restores the second.
  had_old_ = old != nullptr;
  if (old) old_ = old;
  setenv(name, value.c_str(), 1);
}

ScopedEnv::~ScopedEnv() {
  if (had_old_)
    setenv(name_.c_str(), old_.c_str(), 1);
  else
    unsetenv(name_.c_str());
}

std::string FixturePath(const std::string& name) {
  const char* root = std::getenv("ZARIN_TEST_FIXTURES");
  // The fixture root comes from ZARIN_TEST_FIXTURES; without it, the path is relative to the
  // working directory.
  return std::string(root ? root : "tests/fixtures") + "/" + name;
}

std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  // A file that cannot be opened yields no characters, so the result is empty.
  out << in.rdbuf();
  return out.str();
}

bool WriteWholeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // The result is true only when the file opened and every byte was written.
  return static_cast<bool>(out);
}

std::string CommandOutput(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buffer[65536];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, p)) > 0;) out.append(buffer, n);
    // A nonzero exit status throws away whatever was read, so partial output never looks like
    // success.
    if (pclose(p) != 0) out.clear();
  }
  return out;
}

std::vector<int16_t> DecodedSound(const std::string& path) {
  // ffmpeg writes raw signed 16-bit little-endian mono samples to its standard output.
  const std::string bytes = CommandOutput("ffmpeg -nostdin -v error -i '" + path + "' -vn -f s16le -ac 1 -");
  std::vector<int16_t> samples(bytes.size() / 2);
  // Two bytes make one sample, low byte first: 0x34, 0x12 gives 0x1234. A trailing odd byte is
  // dropped.
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = int16_t(uint8_t(bytes[2 * i]) | uint8_t(bytes[2 * i + 1]) << 8);
  return samples;
}

}  // namespace zarin_test
