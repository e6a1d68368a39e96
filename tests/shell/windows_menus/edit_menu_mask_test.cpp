// The Edit menu's enable mask for the front window's kind and the selection state, and the
// menu helpers that enable items by masks and lists.
#include <gtest/gtest.h>

#include "application/menus/edit_menu_state.h"
#include "application/menus/menu_bar.h"
#include "application/menus/menu_items.h"
#include "toolkit/windows/app_windows.h"
#include "toolkit/windows/menu_building.h"
#include "platform/memory/memory.h"
#include "song/model/clipboard_record.h"
#include "song/model/songs.h"
#include "tests/platform/windows/windows_test_support.h"

namespace {

using windows_test::PStr;

// Builds a front document window of the given kind with every flag on; each case clears only the
// flags it needs.
EditMenuInputs Doc(int16_t kind) {
  EditMenuInputs in;
  in.hasFrontDocWindow = true;
  in.hasAppWindow = true;
  in.kind = kind;
  in.canUndo = in.canRedo = true;
  in.hasTimeSelection = in.pasteFlag = in.hasClipboard = in.secondFlag = true;
  return in;
}

struct MaskCase {
  const char* what;
  EditMenuInputs in;
  uint32_t mask;
};

// Changes a copy of the inputs through the lambda and returns it, so each case stays one
// expression.
template <typename F>
EditMenuInputs With(EditMenuInputs in, F change) {
  change(in);
  return in;
}

// Each mask is compared whole, so any bit that is set or cleared by mistake fails its case.
TEST(EditMenuMask, FollowsTheWindowKindAndTheSelection) {
  const MaskCase cases[] = {
      {"notepad text: undo and redo follow its own steps",
       With(Doc(kNotepadKind), [](auto& i) { i.notepadTextFocused = true; i.canUndo = false; }), 0x4000fa},
      {"track name entry: undo and redo follow the ring",
       With(Doc(kTrackWindowKind), [](auto& i) { i.trackTextEntry = true; i.canUndo = false; }), 0x4000fa},
      {"no document window", With(EditMenuInputs(), [](auto&) {}), 0xd9},
      {"a system window in front", With(Doc(kMainEditorWindowKind), [](auto& i) { i.windowKind = -1; }), 0xd9},
      {"marker list", Doc(kMarkerListKind), 0xc050db},
      {"marker list, nothing to undo, no second flag",
       With(Doc(kMarkerListKind), [](auto& i) { i.canUndo = i.canRedo = false; i.secondFlag = false; }), 0xc050d8},
      {"instrument window", Doc(kInstrumentWindowKindId), 0x4050db},
      {"mixer with an insert chain that answers",
       With(Doc(kMixerKind), [](auto& i) { i.canRedo = false; i.stripHasChain = i.firstInsertAnswers = true; }), 0x400081},
      {"mixer without a chain", Doc(kMixerKind), 0x3},
      {"plug-in chooser: undo and redo only", Doc(kPluginChooserKind), 0x3},
      {"not a window of the program's", With(Doc(0), [](auto& i) { i.hasAppWindow = false; i.canRedo = false; }), 0x1},
      {"main editor with a selection", Doc(kMainEditorWindowKind), 0xfdffff},
      {"main editor with nothing selected",
       With(Doc(kMainEditorWindowKind), [](auto& i) {
         i.canRedo = i.hasTimeSelection = i.pasteFlag = i.hasClipboard = i.secondFlag = false;
       }),
       0xe07a35},
      {"main editor, a movie on the desktop's clipboard: Paste, not Merge",
       With(Doc(kMainEditorWindowKind), [](auto& i) {
         i.canRedo = i.hasTimeSelection = i.pasteFlag = i.hasClipboard = i.secondFlag = false;
         i.scrapHoldsMovie = true;
       }),
       0xe07a75},
      {"track window, one track", With(Doc(kTrackWindowKind), [](auto& i) { i.singleSelectedTrack = true; i.hasTimeSelection = false; }), 0xffffff},
      {"track window, no paste", With(Doc(kTrackWindowKind), [](auto& i) { i.pasteFlag = false; }), 0xfd7fff},
      {"kind 15 adds what its owner reports",
       With(Doc(15), [](auto& i) { i.canUndo = i.canRedo = i.hasClipboard = false; i.ownerAdds40 = true; }), 0xfcfefc},
      {"kind 15 without the owner's items", With(Doc(15), [](auto& i) { i.canUndo = i.canRedo = i.hasClipboard = false; }), 0xfcfebc},
  };
  // The case's description is streamed into the failure message, so a mismatch names its case.
  for (const MaskCase& c : cases) EXPECT_EQ(c.mask, ComputeEditMenuMask(c.in)) << c.what;
}

// Each test gets a 24-item menu. TearDown also zeroes gSectionMode, which one test sets.
class MenuHelpers : public windows_test::WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    menu_ = NewMenu(3001, PStr("Test"));
    for (int i = 0; i < 24; ++i) AppendMenuItemTextLiteral(menu_, PStr("x"));
  }
  void TearDown() override {
    DisposeMenu(menu_);
    gSectionMode = 0;
    WindowTest::TearDown();
  }
  MenuRef menu_ = nullptr;
};

TEST_F(MenuHelpers, AnEditMaskEnablesItemByBit) {
  EnableMenuItemsByMask(menu_, 0xc050db, 24);
  // Item n follows bit n - 1. In 0xc050db the low byte 0xdb has bit 2 clear, so item 3 is disabled
  // while items 1 and 2 are enabled.
  for (int n = 1; n <= 24; ++n) EXPECT_EQ(bool((0xc050db >> (n - 1)) & 1), IsMenuItemEnabled(menu_, n)) << n;
  MenuRef saved = gEditMenu;
  // ApplyEditMenuMask works on gEditMenu, so the test points it at its own menu and restores it
  // straight after the call.
  gEditMenu = menu_;
  // Mask 0x3 enables items 1 and 2 only.
  ApplyEditMenuMask(0x3);
  gEditMenu = saved;
  EXPECT_TRUE(IsMenuItemEnabled(menu_, 2));
  EXPECT_FALSE(IsMenuItemEnabled(menu_, 3));
}

TEST_F(MenuHelpers, ListsEnableTheirItemsAndSectionModeDisablesThem) {
  const uint8_t items[] = {2, 5, 7};
  // With false the listed items are disabled; item 6 is not in the list and keeps its state.
  SetMenuItemsEnabled(items, 3, menu_, false);
  EXPECT_FALSE(IsMenuItemEnabled(menu_, 5));
  EXPECT_TRUE(IsMenuItemEnabled(menu_, 6));
  // While gSectionMode is set, the UnlessBusy variant leaves the items disabled even when asked to
  // enable them.
  gSectionMode = 1;
  SetMenuItemsEnabledUnlessBusy(items, 3, menu_, true);
  EXPECT_FALSE(IsMenuItemEnabled(menu_, 7));
  gSectionMode = 0;
  SetMenuItemsEnabledUnlessBusy(items, 3, menu_, true);
  EXPECT_TRUE(IsMenuItemEnabled(menu_, 7));
}

TEST_F(MenuHelpers, LiteralItemsAndSuffixesKeepTheirText) {
  // The text is stored as given, with '/', ';' and '(' kept, and the new item is number 25.
  EXPECT_EQ(25, AppendMenuItemLiteral(menu_, PStr("Cut/Copy;(x")));
  Str255 text;
  GetMenuItemText(menu_, 25, text);
  EXPECT_EQ(std::string("Cut/Copy;(x"), std::string(reinterpret_cast<char*>(text + 1), text[0]));

  SetMenuItemText(menu_, 3, PStr("Repeat"));
  int16_t saved = 0;
  // Each call shows the base text plus the latest suffix, so "Echo" replaces "Reverb". saved
  // receives 6, the length of "Repeat".
  AppendMenuItemWithSuffix(&saved, menu_, PStr("Reverb"), 3);
  AppendMenuItemWithSuffix(&saved, menu_, PStr("Echo"), 3);
  GetMenuItemText(menu_, 3, text);
  EXPECT_EQ(std::string("Repeat Echo"), std::string(reinterpret_cast<char*>(text + 1), text[0]));
  EXPECT_EQ(6, saved);
}

// Paste and Merge follow the clipboard the program holds: a Cut or Copy makes one, and with
// it the two items come on.
TEST(EditMenuInputsTest, TheClipboardCountsWhileItExists) {
  // The program's clipboard is saved here and put back at the end.
  Handle kept = gClipboard;
  // An empty handle counts as no clipboard.
  gClipboard = Handle();
  EXPECT_FALSE(GatherEditMenuInputs().hasClipboard);
  gClipboard = NewHandleClear(kClipboardRecordSize);
  ASSERT_TRUE(gClipboard);
  EditMenuInputs in = GatherEditMenuInputs();
  EXPECT_TRUE(in.hasClipboard);
  in.hasFrontDocWindow = in.hasAppWindow = true;
  in.kind = kMainEditorWindowKind;
  in.trackQualifies = false;
  // Only the two bits under 0x10040 are checked, and both must be set once the clipboard exists.
  EXPECT_EQ(0x10040u, ComputeEditMenuMask(in) & 0x10040u);
  DisposeHandle(gClipboard);
  gClipboard = kept;
}

}  // namespace
