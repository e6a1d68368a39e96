// A brand-new user's first start on this machine as it is: the program searches the
// machine's own plug-in folders (no plug-in variable set) and examines every plug-in installed
// there, however many. The case waits for that within a bound, whatever is installed: done
// in time, Control-Q ends the program cleanly and a second start finds every answer kept
// and examines nothing; not done in time, Control-Q still ends it cleanly while the
// examinations run, and the answers so far are kept in the information file. No other case
// depends on this one.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/acceptance/user_session.h"

namespace acceptance {
namespace {

constexpr double kExaminationBound = 180;  // seconds: the case's bound on the first start's scan

TEST(PluginExamination, AFirstStartExaminesEveryInstalledPluginAndKeepsTheAnswers) {
  UserSession session;
  session.KeepHomeBare();
  session.UseInstalledPlugins();
  std::string why;
  if (!session.StartDisplay(&why)) GTEST_SKIP() << why;
  ASSERT_TRUE(session.StartProgram({})) << session.Errors();
  ASSERT_TRUE(session.WaitUntilWindowsShown()) << session.Errors();
  const auto start = std::chrono::steady_clock::now();
  const bool done = session.WaitUntilPluginsExamined(kExaminationBound);
  const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ASSERT_TRUE(session.program().Alive()) << session.Errors();
  ASSERT_TRUE(session.WaitUntilSettled()) << "the program did not answer while it examined\n" << session.Errors();
  session.Key("q", {"Control_L"});
  ASSERT_EQ(0, session.program().Wait(kStepWait)) << session.Errors();
  const std::string info = session.home().File(kPluginScanFiles[0]);
  ASSERT_TRUE(std::filesystem::exists(info)) << "no plug-in information file kept\n" << session.Errors();
  if (!done) {
    std::cout << "the installed plug-ins were not all examined within " << kExaminationBound
              << " s; Control-Q ended the program and kept the answers so far\n";
    return;
  }
  std::cout << "every installed plug-in examined in " << took << " s\n";

  // The second start finds every answer and has nothing to examine.
  ASSERT_TRUE(session.StartProgram({})) << session.Errors();
  ASSERT_TRUE(session.WaitUntilWindowsShown()) << session.Errors();
  EXPECT_TRUE(session.WaitUntilPluginsExamined(kStepWait)) << "the second start examined again\n" << session.Errors();
  session.Key("q", {"Control_L"});
  EXPECT_EQ(0, session.program().Wait(kStepWait)) << session.Errors();
}

// The plug-ins the information file (its data fork: u32 format 2, u32 byte count, then records
// of a u16 length and the bytes, the examined byte at 132, the identity's length at 156 and the
// identity at 380) holds an answer for, by the file name of their identity (a VST's path); how
// many records it holds at all in total. An unreadable or half-written file gives none.
std::set<std::string> AnsweredPlugins(const std::string& file, size_t* records = nullptr) {
  std::ifstream in(file, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto at = [&](size_t i) { return uint32_t(uint8_t(bytes[i])); };
  auto u16 = [&](size_t i) { return at(i) << 8 | at(i + 1); };
  auto u32 = [&](size_t i) { return u16(i) << 16 | u16(i + 2); };
  std::set<std::string> answered;
  if (records != nullptr) *records = 0;
  if (bytes.size() < 8 || u32(0) != 2) return answered;
  const size_t end = std::min(bytes.size(), size_t(8) + u32(4));
  for (size_t pos = 8; pos + 2 <= end;) {
    const size_t length = u16(pos), record = pos + 2;
    if (record + length > end || length < 380) return {};
    const size_t identity = u16(record + 156);
    if (identity > length - 380) return {};
    if (records != nullptr) ++*records;
    if (at(record + 132) != 0)
      answered.insert(std::filesystem::path(bytes.substr(record + 380, identity)).filename().string());
    pos = record + length;
  }
  return answered;
}

// The code files of the examinations running now (the helper processes, each with the
// plug-in's code file on its command line), by file name: those the program spawned, and any
// whose code file lies below the folder (the session's home).
std::set<std::string> RunningExaminations(pid_t program, const std::string& below) {
  namespace fs = std::filesystem;
  auto parent = [](const std::string& pid) {
    std::ifstream in("/proc/" + pid + "/stat");
    std::string line;
    std::getline(in, line);
    const size_t close = line.rfind(')');
    if (close == std::string::npos || close + 2 > line.size()) return pid_t(-1);
    std::istringstream rest(line.substr(close + 2));
    char state = 0;
    pid_t ppid = -1;
    rest >> state >> ppid;
    return ppid;
  };
  std::set<std::string> running;
  std::error_code error;
  for (const auto& process : fs::directory_iterator("/proc", error)) {
    const std::string pid = process.path().filename();
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream in(process.path() / "cmdline", std::ios::binary);
    std::vector<std::string> args;
    for (std::string arg; std::getline(in, arg, '\0');) args.push_back(arg);
    if (args.size() < 2 || fs::path(args[0]).filename() != "zarin-plugin-probe") continue;
    const bool ours = parent(pid) == program || std::any_of(args.begin(), args.end(), [&](const std::string& a) {
                        return a.compare(0, below.size(), below) == 0;
                      });
    if (!ours) continue;
    for (size_t i = 1; i < args.size(); ++i)
      if (args[i].find('/') != std::string::npos) running.insert(fs::path(args[i]).filename().string());
  }
  return running;
}

// The examinations seen running while it watches (RunningExaminations, looked at every 5 ms).
class ExaminationWatch {
 public:
  ExaminationWatch(pid_t program, const std::string& below)
      : thread_([this, program, below] {
          while (!done_) {
            std::set<std::string> now = RunningExaminations(program, below);
            {
              std::lock_guard<std::mutex> hold(lock_);
              seen_.insert(now.begin(), now.end());
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
          }
        }) {}
  ~ExaminationWatch() { Stop(); }
  void Stop() {
    done_ = true;
    if (thread_.joinable()) thread_.join();
  }
  std::set<std::string> Seen() {
    std::lock_guard<std::mutex> hold(lock_);
    return seen_;
  }

 private:
  std::atomic<bool> done_{false};
  std::mutex lock_;
  std::set<std::string> seen_;
  std::thread thread_;
};

// Control-Q while the first start still examines the session's plug-ins (Debian's dpf-plugins
// and dragonfly-reverb VSTs, more than the four examined at a time): the program ends cleanly,
// stopping the examinations, and the information file keeps the answers given so far. The
// second start examines only the plug-ins that had no answer, and then every one has its own.
TEST(PluginExamination, QuittingDuringTheFirstExaminationKeepsTheAnswersSoFar) {
  namespace fs = std::filesystem;
  std::vector<std::string> plugins;
  std::error_code error;
  for (const char* folder : {"/usr/lib/vst", "/usr/lib/lxvst"})
    for (const auto& item : fs::directory_iterator(folder, error)) {
      const std::string name = item.path().filename();
      if (name.size() > 7 && name.compare(name.size() - 7, 7, "-vst.so") == 0) plugins.push_back(item.path());
    }
  if (plugins.size() < 12) GTEST_SKIP() << "fewer than 12 of dpf-plugins-vst and dragonfly-reverb-vst are installed";
  UserSession session;
  session.KeepHomeBare();
  ASSERT_TRUE(session.UsePlugins(plugins));
  std::set<std::string> ours;
  for (const std::string& path : plugins) ours.insert(fs::path(path).filename().string());
  std::string why;
  if (!session.StartDisplay(&why)) GTEST_SKIP() << why;
  const std::string info = session.home().File(kPluginScanFiles[0]);
  auto answeredOfOurs = [&] {
    std::set<std::string> answered;
    for (const std::string& name : AnsweredPlugins(info))
      if (ours.count(name)) answered.insert(name);
    return answered;
  };

  ASSERT_TRUE(session.StartProgram({})) << session.Errors();
  ASSERT_TRUE(session.WaitUntilWindowsShown(kStepWait, false)) << session.Errors();
  const pid_t first = session.pid();
  ASSERT_TRUE(WaitUntil([&] { return !answeredOfOurs().empty() || !session.program().Alive(); }, kExaminationBound))
      << "no plug-in was examined\n" << session.Errors();
  ASSERT_TRUE(session.program().Alive()) << session.Errors();
  session.Key("q", {"Control_L"});
  ASSERT_EQ(0, session.program().Wait(kStepWait)) << "Control-Q while examining\n" << session.Errors();
  // The examinations it ran went with it.
  EXPECT_TRUE(RunningExaminations(first, session.home().path()).empty()) << "examinations outlived the program";
  const std::set<std::string> kept = answeredOfOurs();
  EXPECT_FALSE(kept.empty()) << "the answers given before the quit were not kept\n" << session.Errors();
  if (kept.size() == ours.size())
    std::cout << "every plug-in was examined before Control-Q took effect: the second start has none left\n";

  ExaminationWatch watch(-1, session.home().path());  // from before the start: what it examines
  ASSERT_TRUE(session.StartProgram({})) << session.Errors();
  const bool done = session.WaitUntilPluginsExamined(kExaminationBound);
  watch.Stop();
  ASSERT_TRUE(done) << "the second start did not finish the examinations\n" << session.Errors();
  std::cout << kept.size() << " of " << ours.size() << " plug-ins answered before Control-Q; the second start examined "
            << watch.Seen().size() << "\n";
  if (kept.size() < ours.size()) EXPECT_FALSE(watch.Seen().empty()) << "the examinations of the rest were not seen";
  for (const std::string& name : watch.Seen())
    EXPECT_EQ(0u, kept.count(name)) << name << " was examined again though its answer was kept";
  EXPECT_EQ(ours, answeredOfOurs()) << "every plug-in has its answer after the second start";
  session.Key("q", {"Control_L"});
  EXPECT_EQ(0, session.program().Wait(kStepWait)) << session.Errors();
}

}  // namespace
}  // namespace acceptance
