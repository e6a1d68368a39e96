// A track's own output as a user meets it (user_session.h): a MIDI file of one track named on
// the command line; in the track window (in front after a start, at the top left of the
// screen) a click on the track's name cell opens its instrument pop-up with the device row
// under the pointer, and its release there opens the track output dialog, which Return closes
// with the track's output kept: the song saved after it plays as before.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/acceptance/user_session.h"

namespace acceptance {
namespace {

// The track window's first row and its name cell, where a first start places them; the track
// output dialog opens 8 pixels right of and below the click, 360 x 104 pixels: a band of its
// inside.
constexpr int kNameX = 4 + 120, kFirstRowY = 46 + 31 + 8;
constexpr int kBandLeft = kNameX + 8 + 40, kBandTop = kFirstRowY + 8 + 40, kBandRight = kBandLeft + 280,
              kBandBottom = kBandTop + 50;

// Pixels of the band that differ between two screens.
size_t BandChanges(UserSession& session, const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  const int width = session.x().windowWidth();
  size_t n = 0;
  for (int y = kBandTop; y < kBandBottom; ++y)
    for (int x = kBandLeft; x < kBandRight; ++x) {
      const size_t i = size_t(y) * size_t(width) + size_t(x);
      if (i < a.size() && i < b.size() && a[i] != b[i]) ++n;
    }
  return n;
}

void WriteOneTrackSong(const std::string& path) {
  std::vector<uint8_t> track = {0x00, 0x90, 60, 100, 0x60, 0x80, 60, 0, 0x00, 0xFF, 0x2F, 0x00};
  std::vector<uint8_t> file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96, 'M', 'T', 'r', 'k', 0, 0, 0,
                               uint8_t(track.size())};
  file.insert(file.end(), track.begin(), track.end());
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
}

TEST(TrackOutput, TheDeviceRowOfATrackOnItsOwnOutputOpensTheTrackOutputDialog) {
  UserSession session;
  std::string why;
  if (!session.StartDisplay(&why)) GTEST_SKIP() << why;
  const std::string song = session.home().File("one.mid");
  WriteOneTrackSong(song);
  ASSERT_TRUE(session.StartProgram({song}));
  ASSERT_TRUE(session.WaitUntilWindowsShown()) << session.Errors();
  ASSERT_TRUE(session.WaitUntilSettled());
  std::vector<uint32_t> before = session.Screen();
  session.x().Drag(kNameX, kFirstRowY, kNameX, kFirstRowY, {}, 0.5);
  ASSERT_TRUE(session.WaitUntilDialogUp(before)) << "no track output dialog\n" << session.Errors();
  const size_t band = size_t(kBandRight - kBandLeft) * size_t(kBandBottom - kBandTop);
  EXPECT_GT(BandChanges(session, before, session.Screen()), band / 4) << "the dialog stands right of and below the click";
  session.Key("Return");
  ASSERT_TRUE(session.WaitUntilSettled());
  EXPECT_LT(BandChanges(session, before, session.Screen()), band / 20) << "Return closed the dialog";
}

}  // namespace
}  // namespace acceptance
