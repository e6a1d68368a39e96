// The conductor list's rows and editing: each kind of record as its row shows it, typed texts
// in a row's cells and in the header's fields held within their limits and written back as
// one undoable step (in place, or moved after the records of a new tick), the insert of each
// kind at the time selection, in 4/4 at 480 ticks a quarter and 6/8 at 97.
#include <gtest/gtest.h>

#include "editors/rulers/bar_ruler.h"
#include "song/conductor/tempo_tables.h"
#include "toolkit/drawing/text_drawing.h"

#include <string>
#include <vector>

#include "editing/conductor_list/conductor_list_edit.h"
#include "editing/conductor_list/conductor_list_header.h"
#include "editing/conductor_list/conductor_list_rows.h"
#include "editing/conductor_list/conductor_list_window.h"
#include "editing/event_list/event_list_state.h"
#include "editing/event_list/event_list_window.h"
#include "editors/key_commands.h"
#include "editors/transport_keys.h"
#include "editors/note_moves/follow_hold.h"
#include "sequencer/transport/transport_engine.h"
#include "platform/controls/control_types.h"
#include "platform/controls/controls.h"
#include "platform/events/carbon_events.h"
#include "platform/events/host_input.h"
#include "platform/events/key_codes.h"
#include "platform/quickdraw/ports.h"
#include "platform/text/pascal_strings.h"
#include "platform/windows/windows.h"
#include "song/conductor/conductor_map.h"
#include "song/conductor/timebase.h"
#include "song/events/time_selection.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/model/window_redraw.h"
#include "song_dialogs/meter_key_dialog.h"
#include "song_dialogs/tempo_dialog.h"
#include "tests/editing/event_list/event_list_fixture.h"
#include "toolkit/dialogs/value_fields.h"
#include "toolkit/drawing/scratch_rect.h"
#include "toolkit/windows/app_windows.h"
#include "toolkit/windows/window_scroll_bars.h"

namespace event_list_test {
namespace {

struct Meter {
  int32_t resolution, numerator, denominator;
};
const Meter kMeters[] = {{480, 4, 4}, {97, 6, 8}};

std::string Trace(const Meter& m) {
  return std::to_string(m.numerator) + "/" + std::to_string(m.denominator) + " at " + std::to_string(m.resolution);
}

class ConductorListTest : public EventListTest {
 protected:
  void SetUp() override {
    EventListTest::SetUp();
    CreatePlaceholderAppWindow(GetWindowSlot(kConductorListKind), &gConductorListRecord, kConductorListKind,
                               "Conductor List", Rect{60, 20, 560, 620});
    ASSERT_NE(gConductorListRecord.window, nullptr);
    ShowWindow(gConductorListRecord.window);
    LayOutEventListColumns();
  }
  void TearDown() override {
    ResetValueField();
    CloseConductorListEditCopy();
    EventListTest::TearDown();
  }
  // The song of the meter with a tempo at bar 2, 3/4 at bar 3, E minor at bar 4 and a master
  // volume of 100 at bar 5.
  void MakeConductorSong(const Meter& m) {
    MakeOneTrackSong(m.resolution, m.numerator, m.denominator);
    Put({{1, 0x90, 60, 100, 64}});
    // Each tick taken before the state is set: the bar walk sets the conductor state.
    ASSERT_EQ(noErr, SetTempoAt(1100, BarToTick(1)));
    int32_t tick = BarToTick(2);
    SetTimeSignature(3, 4);
    ASSERT_EQ(noErr, StoreMeterAt(tick));
    tick = BarToTick(3);
    gConductorState.key = 0x81;
    ASSERT_EQ(noErr, SetKeySignatureAt(tick));
    ASSERT_EQ(noErr, SetMasterVolumeAt(100, BarToTick(4)));
  }
  // The list three rows high with its scroll bar at the top, over a song whose tempo changes at
  // the bars from firstBar up to lastBar.
  void ShowThreeRowsOfTempos(int32_t firstBar, int32_t lastBar) {
    UpdateDefaultFontInfo();
    ConductorListGeometry g = GetConductorListGeometry();
    SizeWindow(gConductorListRecord.window, 600, int16_t(g.listTop + 3 * g.lineHeight + 2), false);
    ASSERT_NE(nullptr, NewAppWindowControl(&gConductorListRecord, 132, false, nullptr, nullptr));
    MakeConductorSong(kMeters[1]);
    for (int32_t bar = firstBar; bar < lastBar; ++bar) ASSERT_EQ(noErr, SetTempoAt(900 + 100 * bar, BarToTick(bar)));
    UpdateConductorListScroller(&gConductorListRecord);
    SetControlValue(gConductorListRecord.vScrollBar, 0);
  }
  static std::string Row(int32_t n) {
    const uint8_t* r = ConductorRecordAtRow(n);
    if (!r) return "(none)";
    EventListRowText text;
    FormatConductorListRow(r, &text);
    return Cells(text);
  }
  static std::vector<std::string> Rows() {
    std::vector<std::string> rows;
    for (int32_t n = 0; n < CountConductorListRows(); ++n) rows.push_back(Row(n));
    return rows;
  }
  // A click in the middle of a cell of a visible row (or of a header field), the text typed
  // and Return, as the window's click and the keys reach the list.
  void Type(Point where, const char* text) {
    EventRecord click{};
    HandleConductorListClick(&gConductorListRecord, where, &click);
    ASSERT_TRUE(IsValueFieldActive()) << "no field opened";
    for (const char* c = text; *c && HandleValueFieldKeyIfActive(uint8_t(*c)); ++c) {}
    HandleValueFieldKeyIfActive(kReturnCharCode);
    EXPECT_FALSE(IsValueFieldActive());
  }
  static Point Cell(int32_t row, int16_t column) {
    ConductorListGeometry g = GetConductorListGeometry();
    return Point{int16_t(g.listTop + row * g.lineHeight + g.lineHeight / 2),
                 int16_t((gEventListState.columnLeft[column] + gEventListState.columnRight[column]) / 2)};
  }
  static Point Header(int16_t view) {
    const Rect r = GetConductorListGeometry().field[view];
    return Point{int16_t((r.top + r.bottom) / 2), int16_t((r.left + r.right) / 2)};
  }
  // The upper or lower half of a field's little arrows.
  static Point Arrow(int16_t view, int32_t delta) {
    const Rect r = GetConductorListGeometry().arrows[view];
    return Point{int16_t(delta > 0 ? r.top + 3 : r.bottom - 3), int16_t((r.left + r.right) / 2)};
  }
  // The header's controls made at start-up, placed by a drawing of the window in front.
  void ShowHeader() {
    MakeConductorListControls(gConductorListRecord.window);
    SelectWindow(gConductorListRecord.window);
    DrawConductorListWindow();
  }
  // A press and release at a local point of the window, taken by the control there as the
  // event loop hands it over; false when no header control took it.
  static bool ClickControl(Point inside) {
    WindowRef window = gConductorListRecord.window;
    ControlRef found = nullptr;
    if (FindControl(inside, window, &found) == kControlNoPart || !found) return false;
    Point global = inside;
    QDLocalToGlobalPoint(GetWindowPort(window), &global);
    if (PostHostMouseEvent(kEventMouseDown, global, 1, 0) != noErr) return false;
    FlushEventQueue(GetMainEventQueue());
    if (PostHostMouseEvent(kEventMouseUp, global, 1, 0) != noErr) return false;
    return TrackConductorListControl(found, inside);
  }
  // A key as the window's key route hands it over; true when the header took it.
  static bool Key(uint8_t ch, EventModifiers modifiers = 0) {
    EventRecord event{};
    event.what = keyDown;
    event.message = ch;
    event.modifiers = modifiers;
    return HandleConductorListKey(ch, &event) != kKeyNotUsed;
  }
  static void Keys(const char* text) {
    for (const char* c = text; *c; ++c) EXPECT_TRUE(Key(uint8_t(*c))) << "'" << *c << "' not taken";
  }
  static std::string Shown(int16_t view) {
    ControlRef field = GetConductorHeaderControl(view);
    char text[256] = {};
    Size size = 0;
    if (!field || GetControlData(field, 0, kControlEditTextTextTag, sizeof text - 1, text, &size) != noErr) return "(none)";
    return std::string(text, size_t(size));
  }
  // A click in a header field (unless it has the focus, its text selected after Return), the
  // text typed and Return.
  void TypeHeader(int16_t view, const char* text) {
    if (GetConductorHeaderFocus() != view) { ASSERT_TRUE(ClickControl(Header(view))) << "no field at view " << view; }
    ASSERT_EQ(view, GetConductorHeaderFocus());
    Keys(text);
    EXPECT_TRUE(Key(kReturnCharCode));
    EXPECT_EQ(view, GetConductorHeaderFocus()) << "the field keeps the focus";
  }
};

// Each kind as its row shows it: the time by the meter map in force (the 3/4 from bar 3 on),
// a meter's beats and denominator, a tempo with one decimal, a key's tonic and mode, a level.
TEST_F(ConductorListTest, EachKindOfRecordShowsItsTimeAndValues) {
  for (const Meter& m : kMeters) {
    SCOPED_TRACE(Trace(m));
    MakeConductorSong(m);
    EXPECT_EQ((std::vector<std::string>{"2|01|000|||Tempo||110.0|||", "3|01|000|||Meter||3|4||",
                                        "4|01|000|||Key||E|Minor||", "5|01|000|||Volume||100|||"}),
              Rows());
    // A record off the beat, the header's initial values.
    ASSERT_EQ(noErr, SetTempoAt(4500, BarToTick(1) + gConductorState.ticksPerBeat + 5));
    EXPECT_EQ("2|02|005|||Tempo||450.0|||", Row(1));
    Str255 text;
    GetConductorHeaderText(kConductorHeaderNumerator, text);
    EXPECT_EQ(std::to_string(m.numerator), std::string(reinterpret_cast<char*>(text + 1), text[0]));
    GetConductorHeaderText(kConductorHeaderDenominator, text);
    EXPECT_EQ(std::to_string(m.denominator), std::string(reinterpret_cast<char*>(text + 1), text[0]));
  }
}

// Typed texts in a row's cells: each value held within its field's limits and written back at
// once; a numerator keeps the beat's length, a denominator goes through the meter routine.
TEST_F(ConductorListTest, TextsTypedIntoCellsGiveValuesWithinTheirLimits) {
  struct Case {
    int32_t row;
    int16_t column;
    const char* text;
    std::string shown;  // the row afterwards
  };
  const Case cases[] = {
      {3, kEventListData1Column, "200", "5|01|000|||Volume||127|||"},
      {0, kEventListData1Column, "95.5", "2|01|000|||Tempo||95.5|||"},
      {0, kEventListData1Column, "5", "2|01|000|||Tempo||12.0|||"},       // below 12.0: held at 12.0
      {0, kEventListData1Column, "999", "2|01|000|||Tempo||450.0|||"},    // above 450.0: held
      {1, kEventListData1Column, "5", "3|01|000|||Meter||5|4||"},
      {1, kEventListData2Column, "8", "3|01|000|||Meter||5|8||"},
      {1, kEventListData2Column, "99", "3|01|000|||Meter||5|64||"},
  };
  for (const Meter& m : kMeters) {
    SCOPED_TRACE(Trace(m));
    MakeConductorSong(m);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.text);
      Type(Cell(c.row, c.column), c.text);
      EXPECT_EQ(c.shown, Row(c.row));
    }
    const uint8_t* meter = ConductorRecordAtRow(1);
    EXPECT_EQ(gWholeNoteTicks / 64, ConductorValue(meter));
    EXPECT_EQ(5 * (gWholeNoteTicks / 64), ReadU16BE(meter + kConductorTicksPerBarOffset)) << "the bar is five beats";
  }
}

// A numerator typed into a meter row keeps the beat's length: an odd resolution's eighth.
TEST_F(ConductorListTest, ANumeratorKeepsTheBeatLength) {
  MakeOneTrackSong(97, 6, 8);
  SetTimeSignature(6, 8);
  ASSERT_EQ(noErr, StoreMeterAt(BarToTick(2)));
  const uint16_t beat = ConductorValue(ConductorRecordAtRow(0));
  Type(Cell(0, kEventListData1Column), "7");
  EXPECT_EQ(beat, ConductorValue(ConductorRecordAtRow(0)));
  EXPECT_EQ(7 * beat, ReadU16BE(ConductorRecordAtRow(0) + kConductorTicksPerBarOffset));
}

// A new time moves the record in front of the records of that tick (the map's insert), its
// selection kept; Undo gives the song back; a beat beyond the bar's beats is held at the last.
TEST_F(ConductorListTest, ANewTimeMovesTheRecordAndUndoRestores) {
  for (const Meter& m : kMeters) {
    SCOPED_TRACE(Trace(m));
    MakeConductorSong(m);
    ConductorRecordAtRow(0)[kConductorFlagsOffset] |= kConductorSelected;
    const std::string before = SavedDocument();
    Type(Cell(0, kEventListBarColumn), "4");  // the tempo to bar 4, beside the key
    EXPECT_EQ((std::vector<std::string>{"3|01|000|||Meter||3|4||", "4|01|000|||Tempo||110.0|||",
                                        "4|01|000|||Key||E|Minor||", "5|01|000|||Volume||100|||"}),
              Rows());
    EXPECT_NE(0, ConductorRecordAtRow(1)[kConductorFlagsOffset] & kConductorSelected);
    ExpectUndoRestores(before);
    Type(Cell(2, kEventListBeatColumn), "9");  // the key to the last beat of the 3/4 bar
    EXPECT_EQ("4|03|000|||Key||E|Minor||", Row(2));
    Type(Cell(2, kEventListTickColumn), "7");
    EXPECT_EQ("4|03|007|||Key||E|Minor||", Row(2));
    // Moved to the song's first tick, which holds its initial values: it lands on the next.
    Type(Cell(2, kEventListBarColumn), "1");
    Type(Cell(0, kEventListBeatColumn), "1");
    Type(Cell(0, kEventListTickColumn), "0");
    EXPECT_EQ(2, ConductorTick(ConductorRecordAtRow(0))) << Row(0);
    EXPECT_EQ("1|01|001|||Key||E|Minor||", Row(0));
  }
}

bool ShowTimeCode() { return true; }

// With the time display in time code the rows show it, and a second typed into a record's
// row moves it to the tick of that time by the tempo map as it stands: 2 s to bar 2 at 120,
// then 3 s at 110 (5.5 quarters) in 4/4 at 480.
TEST_F(ConductorListTest, TimeCodeTypedIntoARowMovesTheRecord) {
  MakeConductorSong(kMeters[0]);
  SetSmpteFrameRate(3);  // 30 frames a second
  SetTimeCodeDisplaySource(ShowTimeCode);
  EnsureEventListColumns();
  EXPECT_EQ("0|00|02|00|00|Tempo||110.0|||", Row(0));
  Type(Cell(0, 3), "5");  // the seconds
  SetTimeCodeDisplaySource(nullptr);
  EnsureEventListColumns();
  const uint8_t* tempo = nullptr;
  for (int32_t n = 0; n < CountConductorListRows() && !tempo; ++n)
    if (ConductorKind(ConductorRecordAtRow(n)) == kConductorTempo) tempo = ConductorRecordAtRow(n);
  ASSERT_NE(nullptr, tempo);
  EXPECT_NEAR(1 + 1920 + 2640, ConductorTick(tempo), 1);
}

// A click on a key's mode toggles it and spells the tonic of the other mode.
TEST_F(ConductorListTest, AClickOnTheModeTogglesMajorAndMinor) {
  MakeConductorSong(kMeters[1]);
  EventRecord click{};
  HandleConductorListClick(&gConductorListRecord, Cell(2, kEventListData2Column), &click);
  EXPECT_EQ("4|01|000|||Key||E|Major||", Row(2));
  HandleConductorListClick(&gConductorListRecord, Cell(2, kEventListData2Column), &click);
  EXPECT_EQ("4|01|000|||Key||E|Minor||", Row(2));
}

// The header's check box of the song's repeat: what the box shows decides (shown clear sets
// the bit, shown set clears it), the song's other options stay, and the song is marked
// modified.
TEST_F(ConductorListTest, TheRepeatBoxTogglesTheSongsRepeatFromWhatItShows) {
  MakeConductorSong(kMeters[0]);
  const struct {
    bool before;
    int16_t shown;
    bool after;
  } cases[] = {{false, 0, true}, {true, 1, false}, {true, 0, true}, {false, 1, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.before) + " shown " + std::to_string(c.shown));
    gCurrentSong[kSongOptions] = uint8_t(kSongOptionTimeInSamples | kSongOptionListSelected | (c.before ? kSongOptionRepeat : 0));
    const uint32_t edits = gSongEditCount;
    ToggleSongRepeatFromBox(c.shown);
    EXPECT_EQ(c.after, IsSongRepeatOn());
    EXPECT_EQ(kSongOptionTimeInSamples | kSongOptionListSelected, gCurrentSong[kSongOptions] & ~kSongOptionRepeat);
    EXPECT_NE(edits, gSongEditCount) << "the song is marked modified";
  }
}

// The box sits where the header's layout puts it and shows the bit; a click on it toggles the
// song's repeat and the box follows.
TEST_F(ConductorListTest, AClickOnTheRepeatBoxTogglesItAndTheBoxShowsTheBit) {
  MakeConductorSong(kMeters[1]);
  WindowRef window = gConductorListRecord.window;
  gCurrentSong[kSongOptions] |= kSongOptionRepeat;
  ShowHeader();
  const Rect box = GetConductorListGeometry().repeatBox;
  ASSERT_LT(box.left, box.right);
  const Point inside{int16_t((box.top + box.bottom) / 2), int16_t(box.left + 6)};
  ControlRef found = nullptr;
  ASSERT_NE(kControlNoPart, FindControl(inside, window, &found));
  ASSERT_NE(nullptr, found);
  EXPECT_EQ(1, GetControlValue(found)) << "the box shows the song's bit when the header is drawn";
  Point global = inside;
  QDLocalToGlobalPoint(GetWindowPort(window), &global);
  for (bool after : {false, true, false}) {
    // The button goes down on the box (taken, as the event loop would) and comes up there.
    ASSERT_EQ(noErr, PostHostMouseEvent(kEventMouseDown, global, 1, 0));
    FlushEventQueue(GetMainEventQueue());
    ASSERT_EQ(noErr, PostHostMouseEvent(kEventMouseUp, global, 1, 0));
    ASSERT_TRUE(TrackConductorListControl(found, inside));
    EXPECT_EQ(after, IsSongRepeatOn());
    EXPECT_EQ(after ? 1 : 0, GetControlValue(found));
  }
  EXPECT_FALSE(TrackConductorListControl(gConductorListRecord.vScrollBar, inside)) << "another control is not the box";
}

// The header: the song's initial values typed into its fields (a tempo held within
// 12.0..450.0) or stepped with the arrows (the denominator by powers of two); the mode
// toggled by a click.
TEST_F(ConductorListTest, TheHeaderSetsTheInitialMeterTempoAndKey) {
  for (const Meter& m : kMeters) {
    SCOPED_TRACE(Trace(m));
    MakeConductorSong(m);
    ShowHeader();
    const uint16_t beat = ReadU16BE(gCurrentSong + kSongTicksPerBeat);
    TypeHeader(kConductorHeaderNumerator, "5");
    EXPECT_EQ(5, gCurrentSong[kSongBeatsPerBar]);
    EXPECT_EQ(beat, ReadU16BE(gCurrentSong + kSongTicksPerBeat)) << "the numerator keeps the beat";
    EXPECT_EQ("5", Shown(kConductorHeaderNumerator));
    TypeHeader(kConductorHeaderTempo, "95.5");
    EXPECT_EQ(955, ReadU16BE(gCurrentSong + kSongTempo));
    EXPECT_EQ("95.5", Shown(kConductorHeaderTempo));
    TypeHeader(kConductorHeaderTempo, "3");
    EXPECT_EQ(120, ReadU16BE(gCurrentSong + kSongTempo));
    EXPECT_EQ("12.0", Shown(kConductorHeaderTempo)) << "the field shows the value held in range";
    TypeHeader(kConductorHeaderTonic, "A3");
    EXPECT_EQ(9, GetConductorHeaderValue(kConductorHeaderTonic));
    EXPECT_EQ(0, GetConductorHeaderValue(kConductorHeaderMode));
    EXPECT_TRUE(ClickControl(Header(kConductorHeaderMode)));
    EXPECT_EQ(9, GetConductorHeaderValue(kConductorHeaderTonic)) << "A minor";
    EXPECT_EQ(1, GetConductorHeaderValue(kConductorHeaderMode));
    EXPECT_EQ(0x80, gCurrentSong[kSongKey]) << "A minor is spelled as C's relative minor";
    EXPECT_EQ(0, GetConductorHeaderFocus()) << "a click on the mode takes the focus away";
  }
  const struct {
    int32_t from, delta, to;
  } steps[] = {{4, 1, 8}, {8, 1, 16}, {4, -1, 2}, {2, -1, 1}, {1, -1, 1}, {64, 1, 64}, {6, 1, 8}};
  for (const auto& s : steps)
    EXPECT_EQ(s.to, StepConductorHeaderValue(kConductorHeaderDenominator, s.from, s.delta)) << s.from << " " << s.delta;
}

// Each field's little arrows step the song's value by one step of its kind and show it.
TEST_F(ConductorListTest, TheArrowsStepEachFieldByOne) {
  MakeConductorSong(kMeters[1]);  // 6/8 at 120.0, C major
  ShowHeader();
  const struct {
    int16_t view;
    int32_t delta;
    int32_t value;
    const char* shown;
  } cases[] = {{kConductorHeaderNumerator, 1, 7, "7"},   {kConductorHeaderNumerator, -1, 6, "6"},
               {kConductorHeaderDenominator, 1, 16, "16"}, {kConductorHeaderDenominator, -1, 8, "8"},
               {kConductorHeaderDenominator, -1, 4, "4"},  {kConductorHeaderTempo, 1, 1201, "120.1"},
               {kConductorHeaderTempo, -1, 1200, "120.0"}, {kConductorHeaderTonic, 1, 1, "C#"},
               {kConductorHeaderTonic, 1, 2, "D"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.view) + " by " + std::to_string(c.delta));
    ASSERT_TRUE(ClickControl(Arrow(c.view, c.delta)));
    EXPECT_EQ(c.value, GetConductorHeaderValue(c.view));
    EXPECT_EQ(c.shown, Shown(c.view));
  }
}

// The focus: no field has it at first (keys go on to the window's key commands); Tab and
// Shift-Tab go around the four fields in order, the field left showing the song's value
// again; what is typed replaces the field's text and is applied only by Return or Enter,
// after which the field keeps the focus; a click on the arrows, in the list or on the mode
// takes it away.
TEST_F(ConductorListTest, TheFieldsTakeTheFocusInOrderAndReturnAppliesTheFocusedOne) {
  MakeConductorSong(kMeters[0]);
  ShowHeader();
  EXPECT_EQ(0, GetConductorHeaderFocus());
  EXPECT_FALSE(Key('5')) << "with no field focused a key is the window's";
  const struct {
    EventModifiers modifiers;
    int16_t focus;
  } tabs[] = {{0, kConductorHeaderNumerator},        {0, kConductorHeaderDenominator},
              {0, kConductorHeaderTempo},            {0, kConductorHeaderTonic},
              {0, kConductorHeaderNumerator},        {shiftKey, kConductorHeaderTonic},
              {shiftKey, kConductorHeaderTempo}};
  for (const auto& t : tabs) {
    EXPECT_TRUE(Key(kTabCharCode, t.modifiers));
    EXPECT_EQ(t.focus, GetConductorHeaderFocus());
  }
  Keys("99");
  EXPECT_EQ("99", Shown(kConductorHeaderTempo)) << "what is typed replaces the text";
  EXPECT_TRUE(Key(kTabCharCode));
  EXPECT_EQ(1200, GetConductorHeaderValue(kConductorHeaderTempo)) << "Tab applies nothing";
  EXPECT_EQ("120.0", Shown(kConductorHeaderTempo));
  EXPECT_TRUE(Key(kTabCharCode, shiftKey));
  Keys("99");
  EXPECT_TRUE(Key(kEnterCharCode));
  EXPECT_EQ(990, GetConductorHeaderValue(kConductorHeaderTempo));
  EXPECT_EQ(kConductorHeaderTempo, GetConductorHeaderFocus());
  Keys("88");
  EXPECT_EQ("88", Shown(kConductorHeaderTempo)) << "after Return the text is selected again";
  EventRecord click{};
  HandleConductorListClick(&gConductorListRecord, Cell(0, kEventListKindColumn), &click);
  EXPECT_EQ(0, GetConductorHeaderFocus()) << "a click in the list";
  EXPECT_EQ("99.0", Shown(kConductorHeaderTempo)) << "the unapplied text dropped";
  for (Point other : {Arrow(kConductorHeaderTonic, 1), Header(kConductorHeaderMode)}) {
    ASSERT_TRUE(ClickControl(Header(kConductorHeaderDenominator)));
    EXPECT_EQ(kConductorHeaderDenominator, GetConductorHeaderFocus());
    EXPECT_TRUE(ClickControl(other));
    EXPECT_EQ(0, GetConductorHeaderFocus());
  }
  EXPECT_TRUE(Key(kTabCharCode));
  EXPECT_FALSE(Key('s', cmdKey)) << "a command key goes to the menus";
}

// A drawing of the window shows the song's values in the fields, the focused one too unless
// something is typed in it: after Return and Undo the focused field shows the value undone,
// selected so that what is typed next replaces it; text typed and not applied is kept.
TEST_F(ConductorListTest, ADrawingShowsTheSongsValuesUnlessTypedOver) {
  MakeConductorSong(kMeters[0]);
  ShowHeader();
  TypeHeader(kConductorHeaderTempo, "95.5");
  ASSERT_EQ(955, GetConductorHeaderValue(kConductorHeaderTempo));
  Edit(edit_test::kUndoItem);
  ASSERT_EQ(1200, GetConductorHeaderValue(kConductorHeaderTempo));
  DrawConductorListWindow();
  EXPECT_EQ("120.0", Shown(kConductorHeaderTempo));
  EXPECT_EQ(kConductorHeaderTempo, GetConductorHeaderFocus());
  Keys("8");
  EXPECT_EQ("8", Shown(kConductorHeaderTempo)) << "the whole text was selected";
  DrawConductorListWindow();
  EXPECT_EQ("8", Shown(kConductorHeaderTempo)) << "what is typed stays until it is applied or dropped";
}

// A space typed into a header field drops what was typed there: the field shows the song's
// value, no field keeps the focus and the song's value stays.
TEST_F(ConductorListTest, ASpaceInAHeaderFieldDropsTheTypedText) {
  MakeConductorSong(kMeters[1]);
  ShowHeader();
  for (int16_t view : {kConductorHeaderNumerator, kConductorHeaderDenominator, kConductorHeaderTempo, kConductorHeaderTonic}) {
    SCOPED_TRACE(view);
    const int32_t before = GetConductorHeaderValue(view);
    Str255 text;
    GetConductorHeaderText(view, text);
    ASSERT_TRUE(ClickControl(Header(view)));
    Keys("2");
    EXPECT_TRUE(Key(' ')) << "the space is taken";
    EXPECT_EQ(0, GetConductorHeaderFocus());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(text + 1), text[0]), Shown(view));
    EXPECT_EQ(before, GetConductorHeaderValue(view));
  }
}

// A click on the mode reads the key field again: a tonic typed there (without Return) is
// spelled in the toggled mode; an emptied field, or one naming no note, keeps the song's tonic.
TEST_F(ConductorListTest, TheModeClickSpellsTheTonicTheKeyFieldShows) {
  MakeConductorSong(kMeters[0]);  // C major
  ShowHeader();
  const struct {
    const char* typed;
    int32_t tonic, mode;
  } cases[] = {{"E", 4, 1}, {"", 4, 0}, {"?", 4, 1}, {"62", 2, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("'") + c.typed + "'");
    ASSERT_TRUE(ClickControl(Header(kConductorHeaderTonic)));
    if (*c.typed) Keys(c.typed);
    else EXPECT_TRUE(Key(kBackspaceCharCode));
    ASSERT_TRUE(ClickControl(Header(kConductorHeaderMode)));
    EXPECT_EQ(c.tonic, GetConductorHeaderValue(kConductorHeaderTonic));
    EXPECT_EQ(c.mode, GetConductorHeaderValue(kConductorHeaderMode));
    Str255 shown;
    GetConductorHeaderText(kConductorHeaderTonic, shown);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(shown + 1), shown[0]), Shown(kConductorHeaderTonic));
  }
}

// Typed texts as each field reads them: numbers held within 1..64, a tempo within
// 12.0..450.0, a note name or number for the tonic; a text naming no value changes nothing.
TEST_F(ConductorListTest, TypedHeaderTextsGiveValuesWithinTheirLimits) {
  const struct {
    int16_t view;
    const char* text;
    int32_t value;  // -1: unchanged
  } cases[] = {{kConductorHeaderNumerator, "0", 1},     {kConductorHeaderNumerator, "99", 64},
               {kConductorHeaderNumerator, "x3", -1},   {kConductorHeaderDenominator, "16", 16},
               {kConductorHeaderDenominator, "", -1},   {kConductorHeaderTempo, "4800", 4500},
               {kConductorHeaderTempo, ".5", 120},      {kConductorHeaderTempo, "fast", -1},
               {kConductorHeaderTonic, "62", 2},        {kConductorHeaderTonic, "F#2", 6},
               {kConductorHeaderTonic, "?", -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.view) + " '" + c.text + "'");
    MakeConductorSong(kMeters[1]);
    const int32_t before = GetConductorHeaderValue(c.view);
    Str255 text;
    CopyCStringToPascal(c.text, text);
    EXPECT_EQ(c.value >= 0 && c.value != before ? 1 : 0, ApplyConductorHeaderText(c.view, text));
    EXPECT_EQ(c.value >= 0 ? c.value : before, GetConductorHeaderValue(c.view));
  }
}

// Each kind inserted at the time selection; at tick 1 it lands at tick 2, as tick 1 holds the
// song's initial values. Undo takes it out again.
TEST_F(ConductorListTest, InsertedRecordsLandAtTheSelectionAndNeverAtTickOne) {
  MakeOneTrackSong(97, 6, 8);
  Put({{1, 0x90, 60, 100, 64}});
  const std::string before = SavedDocument();
  ASSERT_EQ(noErr, InsertConductorRecordOfKind(kInsertTempoRecord, 1));
  ASSERT_EQ(1, CountConductorListRows());
  EXPECT_EQ(2, ConductorTick(ConductorRecordAtRow(0)));
  EXPECT_EQ("1|01|001|||Tempo||110.0|||", Row(0));
  ExpectUndoRestores(before);
  const int32_t bar3 = BarToTick(2);
  for (int16_t choice : {kInsertKeyRecord, kInsertMeterRecord, kInsertVolumeRecord})
    ASSERT_EQ(noErr, InsertConductorRecordOfKind(choice, bar3));
  // Each in front of those already at its tick.
  EXPECT_EQ((std::vector<std::string>{"3|01|000|||Volume||0|||", "3|01|000|||Meter||4|4||", "3|01|000|||Key||C|Major||"}), Rows());
  const uint8_t* meter = ConductorRecordAtRow(1);
  EXPECT_EQ(gTicksPerQuarter, ConductorValue(meter));
  EXPECT_EQ(gWholeNoteTicks, ReadU16BE(meter + kConductorTicksPerBarOffset));
  EXPECT_EQ(paramErr, InsertConductorRecordOfKind(9, bar3));
  EXPECT_EQ(3, CountConductorListRows());
}

// A click in the mark column selects that record alone (the others deselected), a second
// click deselects it; the time selection spans the selected record.
TEST_F(ConductorListTest, TheMarkColumnSelectsRecordsAndTheTimeSelectionSpansThem) {
  MakeConductorSong(kMeters[1]);
  ConductorRecordAtRow(0)[kConductorFlagsOffset] |= kConductorSelected;
  EventRecord click{};
  HandleConductorListClick(&gConductorListRecord, Cell(2, kEventListMarkColumn), &click);
  for (int32_t row = 0; row < 4; ++row)
    EXPECT_EQ(row == 2, (ConductorRecordAtRow(row)[kConductorFlagsOffset] & kConductorSelected) != 0) << row;
  const uint32_t tick = uint32_t(ConductorTick(ConductorRecordAtRow(2)));
  EXPECT_EQ(tick, gTimeSelection.start.tick);
  EXPECT_EQ(tick + 1, gTimeSelection.end.tick);
  EXPECT_EQ(3, ConductorRecordAtRow(1)[kConductorFlagsOffset] & kConductorBeatsMask) << "a meter keeps its beats";
  HandleConductorListClick(&gConductorListRecord, Cell(1, kEventListMarkColumn), &click);
  EXPECT_NE(0, ConductorRecordAtRow(1)[kConductorFlagsOffset] & kConductorSelected);
  EXPECT_EQ(3, ConductorRecordAtRow(1)[kConductorFlagsOffset] & kConductorBeatsMask);
  EXPECT_EQ(0, ConductorRecordAtRow(2)[kConductorFlagsOffset] & kConductorSelected);
  // With Command the others keep their selection: row 3 joins row 1 and the time selection
  // spans both; a second Command-click on row 3 takes it out again.
  EventRecord command{};
  command.modifiers = cmdKey;
  HandleConductorListClick(&gConductorListRecord, Cell(3, kEventListMarkColumn), &command);
  for (int32_t row = 0; row < 4; ++row)
    EXPECT_EQ(row == 1 || row == 3, (ConductorRecordAtRow(row)[kConductorFlagsOffset] & kConductorSelected) != 0) << row;
  EXPECT_EQ(uint32_t(ConductorTick(ConductorRecordAtRow(1))), gTimeSelection.start.tick);
  EXPECT_EQ(uint32_t(ConductorTick(ConductorRecordAtRow(3))) + 1, gTimeSelection.end.tick);
  HandleConductorListClick(&gConductorListRecord, Cell(3, kEventListMarkColumn), &command);
  for (int32_t row = 0; row < 4; ++row)
    EXPECT_EQ(row == 1, (ConductorRecordAtRow(row)[kConductorFlagsOffset] & kConductorSelected) != 0) << row;
}

// An edit whose record is gone (the map changed under it) writes nothing anywhere.
TEST_F(ConductorListTest, AnEditOfARecordThatIsGoneChangesNothing) {
  MakeConductorSong(kMeters[0]);
  const uint8_t* last = ConductorRecordAtRow(3);
  ASSERT_TRUE(OpenConductorListEdit(int32_t(last - GetConductorMap()), 3));
  SetConductorListFieldValue(&gConductorListEdit, kConductorFieldVolume, 5);
  DeleteConductorRecord(ConductorRecordAtRow(3));
  const std::string before = SavedDocument();
  EXPECT_EQ(0, ApplyConductorListEdit(&gConductorListEdit));
  EXPECT_EQ(before, SavedDocument());
  EXPECT_FALSE(OpenConductorListEdit(3, 0)) << "an offset inside a record";
  EXPECT_FALSE(OpenConductorListEdit(-10, 0));
  EXPECT_FALSE(OpenConductorListEdit(1000000, 0));
}

// A list three rows high with its scroll bar: a line scroll moves the drawn rows' pixels and
// draws the row it uncovers, and the rows look as the whole list drawn at that top row does,
// in 4/4 and in 6/8; a line up at the first row changes nothing.
TEST_F(ConductorListTest, ALineScrollShowsWhatTheWholeListDrawnThereShows) {
  UpdateDefaultFontInfo();  // rows as high as the list font's lines
  ConductorListGeometry g = GetConductorListGeometry();
  SizeWindow(gConductorListRecord.window, 600, int16_t(g.listTop + 3 * g.lineHeight + 2), false);
  ASSERT_NE(nullptr, NewAppWindowControl(&gConductorListRecord, 132, false, nullptr, nullptr));
  ASSERT_EQ(3, CountVisibleConductorListRows());
  for (const Meter& m : kMeters) {
    SCOPED_TRACE(Trace(m));
    MakeConductorSong(m);
    for (int32_t bar = 5; bar < 8; ++bar) ASSERT_EQ(noErr, SetTempoAt(900 + 100 * bar, BarToTick(bar)));
    ASSERT_GE(CountConductorListRows(), 7);
    SelectWindow(gConductorListRecord.window);  // in front of the editor, where its pixels show
    UpdateConductorListScroller(&gConductorListRecord);
    SetControlValue(gConductorListRecord.vScrollBar, 0);
    DrawConductorListWindow();
    auto rows = [] {
      ConductorListGeometry now = GetConductorListGeometry();
      return WindowPixels(gConductorListRecord.window, Rect{now.listTop, 0, int16_t(now.listTop + 3 * now.lineHeight), now.listRight});
    };
    const struct {
      int16_t part;
      int32_t top;
    } steps[] = {{21, 1}, {21, 2}, {20, 1}, {21, 2}, {21, 3}, {20, 2}, {20, 1}, {20, 0}, {20, 0}};
    for (const auto& step : steps) {
      std::vector<uint32_t> before = rows();
      int32_t topBefore = GetConductorListTopRow();
      ScrollConductorList(step.part);
      ASSERT_EQ(step.top, GetConductorListTopRow()) << "part " << step.part;
      std::vector<uint32_t> scrolled = rows();
      EXPECT_EQ(step.top != topBefore, scrolled != before) << "part " << step.part << " to row " << step.top;
      DrawConductorListWindow();
      EXPECT_TRUE(scrolled == rows()) << "part " << step.part << " to row " << step.top;
    }
  }
}

// The list scrolls to the record in force at the song position, but not while the follow is
// held (a control of the window being tracked).
TEST_F(ConductorListTest, TheListFollowsTheSongPositionUnlessHeld) {
  ASSERT_NO_FATAL_FAILURE(ShowThreeRowsOfTempos(5, 8));
  const LocatePoint kept = gLocatePoint;
  gLocatePoint.tick = uint32_t(ConductorTick(ConductorRecordAtRow(5)));
  gFollowHold = kFollowHoldDrag;
  FollowSongPositionInConductorList();
  EXPECT_EQ(0, GetConductorListTopRow()) << "held: the list stays";
  gFollowHold = 0;
  // A number field open in the list holds it; one open in another window (the event list's
  // bar field kept after Return) does not.
  SetScratchRect(20, 20, 60, 20);
  ActivateValueField([](int32_t) {}, 1, 9999, 12, nullptr);
  gValueField.port = GetWindowPort(GetAppWindowRef(GetWindowForKind(kConductorListKind)));
  FollowSongPositionInConductorList();
  EXPECT_EQ(0, GetConductorListTopRow()) << "a field of its own: the list stays";
  CGrafPort elsewhere{};
  gValueField.port = &elsewhere;
  EXPECT_TRUE(FollowSongPositionInConductorList()) << "a field in another window held the list";
  ResetValueField();
  const int32_t top = GetConductorListTopRow();
  EXPECT_LE(top, 5);
  EXPECT_GT(top + CountVisibleConductorListRows(), 5) << "the row at the song position is shown";
  gLocatePoint = kept;
}

// End, Home or Return, as the program's hooks route them, scroll the open list to the record
// in force at the new song position.
TEST_F(ConductorListTest, ALocateShowsTheRecordAtTheSongPosition) {
  ASSERT_NO_FATAL_FAILURE(ShowThreeRowsOfTempos(5, 9));
  const LocatePoint kept = gLocatePoint;
  const uint32_t at = uint32_t(ConductorTick(ConductorRecordAtRow(6))) + 1;
  LocateAndShowInWindows(at, kEditorWindowKindsMask);
  const int32_t top = GetConductorListTopRow();
  EXPECT_LE(top, 6);
  EXPECT_GT(top + CountVisibleConductorListRows(), 6) << "the row at the song position is shown";
  gLocatePoint = kept;
}

// The map changed by the commands of other windows (the Tempo dialog, the Time and Key dialog,
// both over the time selection): the open list is asked to draw again and shows the new rows.
TEST_F(ConductorListTest, AChangeOfTheMapElsewhereRedrawsTheList) {
  struct Change {
    const char* name;
    void (*apply)();
  };
  const Change kChanges[] = {
      {"the Tempo dialog",
       [] {
         TempoDialogFields f = GetTempoDialogDefaults();
         f.tempo = 875;
         ApplyTempoDialog(f);
       }},
      {"the Time and Key dialog",
       [] {
         SignatureDialogFields f = GetSignatureDialogDefaults();
         f.numerator = 5;
         f.denominator = 4;
         ASSERT_TRUE(ApplySignatureDialog(f));
       }},
  };
  for (const Meter& m : kMeters) {
    ASSERT_NO_FATAL_FAILURE(MakeConductorSong(m));
    SetTimeRange(uint32_t(BarToTick(5)), uint32_t(BarToTick(6)));
    for (const Change& change : kChanges) {
      SCOPED_TRACE(std::string(change.name) + " in " + Trace(m));
      const std::vector<std::string> before = Rows();
      const uint32_t requests = gRedrawRequests[kConductorListKind];
      change.apply();
      ASSERT_NE(before, Rows()) << "the command changed no record";
      EXPECT_GT(gRedrawRequests[kConductorListKind], requests) << "the list still shows the old rows";
    }
  }
}

}  // namespace
}  // namespace event_list_test
