// The track window lists the current song's tracks, one row each, from its scroll position.
#include <vector>

#include "editors/track_window_clicks.h"
#include "editors/track_window_drawing.h"
#include "editors/tracklist/track_list_keys.h"
#include "platform/controls/controls.h"
#include "platform/events/apple_events.h"
#include "platform/memory/byte_order.h"
#include "platform/windows/windows.h"
#include "application/app/app_events.h"
#include "application/app/window_help_tags.h"
#include "application/app/shutdown.h"
#include "application/app/startup.h"
#include "platform/quickdraw/colors.h"
#include "platform/quickdraw/ports.h"
#include "platform/resources/resource_manager.h"
#include "toolkit/drawing/drawing_ports.h"
#include "toolkit/drawing/row_metrics.h"
#include "toolkit/drawing/scratch_rect.h"
#include "toolkit/windows/app_windows.h"
#include "toolkit/windows/context_help.h"
#include "toolkit/windows/window_scroll_bars.h"
#include "toolkit/windows/window_sizing.h"
#include "song/events/event_index.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/model/songs.h"
#include "song/model/track_selection.h"
#include "song/model/utility_track_access.h"
#include "tests/platform/controls/ui_test_support.h"
#include "tests/shell/app/app_fixture.h"

namespace app_test {
namespace {

// The tag the track window's help-tag procedure gives at a local point: its title and text
// from their string list; false when it gives none.
bool TrackWindowTag(Point local, Str255 title, Str255 text) {
  WindowRef window = GetAppWindowRef(GetWindowForKind(kTrackWindowKind));
  QDLocalToGlobalPoint(GetWindowPort(window), &local);
  HMHelpContentRec tag{};
  SInt16 provided = kHMContentNotProvided;
  if (ProvideWindowHelpTag(local, window, kHMSupplyContent, &provided, &tag) != noErr) return false;
  if (provided != kHMContentProvided) return false;
  const HMStringResType& t = tag.content[kHMMinimumContentIndex].u.tagStringRes;
  const HMStringResType& x = tag.content[kHMMaximumContentIndex].u.tagStringRes;
  GetIndString(title, t.hmmResID, t.hmmIndex);
  GetIndString(text, x.hmmResID, x.hmmIndex);
  return true;
}

using TrackWindowTest = AppTest;

// The pixels apart from the list's background (its bottom left corner, below the rows) of
// each row band of the cells left of the name, then of the same columns below the last band
// that holds a track (the lines between the columns lie further right).
struct RowInk {
  std::vector<int> bands;
  int below = 0;
};

RowInk ReadRowInk(int32_t rows) {
  AppWindow* record = GetWindowForKind(kTrackWindowKind);
  WindowRef window = GetAppWindowRef(record);
  LoadAppWindowContentRect(record);
  Rect content = gScratchRect;
  int16_t top = int16_t(content.top + kTrackListTop);
  const uint32_t background = ui_test::PortPixel(window, Point{int16_t(content.bottom - 1), content.left});
  RowInk ink;
  for (int32_t i = 0; i < rows; ++i) {
    Rect band{int16_t(top + i * gTrackRowHeight), content.left, int16_t(top + (i + 1) * gTrackRowHeight),
              gTrackColumnWidth};
    ink.bands.push_back(ui_test::CountInk(window, band, background));
  }
  Rect rest{int16_t(top + rows * gTrackRowHeight), content.left, content.bottom, gTrackColumnWidth};
  ink.below = ui_test::CountInk(window, rest, background);
  return ink;
}

// The file is opened, then the program quits its event loop (the windows stay).
void PostOpenThenQuit(const char* fixture) {
  ASSERT_EQ(noErr, PostOpenDocumentsEventForPaths({zarin_test::FixturePath(fixture)}));
  PostQuitAppleEvent();
}

TEST_F(TrackWindowTest, OpeningAMidiFileRedrawsOneRowPerTrack) {
  StartUpApplication(40);
  AppWindow* record = GetWindowForKind(kTrackWindowKind);
  ASSERT_TRUE(IsAppWindowVisible(record));
  PostOpenThenQuit("smf/tempo_track_notes.mid");
  ASSERT_TRUE(RunUntilQuit());
  ASSERT_EQ(2, GetSongTrackCount());
  // Drawn by the update the open asked for, without forcing one here.
  RowInk ink = ReadRowInk(2);
  EXPECT_GT(ink.bands[0], 0);
  EXPECT_GT(ink.bands[1], 0);
  EXPECT_EQ(0, ink.below);
  QuitApplication(0);
}

TEST_F(TrackWindowTest, RowsFollowTheScrollValueAndTheRowHeight) {
  StartUpApplication(40);
  PostOpenThenQuit("smf/tempo_track_notes.mid");
  ASSERT_TRUE(RunUntilQuit());
  ASSERT_EQ(2, GetSongTrackCount());
  AppWindow* record = GetWindowForKind(kTrackWindowKind);
  WindowRef window = GetAppWindowRef(record);

  // The window's own scroll bar, made at start-up.
  ASSERT_EQ(record->vScrollBar, gTrackVScroll);
  SetWindowScrollValue(record, gTrackVScroll, false, 1);
  ASSERT_EQ(1, GetTrackWindowVScroll());
  DrawWindowContent(window, kTrackWindowKind);
  RowInk scrolled = ReadRowInk(1);
  EXPECT_GT(scrolled.bands[0], 0);
  EXPECT_EQ(0, scrolled.below);
  // Scrolled past every track: the list is blank.
  SetWindowScrollValue(record, gTrackVScroll, false, 2);
  ASSERT_EQ(2, GetTrackWindowVScroll());
  DrawWindowContent(window, kTrackWindowKind);
  EXPECT_EQ(0, ReadRowInk(0).below);

  SetWindowScrollValue(record, gTrackVScroll, false, 0);
  ChangeTrackRowHeight(14);  // rows of 14 or less show blocks, drawn from the event indexes
  auto countIndexes = [] {
    int32_t n = 0;
    for (Handle index : gEventIndexes) n += index ? 1 : 0;
    return n;
  };
  for (int32_t i = 0; i < GetSongTrackCount(); ++i) {
    SetCurrentTrackIndex(i);
    GetTrackEventIndex();
  }
  ASSERT_EQ(2, countIndexes());
  ChangeTrackRowHeight(int16_t(gTrackRowHeight * 2));
  EXPECT_EQ(0, countIndexes()) << "the indexes of the old rows go; each is built again when drawn";
  DrawWindowContent(window, kTrackWindowKind);
  RowInk tall = ReadRowInk(2);
  EXPECT_GT(tall.bands[0], 0);
  EXPECT_GT(tall.bands[1], 0);
  EXPECT_EQ(0, tall.below);
  QuitApplication(0);
}

// Each row draws its own switches and its name: a muted track's mute box is filled, an armed
// one's record box, and only a selected track's name stands in the selection colour.
TEST_F(TrackWindowTest, RowsShowTheirSwitchesAndTheSelectedNameInTheSelectionColour) {
  StartUpApplication(40);
  PostOpenThenQuit("smf/tempo_track_notes.mid");
  ASSERT_TRUE(RunUntilQuit());
  ASSERT_EQ(2, GetSongTrackCount());
  AppWindow* record = GetWindowForKind(kTrackWindowKind);
  WindowRef window = GetAppWindowRef(record);
  SetWindowScrollValue(record, gTrackVScroll, false, 0);
  for (int32_t i = 0; i < 2; ++i) {
    GetTrackEntryAt(i)[kTrackFlags] &= uint8_t(~(kTrackFlagMute | kTrackFlagSolo));
    GetTrackEntryAt(i)[kTrackModeFlags] &= uint8_t(~kTrackModeArmed);
  }
  GetTrackEntryAt(1)[kTrackFlags] |= kTrackFlagMute;
  GetTrackEntryAt(0)[kTrackModeFlags] |= kTrackModeArmed;
  SetCurrentTrackIndex(1);
  SelectCurrentTrackOnly(false);
  RGBColor hilite{0x2000, 0x4000, 0xC000};
  LMSetHiliteRGB(&hilite);
  DrawWindowContent(window, kTrackWindowKind);
  EXPECT_EQ(1, GetCurrentTrackIndex()) << "drawing the rows leaves the current track as it was";
  EXPECT_EQ(GetTrackEntryAt(1), gCurrentTrack);

  LoadAppWindowContentRect(record);
  const uint32_t background = ui_test::PortPixel(window, Point{int16_t(kTrackListTop + 3 * gTrackRowHeight), 1});
  auto row = [](int32_t i, int16_t left, int16_t right) {
    int16_t top = int16_t(kTrackListTop + i * gTrackRowHeight);
    return Rect{int16_t(top + 1), left, int16_t(top + gTrackRowHeight - 1), right};
  };
  auto ink = [&](const Rect& r) { return ui_test::CountInk(window, r, background); };
  const Rect record0 = row(0, 20, 29), record1 = row(1, 20, 29), mute0 = row(0, 32, 41), mute1 = row(1, 32, 41);
  // The same letter in both boxes: a filled box shows its area less the letter, an empty one
  // the letter and its frame.
  EXPECT_GT(ink(mute1), ink(mute0) + 20) << "the muted track's box is filled";
  EXPECT_GT(ink(record0), ink(record1) + 20) << "the armed track's box is filled";
  const uint32_t selection = PixelFromRGB(hilite) & 0xFFFFFF;
  EXPECT_GT(ui_test::CountPortColor(window, row(1, 96, 170), selection), 100) << "the selected name";
  EXPECT_EQ(0, ui_test::CountPortColor(window, row(0, 96, 170), selection)) << "a name not selected";
  QuitApplication(0);
}

TEST_F(TrackWindowTest, AClickInARowMakesItsTrackCurrentAndRunsTheCell) {
  StartUpApplication(40);
  PostOpenThenQuit("smf/tempo_track_notes.mid");
  ASSERT_TRUE(RunUntilQuit());
  ASSERT_EQ(2, GetSongTrackCount());
  AppWindow* record = GetWindowForKind(kTrackWindowKind);
  SetPortWindowPort(GetAppWindowRef(record));
  SetCurrentTrackIndex(0);
  const uint8_t before = GetTrackEntryAt(1)[kTrackFlags];
  // The margin cell of the second row: the play switch of that track alone.
  Point margin{int16_t(kTrackListTop + gTrackRowHeight + gTrackRowHeight / 2), 60};
  EventRecord event{};
  event.what = mouseDown;
  ClickTrackWindow(record, margin, &event);
  EXPECT_EQ(1, GetCurrentTrackIndex());
  EXPECT_TRUE(IsTrackSlotSelected(GetTrackEntryAt(1)[kTrackNumber]));
  EXPECT_FALSE(IsTrackSlotSelected(GetTrackEntryAt(0)[kTrackNumber]));
  EXPECT_EQ(before ^ kTrackFlag40, GetTrackEntryAt(1)[kTrackFlags]);
  EXPECT_EQ(GetTrackEntryAt(0)[kTrackFlags] & kTrackFlag40, 0);
  // Below the last track nothing changes.
  Point below{int16_t(kTrackListTop + 5 * gTrackRowHeight), 60};
  ClickTrackWindow(record, below, &event);
  EXPECT_EQ(1, GetCurrentTrackIndex());
  EXPECT_EQ(before ^ kTrackFlag40, GetTrackEntryAt(1)[kTrackFlags]);
  // Every element names its help tag from the program's strings, through the window's
  // help-tag procedure.
  gHelpPrefs = kHelpPrefToggle;
  Str255 title, text;
  EXPECT_TRUE(TrackWindowTag(margin, title, text));
  EXPECT_EQ("Play", ui_test::FromPString(title));
  Point number{margin.v, 5};
  EXPECT_TRUE(TrackWindowTag(number, title, text));
  EXPECT_EQ("Number", ui_test::FromPString(title));
  EXPECT_GT(text[0], 0);
  EXPECT_FALSE(TrackWindowTag(below, title, text)) << "no tag below the last track";
  gHelpPrefs = 0;
  // The scroll codes: a row at a time, a page at a time, never past the bar's ends.
  const int16_t greatest = GetWindowScrollMaximum(record, gTrackVScroll, false);
  ASSERT_GE(greatest, 1);
  ScrollTrackListByPart(21);
  EXPECT_EQ(1, GetTrackWindowVScroll());
  ScrollTrackListByPart(20);
  ScrollTrackListByPart(20);
  EXPECT_EQ(0, GetTrackWindowVScroll());
  ScrollTrackListByPart(23);
  EXPECT_EQ(std::min<int16_t>(greatest, GetTrackWindowVisibleRows()), GetTrackWindowVScroll());
  ScrollTrackListByPart(22);
  EXPECT_EQ(0, GetTrackWindowVScroll());
  QuitApplication(0);
}

// A press at the local point of the track window followed by the scripted moves, handled as
// the content click hands it over.
void PressInTrackWindow(Point local, std::vector<ui_test::MouseScript::Step> moves) {
  AppWindow* record = GetWindowForKind(kTrackWindowKind);
  SetPortWindowPort(record->window);
  ui_test::PostMouse(kEventMouseDown, ui_test::Global(record->window, local));
  FlushEventQueue(GetMainEventQueue());
  ui_test::MouseScript script(record->window, moves);
  EventRecord event{};
  event.what = mouseDown;
  event.where = ui_test::Global(record->window, local);
  ClickTrackWindow(record, local, &event);
}

TEST_F(TrackWindowTest, DraggingTheNumberMovesTheTrackAndAnEdgeResizesItsColumn) {
  StartUpApplication(40);
  PostOpenThenQuit("smf/tempo_track_notes.mid");
  ASSERT_TRUE(RunUntilQuit());
  ASSERT_EQ(2, GetSongTrackCount());
  Str255 second;
  GetTrackNameText(GetTrackEntryAt(1), second);
  const uint8_t firstNumber = GetTrackEntryAt(0)[kTrackNumber];
  const int16_t h = 8;
  const int16_t row1 = int16_t(kTrackListTop + gTrackRowHeight + gTrackRowHeight / 2);
  const int16_t row0 = int16_t(kTrackListTop + gTrackRowHeight / 2);
  PressInTrackWindow(Point{row1, h}, {{kEventMouseDragged, {int16_t(row1 - 4), h}},
                                      {kEventMouseDragged, {row0, h}},
                                      {kEventMouseUp, {row0, h}}});
  Str255 moved;
  GetTrackNameText(GetTrackEntryAt(0), moved);
  EXPECT_EQ(ui_test::FromPString(second), ui_test::FromPString(moved));
  EXPECT_EQ(firstNumber, GetTrackEntryAt(0)[kTrackNumber]) << "the dragged track takes the row's number";
  EXPECT_EQ(0, GetCurrentTrackIndex());

  const uint16_t edge = ReadU16BE(gCurrentSong + kSongColumns + 2);  // column 1's right edge
  const int16_t v = 10;
  PressInTrackWindow(Point{v, int16_t(edge)}, {{kEventMouseDragged, {v, int16_t(edge - 10)}},
                                               {kEventMouseDragged, {v, int16_t(edge - 30)}},
                                               {kEventMouseUp, {v, int16_t(edge - 30)}}});
  EXPECT_EQ(edge - 30, ReadU16BE(gCurrentSong + kSongColumns + 2));
  QuitApplication(0);
}

}  // namespace
}  // namespace app_test
