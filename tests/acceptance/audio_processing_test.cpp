// Audio processing as a user reaches it: alsa-utils' Front_Center.wav named on the command
// line (the import writes an AIFF copy beside it), Select All, then Edit > Audio Processing >
// Fade… and OK (a fade out along the square law, the dialog's first settings), and after Undo
// Edit > Audio Processing > Change Gain… with 50 typed. Each command writes a new file beside
// the song's audio, whose samples are checked one by one against the test's own computation
// over the file as libsndfile reads it; the source files are never changed.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>

#include "tests/acceptance/user_session.h"

namespace acceptance {
namespace {

const std::string kWave = "/usr/share/sounds/alsa/Front_Center.wav";  // Debian's alsa-utils

// Where a first start draws them: the Edit menu's title, its Audio Processing item and the
// submenu's items.
constexpr int kEditX = 129, kAudioItemX = 180, kAudioItemY = 220;
constexpr int kSubmenuX = 360, kChangeGainY = 271, kFadeY = 292;
constexpr size_t kMenuPixels = 2000;
constexpr int kBandLeft = kSubmenuX - 40, kBandRight = kSubmenuX + 60;
constexpr int kBandTop = kAudioItemY + 40, kBandBottom = kAudioItemY + 80;
constexpr size_t kBandPixels = 200;

std::vector<int16_t> ReadFile(const std::string& path, SF_INFO* info) {
  *info = SF_INFO{};
  SNDFILE* f = sf_open(path.c_str(), SFM_READ, info);
  if (!f) return {};
  std::vector<int16_t> samples(size_t(info->frames * info->channels));
  sf_count_t got = sf_read_short(f, samples.data(), sf_count_t(samples.size()));
  sf_close(f);
  samples.resize(size_t(got));
  return samples;
}

// The audio files the program made in the folder (not the hidden ones a conversion works in):
// AIFF or CAF by the preference.
std::set<std::string> AiffFiles(const std::string& folder) {
  std::set<std::string> names;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    std::string extension = entry.path().extension();
    if ((extension == ".AIF" || extension == ".caf") && entry.path().filename().string()[0] != '.')
      names.insert(entry.path().filename());
  }
  return names;
}

int16_t Stored(double v) { return int16_t(std::clamp(std::trunc(double(float(v))), -32768.0, 32767.0)); }

class AudioProcessing : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    if (!session.StartDisplay(&why)) GTEST_SKIP() << why;
    SF_INFO info;
    source = ReadFile(kWave, &info);
    if (source.empty() || info.channels != 1) GTEST_SKIP() << kWave << " is not installed";
    copy = session.home().File("Front_Center.wav");
    ASSERT_TRUE(zarin_test::WriteWholeFile(copy, zarin_test::ReadWholeFile(kWave)));
    ASSERT_TRUE(session.StartProgram({copy}));
    ASSERT_TRUE(session.WaitUntilWindowsShown()) << session.Errors();
    ASSERT_TRUE(WaitUntil([&] { return AiffFiles(session.home().path()).size() == 1; }))
        << "no import\n" << session.Errors();
    imported = *AiffFiles(session.home().path()).begin();
    ASSERT_TRUE(session.WaitUntilSettled());
  }
  // Edit > Audio Processing > the item at y: the menu opened by a click, the pointer on Audio
  // Processing until its submenu is seen, then along into it and a click on the item.
  bool ChooseAudioItem(int y) {
    program_test::XServer& x = session.x();
    if (!session.WaitUntilSettled()) return false;
    const std::vector<uint32_t> before = session.Screen();
    x.Drag(kEditX, 10, kEditX, 10);
    if (!WaitUntil([&] { return session.ChangedPixels(before) > kMenuPixels; })) return false;
    session.WaitUntilSettled();
    auto band = [&] { return x.Grab(kBandLeft, kBandTop, kBandRight, kBandBottom); };
    const std::vector<uint32_t> without = band();
    x.Wheel(kAudioItemX, kAudioItemY, false, 0);
    if (!WaitUntil([&] { return Differing(band(), without) > kBandPixels; })) return false;
    session.WaitUntilSettled();
    x.Wheel((kAudioItemX + kSubmenuX) / 2, kAudioItemY, false, 0);
    x.Wheel(kSubmenuX, kAudioItemY, false, 0);
    x.Wheel(kSubmenuX, y, false, 0);
    session.WaitUntilSettled();
    x.Drag(kSubmenuX, y, kSubmenuX, y);
    return session.WaitUntilDialogUp(before);
  }
  // The new file the command wrote beside the audio, once its header counts all its frames.
  std::vector<int16_t> NewFileSamples(const std::set<std::string>& known, size_t frames) {
    std::vector<int16_t> samples;
    EXPECT_TRUE(WaitUntil([&] {
      for (const std::string& name : AiffFiles(session.home().path())) {
        if (known.count(name)) continue;
        SF_INFO info;
        samples = ReadFile(session.home().File(name), &info);
        if (samples.size() == frames) return true;
      }
      return false;
    })) << "no new file of " << frames << " frames (" << Listing() << ")\n"
        << session.Errors();
    return samples;
  }
  std::string Listing() {
    std::string text;
    for (const std::string& name : AiffFiles(session.home().path())) {
      SF_INFO info;
      text += name + ": " + std::to_string(ReadFile(session.home().File(name), &info).size()) + " ";
    }
    return text;
  }
  UserSession session;
  std::vector<int16_t> source;
  std::string copy, imported;
};

TEST_F(AudioProcessing, FadeAndGainChangeWriteTheProcessedSamplesIntoNewFiles) {
  const std::string importedBytes = zarin_test::ReadWholeFile(session.home().File(imported));
  const size_t n = source.size();
  session.Key("a", {"Control_L"});  // Select All: the whole song, longer than the audio
  ASSERT_TRUE(ChooseAudioItem(kFadeY)) << "no fade dialog\n" << session.Errors();
  session.Key("Return");  // the first settings: a fade out from 100 to 0 percent, square law
  std::vector<int16_t> faded = NewFileSamples({imported}, n);
  ASSERT_EQ(n, faded.size());
  for (size_t i = 0; i < n; ++i) {
    double g = 1.0 - double(i) / double(n);
    ASSERT_EQ(Stored(std::clamp(source[i] * g * g, -32768.0, 32767.0)), faded[i]) << "frame " << i;
  }
  std::set<std::string> known = AiffFiles(session.home().path());
  session.Key("z", {"Control_L"});  // Undo: the track's audio as imported
  ASSERT_TRUE(session.WaitUntilSettled());
  ASSERT_TRUE(ChooseAudioItem(kChangeGainY)) << "no gain dialog\n" << session.Errors();
  session.Type("50");
  session.Key("Return");
  std::vector<int16_t> halved = NewFileSamples(known, n);
  ASSERT_EQ(n, halved.size());
  for (size_t i = 0; i < n; ++i) {
    double v = source[i] * 32767.0 * 50.0 / (32768.0 * 100.0);
    v += source[i] >= 0 ? 0.5 : -0.5;
    ASSERT_EQ(Stored(v), halved[i]) << "frame " << i << ": the gain applies to the audio Undo gave back";
  }
  EXPECT_EQ(importedBytes, zarin_test::ReadWholeFile(session.home().File(imported))) << "the imported file changed";
  EXPECT_EQ(zarin_test::ReadWholeFile(kWave), zarin_test::ReadWholeFile(copy));
}

}  // namespace
}  // namespace acceptance
