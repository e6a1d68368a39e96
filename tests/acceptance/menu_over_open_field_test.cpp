// A menu item chosen with the mouse while a number field is being typed: the counter's bar
// field of the info panel (where a first start places it) clicked open and a number typed,
// then an item of the menu bar chosen with the pointer. Edit's text items act on the open
// field (Copy puts the typed number on the desktop's clipboard, read as another program reads
// it); any other item ends the typing first and then runs (File > Quit ends the program).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/acceptance/desktop_clipboard.h"
#include "tests/acceptance/info_panel.h"
#include "tests/acceptance/user_session.h"

namespace acceptance {
namespace {

// Where a first start draws them: the titles of File and Edit, their items' column, File's
// Quit and Edit's Copy.
constexpr int kFileX = 85, kEditX = 129, kItemX = 160;
constexpr int kQuitY = 412, kCopyY = 106;
constexpr size_t kMenuPixels = 2000;

class MenuOverOpenField : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    if (!session.StartDisplay(&why)) GTEST_SKIP() << why;
    ASSERT_TRUE(session.StartProgram({}));
    ASSERT_TRUE(session.WaitUntilWindowsShown()) << session.Errors();
  }
  // The menu opened by a click on its title, then the item at y clicked; "" or what failed.
  std::string ChooseWithMouse(int titleX, int itemY) {
    const std::vector<uint32_t> before = session.Screen();
    session.x().Click(titleX, kMenuBarY);
    if (!WaitUntil([&] { return session.ChangedPixels(before) > kMenuPixels; })) return "the menu did not open";
    if (!session.WaitUntilSettled()) return "the program did not settle with the menu open";
    session.x().Click(kItemX, itemY);
    return "";
  }
  UserSession session;
};

TEST_F(MenuOverOpenField, EditsTextItemsActOnTheTypedNumber) {
  ASSERT_TRUE(TypeIntoBarField(session, "5")) << "the counter's bar field did not open\n" << session.Errors();
  const std::string failed = ChooseWithMouse(kEditX, kCopyY);
  ASSERT_EQ(failed, "") << session.Errors();
  std::string copied, why;
  EXPECT_TRUE(ReadDesktopClipboard(session.x().name(), "UTF8_STRING", &copied, kStepWait, &why))
      << "Edit > Copy chosen with the mouse put nothing on the clipboard: " << why;
  EXPECT_EQ(copied, "5");
}

TEST_F(MenuOverOpenField, AnyOtherItemEndsTheTypingAndRuns) {
  ASSERT_TRUE(TypeIntoBarField(session, "3")) << "the counter's bar field did not open\n" << session.Errors();
  const std::string failed = ChooseWithMouse(kFileX, kQuitY);
  ASSERT_EQ(failed, "") << session.Errors();
  EXPECT_EQ(session.program().Wait(kStepWait), 0) << "File > Quit chosen with the mouse did not end the program\n"
                                                   << session.Errors();
}

}  // namespace
}  // namespace acceptance
