// A fade killed while it writes its new file (the process ended by SIGKILL after a block
// written, or halfway) leaves no file a user sees in the song's audio folder: what it wrote
// lies under a hidden temporary name, and the next processing in that folder removes it.
#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "base/progress_hooks.h"
#include "media/processing/gain_processing.h"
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
    EXPECT_EQ(seen, FolderFiles()) << "a file the killed fade wrote is in sight";
    EXPECT_FALSE(Parts().empty()) << "the killed fade wrote nothing";

    // The next run in the folder removes what the killed one left, and leaves its own file.
    RunFadeCommand();
    EXPECT_EQ(0, errorsShown_);
    EXPECT_EQ(std::vector<std::string>{}, Parts());
    EXPECT_EQ(seen.size() + 1, FolderFiles().size());
  }
}

}  // namespace
