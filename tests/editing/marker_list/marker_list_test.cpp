// The marker list and the marker dialog's end: a marker's time in bars (4/4 at 480, 6/8 at 97)
// and in time code, the text copied of the selected markers, the dialog's OK, delete and
// Cancel on new and existing markers as one undoable step, the arrows' limits, and the list's
// clicks: select, widen with Shift, toggle a lock without touching the selection, locate.
#include <gtest/gtest.h>

#include <algorithm>

#include <cstring>
#include <string>
#include <vector>

#include "editing/marker_list/marker_dialog.h"
#include "editing/marker_list/marker_list_rows.h"
#include "editing/marker_list/marker_list_window.h"
#include "editing/marker_list/marker_move_dialog.h"
#include "editors/key_command_hooks.h"
#include "platform/windows/scrap.h"
#include "platform/windows/windows.h"
#include "sequencer/clock/time_code_format.h"
#include "sequencer/transport/transport_tempo.h"
#include "song/conductor/conductor_map.h"
#include "song/conductor/conductor_time.h"
#include "song/conductor/markers.h"
#include "song/conductor/tempo_tables.h"
#include "song/events/time_selection.h"
#include "song/model/song_context.h"
#include "song_dialogs/marker_dialog_fields.h"
#include "tests/editing/event_list/event_list_fixture.h"
#include "toolkit/windows/app_windows.h"

namespace event_list_test {
namespace {

struct Meter {
  int32_t resolution, numerator, denominator;
};

std::string Text(const unsigned char* p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }

Str255 gName;
ConstStr255Param P(const std::string& s) {
  gName[0] = uint8_t(std::min<size_t>(s.size(), 255));
  std::memcpy(gName + 1, s.data(), gName[0]);
  return gName;
}

uint32_t gLocated = 0;

class MarkerListTest : public EventListTest {
 protected:
  void SetUp() override {
    EventListTest::SetUp();
    gSmpteRateCode = 3;
    gSongStartOffset = 0;
    gClockTempoFactor = kUnityTempoFactor;  // times follow ticks at the song's tempo
    CreatePlaceholderAppWindow(GetWindowSlot(kMarkerListKind), &gMarkerListRecord, kMarkerListKind, "Markers",
                               Rect{60, 20, 560, 620});
    ShowWindow(gMarkerListRecord.window);
    saved_ = gKeyCommandHooks.locateToPosition;
    gKeyCommandHooks.locateToPosition = [](uint32_t tick) { gLocated = tick; };
  }
  void TearDown() override {
    gKeyCommandHooks.locateToPosition = saved_;
    EventListTest::TearDown();
  }
  void Song(const Meter& m = {480, 4, 4}) {
    MakeOneTrackSong(m.resolution, m.numerator, m.denominator);
    Put({{1, 0x90, 60, 100, 64}});
  }
  // name@tick/kind/flags for every marker.
  static std::vector<std::string> Markers() {
    std::vector<std::string> out;
    for (int32_t n = 0; n < CountMarkers(); ++n) {
      uint8_t* r = GetMarkerAt(n);
      out.push_back(Text(GetMarkerName(r)) + "@" + std::to_string(MarkerTick(r)) + "/" + std::to_string(MarkerKind(r)) +
                    "/" + std::to_string(MarkerFlags(r)));
    }
    return out;
  }
  void Click(int32_t row, int16_t h, bool shift = false) {
    MarkerListGeometry g = GetMarkerListGeometry();
    EventRecord event{};
    event.when = when_ += 1000;  // never a double click
    event.modifiers = shift ? EventModifiers(shiftKey) : EventModifiers(0);
    Point where{int16_t(g.listTop + row * g.lineHeight + g.lineHeight / 2), h};
    HandleMarkerListClick(&gMarkerListRecord, where, &event);
  }
  void (*saved_)(uint32_t) = nullptr;
  uint32_t when_ = 0;
};

// Each marker's time as the list shows it: bar, beat and tick from the meter map; in time code
// from the marker's own time.
TEST_F(MarkerListTest, TimesShowInBarsByTheMeterAndInTimeCode) {
  const struct {
    Meter meter;
    int32_t bar, beat, tick;
    const char* shown;
  } cases[] = {{{480, 4, 4}, 0, 0, 0, "1:1:0"},   {{480, 4, 4}, 2, 3, 479, "3:4:479"},
               {{97, 6, 8}, 0, 5, 47, "1:6:47"},  {{97, 6, 8}, 1, 0, 0, "2:1:0"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    Song(c.meter);
    uint32_t tick = uint32_t(BarBeatTickToTick(c.bar, c.beat, c.tick));
    ASSERT_EQ(noErr, AddMarker(P("M"), tick, 1, 0, 0));
    Str255 text;
    FormatMarkerTime(0, false, text);
    EXPECT_EQ(c.shown, Text(text));
  }
  Song();
  const uint32_t time = ((3600 + 2 * 60 + 3) * 30 + 4) * 80;  // 1:02:03 and frame 4 at 30 frames
  ASSERT_EQ(noErr, AddMarker(P("Chorus"), 5000, 1, 1, time));
  ASSERT_EQ(noErr, AddMarker(P("Left out"), 6000, 1, 0, 0));
  Str255 text;
  FormatMarkerTime(0, true, text);
  EXPECT_EQ("1:02:03:04", Text(text));
  SetMarkerSelected(0, true);
  EXPECT_EQ("[01:02:03.04]\rChorus\r", MakeMarkersText(true)) << "the selected marker alone";
  EXPECT_EQ("[3:3:199]\rChorus\r", MakeMarkersText(false)) << "in bars: tick 5000 of 4/4 at 480, from tick 1";
}

// The dialog's end on the markers A and B at one tick and C later: OK keeping the tick
// rewrites in place, a new tick moves it, delete removes it, a new marker goes behind those of
// its tick, selected, its name cut to 120 characters and its kind held in 1..3; a locked
// marker keeps its time. Each is one step that Undo takes back; Cancel changes nothing.
TEST_F(MarkerListTest, TheDialogsEndStoresMovesAndDeletesMarkers) {
  const std::string longName(130, 'x');
  struct Case {
    const char* what;
    int32_t index;
    uint32_t command;
    std::string name;
    uint32_t tick;
    int32_t kind;
    bool locked;
    std::vector<std::string> after;
  };
  const Case cases[] = {
      {"in place", 0, kMarkerDialogOk, "A2", 100, 3, false, {"A2@100/3/128", "B@100/1/0", "C@900/2/0"}},
      {"moved", 0, kMarkerDialogOk, "A", 1000, 1, false, {"B@100/1/0", "C@900/2/0", "A@1000/1/128"}},
      {"deleted", 1, kMarkerDialogDelete, "B", 100, 1, false, {"A@100/1/0", "C@900/2/0"}},
      {"new", -1, kMarkerDialogOk, longName, 100, 7, false,
       {"A@100/1/0", "B@100/1/0", std::string(120, 'x') + "@100/1/128", "C@900/2/0"}},
      {"locked", 2, kMarkerDialogOk, "C", 900, 2, true, {"A@100/1/0", "B@100/1/0", "C@900/2/129"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Song();
    ASSERT_EQ(noErr, AddMarker(P("A"), 100, 1, 0, 0));
    ASSERT_EQ(noErr, AddMarker(P("B"), 100, 1, 0, 0));
    ASSERT_EQ(noErr, AddMarker(P("C"), 900, 2, 0, 0));
    const std::string before = SavedDocument();
    MarkerDialogEnd end;
    end.command = c.command;
    ConstStr255Param name = P(c.name);
    std::memcpy(end.name, name, size_t(name[0]) + 1);
    end.tick = c.tick;
    end.time = c.locked ? 12345 : 0;
    end.locked = c.locked;
    end.kind = c.kind;
    ASSERT_EQ(1, ApplyMarkerDialogEnd(c.index, end));
    EXPECT_EQ(c.after, Markers());
    if (c.locked) { EXPECT_EQ(12345u, MarkerTime(GetMarkerAt(2))); }
    ExpectUndoRestores(before);
    end.command = kMarkerDialogCancel;
    EXPECT_EQ(0, ApplyMarkerDialogEnd(c.index, end));
    EXPECT_EQ(before, SavedDocument());
  }
}

// The arrows' limits: the tick field stops below the beat (an eighth of 97 ticks a quarter in
// 6/8), the beat at the bar's beats, the time code at its own limits.
TEST_F(MarkerListTest, TheArrowsKeepEachFieldInItsLimits) {
  Song({97, 6, 8});
  const struct {
    int32_t field, low, high;
  } cases[] = {{5, 1, 9999}, {6, 1, 6}, {7, 0, 47}, {9, 0, 31}, {10, 0, 59}, {11, 0, 59}, {12, 0, 29}, {13, 0, 79}};
  for (const auto& c : cases) {
    int32_t low = -1, high = -1;
    GetMarkerFieldLimits(c.field, 1, &low, &high);
    EXPECT_EQ(c.low, low) << c.field;
    EXPECT_EQ(c.high, high) << c.field;
  }
}

// The list's clicks: a click selects that marker alone, Shift widens from the first selected
// one, the lock column toggles the lock and keeps the selection, the mark column locates the
// song position to the marker; the time selection spans the selected markers.
TEST_F(MarkerListTest, ClicksSelectLockAndLocate) {
  Song();
  for (uint32_t tick : {100u, 500u, 900u, 1300u}) ASSERT_EQ(noErr, AddMarker(P(std::string("M").append(std::to_string(tick))), tick, 1, 0, 0));
  Click(1, 140);
  EXPECT_EQ((std::vector<std::string>{"M100@100/1/0", "M500@500/1/128", "M900@900/1/0", "M1300@1300/1/0"}), Markers());
  EXPECT_EQ(500u, gTimeSelection.start.tick);
  EXPECT_EQ(501u, gTimeSelection.end.tick);
  Click(3, 140, true);
  EXPECT_EQ((std::vector<std::string>{"M100@100/1/0", "M500@500/1/128", "M900@900/1/128", "M1300@1300/1/128"}), Markers());
  EXPECT_EQ(1301u, gTimeSelection.end.tick);
  Click(0, 5);
  EXPECT_EQ((std::vector<std::string>{"M100@100/1/1", "M500@500/1/128", "M900@900/1/128", "M1300@1300/1/128"}), Markers())
      << "the lock toggled, the selection kept";
  EXPECT_NE(0, gSongModified);
  Click(2, (kMarkerMarkLeft + kMarkerMarkRight) / 2);
  EXPECT_EQ(900u, gLocated);
  EXPECT_EQ(2, GetCurrentListMarker());
  Click(7, 140);  // below the last marker: nothing selected
  EXPECT_EQ((std::vector<std::string>{"M100@100/1/1", "M500@500/1/0", "M900@900/1/0", "M1300@1300/1/0"}), Markers());

  // The marks' images: the padlock on the locked marker's row, the current marker's arrow on
  // its row, in its own colour; none on the others.
  SelectWindow(gMarkerListRecord.window);  // in front of the editor, where its pixels show
  DrawMarkerListWindow();
  MarkerListGeometry g = GetMarkerListGeometry();
  auto ink = [&](int32_t row, int16_t left, int16_t right, bool (*colour)(uint32_t)) {
    Rect cell{int16_t(g.listTop + row * g.lineHeight), left, int16_t(g.listTop + (row + 1) * g.lineHeight), right};
    std::vector<uint32_t> pixels = WindowPixels(gMarkerListRecord.window, cell);
    return std::count_if(pixels.begin(), pixels.end(), colour);
  };
  auto black = [](uint32_t p) { return p == 0; };
  auto blue = [](uint32_t p) { return (p & 0xFF) >= 0x80 && (p >> 8) < 0x40; };
  EXPECT_GE(ink(0, kMarkerLockLeft, kMarkerLockRight + 2, black), 40) << "no padlock on the locked row";
  EXPECT_EQ(0, ink(1, kMarkerLockLeft, kMarkerLockRight + 2, black));
  EXPECT_GE(ink(2, kMarkerMarkLeft, kMarkerNameLeft, blue), 20) << "no arrow on the current marker's row";
  EXPECT_EQ(0, ink(0, kMarkerMarkLeft, kMarkerNameLeft, blue));
}

// The header pop-up's choices: Select Locked Markers selects exactly the locked ones, Copy
// Markers as Text puts the selected ones on the clipboard as text.
TEST_F(MarkerListTest, ThePopUpSelectsTheLockedMarkersAndCopiesThemAsText) {
  Song({97, 6, 8});
  ASSERT_EQ(noErr, AddMarker(P("Free"), 100, 1, 0, 0));
  ASSERT_EQ(noErr, AddMarker(P("Held"), 300, 1, 1, TickToTime(300)));
  ASSERT_EQ(noErr, AddMarker(P("Also held"), 500, 1, 1, TickToTime(500)));
  SetMarkerSelected(0, true);
  RunMarkerListChoice(2);
  EXPECT_EQ((std::vector<std::string>{"Free@100/1/0", "Held@300/1/129", "Also held@500/1/129"}), Markers());
  RunMarkerListChoice(3);
  ScrapRef scrap = nullptr;
  ASSERT_EQ(noErr, GetCurrentScrap(&scrap));
  char text[256] = {};
  Size size = sizeof text - 1;
  ASSERT_EQ(noErr, GetScrapFlavorData(scrap, FourCC("TEXT"), &size, text));
  // Ticks 300 and 500 of 6/8 at 97, from tick 1: bars of six eighths of 48.
  EXPECT_EQ("[2:1:11]\rHeld\r[2:5:19]\rAlso held\r", std::string(text, size_t(size)));
}

// Move Markers' shift: every selected marker's time grows by the difference; one not locked to
// time takes its tick from the new time, a locked one keeps its tick; the others stay; the list
// is sorted again; Undo takes it back. An earlier time is held at the song's start.
TEST_F(MarkerListTest, MovingMarkersShiftsTheSelectedOnesByTheTimeDifference) {
  for (const Meter& m : {Meter{480, 4, 4}, Meter{97, 6, 8}}) {
    SCOPED_TRACE(std::to_string(m.resolution));
    Song(m);
    ASSERT_EQ(noErr, AddMarker(P("A"), 100, 1, 0, 0));
    ASSERT_EQ(noErr, AddMarker(P("B"), 300, 1, 1, TickToTime(300)));
    ASSERT_EQ(noErr, AddMarker(P("C"), 500, 1, 0, 0));
    SavedDocument();  // saving leaves no marker selected: the selection is made after it
    SetMarkerSelected(0, true);
    SetMarkerSelected(1, true);
    const std::vector<std::string> before = Markers();
    const uint32_t from = GetMarkerTime(0), to = TickToTime(700);
    ASSERT_EQ(1, ShiftSelectedMarkers(to, from));
    // A moved to tick 700 behind C; B, locked, keeps its tick and gets the later time.
    EXPECT_EQ((std::vector<std::string>{"B@300/1/129", "C@500/1/0", "A@700/1/128"}), Markers());
    EXPECT_EQ(TickToTime(300) + (to - from), MarkerTime(GetMarkerAt(0)));
    Edit(edit_test::kUndoItem);
    EXPECT_EQ(before, Markers());
    ASSERT_EQ(1, ShiftSelectedMarkers(0, TickToTime(900)));
    EXPECT_EQ(1u, MarkerTick(GetMarkerAt(0))) << "held at the song's start";
    EXPECT_EQ(0u, MarkerTime(GetMarkerAt(0)));
  }
  ClearMarkerSelection();
  EXPECT_EQ(0, ShiftSelectedMarkers(5000, 100)) << "no marker selected";
}

}  // namespace
}  // namespace event_list_test
