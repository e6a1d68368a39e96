// What the user saves: a MIDI file edited by keys, the edit undone and redone by keys; Save As
// under a new name, which titles the window, and the document opened again from the command
// line, which holds the edit and keeps the name, the editor's panes and its note value; that document opens
// even when a Save As typed at start-up comes before it, and when a copy has lost its
// extension and side file. The editor's grid comes back too when another session opens the
// saved song by File > Open.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include <fstream>
#include <initializer_list>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "tests/acceptance/user_session.h"
#include "tests/shell/program/saved_notes.h"

namespace acceptance {
namespace {

const std::string kSong = "/usr/share/planetblupi/music/music000.mid";  // Debian's planetblupi-music-midi

// The notes, each pitch moved by `by`.
std::multiset<program_test::NoteKey> Moved(const std::multiset<program_test::NoteKey>& notes, int by) {
  std::multiset<program_test::NoteKey> moved;
  for (auto [tick, pitch, velocity, duration] : notes) moved.insert({tick, pitch + by, velocity, duration});
  return moved;
}

bool TitleHolds(UserSession& session, const std::string& text) {
  return WaitUntil([&] { return session.x().WindowTitle().find(text) != std::string::npos; });
}

// The file Save As wrote under name in one of the sessions' homes (the dialog may offer the
// open document's folder), or "" when none came.
std::string FindSaved(std::initializer_list<const UserSession*> sessions, const std::string& name) {
  std::string path;
  WaitUntil([&] {
    for (const UserSession* s : sessions)
      if (!(path = FindBelow(s->home().path(), name)).empty()) return true;
    return false;
  });
  return path;
}

// The main editor's title where a first start draws it.
constexpr int kEditorTitleX = 700, kEditorTitleY = 220;

// The program started with the MIDI file, its windows up.
class SavedDocument : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    if (!session.StartDisplay(&why)) GTEST_SKIP() << why;
    if (access(kSong.c_str(), R_OK) != 0) GTEST_SKIP() << kSong << " is not installed";
    ASSERT_TRUE(session.StartProgram({kSong}));
    ASSERT_TRUE(session.WaitUntilWindowsShown()) << session.Errors();
    ASSERT_TRUE(WaitUntilTitledAfter(session, kSong)) << session.x().WindowTitle();
  }
  UserSession session;
};

TEST_F(SavedDocument, ATransposeUndoneAndRedoneByKeysIsWhatTheSavedSongHolds) {
  // The imported song has no document yet: Save asks for its name.
  ASSERT_TRUE(session.NameInDialog("s", {"Control_L"}, "before"));
  session.Key("a", {"Control_L"});    // Select All
  session.Key("Up", {"Control_L"});   // a semitone up
  ASSERT_TRUE(session.NameInDialog("s", {"Control_L", "Shift_L"}, "edited"));
  session.Key("z", {"Control_L"});    // Undo
  ASSERT_TRUE(session.NameInDialog("s", {"Control_L", "Shift_L"}, "undone"));
  session.Key("z", {"Control_L", "Shift_L"});  // Redo
  ASSERT_TRUE(session.NameInDialog("s", {"Control_L", "Shift_L"}, "redone"));

  std::map<std::string, std::multiset<program_test::NoteKey>> saved;
  for (const char* name : {"before", "edited", "undone", "redone"}) {
    // The file is there as soon as the save begins: its notes are read once it is whole.
    ASSERT_TRUE(WaitUntil([&] {
      const std::string path = FindBelow(session.home().path(), std::string(name) + ".msd");
      return !path.empty() && !(saved[name] = program_test::DocumentNotes(path)).empty();
    })) << name << " was not saved with its notes\n"
        << session.Errors();
  }
  EXPECT_EQ(saved["edited"], Moved(saved["before"], 1)) << "every note a semitone up";
  EXPECT_EQ(saved["undone"], saved["before"]) << "Ctrl-Z took the edit back";
  EXPECT_EQ(saved["redone"], saved["edited"]) << "Shift-Ctrl-Z did it again";
}

TEST_F(SavedDocument, SaveAsTitlesTheWindowAndTheReopenedDocumentHoldsTheEditUnderItsName) {
  std::string why;
  // Straight after the import, with nothing saved yet.
  session.Key("a", {"Control_L"});   // Select All
  session.Key("Up", {"Control_L"});  // a semitone up
  ASSERT_TRUE(session.NameInDialog("s", {"Control_L", "Shift_L"}, "edited1"));
  EXPECT_TRUE(TitleHolds(session, "edited1.msd")) << session.x().WindowTitle();
  std::string path;
  ASSERT_TRUE(WaitUntil([&] { return !(path = FindBelow(session.home().path(), "edited1.msd")).empty(); }))
      << session.Errors();
  session.Key("z", {"Control_L"});  // Undo: the imported notes, saved under another name
  ASSERT_TRUE(session.NameInDialog("s", {"Control_L", "Shift_L"}, "imported"));
  std::string imported;
  ASSERT_TRUE(WaitUntil([&] { return !(imported = FindBelow(session.home().path(), "imported.msd")).empty(); }))
      << session.Errors();
  session.Key("q", {"Control_L"});  // saved: quits without a question
  EXPECT_EQ(session.program().Wait(kStepWait), 0) << session.Errors();

  UserSession again;
  ASSERT_TRUE(again.StartDisplay(&why)) << why;
  ASSERT_TRUE(again.StartProgram({path}));
  ASSERT_TRUE(again.WaitUntilWindowsShown()) << again.Errors();
  EXPECT_TRUE(TitleHolds(again, "edited1.msd")) << again.x().WindowTitle();
  // What it opened is what it writes again under another name.
  ASSERT_TRUE(again.NameInDialog("s", {"Control_L", "Shift_L"}, "reopened"));
  const std::string reopened = FindSaved({&again, &session}, "reopened.msd");
  ASSERT_FALSE(reopened.empty()) << again.Errors();
  std::multiset<program_test::NoteKey> edited = program_test::DocumentNotes(path);
  std::multiset<program_test::NoteKey> before = program_test::DocumentNotes(imported);
  ASSERT_FALSE(before.empty());
  EXPECT_EQ(edited, Moved(before, 1)) << "every note of the import, a semitone up, was saved";
  EXPECT_EQ(program_test::DocumentNotes(reopened), edited);
}

// The same song saved twice gives the same bytes, in one run and after it was opened again in
// a new one: the document stores no time, and nothing of a run (the handles that hold its
// blocks, the arpeggiator's patterns never set up, the frame rate its durations are counted
// in) makes one save differ from another.
TEST_F(SavedDocument, TheSameSongSavedTwiceGivesTheSameBytes) {
  // The file is there as soon as the save begins: read once its notes are whole.
  auto saved = [](std::initializer_list<const UserSession*> sessions, const std::string& name) {
    std::string path = FindSaved(sessions, name);
    if (path.empty() || !WaitUntil([&] { return !program_test::DocumentNotes(path).empty(); })) return std::string();
    return zarin_test::ReadWholeFile(path);
  };
  auto firstDifference = [](const std::string& a, const std::string& b) {
    size_t at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
    return at == a.size() && at == b.size() ? std::string("none") : std::to_string(at);
  };
  ASSERT_TRUE(session.NameInDialog("s", {"Control_L", "Shift_L"}, "once"));
  ASSERT_TRUE(session.NameInDialog("s", {"Control_L", "Shift_L"}, "twice"));
  const std::string once = saved({&session}, "once.msd"), twice = saved({&session}, "twice.msd");
  ASSERT_FALSE(once.empty()) << session.Errors();
  EXPECT_EQ("none", firstDifference(once, twice)) << "the saves of one run first differ there";
  const std::string path = FindSaved({&session}, "once.msd");
  session.Key("q", {"Control_L"});  // saved: quits without a question
  EXPECT_EQ(session.program().Wait(kStepWait), 0) << session.Errors();

  UserSession again;
  std::string why;
  ASSERT_TRUE(again.StartDisplay(&why)) << why;
  ASSERT_TRUE(again.StartProgram({path}));
  ASSERT_TRUE(again.WaitUntilWindowsShown()) << again.Errors();
  ASSERT_TRUE(TitleHolds(again, "once.msd")) << again.x().WindowTitle();
  ASSERT_TRUE(again.NameInDialog("s", {"Control_L", "Shift_L"}, "reopened"));
  const std::string reopened = saved({&again, &session}, "reopened.msd");
  ASSERT_FALSE(reopened.empty()) << again.Errors();
  EXPECT_EQ("none", firstDifference(once, reopened)) << "the song opened again saves differently from there";
}

// The editor's panes go with the song: the pane switched to the velocity lane by its key is
// what the saved document keeps, and the document opened again in a new session shows it so
// (saved again from there, it keeps the same panes).
TEST_F(SavedDocument, TheEditorsPanesAreSavedWithTheSongAndComeBackWithIt) {
  constexpr int kVelocityLaneMode = 4;
  session.x().Click(kEditorTitleX, kEditorTitleY);
  ASSERT_TRUE(session.WaitUntilSettled());
  session.Key("v");
  ASSERT_TRUE(session.WaitUntilSettled());
  ASSERT_TRUE(session.NameInDialog("s", {"Control_L", "Shift_L"}, "panes"));
  const std::string path = FindSaved({&session}, "panes.msd");
  ASSERT_FALSE(path.empty()) << session.Errors();
  const std::vector<std::pair<int, int>> saved = program_test::DocumentPanes(path);
  ASSERT_FALSE(saved.empty()) << "no panes kept";
  EXPECT_TRUE(std::any_of(saved.begin(), saved.end(), [&](const std::pair<int, int>& p) { return p.second == kVelocityLaneMode; }))
      << "the pane switched to the velocity lane";
  session.Key("q", {"Control_L"});
  EXPECT_EQ(session.program().Wait(kStepWait), 0) << session.Errors();

  UserSession again;
  std::string why;
  ASSERT_TRUE(again.StartDisplay(&why)) << why;
  ASSERT_TRUE(again.StartProgram({path}));
  ASSERT_TRUE(again.WaitUntilWindowsShown()) << again.Errors();
  ASSERT_TRUE(TitleHolds(again, "panes.msd")) << again.x().WindowTitle();
  ASSERT_TRUE(again.NameInDialog("s", {"Control_L", "Shift_L"}, "panesagain"));
  const std::string reopened = FindSaved({&again, &session}, "panesagain.msd");
  ASSERT_FALSE(reopened.empty()) << again.Errors();
  EXPECT_EQ(saved, program_test::DocumentPanes(reopened)) << "the reopened song's panes are the saved ones";
}

// A document copied by a tool that keeps neither its extension nor its side file opens from
// the command line as the document it is, known by its header.
TEST_F(SavedDocument, ADocumentCopiedWithoutExtensionOrSideFileOpens) {
  std::string why;
  ASSERT_TRUE(session.NameInDialog("s", {"Control_L", "Shift_L"}, "named"));
  std::string path;
  ASSERT_TRUE(WaitUntil([&] { return !(path = FindBelow(session.home().path(), "named.msd")).empty(); }))
      << session.Errors();
  session.Key("q", {"Control_L"});  // saved: quits without a question
  EXPECT_EQ(session.program().Wait(kStepWait), 0) << session.Errors();
  std::multiset<program_test::NoteKey> notes = program_test::DocumentNotes(path);
  ASSERT_FALSE(notes.empty());
  const std::string copy = session.home().path() + "/named copy";
  {
    std::ifstream in(path, std::ios::binary);
    std::ofstream out(copy, std::ios::binary);
    out << in.rdbuf();
  }

  UserSession again;
  ASSERT_TRUE(again.StartDisplay(&why)) << why;
  ASSERT_TRUE(again.StartProgram({copy}));
  ASSERT_TRUE(again.WaitUntilWindowsShown()) << again.Errors();
  EXPECT_TRUE(TitleHolds(again, "named copy")) << again.x().WindowTitle() << "\n" << again.Errors();
  ASSERT_TRUE(again.NameInDialog("s", {"Control_L", "Shift_L"}, "reopened"));
  const std::string reopened = FindSaved({&again, &session}, "reopened.msd");
  ASSERT_FALSE(reopened.empty()) << again.Errors();
  EXPECT_EQ(program_test::DocumentNotes(reopened), notes);
}

// A path typed for File > Open while the imported song is unsaved meets the save-changes
// question first, whose "s" saves: the rest of the path lands in the save dialog, which finds
// no such folder and writes nothing. A path typed where a name is asked for is a path: Save
// As with "songs/kept" writes into the home's songs folder. No file is named after a path.
TEST_F(SavedDocument, APathTypedWhereANameIsAskedForIsNeverAFileName) {
  const std::string wave = "/usr/share/sounds/alsa/Rear_Center.wav";  // Debian's alsa-utils
  if (access(wave.c_str(), R_OK) != 0) GTEST_SKIP() << wave << " is not installed";
  ASSERT_TRUE(session.OpenWithDialog(wave));
  ASSERT_TRUE(session.WaitUntilSettled());
  session.Key("Escape");  // the save dialog, still up, and the open it stood before
  ASSERT_TRUE(session.WaitUntilSettled());
  const std::string songs = session.home().path() + "/songs";
  ASSERT_EQ(mkdir(songs.c_str(), 0755), 0);
  ASSERT_TRUE(session.NameInDialog("s", {"Control_L", "Shift_L"}, "songs/kept"));
  EXPECT_TRUE(WaitUntil([&] { return !FindBelow(songs, "kept.msd").empty(); })) << session.Errors();
  std::error_code error;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(session.home().path(), error))
    EXPECT_EQ(entry.path().filename().string().find(':'), std::string::npos) << entry.path();
}

// Keys typed while the program still starts may come before the command line's document
// opens, and Save As's dialog with them: the document opens all the same, whole.
TEST(SavedDocumentAtStart, TheCommandLineDocumentOpensAfterASaveAsTypedBeforeIt) {
  UserSession session;
  std::string why;
  if (!session.StartDisplay(&why)) GTEST_SKIP() << why;
  if (access(kSong.c_str(), R_OK) != 0) GTEST_SKIP() << kSong << " is not installed";
  ASSERT_TRUE(session.StartProgram({kSong}));
  session.Key("a", {"Control_L"});
  session.Key("Up", {"Control_L"});
  ASSERT_TRUE(session.NameInDialog("s", {"Control_L", "Shift_L"}, "early")) << session.Errors();
  // The document opens at the program's next idle pass once the dialog has gone; on a loaded
  // machine a key typed as the screen settles may come first. Each further Save As shows
  // whether it has opened: its file holds the imported notes.
  std::multiset<program_test::NoteKey> later;
  for (int i = 1; i <= 5 && later.empty(); ++i) {
    const std::string name = "later" + std::to_string(i);
    ASSERT_TRUE(session.NameInDialog("s", {"Control_L", "Shift_L"}, name)) << session.Errors();
    std::string path;
    ASSERT_TRUE(WaitUntil([&] { return !(path = FindBelow(session.home().path(), name + ".msd")).empty(); }))
        << session.Errors();
    later = program_test::DocumentNotes(path);
  }
  EXPECT_FALSE(later.empty()) << "the imported notes";
}

// The program started without a document, on its new song, and its main editor brought to the
// front by a click on its title; "" or what failed.
std::string StartInNewSongsEditor(UserSession& session) {
  if (!session.StartProgram({}) || !session.WaitUntilWindowsShown()) return "no windows shown\n" + session.Errors();
  session.x().Click(kEditorTitleX, kEditorTitleY);
  return session.WaitUntilSettled() ? "" : "the click on the editor did not settle";
}

// The note value goes with the document: '8' in the main editor of a new song chooses the
// eighth, and once the saved song is opened in a new session the pencil draws an eighth there,
// not the quarter a start gives.
TEST(SavedDocumentNoteValue, TheNoteValueChosenComesBackWithTheSavedSong) {
  constexpr int kPaneX = 60, kPaneY = 440;                 // the note pane of the new song's track
  constexpr int kQuarter = 384;                            // at the new song's resolution
  UserSession session;
  std::string why;
  if (!session.StartDisplay(&why)) GTEST_SKIP() << why;
  ASSERT_EQ("", StartInNewSongsEditor(session));
  session.Key("8");
  ASSERT_TRUE(session.WaitUntilSettled());
  ASSERT_TRUE(session.NameInDialog("s", {"Control_L", "Shift_L"}, "valued"));
  const std::string path = FindSaved({&session}, "valued.msd");
  ASSERT_FALSE(path.empty()) << session.Errors();
  session.Key("q", {"Control_L"});
  EXPECT_EQ(session.program().Wait(kStepWait), 0) << session.Errors();

  UserSession again;
  ASSERT_TRUE(again.StartDisplay(&why)) << why;
  ASSERT_TRUE(again.StartProgram({path}));
  ASSERT_TRUE(again.WaitUntilWindowsShown()) << again.Errors();
  ASSERT_TRUE(TitleHolds(again, "valued.msd")) << again.x().WindowTitle();
  again.x().Click(kEditorTitleX, kEditorTitleY);
  ASSERT_TRUE(again.WaitUntilSettled());
  again.Key("w");  // the pencil
  ASSERT_TRUE(again.WaitUntilSettled());
  again.x().Click(kPaneX, kPaneY);
  ASSERT_TRUE(again.WaitUntilSettled());
  ASSERT_TRUE(again.NameInDialog("s", {"Control_L", "Shift_L"}, "drawn"));
  const std::string drawn = FindSaved({&again, &session}, "drawn.msd");
  ASSERT_FALSE(drawn.empty()) << again.Errors();
  std::multiset<program_test::NoteKey> notes;
  ASSERT_TRUE(WaitUntil([&] { return !(notes = program_test::DocumentNotes(drawn)).empty(); }))
      << "the pencil drew no note\n" << again.Errors();
  for (auto [tick, pitch, velocity, duration] : notes) EXPECT_EQ(kQuarter / 2, duration) << "the note at " << tick;
}

// The grid goes with the document as well: in the main editor of a new song, '8' chooses the
// eighth and the note-value pop-up, pressed with Control held, a grid of its own (an item
// below the eighth); the pencil's notes then begin on that grid and last an eighth. In a new
// session that opens the saved song by File > Open, the pencil's notes at the same places
// begin and last as they did, not on the quarter a start gives.
TEST(SavedDocumentNoteValue, TheGridChosenComesBackWithTheSavedSong) {
  constexpr int kNoteValueX = 171, kNoteValueY = 260;      // the tool bar's note-value pop-up
  constexpr int kPopUpRow = 21;
  constexpr int kEighth = 192;  // at the new song's resolution
  using Notes = std::multiset<program_test::NoteKey>;
  // The pencil (its key) clicked along a row of the note pane of the new song's track.
  auto draw = [](UserSession& s, int y) {
    s.Key("w");
    for (int x : {60, 100, 140, 180, 220, 260}) s.x().Click(x, y);
    return s.WaitUntilSettled();
  };
  auto startsAndLengths = [](const Notes& notes) {
    std::multiset<std::pair<long, int>> kept;
    for (auto [tick, pitch, velocity, duration] : notes) kept.insert({tick, duration});
    return kept;
  };
  UserSession session;
  std::string why;
  if (!session.StartDisplay(&why)) GTEST_SKIP() << why;
  ASSERT_EQ("", StartInNewSongsEditor(session));
  session.Key("8");
  session.x().KeyState("Control_L", true);
  const bool chosen = session.x().PopUpDrag(kNoteValueX, kNoteValueY, kNoteValueX, kNoteValueY + kPopUpRow);
  session.x().KeyState("Control_L", false);
  ASSERT_TRUE(chosen) << "the note-value pop-up did not open";
  ASSERT_TRUE(draw(session, 420)) << session.Errors();
  ASSERT_TRUE(session.NameInDialog("s", {"Control_L", "Shift_L"}, "gridded"));
  const std::string path = FindSaved({&session}, "gridded.msd");
  ASSERT_FALSE(path.empty()) << session.Errors();
  Notes first;
  ASSERT_TRUE(WaitUntil([&] { return (first = program_test::DocumentNotes(path)).size() == 6; }))
      << first.size() << " notes drawn\n" << session.Errors();
  long offGrid = 0;  // starts between the eighths
  for (auto [tick, pitch, velocity, duration] : first) {
    EXPECT_EQ(kEighth, duration) << "the note at " << tick;
    offGrid += (tick - std::get<0>(*first.begin())) % kEighth != 0;
  }
  ASSERT_GT(offGrid, 0) << "the grid chosen is the eighth's";
  session.Key("q", {"Control_L"});
  EXPECT_EQ(session.program().Wait(kStepWait), 0) << session.Errors();

  UserSession again;
  ASSERT_TRUE(again.StartDisplay(&why)) << why;
  ASSERT_TRUE(again.StartProgram({}));
  ASSERT_TRUE(again.WaitUntilWindowsShown()) << again.Errors();
  ASSERT_TRUE(again.OpenWithDialog(path)) << again.Errors();
  ASSERT_TRUE(TitleHolds(again, "gridded.msd")) << again.x().WindowTitle();
  ASSERT_TRUE(again.WaitUntilSettled());
  again.x().Click(kEditorTitleX, kEditorTitleY);
  ASSERT_TRUE(draw(again, 460)) << again.Errors();  // other pitches, the same times
  ASSERT_TRUE(again.NameInDialog("s", {"Control_L", "Shift_L"}, "redrawn"));
  const std::string redrawn = FindSaved({&again, &session}, "redrawn.msd");
  ASSERT_FALSE(redrawn.empty()) << again.Errors();
  Notes later;
  ASSERT_TRUE(WaitUntil([&] { return (later = program_test::DocumentNotes(redrawn)).size() == 12; }))
      << later.size() << " notes in all\n" << again.Errors();
  for (const program_test::NoteKey& n : first)
    if (auto at = later.find(n); at != later.end()) later.erase(at);
  EXPECT_EQ(startsAndLengths(first), startsAndLengths(later)) << "the notes drawn after the opening";
}

}  // namespace
}  // namespace acceptance
