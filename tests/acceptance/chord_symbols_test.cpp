// Chord symbols as a user meets them (user_session.h): a MIDI file of the test's own named on
// the command line, M in the main editor and a chord symbol typed as the marker's name (its
// chord read from the name), Transform > Apply Chord Markers where a first start draws the
// menu (after Select All), the song saved under a typed name; the saved song holds the chord marker with its
// chord code and the chord's notes. The saved song opened again and saved again keeps the
// chord marker as it was.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "tests/acceptance/user_session.h"
#include "tests/shell/program/saved_notes.h"

namespace acceptance {
namespace {

// Transform > Apply Chord Markers (item 16, below Scale Time…) where a first start draws it.
constexpr int kTransformMenuX = 195, kTransformItemX = 258, kApplyChordMarkersY = 333;

class ChordSymbols : public ::testing::Test {
 protected:
  bool Start(UserSession& session, const std::string& document) {
    std::string why;
    if (!session.StartDisplay(&why)) return skip_ = why, false;
    return session.StartProgram({document}) && session.WaitUntilWindowsShown();
  }
  std::string Saved(UserSession& session, const std::string& name) {
    EXPECT_TRUE(session.NameInDialog("s", {"Control_L", "Shift_L"}, name)) << session.Errors();
    std::string path;
    EXPECT_TRUE(WaitUntil([&] { return !(path = FindBelow(session.home().path(), name + ".msd")).empty(); }));
    return path;
  }
  std::string skip_;
};

TEST_F(ChordSymbols, AChordSymbolTypedAsAMarkerIsKeptAndApplied) {
  UserSession session;
  const std::string song = session.home().File("tune.mid");
  program_test::WriteQuarterNotes(song, {72, 74, 76, 77}, {90, 90, 90, 90});
  if (!Start(session, song)) {
    if (!skip_.empty()) GTEST_SKIP() << skip_;
    FAIL() << session.Errors();
  }
  std::vector<uint32_t> before = session.Screen();
  session.Key("m");
  ASSERT_TRUE(session.WaitUntilDialogUp(before)) << "no marker dialog\n" << session.Errors();
  session.Type("F/A");
  ASSERT_TRUE(session.WaitUntilSettled());
  session.Key("Return");
  ASSERT_TRUE(session.WaitUntilSettled());
  session.Key("a", {"Control_L"});  // Select All: the menu's items need a selected track
  ASSERT_TRUE(session.WaitUntilSettled());
  session.x().Drag(kTransformMenuX, kMenuBarY, kTransformItemX, kApplyChordMarkersY);
  ASSERT_TRUE(session.WaitUntilSettled()) << session.Errors();
  const std::string path = Saved(session, "chords");
  ASSERT_FALSE(path.empty()) << session.Errors();

  std::vector<program_test::SavedMarker> markers;
  ASSERT_TRUE(WaitUntil([&] { return (markers = program_test::DocumentMarkers(path)).size() == 1; })) << session.Errors();
  EXPECT_EQ("F/A", markers[0].name);
  EXPECT_EQ(0x4B01, markers[0].value) << "root F (place 11, flats), no type text";
  ASSERT_GT(markers[0].length, 0) << "a chord marker spans its chord";
  // F A C from the octave of the key's tonic, lasting the chord's span or to the song's end.
  std::set<int> chord;
  int duration = 0;
  std::string all;
  for (const program_test::NoteKey& n : program_test::DocumentNotes(path)) {
    all += " " + std::to_string(std::get<0>(n)) + ":" + std::to_string(std::get<1>(n));
    if (std::get<0>(n) != markers[0].tick || std::get<1>(n) >= 72) continue;
    chord.insert(std::get<1>(n));
    duration = std::get<3>(n);
  }
  EXPECT_EQ((std::set<int>{53, 57, 60}), chord) << "marker at " << markers[0].tick << ", notes" << all << session.Errors();
  EXPECT_GT(duration, 0);
  EXPECT_LE(duration, markers[0].length);
  session.Key("q", {"Control_L"});

  // Opened again and saved under another name: the chord marker is the same, field by field.
  UserSession again;
  ASSERT_TRUE(Start(again, path)) << again.Errors();
  const std::string copy = Saved(again, "chords-again");
  ASSERT_FALSE(copy.empty()) << again.Errors();
  std::vector<program_test::SavedMarker> reread;
  ASSERT_TRUE(WaitUntil([&] { return (reread = program_test::DocumentMarkers(copy)).size() == 1; })) << again.Errors();
  EXPECT_EQ(markers, reread);
}

}  // namespace
}  // namespace acceptance
