// A track's audio written to a file as a user does it: an AIFF file named on the command line
// becomes an audio track; File > Export Track Audio… (where a first start draws the menu) asks
// for a name in the save dialog, the name is typed and Return takes it. The file appears in the
// folder the dialog proposes, and libsndfile reads from it the samples of the source, sample for
// sample, at the source's rate and channels.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/acceptance/user_session.h"

namespace acceptance {
namespace {

// File (menu 428) and its item 14 where a first start draws the menu.
constexpr int kFileMenuX = 85, kFileItemX = 150, kExportTrackAudioY = 259;

std::vector<short> ReadSamples(const std::string& path, SF_INFO* info) {
  *info = SF_INFO{};
  SNDFILE* f = sf_open(path.c_str(), SFM_READ, info);
  if (!f) return {};
  std::vector<short> samples(size_t(info->frames * info->channels));
  sf_read_short(f, samples.data(), sf_count_t(samples.size()));
  sf_close(f);
  return samples;
}

TEST(ExportTrackAudio, TheTracksSamplesReachTheNamedFile) {
  UserSession session;
  std::string why;
  if (!session.StartDisplay(&why)) GTEST_SKIP() << why;
  const std::string source = session.home().File("sweep.aif");
  ASSERT_EQ(0, std::system(("sox -n -r 44100 -c 2 -b 16 '" + source + "' synth 1.3 sine 200-4000 sine 3000-100 vol 0.8").c_str()));
  ASSERT_TRUE(session.StartProgram({source}));
  ASSERT_TRUE(session.WaitUntilWindowsShown());
  std::vector<uint32_t> before = session.Screen();
  session.x().Drag(kFileMenuX, kMenuBarY, kFileItemX, kExportTrackAudioY);
  ASSERT_TRUE(session.WaitUntilDialogUp(before)) << "no save dialog\n" << session.Errors();
  session.Key("BackSpace");  // the proposed name is selected
  session.Type("exported");
  session.Key("Return");
  std::string written;
  ASSERT_TRUE(WaitUntil([&] { return !(written = FindBelow(session.home().path(), "exported")).empty(); }))
      << "no file\n" << session.Errors();
  SF_INFO in, out;
  const std::vector<short> want = ReadSamples(source, &in);
  std::vector<short> got;
  ASSERT_TRUE(WaitUntil([&] { return (got = ReadSamples(written, &out)).size() == want.size(); }))
      << got.size() << " samples of " << want.size() << "\n" << session.Errors();
  EXPECT_EQ(want, got);
  EXPECT_EQ(in.samplerate, out.samplerate);
  EXPECT_EQ(in.channels, out.channels);
}

// The selection of the main editor dragged onto the bare desktop: a scrub across the waveform
// selects what it played, a press inside that selection drags it out, and released where no
// window is, the folder dialog asks where it goes; Return takes the folder it shows. The file
// there is named after the track and holds a run of the track's samples, sample for sample,
// shorter than the whole file.
TEST(ExportTrackAudio, TheSelectionDraggedOntoTheDesktopIsWrittenWhereTheUserSays) {
  UserSession session;
  std::string why;
  if (!session.StartDisplay(&why)) GTEST_SKIP() << why;
  const std::string wave = "/usr/share/sounds/alsa/Front_Center.wav";  // Debian's alsa-utils
  const std::string source = session.home().File("Front_Center.wav");
  if (!zarin_test::WriteWholeFile(source, zarin_test::ReadWholeFile(wave))) GTEST_SKIP() << wave << " is not installed";
  ASSERT_TRUE(session.StartProgram({source}));
  ASSERT_TRUE(session.WaitUntilSettled()) << session.Errors();
  // The main editor's title bar, the file's waveform and a bare spot of the desktop where a
  // first start draws them.
  constexpr int kEditorTitleX = 700, kEditorTitleY = 220, kWaveLeft = 45, kWaveRight = 150, kWaveY = 440;
  constexpr int kDesktopX = 800, kDesktopY = 680;
  session.x().Click(kEditorTitleX, kEditorTitleY);
  ASSERT_TRUE(session.WaitUntilSettled());
  session.x().Drag(kWaveLeft, kWaveY, kWaveRight, kWaveY, {}, 0.2);
  ASSERT_TRUE(session.WaitUntilSettled());
  std::vector<uint32_t> before = session.Screen();
  session.x().Drag(kWaveLeft + 10, kWaveY, kDesktopX, kDesktopY, {}, 0.5);
  ASSERT_TRUE(session.WaitUntilDialogUp(before)) << "no folder dialog\n" << session.Errors();
  session.Key("Return");
  std::string written;
  ASSERT_TRUE(WaitUntil([&] {
    for (const char* name : {"Front_Center.aif", "Front_Center.caf"})
      if (written.empty()) written = FindBelow(session.home().path(), name);
    return !written.empty();
  })) << "no file\n" << session.Errors();
  SF_INFO in, out;
  const std::vector<short> whole = ReadSamples(source, &in);
  std::vector<short> got;
  ASSERT_TRUE(WaitUntil([&] { return !(got = ReadSamples(written, &out)).empty(); })) << session.Errors();
  ASSERT_TRUE(session.WaitUntilSettled());
  got = ReadSamples(written, &out);
  EXPECT_LT(got.size(), whole.size()) << "the whole track was written, not the selection";
  EXPECT_EQ(in.samplerate, out.samplerate);
  EXPECT_EQ(in.channels, out.channels);
  EXPECT_NE(std::search(whole.begin(), whole.end(), got.begin(), got.end()), whole.end())
      << "the file is not a run of the track's samples (" << got.size() << " samples)";
}

}  // namespace
}  // namespace acceptance
