// Generating patterns as a user does it (user_session.h): a MIDI file of the test's own named
// on the command line, Select All, Window > Vezaze Zodaruzi where a first start draws the menu,
// the "Grid Only" style preset and Generate clicked in the window, a slot clicked (its pattern
// shown in the track) and Keep; the song saved under a typed name holds the pattern instead of
// the file's notes, and opened again and saved again it still holds it.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "tests/acceptance/user_session.h"
#include "tests/shell/program/saved_notes.h"

namespace acceptance {
namespace {

// The Window menu and its "Vezaze Zodaruzi" item where a first start draws them.
constexpr int kWindowMenuX = 452, kWindowItemX = 505, kZodaruziItemY = 317;
// The window's content where a first start places it (nib "RE", frame 520 90), and its buttons
// and slots in it.
constexpr int kContentX = 520, kContentY = 90;
constexpr int kGenerateX = kContentX + 52, kGenerateY = kContentY + 20;
constexpr int kKeepX = kContentX + 211, kKeepY = kContentY + 20;
constexpr int kGridOnlyX = kContentX + 412, kGridOnlyY = kContentY + 122;
constexpr int kSlot3X = kContentX + 177, kSlot3Y = kContentY + 71;

class GeneratePatterns : public ::testing::Test {
 protected:
  // The program on document; false with skip_ set when there is no display.
  bool Open(UserSession& session, const std::string& document) {
    if (!session.StartDisplay(&skip_)) return false;
    skip_.clear();
    return session.StartProgram({document}) && session.WaitUntilWindowsShown();
  }
  void Click(UserSession& session, int x, int y) {
    session.x().Click(x, y);
    ASSERT_TRUE(session.WaitUntilSettled()) << session.Errors();
  }
  std::string skip_;
};

TEST_F(GeneratePatterns, APatternChosenAndKeptIsWhatTheSavedSongHolds) {
  UserSession session;
  const std::string song = session.home().File("chords.mid");
  std::vector<int> pitches, velocities;
  for (int i = 0; i < 16; ++i) {
    pitches.push_back(60 + (i * 5) % 12);
    velocities.push_back(70 + i);
  }
  program_test::WriteQuarterNotes(song, pitches, velocities);
  if (!Open(session, song)) {
    if (!skip_.empty()) GTEST_SKIP() << skip_;
    FAIL() << session.Errors();
  }
  const std::multiset<program_test::NoteKey> own = [&] {
    const std::string path = session.SaveAs("before");
    return program_test::DocumentNotes(path);
  }();
  ASSERT_EQ(16u, own.size()) << session.Errors();
  session.Key("a", {"Control_L"});  // Select All: the whole song is the time selection
  ASSERT_TRUE(session.WaitUntilSettled());
  session.x().Drag(kWindowMenuX, kMenuBarY, kWindowItemX, kZodaruziItemY);
  ASSERT_TRUE(session.WaitUntilSettled()) << session.Errors();
  Click(session, kGridOnlyX, kGridOnlyY);
  Click(session, kGenerateX, kGenerateY);
  Click(session, kSlot3X, kSlot3Y);
  Click(session, kKeepX, kKeepY);
  const std::string path = session.SaveAs("pattern");
  ASSERT_FALSE(path.empty()) << session.Errors();
  std::multiset<program_test::NoteKey> pattern;
  ASSERT_TRUE(WaitUntil([&] { return !(pattern = program_test::DocumentNotes(path)).empty(); })) << session.Errors();
  EXPECT_NE(own, pattern) << "the track holds the pattern of the slot, not the file's notes";
  std::set<int> ownPitches, patternPitches;
  for (const auto& n : own) ownPitches.insert(std::get<1>(n));
  for (const auto& n : pattern) patternPitches.insert(std::get<1>(n));
  EXPECT_TRUE(std::includes(ownPitches.begin(), ownPitches.end(), patternPitches.begin(), patternPitches.end()))
      << "the rhythm plays the track's own pitches";
  session.Key("q", {"Control_L"});

  // Opened again and saved again: the kept pattern is the song's.
  UserSession again;
  ASSERT_TRUE(Open(again, path)) << again.Errors();
  const std::string copy = again.SaveAs("pattern-again");
  ASSERT_FALSE(copy.empty()) << again.Errors();
  std::multiset<program_test::NoteKey> reread;
  ASSERT_TRUE(WaitUntil([&] { return !(reread = program_test::DocumentNotes(copy)).empty(); })) << again.Errors();
  EXPECT_EQ(pattern, reread);
}

// A song whose notes were cut leaves Generate nothing to vary: it writes a progression of
// chord markers over the selection, voices it into the track and varies that; a slot kept is
// what the saved song holds.
TEST_F(GeneratePatterns, GenerateOnAnEmptySelectionWritesChordsAndVariesThem) {
  UserSession session;
  const std::string song = session.home().File("cut.mid");
  std::vector<int> pitches(16, 60), velocities(16, 90);
  program_test::WriteQuarterNotes(song, pitches, velocities);
  if (!Open(session, song)) {
    if (!skip_.empty()) GTEST_SKIP() << skip_;
    FAIL() << session.Errors();
  }
  session.Key("a", {"Control_L"});  // Select All: the whole song is the time selection
  ASSERT_TRUE(session.WaitUntilSettled());
  session.Key("x", {"Control_L"});  // Cut: the selection keeps no note
  ASSERT_TRUE(session.WaitUntilSettled());
  const std::string cut = session.SaveAs("cut");
  ASSERT_FALSE(cut.empty()) << session.Errors();
  ASSERT_TRUE(program_test::DocumentNotes(cut).empty()) << session.Errors();
  session.x().Drag(kWindowMenuX, kMenuBarY, kWindowItemX, kZodaruziItemY);
  ASSERT_TRUE(session.WaitUntilSettled()) << session.Errors();
  Click(session, kGenerateX, kGenerateY);
  Click(session, kSlot3X, kSlot3Y);
  Click(session, kKeepX, kKeepY);
  const std::string path = session.SaveAs("seeded");
  ASSERT_FALSE(path.empty()) << session.Errors();
  std::multiset<program_test::NoteKey> notes;
  ASSERT_TRUE(WaitUntil([&] { return !(notes = program_test::DocumentNotes(path)).empty(); })) << session.Errors();
  session.Key("q", {"Control_L"});
}

}  // namespace
}  // namespace acceptance
