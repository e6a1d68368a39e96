// Faults a new user met in the editors, walked as the user walked them: a new song's empty
// first track given an audio file through File > Import Audio File, then Undo (also after
// Select All and BackSpace): the program lives on and the editor shows the track as it now
// is, as before the import; Redo shows the audio again and a second Undo takes it away. A
// MIDI file whose first track names the song ("TTsong") opens as an untitled document that
// goes by the file's name: the window's title, and the name Save As proposes; File > New
// then makes a document of no file, which a save does not write over the saved one.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "tests/acceptance/user_session.h"

namespace acceptance {
namespace {

const std::string kWave = "/usr/share/sounds/alsa/Front_Center.wav";  // Debian's alsa-utils

// The AIFF files in the folder (what an import writes beside its source).
std::set<std::string> AiffFiles(const std::string& folder) {
  std::set<std::string> found;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error))
    if (entry.path().extension() == ".AIF" && entry.path().filename().string()[0] != '.') found.insert(entry.path());
  return found;
}

// More pixels than the marks of a changed song and the Edit menu's title take.
constexpr size_t kRedrawnPixels = 8000;

struct ImportUndoCase {
  const char* name;
  bool clearFirst;  // Control-A and BackSpace before the import
};

class ImportThenUndo : public ::testing::TestWithParam<ImportUndoCase> {};

TEST_P(ImportThenUndo, LeavesTheTrackDrawnAsBeforeTheImport) {
  UserSession session;
  std::string why;
  if (!session.StartDisplay(&why)) GTEST_SKIP() << why;
  const std::string copy = session.home().File("Front_Center.wav");
  if (!zarin_test::WriteWholeFile(copy, zarin_test::ReadWholeFile(kWave))) GTEST_SKIP() << kWave << " is not installed";
  ASSERT_TRUE(session.StartProgram({}));
  ASSERT_TRUE(session.WaitUntilWindowsShown()) << session.Errors();
  if (GetParam().clearFirst) {
    session.Key("a", {"Control_L"});
    session.Key("BackSpace");
    ASSERT_TRUE(session.WaitUntilSettled());
  }
  const std::vector<uint32_t> before = session.Screen();
  ASSERT_EQ(ImportAudioFileWithMenu(session, copy), "");
  ASSERT_TRUE(WaitUntil([&] { return AiffFiles(session.home().path()).size() == 1; })) << "no import\n"
                                                                                     << session.Errors();
  ASSERT_TRUE(session.WaitUntilSettled());
  const size_t imported = session.ChangedPixels(before);
  session.Key("z", {"Control_L"});
  ASSERT_TRUE(session.WaitUntilSettled()) << "the program ended or hung after Undo\n" << session.Errors();
  ASSERT_TRUE(session.program().Alive()) << session.Errors();
  // The import drew the track as audio over most of the editor (about 57,000 pixels); the
  // undone import draws it as the empty MIDI track it was again: what stays changed is little
  // more than the menu's and the title's marks (about 1,000); the audio view left over an
  // empty MIDI track differs in about 40,000.
  const size_t undone = session.ChangedPixels(before);
  EXPECT_GT(imported, kRedrawnPixels) << "the import changed nothing on the screen";
  EXPECT_LT(undone, kRedrawnPixels) << "after Undo the editor does not show the track as before the import";
  // Redo gives the audio track back, and a second Undo takes it away again.
  session.Key("z", {"Control_L", "Shift_L"});
  ASSERT_TRUE(session.WaitUntilSettled()) << "the program ended or hung after Redo\n" << session.Errors();
  EXPECT_GT(session.ChangedPixels(before), kRedrawnPixels) << "Redo did not show the audio track again";
  session.Key("z", {"Control_L"});
  ASSERT_TRUE(session.WaitUntilSettled()) << "the program ended or hung after the second Undo\n" << session.Errors();
  EXPECT_LT(session.ChangedPixels(before), kRedrawnPixels) << "the second Undo left the audio view";
}

INSTANTIATE_TEST_SUITE_P(NewSong, ImportThenUndo,
                         ::testing::Values(ImportUndoCase{"OntoTheEmptyTrack", false},
                                           ImportUndoCase{"AfterSelectAllAndBackSpace", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SongNames, AMidiFileOpensUntitledUnderItsOwnNameAndNewMakesAFreshOne) {
  UserSession session;
  std::string why;
  if (!session.StartDisplay(&why)) GTEST_SKIP() << why;
  // A sequence name in the first (the only) chunk, then one quarter note.
  const std::string path = WriteOneTrackMidiFile(
      session, "tune.mid",
      {0x00, 0xFF, 0x03, 6, 'T', 'T', 's', 'o', 'n', 'g', 0x00, 0x90, 60, 100, 0x60, 0x80, 60, 0, 0x00, 0xFF, 0x2F, 0x00});
  ASSERT_TRUE(session.StartProgram({path}));
  ASSERT_TRUE(session.WaitUntilWindowsShown()) << session.Errors();
  program_test::XServer& x = session.x();
  EXPECT_TRUE(WaitUntil([&] { return x.WindowTitle() == "tune - Zarin"; })) << x.WindowTitle();
  // Save As, its proposal taken as it is.
  std::vector<uint32_t> before = session.Screen();
  session.Key("s", {"Control_L", "Shift_L"});
  ASSERT_TRUE(session.WaitUntilDialogUp(before)) << "no save dialog";
  session.Key("Return");
  std::string saved;
  ASSERT_TRUE(WaitUntil([&] { return !(saved = FindBelow(session.home().path(), "tune.msd")).empty(); }))
      << "Save As did not propose the file's name\n" << session.Errors();
  EXPECT_TRUE(WaitUntil([&] { return x.WindowTitle() == "tune.msd - Zarin"; })) << x.WindowTitle();
  ASSERT_TRUE(session.WaitUntilSettled());
  const std::string savedBytes = zarin_test::ReadWholeFile(saved);
  // File > New: a workspace of no file; Save asks for a name and leaves the saved file alone.
  session.Key("n", {"Control_L"});
  ASSERT_TRUE(session.WaitUntilSettled());
  EXPECT_TRUE(WaitUntil([&] { return x.WindowTitle() == "Untitled - Zarin"; })) << x.WindowTitle();
  before = session.Screen();
  session.Key("s", {"Control_L"});
  EXPECT_TRUE(session.WaitUntilDialogUp(before)) << "Save wrote the new workspace without asking for a name";
  session.Key("Escape");
  ASSERT_TRUE(session.WaitUntilSettled());
  EXPECT_TRUE(savedBytes == zarin_test::ReadWholeFile(saved)) << "the saved document was written over";
}

}  // namespace
}  // namespace acceptance
