// The components' table reads a plug-in's description again only when the files it came from
// changed. Each table is built in a child process (the table is built once a process), on the
// test bundle alone.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/audiounit/audio_unit.h"
#include "platform/audiounit/audio_unit_component_table.h"

namespace {

const bool gPathSet = [] {
  setenv("LV2_PATH", ZARIN_LV2_FIXTURES, 1);
  return true;
}();

constexpr const char* kPulse = "http://zarin.invalid/lv2/pulse";

// The name the table built in a child process gives the pulse fixture ("" when none).
std::string PulseNameInAFreshTable() {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return "no pipe";
  pid_t child = fork();
  if (child == 0) {
    close(pipeEnds[0]);
    std::string name;
    for (const Lv2Component& c : Lv2Components())
      if (c.uri == kPulse) name = c.name;
    ssize_t written = write(pipeEnds[1], name.data(), name.size());
    _exit(written == ssize_t(name.size()) ? 0 : 1);
  }
  close(pipeEnds[1]);
  std::string name;
  char buffer[256];
  for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) name.append(buffer, size_t(n));
  close(pipeEnds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? name : "the child failed";
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteText(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

// The cache with one field of the pulse fixture's line replaced (fields from 0).
std::string WithPulseField(const std::string& cache, int field, const std::string& value) {
  std::istringstream lines(cache);
  std::string out, line;
  while (std::getline(lines, line)) {
    if (line.rfind(std::string(kPulse) + "\t", 0) == 0) {
      std::string rebuilt;
      size_t start = 0;
      for (int n = 0;; ++n) {
        size_t tab = line.find('\t', start);
        std::string piece = line.substr(start, tab == std::string::npos ? std::string::npos : tab - start);
        rebuilt += (n == 0 ? "" : "\t") + (n == field ? value : piece);
        if (tab == std::string::npos) break;
        start = tab + 1;
      }
      line = rebuilt;
    }
    out += line + "\n";
  }
  return out;
}

TEST(Lv2DescriptionCache, ReadsAgainOnlyWhatChanged) {
  char folder[] = "/tmp/zarin-lv2-cache-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string cache = std::string(folder) + "/descriptions";
  SetComponentDescriptionCachePath(cache.c_str());

  // A first table reads the description and remembers it.
  EXPECT_EQ(PulseNameInAFreshTable(), "Zarin Tests: Pulse");
  const std::string written = ReadText(cache);
  ASSERT_NE(written.find(std::string(kPulse) + "\t"), std::string::npos) << written;

  // Its files unchanged, the next table takes what was remembered (a name the description
  // does not hold shows that it was not read).
  WriteText(cache, WithPulseField(written, 7, "Remembered: Pulse"));
  EXPECT_EQ(PulseNameInAFreshTable(), "Remembered: Pulse");

  // A file changed since: read again, and remembered anew.
  WriteText(cache, WithPulseField(WithPulseField(written, 7, "Remembered: Pulse"), 1, "/changed 1 2.000000000\x1f"));
  EXPECT_EQ(PulseNameInAFreshTable(), "Zarin Tests: Pulse");
  EXPECT_EQ(ReadText(cache), written);

  // A damaged file loses nothing: every description is read again and the file replaced.
  for (const std::string& damaged : {std::string("not the form\n"), written + "half a line\n",
                                     WithPulseField(written, 4, "nothex!!")}) {
    WriteText(cache, WithPulseField(damaged, 7, "Remembered: Pulse"));
    EXPECT_EQ(PulseNameInAFreshTable(), damaged == written + "half a line\n" ? "Remembered: Pulse" : "Zarin Tests: Pulse")
        << damaged;
    EXPECT_EQ(ReadText(cache).substr(0, 24), "zarin lv2 descriptions 1");
  }
  std::system((std::string("rm -rf ") + folder).c_str());
}

}  // namespace
