// A track's own output as a user meets it (user_session.h): a MIDI file of one track named on
// the command line, the track playing its own output; in the track window (in front after a
// start, at the top left of the screen) a click on the track's name cell opens its instrument
// pop-up with the device row, the row of what the track plays, under the pointer. A release
// there, quick or after a while, chooses what the track plays already: the pop-up closes,
// no dialog opens and the song stays unchanged. An Option-click on the cell opens the track
// output dialog, which Return closes.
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

// The instrument pop-up of the one-track song opens over the name cell and reaches below
// it, where the empty track list lies: a band of it under the first row.
constexpr int kUnderRowLeft = kNameX - 30, kUnderRowTop = kFirstRowY + 8, kUnderRowRight = kNameX + 150,
              kUnderRowBottom = kFirstRowY + 100;

// Pixels of a band (the dialog's unless given) that differ between two screens.
size_t BandChanges(UserSession& session, const std::vector<uint32_t>& a, const std::vector<uint32_t>& b,
                   int left = kBandLeft, int top = kBandTop, int right = kBandRight, int bottom = kBandBottom) {
  const int width = session.x().windowWidth();
  size_t n = 0;
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x) {
      const size_t i = size_t(y) * size_t(width) + size_t(x);
      if (i < a.size() && i < b.size() && a[i] != b[i]) ++n;
    }
  return n;
}

TEST(TrackOutput, AnOptionClickOnTheNameCellOfATrackOnItsOwnOutputOpensTheTrackOutputDialog) {
  UserSession session;
  std::string why;
  if (!session.StartDisplay(&why)) GTEST_SKIP() << why;
  ASSERT_EQ("", StartOnOneTrackSong(session));
  std::vector<uint32_t> before = session.Screen();
  session.x().Drag(kNameX, kFirstRowY, kNameX, kFirstRowY, {"Alt_L"});
  ASSERT_TRUE(session.WaitUntilDialogUp(before)) << "no track output dialog\n" << session.Errors();
  const size_t band = size_t(kBandRight - kBandLeft) * size_t(kBandBottom - kBandTop);
  EXPECT_GT(BandChanges(session, before, session.Screen()), band / 4) << "the dialog stands right of and below the click";
  session.Key("Return");
  ASSERT_TRUE(session.WaitUntilSettled());
  EXPECT_LT(BandChanges(session, before, session.Screen()), band / 20) << "Return closed the dialog";
}

TEST(TrackOutput, AReleaseOnTheSpotChoosesWhatTheTrackPlaysAndChangesNothing) {
  UserSession session;
  std::string why;
  if (!session.StartDisplay(&why)) GTEST_SKIP() << why;
  ASSERT_EQ("", StartOnOneTrackSong(session));
  ASSERT_FALSE(session.SaveAs("clean").empty()) << session.Errors();
  ASSERT_TRUE(session.WaitUntilSettled());
  const std::vector<uint32_t> before = session.Screen();
  const size_t band = size_t(kBandRight - kBandLeft) * size_t(kBandBottom - kBandTop);
  auto nothingShown = [&](const char* what) {
    ASSERT_TRUE(session.WaitUntilSettled());
    const std::vector<uint32_t> now = session.Screen();
    EXPECT_LT(BandChanges(session, before, now), band / 20) << what << " opened the track output dialog\n" << session.Errors();
    EXPECT_EQ(0u, BandChanges(session, before, now, kUnderRowLeft, kUnderRowTop, kUnderRowRight, kUnderRowBottom))
        << what << " left the pop-up open or changed the track list";
    if (HasFailure()) session.Key("Escape");
  };
  session.x().Click(kNameX, kFirstRowY);
  nothingShown("a quick click");
  // A press held until the pop-up is drawn over the list, released where it was pressed.
  bool opened = false;
  ASSERT_TRUE(session.x().PopUpDragTo(kNameX, kFirstRowY, [&](const std::vector<uint32_t>& shown,
                                                              const std::vector<uint32_t>& drawn, int*, int*) {
    opened = BandChanges(session, shown, drawn, kUnderRowLeft, kUnderRowTop, kUnderRowRight, kUnderRowBottom) > 0;
    return false;
  })) << "the pop-up did not open\n" << session.Errors();
  EXPECT_TRUE(opened) << "the pop-up opened elsewhere than under the row";
  nothingShown("a held press released on the spot");
  // A song left unchanged since its save quits without the question about changes.
  session.Key("q", {"Control_L"});
  EXPECT_EQ(0, session.program().Wait(kStepWait)) << "the song was changed\n" << session.Errors();
}

}  // namespace
}  // namespace acceptance
