// File > Open of a MIDI file replaces the open document, as the save-changes question before
// the dialog says: a document of two songs is open, the MIDI file chosen in the open dialog
// becomes the one song of a new untitled workspace that goes by the file's name, and the
// document on disk stays as it was.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "tests/acceptance/user_session.h"
#include "tests/shell/program/saved_notes.h"
#include "tests/test_support.h"

namespace acceptance {
namespace {

// A format-0 file at 384 ticks a quarter (the resolution of a song the program makes) written
// by csvmidi (Debian's midicsv): notes of several lengths and velocities, none on the beat
// grid of the other two files.
bool WriteOpenedFile(const std::string& path) {
  static const char kText[] =
      "0, 0, Header, 0, 1, 384\n"
      "1, 0, Start_track\n"
      "1, 96, Note_on_c, 0, 67, 90\n"
      "1, 288, Note_off_c, 0, 67, 0\n"
      "1, 480, Note_on_c, 0, 71, 50\n"
      "1, 1248, Note_on_c, 0, 74, 110\n"
      "1, 1344, Note_off_c, 0, 71, 0\n"
      "1, 1440, Note_on_c, 0, 74, 0\n"
      "1, 1440, End_track\n"
      "0, 0, End_of_file\n";
  zarin_test::WriteWholeFile(path + ".csv", kText);
  return std::system(("csvmidi '" + path + ".csv' '" + path + "'").c_str()) == 0;
}

// The notes of a MIDI file as midicsv reads it, placed as a song holds them (its first tick is
// 1): tick, pitch, velocity, length.
std::multiset<program_test::NoteKey> NotesByMidicsv(const std::string& path) {
  std::multiset<program_test::NoteKey> notes;
  FILE* out = popen(("midicsv '" + path + "'").c_str(), "r");
  if (!out) return notes;
  std::map<int, std::pair<long, int>> sounding;  // pitch: tick, velocity
  char line[256];
  while (fgets(line, sizeof line, out)) {
    std::istringstream in(line);
    long track = 0, tick = 0;
    std::string kind;
    char comma = 0;
    in >> track >> comma >> tick >> comma >> kind;
    if (kind != "Note_on_c," && kind != "Note_off_c,") continue;
    int channel = 0, pitch = 0, velocity = 0;
    in >> channel >> comma >> pitch >> comma >> velocity;
    if (kind == "Note_on_c," && velocity > 0) {
      sounding[pitch] = {tick, velocity};
    } else if (auto on = sounding.find(pitch); on != sounding.end()) {
      notes.insert({on->second.first + 1, pitch, on->second.second, int(tick - on->second.first)});
      sounding.erase(on);
    }
  }
  pclose(out);
  return notes;
}

TEST(OpenMidiFile, ItReplacesTheOpenDocumentOfTwoSongsWithANewUntitledOne) {
  UserSession session;
  std::string why;
  if (!session.StartDisplay(&why)) GTEST_SKIP() << why;
  if (access("/usr/bin/csvmidi", X_OK) != 0 || access("/usr/bin/midicsv", X_OK) != 0)
    GTEST_SKIP() << "midicsv is not installed";
  const std::string first = program_test::WriteQuarterNotes(session.home().File("first.mid"), {60, 62}, {100, 100});
  const std::string second = program_test::WriteQuarterNotes(session.home().File("second.mid"), {64, 65, 64}, {80, 80, 80});
  const std::string opened = session.home().File("opened.mid");
  ASSERT_TRUE(WriteOpenedFile(opened));
  const std::multiset<program_test::NoteKey> expected = NotesByMidicsv(opened);
  ASSERT_EQ(expected.size(), 3u);

  // The two files named on the command line are two songs of one document, saved by the user.
  ASSERT_TRUE(session.StartProgram({first, second}));
  ASSERT_TRUE(session.WaitUntilWindowsShown()) << session.Errors();
  ASSERT_TRUE(WaitUntilTitledAfter(session, second)) << session.x().WindowTitle();
  const std::string two = session.SaveAs("two");
  ASSERT_FALSE(two.empty()) << session.Errors();
  ASSERT_EQ(program_test::DocumentSongCount(two), 2);
  const std::string twoBytes = zarin_test::ReadWholeFile(two);

  ASSERT_TRUE(session.OpenWithDialog(opened)) << session.Errors();
  ASSERT_TRUE(WaitUntilTitledAfter(session, opened)) << session.x().WindowTitle();
  ASSERT_TRUE(session.WaitUntilSettled());
  // Untitled: Save asks for a name rather than writing over "two".
  ASSERT_TRUE(session.NameInDialog("s", {"Control_L"}, "after")) << session.Errors();
  std::string after;
  ASSERT_TRUE(WaitUntil([&] {
    after = FindBelow(session.home().path(), "after.msd");
    return !after.empty() && !program_test::DocumentNotes(after).empty();
  })) << session.Errors();
  EXPECT_EQ(program_test::DocumentSongCount(after), 1);
  EXPECT_EQ(program_test::DocumentNotes(after), expected);
  EXPECT_EQ(zarin_test::ReadWholeFile(two), twoBytes) << "the document opened before was changed";
}

}  // namespace
}  // namespace acceptance
