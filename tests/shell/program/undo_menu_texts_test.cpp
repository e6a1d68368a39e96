// The Edit menu's Undo and Redo items in the real program, with a real MIDI file (Debian's
// planetblupi-music-midi): a velocity typed into the event list, then Undo and Redo by their
// keys. Each item names the step it would take, and only while there is one: the plain
// "Undo" or "Redo" otherwise, never a step the user did not make or one already taken. After
// the Undo the list shows the row as it was before the edit. A first Copy leaves the edit
// before it to Undo.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/shell/program/event_list_view.h"
#include "tests/shell/program/program_session.h"
#include "tests/test_support.h"

namespace {

using namespace program_test;

const std::string kSong = "/usr/share/planetblupi/music/music000.mid";  // planetblupi-music-midi
constexpr int kEditMenu = 429;

// The text of the Edit menu's item as the dump lists it (after its rectangle).
std::string EditItem(const std::string& dump, int item) {
  std::vector<std::string> lines = DumpLines(dump, "item");
  const std::string start = std::to_string(kEditMenu) + " " + std::to_string(item) + " ";
  for (const std::string& line : lines) {
    if (line.rfind(start, 0) != 0) continue;
    size_t at = start.size();
    for (int k = 0; k < 4; ++k) at = line.find(' ', at) + 1;
    return line.substr(at);
  }
  return "?";
}

class UndoMenuTexts : public ProgramCase {};

TEST_F(UndoMenuTexts, EachItemNamesOnlyAStepItWouldTake) {
  if (!std::filesystem::exists(kSong)) GTEST_SKIP() << kSong << " is not installed";
  std::string dump;
  ASSERT_TRUE(StartProgram({kSong}, &dump, "8")) << dump;
  auto expectItems = [&](const char* step, const std::string& undo, const std::string& redo) {
    dump = DumpUntil(program, dumpFile, [&](const std::string& d) { return EditItem(d, 1) == undo && EditItem(d, 2) == redo; });
    EXPECT_EQ(undo, EditItem(dump, 1)) << "after " << step;
    EXPECT_EQ(redo, EditItem(dump, 2)) << "after " << step;
  };
  expectItems("opening the file", "Undo ", "Redo ");
  ASSERT_TRUE(ChooseEventListItem(x, program.Dump(dumpFile)));
  dump = DumpUntil(program, dumpFile, [](const std::string& d) { return ParseList(d).cells.size() >= 5; });
  const ListPlaces list = ParseList(dump);
  ASSERT_TRUE(list.valid) << dump;
  const WindowLine w = WindowOfKind(dump, kEventListKind);
  // The edited row as the window shows it.
  auto row = [&] {
    const int top = w.top + list.listTop + 3 * list.lineHeight;
    return x.Grab(w.left + list.left[1], top, w.left + list.right[11], top + list.lineHeight);
  };
  const std::vector<uint32_t> shownBefore = row();
  ClickCell(x, w, list, 3, 9);  // a note's velocity
  x.Type("101");
  x.Chord({}, "Return");
  expectItems("the typed velocity", "Undo Event Change", "Redo ");
  EXPECT_NE(shownBefore, row()) << "the typed velocity is not shown";
  x.Chord({"Control_L"}, "z");
  expectItems("Undo", "Undo ", "Redo Event Change");
  EXPECT_TRUE(ScreenUntil([&] { return row() == shownBefore; })) << "the list does not show the undone row";
  x.Chord({"Control_L", "Shift_L"}, "z");
  expectItems("Redo", "Undo Event Change", "Redo ");
  // The session's first Copy has no clipboard to keep: the edit before it stays undoable.
  x.Chord({"Control_L"}, "a");
  x.Chord({"Control_L"}, "c");
  x.Chord({"Control_L"}, "z");
  expectItems("Copy, then Undo", "Undo ", "Redo Event Change");
  EXPECT_EQ(0, QuitDiscardingChanges(program, x, dumpFile)) << Errors();
}

}  // namespace
