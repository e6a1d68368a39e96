// ReWire's aux bus in the real program on a private X server: with the tests' own ReWire
// library (tests/plugins/rewire/fixture) in the shared ReWire folder of the first XDG data
// folder, Options > ReWire > Enable ReWire opens the library and its device, and the idle pass
// gives the song one more aux bus for the device's audio; choosing the item again closes the
// host, and the bus stays with the song.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/shell/program/program_session.h"
#include "tests/test_support.h"

namespace {

using namespace program_test;

// Where a first start draws them: the Options menu's title, its ReWire item and the submenu.
constexpr int kMenuBarY = 9, kOptionsX = 380, kOptionsItemX = 413, kReWireItemY = 415;
constexpr int kSubmenuX = 630;
constexpr size_t kMenuPixels = 2000, kBandPixels = 200;

// The aux busses the dump's instrument-window line counts; -1 without the line.
int AuxBusses(const std::string& dump) {
  std::vector<std::string> lines = DumpLines(dump, "instrumentwindow");
  if (lines.empty()) return -1;
  std::istringstream in(lines[0]);
  int part = 0, instruments = 0, aux = -1;
  in >> part >> instruments >> aux;
  return in ? aux : -1;
}

// Options > ReWire > Enable ReWire: the menu opened by a quick click (a press held on the title
// closes the menu at its release) until it is seen, the pointer on
// ReWire until its submenu is seen, along into it and a click on its first item. "" when each
// step came, else the one that did not.
std::string ChooseEnableReWire(XServer& x) {
  x.Settle();
  const int bandLeft = kSubmenuX - 70, bandRight = kSubmenuX + 70;
  std::vector<uint32_t> closed = x.Grab(kOptionsX - 10, kMenuBarY + 12, kOptionsX + 150, kReWireItemY);
  x.Click(kOptionsX, kMenuBarY);
  if (!x.WaitUntilChanged(kOptionsX - 10, kMenuBarY + 12, kOptionsX + 150, kReWireItemY, closed, kMenuPixels))
    return "no Options menu";
  x.Settle();
  std::vector<uint32_t> noSubmenu = x.Grab(bandLeft, kReWireItemY - 10, bandRight, kReWireItemY + 60);
  x.Wheel(kOptionsItemX, kReWireItemY, false, 0);
  if (!x.WaitUntilChanged(bandLeft, kReWireItemY - 10, bandRight, kReWireItemY + 60, noSubmenu, kBandPixels))
    return "no ReWire submenu";
  x.Settle();
  x.Wheel((kOptionsItemX + kSubmenuX) / 2, kReWireItemY, false, 0);
  x.Wheel(kSubmenuX, kReWireItemY, false, 0);
  x.Settle();
  x.Drag(kSubmenuX, kReWireItemY, kSubmenuX, kReWireItemY);
  x.Settle();
  return "";
}

TEST(ReWireBusProgram, EnablingReWireGivesTheSongAnAuxBusForTheDevice) {
  XServer x;
  std::string why;
  if (!x.Start(&why)) GTEST_SKIP() << why;
  zarin_test::TempFolder home;
  const std::string dumpFile = home.File("state.txt");
  std::map<std::string, std::string> env = SessionEnvironment(x, home, dumpFile);
  namespace fs = std::filesystem;
  fs::path share = home.File("share");
  fs::path bundle = share / "Propellerhead Software" / "ReWire" / "ReWire.bundle";
  fs::create_directories(bundle);
  fs::copy_file(fs::path(ZARIN_REWIRE_FIXTURES) / "rewire_fixture_full.so", bundle / "rewire.so");
  ASSERT_TRUE(zarin_test::WriteWholeFile((bundle / "Info").string(),
                                         "CFBundleExecutable = rewire.so\nCFBundleShortVersionString = 1.9.0\n"));
  env["XDG_DATA_DIRS"] = share.string();
  const std::string log = home.File("rewire.log");
  env["REWIRE_FIXTURE_LOG"] = log;
  Program program;
  ASSERT_TRUE(program.Start({}, env, home.File("errors.txt")));
  std::string dump = DumpUntil(program, dumpFile, [](const std::string& d) { return AuxBusses(d) >= 0; });
  const int before = AuxBusses(dump);
  ASSERT_TRUE(x.FindProgramWindow(kScreenWidth, kScreenHeight));
  ASSERT_GE(before, 0) << zarin_test::ReadWholeFile(home.File("errors.txt"));

  ASSERT_EQ("", ChooseEnableReWire(x));
  dump = DumpUntil(program, dumpFile, [&](const std::string& d) { return AuxBusses(d) == before + 1; });
  EXPECT_EQ(before + 1, AuxBusses(dump)) << "no aux bus for the ReWire device; the library heard: "
                                         << zarin_test::ReadWholeFile(log) << "\n"
                                         << zarin_test::ReadWholeFile(home.File("errors.txt"));
  ASSERT_EQ("", ChooseEnableReWire(x));  // off again: the host closes
  x.Settle();
  EXPECT_EQ(before + 1, AuxBusses(program.Dump(dumpFile))) << "the bus stays with the song";
  program.Terminate();
}

}  // namespace
