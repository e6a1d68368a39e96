// Quantize in the real program: a song of notes played off the beat, Select All, Transform >
// Quantize… with the mouse, the dialog confirmed with Return at its first grid (eighth notes),
// and the saved document holds every note start on the nearest eighth with the pitches,
// velocities and durations it had.
#include <gtest/gtest.h>

#include <set>
#include <tuple>

#include "tests/shell/program/main_editor_view.h"
#include "tests/shell/program/program_session.h"
#include "tests/shell/program/saved_notes.h"
#include "tests/test_support.h"

namespace {

using namespace program_test;

// A note as the file plays it: its pitch, and the ticks after the previous note's end. For
// example, the first note ends at 30 + 100 = 130, so a delta of 280 starts the next note at 410.
struct Played {
  int delta;  // file ticks (480 a quarter) after the previous note's end
  int pitch;
};

// A format-0 file: each note 100 ticks long, velocity 90, after its delta.
std::string WritePlayedNotes(const std::string& path, const std::vector<Played>& notes) {
  std::string track;
  // A MIDI variable-length number, seven bits a byte, with the high bit set on every byte but the
  // last. For example, 280 gives 0x82 0x18.
  auto variable = [](int v) {
    std::string bytes(1, char(v & 0x7F));
    while (v >>= 7) bytes.insert(bytes.begin(), char(0x80 | (v & 0x7F)));
    return bytes;
  };
  for (const Played& n : notes) {
    track += variable(n.delta) + std::string{char(0x90), char(n.pitch), char(90)};
    // The note-off follows 100 ticks after the note-on, with release velocity 0.
    track += variable(100) + std::string{char(0x80), char(n.pitch), 0};
  }
  track += std::string{0, char(0xFF), 0x2F, 0};
  // Format 0, one track, division 0x01E0 = 480 ticks a quarter. The track length puts only its low
  // byte after three zeros, so the track must stay under 256 bytes; these five notes make 48.
  std::string file = std::string("MThd") + std::string{0, 0, 0, 6, 0, 0, 0, 1, 0x01, char(0xE0)} +
                     "MTrk" + std::string{0, 0, 0, char(track.size())} + track;
  zarin_test::WriteWholeFile(path, file);
  return path;
}

TEST(QuantizeDialog, ConfirmedQuantizePutsTheSavedNotesOnTheGrid) {
  XServer x;
  std::string why;
  // Without a private X server the test is skipped, not failed.
  if (!x.Start(&why)) GTEST_SKIP() << why;
  zarin_test::TempFolder home;
  std::string dumpFile = home.File("state.txt"), document = home.File("Tight Song.msd"),
              errors = home.File("errors.txt");
  std::map<std::string, std::string> env = SessionEnvironment(x, home, dumpFile);
  // Starts at file ticks 30, 410, 700, 1130, 1450: off the eighths by 30, 70, 20, 70, 10.
  const std::vector<Played> played{{30, 60}, {280, 62}, {190, 64}, {330, 65}, {220, 67}};
  Program program;
  ASSERT_TRUE(program.Start({WritePlayedNotes(home.File("played.mid"), played)}, env, errors));
  // Waits until the editor shows all five imported notes before anything is clicked.
  std::string dump = DumpUntil(program, dumpFile, [](const std::string& d) {
    EditorView v = ParseEditorView(d);
    return v.valid && v.shown.size() == 5;
  });
  EditorView view = ParseEditorView(dump);
  ASSERT_EQ(5u, view.shown.size()) << zarin_test::ReadWholeFile(errors);
  ASSERT_TRUE(x.FindProgramWindow(kScreenWidth, kScreenHeight));
  // A press and release at one point, 6 pixels above the editor view's window, on the title bar;
  // the key chords follow it.
  int titleX = (view.window.left + view.window.right) / 2, titleY = view.window.top - 6;
  x.Drag(titleX, titleY, titleX, titleY);

  // Saved once before quantizing, so `before` holds the notes in the document's own ticks, the
  // same ticks the grid arithmetic below uses.
  ASSERT_TRUE(AnswerFileDialog(x, {"Control_L"}, "s", document)) << zarin_test::ReadWholeFile(errors);
  dump = DumpUntil(program, dumpFile, [](const std::string& d) { return HasLine(d, "document", "Tight Song"); });
  ASSERT_TRUE(HasLine(dump, "document", "Tight Song")) << dump << zarin_test::ReadWholeFile(errors);
  const std::multiset<NoteKey> before = DocumentNotes(document);
  ASSERT_EQ(5u, before.size());

  x.Chord({"Control_L"}, "a");
  dump = DumpUntil(program, dumpFile, [](const std::string& d) {
    EditorView v = ParseEditorView(d);
    return v.valid && v.selectionEnd > v.selectionStart;
  });
  view = ParseEditorView(dump);
  ASSERT_GT(view.selectionEnd, view.selectionStart) << "Select All selects no time\n" << dump;
  // The rectangles of menu 430's title and its first item come from the dump. A drag from the
  // title's centre to the item's centre chooses the item.
  std::vector<int> title = Rectangle(dump, "menu 430 "), item = Rectangle(dump, "item 430 1 ");
  ASSERT_EQ(4u, title.size()) << dump;
  ASSERT_EQ(4u, item.size()) << dump;
  x.Drag((title[0] + title[2]) / 2, (title[1] + title[3]) / 2, (item[0] + item[2]) / 2,
         (item[1] + item[3]) / 2);
  dump = DumpUntil(program, dumpFile, [](const std::string& d) { return HasLine(d, "nibdialog", "Quantize"); });
  ASSERT_TRUE(HasLine(dump, "nibdialog", "Quantize")) << "no quantize dialog\n" << dump;
  x.Chord({}, "Return");
  // The modified flag going to 1 shows that the quantize changed the song.
  dump = DumpUntil(program, dumpFile, [](const std::string& d) { return HasLine(d, "modified", "1"); });
  ASSERT_TRUE(HasLine(dump, "modified", "1")) << "the quantize changed nothing\n" << dump
                                               << zarin_test::ReadWholeFile(errors);
  x.Chord({"Control_L"}, "s");
  // Waiting for the modified flag to clear makes sure the file on disk is rewritten before it is
  // read.
  dump = DumpUntil(program, dumpFile, [](const std::string& d) { return HasLine(d, "modified", "0"); });
  ASSERT_TRUE(HasLine(dump, "modified", "0")) << dump;

  const long eighth = view.ticksPerQuarter / 2;
  ASSERT_GT(eighth, 0);
  std::multiset<NoteKey> expected;
  for (NoteKey n : before) {
    // Note times count from 1, so the offset is rounded to the nearest eighth and 1 is added back.
    // With an eighth of 240, an offset of 410 gives (410 + 120) / 240 * 240 = 480, stored as 481;
    // a tie rounds up.
    long offset = std::get<0>(n) - 1;
    std::get<0>(n) = 1 + (offset + eighth / 2) / eighth * eighth;
    expected.insert(n);
  }
  // Only the starts move. The multisets compare pitch, velocity and duration unchanged, in any
  // order.
  EXPECT_EQ(expected, DocumentNotes(document)) << dump;
  x.Chord({"Control_L"}, "q");
  EXPECT_EQ(program.Wait(kProgramWait), 0) << zarin_test::ReadWholeFile(errors);
}

}  // namespace
