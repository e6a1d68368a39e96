// The plug-in an editor pane's plug-in lane shows stays that plug-in while the rack's chain
// changes in the mixer: moved, its move undone and redone, another one removed; when its own
// plug-in is removed the chain's first one stands in.
#include <gtest/gtest.h>

#include <vector>

#include "editors/automation/focused_plugin.h"
#include "editors/lanes/lane_controllers.h"
#include "mixer/menus/plugin_moves.h"
#include "plugins/host/insert_chains.h"
#include "plugins/host/insert_racks.h"
#include "plugins/host/plugin_instances.h"
#include "plugins/library/insert_menu.h"
#include "toolkit/windows/editor_panes.h"
#include "song/instruments/rack_automation_fields.h"
#include "song/instruments/rack_sharing.h"
#include "song/undo/undo_exchange.h"
#include "tests/mixer/mixer_menu_fixture.h"

namespace {

// Track 0 gets an insert rack with a chain of three stereo plug-ins whose ids are kept in ids_ by
// chain index, plus two fresh editor panes with pane 0 current.
class PanePluginFollowTest : public MixerMenuTest {
 protected:
  void SetUp() override {
    MixerMenuTest::SetUp();
    SetCurrentTrackIndex(0);
    OSErr err = noErr;
    Handle rack = EnsureInsertRack(gCurrentTrack + kTrackInsertRack, 44100.0f, false, &err);
    ASSERT_EQ(noErr, err);
    uint32_t head = 0;
    // Each append moves the chain head and records the new id; the head is stored in the rack only
    // after all three.
    for (int32_t i = 0; i < 3; ++i) ASSERT_TRUE(AppendStereoPlugin(&head, &ids_));
    SetRackChainHead(rack, head);
    gEditorPaneCount = 2;
    // Both panes are reset so no choice from an earlier test carries over.
    gEditorPanes[0] = gEditorPanes[1] = EditorPane();
    gCurrentPaneIndex = 0;
    gCurrentPaneSlot = 0;
  }
  void TearDown() override {
    gEditorPaneCount = 0;
    gCurrentPaneIndex = 0;
    MixerMenuTest::TearDown();
  }
  // The current track's rack, the track made current again after a step (after an Undo the
  // track may hold another rack record).
  Handle Rack() {
    SelectSong(song_);
    SetCurrentTrackIndex(0);
    return Handle(ReadU32BE(gCurrentTrack + kTrackInsertRack));
  }
  uint32_t Shown() {
    // Returns 0 when nothing is focused, so a check against an id fails instead of dereferencing
    // null.
    PluginInstance* p = GetFocusedPluginObject();
    return p ? p->id : 0;
  }
  std::vector<uint32_t> ids_;
};

TEST_F(PanePluginFollowTest, ThePaneKeepsItsPlugInThroughMovesUndoAndRemovals) {
  Handle rack = Rack();
  ASSERT_EQ(ids_[0], Shown()) << "a new pane shows the first plug-in";
  ASSERT_TRUE(ChoosePanePlugin(rack, 2));
  EXPECT_EQ(ids_[2], Shown());
  // Pane 1 makes its choice only while it is current; pane 0 is made current again so the edits
  // below are checked through it.
  gCurrentPaneIndex = 1;
  EXPECT_TRUE(ChoosePanePlugin(rack, 1)) << "the other pane keeps the middle one";
  gCurrentPaneIndex = 0;

  // Moving index 2 to the front turns the order ids_[0], ids_[1], ids_[2] into ids_[2], ids_[0],
  // ids_[1].
  ASSERT_EQ(noErr, MoveRackPlugin(rack, 2, 0));
  rack = Rack();
  EXPECT_EQ(0, GetPanePluginIndex()) << "moved to the front";
  EXPECT_EQ(ids_[2], Shown());
  ASSERT_EQ(noErr, UndoLastEdit());
  rack = Rack();
  EXPECT_EQ(2, GetPanePluginIndex()) << "back at the end after Undo";
  EXPECT_EQ(ids_[2], Shown());
  ASSERT_EQ(noErr, RedoEdit());
  rack = Rack();
  EXPECT_EQ(0, GetPanePluginIndex()) << "at the front again after Redo";
  EXPECT_EQ(ids_[2], Shown());
  // This second Undo restores the chain as built, with pane 0 on index 2 and pane 1 still on
  // ids_[1].
  ASSERT_EQ(noErr, UndoLastEdit());
  rack = Rack();
  ASSERT_EQ(ids_[2], Shown());
  gCurrentPaneIndex = 1;
  EXPECT_EQ(ids_[1], Shown()) << "the other pane kept its own";
  gCurrentPaneIndex = 0;

  MenuRef menu = BuildInsertMenu(rack, 0, kPluginClassAll);
  ASSERT_TRUE(menu);
  // Removing index 0 shifts the rest down to ids_[1], ids_[2], so pane 0's plug-in goes from index
  // 2 to 1.
  ASSERT_EQ(noErr, HandleInsertMenuChoice(menu, rack, 0, kInsertItemRemove));
  EXPECT_EQ(1, GetPanePluginIndex()) << "one before it removed";
  EXPECT_EQ(ids_[2], Shown());
  // Removing index 1 takes pane 0's own plug-in, leaving only ids_[1] at index 0.
  ASSERT_EQ(noErr, HandleInsertMenuChoice(menu, rack, 1, kInsertItemRemove));
  DisposeInsertMenu(menu);
  EXPECT_EQ(0, GetPanePluginIndex());
  EXPECT_EQ(ids_[1], Shown()) << "its own plug-in removed, the first one stands in";
  // With one plug-in left, index 1 is past the end of the chain.
  EXPECT_FALSE(ChoosePanePlugin(rack, 1)) << "beyond the chain";
  EXPECT_TRUE(ChoosePanePlugin(rack, 0)) << "choosing the stand-in makes it the pane's own";
  EXPECT_EQ(ids_[1], GetPanePluginId());
}

}  // namespace
