// The arpeggiator as a user switches it on: a song (4/4 at 120, or 6/8 at 90 quarters a minute)
// whose track plays to a JACK MIDI client of the test's own, View > MIDI Thru and Window >
// On-screen Keyboard where a first start draws the menus, the window's Arpeggiator box
// clicked and Clear Pattern chosen from the panel's pop-up (sixteen eighth-note steps going up
// through the held keys). A chord held on a JACK keyboard of the test's own then comes out of
// the track's port one key a step, lowest first and round again, an eighth of the song's
// tempo apart, each note ended before the next begins; the chord released, the notes stop.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/acceptance/missing_outputs.h"
#include "tests/acceptance/performance_windows.h"
#include "tests/acceptance/user_session.h"
#include "tests/shell/program/jack_midi_clients.h"
#include "tests/song/smf/smf_bytes.h"
#include "tests/test_support.h"

namespace acceptance {
namespace {

// The panel's pop-up item "Clear Pattern" (13) where the long menu shows, moved up to fit the
// screen.
constexpr int kClearItemX = kArpPopupX + 20, kClearItemY = 443;

struct ArpCase {
  const char* name;
  int numerator, denominatorPower;
  int quarterMicros;
  double eighthSeconds;
};

// A format-0 file at 480 a quarter: the meter, the tempo and one low note.
std::string WriteSong(const std::string& path, const ArpCase& c) {
  const Bytes file = File({Header(0, 1, 480),
                           Track({{0, Meta(0x58, {uint8_t(c.numerator), uint8_t(c.denominatorPower), 24, 8})},
                                  {0, Tempo(uint32_t(c.quarterMicros))},
                                  {0, {0x90, 36, 100}},
                                  {480, {0x80, 36, 0}},
                                  {0, EndOfTrack()}})});
  zarin_test::WriteWholeFile(path, std::string(file.begin(), file.end()));
  return path;
}

// The step grid (view 29 of the panel: four rows of 15 units, a column of 23 units per step
// from 2 units in) found on the screen by its first cell's colour (a beat's first step,
// 0x8F8FFF: the topmost leftmost pixel of it is 2 units right of the grid's left and 1 below
// its top, inside the frame); the rows' drawn pop-ups have rows of 16 units.
constexpr uint32_t kFirstCellColour = 0x8F8FFF;
constexpr int kGridRowHeight = 15, kPopUpRowHeight = 16;
struct GridPlace {
  int left = -1, top = -1;
  int CellX(int step) const { return left + 2 + 23 * step + 11; }
  int CellY(int row) const { return top + kGridRowHeight * row + kGridRowHeight / 2; }
};
GridPlace FindGrid(const std::vector<uint32_t>& screen, int width) {
  for (size_t i = 0; i < screen.size(); ++i)
    if ((screen[i] & 0xFFFFFF) == kFirstCellColour) return GridPlace{int(i) % width - 2, int(i) / width - 1};
  return GridPlace{};
}

// A contextual menu drawn (pixels changed), and its first row's place from the click.
constexpr size_t kMenuPixels = 3000;
// How long a press may take to show or hide the panel before it is taken for not come.
constexpr double kPanelWait = 5;
constexpr int kMenuItemX = 40, kFirstMenuItemBelow = 15;

// The program on a song of the case with the arpeggiator switched on and its pattern cleared.
class ArpeggiatorWindow {
 public:
  // False with why set (a skip when it says so).
  bool Start(const ArpCase& c, std::string* why, bool* skip) {
    *skip = true;
    if (!capture.Open("arpcap-") || !keyboard.Open("arpkeys-")) return *why = "no JACK server runs", false;
    if (!session.StartDisplay(why)) return false;
    *skip = false;
    const std::string document = session.home().File("arp.msd");
    if ((*why = WriteDocumentOnMidiOut1(document, WriteSong(session.home().File("arp.mid"), c))) != "") return false;
    if (!session.StartProgram({document})) return *why = "no program\n" + session.Errors(), false;
    if ((*why = ChooseOutputForMissing(session, capture.Name())) != "") return false;
    if (!Connect(why)) return false;
    session.x().Click(kArpBoxX, kArpBoxY);
    Choose(kArpPopupX, kArpPopupY, kClearItemY);
    return true;
  }
  // The program's own MIDI client found on the test's clients (another program of ours on the
  // server may hold the plain name) and the keyboard window shown with the thru on.
  bool Connect(std::string* why) {
    std::string program;
    if (!WaitUntil([&] {
          for (const std::string& client : program_test::JackClientsOf(session.pid()))
            if (capture.FedBy(client) && keyboard.Feeds(client)) program = client;
          return !program.empty();
        }))
      return *why = "the program is not connected to the test's clients", false;
    keyboard.KeepOnly(program);
    if (!ShowKeyboardWithThru(session)) return *why = "no keyboard window\n" + session.Errors(), false;
    return true;
  }
  // The box's learn item chosen from its contextual menu (a right-hand click opens it at the
  // pointer, where it stays until its item is clicked), then the button pressed once.
  bool LearnButtonForBox(uint8_t button, std::string* why) {
    session.WaitUntilSettled();
    std::vector<uint32_t> beforeMenu = session.Screen();
    session.x().Drag(kArpBoxX, kArpBoxY, kArpBoxX, kArpBoxY, {}, 0.2, 3);
    if (!WaitUntil([&] { return session.ChangedPixels(beforeMenu) > kMenuPixels; }) || !session.WaitUntilSettled())
      return *why = "the box's menu did not open\n" + session.Errors(), false;
    session.x().Click(kArpBoxX + kMenuItemX, kArpBoxY + kFirstMenuItemBelow);
    if (!WaitUntil([&] { return session.ChangedPixels(beforeMenu) < kMenuPixels; }) || !session.WaitUntilSettled())
      return *why = "the box's menu did not close\n" + session.Errors(), false;
    keyboard.Send(0xB0, button, 127);  // learned: a new assignment, nothing switched
    return session.WaitUntilSettled() || (*why = "the program did not settle", false);
  }
  // The panel shows when its step grid does.
  bool PanelShown() { return FindGrid(session.Screen(), session.x().windowWidth()).left >= 0; }
  // The learned button pressed until the panel shows, or goes: true when it did. A press is
  // made again after one the loaded server's overrun may have lost (SendUntil), and once after
  // the first press that follows the learning: the MIDI thread catches the learned message, and
  // the main thread makes its assignment after that, so a press that comes at once after it
  // can still find none and pass on.
  bool PressButtonUntilPanel(uint8_t button, bool shown, bool justLearned) {
    auto reached = [&] { return PanelShown() == shown; };
    if (keyboard.SendUntil(0xB0, button, 127, reached, kPanelWait)) return session.WaitUntilSettled();
    if (!justLearned || !session.WaitUntilSettled() || reached()) return reached();
    std::printf("the button pressed again: the first press after the learning found no assignment yet\n");
    return keyboard.SendUntil(0xB0, button, 127, reached, kPanelWait) && session.WaitUntilSettled();
  }
  // The button pressed: the panel goes and a chord sounds once, as played.
  void ExpectButtonSwitchesOff(uint8_t button, bool justLearned) {
    ASSERT_TRUE(PressButtonUntilPanel(button, false, justLearned))
        << "the button did not switch the arpeggiator off\n" << session.Errors();
    const size_t from = HeardNotes(capture).size();
    ASSERT_TRUE(Press({60, 64, 67}, from)) << "the chord was not heard";
    ASSERT_TRUE(WaitUntil([&] { return OnsSince(from) >= 3; })) << "the chord was not heard whole";
    // Eight eighths counted in the server's cycles: no note more comes.
    const int eightEighths = int(std::ceil(8 * 0.25 * capture.SampleRate() / capture.BufferSize()));
    ASSERT_TRUE(capture.WaitForCycles(eightEighths, kStepWait));
    std::vector<HeardNote> plain = HeardNotes(capture);
    plain.erase(plain.begin(), plain.begin() + long(from));
    EXPECT_EQ(Ons(plain).size(), 3u) << "arpeggiated while switched off: " << Describe(plain);
    Release({60, 64, 67});
  }
  // A pop-up's item chosen by dragging from the pop-up to its row.
  void Choose(int x, int y, int itemY) {
    session.WaitUntilSettled();
    session.x().Drag(x, y, x + 20, itemY);
    session.WaitUntilSettled();
  }
  // The chord held until ten steps sounded, then released; the notes heard from the chord on.
  // The keyboard sends the keys in one cycle, which a loaded server may overrun and lose whole:
  // *sentClean (when asked) tells whether the server ran clean while they were sent.
  std::vector<HeardNote> PlayChord(const std::vector<int>& chord, bool* sentClean = nullptr) {
    const size_t from = HeardNotes(capture).size();
    const int32_t stalls = capture.Stalls() + keyboard.Stalls();
    Press(chord, from);
    if (sentClean) {
      capture.WaitForCycles(8, kStepWait);  // sent in the next cycle; the report of an overrun may come late
      *sentClean = capture.Stalls() + keyboard.Stalls() == stalls;
    }
    WaitUntil([&] { return OnsSince(from) >= 10; });
    std::vector<HeardNote> heard = HeardSince(from);
    Release(chord);
    return heard;
  }
  // The chord's keys pressed. The keyboard sends them in one cycle, which a loaded server may
  // overrun and lose whole: when it overran as they went and no note came of them, they are
  // pressed again, three times at most. False when no note came from the chord on.
  bool Press(const std::vector<int>& chord, size_t from) {
    for (int tries = 0; tries < 3; ++tries) {
      const int32_t stalls = capture.Stalls() + keyboard.Stalls();
      for (int key : chord) keyboard.Send(0x90, uint8_t(key), 100);
      if (WaitUntil([&] { return OnsSince(from) > 0; }, kStepWait / 3)) return true;
      if (capture.Stalls() + keyboard.Stalls() == stalls) return WaitUntil([&] { return OnsSince(from) > 0; });
    }
    return false;
  }
  // What was heard from the heard note `from` on, and the notes begun of it.
  std::vector<HeardNote> HeardSince(size_t from) const {
    const std::vector<HeardNote> heard = HeardNotes(capture);
    return std::vector<HeardNote>(heard.begin() + long(std::min(from, heard.size())), heard.end());
  }
  size_t OnsSince(size_t from) const { return Ons(HeardSince(from)).size(); }
  // The chord played as PlayChord does, and again while the server overran during it (a cycle
  // it overran may lose a note), `measures` times at most; the notes begun, and in *clean
  // whether the server ran clean while the last of them played.
  std::vector<HeardNote> PlayChordClean(const std::vector<int>& chord, int measures, bool* clean) {
    std::vector<HeardNote> played;
    for (int n = 0; n < measures; ++n) {
      const int32_t stalls = capture.Stalls() + keyboard.Stalls();
      played = Ons(PlayChord(chord));
      capture.WaitForCycles(4, kStepWait);  // the report of an overrun may come late
      *clean = capture.Stalls() + keyboard.Stalls() == stalls;
      if (*clean) break;
    }
    return played;
  }
  // The keys let go. A cycle the loaded server overran may lose the release, as it loses any
  // message: then the keys are let go again, as a player would.
  void Release(const std::vector<int>& chord) {
    const int32_t stalls = capture.Stalls() + keyboard.Stalls();
    for (int key : chord) keyboard.Send(0x80, uint8_t(key), 0);
    capture.WaitForCycles(4, kStepWait);
    if (capture.Stalls() + keyboard.Stalls() == stalls) return;
    for (int key : chord) keyboard.Send(0x80, uint8_t(key), 0);
  }
  static std::vector<HeardNote> Ons(const std::vector<HeardNote>& heard) {
    std::vector<HeardNote> out;
    for (const HeardNote& n : heard)
      if (n.on) out.push_back(n);
    return out;
  }
  // The median distance of successive steps (the first may come at once after the chord).
  static double MedianStep(const std::vector<HeardNote>& played) {
    std::vector<double> gaps;
    for (size_t i = 2; i < played.size(); ++i) gaps.push_back(played[i].seconds - played[i - 1].seconds);
    std::sort(gaps.begin(), gaps.end());
    return gaps.empty() ? 0 : gaps[gaps.size() / 2];
  }

  program_test::MidiCapture capture;
  program_test::MidiKeyboard keyboard;
  UserSession session;
};

class Arpeggiator : public ::testing::TestWithParam<ArpCase> {};

TEST_P(Arpeggiator, AHeldChordComesOutAsThePatternInTheSongsTempo) {
  const ArpCase& c = GetParam();
  ArpeggiatorWindow arp;
  std::string why;
  bool skip = false;
  if (!arp.Start(c, &why, &skip)) {
    if (skip) GTEST_SKIP() << why;
    FAIL() << why;
  }
  const std::vector<int> chord = {60, 64, 67};
  const int32_t stallsBefore = arp.capture.Stalls();
  const std::vector<HeardNote> heard = arp.PlayChord(chord);
  // A cycle the loaded server overran may lose a step's messages: one such gap is allowed then.
  const int allowed = arp.capture.Stalls() != stallsBefore ? 2 : 0;
  const std::vector<HeardNote> played = ArpeggiatorWindow::Ons(heard);
  SCOPED_TRACE(Describe(heard));
  ASSERT_GE(played.size(), 10u) << "the held chord was not arpeggiated\n" << arp.session.Errors();
  // Up through the held keys, one a step, and round again.
  int outOfOrder = 0;
  for (size_t i = 1; i < played.size(); ++i) {
    auto at = std::find(chord.begin(), chord.end(), played[i - 1].pitch);
    ASSERT_NE(at, chord.end()) << "only the held keys: " << played[i - 1].pitch;
    outOfOrder += chord[size_t((at - chord.begin() + 1) % long(chord.size()))] != played[i].pitch;
  }
  EXPECT_LE(outOfOrder, allowed) << "notes out of the pattern's order";
  // An eighth apart in the song's tempo.
  EXPECT_NEAR(ArpeggiatorWindow::MedianStep(played), c.eighthSeconds, 0.02 * c.eighthSeconds) << "the median step";
  // A loaded machine's clock may catch one late step up at once: one step off the grid at most.
  // A late step makes two gaps off the grid, its own long one and the short one after it that
  // brings the next step back on the grid; the pair counts as the one step it is.
  const double tolerance = 0.25 * c.eighthSeconds;
  auto gap = [&](size_t i) { return played[i].seconds - played[i - 1].seconds; };
  int offGrid = 0;
  for (size_t i = 2; i < played.size(); ++i) {
    if (std::abs(gap(i) - c.eighthSeconds) <= tolerance) continue;
    ++offGrid;
    if (i + 1 < played.size() && std::abs(gap(i) + gap(i + 1) - 2 * c.eighthSeconds) <= tolerance) ++i;
  }
  EXPECT_LE(offGrid, 1 + allowed) << "steps off the eighth-note grid";
  // Each note ends before the next begins.
  int sounding = 0, overlaps = 0;
  for (size_t i = 0; i < heard.size(); ++i) {
    sounding = std::max(0, sounding + (heard[i].on ? 1 : -1));
    overlaps += sounding > 1;
  }
  EXPECT_LE(overlaps, allowed) << "two arpeggio notes at once";
  // Released: the arpeggio stops.
  // Four eighths counted in the server's cycles, not on a clock a loaded machine stretches.
  const int fourEighths = int(std::ceil(4 * c.eighthSeconds * arp.capture.SampleRate() / arp.capture.BufferSize()));
  ASSERT_TRUE(arp.capture.WaitForCycles(8 + fourEighths, kStepWait));
  size_t after = HeardNotes(arp.capture).size();
  ASSERT_TRUE(arp.capture.WaitForCycles(fourEighths, kStepWait));
  EXPECT_EQ(after, HeardNotes(arp.capture).size()) << "notes went on after the chord was released";
  arp.session.Key("q", {"Control_L"});
}

INSTANTIATE_TEST_SUITE_P(Meters, Arpeggiator,
                         ::testing::Values(ArpCase{"FourFour", 4, 2, 500000, 0.25},
                                           ArpCase{"SixEight", 6, 3, 666667, 1.0 / 3}),
                         [](const ::testing::TestParamInfo<ArpCase>& info) { return std::string(info.param.name); });

// The panel's pop-up items "Import Preset…" (10), "Save Preset…" (11) and "Randomize All"
// (14) where the menu shows, and the note value pop-up (on its 1/8) with its 1/16 two rows down.
constexpr int kImportItemY = 392, kSaveItemY = 413, kRandomizeItemY = 464;
constexpr int kNoteValueX = kKeysContentX + 40, kNoteValueY = kKeysContentY + 140 + 40, kSixteenthY = kNoteValueY + 2 * 21;

// A sixteenth-note pattern saved as a preset, the pattern randomised, the preset imported: the
// held chord comes out as the saved pattern again. A chord the loaded server overran while it
// played is played again, three times at most.
constexpr int kChordMeasures = 3;
TEST(ArpeggiatorPresets, APresetSavedAndImportedPlaysTheSame) {
  ArpeggiatorWindow arp;
  std::string why;
  bool skip = false;
  if (!arp.Start(ArpCase{"FourFour", 4, 2, 500000, 0.25}, &why, &skip)) {
    if (skip) GTEST_SKIP() << why;
    FAIL() << why;
  }
  arp.Choose(kNoteValueX, kNoteValueY, kSixteenthY);
  bool beforeClean = false, afterClean = false;
  std::vector<HeardNote> before = arp.PlayChordClean({60, 64, 67}, kChordMeasures, &beforeClean);
  ASSERT_GE(before.size(), 10u) << Describe(before);
  EXPECT_NEAR(ArpeggiatorWindow::MedianStep(before), 0.125, 0.005) << "sixteenths at 120";

  std::vector<uint32_t> screen = arp.session.Screen();
  arp.Choose(kArpPopupX, kArpPopupY, kSaveItemY);
  ASSERT_TRUE(arp.session.WaitUntilDialogUp(screen)) << "no save dialog";
  arp.session.Type("sixteenths");
  arp.session.Key("Return");
  std::string preset;
  ASSERT_TRUE(WaitUntil([&] { return !(preset = FindBelow(arp.session.home().path(), "sixteenths")).empty(); }))
      << "the preset was not saved\n" << arp.session.Errors();
  EXPECT_NE(std::string::npos, preset.find("Real Time Arp Presets")) << preset;

  arp.Choose(kArpPopupX, kArpPopupY, kRandomizeItemY);
  screen = arp.session.Screen();
  arp.Choose(kArpPopupX, kArpPopupY, kImportItemY);
  ASSERT_TRUE(arp.session.WaitUntilDialogUp(screen)) << "no open dialog";
  arp.session.Type(preset);
  arp.session.Key("Return");
  ASSERT_TRUE(arp.session.WaitUntilSettled());
  std::vector<HeardNote> after = arp.PlayChordClean({60, 64, 67}, kChordMeasures, &afterClean);
  ASSERT_GE(after.size(), 10u) << Describe(after);
  EXPECT_NEAR(ArpeggiatorWindow::MedianStep(after), 0.125, 0.005) << Describe(after);
  std::vector<int> beforePitches, afterPitches;
  for (const HeardNote& n : before) beforePitches.push_back(n.pitch);
  for (const HeardNote& n : after) afterPitches.push_back(n.pitch);
  auto cycle = [](std::vector<int> p) {  // the order, from its first 60
    auto at = std::find(p.begin(), p.end(), 60);
    std::rotate(p.begin(), at, p.end());
    p.resize(std::min<size_t>(p.size(), 6));
    return p;
  };
  if (cycle(beforePitches) != cycle(afterPitches) && !(beforeClean && afterClean))
    GTEST_SKIP() << "the JACK server overran while each of " << kChordMeasures << " plays of a chord sounded";
  EXPECT_EQ(cycle(beforePitches), cycle(afterPitches)) << "the same order of notes";
  arp.session.Key("q", {"Control_L"});
}

// The program on a 4/4 song at 120 with the arpeggiator switched on and its pattern cleared.
class ArpeggiatorSwitchedOn : public ::testing::Test {
 protected:
  void SetUp() override {
    bool skip = false;
    if (arp.Start(ArpCase{"FourFour", 4, 2, 500000, 0.25}, &why, &skip)) return;
    if (skip) GTEST_SKIP() << why;
    FAIL() << why;
  }
  ArpeggiatorWindow arp;
  std::string why;
};
class ArpeggiatorRemote : public ArpeggiatorSwitchedOn {};
class ArpeggiatorGrid : public ArpeggiatorSwitchedOn {};

// The arpeggiator's box assigned to a controller as a live player does it: a right-hand click
// on the box (the contextual-menu click), the menu's item "Assign to Next MIDI Message", then
// the controller's button pressed once. From then on the button switches the arpeggiator off
// (the held chord sounds as played, once) and on again (the chord is arpeggiated).
TEST_F(ArpeggiatorRemote, AControllerButtonLearnedFromTheBoxSwitchesTheArpeggiator) {
  constexpr uint8_t kButton = 30;
  ASSERT_TRUE(arp.LearnButtonForBox(kButton, &why)) << why;
  ASSERT_NO_FATAL_FAILURE(arp.ExpectButtonSwitchesOff(kButton, true));

  // Again: the panel is back and the held chord is arpeggiated.
  ASSERT_TRUE(arp.PressButtonUntilPanel(kButton, true, false))
      << "the button did not switch the arpeggiator on\n" << arp.session.Errors();
  std::vector<HeardNote> played = ArpeggiatorWindow::Ons(arp.PlayChord({60, 64, 67}));
  EXPECT_GE(played.size(), 10u) << "the chord was not arpeggiated again: " << Describe(played);
  arp.session.Key("q", {"Control_L"});
}

// The learned button and the arpeggiator's state are saved with the song (Control-S): the
// program started again on the song has the panel switched on and the button switches it off.
TEST_F(ArpeggiatorRemote, TheLearnedButtonComesBackWithTheSavedSong) {
  constexpr uint8_t kButton = 31;
  ASSERT_TRUE(arp.LearnButtonForBox(kButton, &why)) << why;
  // The learned message may still be on its way through the server when the program has
  // settled; the button switching the panel off and on again shows the assignment is made
  // before the song is saved.
  ASSERT_TRUE(arp.PressButtonUntilPanel(kButton, false, true)) << "the learned button did not switch the arpeggiator off\n"
                                                                << arp.session.Errors();
  ASSERT_TRUE(arp.PressButtonUntilPanel(kButton, true, false)) << "the learned button did not switch the arpeggiator on\n"
                                                               << arp.session.Errors();
  const std::string document = arp.session.home().File("arp.msd");
  const std::string before = zarin_test::ReadWholeFile(document);
  arp.session.Key("s", {"Control_L"});
  ASSERT_TRUE(WaitUntil([&] {
    const std::string now = zarin_test::ReadWholeFile(document);
    return !now.empty() && now != before;
  })) << "Control-S did not save the song\n" << arp.session.Errors();
  ASSERT_TRUE(arp.session.WaitUntilSettled());
  arp.session.Key("q", {"Control_L"});
  ASSERT_EQ(0, arp.session.program().Wait(kStepWait)) << arp.session.Errors();

  ASSERT_TRUE(arp.session.StartProgram({document})) << arp.session.Errors();
  ASSERT_TRUE(arp.Connect(&why)) << why;
  ASSERT_TRUE(arp.session.WaitUntilSettled());
  std::vector<HeardNote> played = ArpeggiatorWindow::Ons(arp.PlayChord({60, 64, 67}));
  EXPECT_GE(played.size(), 10u) << "the saved song's arpeggiator is off: " << Describe(played);
  ASSERT_TRUE(arp.capture.WaitForCycles(int(std::ceil(4 * 0.25 * arp.capture.SampleRate() / arp.capture.BufferSize())), kStepWait));
  ASSERT_NO_FATAL_FAILURE(arp.ExpectButtonSwitchesOff(kButton, false));
  arp.session.Key("q", {"Control_L"});
}

// Where something new was drawn over an earlier screen: the box of the changed pixels.
struct ScreenBox {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool empty() const { return right <= left || bottom <= top; }
};
// The grid lights the step the arpeggiator is at, which moves on with its clock while the
// pop-up opens: the grid's columns lit before or after (their cells in the lit colour) changed
// by that, and are left out of the box there. The pop-up, taller than the grid, shows its
// sides and one end beyond it, and its other end in columns that were not lit.
constexpr uint32_t kLitCellColour = 0x2030FF;
constexpr int kGridColumns = 32, kGridColumnWidth = 23;
ScreenBox ChangedBox(const std::vector<uint32_t>& before, const std::vector<uint32_t>& after, int width,
                     const GridPlace& grid) {
  const size_t size = std::min(before.size(), after.size());
  auto column = [&](int x, int y) {
    const bool inGrid = y >= grid.top && y < grid.top + 4 * kGridRowHeight && x >= grid.left + 2;
    const int c = (x - grid.left - 2) / kGridColumnWidth;
    return inGrid && c < kGridColumns ? c : -1;
  };
  bool lit[kGridColumns] = {};
  for (size_t i = 0; i < size; ++i)
    if ((before[i] & 0xFFFFFF) == kLitCellColour || (after[i] & 0xFFFFFF) == kLitCellColour)
      if (const int c = column(int(i) % width, int(i) / width); c >= 0) lit[c] = true;
  ScreenBox box{width, int(after.size()) / width, 0, 0};
  for (size_t i = 0; i < size; ++i) {
    if (before[i] == after[i]) continue;
    const int x = int(i) % width, y = int(i) / width;
    if (const int c = column(x, y); c >= 0 && lit[c]) continue;
    box = ScreenBox{std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1), std::max(box.bottom, y + 1)};
  }
  return box;
}

// A grid cell pressed (with Shift held when asked): its pop-up opens and the pointer moves to
// the item in the given column (of columns) and row (of rows), found from the pop-up's box (the
// rows fill it but for an equal margin above and below), and lets go there; *item (when given)
// is where.
struct ScreenPoint {
  int x = 0, y = 0;
};
bool ChooseFromCell(UserSession& session, int step, int row, bool shift, int column, int columns, int itemRow, int rows,
                    std::string* why, ScreenPoint* item = nullptr) {
  session.WaitUntilSettled();
  const int width = session.x().windowWidth();
  const GridPlace grid = FindGrid(session.Screen(), width);
  if (grid.left < 0) return *why = "no step grid on the screen", false;
  ScreenPoint at;
  auto place = [&](const std::vector<uint32_t>& before, const std::vector<uint32_t>& drawn, int* x, int* y) {
    const ScreenBox box = ChangedBox(before, drawn, width, grid);
    if (box.empty()) return false;
    const int margin = std::max(0, (box.bottom - box.top - rows * kPopUpRowHeight) / 2);
    at.x = *x = box.left + (box.right - box.left) * (2 * column + 1) / (2 * columns);
    at.y = *y = box.top + margin + itemRow * kPopUpRowHeight + kPopUpRowHeight / 2;
    return true;
  };
  if (shift) session.x().KeyState("Shift_L", true);
  const bool drawn = session.x().PopUpDragTo(grid.CellX(step), grid.CellY(row), place);
  if (shift) session.x().KeyState("Shift_L", false);
  if (!drawn) return *why = "the cell's pop-up did not open\n" + session.Errors(), false;
  if (item) *item = at;
  return session.WaitUntilSettled() || (*why = "the program did not settle", false);
}

// The tones row's pop-up: 16 choices, "Other..." and the note orders, in two columns of 17.
constexpr int kPopUpRows = 17;
constexpr int kOtherItemRow = 16;
// The key-combination dialog (nib "arpkeycombo", content at 220, 140): the held notes' boxes
// 1..3 and OK.
constexpr int kComboX = 220, kComboY = 140;
int HeldNoteBoxX(int note) { return kComboX + 24 + 72 * (note - 1) + 8; }
constexpr int kHeldNoteBoxY = kComboY + 36 + 9, kComboOkX = kComboX + 238 + 38, kComboOkY = kComboY + 182 + 10;

// The tones cell of the first step, "Other..." from its pop-up, the held notes 1, 2 and 3
// ticked in the dialog, OK: that step plays the three held keys at once, the others one key
// each as before.
TEST_F(ArpeggiatorGrid, TheKeyCombinationChosenInTheTonesDialogIsPlayedByItsStep) {
  std::vector<uint32_t> screen = arp.session.Screen();
  ASSERT_TRUE(ChooseFromCell(arp.session, 0, 3, false, 0, 2, kOtherItemRow, kPopUpRows, &why)) << why;
  ASSERT_TRUE(arp.session.WaitUntilDialogUp(screen)) << "no key-combination dialog\n" << arp.session.Errors();
  for (int note : {1, 2, 3}) arp.session.x().Click(HeldNoteBoxX(note), kHeldNoteBoxY);
  arp.session.x().Click(kComboOkX, kComboOkY);
  ASSERT_TRUE(arp.session.WaitUntilSettled());

  // Notes of one step leave together: the chord is three ons within a millisecond. The chord
  // is held until the first step came round (sixteen steps at most) and twenty others played.
  int chords = 0, singles = 0;
  std::vector<HeardNote> played;
  const size_t from = HeardNotes(arp.capture).size();
  arp.Press({60, 64, 67}, from);
  WaitUntil([&] {
    played = ArpeggiatorWindow::Ons(arp.HeardSince(from));
    chords = singles = 0;
    for (size_t i = 0; i < played.size();) {
      size_t j = i;
      std::vector<int> together;
      while (j < played.size() && played[j].seconds - played[i].seconds < 0.001) together.push_back(played[j++].pitch);
      std::sort(together.begin(), together.end());
      if (together == std::vector<int>{60, 64, 67}) ++chords;
      else if (together.size() == 1) ++singles;
      i = j;
    }
    return chords >= 1 && singles >= 20;
  });
  for (int key : {60, 64, 67}) arp.keyboard.Send(0x80, uint8_t(key), 0);
  SCOPED_TRACE(Describe(played));
  EXPECT_GE(chords, 1) << "the step did not play the combination\n" << arp.session.Errors();
  EXPECT_GE(singles, 20) << "the other steps play one key each";
  arp.session.Key("q", {"Control_L"});
}

// The interval row's pop-up: 49 degrees, "Step Run..." and "Drag Interval", in three columns
// of 17. The step-run editor (nib "arprev", content at 200, 100) opens with its first part's
// length selected; its OK.
constexpr int kStepRunColumn = 2, kStepRunRow = 15;
constexpr int kStepRunOkX = 200 + 348 + 38, kStepRunOkY = 100 + 296 + 10;
constexpr int kRunMeasures = 3;

// Sixteenth steps; the first step's run of three notes set in the step-run editor, one key
// held: each turn of the pattern the first step plays the run's next note (the key, a semitone
// up, two up, the key again) while the other steps play the key.
TEST_F(ArpeggiatorGrid, AStepRunSetInTheEditorPlaysItsNextNoteEachTurn) {
  arp.Choose(kNoteValueX, kNoteValueY, kSixteenthY);
  std::vector<uint32_t> screen = arp.session.Screen();
  ASSERT_TRUE(ChooseFromCell(arp.session, 0, 0, false, kStepRunColumn, 3, kStepRunRow, kPopUpRows, &why)) << why;
  ASSERT_TRUE(arp.session.WaitUntilDialogUp(screen)) << "no step-run editor\n" << arp.session.Errors();
  arp.session.Type("3");
  arp.session.x().Click(kStepRunOkX, kStepRunOkY);
  ASSERT_TRUE(arp.session.WaitUntilSettled());

  // Held until the run's second and third notes came round, two turns of sixteen steps apart.
  // A cycle the loaded server overran may lose a step's note: when the server overran while
  // the notes did not come right, they are measured again from the run's second note's next
  // turn, three times at most.
  const size_t from = HeardNotes(arp.capture).size();
  arp.Press({60}, from);
  std::vector<HeardNote> played;
  std::vector<size_t> at;
  auto runNotesFrom = [&](size_t first, bool atItsSecond) {
    std::vector<size_t> found;
    for (size_t i = first; i < played.size(); ++i)
      if (played[i].pitch != 60 && (!found.empty() || !atItsSecond || played[i].pitch == 61)) found.push_back(i);
    return found;
  };
  auto hear = [&] {
    played = ArpeggiatorWindow::Ons(arp.HeardSince(from));
  };
  auto cameRight = [&] { return played[at[0]].pitch == 61 && played[at[1]].pitch == 62 && at[1] - at[0] == 16; };
  int32_t overruns = 0;
  for (int measure = 0; measure < kRunMeasures; ++measure) {
    const int32_t stalls = arp.capture.Stalls() + arp.keyboard.Stalls();
    hear();
    const size_t first = played.size();
    WaitUntil([&] {
      hear();
      at = runNotesFrom(first, measure > 0);
      return at.size() >= 2;
    }, 4 * kStepWait);
    if (at.size() < 2 || cameRight()) break;
    arp.capture.WaitForCycles(4, kStepWait);  // the report of an overrun may come late
    overruns = arp.capture.Stalls() + arp.keyboard.Stalls() - stalls;
    if (overruns == 0) break;
  }
  arp.keyboard.Send(0x80, 60, 0);
  SCOPED_TRACE(Describe(played));
  ASSERT_GE(at.size(), 2u) << "the run's notes were not heard\n" << arp.session.Errors();
  if (!cameRight() && overruns != 0)
    GTEST_SKIP() << "the JACK server overran while each of " << kRunMeasures << " measures played";
  EXPECT_EQ(61, played[at[0]].pitch) << "the run's second note";
  EXPECT_EQ(62, played[at[1]].pitch) << "the run's third note";
  EXPECT_EQ(16u, at[1] - at[0]) << "one turn of the sixteen steps between them";
  arp.session.Key("q", {"Control_L"});
}

// The velocity row's pop-up: nine values, a separator, "Drag Velocity" and the loop and mode
// items, one column; the interval row's: 49 degrees, a separator and "Drag Interval", in three
// columns of 17.
constexpr int kVelocityItems = 16, kDragVelocityRow = 10;
constexpr int kDragIntervalColumn = 2, kDragIntervalRow = 16;
constexpr int kDragPixels = 2;  // a unit of the value for every two pixels

// With Shift held, a step's velocity dragged up from "as played" by 50 units, then its
// interval dragged from the chord's key up 10 semitones to an absolute note: every step
// plays the mix of the played and the dragged velocity, then the dragged note alone. A chord
// whose keys the loaded server lost in an overrun as they were sent is played again, three
// times at most; the test skips only when every try's keys were sent through an overrun.
TEST_F(ArpeggiatorGrid, DraggedVelocityAndIntervalAreWhatEveryStepPlays) {
  // The drag follows the pointer from where the item was chosen; a click ends it.
  ScreenPoint item;
  auto dragUp = [&](int pixels) {
    arp.session.x().Click(item.x, item.y - pixels);
    return arp.session.WaitUntilSettled();
  };
  ASSERT_TRUE(ChooseFromCell(arp.session, 2, 1, true, 0, 1, kDragVelocityRow, kVelocityItems, &why, &item)) << why;
  auto playChord = [&](std::vector<HeardNote>* played) {
    for (int n = 0; n < kChordMeasures; ++n) {
      bool sentClean = false;
      *played = ArpeggiatorWindow::Ons(arp.PlayChord({60, 64, 67}, &sentClean));
      if (played->size() >= 10u || sentClean) return true;
    }
    return false;
  };
  const char* const kOverran = "the JACK server overran while each try of the chord was sent";
  ASSERT_TRUE(dragUp(50 * kDragPixels));
  std::vector<HeardNote> played;
  if (!playChord(&played)) GTEST_SKIP() << kOverran;
  ASSERT_GE(played.size(), 10u) << Describe(played) << arp.session.Errors();
  for (const HeardNote& n : played) EXPECT_EQ((100 + 50) / 2, n.velocity) << Describe(played);
  ASSERT_TRUE(arp.capture.WaitForCycles(int(std::ceil(4 * 0.25 * arp.capture.SampleRate() / arp.capture.BufferSize())), kStepWait));

  ASSERT_TRUE(ChooseFromCell(arp.session, 2, 0, true, kDragIntervalColumn, 3, kDragIntervalRow, kPopUpRows, &why, &item))
      << why;
  ASSERT_TRUE(dragUp(10 * kDragPixels));
  if (!playChord(&played)) GTEST_SKIP() << kOverran;
  ASSERT_GE(played.size(), 10u) << Describe(played) << arp.session.Errors();
  for (const HeardNote& n : played) EXPECT_EQ(60 + 10, n.pitch) << Describe(played);
  arp.session.Key("q", {"Control_L"});
}

}  // namespace
}  // namespace acceptance
