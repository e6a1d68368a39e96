// The drum set manager as a user meets it (Options > Device Sets…, where a first start draws
// the menu; the dialog where it opens: its left edge centred across the screen, its top where
// its resource places it): Duplicate… asks a name in the small editor over the button, the
// name is typed and Return takes it, OK ends the dialog. The preferences file (read with the
// resource code) then holds a drum set of that name whose note names are those of the set the
// dialog showed, the shipped "Standard Kit".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/memory/mac_types.h"
#include "tests/acceptance/user_session.h"

namespace acceptance {
namespace {

constexpr int kDeviceSetsY = 243;
// DLOG 537 (460 x 430) on the 1240-pixel-wide screen, and its buttons.
constexpr int kDialogLeft = (1240 - 460) / 2, kDialogTop = 60;
constexpr int kDuplicateX = kDialogLeft + 137, kDuplicateY = kDialogTop + 382;
constexpr int kOkX = kDialogLeft + 408, kOkY = kDialogTop + 410;

TEST(DrumSetManager, DuplicateKeepsACopyOfTheShownSetUnderTheTypedName) {
  UserSession session;
  std::string why;
  if (!session.StartDisplay(&why)) GTEST_SKIP() << why;
  ASSERT_TRUE(session.StartProgram({}));
  ASSERT_TRUE(session.WaitUntilSettled());
  std::vector<uint32_t> before = session.Screen();
  session.x().Drag(kOptionsX, kMenuBarY, kOptionsItemX, kDeviceSetsY);
  ASSERT_TRUE(WaitUntil([&] { return session.ChangedPixels(before) > 20000; }) && session.WaitUntilSettled())
      << "no drum set manager\n" << session.Errors();
  before = session.Screen();
  session.x().Click(kDuplicateX, kDuplicateY);
  ASSERT_TRUE(session.WaitUntilDialogUp(before)) << "no name editor\n" << session.Errors();
  session.Key("a", {"Control_L"});
  session.Type("Studio");
  session.Key("Return");
  ASSERT_TRUE(session.WaitUntilSettled());
  session.x().Click(kOkX, kOkY);
  ASSERT_TRUE(session.WaitUntilSettled());
  const std::string shipped = PreferencesResource(session.home().path(), FourCC("DSET"), 0, "Standard Kit");
  const std::string copy = PreferencesResource(session.home().path(), FourCC("DSET"), 0, "Studio");
  ASSERT_GE(shipped.size(), 134u);
  EXPECT_EQ(shipped, copy) << session.Errors();
}

}  // namespace
}  // namespace acceptance
