/*
 * Builds a headless main editor window over a fresh song so tests can draw its panes and read the
 * pixels back. SetUp resets the clock, timebase, grid, view, input queues and pane globals to a
 * program's starting state, then opens a placeholder window. Tests then call AddTrack and AddPane,
 * and Draw renders into an offscreen 32-bit GWorld that TearDown disposes after restoring the
 * saved port. Pixel, Count and ExpectedNoteRect read the current port and the same timeline and
 * row globals the drawing uses. Free helpers build event lists, a colour table and a timebase.
 */
#include "tests/editors/pane_fixture.h"

#include <cstring>

#include "editors/note_drawing/note_boxes.h"
#include "editors/note_entry/editor_clicks.h"
#include "editors/note_entry/grid_snapping.h"
#include "editors/note_entry/note_pencil.h"
#include "editors/note_entry/note_values.h"
#include "platform/events/carbon_events.h"
#include "platform/events/classic_events.h"
#include "platform/events/host_input.h"
#include "song/conductor/conductor_map.h"
#include "song/conductor/tempo_scaling.h"
#include "song/conductor/tempo_tables.h"
#include "song/conductor/timebase.h"
#include "sequencer/transport/transport_engine.h"
#include "sequencer/transport/transport_tempo.h"
#include "editors/panes/pane_stack.h"
#include "editors/rulers/bar_ruler.h"
#include "editors/timeline/timeline_axis.h"
#include "platform/controls/controls.h"
#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "platform/quickdraw/colors.h"
#include "platform/quickdraw/ports.h"
#include "platform/windows/windows.h"
#include "toolkit/drawing/row_metrics.h"
#include "toolkit/drawing/screen_bounds.h"
#include "toolkit/drawing/text_drawing.h"
#include "toolkit/windows/editor_panes.h"
#include "toolkit/windows/window_sizing.h"
#include "song/events/event_filter_slots.h"
#include "song/events/event_lists.h"
#include "song/events/seq_event.h"
#include "song/model/song_context.h"
#include "song/model/song_database.h"
#include "song/model/song_layout.h"
#include "song/model/track_drum_map.h"
#include "song/model/track_entries.h"
#include "song/model/track_numbers.h"
#include "song/model/track_selection.h"
#include "song/model/utility_track_access.h"
#include "song/model/window_redraw.h"
#include "tests/shell/utility/program_res_files.h"

namespace editors_test {

// Keeps only the low 24 bits, so the top byte of the pixel value never takes part in colour
// comparisons.
uint32_t Rgb(const RGBColor& c) { return PixelFromRGB(c) & 0xFFFFFF; }

std::vector<uint32_t> EditorWindowPixels(const Rect& r) {
  // Reads the window's own port rather than the GWorld, and leaves that port current afterwards.
  SetPortWindowPort(gMainEditorRecord.window);
  std::vector<uint32_t> pixels;
  for (int16_t v = r.top; v < r.bottom; ++v)
    for (int16_t h = r.left; h < r.right; ++h) {
      RGBColor c;
      GetCPixel(h, v, &c);
      pixels.push_back(Rgb(c));
    }
  return pixels;
}

Handle NewDistinctColourTable() {
  constexpr int16_t kEntries = 72;
  // Layout: an 8-byte header with the entry count minus one at offset 6, then 8-byte entries
  // holding the index and three 16-bit components. Each colour sits in the component's high byte.
  Handle table = NewHandle(8 + 8 * kEntries);
  uint8_t* p = reinterpret_cast<uint8_t*>(HandleData(table));
  WriteU16BE(p + 6, uint16_t(kEntries - 1));
  for (int16_t i = 0; i < kEntries; ++i) {
    uint8_t* e = p + 8 + 8 * i;
    WriteU16BE(e, uint16_t(i));
    // Each component moves steadily with i, so no two entries match: i = 0 gives 20/90/200, and i
    // = 71 gives 233/161/129, all within a byte.
    WriteU16BE(e + 2, uint16_t((20 + 3 * i) << 8));
    WriteU16BE(e + 4, uint16_t((90 + i) << 8));
    WriteU16BE(e + 6, uint16_t((200 - i) << 8));
  }
  return table;
}

void UseTimebase(int32_t resolution, int32_t numerator, int32_t denominator) {
  // As the program's resolution change does: the tempo tables follow the new resolution.
  gConductorState.ticksPerBeat = 0;
  gTicksPerQuarter = resolution;
  ApplyTimebase();
  SetTimeSignature(numerator, denominator);
  // An ASSERT in a void helper only returns from the helper; the caller goes on unless it checks
  // for failure.
  ASSERT_EQ(noErr, SetMeterAt(1));
  ResetNoteValues();
  SetSwingPercent(50);
  gGridOriginTick = 0;
  gSnapSwitch = 1;
}

std::vector<uint8_t> NoteRecords(const std::vector<Note>& notes) {
  std::vector<uint8_t> bytes;
  for (const Note& n : notes) {
    size_t at = bytes.size();
    bytes.resize(at + kLongEventSize);
    // Status 0x90 carries the channel in its low nibble, so channel must stay within 0–15.
    FillLongEvent(&bytes[at], n.tick, uint8_t(0x90 | n.channel), n.pitch, n.velocity, n.duration);
    if (n.selected) bytes[at + kEventFlags] |= kEventSelected;
  }
  // The zeroed end record is appended even when notes is empty, so NoteRecords({}) is an event
  // list holding only its end record.
  bytes.resize(bytes.size() + kEndRecordSize, 0);
  return bytes;
}

void PaneDrawingTest::SetUp() {
  // The headless setting must be in place before InitWindows runs.
  headless_ = std::make_unique<zarin_test::ScopedEnv>("ZARIN_HEADLESS", "1");
  InitWindows();
  zarin_test::CloseProgramResFiles();  // the application's texts and pictures only where a case opens them
  // The clock, timebase, grid and view a program starts with, whatever an earlier case left.
  gClockTempoFactor = kUnityTempoFactor;
  SetSmpteFrameRate(3);
  gConductorState = ConductorState();
  ResetSongDatabase();
  UseTimebase(kDefaultTicksPerQuarter, 4, 4);
  gCurrentViewMode = 0;
  SetLocatePoint(1);
  std::memset(gTrackSelection, 0, sizeof gTrackSelection);  // no track selected
  SetTrackSelectionBounds(0, 47);
  gNoteEntryVelocity = kDefaultEntryVelocity;
  gNoteLengthPercent = kDefaultNoteLengthPercent;
  gEditFilterProc = gCopyFilterProc = gSavedCopyFilterProc = nullptr;  // no edit's filters
  // No input an earlier case posted or held is left for this one: its moves and wheel steps
  // are not classic events, so the queue is emptied whole.
  SetHostEventPump(nullptr);
  FlushEvents(everyEvent, 0);
  FlushEventQueue(GetMainEventQueue());
  ResetHostInputState();
  gEditorLayout = EditorLayout();  // no tool bar laid out yet
  gEditorToolbarLeft = gEditorToolbarTop = 0;
  ClearEditorPanes();
  gPaneVisitMask = 0;  // no pane selected: no time selection is drawn
  gEditorPanesDirty = 0;
  gStandardLineHeight = 12;
  gTrackRowHeight = 16;
  gPaneTopMargin = 40;
  gLayoutPaneCount = 0;
  SetNoteZoom(0);
  gZoomLevel = 3;
  gTimelineLeftTick = 1;
  gTimelineLeftSample = 0;
  gTimelineFrame = TimelineFrame();
  gScreenDepthIndex = kColourScreenLevel;
  gDrawPrefs = 0;
  gShowVelocity = 0;
  gNoteRowStyle = kPianoRowLines;
  gNoteGridLines = 1;
  // The window is 600 by 400 pixels (top 60, left 20, bottom 460, right 620).
  CreatePlaceholderAppWindow(&slot_, &gMainEditorRecord, kMainEditorWindowKind, "Editor", Rect{60, 20, 460, 620});
  // A failure here ends SetUp, and gtest then skips the test body.
  ASSERT_NE(gMainEditorRecord.window, nullptr);
}

void PaneDrawingTest::TearDown() {
  // The port is restored before the GWorld is disposed, so the current port is not left on a freed
  // world.
  if (world_) {
    SetGWorld(savedPort_, savedDevice_);
    DisposeGWorld(world_);
  }
  ClearEditorPanes();
  DisposeAllAppWindows();
  gScreenDepthIndex = 0;
  gShowVelocity = 0;
  gZoomLevel = kInitialZoomLevel;
  gTimelineLeftTick = 1;
  gTimelineLeftSample = 0;
}

void PaneDrawingTest::AddTrack(uint8_t number, const std::vector<uint8_t>& bytes) {
  // A new song starts with one track; a number it has is used, any other is added.
  SelectTrackNumber(number);
  if (!HasValidCurrentTrack() || TrackEntryView(gCurrentTrack).Number() != number) {
    gCurrentTrackNumber = number;
    ASSERT_EQ(noErr, AddTrackEntry(kTrackEntrySize));
  }
  ASSERT_EQ(noErr, EnsureTrackEventList());
  Handle list = GetCurrentTrackEventList();
  // The handle is sized to the bytes before the copy; gCurrentTrack's byte count is then set to
  // match.
  SetHandleSize(list, Size(bytes.size()));
  std::memcpy(HandleData(list), bytes.data(), bytes.size());
  WriteU32BE(gCurrentTrack + kTrackEventBytes, uint32_t(bytes.size()));
}

void PaneDrawingTest::AddPane(uint8_t number, int16_t scroll) {
  ASSERT_EQ(noErr, CreateEditorPane(56, true, number));
  // A newly created pane is the last one, at index gEditorPaneCount - 1.
  SetPaneScroll(int16_t(gEditorPaneCount - 1), scroll);
}

void PaneDrawingTest::SetPaneScroll(int16_t pane, int16_t scroll) {
  ControlRef bar = gEditorPanes[pane].scrollBar;
  // The maximum is set first so the new value is not clamped to an older, smaller range.
  SetControlMaximum(bar, kPaneScrollMaximum);
  SetControlValue(bar, scroll);
}

void PaneDrawingTest::Draw() {
  Rect bounds;
  GetWindowPortBounds(gMainEditorRecord.window, &bounds);
  // The GWorld is created once, at the window's bounds on the first call, and later calls reuse
  // it. The port and device are saved only then, which is why TearDown can restore the state from
  // before the test.
  if (!world_) {
    GetGWorld(&savedPort_, &savedDevice_);
    ASSERT_EQ(noErr, NewGWorld(&world_, 32, &bounds, nullptr, nullptr, 0));
  }
  SetGWorld(world_, nullptr);
  ClipRect(&bounds);
  BackColor(whiteColor);
  EraseRect(&bounds);
  DrawAllPaneBackgrounds();
  DrawAllPanes(gCurrentPaneIndex, true);
}

void PaneDrawingTest::HideBarAndGridLines() {
  SongHeaderView(gCurrentSong).SetBars(0);
  gNoteGridLines = 0;
}

// Reads whichever port is current; after Draw that is the GWorld.
uint32_t PaneDrawingTest::Pixel(int32_t h, int32_t v) {
  RGBColor c;
  GetCPixel(short(h), short(v), &c);
  return PixelFromRGB(c) & 0xFFFFFF;
}

int PaneDrawingTest::Count(const Rect& r, uint32_t rgb) {
  int n = 0;
  for (int v = r.top; v < r.bottom; ++v)
    for (int h = r.left; h < r.right; ++h) n += Pixel(h, v) == rgb;
  return n;
}

Handle PaneDrawingTest::UseDrumMap(int16_t view, const std::vector<uint8_t>& notes) {
  gEditorPanes[0].viewMode = view;
  SelectPaneForDrawing(0);
  Handle map = NewHandleClear(kDrumMapMinimumSize);
  auto* m = reinterpret_cast<uint8_t*>(HandleData(map));
  // The map holds a row-count byte, a table from row (from 1) to note, and a table from pitch to
  // row. For notes {36, 38}, the count is 2, rows 1 and 2 hold 36 and 38, and pitches 36 and 38
  // map to rows 1 and 2.
  m[kDrumMapRowCount] = uint8_t(notes.size());
  for (size_t r = 1; r <= notes.size(); ++r) {
    m[kDrumMapNoteOfRow + r] = notes[r - 1];
    m[kDrumMapRowOfNote + notes[r - 1]] = uint8_t(r);
  }
  TrackEntryView(gCurrentTrack).SetDrumData(map);
  return map;
}

Rect PaneDrawingTest::ExpectedNoteRect(const Note& n, int16_t pane) {
  // The pane's divider line, and its scroll value in whole octaves above pitch 143.
  int32_t octaves = GetControlValue(gEditorPanes[pane].scrollBar) / 12;
  int32_t top = gEditorPanes[pane].top + gOctaveHeight * (1 - octaves) + gNoteRowPosition[n.pitch];
  // Ticks become pixels by shifting right by the zoom level: tick 401 with left tick 1 at zoom 3
  // lies (400 >> 3) = 50 pixels right of the origin.
  int32_t left = gTimelineFrame.originX + ((int64_t(n.tick) - gTimelineLeftTick) >> gZoomLevel);
  int32_t right = gTimelineFrame.originX + ((int64_t(n.tick) + n.duration - gTimelineLeftTick) >> gZoomLevel);
  // Notes are at least 3 pixels wide, counting both ends. A note whose ends fall one pixel apart
  // is widened so that right = left + 2.
  if (right - left + 1 < 3) right = left + 2;
  return Rect{int16_t(top), int16_t(left), int16_t(top + gNoteMetric), int16_t(right)};
}

}  // namespace editors_test
