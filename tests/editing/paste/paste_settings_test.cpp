// What a paste brings besides the clipboard's events: the conductor list's settings at the
// clipboard's start, the drum rows of the pattern tools' transposition, the tracks that
// refuse a transposition, the editors' stored pane procedures after Paste and Duplicate, and
// the marker list's copy of its selected markers.
#include <algorithm>
#include <vector>

#include "editing/clipboard/cut_command.h"
#include "editing/clipboard/paste.h"
#include "editing/clipboard/paste_events.h"
#include "editors/selection/selected_panes.h"
#include "base/error_report_hooks.h"
#include "toolkit/windows/editor_panes.h"
#include "toolkit/windows/stored_pane_procedures.h"
#include "song/conductor/conductor_map.h"
#include "song/conductor/markers.h"
#include "song/model/track_drum_map.h"
#include "tests/editing/clipboard/clipboard_fixture.h"

using clip_test::Ev;
using clip_test::Note;

namespace {

int gReports = 0;

class PasteSettingsFixture : public ClipboardFixture {
 protected:
  void SetUp() override {
    ClipboardFixture::SetUp();
    gReports = 0;
    gErrorReportHooks.showCautionAlert = [](int16_t) -> int16_t {
      ++gReports;
      return 1;
    };
  }
  void TearDown() override {
    gEditorPaneCount = 0;
    gPaneVisitMask = 0;
    gCurrentViewMode = 0;
    gStoredPaneProcedure = gSecondStoredPaneProcedure = nullptr;
    ClipboardFixture::TearDown();
  }

  // Track n gets a drum map whose rows 1, 2, 3 play the notes given.
  void GiveDrumMap(int32_t n, std::vector<uint8_t> rowNotes) {
    SelectSong(song_);
    ASSERT_TRUE(SelectTrackWithNumber(n));
    Handle map = NewHandleClear(kDrumMapMinimumSize);
    ASSERT_TRUE(map);
    uint8_t* m = reinterpret_cast<uint8_t*>(HandleData(map));
    m[kDrumMapRowCount] = uint8_t(rowNotes.size());
    for (size_t r = 0; r < rowNotes.size(); ++r) {
      m[kDrumMapNoteOfRow + r + 1] = rowNotes[r];
      m[kDrumMapRowOfNote + rowNotes[r]] = uint8_t(r + 1);
    }
    WriteU32BE(gCurrentTrack + kTrackDrumData, map.id);
  }

  // The selected bit of each event of track n.
  std::vector<bool> SelectedOf(int32_t n) {
    SelectSong(song_);
    std::vector<bool> selected;
    if (!SelectTrackWithNumber(n)) return selected;
    for (const uint8_t* e = GetCurrentTrackEventsPtr(); e && SeqEventTime(e) != 0; e += GetSeqEventLength(e))
      selected.push_back((e[kEventFlags] & kEventSelected) != 0);
    return selected;
  }

  void SelectEventsOf(int32_t n) {
    SelectSong(song_);
    ASSERT_TRUE(SelectTrackWithNumber(n));
    for (uint8_t* e = GetCurrentTrackEventsPtr(); SeqEventTime(e) != 0; e += GetSeqEventLength(e))
      e[kEventFlags] |= kEventSelected;
  }
};

// The conductor records at tick as {kind, value} (a meter's value is beats x 1000 + ticks
// per beat).
std::vector<std::pair<int, int>> RecordsAt(int32_t tick) {
  std::vector<std::pair<int, int>> found;
  for (const uint8_t* r = GetConductorMap(); ConductorKind(r) != kConductorEnd; r += kConductorRecordSize) {
    if (ConductorTick(r) != tick) continue;
    ConductorRecordView v(const_cast<uint8_t*>(r));
    int value = v.Kind() == kConductorMeter ? v.BeatsPerBar() * 1000 + v.TicksPerBeat()
                : v.Kind() == kConductorKey ? v.KeyCode()
                                            : v.Value();
    found.push_back({v.Kind(), value});
  }
  return found;
}

void SetHeaderSettings(int32_t beats, int32_t ticksPerBeat, int32_t tempo, uint8_t key) {
  gConductorState.beatsPerBar = beats;
  gConductorState.ticksPerBeat = ticksPerBeat;
  gConductorState.ticksPerBar = beats * ticksPerBeat;
  SetMeterAt(1);
  SetTempoAt(tempo, 1);
  gConductorState.key = key;
  SetKeySignatureAt(1);
}

// A conductor-list clipboard that starts at the song's start brings the meter, tempo and key
// in force there: each is set at the paste point where the destination's differs.
TEST_F(PasteSettingsFixture, AConductorListPasteSetsTheClipboardsStartSettingsAtThePastePoint) {
  const int32_t quarter = ReadU16BE(gCurrentSong + kSongResolution);
  const struct {
    const char* name;
    uint32_t copyStart;
    bool changeAfterCopy;
    int32_t destinationQuarter;
    std::vector<std::pair<int, int>> expected;
  } cases[] = {
      {"6/8, a slower tempo and another key", 1, true, quarter,
       {{kConductorMeter, 6000 + quarter / 2}, {kConductorTempo, 900}, {kConductorKey, 3}}},
      {"the same settings already in force", 1, false, quarter, {}},
      {"a clipboard that starts later", 500, true, quarter, {}},
      // Ticks go to the destination's resolution; the tempo by resolution over resolution.
      {"a destination of three times the resolution", 1, true, 3 * quarter,
       {{kConductorMeter, 6000 + 3 * quarter / 2}, {kConductorTempo, 300}, {kConductorKey, 3}}},
  };
  for (const auto& c : cases) {
    SelectSong(song_);
    ResetConductorMap();
    SetHeaderSettings(6, quarter / 2, 900, 3);
    gEditContextKind = kContextConductorList;
    Copy(1, c.copyStart, 1000);
    ASSERT_EQ(kClipboardKindConductor, GetClipboardRecord()[kClipboardKind]) << c.name;
    if (c.changeAfterCopy) SetHeaderSettings(4, quarter, 1200, 0);
    WriteU16BE(gCurrentSong + kSongResolution, uint16_t(c.destinationQuarter));
    SelectOnly(1);
    SetTimeRange(2000, 2000);
    EXPECT_EQ(noErr, PasteFromClipboard(0, 0, 0, nullptr)) << c.name;
    std::vector<std::pair<int, int>> found = RecordsAt(2000);
    std::sort(found.begin(), found.end());
    EXPECT_EQ(c.expected, found) << c.name;
    WriteU16BE(gCurrentSong + kSongResolution, uint16_t(quarter));
  }
}

// In a drum view of a track with a drum map the pattern tools move a note by rows of the map.
TEST_F(PasteSettingsFixture, TheCursorEventMovesByDrumRowsInADrumView) {
  const struct {
    int16_t viewMode;
    int32_t options;
    uint8_t note;
    int32_t delta;
    uint8_t expected;
  } cases[] = {
      {1, 0, 38, 1, 42},    // row 2 to row 3
      {16, 0, 42, -2, 36},  // the other drum view
      {1, 0, 38, 5, 42},    // held at the last row
      {1, 0, 38, -5, 36},   // held at the first row
      {1, 1, 38, 2, 36},    // wrapped round the three rows
      {1, 1, 38, -4, 36},
      {1, 0, 50, 1, 51},    // a note without a row moves by a semitone
      {0, 0, 38, 1, 39},    // the note view moves by semitones
  };
  GiveDrumMap(1, {36, 38, 42});
  for (const auto& c : cases) {
    SelectSong(song_);
    SelectTrackWithNumber(1);
    undo_test::SetTrackEvents(clip_test::Bytes({Note(100, 10, c.note)}));
    gCurrentViewMode = c.viewMode;
    gCurrentEvent = GetCurrentTrackEventsPtr();
    TransposeCursorEvent(c.options, 200, c.delta);
    EXPECT_EQ(c.expected, gCurrentEvent[kEventData1])
        << "mode " << c.viewMode << " options " << c.options << " note " << int(c.note) << " by " << c.delta;
  }
}

// A repeated paste that transposes leaves the notes of a drum track where they are, says so in
// the transposition's flag, and tells the user once.
TEST_F(PasteSettingsFixture, ADrumTrackRefusesARepeatTransposition) {
  for (bool drums : {false, true}) {
    gPasteOptions = kPasteNoSplit | kPasteTranspose;
    SetEvents(1, {Note(1000, 5, 36), Note(1010, 5, 38)});
    Copy(1, 1000, 1020);
    SetEvents(2, {});
    if (drums) GiveDrumMap(2, {36, 38});
    gRepeatTransposition = RepeatTransposition{60, 62, kTransposeChromatic};
    gReports = 0;
    SelectOnly(2);
    SetTimeRange(2000, 2000);
    EXPECT_EQ(noErr, PasteFromClipboard(1, 0, 0, nullptr));
    std::vector<Ev> expected = drums ? std::vector<Ev>{Note(2000, 5, 36), Note(2010, 5, 38)}
                                     : std::vector<Ev>{Note(2000, 5, 38), Note(2010, 5, 40)};
    EXPECT_EQ(expected, EventsOf(2)) << "drums " << drums;
    EXPECT_EQ(drums, (gRepeatTransposition.flags & kTransposeRefused) != 0) << "drums " << drums;
    EXPECT_EQ(drums ? 1 : 0, gReports) << "drums " << drums;
    EXPECT_EQ(62, gRepeatTransposition.targetNote);
  }
}

// The editor panes: pane 0 shows track 2 and is visited, pane 1 shows track 3 and is not;
// pane 2, the tempo pane, is visited but shows no track's events.
void SetUpPanes() {
  gEditorPaneCount = 3;
  gEditorPanes[0] = EditorPane();
  gEditorPanes[0].track = 2;
  gEditorPanes[1] = EditorPane();
  gEditorPanes[1].track = 3;
  gEditorPanes[2] = EditorPane();
  gEditorPanes[2].kind = kPaneKindSpecial1;
  gEditorPanes[2].track = 3;
  gPaneVisitMask = 0x5;
  InstallStoredPaneProcedures();
}

// A user's Paste leaves nothing selected in the visited panes (the selection is a position
// afterwards); a paste without an undo step (the internal users) leaves the flags alone.
TEST_F(PasteSettingsFixture, AUsersPasteClearsTheSelectionOfTheVisitedPanes) {
  for (int16_t undoKind : {int16_t(0), int16_t(4)}) {
    gEditorPaneCount = 0;  // the copy takes track 1, which no pane shows
    SetEvents(1, {Note(1000, 10, 60), Note(1050, 10, 62)});
    SelectEventsOf(1);
    Copy(1, 1000, 1100);
    SetEvents(2, {Note(100, 10, 40)});
    SelectEventsOf(2);
    SetEvents(3, {Note(100, 10, 41)});
    SelectEventsOf(3);
    SetUpPanes();
    SelectOnly(2);
    SetTimeRange(2000, 2000);
    EXPECT_EQ(noErr, PasteFromClipboard(0, 0, undoKind, nullptr));
    bool kept = undoKind == 0;
    EXPECT_EQ((std::vector<bool>{kept, kept, kept}), SelectedOf(2)) << "undo kind " << undoKind;
    EXPECT_EQ(std::vector<bool>{true}, SelectedOf(3)) << "no visited track pane shows track 3";
  }
}

// Duplicate makes the copy the selection: in the visited panes the events of the new range
// are the selected ones.
TEST_F(PasteSettingsFixture, DuplicateSelectsTheCopyInTheVisitedPanes) {
  SetEvents(2, {Note(100, 10, 40), Note(150, 10, 41)});
  SelectEventsOf(2);
  SetEvents(3, {Note(100, 10, 41)});
  SetUpPanes();
  SelectOnly(2);
  SetTimeRange(100, 200);
  DuplicateSelection();
  EXPECT_EQ((std::vector<Ev>{Note(100, 10, 40), Note(150, 10, 41), Note(200, 10, 40), Note(250, 10, 41)}),
            EventsOf(2));
  EXPECT_EQ((std::vector<bool>{false, false, true, true}), SelectedOf(2));
  EXPECT_EQ(std::vector<bool>{false}, SelectedOf(3));
}

std::vector<uint32_t> MarkerTicks() {
  std::vector<uint32_t> ticks;
  for (int32_t i = 0; i < CountMarkers(); ++i) ticks.push_back(MarkerTick(GetMarkerAt(i)));
  return ticks;
}

// Copy and Cut in the marker list take its selected markers and the range they span; Paste
// puts them at the paste point, and not the unselected marker that lay between them.
TEST_F(PasteSettingsFixture, TheMarkerListCopiesAndCutsItsSelectedMarkers) {
  const unsigned char verse[] = {5, 'V', 'e', 'r', 's', 'e'};
  for (bool cut : {false, true}) {
    SelectSong(song_);
    while (CountMarkers() > 0) DeleteMarker(GetMarkerAt(0));
    ASSERT_EQ(noErr, AddMarkerWithFlags(verse, 1, 1200, 0, 0, 0, nullptr, 0));
    ASSERT_EQ(noErr, AddMarker(verse, 1500, 1, 0, 0));
    ASSERT_EQ(noErr, AddMarkerWithFlags(verse, 1, 1800, 0, 0, 0, nullptr, 100));
    gEditContextKind = kContextMarkers;
    SetTimeRange(10, 20);
    if (cut) CutSelection();
    else CopySelection();
    ASSERT_NE(nullptr, GetClipboardRecord());
    EXPECT_EQ(kClipboardKindMarkers, GetClipboardRecord()[kClipboardKind]);
    EXPECT_EQ(1200u, gTimeSelection.start.tick);
    EXPECT_EQ(1900u, gTimeSelection.end.tick);
    std::vector<uint32_t> left = cut ? std::vector<uint32_t>{1500} : std::vector<uint32_t>{1200, 1500, 1800};
    EXPECT_EQ(left, MarkerTicks());
    gEditContextKind = kContextMarkers;
    SetTimeRange(3001, 3001);
    EXPECT_EQ(noErr, PasteFromClipboard(0, 0, 4, nullptr));
    std::vector<uint32_t> expected = cut ? std::vector<uint32_t>{1500, 3001, 3601}
                                         : std::vector<uint32_t>{1200, 1500, 1800, 3001, 3601};
    EXPECT_EQ(expected, MarkerTicks()) << (cut ? "cut" : "copy");
    EXPECT_EQ(100, MarkerLength(GetMarkerAt(CountMarkers() - 1)));
  }
}

}  // namespace
