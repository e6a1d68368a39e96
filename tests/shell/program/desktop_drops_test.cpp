// Files dropped on the real zarin program's windows from the desktop: a drag source of the
// test's own on the private X server drops them through the X desktop's drag-and-drop
// protocol, as a file manager does. A window that takes no files (the info panel) leaves the
// song as it is; a MIDI file dropped on the main editor becomes the song, and a WAV file dropped
// on the track window is imported into it. A song document dropped on a changed song asks
// first whether to save the changes, however many documents were opened before.
#include <gtest/gtest.h>

#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/shell/program/program_session.h"
#include "tests/shell/program/xdnd_drag_source.h"
#include "tests/test_support.h"

namespace {

using namespace program_test;

const std::string kSong = "/usr/share/planetblupi/music/music001.mid";  // Debian's planetblupi-music-midi
const std::string kWave = "/usr/share/sounds/alsa/Front_Center.wav";  // Debian's alsa-utils

std::string Line(const std::string& dump, const std::string& word) {
  std::vector<std::string> lines = DumpLines(dump, word);
  return lines.empty() ? "" : lines.front();
}

int Number(const std::string& dump, const std::string& word) {
  int n = -1;
  std::istringstream(Line(dump, word)) >> n;
  return n;
}

TEST(DesktopDrops, FilesDroppedOnTheWindowsOpenWhereTheWindowTakesThem) {
  for (const std::string& file : {kSong, kWave})
    if (access(file.c_str(), R_OK) != 0) GTEST_SKIP() << file << " is not installed";
  XServer x;
  std::string why;
  if (!x.Start(&why)) GTEST_SKIP() << why;
  zarin_test::TempFolder home;
  const std::string dumpFile = home.File("state.txt"), errors = home.File("errors.txt");
  // The user's own copy of the WAV file: what the import keeps beside it stays in the home.
  const std::string wave = home.File("Front_Center.wav");
  ASSERT_TRUE(zarin_test::WriteWholeFile(wave, zarin_test::ReadWholeFile(kWave)));
  Program program;
  ASSERT_TRUE(program.Start({}, SessionEnvironment(x, home, dumpFile), errors));
  ASSERT_TRUE(x.FindProgramWindow(kScreenWidth, kScreenHeight));
  std::string dump = DumpUntil(program, dumpFile, [](const std::string& d) {
    return WindowOfKind(d, kMainEditorKind).visible && WindowOfKind(d, kTrackWindowKind).visible &&
           WindowOfKind(d, kInfoPanelKind).visible;
  });
  const int tracksBefore = Number(dump, "tracks");
  const std::string openBefore = Line(dump, "open");

  struct Case {
    int kind;
    std::string file;
    bool opens;
  } cases[] = {{kInfoPanelKind, kSong, false}, {kMainEditorKind, kSong, true}, {kTrackWindowKind, wave, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file + " on window kind " + std::to_string(c.kind));
    UncoveredPoint at = PointOnlyIn(dump, c.kind);
    ASSERT_GE(at.h, 0) << dump;
    const std::string before = dump;
    bool taken = DropFilesWithXdnd(x.name(), x.originX() + at.h, x.originY() + at.v, {c.file}, kProgramWait, &why);
    ASSERT_TRUE(taken) << why << "\n" << zarin_test::ReadWholeFile(errors);
    ASSERT_TRUE(x.Settle());
    dump = program.Dump(dumpFile);
    if (!c.opens) {
      EXPECT_EQ(openBefore, Line(dump, "open")) << "nothing opens";
      EXPECT_EQ(tracksBefore, Number(dump, "tracks"));
      continue;
    }
    EXPECT_EQ("1 0", Line(dump, "open")) << zarin_test::ReadWholeFile(errors);
    if (c.file == kSong) {
      EXPECT_GT(Number(dump, "tracks"), tracksBefore) << dump;
      EXPECT_GT(Number(dump, "events 2"), 0) << "the file's notes are the song's\n" << dump;
    } else {
      EXPECT_NE(std::string::npos, dump.find("Front_Center")) << "a track of the imported sound\n" << dump;
    }
  }
}

// A changed song is not replaced by a song document dropped on the program without the
// save-changes question, also when files were opened before (each drop is a batch of its
// own); Cancel keeps the song and its change.
TEST(DesktopDrops, ASongDocumentDroppedOnAChangedSongAsksToSaveTheChangesFirst) {
  if (access(kSong.c_str(), R_OK) != 0) GTEST_SKIP() << kSong << " is not installed";
  XServer x;
  std::string why;
  if (!x.Start(&why)) GTEST_SKIP() << why;
  zarin_test::TempFolder home;
  const std::string dumpFile = home.File("state.txt"), errors = home.File("errors.txt");
  const std::string songB = home.File("Song B.bysq");
  Program program;
  ASSERT_TRUE(program.Start({}, SessionEnvironment(x, home, dumpFile), errors));
  ASSERT_TRUE(x.FindProgramWindow(kScreenWidth, kScreenHeight));
  std::string dump = DumpUntil(program, dumpFile, [](const std::string& d) {
    return WindowOfKind(d, kMainEditorKind).visible && WindowOfKind(d, kTrackWindowKind).visible;
  });
  auto dropOnEditor = [&](const std::string& file) {
    UncoveredPoint at = PointOnlyIn(dump, kMainEditorKind);
    if (at.h < 0) return false;
    return DropFilesWithXdnd(x.name(), x.originX() + at.h, x.originY() + at.v, {file}, kProgramWait, &why);
  };
  // A MIDI file opened by a drop and saved as B: that drop was a batch of its own.
  ASSERT_TRUE(dropOnEditor(kSong)) << why << "\n" << zarin_test::ReadWholeFile(errors);
  dump = DumpUntil(program, dumpFile, [](const std::string& d) { return HasLine(d, "open", "1 0"); });
  ASSERT_TRUE(HasLine(dump, "open", "1 0")) << dump << zarin_test::ReadWholeFile(errors);
  ASSERT_TRUE(AnswerFileDialog(x, {"Control_L"}, "s", songB)) << zarin_test::ReadWholeFile(errors);
  dump = DumpUntil(program, dumpFile, [](const std::string& d) {
    return HasLine(d, "document", "Song B") && HasLine(d, "modified", "0");
  });
  ASSERT_TRUE(HasLine(dump, "document", "Song B") && access(songB.c_str(), R_OK) == 0) << dump;
  // The song changes: the MIDI file dropped again becomes a song of its own beside the first
  // (the document, untitled now, goes by the file's name).
  const int songsBefore = Number(dump, "songs");
  ASSERT_TRUE(dropOnEditor(kSong)) << why;
  dump = DumpUntil(program, dumpFile, [&](const std::string& d) {
    return HasLine(d, "modified", "1") && Number(d, "songs") > songsBefore;
  });
  ASSERT_TRUE(HasLine(dump, "modified", "1")) << dump << zarin_test::ReadWholeFile(errors);
  const std::string changed[] = {"document", "song", "songs", "tracks"};
  std::vector<std::string> before;
  for (const std::string& word : changed) before.push_back(Line(dump, word));
  const int alertsBefore = AlertsShown(dump);

  // B dropped on the changed song: the question comes; Cancel (Escape) keeps the song as it is.
  ASSERT_TRUE(dropOnEditor(songB)) << why;
  auto asked = [&](const std::string& d) {
    std::vector<std::string> lines = DumpLines(d, "alerts");
    return AlertsShown(d) > alertsBefore && !lines.empty() && lines[0].find(" 511") != std::string::npos;
  };
  dump = DumpUntil(program, dumpFile, [&](const std::string& d) { return asked(d) || HasLine(d, "document", "Song B"); });
  ASSERT_TRUE(asked(dump)) << "B replaced the changed song without asking\n" << dump;
  x.Chord({}, "Escape");
  dump = DumpUntil(program, dumpFile, [](const std::string& d) { return HasLine(d, "open", "128"); });
  EXPECT_TRUE(HasLine(dump, "open", "-128")) << "the open was cancelled\n" << dump;
  ASSERT_TRUE(x.Settle());
  dump = program.Dump(dumpFile);
  EXPECT_TRUE(HasLine(dump, "modified", "1")) << "the change is kept\n" << dump;
  for (size_t i = 0; i < before.size(); ++i) EXPECT_EQ(before[i], Line(dump, changed[i]));
  EXPECT_EQ(0, QuitDiscardingChanges(program, x, dumpFile)) << zarin_test::ReadWholeFile(errors);
}

}  // namespace
