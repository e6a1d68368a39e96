// Splitting tracks by MIDI channel: the new tracks, what stays in the source, instruments,
// running out of track numbers, and Undo and Redo of the command.
#include <gtest/gtest.h>

#include "song/instruments/instrument_table.h"
#include "song/model/editor_hooks.h"
#include "song/sequence_references/sequence_references.h"
#include "song/model/track_drum_map.h"
#include "song/sequence_references/track_output_assignment.h"
#include "song/model/track_settings.h"
#include "song/prefs/drum_sets.h"
#include "tests/song/sequence_references/reference_fixture.h"

namespace {

using refs_test::Row;
using refs_test::RowsOf;
using refs_test::SetTrackRows;

// Both tracks get this output and type in SetUp, so tests can check that new tracks copy them from
// their source.
constexpr uint8_t kOutput = 3;
constexpr uint8_t kType = kDeviceKindMidiPort;

// Channels 1, 3 and 10 (0, 2 and 9 in the status byte), out of order in time, with a
// reference and a variable record among them.
const std::vector<Row> kMixed = {
    {10, 0x99, 36, 20}, {20, 0x92, 60, 40}, {30, 0x90, 62, 10}, {40, 0x50, 0, 500},
    {50, 0xB0, 7, 0},   {60, 0x40},         {70, 0x99, 38, 20},     {80, 0x90, 64, 96},
    {90, 0xE2, 1, 0}};

// Each test starts with a song of two tracks sharing kOutput and kType, with track 0 current.
class ChannelSplit : public UndoFixture {
 protected:
  void SetUp() override {
    UndoFixture::SetUp();
    AddSongInSlot(0, 2);
    for (int i = 0; i < 2; ++i) {
      SetCurrentTrackIndex(i);
      gCurrentTrack[kTrackMidiOutput] = kOutput;
      gCurrentTrack[kTrackType] = kType;
    }
    SetCurrentTrackIndex(0);
  }
  void SelectOnly(std::vector<int> numbers) {
    // The numbers become a selection scope, which replaces the song's track selection.
    std::vector<uint8_t> scope = undo_test::Scope(numbers);
    RestoreTrackSelection(scope.data());
  }
  uint8_t* Entry(int i) { return GetTrackEntryAt(i); }
  // Builds the rows a channel's track should get, in kMixed's order. Rows whose high nibble is
  // 0x50 or 0x40, the reference and the variable record, belong to no channel; the rest are picked
  // by their low nibble.
  std::vector<Row> Channel(const std::vector<Row>& rows, uint8_t channel) {
    std::vector<Row> out;
    for (const Row& r : rows)
      if ((r.status & 0xF0) != 0x50 && (r.status & 0xF0) != 0x40 && (r.status & 0x0F) == channel)
        out.push_back(r);
    return out;
  }
};

TEST_F(ChannelSplit, EachChannelGetsANewTrackInChannelOrderAndReferencesStay) {
  SetTrackRows(kMixed);
  SelectOnly({0});
  SplitSelectedTracksByChannel();

  // The two tracks plus one each for channels 0, 2 and 9. The new ones follow at entries 2 to 4 in
  // channel order, although kMixed opens with channel 9.
  ASSERT_EQ(5, GetSongTrackCount());
  const uint8_t channels[] = {0, 2, 9};
  for (int i = 0; i < 3; ++i) {
    uint8_t* entry = Entry(2 + i);
    SCOPED_TRACE(i);
    // The low nibble of this setting holds the track's channel.
    EXPECT_EQ(channels[i], entry[kTrackSetting70] & 0x0F);
    EXPECT_EQ(kOutput, entry[kTrackMidiOutput]);
    EXPECT_EQ(kType, entry[kTrackType]);
    EXPECT_EQ(Channel(kMixed, channels[i]), RowsOf(entry));
    EXPECT_TRUE(IsTrackEntrySelected(entry)) << "a new track joins the selection";
  }
  // The source keeps only the reference and the variable record.
  EXPECT_EQ((std::vector<Row>{{40, 0x50, 0, 500}, {60, 0x40}}), RowsOf(Entry(0)));
  EXPECT_TRUE(RowsOf(Entry(1)).empty()) << "an unselected track is left alone";
}

TEST_F(ChannelSplit, NewTracksAreNotSplitAgainAndEverySelectedTrackIsSplit) {
  SetTrackRows({{10, 0x90, 60, 10}, {20, 0x93, 62, 10}});
  SetCurrentTrackIndex(1);
  SetTrackRows({{15, 0x95, 40, 10}});
  SelectOnly({0, 1});
  SplitSelectedTracksByChannel();

  ASSERT_EQ(5, GetSongTrackCount()) << "two channels of track 0, one of track 1";
  // Track 0's channels get entries 2 and 3 before track 1's channel gets entry 4. Both sources end
  // up empty, since each of their rows went to a channel's track.
  EXPECT_EQ((std::vector<Row>{{10, 0x90, 60, 10}}), RowsOf(Entry(2)));
  EXPECT_EQ((std::vector<Row>{{20, 0x93, 62, 10}}), RowsOf(Entry(3)));
  EXPECT_EQ((std::vector<Row>{{15, 0x95, 40, 10}}), RowsOf(Entry(4)));
  EXPECT_TRUE(RowsOf(Entry(0)).empty());
  EXPECT_TRUE(RowsOf(Entry(1)).empty());
}

TEST_F(ChannelSplit, WithoutFreeTrackNumbersTheEventsLeftOverStayInTheSource) {
  // 47 tracks, which leaves one track number free according to the check below.
  ASSERT_EQ(noErr, CreateSongTracks(47, 1));
  RebuildTrackNumberMap();
  ASSERT_EQ(47, GetSongTrackCount());
  SetCurrentTrackIndex(0);
  gCurrentTrack[kTrackMidiOutput] = kOutput;
  SetTrackRows(kMixed);
  SelectOnly({0});
  SplitSelectedTracksByChannel();

  ASSERT_EQ(48, GetSongTrackCount()) << "one number was free";
  // The one free number goes to channel 0, the lowest. Rows of channels 2 and 9 stay in the source
  // along with the reference and the variable record.
  EXPECT_EQ(Channel(kMixed, 0), RowsOf(Entry(47)));
  std::vector<Row> kept;
  for (const Row& r : kMixed)
    if ((r.status & 0xF0) == 0x50 || (r.status & 0xF0) == 0x40 || (r.status & 0x0F) != 0)
      kept.push_back(r);
  EXPECT_EQ(kept, RowsOf(Entry(0))) << "no event is lost";

  SplitSelectedTracksByChannel();
  EXPECT_EQ(48, GetSongTrackCount()) << "with no number free nothing happens";
  EXPECT_EQ(kept, RowsOf(Entry(0)));
}

TEST_F(ChannelSplit, ATrackForAnInstrumentsOutputPlaysThatInstrument) {
  ASSERT_EQ(noErr, CreateInstrumentTable(4, kType));  // instrument i: channel i, port 0
  SetCurrentTrackIndex(0);
  // Output 0 matches the port the instruments were created with.
  gCurrentTrack[kTrackMidiOutput] = 0;
  SetTrackRows({{10, 0x91, 60, 10}, {20, 0x93, 62, 10}, {30, 0x97, 64, 10}});
  SelectOnly({0});
  SplitSelectedTracksByChannel();

  ASSERT_EQ(5, GetSongTrackCount());
  const struct {
    int entry;
    bool instrument;
    uint16_t word;
  } expected[] = {{2, true, 0x0100}, {3, true, 0x0300}, {4, false, 0}};
  // Channels 1 and 3 have instruments, since the table holds 0..3, so their tracks play one with
  // words 0x0100 and 0x0300 and one channel. Channel 7 has none and gets a plain track with word 0
  // and no channel.
  for (const auto& e : expected) {
    SCOPED_TRACE(e.entry);
    TrackEntryView track(Entry(e.entry));
    EXPECT_EQ(e.instrument, (track.Flags() & kTrackFlagPlaysInstrument) != 0);
    EXPECT_EQ(e.word, track.Instrument(0));
    EXPECT_EQ(e.instrument ? 1 : 0, track.ChannelCount());
  }
  // Channel 7 is found through the plain track at entry 4; channel 5 has no track, so -1.
  EXPECT_EQ(2, FindTrackForChannel(2, 1)) << "matched by its instrument's channel";
  EXPECT_EQ(4, FindTrackForChannel(2, 7));
  EXPECT_EQ(-1, FindTrackForChannel(2, 5));
  DisposeInstrumentTable();
}

// The new tracks sound as the song's solo and mute state says: with no track soloed they
// play, while another track is soloed they are silent.
TEST_F(ChannelSplit, NewTracksAreAudibleUnlessAnotherTrackIsSoloed) {
  for (bool soloElsewhere : {false, true}) {
    SCOPED_TRACE(soloElsewhere);
    // SetUp runs again here so the second case does not see the first case's tracks.
    SetUp();  // a fresh song for each case
    if (soloElsewhere) {
      // Track 1 is soloed, and the song's solo count says one track is.
      gCurrentSong[kSongSoloCount] = 1;
      Entry(1)[kTrackFlags] |= kTrackFlagSolo;
    }
    SetCurrentTrackIndex(0);
    SetTrackRows({{10, 0x90, 60, 10}, {20, 0x93, 62, 10}});
    SelectOnly({0});
    SplitSelectedTracksByChannel();
    ASSERT_EQ(4, GetSongTrackCount());
    for (int i = 2; i < 4; ++i)
      EXPECT_EQ(!soloElsewhere, (Entry(i)[kTrackFlags] & kTrackFlagAudible) != 0) << "track " << i;
  }
}

TEST_F(ChannelSplit, UndoGivesTheSongBackAndRedoTheSplit) {
  SetTrackRows(kMixed);
  SelectOnly({0});
  refs_test::ExpectUndoAndRedo(SplitSelectedTracksByChannel);
}

// The source's drum map: rows 1 and 2 play notes 38 and 36 (not in note order).
Handle NewDrumMap() {
  // The name is a length byte followed by its characters. Rows count from 1, and the note-of-row
  // and row-of-note tables are filled to agree.
  Handle map = NewHandleClear(kDrumMapMinimumSize);
  auto* m = reinterpret_cast<uint8_t*>(HandleData(map));
  m[kDrumMapName] = 3;
  std::memcpy(m + kDrumMapName + 1, "Kit", 3);
  m[kDrumMapRowCount] = 2;
  m[kDrumMapNoteOfRow + 1] = 38;
  m[kDrumMapNoteOfRow + 2] = 36;
  m[kDrumMapRowOfNote + 38] = 1;
  m[kDrumMapRowOfNote + 36] = 2;
  return map;
}

std::vector<int> RowNotes(const uint8_t* entry) {
  const uint8_t* map = GetTrackDrumMap(entry);
  std::vector<int> notes;
  // Rows are read from 1 to the row count; a track without a map gives no notes.
  for (int r = 1; map && r <= map[kDrumMapRowCount]; ++r) notes.push_back(map[kDrumMapNoteOfRow + r]);
  return notes;
}

// Hook answer: only track 0, the source, is shown in a drum view.
bool SourceInDrumView() { return GetCurrentTrackIndex() == 0; }

// Shown in a drum view, the source's rows go with each new track (a map of its own), and
// notes of a track without a row get one after them; otherwise no track gets drum data.
TEST_F(ChannelSplit, InADrumViewEachNewTrackTakesTheSourcesDrumRows) {
  for (bool drumView : {true, false}) {
    SCOPED_TRACE(drumView);
    SetUp();  // a fresh song for each case
    SetTrackRows(kMixed);
    Handle map = NewDrumMap();
    TrackEntryView(gCurrentTrack).SetDrumData(map);
    // A copy of the map's bytes, to show that the split leaves the source's map unchanged.
    std::string kept(HandleData(map), size_t(GetHandleSize(map)));
    SongEditorHooks saved = gSongEditorHooks;
    if (drumView) gSongEditorHooks.isCurrentTrackInDrumView = SourceInDrumView;
    SelectOnly({0});
    SplitSelectedTracksByChannel();
    // The hooks are restored right after the split, so the next case and later tests see the saved
    // ones.
    gSongEditorHooks = saved;

    ASSERT_EQ(5, GetSongTrackCount());
    // Each new track starts with the source's rows 38 and 36, then gets rows for its other notes.
    // Channel 0 plays 62 and 64 and channel 2 plays 60, while channel 9 plays only 36 and 38,
    // which already have rows.
    const std::vector<std::vector<int>> rows = {{38, 36, 62, 64}, {38, 36, 60}, {38, 36}};
    for (int i = 0; i < 3; ++i) {
      Handle own = TrackEntryView(Entry(2 + i)).DrumData();
      EXPECT_EQ(drumView, bool(own)) << "track " << i;
      if (!own) continue;
      EXPECT_NE(map, own) << "each track owns its map";
      EXPECT_EQ(rows[size_t(i)], RowNotes(Entry(2 + i))) << "track " << i;
    }
    EXPECT_EQ(kept, std::string(HandleData(map), size_t(GetHandleSize(map)))) << "the source's map stays";
  }
}

// The drum split: notes 36 (custom name "Kick"), 38 ("Snare Hit") and 64 (no name) of kMixed
// each get a track like the source (output, view, instruments, length) named after the drum
// name; the note-ons move, every other event stays; Undo gives the song back.
TEST_F(ChannelSplit, ADrumTrackSplitsIntoATrackPerNoteNamedAfterItsDrum) {
  SetTrackRows(kMixed);
  Handle map = NewDrumMap();
  const unsigned char kKick[] = "\004Kick", kSnare[] = "\011Snare Hit";
  auto* m = reinterpret_cast<uint8_t*>(HandleData(map));
  m[kDrumMapNameNumbers + 36] = 0;
  TrackEntryView(gCurrentTrack).SetDrumData(map);
  uint8_t kick = AddCustomDrumName(map, kKick, kDrumMapCustomNameCount);
  uint8_t snare = AddCustomDrumName(map, kSnare, kDrumMapCustomNameCount);
  // Both names got nonzero numbers, which are then set for notes 36 and 38.
  ASSERT_NE(0, kick * snare);
  reinterpret_cast<uint8_t*>(HandleData(map))[kDrumMapNameNumbers + 36] = kick;
  reinterpret_cast<uint8_t*>(HandleData(map))[kDrumMapNameNumbers + 38] = snare;
  // View mode, channel count and the second instrument word are set so each new track can be
  // checked to copy them.
  gCurrentTrack[kTrackViewMode] = 16;
  gCurrentTrack[kTrackChannelCount] = 2;
  WriteU16BE(gCurrentTrack + kTrackInstruments + 2, 0x0500);
  SelectOnly({0});
  // The song image before the split, compared after Undo.
  const std::string before = undo_test::SongImage(gCurrentSongHandle);
  SplitDrumTrack();

  struct Made {
    const char* name;
    std::vector<Row> rows;
  };
  // kMixed's note-ons by note: 36 at 10, 38 at 70; 60, 62 and 64 on other channels.
  const Made made[] = {{"Kick", {{10, 0x99, 36, 20}}},
                       {"Snare Hit", {{70, 0x99, 38, 20}}},
                       {nullptr, {{20, 0x92, 60, 40}}},
                       {nullptr, {{30, 0x90, 62, 10}}},
                       {nullptr, {{80, 0x90, 64, 96}}}};
  // The source, the other track, and one new track each for notes 36, 38, 60, 62 and 64. Note-ons
  // move by note, whatever their channel.
  ASSERT_EQ(2 + 5, GetSongTrackCount());
  for (int i = 0; i < 5; ++i) {
    const uint8_t* entry = Entry(2 + i);
    SCOPED_TRACE(i);
    EXPECT_EQ(made[i].rows, RowsOf(const_cast<uint8_t*>(entry)));
    if (made[i].name) {
      std::string name(reinterpret_cast<const char*>(entry + kTrackName), kTrackNameLength);
      // The name field has a fixed length and is padded with spaces, which are trimmed before
      // comparing.
      EXPECT_EQ(made[i].name, name.substr(0, name.find_last_not_of(' ') + 1));
    }
    EXPECT_EQ(kOutput, entry[kTrackMidiOutput]);
    EXPECT_EQ(kType, entry[kTrackType]);
    EXPECT_EQ(16, entry[kTrackViewMode]);
    EXPECT_EQ(2, entry[kTrackChannelCount]);
    EXPECT_EQ(0x0500, ReadU16BE(entry + kTrackInstruments + 2));
    EXPECT_EQ(ReadU32BE(Entry(0) + kTrackTickLength), ReadU32BE(entry + kTrackTickLength)) << "the source's length";
  }
  EXPECT_EQ((std::vector<Row>{{40, 0x50, 0, 500}, {50, 0xB0, 7, 0}, {60, 0x40}, {90, 0xE2, 1, 0}}), RowsOf(Entry(0)))
      << "what is no note stays";
  ASSERT_EQ(noErr, UndoLastEdit());
  EXPECT_TRUE(undo_test::SameImage(before, undo_test::SongImage(gCurrentSongHandle)));
}

TEST(TrackOutputKey, InstrumentTracksAreKeyedByTheirInstrumentOthersByTheirPort) {
  uint8_t a[kTrackEntrySize] = {};
  TrackEntryView track(a);
  track.SetType(18);
  a[kTrackMidiOutput] = 5;
  track.SetInstrument(0, 0x0203);
  // The key seen here: type 18 (0x12) in the top byte, the instrument word 0x0203 below it and the
  // port 5 in the low byte.
  EXPECT_EQ(0x12020305u, GetTrackOutputKey(a));
  track.SetType(0x92);  // only bits 24..30 carry the type
  EXPECT_EQ(0x12020305u, GetTrackOutputKey(a));
  track.SetFlags(kTrackFlagPlaysInstrument);
  // With the plays-instrument flag, bit 31 is set and only the instrument word 0x0203 remains;
  // type and port drop out.
  EXPECT_EQ(0x80000203u, GetTrackOutputKey(a));
  a[kTrackMidiOutput] = 6;
  EXPECT_EQ(0x80000203u, GetTrackOutputKey(a)) << "the instrument decides, not the port";
}

}  // namespace
