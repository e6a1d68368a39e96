// The controller names and favourites dialog as a user meets it (Options > Controller Names…,
// where a first start draws the menu and the dialog): a click makes a controller a favourite
// or not, a double-click renames it in the small editor over the row; OK keeps both in the
// preferences file, Cancel drops them, and after a restart the dialog starts from what was
// kept.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/memory/mac_types.h"
#include "tests/acceptance/user_session.h"

namespace acceptance {
namespace {

constexpr int kControllerNamesY = 260;
// The list's rows (16 pixels, controller 0 at the top before it scrolls) and the scroll bar's
// down arrow.
constexpr int kRowX = 473, kFirstRowY = 132, kRowHeight = 16, kDownArrowX = 761, kDownArrowY = 397;

int RowY(int row) { return kFirstRowY + row * kRowHeight; }

bool OpenControllerNames(UserSession& session) {
  if (!session.WaitUntilSettled()) return false;
  std::vector<uint32_t> before = session.Screen();
  session.x().Drag(kOptionsX, kMenuBarY, kOptionsItemX, kControllerNamesY);
  return WaitUntil([&] { return session.ChangedPixels(before) > 20000; }) && session.WaitUntilSettled();
}

// A double-click on the row, the name typed into the editor that opens, Return.
bool Rename(UserSession& session, int row, const std::string& name) {
  std::vector<uint32_t> before = session.Screen();
  session.x().DoubleClick(kRowX, RowY(row));
  if (!session.WaitUntilDialogUp(before)) return false;
  session.Type(name);
  session.Key("Return");
  return session.WaitUntilSettled();
}

// The favourites kept in the preferences ('BMID' 200).
std::set<int> SavedFavourites(UserSession& session) {
  std::set<int> found;
  const std::string mask = PreferencesResource(session.home().path(), FourCC("BMID"), 200);
  for (int n = 0; n < 128 && size_t(n / 8) < mask.size(); ++n)
    if ((uint8_t(mask[size_t(n / 8)]) >> (n % 8)) & 1) found.insert(n);
  return found;
}

// Controller n's name kept in the preferences ('BMID' 500: a count, then the names).
std::string SavedName(UserSession& session, int n) {
  const std::string list = PreferencesResource(session.home().path(), FourCC("BMID"), 500);
  if (list.size() < 2) return "";
  const int count = (uint8_t(list[0]) << 8) | uint8_t(list[1]);
  size_t at = 2;
  for (int k = 0; k < count && at < list.size(); ++k) {
    const size_t length = uint8_t(list[at]);
    if (at + 1 + length > list.size()) return "";
    if (k == n) return list.substr(at + 1, length);
    at += 1 + length;
  }
  return "";
}

void Quit(UserSession& session) {
  ASSERT_TRUE(session.WaitUntilSettled());
  session.Key("q", {"Control_L"});
  ASSERT_EQ(0, session.program().Wait(kStepWait)) << session.Errors();
}

TEST(ControllerNames, FavouritesAndNamesAreKeptInThePreferences) {
  UserSession session;
  std::string why;
  if (!session.StartDisplay(&why)) GTEST_SKIP() << why;
  ASSERT_TRUE(session.StartProgram({}));
  ASSERT_TRUE(OpenControllerNames(session)) << "no controller names dialog\n" << session.Errors();
  session.x().Click(kRowX, RowY(7));
  ASSERT_TRUE(Rename(session, 2, "Breath")) << "no name editor\n" << session.Errors();
  session.Key("Return");  // OK
  ASSERT_TRUE(session.WaitUntilSettled());
  EXPECT_EQ((std::set<int>{2, 7}), SavedFavourites(session));
  EXPECT_EQ("Breath", SavedName(session, 2));

  // Cancel drops a favourite and a name given since.
  ASSERT_TRUE(OpenControllerNames(session));
  session.x().Click(kRowX, RowY(9));
  ASSERT_TRUE(Rename(session, 3, "Gone"));
  session.Key("Escape");
  ASSERT_TRUE(session.WaitUntilSettled());
  ASSERT_NO_FATAL_FAILURE(Quit(session));
  EXPECT_EQ((std::set<int>{2, 7}), SavedFavourites(session));
  EXPECT_EQ("", SavedName(session, 3));

  // After a restart the dialog starts from what was kept: 7 clicked is no favourite any more;
  // scrolled down a row, the top row is controller 1.
  ASSERT_TRUE(session.StartProgram({}));
  ASSERT_TRUE(OpenControllerNames(session));
  session.x().Click(kRowX, RowY(7));
  session.x().Click(kDownArrowX, kDownArrowY);
  session.x().Click(kRowX, RowY(0));
  session.Key("Return");
  ASSERT_NO_FATAL_FAILURE(Quit(session));
  EXPECT_EQ((std::set<int>{1, 2}), SavedFavourites(session));
  EXPECT_EQ("Breath", SavedName(session, 2));
}

}  // namespace
}  // namespace acceptance
