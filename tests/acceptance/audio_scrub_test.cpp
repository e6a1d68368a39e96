// Scrubbing a WAV file named on the command line: the main editor, brought to the front,
// shows the file's track as its waveform (at the left of its pane where a first start draws
// it). The button held still on the waveform plays nothing; a drag across it plays the sound
// under the pointer while the transport stays stopped, and the sound ends with the release.
#include <gtest/gtest.h>

#include "tests/acceptance/jack_audio_recorder.h"
#include "tests/acceptance/sound_checks.h"
#include "tests/acceptance/user_session.h"

namespace acceptance {
namespace {

const std::string kWave = "/usr/share/sounds/alsa/Front_Center.wav";  // Debian's alsa-utils

// The main editor's title bar, and a line across the file's waveform, where a first start
// draws them on the 1280 x 800 screen.
constexpr int kEditorTitleX = 700, kEditorTitleY = 220;
constexpr int kWaveLeft = 45, kWaveRight = 150, kWaveY = 440;

TEST(AudioScrub, ADragAcrossTheWaveformPlaysTheSoundUnderThePointer) {
  JackAudioRecorder recorder;
  if (!recorder.Open()) GTEST_SKIP() << "no JACK server runs";
  UserSession session;
  std::string why;
  if (!session.StartDisplay(&why)) GTEST_SKIP() << why;
  const std::string copy = session.home().File("Front_Center.wav");
  if (!zarin_test::WriteWholeFile(copy, zarin_test::ReadWholeFile(kWave))) GTEST_SKIP() << kWave << " is not installed";
  ASSERT_TRUE(session.StartProgram({copy}));
  ASSERT_TRUE(recorder.ConnectToProgram(session.pid(), kStepWait)) << recorder.Seen() << "\n" << session.Errors();
  ASSERT_TRUE(session.WaitUntilSettled());
  session.x().Click(kEditorTitleX, kEditorTitleY);
  ASSERT_TRUE(session.WaitUntilSettled());

  const size_t atHold = recorder.FrameCount();
  session.x().Drag(kWaveLeft, kWaveY, kWaveLeft, kWaveY, {}, 1.0);
  ASSERT_TRUE(session.WaitUntilSettled());
  EXPECT_FALSE(HasSound(recorder.Frames(), 0.01f, atHold)) << "the button held still played";

  const size_t atDrag = recorder.FrameCount();
  session.x().Drag(kWaveLeft, kWaveY, kWaveRight, kWaveY, {}, 0.2);
  ASSERT_TRUE(session.WaitUntilSettled());
  EXPECT_TRUE(WaitUntil([&] { return HasSound(recorder.Frames(), 0.01f, atDrag); }))
      << "nothing heard from the drag\n" << session.Errors();
  // After the release: a stretch of silence as long as the whole file comes, and stays.
  const double rate = recorder.SampleRate();
  const size_t quiet = size_t(2.0 * rate);
  size_t atRelease = recorder.FrameCount();
  EXPECT_TRUE(WaitUntil([&] {
    if (recorder.FrameCount() < atRelease + quiet) return false;
    std::vector<float> frames = recorder.Frames();
    if (!HasSound(frames, 0.01f, frames.size() - quiet)) return true;
    atRelease = frames.size();
    return false;
  })) << "the sound went on after the release";
}

}  // namespace
}  // namespace acceptance
