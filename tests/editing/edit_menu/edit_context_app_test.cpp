// The edit context of the program's own windows after a headless start: each window brought to
// the front gives its context, and its activation alone puts the filters of that window in
// force; the notepad's text view takes the Edit items, and Undo and Redo take back and take
// again its own typing, leaving the song's undo steps alone.
#include <string>
#include <vector>

#include "editing/edit_commands.h"
#include "editing/edit_context.h"
#include "editing/event_filters.h"
#include "application/menus/menu_state.h"
#include "application/menus/notepad_menu.h"
#include "platform/events/carbon_events.h"
#include "base/undo_edit_menu.h"
#include "platform/menus/menus.h"
#include "platform/windows/windows.h"
#include "application/app/shutdown.h"
#include "application/app/startup.h"
#include "toolkit/windows/app_windows.h"
#include "toolkit/drawing/text_drawing.h"
#include "toolkit/windows/notepad_window.h"
#include "song/documents/document_file.h"
#include "song/undo/undo_ring.h"
#include "song/events/time_selection.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/model/window_redraw.h"
#include "tests/platform/windows/windows_test_support.h"
#include "tests/shell/app/app_fixture.h"

namespace app_test {
namespace {

class EditContextApp : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    StartUpApplication(40);
  }
  void TearDown() override {
    QuitApplication(0);
    AppTest::TearDown();
  }
  // Brings the window of kind to the front; false when the program has no such window.
  static bool Front(int16_t kind) {
    AppWindow* record = GetWindowForKind(kind);
    if (!record || !record->window) return false;
    ShowWindow(record->window);
    SelectWindow(record->window);
    windows_test::DispatchQueuedEvents();
    return GetFrontWindowKind() == kind;
  }
};

TEST_F(EditContextApp, EachWindowInFrontGivesItsContext) {
  const struct { int16_t kind; uint32_t context; } kCases[] = {
      {kSongListKind, kContextSongList},         {kTrackWindowKind, kContextTrackWindow},
      {kInstrumentWindowKindId, kContextInstruments}, {kEventListKind, kContextEventList},
      {kConductorListKind, kContextConductorList}, {kRemoteControlKind, kContextRemote},
      {kMarkerListKind, kContextMarkers},        {kMixerKind, kContextWindow14},
      {kMainEditorWindowKind, kContextEditorNotes},
  };
  int shown = 0;
  for (const auto& c : kCases) {
    if (!Front(c.kind)) continue;
    ++shown;
    SetEditContextKind();
    EXPECT_EQ(c.context, gEditContextKind) << c.kind;
  }
  EXPECT_GE(shown, 4);
}

// Activating a window is enough: the filters follow the window without an Edit command.
TEST_F(EditContextApp, ActivatingAWindowInstallsItsFilters) {
  ASSERT_TRUE(gCurrentSong);
  ASSERT_TRUE(Front(kMainEditorWindowKind));
  SetTimeRange(2, 3);
  gEditFilterProc = gCopyFilterProc = nullptr;
  ASSERT_TRUE(Front(kSongListKind));
  EXPECT_EQ(NoteOnFilter, gEditFilterProc);
  EXPECT_EQ(AcceptAllEvents, gCopyFilterProc);
  ASSERT_TRUE(Front(kTrackWindowKind));
  EXPECT_EQ(NoteRangeFilter, gEditFilterProc);
  EXPECT_EQ(UnflaggedEventFilter, gCopyFilterProc);
  EXPECT_EQ(UnflaggedEventFilter, gSavedCopyFilterProc);
}

// The notepad takes the Edit items; those that change its text (which the song keeps) mark
// the song modified, Copy and Select All do not.
TEST_F(EditContextApp, TheNotepadTakesTheEditItemsAndOnlyItsChangesModifyTheSong) {
  if (!Front(kNotepadKind)) GTEST_SKIP() << "no notepad window in this start-up";
  ClearNotepad();
  for (char c : std::string("notes")) NotepadKeyDown(uint8_t(c), nullptr);
  const struct {
    int16_t item;
    const char* what;
    bool modifies;
  } kItems[] = {{23, "Select All", false}, {5, "Copy", false}, {4, "Cut", true}, {7, "Paste", true},
                {23, "Select All", false}, {8, "Clear", true}, {1, "Undo", true}};
  for (const auto& c : kItems) {
    gSongModified = 0;
    EXPECT_EQ(kEditItemForTextView, DoEditMenuItem(c.item)) << c.what;
    EXPECT_EQ(kContextNotepad, gEditContextKind) << c.what;
    EXPECT_EQ(c.modifies ? 1 : 0, gSongModified) << c.what;
  }
  EXPECT_EQ("notes", std::string(gNotepadText.doc.text.begin(), gNotepadText.doc.text.end())) << "Undo took back the Clear";
  ClearNotepad();
}

// The notepad's text as UTF-8, and what its document slot holds.
std::string NotepadString() { return std::string(gNotepadText.doc.text.begin(), gNotepadText.doc.text.end()); }

std::string EditItemText(MenuItemIndex item) {
  Str255 text;
  text[0] = 0;
  GetMenuItemText(gEditMenu, item, text);
  return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

void Type(const std::string& keys) {
  for (char c : keys) NotepadKeyDown(uint8_t(c), nullptr);
}

TEST_F(EditContextApp, TheNotepadUndoesItsOwnTypingAndLeavesTheSongsSteps) {
  if (!Front(kNotepadKind)) GTEST_SKIP() << "no notepad window in this start-up";
  ASSERT_TRUE(gEditMenu);
  const bool ownRing = gUndoRing == nullptr;  // a headless start makes none
  if (ownRing) { ASSERT_EQ(noErr, AllocateUndoRing(4)); }
  const auto songStep = gUndoRing->current;
  ClearNotepad();
  UpdateMenuState();
  EXPECT_FALSE(IsMenuItemEnabled(gEditMenu, kEditUndoItem)) << "a new song's notepad has nothing to undo";
  Type("ab");
  NotepadKeyDown(kNotepadLeft, nullptr);  // the caret moved: the next typing is a step of its own
  Type("c");
  ASSERT_EQ("acb", NotepadString());
  UpdateMenuState();
  EXPECT_TRUE(IsMenuItemEnabled(gEditMenu, kEditUndoItem));
  EXPECT_FALSE(IsMenuItemEnabled(gEditMenu, kEditRedoItem));
  EXPECT_EQ("Undo Typing", EditItemText(kEditUndoItem));

  const std::pair<int16_t, const char*> kSteps[] = {{1, "ab"}, {1, ""}, {1, ""}, {2, "ab"}, {2, "acb"}, {1, "ab"}};
  for (auto [item, text] : kSteps) {
    EXPECT_EQ(kEditItemForTextView, DoEditMenuItem(item));
    EXPECT_EQ(text, NotepadString()) << "after item " << item;
    EXPECT_EQ(*text != 0, GetDocumentSlot(kNotepadSlot) != nullptr) << "the document keeps what is shown";
  }
  UpdateMenuState();
  EXPECT_EQ("Redo Typing", EditItemText(kEditRedoItem));
  Type("x");
  UpdateMenuState();
  EXPECT_FALSE(IsMenuItemEnabled(gEditMenu, kEditRedoItem)) << "a new edit drops what was undone";
  EXPECT_EQ(songStep, gUndoRing->current) << "the song's undo ring is not walked";

  ASSERT_TRUE(Front(kMainEditorWindowKind));
  UpdateMenuState();
  EXPECT_NE("Undo Typing", EditItemText(kEditUndoItem)) << "the song's items name the song's steps again";
  ClearNotepad();
  if (ownRing) DisposeUndoRing();
}

// The font panel's choice with the notepad in front goes to the notepad's selection, not to
// the list windows' font, and Undo takes it back.
TEST_F(EditContextApp, TheFontPanelsChoiceGoesToTheNotepadsSelection) {
  if (!Front(kNotepadKind)) GTEST_SKIP() << "no notepad window in this start-up";
  ClearNotepad();
  Type("abc");
  NotepadEdit(kNotepadSelectAll);
  const int16_t listFont = gDefaultFontId, listSize = gDefaultFontSize;
  EventRef choice = nullptr;
  ASSERT_EQ(noErr, CreateEvent(nullptr, kEventClassFont, kEventFontSelection, 0, kEventAttributeNone, &choice));
  const SInt16 courier = 22, size = 15;
  SetEventParameter(choice, kEventParamFMFontFamily, typeSInt16, sizeof courier, &courier);
  SetEventParameter(choice, kEventParamFMFontSize, typeSInt16, sizeof size, &size);
  EXPECT_EQ(noErr, HandleFontSelection(choice));
  ReleaseEvent(choice);
  EXPECT_EQ(listFont, gDefaultFontId);
  EXPECT_EQ(listSize, gDefaultFontSize);
  ASSERT_EQ(1u, gNotepadText.doc.runs.size());
  const NotepadRun& run = gNotepadText.doc.runs[0];
  EXPECT_EQ(30, run.state.size);
  ASSERT_FALSE(gNotepadText.doc.fonts.empty());
  EXPECT_EQ("Courier", gNotepadText.doc.fonts.back().name);
  EXPECT_EQ(gNotepadText.doc.fonts.back().index, run.state.font);
  UpdateMenuState();
  EXPECT_EQ("Undo Font", EditItemText(kEditUndoItem));
  DoEditMenuItem(1);
  ASSERT_EQ(1u, gNotepadText.doc.runs.size());
  EXPECT_EQ(24, gNotepadText.doc.runs[0].state.size);
  ClearNotepad();
}

}  // namespace
}  // namespace app_test
