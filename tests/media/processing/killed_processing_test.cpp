// A fade killed while it writes its new file (the process ended by SIGKILL after a block
// written, or halfway) leaves no file a user sees in the song's audio folder: what it wrote
// lies under a hidden temporary name, and the next processing in that folder, or the next open
// of the song, removes it (never a part of a process still running).
#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/progress_hooks.h"
#include "media/processing/gain_processing.h"
#include "media/processing/processing_part_files.h"
#include "platform/files/host_files.h"
#include "song/documents/document_open.h"
#include "song/documents/document_writer.h"
#include "tests/media/processing/processing_fixture.h"

namespace {

int32_t gKillAtFrame = 0;

int16_t OpenQuietly(int16_t, int32_t) { return 0; }

// The progress of the run, after each block written: the process ends there.
int16_t KillWhenDone(int32_t done) {
  if (done >= gKillAtFrame) raise(SIGKILL);
  return 0;
}

class KilledProcessingTest : public ProcessingFixture {
 protected:
  void SetUp() override {
    ProcessingFixture::SetUp();
    gFadeCurve = kCurveLinear;
    gFadeKind = 1;
    gFadeStartPercent = 100.0f;
    gFadeEndPercent = 0.0f;
  }
  // Runs a fade in a new process that is killed after killAt frames written.
  void RunKilledFade(int32_t killAt) {
    std::fflush(nullptr);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      gKillAtFrame = killAt;
      gProgressHooks.open = OpenQuietly;
      gProgressHooks.setValue = KillWhenDone;
      RunFadeCommand();
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(pid, waitpid(pid, &status, 0));
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the fade was not killed while it wrote";
  }
  // The temporary files of processing (and their sidecars) in the folder.
  std::vector<std::string> Parts() {
    std::vector<std::string> parts;
    if (DIR* d = opendir(folder_.path().c_str())) {
      while (dirent* e = readdir(d))
        if (std::string(e->d_name).find("zarin-tmp-part-") != std::string::npos) parts.push_back(e->d_name);
      closedir(d);
    }
    return parts;
  }
};

TEST_F(KilledProcessingTest, AKilledFadeLeavesNoFileAUserSeesAndTheNextRunRemovesWhatItWrote) {
  constexpr int64_t kFrames = 200000;  // 4096 frames a block of a stereo 16-bit file
  Import(WriteRamp("ramp.aif", 2, kFrames, 7));
  for (int32_t killAt : {1, int32_t(kFrames / 2)}) {
    SCOPED_TRACE(killAt);
    const std::vector<std::string> seen = FolderFiles();
    SelectFrames(1000, kFrames - 1000);
    ASSERT_NO_FATAL_FAILURE(RunKilledFade(killAt));
    EXPECT_EQ(seen, FolderFiles()) << "a file the killed fade wrote is in sight";
    EXPECT_FALSE(Parts().empty()) << "the killed fade wrote nothing";

    // The next run in the folder removes what the killed one left, and leaves its own file.
    RunFadeCommand();
    EXPECT_EQ(0, errorsShown_);
    EXPECT_EQ(std::vector<std::string>{}, Parts());
    EXPECT_EQ(seen.size() + 1, FolderFiles().size());
  }
}

// The song opened again in a new process (as at the program's next start) removes from its
// audio folder what a killed fade left there; the part of a process still running (here this
// test's own process, writing as far as the opening process knows) stays, with its sidecar.
TEST_F(KilledProcessingTest, OpeningTheSongAfterAKilledFadeRemovesWhatTheFadeLeft) {
  constexpr int64_t kFrames = 200000;
  Import(WriteRamp("ramp.aif", 2, kFrames, 7));
  FSSpec song;
  ASSERT_EQ(fnfErr, PathToSpec(folder_.File("song.zrn"), &song));
  ASSERT_EQ(noErr, SaveSongDocument(&song, 0));
  const std::vector<std::string> seen = FolderFiles();
  SelectFrames(1000, kFrames - 1000);
  ASSERT_NO_FATAL_FAILURE(RunKilledFade(int32_t(kFrames / 2)));
  ASSERT_FALSE(Parts().empty()) << "the killed fade wrote nothing";
  const std::string running = std::string(kTempFilePrefix) + "part-" + std::to_string(getpid()) + "-ramp 2.aif";
  for (const std::string& name : {running, "._" + running}) ASSERT_TRUE(zarin_test::WriteWholeFile(folder_.File(name), "being written"));

  std::fflush(nullptr);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    InstallProcessingLeftoverHooks();
    CloseSongDocument();
    _exit(OpenSongFile(&song, 0, false) == noErr ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(pid, waitpid(pid, &status, 0));
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the song did not open";
  EXPECT_EQ(seen, FolderFiles());
  std::vector<std::string> parts = Parts();
  std::sort(parts.begin(), parts.end());
  EXPECT_EQ((std::vector<std::string>{"._" + running, running}), parts) << "only the running process's part stays";
}

}  // namespace
