// The conductor list and the marker list as a user meets them (user_session.h): a MIDI file of
// tempo and meter changes (program_test::WriteTempoAndMeterChanges) named on the
// command line, each window opened from the Window menu where a first start draws it, values
// typed into its cells, its header's fields (reached by a click or by Tab) and its dialog, and
// the song saved under a typed name holding each change.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "song/model/key_codes.h"
#include "tests/acceptance/user_session.h"
#include "tests/shell/program/saved_notes.h"

namespace acceptance {
namespace {

// The Window menu's title and its Conductor List and Markers items where a first start draws
// the menu bar on the 1280 x 800 screen.
constexpr int kListsWindowMenuX = 452, kListsMenuBarY = 10, kListsItemX = 505, kConductorItemY = 203, kMarkersItemY = 245;
// The windows' contents where a first start places them, and their parts (x, y in the window).
constexpr int kConductorLeft = 700, kConductorTop = 100;
constexpr int kConductorListTop = 65, kListLineHeight = 13;
constexpr int kTempoCellX = 211, kKindLeft = 83, kKindRight = 178;
constexpr int kHeaderTempoX = 153, kHeaderY = 13;
// The little arrows of the header's beats per bar and tempo (their upper and lower halves), and
// the key's mode beside the key.
constexpr int kBeatsArrowsX = 73, kTempoArrowsX = 181, kArrowUpY = 8, kArrowDownY = 18, kModeX = 258;
// The header's check box of the song's repeat: its square and its title's middle.
constexpr int kRepeatBoxLeft = 258, kRepeatBoxTop = 28, kRepeatBoxRight = 272, kRepeatBoxBottom = 44;
constexpr int kMarkersLeft = 760, kMarkersTop = 140, kMarkersListTop = 42;
constexpr int kMarkerNameX = 140, kLockX = 7;
constexpr uint32_t kListWhite = 0xFFFFFF;

int ConductorRowY(int row) { return kConductorTop + kConductorListTop + row * kListLineHeight + kListLineHeight / 2; }

class ListWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    const std::string song = session.home().File("changes.mid");
    if (!program_test::WriteTempoAndMeterChanges(song)) GTEST_SKIP() << "csvmidi (midicsv) is not installed";
    if (!session.StartDisplay(&why)) GTEST_SKIP() << why;
    ASSERT_TRUE(session.StartProgram({song})) << session.Errors();
    ASSERT_TRUE(session.WaitUntilWindowsShown()) << session.Errors();
  }
  void ChooseWindowItem(int itemY) {
    session.x().Drag(kListsWindowMenuX, kListsMenuBarY, kListsItemX, itemY);
    ASSERT_TRUE(session.WaitUntilSettled()) << session.Errors();
  }
  // The conductor list, its third row drawn: the file's song is open (it opens at an idle pass
  // after the windows come up).
  void OpenConductorListOnTheSong() {
    ChooseWindowItem(kConductorItemY);
    ASSERT_TRUE(WaitUntil([&] {
      std::vector<uint32_t> kind = session.x().Grab(kConductorLeft + kKindLeft, ConductorRowY(2) - 4,
                                                     kConductorLeft + kKindRight, ConductorRowY(2) + 4);
      return !kind.empty() && std::count(kind.begin(), kind.end(), kListWhite) < long(kind.size());
    })) << "the conductor list shows no third row\n" << session.Errors();
    ASSERT_TRUE(session.WaitUntilSettled());
  }
  void ClickTypeReturn(int x, int y, const std::string& text) {
    session.x().Click(x, y);
    session.Type(text);
    session.Key("Return");
    ASSERT_TRUE(session.WaitUntilSettled()) << session.Errors();
  }
  std::string Saved(const std::string& name) {
    EXPECT_TRUE(session.NameInDialog("s", {"Control_L", "Shift_L"}, name)) << session.Errors();
    std::string path;
    EXPECT_TRUE(WaitUntil([&] { return !(path = FindBelow(session.home().path(), name + ".msd")).empty(); }));
    return path;
  }
  UserSession session;
};

// A tempo typed into the first row and the song's first tempo typed into the header.
TEST_F(ListWindows, TempoTypedIntoTheConductorListIsWhatTheSavedSongHolds) {
  OpenConductorListOnTheSong();
  ClickTypeReturn(kConductorLeft + kTempoCellX, ConductorRowY(0), "100");
  ClickTypeReturn(kConductorLeft + kHeaderTempoX, kConductorTop + kHeaderY, "95.5");
  const std::string path = Saved("conductor");
  ASSERT_FALSE(path.empty()) << session.Errors();
  program_test::SavedConductor saved;
  ASSERT_TRUE(WaitUntil([&] { return (saved = program_test::DocumentConductor(path)).records.size() == 3; }))
      << session.Errors();
  EXPECT_EQ(955, saved.tempo);
  EXPECT_EQ(6, saved.beatsPerBar);
  EXPECT_EQ(2, saved.records[0].kind);
  EXPECT_EQ(1000, saved.records[0].value) << "the row's tempo: 100.0";
  EXPECT_EQ(1, saved.records[1].kind);
  EXPECT_EQ(2, saved.records[2].kind);
  EXPECT_EQ(1500, saved.records[2].value) << "the other tempo kept";
}

// The header's fields as the keyboard reaches them: Tab takes the first field, Tab and
// Shift-Tab go around the four, what a field's Tab leaves unapplied is dropped, Return applies
// the focused field and keeps its focus (the text selected again, so the next number typed
// replaces it), a space drops what was typed; the saved song holds only what Return applied.
TEST_F(ListWindows, TheHeaderFieldsTakeTabsAndReturnAppliesTheFocusedOne) {
  OpenConductorListOnTheSong();
  auto keys = [&](const std::vector<std::string>& sequence) {
    for (const std::string& step : sequence) {
      if (step == "Tab" || step == "Return" || step == "space") session.Key(step);
      else if (step == "BackTab") session.Key("Tab", {"Shift_L"});
      else session.Type(step);
    }
    ASSERT_TRUE(session.WaitUntilSettled()) << session.Errors();
  };
  // Beats per bar 7 left by Tab; the tempo 93.5 and then 97 applied; back from the tempo
  // around to the key: D.
  keys({"Tab", "7", "Tab", "Tab", "93.5", "Return", "97", "Return", "BackTab", "BackTab", "BackTab", "D", "Return"});
  // On around to the denominator, whose 2 a space drops.
  keys({"Tab", "Tab", "2", "space"});
  const std::string path = Saved("header");
  ASSERT_FALSE(path.empty()) << session.Errors();
  program_test::SavedConductor saved;
  ASSERT_TRUE(WaitUntil([&] { return (saved = program_test::DocumentConductor(path)).ticksPerBeat != 0; })) << session.Errors();
  EXPECT_EQ(6, saved.beatsPerBar) << "the 7 left by Tab is not applied";
  EXPECT_EQ(192, saved.ticksPerBeat) << "the eighth of 6/8 kept, at the song's 384 ticks a quarter";
  EXPECT_EQ(970, saved.tempo);
  EXPECT_EQ(2, KeyTonic(uint8_t(saved.key))) << "D";
  EXPECT_FALSE(IsMinorKey(uint8_t(saved.key)));
}

// The header's little arrows step the song's beats per bar and tempo by one; a click on the
// mode makes the key minor.
TEST_F(ListWindows, TheHeaderArrowsAndModeAreWhatTheSavedSongHolds) {
  OpenConductorListOnTheSong();
  for (const auto& [x, y] : std::vector<std::pair<int, int>>{{kTempoArrowsX, kArrowUpY},
                                                             {kTempoArrowsX, kArrowUpY},
                                                             {kTempoArrowsX, kArrowDownY},
                                                             {kBeatsArrowsX, kArrowUpY},
                                                             {kModeX, kHeaderY}}) {
    session.x().Click(kConductorLeft + x, kConductorTop + y);
    ASSERT_TRUE(session.WaitUntilSettled()) << session.Errors();
  }
  const std::string path = Saved("stepped");
  ASSERT_FALSE(path.empty()) << session.Errors();
  program_test::SavedConductor saved;
  ASSERT_TRUE(WaitUntil([&] { return (saved = program_test::DocumentConductor(path)).ticksPerBeat != 0; })) << session.Errors();
  EXPECT_EQ(1201, saved.tempo) << "120.0 up twice and down once";
  EXPECT_EQ(7, saved.beatsPerBar);
  EXPECT_EQ(0, KeyTonic(uint8_t(saved.key)));
  EXPECT_TRUE(IsMinorKey(uint8_t(saved.key)));
}

// The header's check box of the song's repeat: a click checks it, and the saved song repeats;
// a second click clears it, and the song saved again does not.
TEST_F(ListWindows, TheRepeatBoxClickedIsWhatTheSavedSongHolds) {
  OpenConductorListOnTheSong();
  auto square = [&] {
    return session.x().Grab(kConductorLeft + kRepeatBoxLeft, kConductorTop + kRepeatBoxTop, kConductorLeft + kRepeatBoxRight,
                            kConductorTop + kRepeatBoxBottom);
  };
  for (bool repeats : {true, false}) {
    SCOPED_TRACE(repeats ? "checked" : "cleared");
    const std::vector<uint32_t> before = square();
    session.x().Click(kConductorLeft + kRepeatBoxLeft + 6, kConductorTop + (kRepeatBoxTop + kRepeatBoxBottom) / 2);
    EXPECT_TRUE(WaitUntil([&] { return square() != before; })) << "the box is drawn as it was\n" << session.Errors();
    ASSERT_TRUE(session.WaitUntilSettled()) << session.Errors();
    const std::string path = Saved(repeats ? "repeating" : "once");
    ASSERT_FALSE(path.empty()) << session.Errors();
    program_test::SavedConductor saved;
    ASSERT_TRUE(WaitUntil([&] { return (saved = program_test::DocumentConductor(path)).beatsPerBar == 6; })) << session.Errors();
    EXPECT_EQ(repeats, saved.repeats);
  }
}

// M makes a marker named in its dialog; the marker list's double click renames and moves it,
// its lock column locks it.
TEST_F(ListWindows, MarkersMadeRenamedAndLockedAreWhatTheSavedSongHolds) {
  OpenConductorListOnTheSong();
  ChooseWindowItem(kMarkersItemY);
  std::vector<uint32_t> before = session.Screen();
  session.Key("m");
  ASSERT_TRUE(session.WaitUntilDialogUp(before)) << "no marker dialog\n" << session.Errors();
  session.Type("Verse");
  session.Key("Return");
  ASSERT_TRUE(session.WaitUntilSettled());
  const int rowY = kMarkersTop + kMarkersListTop + kListLineHeight / 2;
  before = session.Screen();
  session.x().DoubleClick(kMarkersLeft + kMarkerNameX, rowY);
  ASSERT_TRUE(session.WaitUntilDialogUp(before)) << "no dialog on the double-clicked marker\n" << session.Errors();
  session.Type("Intro");
  session.Key("Tab");
  session.Type("2");  // bar 2
  session.Key("Return");
  ASSERT_TRUE(session.WaitUntilSettled());
  session.x().Click(kMarkersLeft + kLockX, rowY);
  ASSERT_TRUE(session.WaitUntilSettled());
  const std::string path = Saved("markers");
  ASSERT_FALSE(path.empty()) << session.Errors();
  std::vector<program_test::SavedMarker> markers;
  ASSERT_TRUE(WaitUntil([&] { return (markers = program_test::DocumentMarkers(path)).size() == 1; })) << session.Errors();
  program_test::SavedConductor conductor = program_test::DocumentConductor(path);
  EXPECT_EQ("Intro", markers[0].name);
  EXPECT_EQ(long(conductor.beatsPerBar) * conductor.ticksPerBeat + 1, markers[0].tick) << "the start of bar 2 in 6/8";
  EXPECT_EQ(1, markers[0].flags & 1) << "locked to time";
}

}  // namespace
}  // namespace acceptance
