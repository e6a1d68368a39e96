// Plug-in files that cannot work: each is listed as not usable with the reason, loading it
// is refused, and nothing takes the program down.
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/files/host_files.h"
#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "platform/vst/vst_loader.h"
#include "plugins/host/insert_chains.h"
#include "plugins/library/plugin_discovery.h"
#include "plugins/library/plugin_examination.h"
#include "plugins/library/plugin_info_file.h"
#include "plugins/library/plugin_list_state.h"
#include "plugins/library/plugin_loading.h"
#include "plugins/library/plugin_probe.h"
#include "plugins/library/plugin_table_entries.h"
#include "tests/plugins/library/plugin_library_fixture.h"

namespace {

using PluginBrokenFilesTest = PluginLibraryTest;

struct BrokenCase {
  const char* fixture;   // fixture plug-in, or nullptr for the text file below
  const char* name;      // file name in the scanned folder
  OSErr failure;
  const char* message;   // part of the reason
};

const BrokenCase kBrokenCases[] = {
    {"bad_magic", "BadMagic.so", kProbeNoEffectErr, "without the effect magic"},
    {"null", "NullEffect.so", kProbeNoEffectErr, "answered no effect"},
    {"crash", "Crash.so", kProbeCrashedErr, "crashed"},
    // Effects that open well and crash once they process: an effect at once, an instrument
    // when it was given a note.
    {"crash_process", "CrashProcess.so", kProbeCrashedErr, "while it processed sound"},
    {"crash_note", "CrashNote.so", kProbeCrashedErr, "while it processed sound"},
    {nullptr, "Text.so", kVstNotSharedObject, "not a library this system can load"},
};

TEST_F(PluginBrokenFilesTest, BrokenFilesAreListedAsFailedAndRefused) {
  for (const BrokenCase& c : kBrokenCases) {
    std::string bytes;
    for (int line = 0; line < 8; ++line) bytes += "This is a text file, not a plug-in.\n";
    if (c.fixture != nullptr) {
      ASSERT_EQ(noErr, HostReadFile(FixturePlugin(c.fixture), &bytes, 64 << 20));
    }
    ASSERT_TRUE(zarin_test::WriteWholeFile(plugins_.File(c.name), bytes));
  }
  ScanFolder(plugins_.path());
  for (const BrokenCase& c : kBrokenCases) {
    std::string name(c.name);
    SCOPED_TRACE(name);
    int32_t index = FindEntry(name.substr(0, name.size() - 3));
    ExpectFailedAndRefused(index, c.failure, c.message);
    if (index >= 0) EXPECT_EQ(0u, PluginInfoAt(index)->mainEntry);
  }
}

// A library that exports no entry point is one the folder's plug-ins share (a plug-in set
// keeps its code in one, beside small plug-ins that load it): the scan passes it over and
// says nothing, while a plug-in beside it is listed. Loaded directly, it is
// refused with the reason.
TEST_F(PluginBrokenFilesTest, ALibraryWithoutAnEntryPointIsNoPluginAndGoesUnreported) {
  std::string bytes;
  ASSERT_EQ(noErr, HostReadFile(FixturePlugin("no_entry"), &bytes, 64 << 20));
  ASSERT_TRUE(zarin_test::WriteWholeFile(plugins_.File("SharedCode.so"), bytes));
  ASSERT_EQ(noErr, HostReadFile(FixturePlugin("synth"), &bytes, 64 << 20));
  ASSERT_TRUE(zarin_test::WriteWholeFile(plugins_.File("Synth.so"), bytes));
  testing::internal::CaptureStderr();
  ScanFolder(plugins_.path());
  std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(-1, FindEntry("SharedCode"));
  EXPECT_GE(FindEntry("Tiny Works-Synth"), 0);
  EXPECT_EQ(std::string::npos, said.find("SharedCode")) << said;
  uint32_t module = 0;
  ASSERT_EQ(noErr, LoadVstModule(plugins_.File("SharedCode.so").c_str(), &module));
  EXPECT_EQ(nullptr, FindVstEntryPoint(module));
  UnloadVstModule(module);
}

// A new plug-in is listed at once but not usable, and never loaded in the program, until its
// examination answers; the answer makes it usable and tells the chooser and the menus.
TEST_F(PluginBrokenFilesTest, APluginIsNotStartedBeforeItsExaminationAnswers) {
  ASSERT_NO_FATAL_FAILURE(ListFixturePlugin("synth", "Synth.so"));
  ExamineNewPlugins(0);
  ASSERT_EQ(1, CountPlugins());
  ExpectFailedAndRefused(0, kPluginBeingExaminedErr, "being examined");
  EXPECT_EQ(0u, PluginInfoAt(0)->mainEntry);
  gPluginMenusStale = 0;
  ASSERT_TRUE(WaitForPluginExaminations(120000));
  EXPECT_EQ(1, gPluginMenusStale);
  EXPECT_EQ(noErr, PluginInfoAt(0)->failure);
  EXPECT_NE(0, PluginInfoAt(0)->entryFlags & kPluginEntryUsable);
  uint32_t head = 0;
  ASSERT_EQ(noErr, LoadPlugin(0, 44100.0, 0, &head, kLoadSilent | kLoadNoInsert));
  EXPECT_NE(0u, head);
  ReleaseChainPlugins(head);
}

// An answer that an examination which never made the plug-in process kept (an earlier
// version's, "examined when started" and usable) is asked again: the plug-in is examined
// anew, and now that it processes its crash is found.
TEST_F(PluginBrokenFilesTest, AnAnswerKeptWithoutProcessingIsAskedAgain) {
  ASSERT_NO_FATAL_FAILURE(ListFixturePlugin("crash_process", "CrashProcess.so"));
  ExamineNewPlugins(0);
  ASSERT_TRUE(WaitForPluginExaminations(120000));
  std::string file = zarin_test::ReadWholeFile(InfoFilePath());
  const size_t identity = file.find(plugins_.File("CrashProcess.so"));
  ASSERT_NE(std::string::npos, identity);
  ASSERT_GE(identity, size_t(kCacheIdentity));
  uint8_t* record = reinterpret_cast<uint8_t*>(file.data()) + identity - kCacheIdentity;
  EXPECT_EQ(kExaminedProcessing, record[kCacheExamined]);
  record[kCacheExamined] = 1;
  WriteU16BE(record + kCacheFailure, 0);
  record[kCacheMessageLength] = 0;
  ASSERT_TRUE(zarin_test::WriteWholeFile(InfoFilePath(), file));

  ResetPluginTable();
  OSErr err = noErr;
  FoundPlugin found;
  found.cache = OpenPluginInfoFile(false, &err);
  ASSERT_TRUE(found.cache) << err;
  ASSERT_EQ(noErr, EnumerateBundlesInFolder(false, &found, plugins_.path(), nullptr));
  DisposeHandle(found.cache);
  ASSERT_EQ(1, CountPlugins());
  ExamineNewPlugins(0);
  EXPECT_EQ(kPluginBeingExaminedErr, PluginInfoAt(0)->failure) << "the kept answer was taken";
  ASSERT_TRUE(WaitForPluginExaminations(120000));
  ExpectFailedAndRefused(0, kProbeCrashedErr, "while it processed sound");
}

// A plug-in chosen while the examinations ahead of it hold every place is examined at once,
// beside them: it answers while they still run.
TEST_F(PluginBrokenFilesTest, AChosenPluginIsExaminedAheadOfTheQueue) {
  for (const char* name : {"Hang1.so", "Hang2.so", "Hang3.so", "Hang4.so", "Hang5.so"})
    ASSERT_NO_FATAL_FAILURE(ListFixturePlugin("hang", name));
  ASSERT_NO_FATAL_FAILURE(ListFixturePlugin("synth", "Synth.so"));
  const int32_t synth = FindEntry("Synth");
  ASSERT_GE(synth, 0);
  // The hanging ones are given the longest wait and a minute of their own time, so that on a
  // busy machine, where the chosen one takes a while too (seconds under the sanitizers on two
  // loaded processors), they are surely still running when it answers.
  const int32_t firstWait = gFirstExaminationWaitMs, ownTime = gExaminationTimeoutMs;
  gFirstExaminationWaitMs = kLongestExaminationWaitMs;
  gExaminationTimeoutMs = 60000;
  ExamineNewPlugins(0);
  ServicePluginExaminations(0);  // the first ones in the queue take every place
  gFirstExaminationWaitMs = firstWait;
  gExaminationTimeoutMs = ownTime;
  ASSERT_EQ(kParallelExaminations, CountRunningVstProbes());
  ASSERT_EQ(kPluginBeingExaminedErr, PluginInfoAt(synth)->failure);

  ASSERT_TRUE(ExaminePluginNow(synth, 30000));
  EXPECT_EQ(noErr, PluginInfoAt(synth)->failure);
  EXPECT_NE(0, PluginInfoAt(synth)->entryFlags & kPluginEntryUsable);
  for (int32_t i = 0; i < CountPlugins(); ++i)
    if (i != synth) EXPECT_EQ(kPluginBeingExaminedErr, PluginInfoAt(i)->failure) << EntryName(PluginInfoAt(i));

  // Examinations stopped before they answered: one chosen then is examined all the same.
  StopPluginExaminations();
  ASSERT_EQ(0, CountPendingPluginExaminations());
  const int32_t hang = FindEntry("Hang1");
  ASSERT_EQ(kPluginBeingExaminedErr, PluginInfoAt(hang)->failure);
  EXPECT_TRUE(ExaminePluginNow(hang, 120000));
  EXPECT_EQ(kProbeTimedOutErr, PluginInfoAt(hang)->failure);
}

// Whether a child process of this one has ended and waits to be reaped: an examination that
// wrote its answer and ended, its answer not yet taken.
bool AChildHasEnded() {
  std::error_code error;
  for (const auto& process : std::filesystem::directory_iterator("/proc", error)) {
    std::ifstream in(process.path() / "stat");
    std::string line;
    if (!std::getline(in, line)) continue;
    const size_t close = line.rfind(')');
    if (close == std::string::npos || close + 4 > line.size()) continue;
    char state = 0;
    long parent = -1;
    if (std::sscanf(line.c_str() + close + 2, "%c %ld", &state, &parent) == 2 && parent == long(getpid()) && state == 'Z')
      return true;
  }
  return false;
}

// Examinations stopped (Control-Q, the chooser's Stop) after one had answered and before the
// idle pass took that answer: the answer is kept, in its entry and the information file, as
// the pass keeps it; the one still running is stopped without an answer, examined later.
TEST_F(PluginBrokenFilesTest, StoppingTheExaminationsKeepsAnAnswerThatHadCome) {
  ASSERT_NO_FATAL_FAILURE(ListFixturePlugin("hang", "Hang.so"));
  ASSERT_NO_FATAL_FAILURE(ListFixturePlugin("synth", "Synth.so"));
  const int32_t synth = FindEntry("Synth"), hang = FindEntry("Hang");
  ASSERT_GE(synth, 0);
  ASSERT_GE(hang, 0);
  const int32_t firstWait = gFirstExaminationWaitMs, ownTime = gExaminationTimeoutMs;
  gFirstExaminationWaitMs = kLongestExaminationWaitMs;  // the hanging one surely runs on
  gExaminationTimeoutMs = 60000;
  ExamineNewPlugins(0);
  StartQueuedExaminations();  // both run; no answer is taken
  gFirstExaminationWaitMs = firstWait;
  gExaminationTimeoutMs = ownTime;
  ASSERT_EQ(2, CountRunningVstProbes());
  ASSERT_TRUE(zarin_test::WaitUntil(AChildHasEnded, 120.0)) << "the synthesiser's examination did not end";
  StopPluginExaminations();
  EXPECT_EQ(0, CountPendingPluginExaminations());
  EXPECT_EQ(noErr, PluginInfoAt(synth)->failure) << PluginInfoAt(synth)->message;
  EXPECT_NE(0, PluginInfoAt(synth)->entryFlags & kPluginEntryUsable);
  EXPECT_EQ(kPluginBeingExaminedErr, PluginInfoAt(hang)->failure) << "stopped, not failed";
  const std::string file = zarin_test::ReadWholeFile(InfoFilePath());
  const size_t identity = file.find(plugins_.File("Synth.so"));
  ASSERT_NE(std::string::npos, identity) << "the answer is not in the information file";
  ASSERT_GE(identity, size_t(kCacheIdentity));
  EXPECT_EQ(kExaminedProcessing, uint8_t(file[identity - kCacheIdentity + kCacheExamined]));
}

// A plug-in whose entry never returns, or that never returns from processing, is stopped when
// its time is up, and the answer says which.
TEST(PluginProbe, APluginThatHangsIsStopped) {
  const struct {
    const char* file;
    const char* when;
  } cases[] = {{"fixture_hang.so", "when it was started"}, {"fixture_hang_process.so", "while it processed sound"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    PluginProbeResult result;
    ProbePlugin(kProbeVst, (std::string(ZARIN_TEST_FIXTURE_PLUGINS) + "/" + c.file).c_str(), 1500, &result);
    EXPECT_EQ(kProbeTimedOutErr, result.status);
    EXPECT_NE(std::string::npos, std::string(result.message).find("did not answer in time")) << result.message;
    EXPECT_NE(std::string::npos, std::string(result.message).find(c.when)) << result.message;
  }
}

// The caller's thread (and so the examinations it starts) and a busy thread of normal
// priority share one processor while this lives.
class OneBusyProcessor {
 public:
  OneBusyProcessor() {
    sched_getaffinity(0, sizeof saved_, &saved_);
    CPU_ZERO(&one_);
    CPU_SET(sched_getcpu(), &one_);
    pinned_ = sched_setaffinity(0, sizeof one_, &one_) == 0;
    busy_ = std::thread([this] {
      sched_setaffinity(0, sizeof one_, &one_);
      while (!stop_.load(std::memory_order_relaxed)) {
      }
    });
  }
  ~OneBusyProcessor() {
    stop_ = true;
    busy_.join();
    sched_setaffinity(0, sizeof saved_, &saved_);
  }
  bool pinned() const { return pinned_; }

 private:
  cpu_set_t saved_, one_;
  bool pinned_ = false;
  std::atomic<bool> stop_{false};
  std::thread busy_;
};

// On a machine too busy to give the niced examination a processor, running out of the longest
// wait is not the plug-in's fault: it answers "starved" (examined again), not "timed out"
// (which is kept as the plug-in's failure).
TEST(PluginProbe, AnExaminationStarvedOfAProcessorIsNotThePluginsFailure) {
  PluginProbeResult result;
  {
    OneBusyProcessor busy;
    ASSERT_TRUE(busy.pinned());
    ProbePlugin(kProbeVst, (std::string(ZARIN_TEST_FIXTURE_PLUGINS) + "/fixture_spin.so").c_str(), 1500, &result,
                4000);
  }
  EXPECT_EQ(kProbeStarvedErr, result.status) << result.message;
  EXPECT_NE(std::string::npos, std::string(result.message).find("too busy"));
}

// A plug-in that needs more processor time than a busy machine gives the examination within
// its first wait is examined again with a longer one, until it answers: it must not be
// started from nothing, and starved again, for as long as the machine stays busy.
TEST_F(PluginBrokenFilesTest, AStarvedExaminationIsGivenLongerUntilItAnswers) {
  ASSERT_NO_FATAL_FAILURE(ListFixturePlugin("slow", "Slow.so"));
  bool answered = false;
  {
    OneBusyProcessor busy;
    ASSERT_TRUE(busy.pinned());
    const int32_t firstWait = gFirstExaminationWaitMs;
    gFirstExaminationWaitMs = 500;  // far less than the 300 ms of work takes at a niced share
    ExamineNewPlugins(0);
    answered = WaitForPluginExaminations(180000);
    gFirstExaminationWaitMs = firstWait;
  }
  ASSERT_TRUE(answered) << "still examined again after three minutes";
  EXPECT_EQ(noErr, PluginInfoAt(0)->failure) << PluginInfoAt(0)->message;
  EXPECT_NE(0, PluginInfoAt(0)->entryFlags & kPluginEntryUsable);
}

// A plug-in may do its work on a thread of its own while its first thread waits for it: when
// that thread ends, what it waited for a processor still counts, or the first thread's wait
// would become the plug-in's own time and a working plug-in would be stopped as one that
// hangs on a busy machine.
TEST(PluginProbe, AThreadThatEndedKeepsItsWaitForAProcessor) {
  struct Look {
    std::vector<ThreadWait> live;
    int64_t total;
  };
  const Look looks[] = {
      {{{100, 5}, {101, 0}}, 5},
      {{{100, 6}, {101, 900}}, 906},
      {{{100, 7}}, 907},                 // the worker ended
      {{{100, 8}, {102, 40}}, 948},      // another began
      {{}, 948},                         // the process ended
  };
  std::vector<ThreadWait> seen;
  for (size_t n = 0; n < std::size(looks); ++n) {
    SCOPED_TRACE(n);
    EXPECT_EQ(looks[n].total, AddThreadWaits(&seen, looks[n].live.data(), int32_t(looks[n].live.size())));
  }
}

// The program may look at an examination only after its time is up (a busy machine, a long
// idle pass): an answer that is already there is taken, not called a hang.
TEST(PluginProbe, AnAnswerThatArrivedBeforeTheProgramLookedIsTaken) {
  // The examination's end is waited for as its signal, held back until taken here.
  sigset_t childEnded, saved;
  sigemptyset(&childEnded);
  sigaddset(&childEnded, SIGCHLD);
  ASSERT_EQ(0, pthread_sigmask(SIG_BLOCK, &childEnded, &saved));
  PluginProbeResult result;
  const bool started = StartPluginProbe(
      kProbeVst, (std::string(ZARIN_TEST_FIXTURE_PLUGINS) + "/fixture_synth.so").c_str(), 1, 7, &result);
  const timespec minute{60, 0};
  const int signal = started ? sigtimedwait(&childEnded, nullptr, &minute) : -1;
  pthread_sigmask(SIG_SETMASK, &saved, nullptr);
  ASSERT_TRUE(started);
  ASSERT_EQ(SIGCHLD, signal) << "the examination did not end within a minute";
  int32_t tag = 0;
  ASSERT_EQ(1, CollectVstProbes(0, &result, &tag, 1));
  EXPECT_EQ(7, tag);
  EXPECT_EQ(noErr, result.status) << result.message;
  EXPECT_EQ(FourCC("TySy"), result.uniqueId);
}

TEST(PluginProbe, AWorkingPluginTellsWhatItIs) {
  PluginProbeResult result;
  ProbePlugin(kProbeVst, (std::string(ZARIN_TEST_FIXTURE_PLUGINS) + "/fixture_synth.so").c_str(), 60000,
                 &result);
  ASSERT_EQ(noErr, result.status) << result.message;
  EXPECT_EQ(FourCC("TySy"), result.uniqueId);
  EXPECT_EQ(0, result.inputs);
  EXPECT_EQ(2, result.outputs);
  EXPECT_TRUE(result.hasVstMain);
  EXPECT_STREQ("Tiny Works", result.vendor);
  ProbePlugin(kProbeVst, (std::string(ZARIN_TEST_FIXTURE_PLUGINS) + "/fixture_main_only.so").c_str(),
                 60000, &result);
  ASSERT_EQ(noErr, result.status) << result.message;
  EXPECT_FALSE(result.hasVstMain);
  EXPECT_EQ(FourCC("TyFx"), result.uniqueId);
}

}  // namespace
