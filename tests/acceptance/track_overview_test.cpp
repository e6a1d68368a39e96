// The track window's overview as a user meets it (user_session.h): a MIDI file named on the
// command line, the window where a first start places it, zoomed out by its button; each
// track's strip shows its first note's block where the file puts that note, and nothing
// before it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/acceptance/user_session.h"

namespace acceptance {
namespace {

const std::string kSong = "/usr/share/planetblupi/music/music001.mid";  // Debian's planetblupi-music-midi

constexpr int kContentLeft = 4, kContentTop = 46;
constexpr int kListTop = 31, kRowHeight = 16;

int RowY(int row) { return kContentTop + kListTop + row * kRowHeight + kRowHeight / 2; }

// The notes' block colour as the 24-bit screen shows it.
bool IsNoteBlock(uint32_t pixel) { return ((pixel >> 16) & 0xFF) == 0xFF && ((pixel >> 8) & 0xFF) == 0x60 && (pixel & 0xFF) == 0; }

// The first tick of a note in each track of the file (-1 for a track without notes), and its
// ticks a quarter: a plain reader of the file's chunks.
struct FileNotes {
  int division = 0;
  std::vector<long> firstNote;
};

long ReadVarLen(const std::vector<uint8_t>& d, size_t* at) {
  long v = 0;
  while (*at < d.size()) {
    const uint8_t b = d[(*at)++];
    v = (v << 7) | (b & 0x7F);
    if (b < 0x80) break;
  }
  return v;
}

long FirstNoteOfTrack(const std::vector<uint8_t>& d, size_t at, size_t end) {
  long tick = 0;
  uint8_t running = 0;
  while (at < end) {
    tick += ReadVarLen(d, &at);
    const uint8_t status = d[at];
    if (status == 0xFF || status == 0xF0 || status == 0xF7) {
      at += status == 0xFF ? 2 : 1;
      at += size_t(ReadVarLen(d, &at));
      continue;
    }
    if (status & 0x80) running = d[at++];
    const int kind = running & 0xF0;
    if (kind == 0x90 && at + 1 < end && d[at + 1] > 0) return tick;
    at += (kind == 0xC0 || kind == 0xD0) ? 1 : 2;
  }
  return -1;
}

FileNotes ReadFileNotes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> d((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  FileNotes notes;
  if (d.size() < 14) return notes;
  notes.division = (d[12] << 8) | d[13];
  for (size_t at = 14; at + 8 <= d.size();) {
    const size_t length = (size_t(d[at + 4]) << 24) | (d[at + 5] << 16) | (d[at + 6] << 8) | d[at + 7];
    const size_t end = std::min(d.size(), at + 8 + length);
    notes.firstNote.push_back(FirstNoteOfTrack(d, at + 8, end));
    at = end;
  }
  return notes;
}

// The other events' block colour (programs, controllers).
bool IsOtherBlock(uint32_t pixel) { return (pixel & 0xFFFEFF) == 0xFFBE00; }

// The first x of a block in a row's strip, right of x from (-1 for none).
int FirstBlockX(UserSession& session, int row, int from, bool (*colour)(uint32_t)) {
  std::vector<uint32_t> line = session.x().Grab(from, RowY(row), session.x().windowWidth(), RowY(row) + 1);
  for (size_t i = 0; i < line.size(); ++i)
    if (colour(line[i])) return from + int(i);
  return -1;
}

// The overview's zoom-out button (below the strips, left of the zoom-in one).
constexpr int kZoomOutX = 1198, kZoomOutY = 200;
// The song is opened at 384 ticks a quarter; six steps out make a pixel 64 ticks.
constexpr int kSongResolution = 384, kZoomSteps = 6;
// Rows of the editor below the track window as a first start places it: its pane header (the
// track's number and name) and its bar ruler.
constexpr int kEditorLeft = 30, kPaneHeaderY = 316, kEditorRulerY = 296;
// The strips' right edge on the screen; the width of an event block at a single tick.
constexpr int kStripsRight = 1220, kOtherBlockWidth = 2;

TEST(TrackOverview, StripsShowBlocksWhereTheTracksHaveNotes) {
  UserSession session;
  std::string why;
  if (!session.StartDisplay(&why)) GTEST_SKIP() << why;
  if (access(kSong.c_str(), R_OK) != 0) GTEST_SKIP() << kSong << " is not installed";
  const FileNotes file = ReadFileNotes(kSong);
  ASSERT_EQ(9u, file.firstNote.size());
  ASSERT_EQ(-1, file.firstNote[0]) << "the first chunk holds the tempo only";
  ASSERT_TRUE(session.StartProgram({kSong}));
  ASSERT_TRUE(session.WaitUntilWindowsShown()) << session.Errors();
  std::vector<uint32_t> screen;
  ASSERT_TRUE(WaitUntil([&] {
    screen = session.Screen();
    for (uint32_t p : screen)
      if (IsNoteBlock(p)) return true;
    return false;
  })) << "no strip shows a block";
  ASSERT_TRUE(session.WaitUntilSettled()) << session.Errors();
  for (int i = 0; i < kZoomSteps; ++i) {
    session.x().Click(kZoomOutX, kZoomOutY);
    ASSERT_TRUE(session.WaitUntilSettled()) << session.Errors();
  }
  // The drum track's program and first note lie at the song's start: the program's block marks
  // the strips' origin (the note's block begins where it ends).
  const int origin = FirstBlockX(session, 3, kContentLeft + 300, IsOtherBlock);
  ASSERT_GT(origin, 0) << "the drum row shows no block";
  for (int row = 0; row < 7; ++row) {
    const long first = file.firstNote[size_t(row) + 1];
    const long tick = first * kSongResolution / file.division;
    // A note at the program's tick begins where the program's block ends; a note right of the
    // strips (left of the scroll bar) is not drawn.
    const int expected = std::max(origin + int(tick >> kZoomSteps), origin + kOtherBlockWidth);
    const int x = FirstBlockX(session, row, origin, IsNoteBlock);
    if (expected < kStripsRight)
      EXPECT_NEAR(expected, x, 1) << "row " << row << " first note at file tick " << first;
    else
      EXPECT_EQ(-1, x) << "row " << row << " has no note in view";
  }

  // A click on the bass strip far into the song leaves the editor where it is; a double-click
  // there opens the bass track in the editor at that bar: its pane header and its ruler change.
  const int clickX = origin + 600, bassRow = 2;
  auto editorHeader = [&] { return session.x().Grab(kEditorLeft, kPaneHeaderY, kEditorLeft + 200, kPaneHeaderY + 1); };
  auto editorRuler = [&] { return session.x().Grab(kEditorLeft, kEditorRulerY, kEditorLeft + 600, kEditorRulerY + 1); };
  const std::vector<uint32_t> header = editorHeader(), ruler = editorRuler();
  session.x().Click(clickX, RowY(bassRow));
  ASSERT_TRUE(session.WaitUntilSettled()) << session.Errors();
  EXPECT_EQ(ruler, editorRuler()) << "a single click does not move the editor";
  session.x().DoubleClick(clickX, RowY(bassRow));
  EXPECT_TRUE(WaitUntil([&] { return editorRuler() != ruler && editorHeader() != header; }))
      << "the double-click shows the track at its bar in the editor";
}

}  // namespace
}  // namespace acceptance
