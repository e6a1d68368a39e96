// The track overview's parts that need a song: the bar the follow scrolls to, the miniature's
// pitch range and note places on a real file's tracks, the event colours, the selection
// outline's turning pattern, the rows a drag picks (with Command toggling the way the first row
// went), a strip at its edges and without memory for its index, and scrolling.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "editors/note_drawing/note_boxes.h"
#include "platform/resources/resource_files.h"
#include "platform/resources/resource_manager.h"
#include "editors/tracklist/track_overview_buttons.h"
#include "editors/tracklist/track_overview_clicks.h"
#include "editors/tracklist/track_overview_follow.h"
#include "editors/tracklist/track_overview_geometry.h"
#include "editors/tracklist/track_overview_scroll.h"
#include "editors/track_window_drawing.h"
#include "editors/transport_keys.h"
#include "platform/controls/controls.h"
#include "platform/events/key_codes.h"
#include "platform/events/classic_events.h"
#include "platform/events/host_input.h"
#include "platform/quickdraw/colors.h"
#include "platform/quickdraw/ports.h"
#include "platform/windows/windows.h"
#include "toolkit/drawing/row_metrics.h"
#include "toolkit/drawing/screen_bounds.h"
#include "toolkit/windows/app_windows.h"
#include "toolkit/windows/window_scroll_bars.h"
#include "toolkit/windows/window_sizing.h"
#include "editors/tracklist/track_overview_selection.h"
#include "editors/tracklist/track_overview_strips.h"
#include "base/app_state.h"
#include "media/track_audio/track_audio.h"
#include "platform/memory/memory.h"
#include "song/conductor/conductor_map.h"
#include "song/conductor/sample_position.h"
#include "song/events/event_index.h"
#include "tests/scoped_restore.h"
#include "song/events/event_lists.h"
#include "song/events/miniature_summary.h"
#include "song/events/seq_event.h"
#include "song/events/time_selection.h"
#include "song/model/audio_region.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/model/songs.h"
#include "song/model/track_edit_brackets.h"
#include "song/model/track_selection.h"
#include "song/model/utility_track_access.h"
#include "song/prefs/window_layout.h"
#include "tests/editing/round_trips/edit_song_fixture.h"

namespace {

OverviewFrame Frame(int16_t shift, int32_t leftTick) {
  OverviewFrame f;
  f.originX = 400;
  f.right = 1000;
  f.rowTop = 31;
  f.rowHeight = 16;
  f.shift = shift;
  f.leftTick = leftTick;
  f.bottom = 600;
  return f;
}

class TrackOverview : public edit_test::EditSongTest {
 protected:
  void TearDown() override {
    gOverviewSnapMode = kOverviewSnapBar;
    edit_test::EditSongTest::TearDown();
  }
};

TEST_F(TrackOverview, TheFollowCentresAPositionOutsideTheVisibleBars) {
  MakeSong(1, 96, 4, 4);  // bars of 384 ticks
  // 585 pixels at shift 4: 9360 ticks, about 24 bars in view from bar 1.
  const OverviewFrame f = Frame(4, 1);
  EXPECT_EQ(1, OverviewFollowLeftTick(2000, f)) << "in view: unchanged";
  const int32_t bars = TickToBar(OverviewRightTick(f)) - TickToBar(1);
  const int32_t far = BarToTick(100) + 10;
  EXPECT_EQ(BarToTick(100 - bars / 2), OverviewFollowLeftTick(far, f));
  const OverviewFrame later = Frame(4, BarToTick(50));
  EXPECT_EQ(1, OverviewFollowLeftTick(BarToTick(3), later)) << "never before the song's first bar";
}

TEST_F(TrackOverview, MiniatureNotesStandByPitchBetweenTheTracksLowestAndHighest) {
  MakeSong(1, 96, 4, 4);
  UseTrack(0);
  SetTrackEvents({{10, 0x90, 40, 96}, {200, 0xB0, 7, 0}, {300, 0x90, 70, 48}, {400, 0x90, 55, 10}});
  int32_t low = 0, high = 0;
  GetTrackPitchRange(&low, &high);
  EXPECT_EQ(40, low);
  EXPECT_EQ(70, high);
  const Rect strip{100, 400, 140, 900};  // 40 high: bars of (40 - 3) / 16 = 2 pixels
  const Rect top = OverviewNoteRect(strip, 70, low, high, 410, 420, false);
  const Rect bottom = OverviewNoteRect(strip, 40, low, high, 410, 420, false);
  const Rect middle = OverviewNoteRect(strip, 55, low, high, 410, 411, false);
  EXPECT_EQ(100, top.top);
  EXPECT_EQ(2, top.bottom - top.top);
  EXPECT_EQ(140, bottom.bottom) << "the lowest note sits on the strip's bottom";
  EXPECT_NEAR(119, middle.top, 1);
  EXPECT_EQ(1, OverviewNoteRect(strip, 55, low, high, 410, 410, false).right - 410) << "at least a pixel";
  EXPECT_EQ(411, OverviewNoteRect(strip, 55, low, high, 410, 460, true).right) << "a drum map's notes are ticks";

  SetTrackEvents({{10, 0xB0, 7, 0}});
  GetTrackPitchRange(&low, &high);
  EXPECT_EQ(1, high - low) << "a track without notes still has a range";
}

TEST_F(TrackOverview, RealTracksPitchRangesHoldEveryNote) {
  const auto files = edit_test::MusicFiles();
  if (files.empty()) GTEST_SKIP() << "planetblupi-music-midi is not installed";
  ASSERT_EQ(noErr, ImportFile(files.front()));
  for (int32_t i = 0; i < TrackCount(); ++i) {
    UseTrack(i);
    int32_t low = 0, high = 0;
    GetTrackPitchRange(&low, &high);
    int32_t notes = 0;
    for (const edit_test::Event& e : TrackEvents()) {
      if ((e.status & 0xF0) != 0x90) continue;
      ++notes;
      EXPECT_GE(e.data1, low);
      EXPECT_LE(e.data1, high);
    }
    if (notes == 0) { EXPECT_EQ(1, high - low); }
  }
}

TEST(TrackOverviewColours, EventsTakeTheirKindsChannelColour) {
  struct Case {
    uint8_t status;
    int16_t colour;
  } cases[] = {{0x93, 0}, {0x40, 1}, {0x50, 2}, {0xA0, 7}, {0xB5, 4}, {0xC0, 3}, {0xD0, 6}, {0xEF, 5}, {0xF0, 0}};
  for (const Case& c : cases) EXPECT_EQ(c.colour, OverviewEventColourIndex(c.status)) << std::hex << int(c.status);
  EXPECT_EQ(0xFFFF, OverviewClassColor(0).red);
  EXPECT_EQ(0x6000, OverviewClassColor(0).green);
  EXPECT_EQ(OverviewClassColor(3).green, OverviewClassColor(9).green) << "an unknown class draws as others";
}

TEST(TrackOverviewOutline, ThePatternTurnsByOneByteAStep) {
  const Pattern p0 = OverviewOutlinePattern(0), p1 = OverviewOutlinePattern(1), p4 = OverviewOutlinePattern(4);
  const uint8_t bytes[4] = {0x7F, 0xDF, 0xF7, 0xFD};
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(bytes[i % 4], p0.pat[i]);
    EXPECT_EQ(bytes[(i + 1) % 4], p1.pat[i]);
    EXPECT_EQ(p0.pat[i], p4.pat[i]);
  }
}

TEST(TrackOverviewButtons, TheResolutionPopUpsItemsAndValues) {
  for (int32_t item = 1; item <= 8; ++item) {
    EXPECT_EQ(9 - item, OverviewResolutionForItem(item));
    EXPECT_EQ(item, OverviewItemForResolution(OverviewResolutionForItem(item)));
  }
}

TEST_F(TrackOverview, ADragPicksRowsAndCommandTogglesThemAsTheFirstWent) {
  MakeSong(6, 96, 4, 4);
  UseTrack(0);
  auto selected = [] {
    std::vector<int> rows;
    for (int32_t r = 0; r < 6; ++r)
      if (IsTrackSlotSelected(TrackEntryView(GetTrackEntryAt(r)).Number())) rows.push_back(r);
    return rows;
  };
  PickOverviewRows({4, false, true}, 1);
  EXPECT_EQ((std::vector<int>{1, 2, 3, 4}), selected()) << "from the anchor to the row under the mouse";
  PickOverviewRows({5, true, true}, 5);
  EXPECT_EQ((std::vector<int>{1, 2, 3, 4, 5}), selected()) << "Command adds a row that was not selected";
  PickOverviewRows({3, true, false}, 5);
  EXPECT_EQ((std::vector<int>{1, 2}), selected()) << "and takes away the rows passed over from a selected one";
  EXPECT_EQ(TrackEntryView(GetTrackEntryAt(1)).Number(), gTrackSelection[0]);
  EXPECT_EQ(TrackEntryView(GetTrackEntryAt(2)).Number(), gTrackSelection[1]);
}

// A press on an audio track selects the region under it, by its bounds in samples; between
// regions' ends, beyond the last one or on a track without audio nothing is taken.
TEST_F(TrackOverview, APressOnAnAudioTrackSelectsTheRegionUnderIt) {
  MakeSong(2, 96, 4, 4);
  UseTrack(1);
  EXPECT_FALSE(SelectAudioRegionAt(200)) << "no audio";
  ASSERT_EQ(noErr, AllocTrackAudio(gCurrentTrack + kTrackRegionList));
  Handle record(ReadU32BE(gCurrentTrack + kTrackRegionList));
  const float rate = 44100.0f;
  ViewTrackAudio(record).SetSampleRate(rate);
  Handle regions = NewHandleClear(2 * kRegionSize);
  SetRegionLength(reinterpret_cast<uint8_t*>(*regions), 30000);
  SetRegionLength(reinterpret_cast<uint8_t*>(*regions) + kRegionSize, 77777);
  ViewTrackAudio(record).SetRegions(regions);
  auto tickAtSample = [rate](int64_t sample) {
    int32_t tick = 1;
    while (TickToSamplePosition(tick, rate) < sample) ++tick;
    return tick;
  };
  struct Case {
    int64_t sample;
    bool taken;
    uint64_t start, end;
  } cases[] = {{0, true, 0, 30000}, {29000, true, 0, 30000}, {31000, true, 30000, 107777},
               {107000, true, 30000, 107777}, {108500, false, 0, 0}};
  for (const Case& c : cases) {
    SetTimeRange(5, 6);
    EXPECT_EQ(c.taken, SelectAudioRegionAt(tickAtSample(c.sample))) << "sample " << c.sample;
    if (!c.taken) {
      EXPECT_EQ(5u, gTimeSelection.start.tick) << "the selection stays";
      continue;
    }
    EXPECT_EQ(c.start, gTimeSelection.start.sample) << "sample " << c.sample;
    EXPECT_EQ(c.end, gTimeSelection.end.sample) << "sample " << c.sample;
  }
  DisposeTrackAudio(gCurrentTrack + kTrackRegionList);
}

// Where a dropped selection starts: the move in ticks, snapped, never before the song's start.
TEST_F(TrackOverview, ADroppedSelectionStartsWhereTheMoveSnapsIt) {
  MakeSong(1, 96, 6, 8);  // bars of 288 ticks
  const int32_t bar = BarToTick(4) - BarToTick(3);
  const int32_t bar3 = BarToTick(3);
  struct Case {
    uint8_t mode;
    uint32_t start;
    int64_t ticks;
    uint32_t want;
  } cases[] = {{kOverviewSnapNone, uint32_t(bar3), 77, uint32_t(bar3 + 77)},
               {kOverviewSnapNone, uint32_t(bar3), -int64_t(bar3) - 500, 1},
               {kOverviewSnapBar, uint32_t(bar3), bar * 6 / 10, uint32_t(bar3 + bar)},
               {kOverviewSnapBar, uint32_t(bar3), bar * 4 / 10, uint32_t(bar3)},
               {kOverviewSnapSecond, uint32_t(bar3), 96 + 50, uint32_t(bar3 + 96)},
               {kOverviewSnapNone, 0x7ffffff0u, 0x100, 0x7ffffffeu}};
  for (const Case& c : cases) {
    gOverviewSnapMode = c.mode;
    EXPECT_EQ(c.want, MovedSelectionStart(c.start, c.ticks)) << "mode " << int(c.mode) << " move " << c.ticks;
  }
}

// The mouse beyond the strips is where a drag scrolls: above and below the rows shown, left
// of the origin, right of the strips.
TEST(TrackOverviewAutoscroll, TheMouseBeyondTheStripsOnEachSide) {
  OverviewFrame f = Frame(3, 1);  // rows of 16 from 31: 35 whole rows above 600
  struct Case {
    int16_t h, v;
    bool beyond;
  } cases[] = {{500, 100, false}, {500, 30, true},  {500, 31 + 35 * 16, true}, {500, 31 + 35 * 16 - 1, false},
               {399, 100, true},  {400, 100, false}, {985, 100, false},        {986, 100, true}};
  for (const Case& c : cases) EXPECT_EQ(c.beyond, IsBeyondStrips(Point{c.v, c.h}, f)) << c.h << "," << c.v;
}

// The box behind a track's blocks: from 2 left of the origin to 1 past the song's length mark
// (held at the strips' edge), a pixel taller than the strip; none for a track without events,
// for rows of miniatures or without colour; the blocks stand 2 inside it with the frame, else 1.
TEST_F(TrackOverview, TheStripBoxRunsToTheLengthMark) {
  MakeSong(2, 96, 4, 4);
  const int16_t savedRows = gOverviewRowHeight;
  const uint16_t savedState = gAppState[0];
  gAppState[0] |= kAppWord0ColourDrawing;
  gOverviewRowHeight = 14;
  OverviewFrame f = Frame(3, 1);
  f.rowHeight = 14;
  UseTrack(0);
  SetTrackEvents({{10, 0x90, 60, 96}});
  struct Case {
    uint32_t endTick;
    int16_t right;
  } cases[] = {{801, int16_t(400 + 100 + 1)}, {1, 401}, {8001, int16_t(1000 - kOverviewScrollBarWidth + 1)}};
  for (const Case& c : cases) {
    SongHeaderView(gCurrentSong).SetEndTick(c.endTick);
    Rect box{};
    ASSERT_TRUE(GetOverviewStripBox(f, 47, &box)) << c.endTick;
    EXPECT_EQ(48, box.top);
    EXPECT_EQ(47 + 14 - 1, box.bottom);
    EXPECT_EQ(398, box.left);
    EXPECT_EQ(c.right, box.right) << "length mark at " << c.endTick;
  }
  Rect box{};
  UseTrack(1);
  EXPECT_FALSE(GetOverviewStripBox(f, 61, &box)) << "no events, no audio";
  UseTrack(0);
  gAppState[0] &= uint16_t(~kAppWord0ColourDrawing);
  EXPECT_FALSE(GetOverviewStripBox(f, 47, &box)) << "no colour";
  gAppState[0] |= kAppWord0ColourDrawing;
  gOverviewRowHeight = 16;
  EXPECT_FALSE(GetOverviewStripBox(f, 47, &box)) << "miniature rows";
  for (uint8_t options : {uint8_t(0), kOverviewStripErase, kOverviewStripFrame}) {
    gWindowLayout.trackOverview.stripOptions = options;
    EXPECT_EQ((options & kOverviewStripFrame) ? 2 : 1, OverviewBlockInset()) << int(options);
  }
  gWindowLayout.trackOverview = TrackOverviewSettings();
  gOverviewRowHeight = savedRows;
  gAppState[0] = savedState;
}

// A song of more rows than the index table holds: the rows past it show miniatures of their
// events in block rows too, never an index that ran out of memory.
TEST_F(TrackOverview, RowsPastTheIndexTableShowMiniatures) {
  MakeSong(1, 96, 4, 4);
  ASSERT_EQ(noErr, CreateSongTracks(kEventIndexSlots + 1, 1));
  const int16_t savedRows = gOverviewRowHeight;
  struct Case {
    int16_t rows;
    int32_t track;
    bool blocks;
  } cases[] = {{14, 0, true},   {14, kEventIndexSlots - 1, true}, {14, kEventIndexSlots, false},
               {14, kEventIndexSlots + 1, false}, {16, 0, false}, {16, kEventIndexSlots + 1, false}};
  for (const Case& c : cases) {
    gOverviewRowHeight = c.rows;
    SetCurrentTrackIndex(c.track);
    ASSERT_EQ(c.track, GetCurrentTrackIndex());
    EXPECT_EQ(c.blocks, OverviewStripShowsBlocks()) << "rows of " << c.rows << ", track " << c.track;
  }
  gOverviewRowHeight = savedRows;
}

// The miniature's summary of a track: a redraw starts its walk where the summary says and finds
// the same first event in view as a walk from the track's start, for notes that overlap far
// (a long one hides shorter ones behind it), controllers between them and ticks before, inside
// and beyond the track; its pitch range is the track's and follows a change of the list's size
// and an edit in place that ends with the track-edit bracket.
TEST_F(TrackOverview, TheMiniatureSummaryFindsWhatAWalkFromTheStartFinds) {
  MakeSong(1, 96, 4, 4);
  UseTrack(0);
  std::vector<edit_test::Event> events;
  for (uint32_t i = 0; i < 1500; ++i) {
    const uint16_t duration = i % 97 == 0 ? 4000 : uint16_t(5 + i % 11);
    events.push_back({1 + i * 7, 0x90, uint8_t(30 + (i * 5) % 61), duration});
    if (i % 3 == 0) events.push_back({1 + i * 7, 0xB0, 7, 0});
  }
  SetTrackEvents(events);
  auto endsAtOrAfter = [](const uint8_t* e, uint32_t tick) {
    uint32_t end = SeqEventTime(e);
    if (SeqEventKind(e) == kKindNote) end += GetNoteDuration(e);
    return SeqEventTime(e) >= tick || end >= tick;
  };
  auto firstFrom = [&](uint32_t at, uint32_t tick) {
    Handle list = GetCurrentTrackEventList();
    const uint8_t* data = reinterpret_cast<const uint8_t*>(HandleData(list));
    const uint32_t size = uint32_t(GetHandleSize(list));
    while (at + kShortEventSize <= size && SeqEventTime(data + at) != 0 && !endsAtOrAfter(data + at, tick))
      at += SeqEventLengthWithin(data + at, size - at);
    return at;
  };
  for (uint32_t tick : {1u, 2u, 700u, 3396u, 3397u, 4100u, 6790u, 9000u, 10494u, 10500u, 50000u}) {
    const uint32_t start = FindMiniatureStart(tick);
    EXPECT_LE(start, firstFrom(0, tick)) << "tick " << tick;
    EXPECT_EQ(firstFrom(0, tick), firstFrom(start, tick)) << "tick " << tick;
  }
  int32_t low = 0, high = 0;
  GetTrackPitchRange(&low, &high);
  EXPECT_EQ(30, low);
  EXPECT_EQ(90, high);

  SetTrackEvents({{10, 0x90, 50, 96}, {20, 0x90, 52, 96}});
  GetTrackPitchRange(&low, &high);
  EXPECT_EQ(50, low) << "a list of another size is summed up again";
  EXPECT_EQ(52, high);
  uint8_t* first = reinterpret_cast<uint8_t*>(HandleData(GetCurrentTrackEventList()));
  first[kEventData1] = 100;
  EndTrackEdit();
  GetTrackPitchRange(&low, &high);
  EXPECT_EQ(52, low) << "an edit in place, its bracket ended";
  EXPECT_EQ(100, high);
}

// The track window's pixels (content, scroll bars left out).
std::vector<uint32_t> TrackWindowPixels() {
  SetPortWindowPort(gTrackWindowRecord.window);
  Rect bounds;
  GetWindowPortBounds(gTrackWindowRecord.window, &bounds);
  std::vector<uint32_t> pixels;
  for (int16_t v = bounds.top; v < bounds.bottom - 16; ++v)
    for (int16_t h = bounds.left; h < bounds.right - 16; ++h) {
      RGBColor c;
      GetCPixel(h, v, &c);
      pixels.push_back(uint32_t(c.red >> 8) << 16 | uint32_t(c.green >> 8) << 8 | uint32_t(c.blue >> 8));
    }
  return pixels;
}

int32_t CountDiffering(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  int32_t n = 0;
  for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) n += a[i] != b[i];
  return n + int32_t(std::max(a.size(), b.size()) - std::min(a.size(), b.size()));
}

// The track window shown, 750 pixels wide, with its two bars (four rows, 100 bars), below
// the fixture's editor window so that no window covers a pixel of it.
bool MakeTrackWindow() {
  CreatePlaceholderAppWindow(GetWindowSlot(kTrackWindowKind), &gTrackWindowRecord, kTrackWindowKind, "Tracks",
                             Rect{400, 10, 560, 760});
  WindowRef window = gTrackWindowRecord.window;
  if (!window) return false;
  ShowWindow(window);
  const uint8_t untitled[] = {0};
  Rect vBounds{0, 734, 144, 750}, hBounds{144, 0, 160, 734};
  gTrackVScroll = gTrackWindowRecord.vScrollBar = NewControl(window, &vBounds, untitled, true, 0, 0, 4, scrollBarProc, 0);
  gTrackHScroll = gTrackWindowRecord.hScrollBar = NewControl(window, &hBounds, untitled, true, 0, 0, 100, scrollBarProc, 0);
  return gTrackVScroll && gTrackHScroll;
}

uint32_t PixelAt(int16_t h, int16_t v) {
  RGBColor c;
  GetCPixel(h, v, &c);
  return uint32_t(c.red >> 8) << 16 | uint32_t(c.green >> 8) << 8 | uint32_t(c.blue >> 8);
}

// The pixels of one colour in a row's strip, counted in its lines from top to bottom (end
// excluded); kDark counts the pixels darker than mid grey (text, however smoothed).
constexpr uint32_t kDark = 0xFF000000;
bool IsDark(uint32_t p) { return ((p >> 16) & 0xFF) < 0x80 && ((p >> 8) & 0xFF) < 0x80 && (p & 0xFF) < 0x80; }
int32_t CountInStrip(const OverviewFrame& f, int32_t row, int16_t from, int16_t to, uint32_t colour) {
  SetPortWindowPort(gTrackWindowRecord.window);
  const int16_t top = OverviewRowTop(row, f);
  int32_t n = 0;
  for (int16_t v = int16_t(top + from); v < top + to; ++v)
    for (int16_t h = f.originX; h < f.right - kOverviewScrollBarWidth; ++h)
      n += colour == kDark ? IsDark(PixelAt(h, v)) : PixelAt(h, v) == colour;
  return n;
}

// A strip at its edges: in block rows a block that begins left of the strips' origin is
// drawn from the origin on, and a track whose index cannot be made for want of memory shows
// the out-of-memory text instead of blocks; in miniature rows a track without notes shows its
// other events as ticks along the strip's bottom and nothing above.
TEST_F(TrackOverview, StripsAtTheirEdgesAndWithoutMemory) {
  SInt16 resources = -1;
  ASSERT_EQ(noErr, OpenAppResourceFile(ZARIN_TEST_APP_RESOURCES, &resources));  // the text's string list
  MakeSong(3, 96, 6, 8);
  const int16_t savedRows = gTrackRowHeight, savedShift = gOverviewZoomShift;
  const uint16_t savedState = gAppState[0];
  const int32_t savedDepth = gScreenDepthIndex;
  gAppState[0] |= kAppWord0ColourDrawing;
  gScreenDepthIndex = kColourScreenLevel;
  UseTrack(0);
  SetTrackEvents({{1, 0x90, 60, 3000}});
  UseTrack(1);
  SetTrackEvents({{50, 0x90, 62, 96}, {500, 0x90, 64, 96}});
  UseTrack(2);
  SetTrackEvents({{100, 0xB0, 7, 0}, {700, 0xB0, 10, 0}, {1300, 0xE0, 0, 0}});
  SetTimeRange(0, 0);
  SetTrackRowHeight(14);
  gOverviewZoomShift = 2;
  ASSERT_TRUE(MakeTrackWindow());
  gOverviewLeftTick = 1 + 40 * 4;
  SetControlValue(gTrackVScroll, 0);
  const OverviewRGB noteClass = OverviewClassColor(kIndexClassNote);
  const uint32_t noteBlock = uint32_t(noteClass.red >> 8) << 16 | uint32_t(noteClass.green >> 8) << 8 | (noteClass.blue >> 8);

  DisposeAllEventIndexes();
  UseTrack(0);
  ASSERT_TRUE(GetTrackEventIndex());
  Str255 message;
  GetIndString(message, 188, 2);  // the message's list read while memory lasted
  ASSERT_LT(0, message[0]);
  const uint64_t budget = GetMemoryBudget();
  SetMemoryBudget(GetMemoryInUse());  // no index can be made for the other rows
  DrawTrackWindow();
  SetMemoryBudget(budget);
  OverviewFrame f = GetOverviewFrame();
  SetPortWindowPort(gTrackWindowRecord.window);
  const int16_t inset = int16_t(OverviewBlockInset() + 1);
  EXPECT_EQ(noteBlock, PixelAt(f.originX, int16_t(OverviewRowTop(0, f) + inset))) << "the block begins at the origin";
  EXPECT_EQ(0, CountInStrip(f, 1, 0, 14, noteBlock)) << "no blocks without an index";
  EXPECT_LT(20, CountInStrip(f, 1, 0, 14, kDark)) << "the out-of-memory text";
  DrawTrackWindow();  // memory enough: blocks, and no text
  EXPECT_LT(0, CountInStrip(f, 1, 0, 14, noteBlock));
  EXPECT_EQ(0, CountInStrip(f, 1, 0, 14, kDark));

  SetTrackRowHeight(16);
  gOverviewLeftTick = 1;
  DrawTrackWindow();
  f = GetOverviewFrame();
  const RGBColor& c = gChannelColors[OverviewEventColourIndex(0xB0)];
  const uint32_t tickColour = uint32_t(c.red >> 8) << 16 | uint32_t(c.green >> 8) << 8 | (c.blue >> 8);
  EXPECT_EQ(2 * 2, CountInStrip(f, 2, 16 - 4, 16 - 2, tickColour)) << "two controllers, a tick of two pixels each";
  EXPECT_EQ(0, CountInStrip(f, 2, 0, 16 - 4, tickColour)) << "nothing above the bottom";
  CloseResFile(resources);
  gTrackRowHeight = savedRows;
  gOverviewZoomShift = savedShift;
  gAppState[0] = savedState;
  gScreenDepthIndex = savedDepth;
}

// Scrolling moves the pixels that stay and draws only what they uncover: the window then shows
// what a whole redraw at the new place shows, rows and columns, to and fro, a move past the
// area, and a left edge held at tick 1; the bars follow the first row and the left tick's bar.
TEST_F(TrackOverview, ScrollingShowsWhatAWholeRedrawShows) {
  MakeSong(6, 96, 6, 8);  // bars of 288 ticks
  const int16_t savedRows = gTrackRowHeight, savedShift = gOverviewZoomShift;
  const uint16_t savedState = gAppState[0];
  const int32_t savedDepth = gScreenDepthIndex;
  gAppState[0] |= kAppWord0ColourDrawing;
  gScreenDepthIndex = kColourScreenLevel;
  for (int32_t t = 0; t < 6; ++t) {
    UseTrack(t);
    std::vector<edit_test::Event> events;
    for (int32_t i = 0; i < 40; ++i)  // a ramp of notes, a gap per track where it differs
      if ((i + t) % 7 != 0) events.push_back({uint32_t(1 + i * (37 + t * 5)), 0x90, uint8_t(40 + (i * 3 + t) % 40), uint16_t(20 + i)});
    SetTrackEvents(events);
  }
  SetTimeRange(0, 0);
  SetTrackRowHeight(14);
  gOverviewZoomShift = 2;
  ASSERT_TRUE(MakeTrackWindow());
  struct Case {
    const char* what;
    int32_t firstRow, leftTick, rows, columns;
    int32_t rowAfter, leftAfter;
  } cases[] = {
      {"right by 37 pixels", 0, 1, 0, 37, 0, 1 + 37 * 4},
      {"left by 12 pixels", 0, 1 + 300 * 4, 0, -12, 0, 1 + 288 * 4},
      {"down a row", 0, 1, 1, 0, 1, 1},
      {"up two rows and right", 2, 1, -2, 25, 0, 1 + 25 * 4},
      {"past the area", 0, 1, 0, 5000, 0, 1 + 5000 * 4},
      {"held at tick 1", 0, 1 + 10 * 4 + 2, 0, -20, 0, 1},
      {"below the bar's last row", 3, 1, 3, 0, 4, 1},
  };
  for (const Case& c : cases) {
    SetControlValue(gTrackVScroll, int16_t(c.firstRow));
    gOverviewLeftTick = c.leftTick;
    SetControlValue(gTrackHScroll, int16_t(TickToBar(c.leftTick)));
    DrawTrackWindow();
    ScrollOverview(c.rows, c.columns);
    EXPECT_EQ(c.rowAfter, GetTrackWindowVScroll()) << c.what;
    EXPECT_EQ(c.leftAfter, gOverviewLeftTick) << c.what;
    EXPECT_EQ(std::min(TickToBar(gOverviewLeftTick), 100), GetControlValue(gTrackHScroll)) << c.what;
    const std::vector<uint32_t> scrolled = TrackWindowPixels();
    DrawTrackWindow();
    EXPECT_EQ(0, CountDiffering(scrolled, TrackWindowPixels())) << c.what;
  }
  // The thumb of the bar puts its bar at the left edge.
  gOverviewLeftTick = 1;
  DrawTrackWindow();
  ScrollOverviewToTick(BarToTick(3));
  EXPECT_EQ(BarToTick(3), gOverviewLeftTick);
  const std::vector<uint32_t> scrolled = TrackWindowPixels();
  DrawTrackWindow();
  EXPECT_EQ(0, CountDiffering(scrolled, TrackWindowPixels())) << "to bar 4";
  gTrackRowHeight = savedRows;
  gOverviewZoomShift = savedShift;
  gAppState[0] = savedState;
  gScreenDepthIndex = savedDepth;
}

}  // namespace

namespace {

// A selected range dragged in the overview onto the next row moves there; with Option alone
// held at the release it is copied, the source row keeping its notes; with Option and Control
// it moves.
TEST_F(TrackOverview, ADraggedRangeMovesAndOptionAloneCopiesIt) {
  struct Case {
    const char* what;
    UInt32 modifiers;
    bool copies;
  } cases[] = {{"no key", 0, false}, {"Option", optionKey, true}, {"Option and Control", optionKey | controlKey, false}};
  ASSERT_TRUE(MakeTrackWindow());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MakeSong(3, 96, 4, 4);
    UseTrack(0);
    SetTrackEvents({{100, 0x90, 60, 20}, {150, 0x90, 62, 20}});
    SetTimeRange(50, 250);
    gOverviewLeftTick = 1;
    DrawTrackWindow();
    SetPortWindowPort(gTrackWindowRecord.window);
    const OverviewFrame f = GetOverviewFrame();
    const Point press{int16_t(OverviewRowTop(0, f) + f.rowHeight / 2), int16_t(f.originX + ((100 - f.leftTick) >> f.shift))};
    const Point drop{int16_t(press.v + f.rowHeight), press.h};
    auto global = [](Point p) {
      QDLocalToGlobalPoint(GetWindowPort(gTrackWindowRecord.window), &p);
      return p;
    };
    ASSERT_EQ(noErr, PostHostMouseEvent(kEventMouseDown, global(press), 1, 0));
    ASSERT_EQ(noErr, PostHostMouseEvent(kEventMouseMoved, global(drop), 1, c.modifiers));
    ASSERT_EQ(noErr, PostHostMouseEvent(kEventMouseUp, global(drop), 1, c.modifiers));
    EventRecord event{};
    event.what = mouseDown;
    TrackOverviewClick(press, &event);
    FlushEvents(everyEvent, 0);
    UseTrack(1);
    EXPECT_EQ(2u, TrackEvents().size()) << "the range lands on the next row";
    UseTrack(0);
    EXPECT_EQ(c.copies ? 2u : 0u, TrackEvents().size());
  }
}

// Home, End and Return show the new song position in the open track window, as the program's
// hooks route them: a position past its bars comes to their middle, one in view moves nothing.
TEST_F(TrackOverview, ALocateShowsTheSongPositionInTheTrackWindow) {
  MakeSong(1, 96, 6, 8);  // bars of 288 ticks
  // The zoom the program starts at (64 ticks a pixel), whatever an earlier case chose.
  const zarin_test::ScopedRestore zoom(gOverviewZoomShift);
  gOverviewZoomShift = 6;
  ASSERT_TRUE(MakeTrackWindow());
  gOverviewLeftTick = 1;
  DrawTrackWindow();
  const uint32_t far = uint32_t(BarToTick(70) + 5);
  LocateAndShowInWindows(far, kEditorWindowKindsMask);
  SetPortWindowPort(gTrackWindowRecord.window);
  const OverviewFrame f = GetOverviewFrame();
  EXPECT_GT(f.leftTick, 1);
  EXPECT_LE(uint32_t(f.leftTick), far);
  EXPECT_LT(far, uint32_t(OverviewRightTick(f)));
  EXPECT_EQ(f.leftTick, BarToTick(TickToBar(f.leftTick))) << "the left edge is a bar's start";
  const int32_t left = gOverviewLeftTick;
  LocateAndShowInWindows(far + 300, kEditorWindowKindsMask);
  EXPECT_EQ(left, gOverviewLeftTick) << "in view: unchanged";
  LocateAndShowInWindows(1, kEditorWindowKindsMask);  // Home
  EXPECT_EQ(1, gOverviewLeftTick);
}

}  // namespace
