// A track's audio written to a file as a user does it: an AIFF file named on the command line
// becomes an audio track; File > Export Track Audio… (where a first start draws the menu) asks
// for a name in the save dialog, the name is typed and Return takes it. The file appears in the
// folder the dialog proposes, and libsndfile reads from it the samples of the source, sample for
// sample, at the source's rate and channels.
#include <gtest/gtest.h>
#include <sndfile.h>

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

}  // namespace
}  // namespace acceptance
