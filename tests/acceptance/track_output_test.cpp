// A track's own output as a user meets it (user_session.h): a MIDI file of one track named on
// the command line; in the track window (in front after a start, at the top left of the
// screen) a press on the track's name cell opens its instrument pop-up with the device row
// under the pointer, and its release there after a while opens the track output dialog, which
// Return closes with the track's output kept: the song saved after it plays as before. A quick
// click without a move chooses nothing: the pop-up stays open until Escape closes it.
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

// The instrument pop-up of the one-track song opens over the name cell and reaches about 120
// pixels right of it and 120 below: the right part of the band lies beside it, the track
// list below the first row under it.
constexpr int kBesidePopUpLeft = kNameX + 150, kUnderPopUpTop = kFirstRowY + 30, kUnderPopUpBottom = kFirstRowY + 110;

// Pixels of the band (from left, top to bottom) that differ between two screens.
size_t BandChanges(UserSession& session, const std::vector<uint32_t>& a, const std::vector<uint32_t>& b,
                   int left = kBandLeft, int top = kBandTop, int bottom = kBandBottom) {
  const int width = session.x().windowWidth();
  size_t n = 0;
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < kBandRight; ++x) {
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
  session.x().Drag(kNameX, kFirstRowY, kNameX, kFirstRowY, {}, 1.0);
  ASSERT_TRUE(session.WaitUntilDialogUp(before)) << "no track output dialog\n" << session.Errors();
  const size_t band = size_t(kBandRight - kBandLeft) * size_t(kBandBottom - kBandTop);
  EXPECT_GT(BandChanges(session, before, session.Screen()), band / 4) << "the dialog stands right of and below the click";
  session.Key("Return");
  ASSERT_TRUE(session.WaitUntilSettled());
  EXPECT_LT(BandChanges(session, before, session.Screen()), band / 20) << "Return closed the dialog";
}

TEST(TrackOutput, AQuickClickOnTheNameCellOpensNoDialogAndChangesNothing) {
  UserSession session;
  std::string why;
  if (!session.StartDisplay(&why)) GTEST_SKIP() << why;
  ASSERT_EQ("", StartOnOneTrackSong(session));
  std::vector<uint32_t> before = session.Screen();
  const size_t beside = size_t(kBandRight - kBesidePopUpLeft) * size_t(kBandBottom - kBandTop);
  session.x().Click(kNameX, kFirstRowY);
  ASSERT_TRUE(session.WaitUntilSettled());
  std::vector<uint32_t> clicked = session.Screen();
  EXPECT_LT(BandChanges(session, before, clicked, kBesidePopUpLeft), beside / 20)
      << "a quick click opened the track output dialog\n" << session.Errors();
  EXPECT_GT(BandChanges(session, before, clicked, kNameX, kUnderPopUpTop, kUnderPopUpBottom), 0u)
      << "the pop-up stays open after the click";
  session.Key("Escape");
  ASSERT_TRUE(session.WaitUntilSettled());
  EXPECT_EQ(BandChanges(session, before, session.Screen(), kNameX, kUnderPopUpTop, kUnderPopUpBottom), 0u)
      << "Escape closed the pop-up with nothing added to the track list";
}

}  // namespace
}  // namespace acceptance
