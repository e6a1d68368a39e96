// Pop-up menus open at the press that opens them, as a user meets them: a first start with no
// file, the mixer (Window > Mixer) where a first start places it, and a press held on its header's
// track name, which opens the pop-up of the channels the mixer can show. What the press drew
// is read from the screen: the pop-up lies at the press, its first (current) item under it.
#include <gtest/gtest.h>

#include <vector>

#include "tests/acceptance/user_session.h"

namespace acceptance {
namespace {

// Where a first start draws the mixer's header: its track name's left end.
constexpr int kMixerNameX = 120, kMixerNameY = 407;
constexpr int kDesktopX = 1200, kDesktopY = 780;  // no window there: a release chooses nothing
constexpr int kNear = 40;                          // the pop-up's frame and first item's inset

TEST(PopUpPlacement, TheMixersChannelPopUpOpensAtThePress) {
  UserSession session;
  std::string why;
  if (!session.StartDisplay(&why)) GTEST_SKIP() << why;
  ASSERT_TRUE(session.StartProgram({}));
  ASSERT_TRUE(session.WaitUntilWindowsShown()) << session.Errors();
  ASSERT_TRUE(session.WaitUntilSettled());
  const std::vector<uint32_t> before = session.Screen();
  ASSERT_TRUE(OpenMixer(session)) << "Window > Mixer" << session.Errors();
  ASSERT_TRUE(WaitUntil([&] { return session.ChangedPixels(before) > 2000; })) << "no mixer\n" << session.Errors();
  ASSERT_TRUE(session.WaitUntilSettled());
  const int width = session.x().windowWidth();
  Box drawn;
  ASSERT_TRUE(session.x().PopUpDragTo(kMixerNameX, kMixerNameY,
                                      [&](const std::vector<uint32_t>& pressed, const std::vector<uint32_t>& shown,
                                          int* toX, int* toY) {
                                        drawn = ChangedBox(pressed, shown, width);
                                        *toX = kDesktopX;
                                        *toY = kDesktopY;
                                        return true;
                                      }))
      << "no pop-up\n" << session.Errors();
  EXPECT_LE(drawn.left, kMixerNameX);
  EXPECT_LE(drawn.top, kMixerNameY);
  EXPECT_GE(drawn.right, kMixerNameX);
  EXPECT_GE(drawn.bottom, kMixerNameY);
  EXPECT_GE(drawn.left, kMixerNameX - kNear) << "the pop-up opened left of the press";
  EXPECT_GE(drawn.top, kMixerNameY - kNear) << "the pop-up opened above the press";
}

}  // namespace
}  // namespace acceptance
