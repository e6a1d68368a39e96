// Files dropped on the real zarin program's windows from the desktop: a drag source of the
// test's own on the private X server drops them through the X desktop's drag-and-drop
// protocol, as a file manager does. A window that takes no files (the info panel) leaves the
// song as it is; a MIDI file dropped on the main editor becomes the song, and a WAV file dropped
// on the track window is imported into it.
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

}  // namespace
