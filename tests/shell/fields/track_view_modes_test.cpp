// The editor's rows as views of tracks: the rows marked for the selected tracks follow every
// selection change, the view mode a track remembers, drum views without drum data, the lane a
// mode shows, the current row following the current track, and the track window's scroll bar
// in bars.
#include "platform/memory/memory.h"
#include "toolkit/windows/app_windows.h"
#include "toolkit/windows/counter_display.h"
#include "toolkit/windows/editor_panes.h"
#include "toolkit/windows/redraw_requests.h"
#include "toolkit/windows/track_view_modes.h"
#include "toolkit/windows/track_window_scroll.h"
#include "song/conductor/conductor_map.h"
#include "song/conductor/track_time_formats.h"
#include "song/model/song_context.h"
#include "song/model/song_database.h"
#include "song/model/song_layout.h"
#include "song/model/redraw_hooks.h"
#include "song/model/songs.h"
#include "song/model/track_length.h"
#include "song/model/track_numbers.h"
#include "song/model/track_selection.h"
#include "song/model/utility_track_access.h"
#include "song/model/window_redraw.h"
#include "tests/shell/fields/fields_fixture.h"

namespace fields_test {
namespace {

// Sets up a placeholder main editor window over a fresh song of 12 tracks, with five rows whose
// tracks and modes the cases below rely on.
class TrackViewModesTest : public FieldsTest {
 protected:
  void SetUp() override {
    FieldsTest::SetUp();
    InstallRedrawHooks();
    CreatePlaceholderAppWindow(&slot_, &gMainEditorRecord, kMainEditorWindowKind, "Editor",
                               Rect{60, 20, 660, 820});
    ResetSongDatabase();
    ASSERT_EQ(noErr, CreateSongTracks(12, 1));
    RebuildTrackNumberMap();
    // The cases change gTrackSelection, so it is saved here and restored in TearDown.
    SaveTrackSelection(savedSelection_);
    // Rows: track 2, track 5 twice, track 9, and the plug-in view of instrument slot 0.
    const uint8_t tracks[] = {2, 5, 5, 9, 0};
    // Rows are placed at 100, 160, 220, 280 and 340. Row 4 then becomes a plug-in view with mode
    // 6, and row 1 gets mode 3.
    for (int k = 0; k < 5; ++k) ASSERT_EQ(noErr, CreateEditorPane(int16_t(100 + 60 * k), false, tracks[k]));
    gEditorPanes[4].kind = kPaneKindPluginBase;
    gEditorPanes[4].viewMode = 6;
    gEditorPanes[1].viewMode = 3;
    SelectEditorPaneIndex(0);
  }
  void TearDown() override {
    ClearEditorPanes();
    RestoreTrackSelection(savedSelection_);
    FieldsTest::TearDown();
  }
  void MakeCurrent(int number) { SelectTrackNumber(number); }
  AppWindow* slot_ = nullptr;
  uint8_t savedSelection_[kTrackSelectionBytes] = {};
};

TEST_F(TrackViewModesTest, TheRowsOfSelectedTracksFollowEverySelectionChange) {
  uint32_t editor = gRedrawRequests[kMainEditorWindowKind];
  uint32_t tracks = gRedrawRequests[kTrackWindowKind];
  struct Case {
    void (*change)();
    uint32_t rows;
  } cases[] = {
      {[] { SelectTrackSlotRange(4, 9); }, 0x0E},  // tracks 5, 5, 9; never the plug-in row
      {[] { ToggleTrackSlot(gTrackSelection, 9); }, 0x06},
      {[] { ToggleTrackSlot(gTrackSelection, 2); }, 0x07},
      {[] { SelectTrackRangeWith(0, 3, false); }, 0x01},
      {[] { SelectAllTracks(); }, 0x0F},
      {[] { SelectTrackSlotRange(48, 60); }, 0x00},
  };
  // Bit k of gSelectedRowMask stands for row k. 0x0E is rows 1, 2 and 3 (track 5 twice, then track
  // 9). Bit 4, the plug-in row, stays clear even when every track is selected (0x0F).
  for (const Case& c : cases) {
    c.change();
    EXPECT_EQ(c.rows, gSelectedRowMask);
  }
  // Each of the six changes must ask both the editor and the track window to redraw, so each count
  // grows by at least six.
  EXPECT_GE(gRedrawRequests[kMainEditorWindowKind], editor + 6);
  EXPECT_GE(gRedrawRequests[kTrackWindowKind], tracks + 6);
}

TEST_F(TrackViewModesTest, ATrackRemembersTheModeOfItsOnlyRow) {
  struct Case {
    int track;
    uint8_t mode;
    bool when;
    uint8_t kept;
  } cases[] = {
      {9, 4, true, 4},    // one row shows track 9
      {9, 8, true, 4},    // the special view is never remembered
      {9, 15, true, 4},   // nor the master view
      {9, 6, false, 4},   // not asked
      {5, 7, true, 0},    // two rows show track 5
      {11, 7, true, 0},   // no row shows track 11
  };
  // MakeCurrent switches gCurrentTrack, so each case reads the mode stored on that track: track 9
  // keeps 4 through the modes that are refused, and tracks 5 and 11 keep 0.
  for (const Case& c : cases) {
    MakeCurrent(c.track);
    RememberTrackViewMode(c.mode, c.when);
    EXPECT_EQ(c.kept, gCurrentTrack[kTrackViewMode]) << c.track << " mode " << int(c.mode);
  }
  int16_t all, drum, note;
  MakeCurrent(5);
  CountRowsShowingTrack(&all, &drum, &note);
  EXPECT_EQ(2, all);
  EXPECT_EQ(0, drum);
  EXPECT_EQ(1, note);
  // Slot 0 is the plug-in row with mode 6; no row is for slot 3, which gives kNoRowViewMode.
  EXPECT_EQ(6, GetRowViewModeForSlot(0));
  EXPECT_EQ(kNoRowViewMode, GetRowViewModeForSlot(3));
}

TEST_F(TrackViewModesTest, DrumViewsNeedDrumDataAndLanesCountFromModeTwo) {
  MakeCurrent(2);
  ApplyViewMode(kDrumViewMode);  // no drum data: the note view
  EXPECT_EQ(kNoteViewMode, gEditorPanes[0].viewMode);
  // An 8-byte cleared handle is enough drum data for the wide drum view to be kept on both the row
  // and the track.
  Handle drums = NewHandleClear(8);
  TrackEntryView(gCurrentTrack).SetDrumData(drums);
  ApplyViewMode(kWideDrumViewMode);
  EXPECT_EQ(kWideDrumViewMode, gEditorPanes[0].viewMode);
  EXPECT_EQ(kWideDrumViewMode, gCurrentTrack[kTrackViewMode]);
  EXPECT_TRUE(IsNoteOrDrumView(gCurrentViewMode));
  // The drum data is detached before the handle is disposed, so the track holds no freed handle.
  TrackEntryView(gCurrentTrack).SetDrumData(Handle());
  DisposeHandle(drums);

  // The lane index is the mode minus 2 for modes 2 to 14 (3 → 1, 7 → 5, 14 → 12); modes 0, 1 and
  // 16 give 0.
  const int16_t lanes[][2] = {{0, 0}, {1, 0}, {2, 0}, {3, 1}, {7, 5}, {14, 12}, {16, 0}};
  for (const auto& l : lanes) {
    gCurrentViewMode = l[0];
    EXPECT_EQ(l[1], GetLaneViewIndex()) << "mode " << l[0];
  }
}

TEST_F(TrackViewModesTest, AnAudioTrackShowsItsWaveformForTheModesBelowTheSpecialView) {
  MakeCurrent(2);
  gCurrentTrack[kTrackOutputKind] = kAudioTrackOutputKind;
  // On an audio track, each mode listed below the special view gives 9, the special view gives 8,
  // and mode 10 stays 10.
  const uint8_t cases[][2] = {{kNoteViewMode, 9}, {kDrumViewMode, 9}, {4, 9}, {7, 9}, {kSpecialViewMode, 8}, {10, 10}};
  for (const auto& c : cases) {
    ApplyViewMode(c[0]);
    EXPECT_EQ(c[1], gEditorPanes[0].viewMode) << "mode " << int(c[0]);
  }
  gCurrentTrack[kTrackOutputKind] = 0;  // a MIDI track keeps the note view
  ApplyViewMode(kNoteViewMode);
  EXPECT_EQ(kNoteViewMode, gEditorPanes[0].viewMode);
}

TEST_F(TrackViewModesTest, TheCurrentRowFollowsTheCurrentTrack) {
  MakeCurrent(9);
  SyncEditorPaneSelection();
  // Row 3 is the only row showing track 9.
  EXPECT_EQ(3, gCurrentPaneIndex);
  MakeCurrent(11);  // no row shows it: the current row stays
  SyncEditorPaneSelection();
  EXPECT_EQ(3, gCurrentPaneIndex);
  int16_t index = -1;
  EXPECT_TRUE(FindRowForTrack(5, &index));
  // Row 2 shows track 5 as well, but the first matching row, 1, is found.
  EXPECT_EQ(1, index);
  EXPECT_FALSE(FindRowForTrack(0, &index));  // only the plug-in view has track 0
}

TEST_F(TrackViewModesTest, ARowRefreshMakesTheTrackCurrentAndGivesItsRowsItsModeOnlyWithRelayout) {
  for (bool relayout : {false, true}) {
    SCOPED_TRACE(relayout);
    MakeCurrent(5);
    // Track 5 is given the stored mode 3 and its rows are cleared, then track 2 is made current,
    // so the refresh has to switch tracks.
    gCurrentTrack[kTrackViewMode] = 3;
    gEditorPanes[1].viewMode = gEditorPanes[2].viewMode = 0;
    MakeCurrent(2);
    RefreshTrackListRow(5, true, relayout);
    EXPECT_EQ(5, gCurrentTrack[kTrackNumber]);
    EXPECT_EQ(relayout ? 3 : 0, gEditorPanes[1].viewMode);
    EXPECT_EQ(relayout ? 3 : 0, gEditorPanes[2].viewMode);
    EXPECT_EQ(0, gEditorPanes[0].viewMode);  // the row of track 2 keeps its mode
  }
}

}  // namespace
}  // namespace fields_test

namespace fields_test {
namespace {

// Adds to a placeholder track window a horizontal scroll bar with value 0 in a range of 0 to 40
// bars.
class TrackWindowScrollTest : public FieldsTest {
 protected:
  void SetUp() override {
    FieldsTest::SetUp();
    ResetSongDatabase();
    EXPECT_EQ(1, GetTrackWindowScrollTick());  // no window yet
    CreatePlaceholderAppWindow(&slot_, &gTrackWindowRecord, kTrackWindowKind, "Tracks",
                               Rect{60, 20, 460, 620});
    Rect bounds{384, 0, 400, 584};
    gTrackWindowRecord.hScrollBar =
        NewControl(gTrackWindowRecord.window, &bounds, nullptr, true, 0, 0, 40, 16, 0);
    ASSERT_NE(gTrackWindowRecord.hScrollBar, nullptr);
    // Value 0 goes with origin tick 1, the position the cases expect for bar 0.
    gViewOriginTick = 1;
    gViewOriginValue = 0;
  }
  void TearDown() override {
    // The bar reference and the origin are cleared before the fixture's TearDown disposes the
    // windows, so no later test sees them.
    gTrackWindowRecord.hScrollBar = nullptr;
    gViewOriginTick = 1;
    gViewOriginValue = 0;
    FieldsTest::TearDown();
  }
  AppWindow* slot_ = nullptr;
};

TEST_F(TrackWindowScrollTest, TheScrollBarCountsBarsWithinItsRange) {
  struct Case {
    int16_t delta, value;
  } cases[] = {{3, 3}, {-1, 2}, {-10, 0}, {100, 40}, {0, 40}};
  // Deltas are relative and clamped to 0..40: 3 gives 3, -1 gives 2, -10 gives 0, 100 gives 40,
  // and 0 leaves 40. Bar 0 maps to tick 1 and other bars to BarToTick of the value.
  for (const Case& c : cases) {
    SetTrackWindowScroll(c.delta);
    EXPECT_EQ(c.value, GetControlValue(gTrackWindowRecord.hScrollBar));
    int32_t tick = GetTrackWindowScrollTick();
    EXPECT_EQ(c.value == 0 ? 1 : BarToTick(c.value), tick);
    EXPECT_EQ(tick, gViewOriginTick);  // that bar is at the window's left edge
  }
  SetTrackWindowScroll(-40);
  EXPECT_EQ(1, GetTrackWindowScrollTick());
}

TEST_F(TrackWindowScrollTest, AChangedSongEndSetsTheBarRangeKeepsTheValueInsideAndRedrawsTheCounters) {
  InstallRedrawHooks();
  ControlRef bar = gTrackWindowRecord.hScrollBar;
  SetTrackWindowScroll(30);
  ASSERT_EQ(30, GetControlValue(bar));
  struct Case {
    uint32_t end;
    int16_t value;  // where the bar stands after
  } cases[] = {{uint32_t(BarToTick(60)), 30}, {uint32_t(BarToTick(12)) + 1, 0}, {0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.end);
    // This sentinel must be replaced by kCounterPositionUnshown, which shows that the counters
    // were asked to redraw.
    gCounterShownPosition = 1234;
    SetSongEndTick(c.end);
    // The maximum is the end rounded up to whole bars, or 0 when there is no end.
    int16_t bars = c.end ? int16_t(TickToBarRoundedUp(int32_t(c.end))) : 0;
    EXPECT_EQ(bars, GetControlMaximum(bar));
    EXPECT_EQ(c.value ? c.value : bars, GetControlValue(bar));
    EXPECT_EQ(c.end > 0 && IsWindowActive(gTrackWindowRecord.window), bool(IsControlActive(bar)));
    EXPECT_EQ(kCounterPositionUnshown, gCounterShownPosition);
  }
  // The hooks that InstallRedrawHooks set are replaced with a default RedrawHooks, so they do not
  // outlive the test.
  gRedrawHooks = RedrawHooks{};
}

}  // namespace
}  // namespace fields_test
