// Select all in the windows that list rows (instruments, markers) and what the Edit menu then
// does with them, and the Escape key, which drops the selection of the visited editor panes.
#include <vector>

#include "editing/edit_commands.h"
#include "editors/key_command_hooks.h"
#include "application/app/program_hooks.h"
#include "base/event_records.h"
#include "toolkit/windows/app_windows.h"
#include "song/conductor/markers.h"
#include "song/events/seq_event.h"
#include "song/instruments/instrument_record.h"
#include "song/instruments/instrument_table.h"
#include "song/model/song_context.h"
#include "song/model/track_selection.h"
#include "song/model/window_redraw.h"
#include "song/undo/undo_ring.h"
#include "tests/editing/editing_fixture.h"

using editing_test::EditingFixture;
using editing_test::gFrontKind;
using undo_test::Events;

namespace {

constexpr int kEditorWindow = 4;
constexpr int kInstrumentWindow = 6;
constexpr int kMarkerWindow = 11;

std::vector<uint32_t> MarkerTicks() {
  std::vector<uint32_t> ticks;
  for (int32_t i = 0; i < CountMarkers(); ++i) ticks.push_back(MarkerTick(GetMarkerAt(i)));
  return ticks;
}

std::vector<bool> MarkersSelected() {
  std::vector<bool> selected;
  for (int32_t i = 0; i < CountMarkers(); ++i) selected.push_back(MarkerFlags(GetMarkerAt(i)) & kMarkerSelected);
  return selected;
}

// The selected bit of each event of the track at index.
std::vector<bool> EventsSelected(int32_t index) {
  SetCurrentTrackIndex(index);
  std::vector<bool> selected;
  std::vector<uint8_t> bytes = editing_test::CurrentEvents();
  for (size_t at = 0; at + kEndRecordSize <= bytes.size() && SeqEventTime(&bytes[at]) != 0;
       at += GetSeqEventLength(&bytes[at]))
    selected.push_back(bytes[at + kEventFlags] & kEventSelected);
  return selected;
}

class EditMenuRowsTest : public EditingFixture {
 protected:
  // Two tracks (numbers 0, 1), track n with a note at 100 + n and a controller at
  // controllerTick + n; the track window in front with only track `selected` selected.
  void MakeTwoTracksInTheTrackWindow(uint32_t controllerTick, int selected) {
    MakeSong(2);
    for (int32_t i = 0; i < 2; ++i) {
      SetCurrentTrackIndex(i);
      undo_test::SetTrackEvents(Events({{uint32_t(100 + i), 0x90, 60}, {controllerTick + uint32_t(i), 0xB0, 7}}));
    }
    SelectTrackWithNumber(selected);
    std::vector<uint8_t> scope = undo_test::Scope({selected});
    RestoreTrackSelection(scope.data());
    gFrontKind = kTrackWindowKind;
  }
  void TearDown() override {
    DisposeInstrumentTable();
    EditingFixture::TearDown();
  }
};

TEST_F(EditMenuRowsTest, SelectAllInTheInstrumentWindowSelectsEveryInstrument) {
  MakeSong(1);
  ASSERT_EQ(noErr, CreateInstrumentTable(3, kDeviceKindMidiPort));
  for (int32_t i = 0; i < gInstrumentCount; ++i) GetInstrumentRecord(i)[kInstFlags] &= uint8_t(~kInstFlagSelected);
  gFrontKind = kInstrumentWindowKindId;
  uint32_t redraws = gRedrawRequests[kInstrumentWindow];
  DoEditMenuItem(23);
  EXPECT_EQ(3, CountFlaggedInstruments(7));
  EXPECT_GT(gRedrawRequests[kInstrumentWindow], redraws);
}

// Select all then Clear in the marker list deletes every marker that can be selected (a plain
// marker carries no selection and stays); Undo gives them back.
TEST_F(EditMenuRowsTest, SelectAllThenClearInTheMarkerListDeletesTheMarkers) {
  MakeSong(1);
  const unsigned char name[] = {4, 'P', 'a', 'r', 't'};
  ASSERT_EQ(noErr, AddMarker(name, 400, 1, 0, 0));
  ASSERT_EQ(noErr, AddMarker(name, 800, 0, 0, 0));
  ASSERT_EQ(noErr, AddMarker(name, 1200, 1, 0, 0));
  ClearMarkerSelection();
  gFrontKind = kMarkerListKind;
  SetTimeRange(10, 20);
  uint32_t redraws = gRedrawRequests[kMarkerWindow];
  DoEditMenuItem(23);
  EXPECT_EQ((std::vector<bool>{true, false, true}), MarkersSelected());
  EXPECT_GT(gRedrawRequests[kMarkerWindow], redraws);
  DoEditMenuItem(8);
  EXPECT_EQ(std::vector<uint32_t>{800}, MarkerTicks());
  DoEditMenuItem(1);
  EXPECT_EQ((std::vector<uint32_t>{400, 800, 1200}), MarkerTicks());
}

// Escape, as the program wires it: the visited track pane's events lose their selection; the
// tracks of other panes keep theirs, the current track stays, and the editors are redrawn.
TEST_F(EditMenuRowsTest, EscapeDropsTheSelectionOfTheVisitedPanes) {
  InstallProgramHooks();
  ASSERT_TRUE(gKeyCommandHooks.cancelPaneAction);
  MakeSong(3);
  for (int32_t i = 0; i < 3; ++i) {
    SetCurrentTrackIndex(i);
    std::vector<uint8_t> bytes = Events({{100, 0x90, 60}, {200, 0xB0, 7}});
    bytes[kEventFlags] |= kEventSelected;
    bytes[kLongEventSize + kEventFlags] |= kEventSelected;
    undo_test::SetTrackEvents(bytes);
  }
  SetCurrentTrackIndex(0);
  gEditorPaneCount = 2;
  gEditorPanes[0] = EditorPane();
  gEditorPanes[0].track = 1;
  gEditorPanes[1] = EditorPane();
  gEditorPanes[1].track = 2;
  gPaneVisitMask = 0x1;
  uint32_t redraws = gRedrawRequests[kEditorWindow];
  gKeyCommandHooks.cancelPaneAction();
  EXPECT_EQ(0, GetCurrentTrackIndex());
  EXPECT_GT(gRedrawRequests[kEditorWindow], redraws);
  EXPECT_EQ((std::vector<bool>{false, false}), EventsSelected(1));
  EXPECT_EQ((std::vector<bool>{true, true}), EventsSelected(2));
  EXPECT_EQ((std::vector<bool>{true, true}), EventsSelected(0));
}

// Copy to a new track with the Option key moves the range: the source loses it, the new track
// holds it; the move is two steps (the clear, then the merge) and Undo takes back both.
TEST_F(EditMenuRowsTest, CopyToNewTrackWithOptionMovesTheRangeAndUndoesBack) {
  MakeTwoTracksInTheTrackWindow(2000, 1);
  SetTimeRange(1, 1000);
  std::string before = undo_test::SongImage(gCurrentSongHandle);
  gLastEvent.modifiers = optionKey;
  DoEditMenuItem(18);
  gLastEvent.modifiers = 0;
  ASSERT_EQ(3, GetSongTrackCount());
  EXPECT_EQ(2, gCurrentTrack[kTrackNumber]);
  EXPECT_EQ(std::vector<bool>{false}, EventsSelected(2));  // the note alone came over
  ASSERT_TRUE(SelectTrackWithNumber(1));
  EXPECT_EQ(Events({{2001, 0xB0, 7}}), editing_test::CurrentEvents());
  DoEditMenuItem(1);
  DoEditMenuItem(1);
  EXPECT_TRUE(undo_test::SameImage(before, undo_test::SongImage(gCurrentSongHandle)));
}

// Each Edit item that changes the song records its undo kind (it names the Undo item), and
// Undo gives the song back as it was before the item.
TEST_F(EditMenuRowsTest, EachEditItemRecordsItsUndoKind) {
  const struct {
    int16_t item;
    int32_t kind;
  } kItems[] = {{4, 13}, {6, 60}, {7, 4}, {8, 2}, {9, 7}, {17, 5}, {20, 7}, {21, 11}};
  for (const auto& c : kItems) {
    MakeTwoTracksInTheTrackWindow(700, 0);
    SetTimeRange(50, 500);
    DoEditMenuItem(5);  // a clipboard for Paste and Merge
    SetTimeRange(50, 500);
    std::string before = undo_test::SongImage(gCurrentSongHandle);
    DoEditMenuItem(c.item);
    EXPECT_EQ(c.kind, GetCurrentUndoKind()) << "item " << c.item;
    EXPECT_FALSE(undo_test::SameImage(before, undo_test::SongImage(gCurrentSongHandle))) << "item " << c.item;
    DoEditMenuItem(1);
    EXPECT_TRUE(undo_test::SameImage(before, undo_test::SongImage(gCurrentSongHandle))) << "item " << c.item;
  }
}

}  // namespace
