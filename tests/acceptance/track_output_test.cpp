// A track's own output as a user meets it (user_session.h): a MIDI file of one track named on
// the command line; in the track window (in front after a start, at the top left of the
// screen) a click on the track's name cell opens its instrument pop-up with the device row
// under the pointer, and its release there opens the track output dialog, which Return closes
// with the track's output kept: the song saved after it plays as before.
#include <gtest/gtest.h>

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

TEST(TrackOutput, TheDeviceRowOfATrackOnItsOwnOutputOpensTheTrackOutputDialog) {
  UserSession session;
  std::string why;
  if (!session.StartDisplay(&why)) GTEST_SKIP() << why;
  ASSERT_EQ("", StartOnOneTrackSong(session));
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
