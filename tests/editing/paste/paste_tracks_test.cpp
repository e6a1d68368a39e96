// What a pasted track brings besides its events: whole tracks replaced wherever the paste
// covers them, the clipboard track's drum map in force for the clear of the destination
// range, and the instruments of tracks that play through the instrument table matched in the
// table the paste goes into.
#include <string>

#include "editing/clipboard/paste.h"
#include "editing/clipboard/paste_instrument.h"
#include "platform/memory/memory.h"
#include "base/error_report_hooks.h"
#include "toolkit/windows/app_windows.h"
#include "toolkit/windows/editor_panes.h"
#include "song/instruments/instrument_table.h"
#include "song/model/track_drum_map.h"
#include "song/model/track_entries.h"
#include "song/model/utility_track_access.h"
#include "song/model/redraw_hooks.h"
#include "tests/editing/clipboard/clipboard_fixture.h"

using clip_test::Ev;
using clip_test::Note;

namespace {

class PasteTracksTest : public ClipboardFixture {
 protected:
  void SetUp() override {
    ClipboardFixture::SetUp();
    gErrorReportHooks.showCautionAlert = [](int16_t) -> int16_t { return 1; };
  }
  void TearDown() override {
    gCurrentViewMode = 0;
    ClipboardFixture::TearDown();
  }

  OSErr PasteAt(int32_t to, uint32_t at, uint32_t context) {
    SelectOnly(to);
    gEditContextKind = context;
    SetTimeRange(at, at);
    return PasteFromClipboard(0, 0, 0, nullptr);
  }

  void Name(int32_t n, const char* text) {
    SelectSong(song_);
    ASSERT_TRUE(SelectTrackWithNumber(n));
    Str255 name;
    name[0] = uint8_t(std::strlen(text));
    std::memcpy(name + 1, text, name[0]);
    SetTrackName(name);
  }

  std::string NameOf(int32_t n) {
    SelectSong(song_);
    if (!SelectTrackWithNumber(n)) return {};
    Str255 name;
    GetTrackNameText(gCurrentTrack, name);
    return std::string(reinterpret_cast<char*>(name + 1), name[0]);
  }
};

// A paste that covers whole tracks replaces them in any context that is not a lane; a lane,
// a narrowed note range and a paste point past the start paste into the track.
TEST_F(PasteTracksTest, WholeTracksAreReplacedWhereverThePasteCoversThem) {
  const struct {
    const char* name;
    uint32_t context;
    uint8_t low;
    uint32_t at;
    bool replaced;
  } cases[] = {
      {"editor", kContextEditorNotes, 0, 1, true},
      {"track window", kContextTrackWindow, 0, 1, true},
      {"song list", kContextSongList, 0, 1, true},
      {"window 15", kContextWindow15, 0, 1, true},
      {"data lane", kContextEditorLane, 0, 1, false},
      {"a pitch range", kContextEditorNotes, 40, 1, false},
      {"later paste point", kContextEditorNotes, 0, 2, false},
  };
  for (const auto& c : cases) {
    SetEvents(1, {Note(100, 10, 70), Note(3000, 10, 71)});
    Name(1, "Theme");
    SetEvents(2, {Note(200, 10, 50), Note(2500, 10, 51)});
    Name(2, "Old");
    gEditContextKind = kContextEditorNotes;
    gFilterLowNote = c.low;
    Copy(1, 1, 4000);
    gFilterLowNote = 0;
    ASSERT_EQ(noErr, PasteAt(2, c.at, c.context)) << c.name;
    EXPECT_EQ(c.replaced ? "Theme" : "Old", NameOf(2)) << c.name;
    if (c.replaced) { EXPECT_EQ((std::vector<Ev>{Note(100, 10, 70), Note(3000, 10, 71)}), EventsOf(2)) << c.name; }
  }
}

// The song list pastes any clipboard's tracks, not only those of its own clipboard.
TEST_F(PasteTracksTest, TheSongListPastesTheTracksOfAnEditorsClipboard) {
  SetEvents(1, {Note(500, 10, 70)});
  Copy(1, 400, 600);
  SetEvents(2, {Note(1000, 10, 40)});
  ASSERT_EQ(noErr, PasteAt(2, 2000, kContextSongList));
  EXPECT_EQ((std::vector<Ev>{Note(1000, 10, 40), Note(2100, 10, 70)}), EventsOf(2));
}

// A plug-in pane's clipboard holds the automation of its rack: outside the lane editor no
// plug-in lane takes it, and the tracks that came with it paste nothing.
TEST_F(PasteTracksTest, APluginPanesClipboardPastesNoTrackEvents) {
  SetEvents(1, {Note(500, 10, 70)});
  Copy(1, 400, 600);
  GetClipboardRecord()[kClipboardSourceSlot] = 1;
  SetEvents(2, {Note(1000, 10, 40)});
  for (uint32_t context : {kContextEditorNotes, kContextTrackWindow}) {
    ASSERT_EQ(noErr, PasteAt(2, 1000, context)) << context;
    EXPECT_EQ((std::vector<Ev>{Note(1000, 10, 40)}), EventsOf(2)) << context;
  }
}

// A drum map: note -> row for each given pair.
Handle DrumMap(std::initializer_list<std::pair<uint8_t, uint8_t>> rows) {
  Handle map = NewHandleClear(kDrumMapMinimumSize);
  uint8_t* m = reinterpret_cast<uint8_t*>(HandleData(map));
  for (auto [note, row] : rows) {
    m[kDrumMapRowOfNote + note] = row;
    m[kDrumMapNoteOfRow + row] = note;
    m[kDrumMapRowCount] = std::max(m[kDrumMapRowCount], row);
  }
  return map;
}

int16_t EditorInFront() { return kMainEditorWindowKind; }

// A drum view's clipboard holds the notes of a range of rows of its own map (the selection
// keeps the rows' notes, 36..41): the paste clears the notes in that range that have rows in
// that map, not a note (40) that only the destination's map has a row for.
TEST_F(PasteTracksTest, TheClearOfAPasteReadsTheRowsOfTheClipboardTracksDrumMap) {
  RedrawHooks keptRedraw = gRedrawHooks;
  gRedrawHooks.frontWindowKind = EditorInFront;
  gCurrentViewMode = 1;
  SetEvents(1, {Note(1000, 5, 36)});
  WriteU32BE(gCurrentTrack + kTrackDrumData, DrumMap({{36, 1}, {41, 2}}).id);
  SetEvents(2, {Note(2000, 5, 36), Note(2005, 5, 40)});
  Handle own = DrumMap({{36, 5}, {40, 1}});
  WriteU32BE(gCurrentTrack + kTrackDrumData, own.id);
  gFilterLowNote = 36;  // rows 1..2
  gFilterHighNote = 41;
  Copy(1, 1000, 1010);
  SelectOnly(2);
  UpdateEventFilters();  // as the Edit menu installs them: the drum map's rows
  ASSERT_EQ(IsCurrentEventInSelectedRows, gCopyFilterProc);
  ASSERT_EQ(noErr, PasteAt(2, 2000, kContextEditorNotes));
  EXPECT_EQ((std::vector<Ev>{Note(2000, 5, 36), Note(2005, 5, 40)}), EventsOf(2));
  EXPECT_EQ(own.id, ReadU32BE(gCurrentTrack + kTrackDrumData)) << "the track keeps its own map";
  EXPECT_EQ(36, gFilterLowNote);
  EXPECT_EQ(41, gFilterHighNote);
  gFilterLowNote = 0;
  gFilterHighNote = 127;
  gRedrawHooks = keptRedraw;
}

// Tracks that play entries of the instrument table: the clipboard keeps a copy of the table
// it was copied with, and the destination gets this table's entry equal to the one the
// clipboard track played, or a copy of it added.
class PastedInstrumentTest : public PasteTracksTest {
 protected:
  void SetUp() override {
    PasteTracksTest::SetUp();
    ASSERT_EQ(noErr, CreateInstrumentTable(3, kDeviceKindMidiPort));
    // Track 1 plays instrument 2 (channel 2 of the port) through the table.
    SetEvents(1, {Note(100, 10, 70)});
    Name(1, "Lead");
    PlayInstrument(2);
  }
  void TearDown() override {
    ClipboardCommand(true, true);
    DisposeInstrumentTable();
    PasteTracksTest::TearDown();
  }
  void PlayInstrument(int32_t i) {
    gCurrentTrack[kTrackFlags] |= kTrackFlagPlaysInstrument;
    WriteU16BE(gCurrentTrack + kTrackInstruments, uint16_t(i << 8));
    gCurrentTrack[kTrackChannelCount] = 1;
  }
  int32_t InstrumentOf(int32_t n) {
    SelectSong(song_);
    if (!SelectTrackWithNumber(n) || !(gCurrentTrack[kTrackFlags] & kTrackFlagPlaysInstrument)) return -1;
    return ReadU16BE(gCurrentTrack + kTrackInstruments) >> 8;
  }
  std::string InstrumentName(int32_t i) {
    const uint8_t* r = GetInstrumentRecord(i);
    return std::string(reinterpret_cast<const char*>(r + kInstName + 1), r[kInstName]);
  }
  void CopyTrack1() {
    gEditContextKind = kContextEditorNotes;
    Copy(1, 50, 150);
    ASSERT_NE(nullptr, GetClipboardRecord());
  }
};

// The table loses its first instrument after the copy: the clipboard's instrument 2 is this
// table's instrument 1 now, and an empty destination takes the track's name and plays it.
TEST_F(PastedInstrumentTest, AnEmptyTrackPlaysTheTablesEqualInstrument) {
  std::string lead = InstrumentName(2);
  CopyTrack1();
  GetInstrumentRecord(0)[kInstFlags] |= kInstFlagSelected;
  DeleteFlaggedInstruments(7);
  ASSERT_EQ(2, gInstrumentCount);
  ASSERT_EQ(noErr, PasteAt(3, 500, kContextEditorNotes));
  EXPECT_EQ("Lead", NameOf(3));
  EXPECT_EQ(1, InstrumentOf(3));
  EXPECT_EQ(2, gInstrumentCount);
  EXPECT_EQ(lead, InstrumentName(1));
}

// No entry of the table equals the clipboard's any more (its channel moved): a copy of the
// clipboard's record is added and played, with handles of its own.
TEST_F(PastedInstrumentTest, AnInstrumentTheTableLacksIsAdded) {
  CopyTrack1();
  std::string lead = InstrumentName(2);
  GetInstrumentRecord(2)[kInstChannels] = 9;
  ASSERT_EQ(noErr, PasteAt(3, 500, kContextEditorNotes));
  ASSERT_EQ(4, gInstrumentCount);
  EXPECT_EQ(3, InstrumentOf(3));
  EXPECT_EQ(lead, InstrumentName(3));
  EXPECT_EQ(2, GetInstrumentRecord(3)[kInstChannels]);
  EXPECT_EQ(0, GetInstrumentRecord(3)[kInstFlags] & kInstFlagSelected);
  EXPECT_EQ(2, InstrumentOf(1)) << "the source keeps its instrument";
}

// A destination that routes its own channel keeps its name and settings but plays the pasted
// instrument; one that does not, and holds events, keeps all of it.
TEST_F(PastedInstrumentTest, OnlyATrackWithItsOwnChannelTakesThePastedInstrument) {
  SetEvents(2, {});
  Name(2, "Mine");
  PlayInstrument(0);
  SetEvents(3, {Note(900, 10, 40)});
  Name(3, "Busy");
  gCurrentTrack[kTrackMidiOutput] = 7;
  CopyTrack1();
  ASSERT_EQ(noErr, PasteAt(2, 500, kContextEditorNotes));
  EXPECT_EQ("Mine", NameOf(2));
  EXPECT_EQ(2, InstrumentOf(2));
  ASSERT_EQ(noErr, PasteAt(3, 500, kContextEditorNotes));
  EXPECT_EQ("Busy", NameOf(3));
  EXPECT_EQ(-1, InstrumentOf(3));
  EXPECT_EQ(7, gCurrentTrack[kTrackMidiOutput]);
  EXPECT_EQ(3, gInstrumentCount);
}

// A whole track replaced from the clipboard plays this table's instrument too.
TEST_F(PastedInstrumentTest, AReplacedTrackPlaysTheTablesInstrument) {
  gEditContextKind = kContextTrackWindow;
  Copy(1, 1, 4000);
  GetInstrumentRecord(0)[kInstFlags] |= kInstFlagSelected;
  DeleteFlaggedInstruments(7);
  SetEvents(2, {Note(300, 10, 40)});
  ASSERT_EQ(noErr, PasteAt(2, 1, kContextTrackWindow));
  EXPECT_EQ("Lead", NameOf(2));
  EXPECT_EQ(1, InstrumentOf(2));
}

// The table is full: nothing is added and the destination keeps what it had.
TEST_F(PastedInstrumentTest, AFullTableAddsNothing) {
  CopyTrack1();
  GetInstrumentRecord(2)[kInstChannels] = 9;
  uint8_t record[kInstrumentSize];
  std::memcpy(record, GetInstrumentRecord(0), kInstrumentSize);
  while (gInstrumentCount < kMaxInstruments) ASSERT_EQ(noErr, AddInstrumentRecord(record));
  EXPECT_EQ(-1, MatchPastedInstrument(2));
  EXPECT_EQ(kMaxInstruments, gInstrumentCount);
  EXPECT_EQ(-1, MatchPastedInstrument(7)) << "past the clipboard's instruments";
  // An empty destination takes the name but not a routing to an unrelated entry; one that
  // plays its own instrument keeps it.
  SetEvents(2, {});
  PlayInstrument(1);
  ASSERT_EQ(noErr, PasteAt(3, 500, kContextEditorNotes));
  EXPECT_EQ("Lead", NameOf(3));
  EXPECT_EQ(-1, InstrumentOf(3));
  ASSERT_EQ(noErr, PasteAt(2, 500, kContextEditorNotes));
  EXPECT_EQ(1, InstrumentOf(2));
  EXPECT_EQ(kMaxInstruments, gInstrumentCount);
}

}  // namespace
