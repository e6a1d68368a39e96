// The ReWire menu as a user meets it (user_session.h): with a ReWire library in the shared
// ReWire folder of the first XDG data folder (the tests' own library, which writes what it is
// asked to a file), Options > ReWire > Enable ReWire opens it and its device, and the device is
// driven while the program idles; without the menu nothing is opened. The device's audio is
// heard on the program's outputs, frame for frame, also in a song without an audio track. The
// device's transport requests move the song.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <map>
#include <string>

#include "tests/acceptance/jack_audio_recorder.h"
#include "tests/acceptance/sound_checks.h"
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

// The tests' own ReWire library as the ReWire bundle in the shared ReWire folder of the first
// XDG data folder of the home; the program's environment for it, its log file named.
std::map<std::string, std::string> InstallReWireLibrary(UserSession& session, std::string* log) {
  fs::path share = session.home().File("share");
  fs::path bundle = share / "Propellerhead Software" / "ReWire" / "ReWire.bundle";
  fs::create_directories(bundle);
  fs::copy_file(std::string(ZARIN_REWIRE_FIXTURES) + "/rewire_fixture_full.so", bundle / "rewire.so");
  zarin_test::WriteWholeFile((bundle / "Info").string(),
                             "CFBundleExecutable = rewire.so\nCFBundleShortVersionString = 1.9.0\n");
  *log = session.home().File("rewire.log");
  return {{"XDG_DATA_DIRS", share.string()}, {"REWIRE_FIXTURE_LOG", *log}};
}

// Options > ReWire > Enable ReWire: the Options menu opened by a quick click (a press held on
// the title closes the menu at its release), the pointer on ReWire until its submenu shows,
// along into it and a click on its first item. "" when each step came, else the one that did
// not. The click opens the menu however late a loaded program takes it.
std::string ChooseEnableReWire(UserSession& session) {
  program_test::XServer& x = session.x();
  const std::vector<uint32_t> before = session.Screen();
  x.Click(kOptionsX, kMenuBarY);
  if (!WaitUntil([&] { return session.ChangedPixels(before) > kMenuPixels; })) return "the Options menu did not open";
  session.WaitUntilSettled();
  auto band = [&] { return x.Grab(kSubmenuBandLeft, kReWireItemY - 10, kSubmenuBandRight, kReWireItemY + 60); };
  const std::vector<uint32_t> without = band();
  x.Wheel(kOptionsItemX, kReWireItemY, false, 0);
  if (!WaitUntil([&] { return Differing(band(), without) > kBandPixels; })) return "no ReWire submenu";
  session.WaitUntilSettled();
  int submenuX = (kSubmenuBandLeft + kSubmenuBandRight) / 2;
  x.Wheel((kOptionsItemX + submenuX) / 2, kReWireItemY, false, 0);
  x.Wheel(submenuX, kReWireItemY, false, 0);
  session.WaitUntilSettled();
  x.Drag(submenuX, kReWireItemY, submenuX, kReWireItemY);  // Enable ReWire
  return "";
}

TEST(ReWireMenu, EnableReWireOpensTheLibraryAndDrivesItsDevice) {
  UserSession session;
  std::string why;
  if (!session.StartDisplay(&why)) GTEST_SKIP() << why;
  std::string log;
  std::map<std::string, std::string> env = InstallReWireLibrary(session, &log);
  ASSERT_TRUE(session.StartProgram({}, env));
  ASSERT_TRUE(session.WaitUntilWindowsShown()) << session.Errors();
  EXPECT_EQ("", ReadLog(log)) << "nothing opens ReWire before the user asks";
  ASSERT_EQ("", ChooseEnableReWire(session));
  ASSERT_TRUE(WaitUntil([&] { return ReadLog(log).find("drive") != std::string::npos; }))
      << "the library was asked: " << ReadLog(log) << "\n" << session.Errors();
  EXPECT_EQ(0u, ReadLog(log).find("open"));
}

// A MIDI file of one track, 16 bars of 4/4 long, with one note at its start.
std::string WriteSixteenBarSong(UserSession& session) {
  constexpr uint32_t kEnd = 96 * 4 * 16 - 0x60;  // 96 ticks a quarter; the note took 0x60
  return WriteOneTrackMidiFile(session, "sixteen.mid",
                               {0x00, 0x90, 60, 100, 0x60, 0x80, 60, 0, uint8_t(0x80 | (kEnd >> 7)),
                                uint8_t(kEnd & 0x7F), 0xFF, 0x2F, 0x00});
}

// The longest run of frames in which each frame rises over the one before by the same step
// (within float rounding): the device's ramp, as long as it arrived frame for frame.
size_t LongestRamp(const std::vector<float>& frames) {
  size_t best = 0, run = 0;
  for (size_t i = 2; i < frames.size(); ++i) {
    const float step = frames[i - 1] - frames[i - 2], next = frames[i] - frames[i - 1];
    run = step > 1e-7f && std::fabs(next - step) < 1e-7f ? run + 1 : 0;
    best = std::max(best, run);
  }
  return best;
}

// A MIDI file of one track, 16 bars of 4/4 long, with no note: a controller at its start.
std::string WriteSixteenSilentBars(UserSession& session) {
  return WriteOneTrackMidiFile(session, "silent.mid", {0x00, 0xB0, 7, 100, 0xB0, 0x00, 0xFF, 0x2F, 0x00});
}

// A song of MIDI only, no audio track and no plug-in instrument in it: with ReWire on, Play
// makes the device's ramp heard on the program's outputs, unbroken over several buffers.
TEST(ReWireMenu, TheDevicesAudioIsHeardInASongWithoutAudioTracks) {
  JackAudioRecorder recorder(30);
  if (!recorder.Open()) GTEST_SKIP() << "no JACK server runs";
  UserSession session;
  std::string why;
  if (!session.StartDisplay(&why)) GTEST_SKIP() << why;
  std::string log;
  std::map<std::string, std::string> env = InstallReWireLibrary(session, &log);
  ASSERT_TRUE(session.StartProgram({WriteSixteenSilentBars(session)}, env));
  ASSERT_TRUE(session.WaitUntilWindowsShown()) << session.Errors();
  ASSERT_TRUE(session.WaitUntilSettled());
  ASSERT_EQ("", ChooseEnableReWire(session));
  ASSERT_TRUE(recorder.ConnectToProgram(session.pid(), kStepWait))
      << "no active audio client of the program to listen to (" << recorder.Seen() << ")\n" << session.Errors();
  ASSERT_TRUE(WaitUntil([&] { return ReadLog(log).find("drive") != std::string::npos; })) << ReadLog(log);
  session.WaitUntilSettled();
  session.Key("space");
  ASSERT_TRUE(WaitUntil([&] { return HasSound(recorder.RawFrames(), 0.01f); }))
      << "the device is not heard; the library was asked: " << ReadLog(log) << "\n" << session.Errors();
  const size_t kRun = 8192;  // more than a buffer or two of any server
  EXPECT_TRUE(WaitUntil([&] { return LongestRamp(recorder.RawFrames()) >= kRun; }))
      << "the ramp did not arrive frame for frame: the longest run " << LongestRamp(recorder.RawFrames());
}

// The device asks to play from bar 3 of a song of 16 bars: the song moves there and plays to
// its end, which the device hears in its drives (play mode and position).
TEST(ReWireMenu, TheDevicesPlayRequestMovesTheSong) {
  UserSession session;
  std::string why;
  if (!session.StartDisplay(&why)) GTEST_SKIP() << why;
  std::string log;
  std::map<std::string, std::string> env = InstallReWireLibrary(session, &log);
  constexpr int32_t kBar3 = 2 * 4 * 15360;  // 4/4: four quarter notes of 15360 a bar
  env["REWIRE_FIXTURE_PLAY_AT"] = std::to_string(kBar3);
  ASSERT_TRUE(session.StartProgram({WriteSixteenBarSong(session)}, env));
  ASSERT_TRUE(session.WaitUntilWindowsShown()) << session.Errors();
  ASSERT_TRUE(session.WaitUntilSettled());
  ASSERT_EQ("", ChooseEnableReWire(session));
  // Playing from where the device asked: a drive in play mode at bar 3 or a little later.
  auto playsFromBar3 = [&] {
    std::istringstream lines(ReadLog(log));
    std::string line;
    while (std::getline(lines, line)) {
      unsigned mode = 0;
      int at = -1;
      if (std::sscanf(line.c_str(), "mode %u at %d", &mode, &at) == 2 && mode == 1 && at >= kBar3 && at < 2 * kBar3)
        return true;
    }
    return false;
  };
  ASSERT_TRUE(WaitUntil(playsFromBar3, 2 * kStepWait)) << "the device heard: " << ReadLog(log) << session.Errors();
  // The song ends at bar 17 and stops there: the device hears it stopped at that place.
  auto stoppedAtTheEnd = [&] {
    const std::string text = ReadLog(log);
    const size_t at = text.rfind("mode 0 at ");
    return at != std::string::npos && std::atoi(text.c_str() + at + 10) >= 16 * 4 * 15360;
  };
  EXPECT_TRUE(WaitUntil(stoppedAtTheEnd, 2 * kStepWait)) << "the device heard: " << ReadLog(log);
}

// Quit while the ReWire library refuses to close: the program says so and keeps running;
// once the library lets go, Quit ends the program.
TEST(ReWireMenu, ALibraryThatRefusesToCloseKeepsTheProgramRunningAtQuit) {
  UserSession session;
  std::string why;
  if (!session.StartDisplay(&why)) GTEST_SKIP() << why;
  std::string log;
  std::map<std::string, std::string> env = InstallReWireLibrary(session, &log);
  const std::string refuse = session.home().File("rewire-refuses");
  env["REWIRE_FIXTURE_REFUSE_CLOSE"] = refuse;
  ASSERT_TRUE(session.StartProgram({}, env));
  ASSERT_TRUE(session.WaitUntilWindowsShown()) << session.Errors();
  ASSERT_EQ("", ChooseEnableReWire(session));
  ASSERT_TRUE(WaitUntil([&] { return ReadLog(log).find("drive") != std::string::npos; }))
      << "the library was asked: " << ReadLog(log) << "\n" << session.Errors();
  ASSERT_TRUE(zarin_test::WriteWholeFile(refuse, "no"));
  session.WaitUntilSettled();
  const std::vector<uint32_t> before = session.Screen();
  session.Key("q", {"Control_L"});
  ASSERT_TRUE(session.WaitUntilDialogUp(before, 3 * kStepWait)) << "the refusal was not told\n" << session.Errors();
  EXPECT_TRUE(session.program().Alive()) << "the program quit with ReWire still open";
  session.Key("Return");
  session.WaitUntilSettled();
  EXPECT_TRUE(session.program().Alive());
  fs::remove(refuse);
  session.Key("q", {"Control_L"});
  EXPECT_EQ(0, session.program().Wait(3 * kStepWait)) << "Quit did not end the program once ReWire let go\n"
                                                      << session.Errors();
}

}  // namespace
}  // namespace acceptance
