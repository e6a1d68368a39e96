// The loop dialog run from its nib: the repeat field and the endless button reach the song,
// Cancel changes nothing.
#include <gtest/gtest.h>

#include "editors/sections/section_dialog.h"
#include "toolkit/dialogs/dialog_state.h"
#include "toolkit/dialogs/nib_dialog.h"
#include "toolkit/dialogs/nib_dialog_views.h"
#include "application/menus/menu_dispatch.h"
#include "song/events/time_selection.h"
#include "song/model/song_context.h"
#include "song/model/song_database.h"
#include "song/model/songs.h"
#include "song/model/track_numbers.h"
#include "song/sections/track_sections.h"
#include "song/model/track_selection.h"
#include "song/model/utility_track_access.h"
#include "song/undo/undo_ring.h"
#include "tests/platform/controls/ui_test_support.h"
#include "tests/shell/dialogs/nib_dialog_script.h"
#include "tests/test_support.h"

namespace {

using namespace ui_test;

// Each test runs the section dialog from resources read from a file, on an emptied song database
// with a fresh undo ring, track slot 0 selected and current, and the time range 241..721, which
// the new-section tests expect back as the section's start and end.
class SectionDialogRunTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    ResetDialogState();
    gCurrentNibDialog = nullptr;
    resources = std::make_unique<ScopedResources>(zarin_test::ReadWholeFile(ZARIN_SECTION_DIALOG_SOURCE));
    // The ring is disposed before it is allocated, so each test starts with a fresh ring; CanUndo
    // then reflects only the dialog's own OK.
    DisposeUndoRing();
    ResetSongDatabase();
    ASSERT_EQ(noErr, AllocateUndoRing(kDefaultUndoLevels));
    SelectTrackSlotRange(0, 0);
    SetCurrentTrackIndex(0);
    SetTimeRange(241, 721);
  }
  void TearDown() override {
    resources.reset();
    DisposeUndoRing();
    UiTest::TearDown();
  }
  // The dialog for a new section as the editor opens it, and as the Track Operations menu's
  // "Loop Section…" (menu 69 item 5) does.
  static int32_t OpenNew() { return RunSectionDialog(true, 0); }
  // Gives 1 only when the dispatch reports noErr, so on this path the result tells that the
  // command ran, not which button closed the dialog.
  static int32_t OpenFromMenu() { return int32_t(DispatchMenuCommand(69, 5) == noErr); }
  int32_t Run(void (*script)(WindowRef), int32_t (*open)() = OpenNew) { return RunNibDialogScript(open, script); }
  static void Click(WindowRef w, int32_t id) { ClickDialogView(w, id); }
  // Reads entry 0 of the current track's section list; when there is none the EXPECT marks the
  // test failed and f is returned as GetSectionFields left it.
  SectionFields Entry() {
    SectionFields f;
    EXPECT_TRUE(GetSectionFields(GetTrackSectionList(gCurrentTrack), 0, &f));
    return f;
  }
  std::unique_ptr<ScopedResources> resources;
};

TEST_F(SectionDialogRunTest, RepeatFieldSetsTheCountOfTheNewSection) {
  // Each pass disposes the list first, so Entry reads the section this pass created rather than
  // one from the pass before.
  for (int32_t (*open)() : {OpenNew, OpenFromMenu}) {
    DisposeTrackSectionList(gCurrentTrack);
    EXPECT_EQ(1, Run(
                     [](WindowRef w) {
                       // Command-A selects the field's whole text, so the typed 6 replaces it
                       // instead of being appended.
                       PostKey(kVK_ANSI_A, 'a', cmdKey);  // the focus starts in the repeat field
                       PostText("6");
                       Click(w, 1);
                     },
                     open));
    SectionFields f = Entry();
    EXPECT_EQ(241u, f.start);
    EXPECT_EQ(721u, f.end);
    EXPECT_EQ(6u, f.count);
    EXPECT_TRUE(CanUndo());
  }
}

TEST_F(SectionDialogRunTest, EndlessButtonMakesAnEndlessSection) {
  EXPECT_EQ(1, Run([](WindowRef w) {
              Click(w, kSectionEndlessRadio);
              Click(w, 1);
            }));
  // An endless section is stored as count 0 with kEndlessRepeatsEnd as its repeats end.
  EXPECT_EQ(0u, Entry().count);
  EXPECT_EQ(kEndlessRepeatsEnd, Entry().repeatsEnd);
}

TEST_F(SectionDialogRunTest, CancelAddsNothing) {
  EXPECT_EQ(0, Run([](WindowRef w) {
              Click(w, kSectionEndlessRadio);
              Click(w, 2);
            }));
  // Cancel after choosing endless leaves the track without any section list, not an empty one.
  EXPECT_FALSE(GetTrackSectionList(gCurrentTrack));
}

}  // namespace
