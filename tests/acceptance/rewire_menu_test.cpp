// The ReWire menu as a user meets it (user_session.h): with a ReWire library in the shared
// ReWire folder of the first XDG data folder (the tests' own library, which writes what it is
// asked to a file), Options > ReWire > Enable ReWire opens it and its device, and the device is
// driven while the program idles; without the menu nothing is opened.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/acceptance/user_session.h"
#include "tests/test_support.h"

namespace acceptance {
namespace {

namespace fs = std::filesystem;

// Where a first start draws them: the Options menu's ReWire item and its submenu's first item.
constexpr int kReWireItemY = 415;
constexpr int kSubmenuBandLeft = 560, kSubmenuBandRight = 700;  // inside the submenu, right of the Options menu
constexpr size_t kMenuPixels = 2000, kBandPixels = 200;

std::string ReadLog(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(ReWireMenu, EnableReWireOpensTheLibraryAndDrivesItsDevice) {
  UserSession session;
  std::string why;
  if (!session.StartDisplay(&why)) GTEST_SKIP() << why;
  fs::path share = session.home().File("share");
  fs::path bundle = share / "Propellerhead Software" / "ReWire" / "ReWire.bundle";
  fs::create_directories(bundle);
  fs::copy_file(std::string(ZARIN_REWIRE_FIXTURES) + "/rewire_fixture_full.so", bundle / "rewire.so");
  ASSERT_TRUE(zarin_test::WriteWholeFile((bundle / "Info").string(),
                                         "CFBundleExecutable = rewire.so\nCFBundleShortVersionString = 1.9.0\n"));
  std::string log = session.home().File("rewire.log");
  ASSERT_TRUE(session.StartProgram({}, {{"XDG_DATA_DIRS", share.string()}, {"REWIRE_FIXTURE_LOG", log}}));
  ASSERT_TRUE(session.WaitUntilWindowsShown()) << session.Errors();
  EXPECT_EQ("", ReadLog(log)) << "nothing opens ReWire before the user asks";

  program_test::XServer& x = session.x();
  const std::vector<uint32_t> before = session.Screen();
  x.Drag(kOptionsX, kMenuBarY, kOptionsX, kMenuBarY);
  ASSERT_TRUE(WaitUntil([&] { return session.ChangedPixels(before) > kMenuPixels; })) << "the Options menu did not open";
  session.WaitUntilSettled();
  auto band = [&] { return x.Grab(kSubmenuBandLeft, kReWireItemY - 10, kSubmenuBandRight, kReWireItemY + 60); };
  const std::vector<uint32_t> without = band();
  x.Wheel(kOptionsItemX, kReWireItemY, false, 0);
  ASSERT_TRUE(WaitUntil([&] { return Differing(band(), without) > kBandPixels; })) << "no ReWire submenu";
  session.WaitUntilSettled();
  int submenuX = (kSubmenuBandLeft + kSubmenuBandRight) / 2;
  x.Wheel((kOptionsItemX + submenuX) / 2, kReWireItemY, false, 0);
  x.Wheel(submenuX, kReWireItemY, false, 0);
  session.WaitUntilSettled();
  x.Drag(submenuX, kReWireItemY, submenuX, kReWireItemY);  // Enable ReWire
  ASSERT_TRUE(WaitUntil([&] { return ReadLog(log).find("drive") != std::string::npos; }))
      << "the library was asked: " << ReadLog(log) << "\n" << session.Errors();
  EXPECT_EQ(0u, ReadLog(log).find("open"));
}

}  // namespace
}  // namespace acceptance
