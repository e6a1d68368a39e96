// The Undo and Redo items name the step each edit stores, with the program's own texts.
#include <gtest/gtest.h>

#include <string>

#include "editing/edit_context.h"
#include "editing/transforms/transform_frame.h"
#include "editors/lanes/lane_tools.h"
#include "platform/menus/menus.h"
#include "platform/resources/resource_files.h"
#include "platform/resources/resource_manager.h"
#include "platform/resources/resources.h"
#include "sequencer/transport/record_pass.h"
#include "base/undo_edit_menu.h"
#include "song/model/song_database.h"
#include "song/undo/undo_exchange.h"
#include "song/undo/undo_ring.h"
#include "song/undo/undo_steps.h"

namespace {

// Reads item n of the Edit menu; Str255 is a Pascal string, so byte 0 holds the length and the
// text starts at byte 1.
std::string Item(MenuItemIndex n) {
  Str255 text;
  GetMenuItemText(gEditMenu, n, text);
  return std::string(reinterpret_cast<char*>(text + 1), text[0]);
}

TEST(UndoItemTexts, EachEditIsNamedByWhatItDid) {
  // Closes any open resource files, then opens the app's own, so the Undo and Redo texts come from
  // the program's resources.
  CloseAllResFiles();
  SInt16 ref = -1;
  ASSERT_EQ(noErr, OpenAppResourceFile(ZARIN_TEST_APP_RESOURCES, &ref));
  // A fresh undo ring and song database, so only the edits below form the history.
  DisposeUndoRing();
  ResetSongDatabase();
  ASSERT_EQ(noErr, AllocateUndoRing(kDefaultUndoLevels));
  gEditMenu = NewMenu(129, reinterpret_cast<const unsigned char*>("\004Edit"));
  // Two placeholder items give the menu the items that the undo code renames.
  AppendMenuItemTextLiteral(gEditMenu, reinterpret_cast<const unsigned char*>("\001x"));
  AppendMenuItemTextLiteral(gEditMenu, reinterpret_cast<const unsigned char*>("\001y"));
  const struct {
    int32_t kind;
    const char* name;
  } cases[] = {{kUndoKindClear, "Clear"},          {kUndoKindQuantize, "Quantize"},
               {kUndoKindPaste, "Paste"},          {kUndoKindMerge, "Merge"},
               {kUndoKindTranspose, "Transpose"},  {kUndoKindDeleteTracks, "Delete"},
               {kUndoKindDuration, "Change Duration"}, {kUndoKindInsertTime, "Insert"},
               {kUndoKindVelocity, "Change Velocity"}, {kUndoKindCut, "Cut"},
               {kUndoKindShift, "Shift"},          {kUndoKindChangeChannel, "Change Channel"},
               {kUndoKindHumanize, "Humanize"},    {kUndoKindLaneEdit, "Controller Change"},
               {kUndoKindTempoLaneEdit, "Tempo Change"}, {kUndoKindRecord, "Record"},
               {kUndoKindCopy, "Copy"},
               {kUndoKindDuplicate, "Duplicate"}};
  // The edit changes nothing and returns 0; only the kind set after it decides the item's name.
  auto edit = [](void*) -> int32_t { return 0; };
  for (const auto& c : cases) {
    // Each pass stores a new step and then labels it, so Undo always names the latest kind.
    RunUndoableEdit(edit);
    SetCurrentUndoKind(c.kind);
    EXPECT_EQ("Undo " + std::string(c.name), Item(kEditUndoItem)) << "kind " << c.kind;
  }
  // Undone, the last edit is what Redo names; the one before it is what Undo names.
  UndoLastEdit();
  // Undoing Duplicate puts it under Redo and leaves Copy, the step before it, under Undo.
  EXPECT_EQ("Redo Duplicate", Item(kEditRedoItem));
  EXPECT_EQ("Undo Copy", Item(kEditUndoItem));
  DisposeMenu(gEditMenu);
  // The global is cleared so later code finds no disposed menu.
  gEditMenu = nullptr;
  DisposeUndoRing();
  CloseAllResFiles();
}

}  // namespace
