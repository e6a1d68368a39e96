// The Edit menu's Undo and Redo texts. (Kept apart from the event-list fixtures: the menu
// header brings the event-record types in.)
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/files/files.h"
#include "platform/memory/memory.h"
#include "platform/resources/resources.h"
#include "base/undo_edit_menu.h"
#include "song/model/song_database.h"
#include "song/undo/undo_exchange.h"
#include "song/undo/undo_menu.h"
#include "song/undo/undo_ring.h"
#include "song/undo/undo_steps.h"
#include "tests/test_support.h"

namespace {

class UndoMenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Any ring a previous test left is disposed first, so each test starts from an empty history.
    DisposeUndoRing();
    ResetSongDatabase();
    ASSERT_EQ(noErr, AllocateUndoRing(kDefaultUndoLevels));
    // With every other resource file closed, FSpOpenResFile makes the new file the current one.
    // AddResource then writes the lists into it, and the menu code reads them from it.
    CloseAllResFiles();
    FSSpec fileSpec;
    PathToSpec(folder_.File("texts.rsrc"), &fileSpec);
    FSpCreateResFile(&fileSpec, FourCC("test"), FourCC("rsrc"), -1);
    ASSERT_NE(-1, FSpOpenResFile(&fileSpec, fsRdWrPerm));
    AddStrList(kUndoMenuTextList, {"Undo ", "Redo "});
    // The kind names are picked by position: kind 1 shows "Typing" and kind 2 shows "Insert", as
    // the test below checks.
    AddStrList(kUndoKindTextList, {"Edit", "Typing", "Insert"});
    gEditMenu = NewMenu(130, reinterpret_cast<const unsigned char*>("\004Edit"));
    AppendMenuItemTextLiteral(gEditMenu, reinterpret_cast<const unsigned char*>("\001x"));
    AppendMenuItemTextLiteral(gEditMenu, reinterpret_cast<const unsigned char*>("\001y"));
  }
  void TearDown() override {
    DisposeMenu(gEditMenu);
    gEditMenu = nullptr;
    CloseAllResFiles();
    DisposeUndoRing();
  }
  void AddStrList(int16_t id, const std::vector<std::string>& items) {
    // The bytes follow the STR# layout: a 16-bit big-endian count, then each item as a length byte
    // followed by its characters. For example, {"Undo ", "Redo "} becomes 00 02, 05 "Undo ", 05
    // "Redo ". An item must be shorter than 256 characters.
    std::string bytes = {char(items.size() >> 8), char(items.size())};
    for (const std::string& item : items) bytes += char(item.size()) + item;
    Handle h = NewHandle(Size(bytes.size()));
    std::memcpy(*h, bytes.data(), bytes.size());
    static const unsigned char kNoName[] = "";
    AddResource(h, FourCC("STR#"), id, kNoName);
  }
  std::string Item(MenuItemIndex n) {
    Str255 text;
    GetMenuItemText(gEditMenu, n, text);
    // Turns the length-prefixed menu text into a std::string.
    return std::string(reinterpret_cast<char*>(text + 1), text[0]);
  }
  zarin_test::TempFolder folder_;
};

TEST_F(UndoMenuTest, TheItemsNameTheStepsUndoAndRedoWouldTake) {
  ResetUndoMenuTexts();
  EXPECT_EQ("Undo ", Item(kEditUndoItem));
  EXPECT_EQ("Redo ", Item(kEditRedoItem));
  // The edit changes nothing. The Undo text still follows the kind set after the step is recorded.
  auto edit = [](void*) -> int32_t { return 0; };
  RunUndoableEdit(edit);
  SetCurrentUndoKind(2);
  EXPECT_EQ("Undo Insert", Item(kEditUndoItem));
  RunUndoableEdit(edit);
  SetCurrentUndoKind(1);
  EXPECT_EQ("Undo Typing", Item(kEditUndoItem));
  // After one Undo, Undo names the earlier step and Redo names the step just taken back.
  UndoLastEdit();
  EXPECT_EQ("Undo Insert", Item(kEditUndoItem));
  EXPECT_EQ("Redo Typing", Item(kEditRedoItem));
  UndoLastEdit();
  // With both steps undone, Undo has nothing to name and shows only its prefix.
  EXPECT_EQ("Undo ", Item(kEditUndoItem));
  // Redone to the last step: nothing is left to redo, and Redo names no step.
  RedoEdit();
  RedoEdit();
  EXPECT_EQ("Undo Typing", Item(kEditUndoItem));
  EXPECT_EQ("Redo ", Item(kEditRedoItem));
  // Resetting the history empties Redo as well.
  ResetUndoHistory();
  EXPECT_EQ("Redo ", Item(kEditRedoItem));
}

}  // namespace
