// The editor pane table: its bound, selection, and the layout of the panes' scroll bars.
#include <cstring>
#include <vector>

#include "editors/panes/pane_headers.h"
#include "platform/quickdraw/quickdraw.h"
#include "platform/controls/controls.h"
#include "toolkit/drawing/row_metrics.h"
#include "toolkit/windows/app_windows.h"
#include "toolkit/windows/editor_panes.h"
#include "toolkit/windows/pane_table.h"
#include "toolkit/windows/window_sizing.h"
#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "song/model/song_bodies.h"
#include "song/model/song_context.h"
#include "song/model/song_database.h"
#include "song/model/song_layout.h"
#include "song/model/songs.h"
#include "song/model/track_selection.h"
#include "song/model/utility_track_access.h"
#include "song/undo/undo_copies.h"
#include "tests/shell/fields/fields_fixture.h"

namespace fields_test {
namespace {

class EditorPaneTest : public FieldsTest {
 protected:
  void SetUp() override {
    FieldsTest::SetUp();
    gPaneSlots = PaneSlotInfo();
    gStandardLineHeight = 12;
    gTrackRowHeight = 16;
    gPaneTopMargin = 40;
    CreatePlaceholderAppWindow(&slot_, &gMainEditorRecord, kMainEditorWindowKind, "Editor",
                               Rect{60, 20, 660, 820});
    ASSERT_NE(gMainEditorRecord.window, nullptr);
  }
  Rect BarBounds(int k) {
    Rect r{};
    GetControlBounds(gEditorPanes[k].scrollBar, &r);
    return r;
  }
  AppWindow* slot_ = nullptr;
};

TEST_F(EditorPaneTest, TheTableHoldsSixteenPanesAndRefusesMore) {
  for (int i = 0; i < kMaxEditorPanes; ++i) ASSERT_EQ(CreateEditorPane(int16_t(40 + i), false, uint8_t(i)), noErr);
  EXPECT_EQ(CreateEditorPane(100, true, 3), memFullErr);
  EXPECT_FALSE(AddEditorPane(gEditorPanes[0].scrollBar, 100, 3));
  EXPECT_EQ(gEditorPaneCount, kMaxEditorPanes);
  EXPECT_EQ(gCurrentPaneIndex, kMaxEditorPanes - 1);
  SetLastPaneBottom(500);  // the end marker lies behind the last pane
  EXPECT_EQ(gEditorPanes[kMaxEditorPanes].top, 500);
  EXPECT_EQ(GetPaneBottom(kMaxEditorPanes - 1), 500 - gStandardLineHeight - 4);
  EXPECT_EQ(gEditorPanes[kMaxEditorPanes - 1].track, kMaxEditorPanes - 1);
}

TEST_F(EditorPaneTest, SelectionIsClampedToThePanesThatExist) {
  SelectEditorPaneIndex(5);  // no panes: nothing happens
  EXPECT_EQ(gCurrentPaneIndex, 0);
  EXPECT_EQ(GetCurrentPaneTrack(), -1);
  for (int i = 0; i < 3; ++i) ASSERT_EQ(CreateEditorPane(int16_t(100 * (i + 1)), false, uint8_t(10 + i)), noErr);
  SelectEditorPaneIndex(20);
  EXPECT_EQ(gCurrentPaneIndex, 2);
  SelectEditorPaneIndex(-4);
  EXPECT_EQ(gCurrentPaneIndex, 0);
  SelectEditorPane(1);
  EXPECT_EQ(GetCurrentPaneTrack(), 11);
  EXPECT_EQ(gCurrentPaneTop, 200);
}

TEST_F(EditorPaneTest, PaneKindsChooseTheSlotAndViewMode) {
  ASSERT_EQ(CreateEditorPane(100, false, 0), noErr);
  gPaneSlots.masterSlot = 20;
  struct { int8_t kind; uint8_t mode; bool master; int16_t slot, viewMode; } cases[] = {
      {1, 3, true, 0, kSpecialViewMode},
      {2, 3, true, int16_t(gPaneSlots.masterSlot + 1), kMasterViewMode},
      {7, 4, true, 2, 4},
      {int8_t(gPaneSlots.masterSlot + 1 + 5), 4, false, int16_t(gPaneSlots.masterSlot + 1), kMasterViewMode},
      {0, 6, true, 0, 6},
  };
  for (auto c : cases) {
    gEditorPanes[0].kind = c.kind;
    gEditorPanes[0].viewMode = c.mode;
    gPaneSlots.masterChainPresent = c.master;
    SelectEditorPaneIndex(0);
    EXPECT_EQ(gCurrentPaneSlot, c.slot) << int(c.kind);
    EXPECT_EQ(gCurrentViewMode, c.viewMode) << int(c.kind);
  }
}

TEST_F(EditorPaneTest, LayoutPlacesScrollBarsAndCutsHeightsOf46And47) {
  for (int i = 0; i < 3; ++i) ASSERT_EQ(CreateEditorPane(int16_t(100), false, uint8_t(i)), noErr);
  struct { int gap, height; } cases[] = {{46, 45}, {47, 45}, {48, 48}, {45, 45}, {60, 60}};
  for (auto c : cases) {
    gEditorPanes[1].top = 200;
    gEditorPanes[2].top = uint16_t(200 + c.gap);
    LayoutEditorPanes();
    Rect bar = BarBounds(1);
    EXPECT_EQ(bar.bottom - bar.top, c.height) << c.gap;
    EXPECT_EQ(bar.right - bar.left, kPaneScrollBarWidth);
    EXPECT_TRUE(IsControlVisible(gEditorPanes[1].scrollBar));
  }
  gEditorPanes[1].flags |= kPaneHidden;
  LayoutEditorPanes();
  EXPECT_FALSE(IsControlVisible(gEditorPanes[1].scrollBar));
  // The last pane reaches the bottom limit.
  Rect window{};
  GetWindowPortBounds(gMainEditorRecord.window, &window);
  EXPECT_EQ(BarBounds(2).bottom, window.bottom - 15);
}

TEST_F(EditorPaneTest, AWindowTallerThanThePanesNeedIsShrunk) {
  gTrackRowHeight = 16;
  ASSERT_EQ(CreateEditorPane(100, false, 0), noErr);
  int32_t wanted = GetEditorLayoutHeight();
  EXPECT_EQ(wanted, 16 * 1 * 11 + gPaneTopMargin + 19);
  EnsureEditorFitsPanes();
  Rect r{};
  GetWindowPortBounds(gMainEditorRecord.window, &r);
  EXPECT_EQ(r.bottom - r.top, wanted);
  EXPECT_EQ(r.right - r.left, 800);
  gTrackRowHeight = 100;  // a window shorter than the layout keeps its size
  EnsureEditorFitsPanes();
  GetWindowPortBounds(gMainEditorRecord.window, &r);
  EXPECT_EQ(r.bottom - r.top, wanted);
}

TEST_F(EditorPaneTest, APaneScrollsToItsTracksCentreRowAndTakesItsViewOrigin) {
  ResetSongDatabase();
  SelectTrackNumber(0);
  ASSERT_TRUE(HasValidCurrentTrack());
  ASSERT_EQ(CreateEditorPane(100, false, 0), noErr);
  ControlRef bar = gEditorPanes[0].scrollBar;
  SetControlMaximum(bar, 120);
  struct { uint8_t centre; uint8_t songMode; int16_t value; } cases[] = {
      {40, 0, 40}, {255, 0, 60}, {128, 0, 60}, {127, 0, 120},  // above the range: clamped by the bar
      {127, 1, 7},  // song mode 1: a row past the maximum leaves the bar where it was
  };
  for (auto c : cases) {
    SetControlValue(bar, 7);
    gCurrentTrack[kTrackScrollByte] = c.centre;
    SongHeaderView(gCurrentSong).SetSongMode(c.songMode);
    ScrollPaneToTrackCentre();
    EXPECT_EQ(GetControlValue(bar), c.value) << int(c.centre) << " mode " << int(c.songMode);
  }
  SongHeaderView(gCurrentSong).SetSongMode(0);
  SetControlValue(bar, 24);
  gOctaveHeight = 38;
  UpdatePaneViewOrigin();
  EXPECT_EQ(gPaneNoteOffset, 24 * 38 / 12);
  EXPECT_EQ(gPaneViewOrigin, gEditorPanes[0].top - gPaneNoteOffset);
  EXPECT_EQ(gPaneViewBottom, gPaneViewOrigin + 38);
}

TEST_F(EditorPaneTest, DraggingADividerMovesThePaneButNotAboveThePreviousOne) {
  for (int i = 0; i < 2; ++i) ASSERT_EQ(CreateEditorPane(100, false, uint8_t(i)), noErr);
  gEditorPanes[1].top = 300;
  LayoutEditorPanes();
  ASSERT_EQ(gEditorPanes[1].top, 300);
  EXPECT_FALSE(DragPaneDivider(0, Point{290, 200}));  // the first pane has no divider above it
  GrafPtr saved = nullptr;
  GetPort(&saved);
  SetPortWindowPort(gMainEditorRecord.window);
  Point start{290, 200};  // inside the second pane's header strip
  Point global = start;
  LocalToGlobal(&global);
  SetPort(saved);
  // Down 40; not at all; up to the window's top, held at the first pane's divider; released
  // outside the window.
  struct { int dv; int top; bool moved; } cases[] = {
      {40, 340, true}, {0, 340, false}, {-325, 56 + 10, true}, {-500, 66, false}};
  for (auto c : cases) {
    int before = gEditorPanes[1].top;
    Point from{SInt16(before - 10), 200};
    Point g{SInt16(global.v + (before - 10 - start.v)), global.h};
    PressAt(g);
    RunScript({Move(At(g.v + c.dv / 2, g.h)), Move(At(g.v + c.dv, g.h)), Hold(2), Up(At(g.v + c.dv, g.h))});
    SetPortWindowPort(gMainEditorRecord.window);
    EXPECT_EQ(DragPaneDivider(1, from), c.moved) << c.dv;
    SetPort(saved);
    EXPECT_EQ(gEditorPanes[1].top, c.top) << c.dv;
    EXPECT_GE(gEditorPanes[1].top, gEditorPanes[0].top) << c.dv;
  }
}

// A new song's stored pane table: the live panes are copied into it first (a table of any
// size becomes one of 16 records), then its first record is cleared to one pane showing the
// current lane; the live first pane shows that lane too.
TEST_F(EditorPaneTest, ResettingTheSongPaneTableKeepsOnePaneOnTheCurrentLane) {
  ResetSongDatabase();
  ASSERT_NE(gCurrentSong, nullptr);
  ASSERT_EQ(CreateEditorPane(100, false, 0), noErr);
  ASSERT_EQ(CreateEditorPane(300, false, 5), noErr);
  gEditorPanes[0].display = 3;
  gEditorPanes[0].lane = 2;
  gCurrentLaneNumber = 7;
  Handle kept = SongHeaderView(gCurrentSong).WindowTable();
  for (Size size : {Size(kSongPaneTableSize), Size(kPaneSize), Size(kPaneSize - 1)}) {
    Handle table = NewHandle(size);
    std::memset(HandleData(table), 0xAB, size_t(size));
    SongHeaderView(gCurrentSong).SetWindowTable(table);
    ResetSongPaneTable();
    ASSERT_EQ(kSongPaneTableSize, GetHandleSize(table)) << size;
    const uint8_t* p = reinterpret_cast<const uint8_t*>(HandleData(table));
    for (int32_t i = 0; i < kPaneSize; ++i)
      ASSERT_EQ(p[i], i == kStoredPaneCountByte ? 1 : i == kStoredPaneLane + 1 ? 7 : 0) << "byte " << i << ", " << size;
    EXPECT_EQ(5, p[kPaneSize + kStoredPaneTrack]) << "the second pane as it lives, " << size;
    EXPECT_EQ(300, ReadU16BE(p + kPaneSize + kStoredPaneTop)) << size;
    SongHeaderView(gCurrentSong).SetWindowTable(kept);
    DisposeHandle(table);
  }
  EXPECT_EQ(gEditorPanes[0].lane, 7);
  EXPECT_EQ(gEditorPanes[0].display, 255);
  gCurrentLaneNumber = 0;
}

// The panes a song keeps: saved into its table, then applied over other live panes, they come
// back with their tracks, view modes, kinds, lanes, flags and rising tops, the stored pane
// selected; a stored pane whose track is not selected gives way to the first whose track is;
// tops that do not rise are spread over the window; a damaged table changes nothing.
TEST_F(EditorPaneTest, TheSongsPaneTableKeepsThePanesAndGivesThemBack) {
  ResetSongDatabase();
  ASSERT_NE(gCurrentSong, nullptr);
  ASSERT_EQ(noErr, CreateSongTracks(8, 1));
  struct Pane {
    uint16_t top;
    uint8_t track, viewMode;
    int8_t kind;
    int16_t lane;
  } panes[] = {{100, 2, 0, 0, 3}, {230, 5, 4, 0, 74}, {390, 7, 16, 0, -1}};
  for (const Pane& p : panes) ASSERT_EQ(noErr, CreateEditorPane(int16_t(p.top), false, p.track));
  for (int k = 0; k < 3; ++k) {
    gEditorPanes[k].viewMode = panes[k].viewMode;
    gEditorPanes[k].kind = panes[k].kind;
    gEditorPanes[k].lane = panes[k].lane;
  }
  gEditorPanes[1].flags = kPaneHidden;
  SetLastPaneBottom(560);
  SelectTrackSlotRange(0, 7);
  SelectEditorPane(1);
  ASSERT_EQ(noErr, SaveWindowTable());
  Handle table = SongHeaderView(gCurrentSong).WindowTable();
  ASSERT_TRUE(table);
  std::vector<uint8_t> saved(reinterpret_cast<uint8_t*>(HandleData(table)),
                             reinterpret_cast<uint8_t*>(HandleData(table)) + GetHandleSize(table));
  ASSERT_EQ(size_t(kSongPaneTableSize), saved.size());
  EXPECT_EQ(3, saved[kStoredPaneTableByte]) << "the count";
  EXPECT_EQ(1, saved[kPaneSize + kStoredPaneTableByte]) << "the selected pane";
  EXPECT_EQ(255, saved[kStoredPaneOldLane]) << "no lane where older tables kept theirs";

  auto expectPanes = [&](const char* what, bool tops) {
    ASSERT_EQ(3, gEditorPaneCount) << what;
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(panes[k].track, gEditorPanes[k].track) << what << " " << k;
      EXPECT_EQ(panes[k].viewMode, gEditorPanes[k].viewMode) << what << " " << k;
      EXPECT_EQ(panes[k].lane, gEditorPanes[k].lane) << what << " " << k;
      EXPECT_NE(nullptr, gEditorPanes[k].scrollBar) << what << " " << k;
      if (tops && k > 0) { EXPECT_EQ(panes[k].top, gEditorPanes[k].top) << what << " " << k; }
      if (k > 0) { EXPECT_GT(gEditorPanes[k].top, gEditorPanes[k - 1].top) << what << " " << k; }
    }
    EXPECT_EQ(kPaneHidden, gEditorPanes[1].flags) << what;
  };
  // Other live panes: one pane, then four.
  for (int32_t others : {1, 4}) {
    ClearEditorPanes();
    for (int32_t k = 0; k < others; ++k) ASSERT_EQ(noErr, CreateEditorPane(int16_t(100 + 50 * k), false, 0));
    ASSERT_TRUE(ApplySongPaneTable()) << others;
    expectPanes(others == 1 ? "over one pane" : "over four panes", true);
    EXPECT_EQ(1, gCurrentPaneIndex) << others;
  }
  // The stored pane's track not selected: the first pane whose track is.
  SelectTrackSlotRange(7, 7);
  ASSERT_TRUE(ApplyPaneTable(saved.data(), Size(saved.size()), true));
  EXPECT_EQ(2, gCurrentPaneIndex);
  SelectTrackSlotRange(0, 7);
  // Tops that do not rise are spread.
  std::vector<uint8_t> flat = saved;
  WriteU16BE(&flat[kPaneSize + kStoredPaneTop], 20);
  ASSERT_TRUE(ApplyPaneTable(flat.data(), Size(flat.size()), true));
  expectPanes("spread", false);
  // Damaged: nothing changes.
  const std::vector<uint8_t> live = [] {
    std::vector<uint8_t> t(kSongPaneTableSize);
    WriteLivePaneTable(t.data());
    return t;
  }();
  struct Damage {
    int32_t at;
    uint8_t value;
  } damages[] = {{kStoredPaneTableByte, 0}, {kStoredPaneTableByte, 17}, {kPaneSize + kStoredPaneTrack, 48},
                 {2 * kPaneSize + kStoredPaneViewMode, 17}};
  for (const Damage& d : damages) {
    std::vector<uint8_t> bad = saved;
    bad[size_t(d.at)] = d.value;
    EXPECT_FALSE(ApplyPaneTable(bad.data(), Size(bad.size()), true)) << d.at;
    std::vector<uint8_t> now(kSongPaneTableSize);
    WriteLivePaneTable(now.data());
    EXPECT_EQ(live, now) << d.at;
  }
  EXPECT_FALSE(ApplyPaneTable(saved.data(), Size(saved.size() - 1), true)) << "short";
}

// An undo step's copy of the current song takes the editor's live panes: they go into the
// song's window table first, and the copy keeps that table.
TEST_F(EditorPaneTest, AnUndoStepsCopyOfTheSongTakesTheLivePanes) {
  ResetSongDatabase();
  ASSERT_EQ(noErr, CreateSongTracks(4, 1));
  ASSERT_EQ(noErr, CreateEditorPane(100, false, 2));
  ASSERT_EQ(noErr, CreateEditorPane(300, false, 3));
  InstallPaneTableHooks();
  Handle copy = NewHandleClear(kSnapshotSongSize);
  ASSERT_TRUE(copy);
  SongCopyContext context;
  context.source = gCurrentSongHandle;
  CopySongIntoUndo(&context, gCurrentSongHandle, copy);
  EXPECT_EQ(0, context.failure);
  for (Handle song : {gCurrentSongHandle, copy}) {
    Handle table = SongHeaderView(reinterpret_cast<uint8_t*>(HandleData(song))).WindowTable();
    ASSERT_TRUE(table && IsValidHandle(table)) << (song == copy ? "the copy" : "the song");
    ASSERT_EQ(Size(kSongPaneTableSize), GetHandleSize(table));
    EXPECT_EQ(2, reinterpret_cast<uint8_t*>(HandleData(table))[kStoredPaneTableByte]) << "the live panes' count";
  }
  EXPECT_NE(SongHeaderView(reinterpret_cast<uint8_t*>(HandleData(copy))).WindowTable(),
            SongHeaderView(gCurrentSong).WindowTable()) << "the copy has a table of its own";
  DisposeSnapshotSong(&copy);
}

}  // namespace
}  // namespace fields_test
