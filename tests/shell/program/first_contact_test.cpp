// What a new user meets in the zarin program on a private X server: the Control key is the
// command key, in menus and in text fields; File > Open of a second MIDI file shows its
// tracks at once in a new workspace, and a file dropped beside it lists both songs; resizing
// the program's window keeps every window on it, and so does Tools > Reset Window Positions;
// the about texts can be read, a key closes the about window and a click on one of its links
// opens that page alone; a quit request (SIGTERM) while an alert is up ends the alert and
// quits in order. Without a sound device anyone hears, the start says so once in an alert
// and goes on; with a JACK server it says nothing.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <sstream>

#include "tests/platform/coremidi/jack_test_support.h"
#include "tests/shell/program/event_list_view.h"
#include "tests/shell/program/program_session.h"
#include "tests/shell/program/xdnd_drag_source.h"
#include "tests/test_support.h"

namespace {

using namespace program_test;

// Each case: an X server, a home folder for the program's settings, its state dump.
class FirstContact : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    if (!x.Start(&why)) GTEST_SKIP() << why;
    env = SessionEnvironment(x, home, dumpFile);
  }
  std::string Errors() { return zarin_test::ReadWholeFile(home.File("errors.txt")); }
  bool Start(const std::vector<std::string>& args) { return program.Start(args, env, home.File("errors.txt")); }
  template <typename Pred>
  std::string Until(Pred pred, double seconds = kProgramWait) {
    return DumpUntil(program, dumpFile, pred, seconds);
  }
  XServer x;
  zarin_test::TempFolder home;
  std::string dumpFile = home.File("state.txt");
  std::map<std::string, std::string> env;
  Program program;
};

constexpr int kRowHeight = 16, kSongListTop = 44, kTrackListTop = 31;

// The pixels of the first rows of a window's list (empty when the window is not shown).
std::vector<uint32_t> ListRows(XServer& x, const std::string& dump, int kind, int listTop, int rows) {
  WindowLine w = WindowOfKind(dump, kind);
  if (!w.visible) return {};
  int top = w.top + listTop;
  return x.Grab(w.left, top, std::min(w.right, w.left + 200), top + rows * kRowHeight);
}

// How many pixels of a list row are not its white background.
int InkedPixels(const std::vector<uint32_t>& pixels) {
  return int(std::count_if(pixels.begin(), pixels.end(), [](uint32_t p) { return p != 0xFFFFFF; }));
}

// File > Open (Control-O) of a second MIDI file starts a new workspace, as File > New does:
// the track window shows the new song's tracks at once and the song list lists it alone in
// the first slot; a MIDI file dropped on the main editor then goes into the second slot, and
// the list lists both songs. Control-S saves, Control-Q quits.
TEST_F(FirstContact, OpenShowsTheNewSongAndTheControlKeyIsTheCommandKey) {
  std::string saved = home.File("Opened Song.msd");
  ASSERT_TRUE(Start({zarin_test::FixturePath("smf/format2.mid")}));
  ASSERT_TRUE(x.FindProgramWindow(kScreenWidth, kScreenHeight));
  x.Chord({"Control_L"}, "2");  // Window > Song List
  std::string dump = Until([](const std::string& d) { return WindowOfKind(d, kSongListKind).visible; });
  ASSERT_TRUE(HasLine(dump, "track", "Pattern")) << dump << Errors();
  std::vector<uint32_t> songsBefore = ListRows(x, dump, kSongListKind, kSongListTop, 2);
  ASSERT_FALSE(songsBefore.empty()) << dump;
  std::vector<uint32_t> tracksBefore = ListRows(x, dump, kTrackWindowKind, kTrackListTop, 2);
  EXPECT_GT(InkedPixels(tracksBefore), 0) << "the track window lists the first song's tracks";

  x.Chord({"Control_L"}, "o");
  const std::vector<uint32_t> asking = ProgramScreen(x);
  x.Chord({}, "d");  // the imported song is not saved
  ASSERT_TRUE(WaitUntilDialogUp(x, asking)) << "no Open dialog\n" << Errors();
  ASSERT_TRUE(TypeIntoFileDialog(x, zarin_test::FixturePath("smf/tempo_track_notes.mid"), false)) << Errors();
  dump = Until([](const std::string& d) { return HasLine(d, "track", "Bass"); });
  ASSERT_TRUE(HasLine(dump, "track", "Bass")) << dump << Errors();
  EXPECT_EQ(DumpLines(dump, "songs"), std::vector<std::string>{"1"}) << "the first file's song is gone with its workspace";
  EXPECT_FALSE(HasLine(dump, "track", "Pattern")) << dump;
  EXPECT_TRUE(ScreenUntil([&] { return ListRows(x, dump, kTrackWindowKind, kTrackListTop, 2) != tracksBefore; }))
      << "the new song's tracks show";
  x.Chord({"Control_L"}, "2");
  dump = Until([](const std::string& d) { return WindowOfKind(d, kSongListKind).visible; });
  // The song list redraws on its next update: until its first slot changes.
  size_t half = songsBefore.size() / 2;
  std::vector<uint32_t> songsAfter;
  ScreenUntil([&] {
    songsAfter = ListRows(x, dump, kSongListKind, kSongListTop, 2);
    return songsAfter.size() == songsBefore.size() &&
           !std::equal(songsAfter.begin(), songsAfter.begin() + long(half), songsBefore.begin());
  });
  ASSERT_EQ(songsAfter.size(), songsBefore.size()) << dump;
  EXPECT_GT(InkedPixels({songsAfter.begin(), songsAfter.begin() + long(half)}), 0) << "the new song is listed";
  EXPECT_NE(std::vector<uint32_t>(songsAfter.begin(), songsAfter.begin() + long(half)),
            std::vector<uint32_t>(songsBefore.begin(), songsBefore.begin() + long(half)))
      << "the first slot now lists the new song";
  EXPECT_EQ(std::vector<uint32_t>(songsAfter.begin() + long(half), songsAfter.end()),
            std::vector<uint32_t>(songsBefore.begin() + long(half), songsBefore.end()))
      << "the second slot stays empty";

  UncoveredPoint at = PointOnlyIn(dump, kMainEditorKind);
  ASSERT_GE(at.h, 0) << dump;
  std::string why;
  ASSERT_TRUE(DropFilesWithXdnd(x.name(), x.originX() + at.h, x.originY() + at.v,
                                {zarin_test::FixturePath("smf/format2.mid")}, kProgramWait, &why))
      << why;
  dump = Until([](const std::string& d) { return HasLine(d, "track", "Pattern"); });
  ASSERT_TRUE(HasLine(dump, "track", "Pattern")) << dump << Errors();
  EXPECT_EQ(DumpLines(dump, "songs"), std::vector<std::string>{"2"});
  x.Chord({"Control_L"}, "2");
  dump = Until([](const std::string& d) { return WindowOfKind(d, kSongListKind).visible; });
  const std::vector<uint32_t> opened = songsAfter;
  ScreenUntil([&] {
    songsAfter = ListRows(x, dump, kSongListKind, kSongListTop, 2);
    return songsAfter.size() == opened.size() &&
           !std::equal(songsAfter.begin() + long(half), songsAfter.end(), opened.begin() + long(half));
  });
  ASSERT_EQ(songsAfter.size(), opened.size()) << dump;
  EXPECT_GT(InkedPixels({songsAfter.begin(), songsAfter.begin() + long(half)}), 0) << "the opened song is listed";
  EXPECT_GT(InkedPixels({songsAfter.begin() + long(half), songsAfter.end()}), 0) << "the dropped song is listed";

  ASSERT_TRUE(AnswerFileDialog(x, {"Control_L"}, "s", saved)) << Errors();
  dump = Until([](const std::string& d) { return HasLine(d, "document", "Opened Song"); });
  EXPECT_FALSE(zarin_test::ReadWholeFile(saved).empty()) << dump;
  x.Chord({"Control_L"}, "q");
  EXPECT_EQ(program.Wait(kProgramWait), 0) << Errors();
}

// The file's modification time in nanoseconds (0 when it is not there).
int64_t ModificationTime(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return 0;
  return int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

// A song opened from a MIDI file, saved, and opened again (twice): the track window and the
// editor come back where and as large as they were.
TEST_F(FirstContact, ASavedSongReopensWithItsWindowsAsTheyWere) {
  const std::string saved = home.File("Kept.msd");
  ASSERT_TRUE(Start({zarin_test::FixturePath("smf/tempo_track_notes.mid")}));
  auto shown = [](const std::string& d) {
    return WindowOfKind(d, kTrackWindowKind).visible && HasLine(d, "track", "Bass");
  };
  std::string dump = Until(shown);
  ASSERT_TRUE(shown(dump)) << dump << Errors();
  const WindowLine tracks = WindowOfKind(dump, kTrackWindowKind), editor = WindowOfKind(dump, 4);
  ASSERT_TRUE(x.FindProgramWindow(kScreenWidth, kScreenHeight));
  ASSERT_TRUE(AnswerFileDialog(x, {"Control_L"}, "s", saved)) << Errors();
  dump = Until([](const std::string& d) { return HasLine(d, "document", "Kept"); });
  ASSERT_TRUE(HasLine(dump, "document", "Kept")) << dump << Errors();
  x.Chord({"Control_L"}, "q");
  ASSERT_EQ(program.Wait(kProgramWait), 0) << Errors();
  for (int round = 1; round <= 2; ++round) {
    std::remove(dumpFile.c_str());
    ASSERT_TRUE(Start({saved}));
    dump = Until(shown);
    ASSERT_TRUE(shown(dump)) << dump << Errors();
    for (const auto& [kind, before] : {std::pair{kTrackWindowKind, tracks}, std::pair{4, editor}}) {
      const WindowLine after = WindowOfKind(dump, kind);
      EXPECT_EQ(std::vector<int>({before.visible, before.left, before.top, before.right, before.bottom}),
                std::vector<int>({after.visible, after.left, after.top, after.right, after.bottom}))
          << "window kind " << kind << " after opening the saved song " << round << " time(s)\n" << dump;
    }
    ASSERT_TRUE(x.FindProgramWindow(kScreenWidth, kScreenHeight));
    const int64_t written = ModificationTime(saved);
    x.Chord({"Control_L"}, "s");  // saved again over itself
    ASSERT_TRUE(ScreenUntil([&] { return ModificationTime(saved) != written; })) << "saved again";
    x.Chord({"Control_L"}, "q");
    ASSERT_EQ(program.Wait(kProgramWait), 0) << Errors();
  }
}

// The instrument count of the dump's instrument-window line (-1 without it) and the channel of
// each shown strip, in strip order.
int InstrumentCount(const std::string& dump) {
  std::vector<std::string> lines = DumpLines(dump, "instrumentwindow");
  std::istringstream in(lines.empty() ? "" : lines[0]);
  int part = 0, count = -1;
  in >> part >> count;
  return in ? count : -1;
}
// The channel of each shown strip, by the strip's table index.
std::map<int, int> StripChannels(const std::string& dump) {
  std::map<int, int> channels;
  for (const std::string& line : DumpLines(dump, "strip")) {
    std::istringstream in(line);
    int index = 0, volume = 0, pan = 0, flags = 0, options = 0, channel = -1;
    if (in >> index >> volume >> pan >> flags >> options >> channel) channels[index] = channel;
  }
  return channels;
}

// A first start, in a home without settings, makes four instruments on the first four
// channels of the default output; the next start takes the instruments it kept and makes none.
TEST_F(FirstContact, AFirstStartMakesFourInstrumentsAndTheNextKeepsThem) {
  constexpr int kInstrumentWindowKind = 6;
  ASSERT_TRUE(Start({}));
  ASSERT_TRUE(x.FindProgramWindow(kScreenWidth, kScreenHeight));
  x.Chord({"Control_L"}, "6");  // Window > Instruments
  std::string dump = Until([](const std::string& d) {
    return WindowOfKind(d, kInstrumentWindowKind).visible && InstrumentCount(d) >= 4 && StripChannels(d).count(0);
  });
  EXPECT_EQ(InstrumentCount(dump), 4) << dump << Errors();
  // The window is wide enough for the four instruments' strips beside the busses and the master.
  int shown = 0;
  for (const auto& [index, channel] : StripChannels(dump)) {
    if (index >= 4) continue;
    EXPECT_EQ(index, channel) << "instrument " << index << "'s channel\n" << dump;
    ++shown;
  }
  EXPECT_EQ(shown, 4) << dump;
  x.Chord({"Control_L"}, "q");
  ASSERT_EQ(program.Wait(kProgramWait), 0) << Errors();

  ASSERT_TRUE(Start({}));
  dump = Until([](const std::string& d) { return InstrumentCount(d) >= 0 && WindowOfKind(d, 4).visible; });
  EXPECT_EQ(InstrumentCount(dump), 4) << "the kept instruments, no second set\n" << dump << Errors();
  program.Terminate();
}

// In a text field Control-A selects all: what is typed next replaces it. The open dialog's
// field then names the file to open.
TEST_F(FirstContact, ControlASelectsAllInATextField) {
  mkdir(home.File("docs").c_str(), 0755);
  zarin_test::WriteWholeFile(home.File("docs/tune.mid"),
                             zarin_test::ReadWholeFile(zarin_test::FixturePath("smf/tempo_track_notes.mid")));
  env["HOME"] = home.File("docs");
  ASSERT_TRUE(Start({}));
  ASSERT_TRUE(x.FindProgramWindow(kScreenWidth, kScreenHeight));
  x.Chord({"Control_L"}, "o");
  for (const char* key : {"x", "y", "z"}) x.Chord({}, key);
  x.Chord({"Control_L"}, "a");
  for (const char* key : {"t", "u", "n", "e", "period", "m", "i", "d"}) x.Chord({}, key);
  x.Chord({}, "Return");
  std::string dump = Until([](const std::string& d) { return HasLine(d, "track", "Bass"); });
  EXPECT_TRUE(HasLine(dump, "track", "Bass")) << dump << Errors();
  program.Terminate();
}

// Without a size asked for, the program's screen is the default cut to what the desktop (the
// X server's 1280 x 800 screen) leaves for a window with its frame.
TEST_F(FirstContact, TheProgramWindowFitsTheDesktop) {
  env.erase("ZARIN_SCREEN");
  ASSERT_TRUE(Start({}));
  std::string dump = Until([](const std::string& d) { return !DumpLines(d, "screen").empty(); });
  std::istringstream in(DumpLines(dump, "screen").empty() ? "" : DumpLines(dump, "screen")[0]);
  int width = 0, height = 0;
  ASSERT_TRUE(in >> width >> height) << dump;
  EXPECT_LT(width, 1280);
  EXPECT_LT(height, 800);
  EXPECT_GE(height, 700);
  program.Terminate();
}

// The program's window made smaller and then larger, as a user drags its corner: the screen
// follows, and every window stays on it (cut to it when larger).
TEST_F(FirstContact, ResizingTheProgramWindowKeepsEveryWindowOnTheScreen) {
  ASSERT_TRUE(Start({zarin_test::FixturePath("smf/format2.mid")}));
  ASSERT_TRUE(x.FindProgramWindow(kScreenWidth, kScreenHeight));
  x.Chord({"Control_L"}, "2");  // the song list too
  std::string dump = Until([](const std::string& d) { return WindowOfKind(d, kSongListKind).visible; });
  ASSERT_EQ(DumpLines(dump, "screen"), std::vector<std::string>{"1024 700"}) << dump;
  const struct {
    int width, height;
  } sizes[] = {{640, 420}, {1100, 760}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(size.width);
    std::string expect = std::to_string(size.width) + " " + std::to_string(size.height);
    x.ResizeProgramWindow(size.width, size.height);
    dump = Until([&](const std::string& d) { return DumpLines(d, "screen") == std::vector<std::string>{expect}; }, 5);
    ASSERT_EQ(DumpLines(dump, "screen"), std::vector<std::string>{expect}) << dump;
    int visible = 0;
    for (const WindowLine& w : Windows(dump)) {
      if (!w.visible) continue;
      ++visible;
      EXPECT_GE(w.left, 0) << w.kind;
      EXPECT_GE(w.top, 20) << w.kind << ": below the menu bar";
      EXPECT_LE(w.right, size.width) << w.kind;
      EXPECT_LE(w.bottom, size.height) << w.kind;
    }
    EXPECT_GE(visible, 3) << dump;
  }
  program.Terminate();
}

// Pixels dark enough for text meant to be read (grey, dimmed text is not).
int DarkPixels(const std::vector<uint32_t>& pixels) {
  return int(std::count_if(pixels.begin(), pixels.end(), [](uint32_t p) {
    return ((p >> 16) & 0xFF) < 0x50 && ((p >> 8) & 0xFF) < 0x50 && (p & 0xFF) < 0x50;
  }));
}

// The info panel at start: drawn (its picture, read-outs and texts, not a flat grey box) and
// clear of the track window.
TEST_F(FirstContact, TheInfoPanelIsDrawnAndClearOfTheTrackWindow) {
  ASSERT_TRUE(Start({}));
  ASSERT_TRUE(x.FindProgramWindow(kScreenWidth, kScreenHeight));
  std::string dump = Until([](const std::string& d) {
    return WindowOfKind(d, kInfoPanelKind).visible && WindowOfKind(d, kTrackWindowKind).visible;
  });
  WindowLine panel = WindowOfKind(dump, kInfoPanelKind);
  ASSERT_TRUE(panel.visible && WindowOfKind(dump, kTrackWindowKind).visible) << dump;
  for (int kind : {kTrackWindowKind, kMainEditorKind}) {
    WindowLine w = WindowOfKind(dump, kind);
    if (!w.visible) continue;
    EXPECT_FALSE(panel.left < w.right && w.left < panel.right && panel.top < w.bottom && w.top < panel.bottom)
        << "the panel covers window kind " << kind << ": " << dump;
  }
  std::vector<uint32_t> pixels;
  ScreenUntil([&] {
    pixels = x.Grab(panel.left, panel.top, panel.right, panel.bottom);
    return std::set<uint32_t>(pixels.begin(), pixels.end()).size() > 3 && DarkPixels(pixels) > 100;
  }, 6);
  EXPECT_GT(std::set<uint32_t>(pixels.begin(), pixels.end()).size(), 3u) << "not one flat colour";
  EXPECT_GT(DarkPixels(pixels), 100) << "texts and read-outs";
  program.Terminate();
}

// Zarin > About Zarin: its texts are drawn in full contrast.
TEST_F(FirstContact, TheAboutTextsCanBeRead) {
  ASSERT_TRUE(Start({}));
  ASSERT_TRUE(x.FindProgramWindow(kScreenWidth, kScreenHeight));
  std::string dump = Until([](const std::string& d) { return !d.empty(); });
  std::vector<int> file = Rectangle(dump, "menu 428 ");
  ASSERT_EQ(file.size(), 4u) << dump;
  const int left = kScreenWidth / 2 - 180, top = kScreenHeight / 2 - 90;
  std::vector<uint32_t> before = x.Grab(left, top, left + 360, top + 150);
  int zarinX = file[0] - 25, titleY = (file[1] + file[3]) / 2;
  x.Drag(zarinX, titleY, zarinX + 40, file[3] + 10);  // the first item: About Zarin
  // Pixels that turned dark: the about window's text, whatever of the windows behind was dark.
  std::vector<uint32_t> turned;
  ScreenUntil([&] {
    std::vector<uint32_t> after = x.Grab(left, top, left + 360, top + 150);
    turned.clear();
    for (size_t k = 0; k < after.size() && k < before.size(); ++k)
      if (DarkPixels({after[k]}) && !DarkPixels({before[k]})) turned.push_back(after[k]);
    return turned.size() > 200;
  });
  EXPECT_GT(int(turned.size()), 200) << "dark text where the about window shows";
  program.Terminate();
}

// The about window's dark pixels that were not dark in before (the region of the first test).
size_t AboutTextPixels(XServer& x, const std::vector<uint32_t>& before) {
  const int left = kScreenWidth / 2 - 180, top = kScreenHeight / 2 - 90;
  std::vector<uint32_t> after = x.Grab(left, top, left + 360, top + 150);
  size_t turned = 0;
  for (size_t k = 0; k < after.size() && k < before.size(); ++k)
    if (DarkPixels({after[k]}) && !DarkPixels({before[k]})) ++turned;
  return turned;
}

// About Zarin: a key closes the window and opens nothing; a click on its second link ("Check
// for updates") opens that page, and only that one, with the desktop's opener (an xdg-open of
// the test's own that notes what it was given).
TEST_F(FirstContact, AKeyClosesTheAboutWindowAndAClickOnALinkOpensThatPageAlone) {
  const std::string bin = home.File("bin"), noted = home.File("opened.txt");
  ASSERT_EQ(0, mkdir(bin.c_str(), 0755));
  ASSERT_TRUE(zarin_test::WriteWholeFile(bin + "/xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + noted + "'\n"));
  ASSERT_EQ(0, chmod((bin + "/xdg-open").c_str(), 0755));
  const char* path = std::getenv("PATH");
  env["PATH"] = bin + ":" + (path ? path : "/usr/bin:/bin");
  ASSERT_TRUE(Start({}));
  ASSERT_TRUE(x.FindProgramWindow(kScreenWidth, kScreenHeight));
  std::string dump = Until([](const std::string& d) { return !Rectangle(d, "menu 428 ").empty(); });
  std::vector<int> file = Rectangle(dump, "menu 428 ");
  ASSERT_EQ(file.size(), 4u) << dump;
  const int left = kScreenWidth / 2 - 180, top = kScreenHeight / 2 - 90;
  const std::vector<uint32_t> before = x.Grab(left, top, left + 360, top + 150);
  const int zarinX = file[0] - 25, titleY = (file[1] + file[3]) / 2;
  auto openAbout = [&] {
    x.Drag(zarinX, titleY, zarinX + 40, file[3] + 10);  // the first item: About Zarin
    return ScreenUntil([&] { return AboutTextPixels(x, before) > 200; });
  };
  ASSERT_TRUE(openAbout()) << "no about window\n" << Errors();
  x.Chord({}, "Escape");
  EXPECT_TRUE(ScreenUntil([&] { return AboutTextPixels(x, before) < 50; })) << "a key did not close the about window";

  ASSERT_TRUE(openAbout()) << "no about window the second time\n" << Errors();
  // The dialog (400 x 214) is centred 4 pixels above the middle; its item 6 spans 140..156.
  const int aboutLeft = (kScreenWidth - 400) / 2, aboutTop = (kScreenHeight - 214) / 2 - 4;
  x.Click(aboutLeft + 60, aboutTop + 148);
  EXPECT_TRUE(ScreenUntil([&] { return AboutTextPixels(x, before) < 50; })) << "the click did not close the about window";
  ASSERT_TRUE(ScreenUntil([&] { return !zarin_test::ReadWholeFile(noted).empty(); })) << "no page opened\n" << Errors();
  EXPECT_EQ(zarin_test::ReadWholeFile(noted), "https://www.zarin-music.example/updates/\n");
  program.Terminate();
}

// SIGTERM with an error alert up (a document that is not there): the alert ends, the program
// quits the ordinary way and writes its preferences.
TEST_F(FirstContact, AQuitRequestWithAnAlertUpQuitsInOrder) {
  ASSERT_TRUE(Start({home.File("missing.mid")}));
  std::string dump = Until([](const std::string& d) { return HasLine(d, "alerts", "1 "); });
  ASSERT_TRUE(HasLine(dump, "alerts", "1 ")) << dump << Errors();
  program.Signal(SIGTERM);
  EXPECT_EQ(program.Wait(kProgramWait), 0) << Errors();
  EXPECT_FALSE(zarin_test::ReadWholeFile(home.File("config/Zarin/Zarin 7 Preferences")).empty());
}

// A new user's machine without a JACK server of the name looked for and whose ALSA default
// device does not open (a card that is not there); the JACK server given (empty: none).
void WithoutASoundDevice(std::map<std::string, std::string>* env, const zarin_test::TempFolder& home,
                         const std::string& jackServer) {
  ASSERT_TRUE(zarin_test::WriteWholeFile(home.File(".asoundrc"),
                                         "pcm.!default { type hw card 99 }\nctl.!default { type hw card 99 }\n"));
  (*env)["HOME"] = home.path();
  (*env)["JACK_NO_START_SERVER"] = "1";
  (*env)["JACK_DEFAULT_SERVER"] = jackServer.empty() ? "zarin-none-" + std::to_string(getpid()) : jackServer;
}

// No JACK server and no ALSA default device: sound can only go to the null device, and a
// musician would hear nothing. Once the program runs it says so, once, in an alert: which
// devices were looked for, that nothing will sound and where another device is chosen. Return
// dismisses it and the program goes on (a window opens on its key); the console names the
// missing server once.
TEST_F(FirstContact, WithoutAJackServerItSaysSoOnceAndRuns) {
  ASSERT_NO_FATAL_FAILURE(WithoutASoundDevice(&env, home, ""));
  ASSERT_TRUE(Start({zarin_test::FixturePath("smf/format2.mid")})) << Errors();
  std::string dump = Until([](const std::string& d) { return !DumpLines(d, "alerttext").empty(); });
  const std::vector<std::string> words = DumpLines(dump, "alerttext");
  ASSERT_EQ(1u, words.size()) << "no alert\n" << dump << Errors();
  for (const std::string& said : {std::string("Nothing will sound"), "no JACK server '" + env["JACK_DEFAULT_SERVER"] + "' is running",
                                  std::string("the ALSA device 'default' could not be opened"), std::string("null device"),
                                  std::string("Options > Audio Device Set-up")})
    EXPECT_NE(std::string::npos, words[0].find(said)) << said << "\n" << words[0];
  ASSERT_TRUE(x.FindProgramWindow(kScreenWidth, kScreenHeight));
  x.Chord({}, "Return");
  dump = Until([](const std::string& d) { return DumpLines(d, "alerttext").empty(); });
  ASSERT_TRUE(DumpLines(dump, "alerttext").empty()) << "Return left the alert up\n" << dump;
  EXPECT_EQ(1, AlertsShown(dump)) << dump;
  x.Chord({"Control_L"}, "2");  // Window > Song List: the program goes on
  dump = Until([](const std::string& d) { return WindowOfKind(d, kSongListKind).visible; });
  EXPECT_TRUE(WindowOfKind(dump, kSongListKind).visible) << dump << Errors();
  EXPECT_EQ(1, AlertsShown(dump)) << "told more than once\n" << dump;
  const std::string errors = Errors(), line = "no JACK server '" + env["JACK_DEFAULT_SERVER"] + "' is running";
  const size_t first = errors.find(line);
  EXPECT_NE(std::string::npos, first) << errors;
  EXPECT_EQ(std::string::npos, errors.find(line, first + 1)) << "said once: " << errors;
  program.Terminate();
}

// A JACK server is there (the ALSA default device still does not open): the sound goes to it
// and the start tells nothing.
TEST_F(FirstContact, WithAJackServerTheStartTellsNothing) {
  if (!jack_test::JackServerToolsInstalled()) GTEST_SKIP() << "jackd, jack_lsp or timeout is not installed";
  jack_test::PrivateJackServer server("zarin-first-" + std::to_string(getpid()));
  ASSERT_TRUE(server.Start()) << "jackd did not come up";
  ASSERT_NO_FATAL_FAILURE(WithoutASoundDevice(&env, home, server.name()));
  ASSERT_TRUE(Start({zarin_test::FixturePath("smf/format2.mid")})) << Errors();
  ASSERT_TRUE(x.FindProgramWindow(kScreenWidth, kScreenHeight));
  // The notice would come at the first idle passes: a window opened by a key comes after them.
  x.Chord({"Control_L"}, "2");
  std::string dump = Until([](const std::string& d) { return WindowOfKind(d, kSongListKind).visible; });
  ASSERT_TRUE(WindowOfKind(dump, kSongListKind).visible) << dump << Errors();
  EXPECT_EQ(0, AlertsShown(dump)) << dump;
  EXPECT_TRUE(DumpLines(dump, "alerttext").empty()) << dump;
  EXPECT_EQ(std::string::npos, Errors().find("null device")) << Errors();
  program.Terminate();
}

}  // namespace

// Tools > Reset Window Positions with the Instruments window open: every window it places
// lies on the screen.
TEST_F(FirstContact, ResetWindowPositionsKeepsTheWindowsOnTheScreen) {
  constexpr int kInstrumentsKind = 6;
  ASSERT_TRUE(Start({zarin_test::FixturePath("smf/format2.mid")}));
  ASSERT_TRUE(x.FindProgramWindow(kScreenWidth, kScreenHeight));
  Until([](const std::string& d) { return HasLine(d, "track", "Pattern"); });
  x.Chord({"Control_L"}, "6");
  std::string dump = Until([](const std::string& d) { return WindowOfKind(d, kInstrumentsKind).visible; });
  std::vector<int> title = Rectangle(dump, "menu 440 "), item = Rectangle(dump, "item 440 20 ");
  ASSERT_EQ(4u, title.size()) << dump;
  ASSERT_EQ(4u, item.size()) << dump;
  constexpr int kEditorKind = 4;  // opened below its default place, so the reset moves it
  WindowLine before = WindowOfKind(dump, kEditorKind);
  ASSERT_TRUE(before.visible) << dump;
  x.Drag((title[0] + title[2]) / 2, (title[1] + title[3]) / 2, (item[0] + item[2]) / 2, (item[1] + item[3]) / 2);
  dump = Until([&](const std::string& d) { return WindowOfKind(d, kEditorKind).top != before.top; });
  ASSERT_NE(WindowOfKind(dump, kEditorKind).top, before.top) << dump;
  for (const WindowLine& w : Windows(dump)) {
    if (!w.visible) continue;
    EXPECT_GE(w.left, 0) << w.kind;
    EXPECT_LE(w.right, kScreenWidth) << w.kind << "\n" << dump;
    EXPECT_LE(w.bottom, kScreenHeight) << w.kind;
  }
  program.Terminate();
}

// A drag of a window's grow box (its content's bottom right corner) resizes the window: the
// track window, the editor, the song list, the event list and the mixer grow narrower by the
// drag, and lower; the mixer keeps the size it was given (only a change of its rows sizes it
// again). Each is clicked in its title bar first: a click in the grow box of a window
// behind only brings it to the front. A window shown from the Window menu lies on the screen
// wholly, so its grow box is in reach.
TEST_F(FirstContact, DraggingTheGrowBoxResizesTheWindow) {
  ASSERT_TRUE(Start({zarin_test::FixturePath("smf/format2.mid")}));
  ASSERT_TRUE(x.FindProgramWindow(kScreenWidth, kScreenHeight));
  std::string dump = Until([](const std::string& d) { return HasLine(d, "track", "Pattern"); });
  const struct {
    int kind;
    const char* key;  // Control with it shows the window ("": shown at start or by its item)
    int item;         // the Window menu's item that shows it (0: none)
  } cases[] = {{kTrackWindowKind, "", 0}, {4, "", 0}, {kSongListKind, "2", 0}, {7, "", kEventListItem},
               {14, "", kWindowMenuMixerItem}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    if (*c.key) x.Chord({"Control_L"}, c.key);
    if (c.item) {
      ASSERT_TRUE(ChooseWindowMenuItem(x, Until([](const std::string&) { return true; }), c.item));
    }
    // Shown, and settled: the mixer takes the height of its rows on an idle pass after it shows.
    WindowLine last;
    dump = Until([&](const std::string& d) {
      WindowLine w = WindowOfKind(d, c.kind);
      bool same = w.visible && w.left == last.left && w.top == last.top && w.right == last.right && w.bottom == last.bottom;
      last = w;
      return same;
    });
    WindowLine before = WindowOfKind(dump, c.kind);
    ASSERT_TRUE(before.visible) << dump;
    x.Click((before.left + before.right) / 2, before.top - 6);  // its title bar: in front
    int fromX = before.right - 4, fromY = before.bottom - 4;
    x.Drag(fromX, fromY, fromX - 60, fromY - 40);
    dump = Until([&](const std::string& d) { return WindowOfKind(d, c.kind).right != before.right; }, 10);
    WindowLine after = WindowOfKind(dump, c.kind);
    EXPECT_EQ(after.right - before.right, -60) << dump;
    EXPECT_LT(after.bottom, before.bottom);  // the lists keep whole rows
    EXPECT_EQ(after.left, before.left);
    EXPECT_EQ(after.top, before.top);
  }
  program.Terminate();
}
