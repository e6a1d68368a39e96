// Select All, Cut, Paste and Undo by their keys (Control-A, -X, -V, -Z) as a user meets them on
// a 6/8 song whose tempo changes (Debian's "Coleraine", program_test::WriteJigWithTempoChanges),
// named on the command line: in the main editor (every track), in the event list (its track) and
// in the conductor list (the tempo and meter records), each window where a first start places
// it. After each step the song is saved under a typed name and read back with the song reader:
// Cut takes out what Select All chose, Paste puts back exactly what was there, Undo of the paste
// gives the cut song back and Undo of the cut the song as it was. midicsv reads the same notes
// from the file as the program's first save holds.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "tests/acceptance/user_session.h"
#include "tests/shell/program/saved_notes.h"

namespace acceptance {
namespace {

// The Window menu's title and its Event List and Conductor List items where a first start
// draws the menu bar on the 1280 x 800 screen.
constexpr int kWindowMenuX = 452, kWindowItemX = 505, kEventListY = 182, kConductorListY = 203;

// What a saved song holds of what these edits touch.
struct Saved {
  std::multiset<program_test::NoteKey> notes;
  std::vector<program_test::EventKey> controllers, programs;
  std::vector<program_test::SavedConductorRecord> conductor;
  bool operator==(const Saved&) const = default;
};

Saved Read(const std::string& path) {
  Saved s;
  s.notes = program_test::DocumentNotes(path);
  s.controllers = program_test::DocumentEvents(path, 0xB0);
  s.programs = program_test::DocumentEvents(path, 0xC0);
  s.conductor = program_test::DocumentConductor(path).records;
  // The selection bit is the lists' own state, not the song's content.
  for (program_test::SavedConductorRecord& r : s.conductor) r.flags &= 0x7F;
  return s;
}

// The pitches of the file's notes as midicsv reads them (a note-on of velocity 0 ends a note).
std::multiset<int> MidicsvPitches(const std::string& path) {
  std::multiset<int> pitches;
  FILE* pipe = popen(("midicsv '" + path + "' 2>/dev/null").c_str(), "r");
  if (!pipe) return pitches;
  char line[512];
  int channel = 0, pitch = 0, velocity = 0;
  while (fgets(line, sizeof line, pipe))
    if (sscanf(line, "%*d, %*d, Note_on_c, %d, %d, %d", &channel, &pitch, &velocity) == 3 && velocity > 0)
      pitches.insert(pitch);
  pclose(pipe);
  return pitches;
}

std::multiset<int> Pitches(const Saved& s) {
  std::multiset<int> pitches;
  for (const program_test::NoteKey& n : s.notes) pitches.insert(std::get<1>(n));
  return pitches;
}

struct Place {
  const char* name;
  int windowItemY;  // 0: the main editor, in front at the start
  // What Cut takes out of the saved song: notes, conductor records (the main editor's Select
  // All takes every track, the whole song, and so its conductor too).
  bool takesNotes, takesConductor;
};

class CutPasteUndo : public ::testing::TestWithParam<Place> {};

TEST_P(CutPasteUndo, GiveBackExactlyWhatWasThere) {
  const Place& place = GetParam();
  UserSession session;
  std::string why;
  if (!session.StartDisplay(&why)) GTEST_SKIP() << why;
  if (std::system("command -v midicsv >/dev/null 2>&1") != 0) GTEST_SKIP() << "midicsv (midicsv) is not installed";
  const std::string song = program_test::WriteJigWithTempoChanges(session.home().File("jig.mid"));
  if (song.empty()) GTEST_SKIP() << "abcmidi's examples and abc2midi are needed";
  ASSERT_TRUE(session.StartProgram({song})) << session.Errors();
  ASSERT_TRUE(session.WaitUntilWindowsShown()) << session.Errors();
  ASSERT_TRUE(WaitUntilTitledAfter(session, song)) << session.Errors();
  if (place.windowItemY != 0) {
    session.x().Drag(kWindowMenuX, kMenuBarY, kWindowItemX, place.windowItemY);
    ASSERT_TRUE(session.WaitUntilSettled()) << session.Errors();
  }
  auto step = [&](const std::string& key, const std::string& name) {
    session.Key(key, {"Control_L"});
    EXPECT_TRUE(session.WaitUntilSettled()) << session.Errors();
    const std::string path = session.SaveAs(name);
    EXPECT_FALSE(path.empty()) << "no song saved as " << name << "\n" << session.Errors();
    return path.empty() ? Saved{} : Read(path);
  };
  const Saved before = step("a", "selected");
  ASSERT_EQ(MidicsvPitches(song), Pitches(before)) << "the song holds other notes than the file";
  int tempos = 0;
  for (const program_test::SavedConductorRecord& r : before.conductor) tempos += r.kind == 2;
  ASSERT_GE(tempos, 2) << "the song has not the file's tempo changes";

  const Saved cut = step("x", "cut");
  if (place.takesNotes) EXPECT_LT(cut.notes.size(), before.notes.size()) << "Cut took no note out";
  else EXPECT_EQ(before.notes, cut.notes) << "Cut took notes out";
  if (place.takesConductor) EXPECT_LT(cut.conductor.size(), before.conductor.size()) << "Cut took no record out";
  else EXPECT_EQ(before.conductor, cut.conductor) << "Cut changed the conductor";

  EXPECT_TRUE(before == step("v", "pasted")) << "Paste did not give back what was cut";
  EXPECT_TRUE(cut == step("z", "undone-paste")) << "Undo of the paste";
  EXPECT_TRUE(before == step("z", "undone-cut")) << "Undo of the cut";
}

INSTANTIATE_TEST_SUITE_P(SixEightWithTempoChanges, CutPasteUndo,
                         ::testing::Values(Place{"MainEditor", 0, true, true},
                                           Place{"EventList", kEventListY, true, false},
                                           Place{"ConductorList", kConductorListY, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace acceptance
