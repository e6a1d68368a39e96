// The track window's overview as a user meets it (user_session.h): a MIDI file named on the
// command line, the window where a first start places it, at the zoom it first shows. Its rows
// of 16 pixels show each track's events in miniature: the track's first note where the file
// puts it and nothing before it; made 14 pixels high (Option and the lower-rows button, twice)
// the strips show blocks of the tracks' events instead, the first note's block where the note
// lies. A click in the marker band opens the marker dialog; a drag over the strips selects
// tracks and time (the selection's highlight appears); a double-click opens the track in the
// editor at its bar. Scrolled by its bars' arrows and the wheels, the window shows what drawing
// it whole shows. A selected range dragged along a strip is copied with Option, moved without.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "tests/acceptance/user_session.h"
#include "tests/shell/program/saved_notes.h"

namespace acceptance {
namespace {

const std::string kSong = "/usr/share/planetblupi/music/music001.mid";  // Debian's planetblupi-music-midi

constexpr int kContentLeft = 4, kContentTop = 46;
constexpr int kListTop = 31;
int gRowHeight = 16;

int RowY(int row) { return kContentTop + kListTop + row * gRowHeight + gRowHeight / 2; }
// The miniature's notes: a track's notes are drawn in the first channel colour.
bool IsMiniatureNote(uint32_t pixel) { return (pixel & 0xFFFF00) == 0 && (pixel & 0xFF) >= 0x9E && (pixel & 0xFF) <= 0xA1; }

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

// The first x of a pixel of the colour anywhere in a row's strip (miniature notes stand at
// their pitch's height), right of x from (-1 for none).
int FirstInRowX(UserSession& session, int row, int from, bool (*colour)(uint32_t)) {
  const int top = kContentTop + kListTop + row * gRowHeight, width = session.x().windowWidth() - from;
  std::vector<uint32_t> rows = session.x().Grab(from, top, session.x().windowWidth(), top + gRowHeight);
  int first = -1;
  for (size_t i = 0; i < rows.size(); ++i)
    if (colour(rows[i]) && (first < 0 || int(i % size_t(width)) < first)) first = int(i % size_t(width));
  return first < 0 ? -1 : from + first;
}

// The overview's zoom-out button (below the strips, left of the zoom-in one), and the buttons
// that make the rows lower and higher (above the vertical scroll bar's end).
constexpr int kZoomOutX = 1198, kZoomOutY = 200, kZoomInX = 1213;
// The ends of the track window's bars: the horizontal one's arrows, the vertical one's lower arrow.
constexpr int kLeftArrowX = 132, kRightArrowX = 1184, kDownArrowY = 155;
// Over the list's cells: the overview's readout shows the bar under a pointer over the strips.
constexpr int kWheelX = 300;
constexpr int kRowsX = 1228, kLowerRowsY = 170, kHigherRowsY = 185;
// The song is opened at 384 ticks a quarter; the overview's first zoom makes a pixel 64 ticks.
constexpr int kSongResolution = 384, kZoomShift = 6;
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
      if (IsMiniatureNote(p)) return true;
    return false;
  })) << "no strip shows a note";
  ASSERT_TRUE(session.WaitUntilSettled()) << session.Errors();
  // Option and the lower-rows button twice: rows of 14 pixels, whose strips show blocks.
  for (int i = 0; i < 2; ++i) session.x().Drag(kRowsX, kLowerRowsY, kRowsX, kLowerRowsY, {"Alt_L"});
  ASSERT_TRUE(session.WaitUntilSettled()) << session.Errors();
  gRowHeight = 14;
  // The drum track's program and first note lie at the song's start: the program's block marks
  // the strips' origin (the note's block begins where it ends).
  const int origin = FirstBlockX(session, 3, kContentLeft + 300, IsOtherBlock);
  ASSERT_GT(origin, 0) << "the drum row shows no block";
  for (int row = 0; row < 7; ++row) {
    const long first = file.firstNote[size_t(row) + 1];
    const long tick = first * kSongResolution / file.division;
    // A note at the program's tick begins where the program's block ends; a note right of the
    // strips (left of the scroll bar) is not drawn.
    const int expected = std::max(origin + int(tick >> kZoomShift), origin + kOtherBlockWidth);
    const int x = FirstBlockX(session, row, origin, IsNoteBlock);
    if (expected < kStripsRight)
      EXPECT_NEAR(expected, x, 1) << "row " << row << " first note at file tick " << first;
    else
      EXPECT_EQ(-1, x) << "row " << row << " has no note in view";
  }

  // Back to rows of 16: the miniatures, each track's first note where the file puts it.
  for (int i = 0; i < 2; ++i) session.x().Drag(kRowsX, kHigherRowsY, kRowsX, kHigherRowsY, {"Alt_L"});
  ASSERT_TRUE(session.WaitUntilSettled()) << session.Errors();
  gRowHeight = 16;
  for (int row = 0; row < 7; ++row) {
    const long first = file.firstNote[size_t(row) + 1];
    const int expected = origin + int((first * kSongResolution / file.division) >> kZoomShift);
    const int x = FirstInRowX(session, row, origin, IsMiniatureNote);
    if (expected < kStripsRight)
      EXPECT_NEAR(expected, x, 1) << "row " << row << " first note at file tick " << first;
    else
      EXPECT_EQ(-1, x) << "row " << row << " has no note in view";
  }

  // A click in the marker band over the ruler opens the marker dialog for a new marker there;
  // Escape closes it and the strips are as they were.
  const std::vector<uint32_t> beforeMarker = session.Screen();
  session.x().Click(origin + 200, kContentTop + 8);
  ASSERT_TRUE(session.WaitUntilDialogUp(beforeMarker)) << "no marker dialog came\n" << session.Errors();
  session.Key("Escape");
  ASSERT_TRUE(session.WaitUntilSettled()) << session.Errors();
  EXPECT_TRUE(WaitUntil([&] { return session.ChangedPixels(beforeMarker) < 2000; })) << "the dialog went away";

  // A drag over rows 1 to 3 selects those tracks and the time between: the selection's
  // highlight fills the rows between the drag's ends, and no other row.
  const std::vector<uint32_t> before = session.Screen();
  session.x().Drag(origin + 100, RowY(1), origin + 400, RowY(3));
  ASSERT_TRUE(session.WaitUntilSettled()) << session.Errors();
  auto changedInRow = [&](int row) {
    const std::vector<uint32_t> now = session.Screen();
    const int width = session.x().windowWidth(), y = RowY(row) - 5;
    int changed = 0;
    for (int xx = origin + 150; xx < origin + 350; ++xx) changed += now[size_t(y * width + xx)] != before[size_t(y * width + xx)];
    return changed;
  };
  EXPECT_GT(changedInRow(1), 150) << "row 1 is highlighted";
  EXPECT_GT(changedInRow(3), 150) << "row 3 is highlighted";
  EXPECT_LT(changedInRow(5), 5) << "row 5 is left alone";

  // A click on the bass strip far into the song leaves the editor where it is; a double-click
  // there opens the bass track in the editor at that bar: its pane header and its ruler change.
  const int clickX = origin + 600, bassRow = 2;
  auto editorHeader = [&] { return session.x().Grab(kEditorLeft, kPaneHeaderY, kEditorLeft + 200, kPaneHeaderY + 300); };
  auto editorRuler = [&] { return session.x().Grab(kEditorLeft, kEditorRulerY, kEditorLeft + 600, kEditorRulerY + 1); };
  const std::vector<uint32_t> header = editorHeader(), ruler = editorRuler();
  session.x().Click(clickX, RowY(bassRow));
  ASSERT_TRUE(session.WaitUntilSettled()) << session.Errors();
  EXPECT_EQ(ruler, editorRuler()) << "a single click does not move the editor";
  session.x().DoubleClick(clickX, RowY(bassRow));
  EXPECT_TRUE(WaitUntil([&] { return editorRuler() != ruler && editorHeader() != header; }))
      << "the double-click shows the track in a pane of the editor, at its bar";
}


// The track window as the screen shows it: from its content's top to above its horizontal bar.
constexpr int kTrackWindowBottom = 192;
std::vector<uint32_t> TrackWindowPixels(UserSession& session) {
  return session.x().Grab(0, kContentTop, session.x().windowWidth(), kTrackWindowBottom);
}

size_t Differing(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  if (a.size() != b.size()) return std::max(a.size(), b.size());
  size_t n = 0;
  for (size_t i = 0; i < a.size(); ++i) n += a[i] != b[i];
  return n;
}

// The track window drawn whole: the overview zoomed out a step and back in.
std::vector<uint32_t> RedrawnWhole(UserSession& session) {
  session.x().Click(kZoomOutX, kZoomOutY);
  EXPECT_TRUE(session.WaitUntilSettled()) << session.Errors();
  session.x().Click(kZoomInX, kZoomOutY);
  EXPECT_TRUE(session.WaitUntilSettled()) << session.Errors();
  return TrackWindowPixels(session);
}

// Scrolling the track window moves the pixels that stay and draws only what they uncover: by
// the horizontal bar's arrow (bars), the vertical bar's arrow (rows), the wheel (rows) and the
// sideways wheel (bars), the window then shows what drawing it whole shows, and not what it
// showed before.
TEST(TrackOverview, ScrollingShowsWhatAFullRedrawShows) {
  UserSession session;
  std::string why;
  if (!session.StartDisplay(&why)) GTEST_SKIP() << why;
  if (access(kSong.c_str(), R_OK) != 0) GTEST_SKIP() << kSong << " is not installed";
  ASSERT_TRUE(session.StartProgram({kSong}));
  ASSERT_TRUE(session.WaitUntilWindowsShown()) << session.Errors();
  ASSERT_TRUE(WaitUntil([&] {
    for (uint32_t p : TrackWindowPixels(session))
      if (IsMiniatureNote(p)) return true;
    return false;
  })) << "no strip shows a note";
  ASSERT_TRUE(session.WaitUntilSettled()) << session.Errors();
  struct Step {
    const char* what;
    std::function<void()> scroll;
  };
  const Step steps[] = {
      {"three bars right by the arrow", [&] { for (int i = 0; i < 3; ++i) session.x().Click(kRightArrowX, kZoomOutY); }},
      {"a bar left by the arrow", [&] { session.x().Click(kLeftArrowX, kZoomOutY); }},
      {"a row down by the arrow", [&] { session.x().Click(kRowsX, kDownArrowY); }},
      {"a row up by the wheel", [&] { session.x().Wheel(kWheelX, RowY(3), true, 1); }},
      {"bars right by the sideways wheel", [&] { session.x().SidewaysWheel(kWheelX, RowY(3), true, 2); }},
  };
  std::vector<uint32_t> shown = RedrawnWhole(session);
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.scroll();
    ASSERT_TRUE(session.WaitUntilSettled()) << session.Errors();
    const std::vector<uint32_t> scrolled = TrackWindowPixels(session);
    EXPECT_GT(Differing(shown, scrolled), 500u) << "the window moved";
    shown = RedrawnWhole(session);
    EXPECT_EQ(0u, Differing(scrolled, shown)) << "the scrolled window is the whole one";
  }
}

using Notes = std::multiset<program_test::NoteKey>;

// The notes that begin before the tick (inside) or not, each moved by ticks.
Notes Part(const Notes& notes, long before, bool inside, long ticks = 0) {
  Notes part;
  for (auto [tick, pitch, velocity, duration] : notes)
    if ((tick < before) == inside) part.insert({tick + ticks, pitch, velocity, duration});
  return part;
}

Notes Joined(Notes a, const Notes& b) {
  a.insert(b.begin(), b.end());
  return a;
}

// A range of the overview dropped three bars later, as a user drags it: with Option held the
// range is copied there (the notes it held stay where they were) and one Undo takes the copy
// back, the range selected again where it was; without a key it moves. The song's notes are
// read from what Save As writes.
TEST(TrackOverview, OptionDragCopiesTheRangeAndAPlainDragMovesIt) {
  UserSession session;
  std::string why;
  if (!session.StartDisplay(&why)) GTEST_SKIP() << why;
  // Eight quarter notes rising from 60 through bars 1 and 2 (96 ticks a quarter), and 72 in bar
  // 8, so that the song reaches past the drop.
  std::vector<uint8_t> track;
  for (uint8_t i = 0; i < 8; ++i) {
    const uint8_t pitch = uint8_t(60 + i);
    track.insert(track.end(), {uint8_t(i == 0 ? 0 : 0x30), 0x90, pitch, 100, 0x30, 0x80, pitch, 0});
  }
  track.insert(track.end(), {0x8F, 0x30, 0x90, 72, 100, 0x30, 0x80, 72, 0, 0x00, 0xFF, 0x2F, 0x00});
  const std::string song = WriteOneTrackMidiFile(session, "rising.mid", track);
  ASSERT_TRUE(session.StartProgram({song}));
  ASSERT_TRUE(session.WaitUntilWindowsShown()) << session.Errors();
  ASSERT_TRUE(WaitUntilTitledAfter(session, song)) << session.Errors();
  int origin = -1;
  ASSERT_TRUE(WaitUntil([&] { return (origin = FirstInRowX(session, 0, kContentLeft + 300, IsMiniatureNote)) > 0; }))
      << "the strip shows no note";
  ASSERT_TRUE(session.WaitUntilSettled()) << session.Errors();
  const Notes before = program_test::DocumentNotes(session.SaveAs("before"));
  ASSERT_EQ(9u, before.size()) << session.Errors();
  constexpr long kBar = 4 * kSongResolution;
  constexpr int kBarPixels = int(kBar >> kZoomShift);
  const long bar3 = std::get<0>(*before.begin()) + 2 * kBar;
  const Notes dropped = Part(before, bar3, true, 3 * kBar), behind = Part(before, bar3, false);
  ASSERT_EQ(8u, dropped.size());

  // Bars 1 and 2 of the track selected, then the range dragged three bars on (the selection
  // goes with it).
  auto dropThreeBarsOn = [&](const std::vector<std::string>& keys) {
    session.x().Drag(origin + 1, RowY(0), origin + 2 * kBarPixels + 1, RowY(0));
    EXPECT_TRUE(session.WaitUntilSettled()) << session.Errors();
    session.x().Drag(origin + kBarPixels, RowY(0), origin + 4 * kBarPixels, RowY(0), keys);
    EXPECT_TRUE(session.WaitUntilSettled()) << session.Errors();
  };
  dropThreeBarsOn({"Alt_L"});
  EXPECT_EQ(Joined(before, dropped), program_test::DocumentNotes(session.SaveAs("copied")))
      << "Option at the drop copies the range";
  session.Key("z", {"Control_L"});
  ASSERT_TRUE(session.WaitUntilSettled()) << session.Errors();
  EXPECT_EQ(before, program_test::DocumentNotes(session.SaveAs("undone"))) << "one Undo takes the copy back";

  // The Undo gave the selection back where the step found it: a plain drag from the old bars
  // moves that range, with no new selection first.
  session.x().Drag(origin + kBarPixels, RowY(0), origin + 4 * kBarPixels, RowY(0));
  ASSERT_TRUE(session.WaitUntilSettled()) << session.Errors();
  EXPECT_EQ(Joined(behind, dropped), program_test::DocumentNotes(session.SaveAs("moved")))
      << "a plain drop moves the range the Undo selected again";
}

}  // namespace
}  // namespace acceptance
