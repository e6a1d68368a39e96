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
#include "tests/acceptance/xdnd_drop_target.h"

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

// The main editor's selection dragged out of the program. A WAV file named on the command line
// becomes an audio track; a scrub across its waveform in the main editor selects what it
// played, and a press inside that selection drags it out. The file it leaves is named after
// the track and holds a run of the track's samples, sample for sample, shorter than the whole.
class DragSelectionOut : public ::testing::Test {
 protected:
  // The main editor's title bar, the file's waveform and a bare spot of the desktop where a
  // first start draws them.
  static constexpr int kEditorTitleX = 700, kEditorTitleY = 220, kWaveLeft = 45, kWaveRight = 150, kWaveY = 440;
  static constexpr int kDesktopX = 800, kDesktopY = 680;

  void SetUp() override {
    std::string why;
    if (!session_.StartDisplay(&why)) GTEST_SKIP() << why;
    const std::string wave = "/usr/share/sounds/alsa/Front_Center.wav";  // Debian's alsa-utils
    source_ = session_.home().File("Front_Center.wav");
    if (!zarin_test::WriteWholeFile(source_, zarin_test::ReadWholeFile(wave))) GTEST_SKIP() << wave << " is not installed";
    ASSERT_TRUE(session_.StartProgram({source_}));
    ASSERT_TRUE(session_.WaitUntilSettled()) << session_.Errors();
    session_.x().Click(kEditorTitleX, kEditorTitleY);
    ASSERT_TRUE(session_.WaitUntilSettled());
    session_.x().Drag(kWaveLeft, kWaveY, kWaveRight, kWaveY, {}, 0.2);
    ASSERT_TRUE(session_.WaitUntilSettled());
  }
  void DragTo(int x, int y) { session_.x().Drag(kWaveLeft + 10, kWaveY, x, y, {}, 0.5); }
  void ExpectRunOfTheTrack(const std::string& written) {
    SF_INFO in, out;
    const std::vector<short> whole = ReadSamples(source_, &in);
    ASSERT_TRUE(session_.WaitUntilSettled());
    const std::vector<short> got = ReadSamples(written, &out);
    ASSERT_FALSE(got.empty()) << written << " holds no samples";
    EXPECT_LT(got.size(), whole.size()) << "the whole track was written, not the selection";
    EXPECT_EQ(in.samplerate, out.samplerate);
    EXPECT_EQ(in.channels, out.channels);
    EXPECT_NE(std::search(whole.begin(), whole.end(), got.begin(), got.end()), whole.end())
        << "the file is not a run of the track's samples (" << got.size() << " samples)";
  }
  UserSession session_;
  std::string source_;
};

// Released on the bare desktop, the folder dialog asks where the file goes; Return takes the
// folder it shows.
TEST_F(DragSelectionOut, OntoTheDesktopItIsWrittenWhereTheUserSays) {
  std::vector<uint32_t> before = session_.Screen();
  DragTo(kDesktopX, kDesktopY);
  ASSERT_TRUE(session_.WaitUntilDialogUp(before)) << "no folder dialog\n" << session_.Errors();
  session_.Key("Return");
  std::string written;
  ASSERT_TRUE(WaitUntil([&] {
    for (const char* name : {"Front_Center.aif", "Front_Center.caf"})
      if (written.empty()) written = FindBelow(session_.home().path(), name);
    return !written.empty();
  })) << "no file\n" << session_.Errors();
  ExpectRunOfTheTrack(written);
}

// Released on a window of another application that takes dropped files (as a file manager's
// does), the file is handed to it by the desktop's drag-and-drop, with no dialog.
TEST_F(DragSelectionOut, OntoAnotherApplicationItIsHandedOverAsAFile) {
  XdndDropTarget target;
  std::string why;
  ASSERT_TRUE(target.Show(session_.x().name(), session_.x().originX() + kDesktopX - 100,
                          session_.x().originY() + kDesktopY - 50, 200, 100, &why)) << why;
  DragTo(kDesktopX, kDesktopY);
  std::string list;
  ASSERT_TRUE(WaitUntil([&] { return !(list = target.Dropped()).empty(); })) << "nothing dropped\n" << session_.Errors();
  const std::string scheme = "file://";
  ASSERT_EQ(0u, list.find(scheme)) << list;
  const std::string written = list.substr(scheme.size(), list.find_first_of("\r\n") - scheme.size());
  EXPECT_TRUE(written.size() > 17 && (written.compare(written.size() - 17, 17, "/Front_Center.aif") == 0 ||
                                     written.compare(written.size() - 17, 17, "/Front_Center.caf") == 0))
      << written;
  ExpectRunOfTheTrack(written);
}

}  // namespace
}  // namespace acceptance
