// The drum sets against the program's own shipped resources (Zarin.rsrc): the start-up merge
// into a preferences file of the test's own, the note remap between the shipped "Standard Kit"
// and "Compact Kit" by their names and weights, a track moved to another set as one undo
// step, custom names, storing sets by name, and the row changes of a drum list.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/resource_files.h"
#include "platform/files/files.h"
#include "platform/memory/byte_order.h"
#include "platform/resources/resource_files.h"
#include "platform/resources/resource_fork.h"
#include "platform/text/pascal_strings.h"
#include "platform/resources/resource_manager.h"
#include "song/model/song_layout.h"
#include "song/model/track_drum_map.h"
#include "song/model/track_selection.h"
#include "song/prefs/drum_list_rows.h"
#include "song/instruments/midi_hooks.h"
#include "song/prefs/device_sets.h"
#include "song/prefs/drum_set_loading.h"
#include "song/prefs/drum_set_remap.h"
#include "song/prefs/drum_set_store.h"
#include "song/prefs/drum_sets.h"
#include "song/undo/undo_exchange.h"
#include "tests/song/undo/undo_fixture.h"

namespace {

const unsigned char kStandard[] = "\014Standard Kit";
const unsigned char kCompact[] = "\013Compact Kit";

std::vector<uint8_t> SetBytes(Handle set) {
  const uint8_t* p = reinterpret_cast<const uint8_t*>(HandleData(set));
  return std::vector<uint8_t>(p, p + GetHandleSize(set));
}

class DrumSetsTest : public UndoFixture {
 protected:
  void SetUp() override {
    UndoFixture::SetUp();
    // Both globals are saved before SetUp replaces them, so TearDown can put back whatever
    // resource files the surrounding tests had open.
    savedApp_ = gAppResFile;
    savedPrefs_ = gPrefsResFile;
    // The shipped resource file named by ZARIN_TEST_APP_RESOURCES becomes gAppResFile; if it fails
    // to open, the assertion stops SetUp here and no preferences file is made.
    ASSERT_EQ(noErr, OpenAppResourceFile(ZARIN_TEST_APP_RESOURCES, &gAppResFile));
    OpenPrefs();
    // song_ is kept for song images and for selecting the song again after an Undo; track 1 is
    // current for every helper below that reads gCurrentTrack.
    song_ = AddSongInSlot(0, 2);
    SelectTrackWithNumber(1);
  }
  void TearDown() override {
    // Closed in the reverse order of SetUp: the preferences file first, then the shipped file,
    // then both globals restored.
    ClosePrefs();
    CloseResFile(gAppResFile);
    gAppResFile = savedApp_;
    gPrefsResFile = savedPrefs_;
    UndoFixture::TearDown();
  }
  // The preferences file lives in the fixture's own temp folder, so each test starts from a file
  // with no resources until Merge runs.
  void OpenPrefs() {
    FSSpec file;
    PathToSpec(folder_.File("Preferences"), &file);
    FSpCreateResFile(&file, kAppCreator, kPrefsFileType, -1);
    gPrefsResFile = FSpOpenResFile(&file, fsRdWrPerm);
    ASSERT_NE(-1, gPrefsResFile);
  }
  void ClosePrefs() {
    // The -1 check skips a file that never opened; resetting to -1 makes a second call do nothing.
    if (gPrefsResFile != -1) CloseResFile(gPrefsResFile);
    gPrefsResFile = -1;
  }
  // The prefs file current, merged as start-up leaves it.
  void Merge() {
    // The preferences file is made current before merging, and the final check that it is still
    // current matters because Named and the Get1 calls in the tests search only the current
    // resource file.
    ASSERT_EQ(noErr, UsePrefsResFile());
    MergeDrumSetResources();
    ASSERT_EQ(gPrefsResFile, CurResFile());
  }
  // Get1NamedResource looks in the current file only, so after Merge this returns the preferences
  // copy of a set, not the one in the shipped resources.
  Handle Named(const unsigned char* name) { return Get1NamedResource(FourCC("DSET"), name); }
  // Notes of the current track's note-ons in list order.
  std::vector<int> TrackNotes() {
    std::vector<int> notes;
    Handle list = GetCurrentTrackEventList();
    // Events have varying lengths, so the walk advances by each event's own length; the bound
    // keeps room for at least an end record, so a list cut short ends the walk rather than reading
    // past the handle.
    for (uint32_t at = 0; at + kEndRecordSize <= uint32_t(GetHandleSize(list));) {
      const uint8_t* e = reinterpret_cast<const uint8_t*>(HandleData(list)) + at;
      if (SeqEventKind(e) == kKindEnd) break;
      // Only note events count, and their first data byte is the note number; other kinds are
      // stepped over.
      if (SeqEventKind(e) == kKindNote) notes.push_back(e[kEventData1]);
      at += GetSeqEventLength(e);
    }
    return notes;
  }
  // Rows are numbered from 1: the count sits at kDrumMapRowCount and row r's note at
  // kDrumMapNoteOfRow + r, so row 1 is the first byte after that offset. A track without a map
  // gives an empty list.
  std::vector<int> Rows() {
    const uint8_t* map = GetTrackDrumMap(gCurrentTrack);
    std::vector<int> rows;
    for (int r = 1; map && r <= map[kDrumMapRowCount]; ++r) rows.push_back(map[kDrumMapNoteOfRow + r]);
    return rows;
  }
  std::string MapName() {
    const uint8_t* map = GetTrackDrumMap(gCurrentTrack);
    // The map starts with a length-prefixed name (count byte, then the characters); "-" stands for
    // a track with no map.
    return map ? std::string(reinterpret_cast<const char*>(map + 1), map[0]) : "-";
  }
  // Each note becomes one event record; t starts at 1 and grows by 96 before use, so the events
  // fall at 97, 193, 289 and so on, in the order given.
  void GiveNotes(const std::vector<uint32_t>& notes) {
    std::vector<std::vector<uint32_t>> records;
    uint32_t t = 1;
    for (uint32_t n : notes) records.push_back({t += 96, 0x99, n});
    undo_test::SetTrackEvents(undo_test::Events(records));
  }

  // folder_ holds the preferences file; the two saved ids default to -1, the same value ClosePrefs
  // uses for no file.
  zarin_test::TempFolder folder_;
  int16_t savedApp_ = -1, savedPrefs_ = -1;
  Handle song_;
};

TEST_F(DrumSetsTest, AFreshPreferencesFileGetsTheShippedSetsAndDeviceTableOnce) {
  Merge();
  EXPECT_EQ(2, CountDrumSets());
  Handle standard = Named(kStandard);
  ASSERT_TRUE(standard);
  // In the shipped Standard Kit, note 35 carries name number 1; the byte is read from a copy, so
  // later edits to the resource do not change this value.
  EXPECT_EQ(1, SetBytes(standard)[kDrumSetNameNumbers + 35]);
  EXPECT_TRUE(Get1Resource(FourCC("DIDS"), 128)) << "the device-set table is copied in";
  // A user's change survives the next start: the sets are merged only into a file without any.
  reinterpret_cast<uint8_t*>(HandleData(standard))[kDrumSetNameNumbers + 35] = 9;
  ChangedResource(standard);
  WriteResource(standard);
  Merge();
  // The count stays 2 and the byte stays 9, so the second merge neither added the shipped sets
  // again nor overwrote the edited one.
  EXPECT_EQ(2, CountDrumSets());
  EXPECT_EQ(9, SetBytes(Named(kStandard))[kDrumSetNameNumbers + 35]);
}

// A file made before the marker keeps its sets; set 132 would be refreshed from a shipped set
// 132, and the program ships none, so the user's set 132 stays too. The marker is written once.
TEST_F(DrumSetsTest, AFileWithSetsButNoMarkerKeepsItsSetsAndGetsTheMarker) {
  // The preferences file must be current before AddResource, or the two sets would go into
  // whichever file was current instead.
  ASSERT_EQ(noErr, UsePrefsResFile());
  for (int16_t id : {131, 132}) {
    // A header-only set: a zero custom-name count and every name number 0.
    Handle set = NewHandleClear(kDrumSetHeaderBytes);
    const unsigned char name[] = "\004Mine";
    // Both sets share one name under different ids; only the ids are checked after the merge.
    AddResource(set, FourCC("DSET"), id, name);
    WriteResource(set);
  }
  Merge();
  EXPECT_TRUE(Get1Resource(FourCC("DSET"), 131));
  EXPECT_TRUE(Get1Resource(FourCC("DSET"), 132));
  EXPECT_EQ(2, CountDrumSets()) << "the shipped sets are not added to a file that has sets";
  EXPECT_TRUE(Get1Resource(FourCC("MUP\xA9"), 17491)) << "the marker is written";
  EXPECT_TRUE(Get1Resource(FourCC("DIDS"), 128));
}

// Standard Kit -> Compact Kit: a sound the new set has keeps its name; one it lacks goes to the
// note whose name weighs nearest; on equal distances the higher note wins.
TEST_F(DrumSetsTest, TheRemapKeepsNamesAndOtherwiseTakesTheNearestWeight) {
  Merge();
  // Both shipped sets are copied; BuildDrumNoteRemap reads each set's 128 name numbers starting at
  // kDrumSetNameNumbers.
  std::vector<uint8_t> from = SetBytes(Named(kStandard)), to = SetBytes(Named(kCompact));
  // GetResource, unlike the Get1 calls, searches down the chain of open resource files, so the
  // weights are found in whichever open file holds them.
  Handle weights = GetResource(FourCC("DWGT"), 128);
  ASSERT_TRUE(weights);
  // One entry per note 0..127: remap[n] is the note that n moves to.
  uint8_t remap[128];
  BuildDrumNoteRemap(&from[kDrumSetNameNumbers], &to[kDrumSetNameNumbers], weights, remap);
  struct Case {
    int from, to;
    const char* why;
  } cases[] = {
      {36, 36, "Bass Drum 1 is on 36 in both"},
      {38, 37, "Acoustic Snare by name"},
      {42, 40, "Closed Hi-Hat by name"},
      {35, 36, "Acoustic Bass Drum (10) nearest Bass Drum 1 (11)"},
      {54, 47, "Tambourine (80) nearest Cowbell (84)"},
      {57, 45, "Crash Cymbal 2 (61) nearest Crash Cymbal 1 (60)"},
      {45, 44, "Low Tom (35): Low Floor Tom (30) on 43 and High Tom (40) on 44 tie; the higher note"},
      {60, 47, "Hi Bongo (90) nearest Cowbell (84)"},
      {20, 20, "a note without a name stays"},
  };
  // Each why string gives the weights it rests on; for example, Tambourine weighs 80 and Cowbell
  // 84, a distance of 4, which no other sound of the new set beats.
  for (const Case& c : cases) EXPECT_EQ(c.to, remap[c.from]) << c.why;
  // An empty Handle means no weights: only notes whose names appear in the new set move.
  BuildDrumNoteRemap(&from[kDrumSetNameNumbers], &to[kDrumSetNameNumbers], Handle(), remap);
  EXPECT_EQ(54, remap[54]) << "without weights a missing sound stays";
  EXPECT_EQ(37, remap[38]) << "names still match";
}

TEST_F(DrumSetsTest, MovingATrackToAnotherSetIsOneUndoStep) {
  Merge();
  GiveNotes({35, 45, 54, 57, 42});
  // The argument depends only on whether Standard Kit is found; the next line expects that name
  // either way.
  LoadTrackDrumMap(Named(kStandard) ? 128 : 0);
  ASSERT_EQ("Standard Kit", MapName());
  // The rows come out in note order with each note once, although the events were given as 35, 45,
  // 54, 57, 42.
  EXPECT_EQ((std::vector<int>{35, 42, 45, 54, 57}), Rows());
  SelectCurrentTrackOnly(false);  // as a click in the track list leaves it
  // The song image is taken before the change so the Undo can be compared against it byte for
  // byte.
  std::string before = undo_test::SongImage(song_);
  int16_t compact = FindDrumSetIndex(kCompact);
  ASSERT_GE(compact, 0);
  // true asks for the note remap; the call returns 1 when the track changed.
  ASSERT_EQ(1, ChangeCurrentTrackDrumSet(compact, true));
  // Traced through the remap of the previous test, in event order: 35 to 36, 45 to 44, 54 to 47,
  // 57 to 45, 42 to 40.
  EXPECT_EQ((std::vector<int>{36, 44, 47, 45, 40}), TrackNotes());
  EXPECT_EQ("Compact Kit", MapName());
  EXPECT_EQ((std::vector<int>{36, 40, 44, 45, 47}), Rows()) << "the new map's rows, by note";
  // The undo kind differs between a change with the remap (6) and one without it (40, below).
  EXPECT_EQ(6, GetCurrentUndoKind());
  ASSERT_EQ(noErr, UndoLastEdit());
  EXPECT_TRUE(undo_test::SameImage(before, undo_test::SongImage(song_)));
  // After Undo the song and track are selected again, since the helpers read the map and events
  // through gCurrentTrack.
  SelectSong(song_);
  SelectTrackWithNumber(1);
  EXPECT_EQ("Standard Kit", MapName());
  EXPECT_EQ((std::vector<int>{35, 45, 54, 57, 42}), TrackNotes());
  // Without the remap the notes stay and only the names change.
  ASSERT_EQ(1, ChangeCurrentTrackDrumSet(compact, false));
  EXPECT_EQ((std::vector<int>{35, 45, 54, 57, 42}), TrackNotes());
  EXPECT_EQ("Compact Kit", MapName());
  EXPECT_EQ(40, GetCurrentUndoKind());
}

TEST_F(DrumSetsTest, CustomNamesArePaddedCountedAndRemovedWithTheirNotes) {
  // A set with only its header: custom names are appended after kDrumSetHeaderBytes.
  Handle set = NewHandleClear(kDrumSetHeaderBytes);
  const unsigned char odd[] = "\003Gun", even[] = "\004Drop";
  // The last argument is the offset of the 16-bit custom-name count inside the handle, 0 for a
  // set; custom name numbers start at 128, so the first added name gets 128 and the next 129.
  EXPECT_EQ(128, AddCustomDrumName(set, odd, 0));
  // A record is 8 bytes, a length byte and the characters, padded to an even size: "Gun" gives 8 +
  // 1 + 3 = 12, already even.
  EXPECT_EQ(kDrumSetHeaderBytes + 12, GetHandleSize(set)) << "8 + 1 + 3: even, no pad";
  EXPECT_EQ(129, AddCustomDrumName(set, even, 0));
  EXPECT_EQ(kDrumSetHeaderBytes + 12 + 14, GetHandleSize(set)) << "8 + 1 + 4 and a pad byte";
  uint8_t* b = reinterpret_cast<uint8_t*>(HandleData(set));
  // Notes 40 and 41 take the two custom names, so the renumbering done by the removal can be seen.
  b[kDrumSetNameNumbers + 40] = 128;
  b[kDrumSetNameNumbers + 41] = 129;
  Str255 name;
  b = reinterpret_cast<uint8_t*>(HandleData(set));
  // NthCustomDrumName walks the records from the end of the header to the end of the handle; index
  // 1 is the second record, "Drop".
  ASSERT_TRUE(NthCustomDrumName(b + kDrumSetHeaderBytes, b + GetHandleSize(set), 1, name));
  EXPECT_EQ("Drop", std::string(reinterpret_cast<char*>(name + 1), name[0]));
  ASSERT_TRUE(RemoveCustomDrumName(set, 0));
  // The removal shrinks the handle, so the data pointer is fetched again before reading.
  b = reinterpret_cast<uint8_t*>(HandleData(set));
  // The count at offset 0 dropped from 2 to 1.
  EXPECT_EQ(1, ReadU16BE(b));
  EXPECT_EQ(0, b[kDrumSetNameNumbers + 40]) << "the removed name's note has none";
  EXPECT_EQ(128, b[kDrumSetNameNumbers + 41]) << "the later name moves down";
  ASSERT_TRUE(NthCustomDrumName(b + kDrumSetHeaderBytes, b + GetHandleSize(set), 0, name));
  EXPECT_EQ("Drop", std::string(reinterpret_cast<char*>(name + 1), name[0]));
  EXPECT_TRUE(IsWellFormedDrumSet(b, GetHandleSize(set)));
  // With the remaining name this makes 128 custom names, numbered 128 through 255; a 129th would
  // need number 256, which a name-number byte cannot hold.
  for (int k = 1; k < 128; ++k) ASSERT_NE(0, AddCustomDrumName(set, odd, 0));
  Size full = GetHandleSize(set);
  EXPECT_EQ(0, AddCustomDrumName(set, odd, 0)) << "the 129th is refused";
  EXPECT_EQ(full, GetHandleSize(set));
  DisposeHandle(set);
}

TEST_F(DrumSetsTest, DamagedSetsAreRefusedAndStoringReplacesByName) {
  std::vector<uint8_t> bad(kDrumSetHeaderBytes, 0);
  // One byte short of a header is refused before any field is read.
  EXPECT_FALSE(IsWellFormedDrumSet(bad.data(), kDrumSetHeaderBytes - 1));
  bad[1] = 1;  // one custom name counted, none there
  EXPECT_FALSE(IsWellFormedDrumSet(bad.data(), Size(bad.size())));
  bad[0] = 1, bad[1] = 0;  // 256 names
  EXPECT_FALSE(IsWellFormedDrumSet(bad.data(), Size(bad.size())));
  Merge();
  Handle damaged = NewHandleClear(kDrumSetHeaderBytes);
  // The count claims 2 names and the handle holds none, so StoreDrumSet returns paramErr and adds
  // no set.
  HandleData(damaged)[1] = 2;
  int16_t id = 0;
  const unsigned char mine[] = "\004Mine";
  EXPECT_EQ(paramErr, StoreDrumSet(mine, damaged, &id));
  EXPECT_EQ(2, CountDrumSets());
  HandleData(damaged)[1] = 0;
  // A byte that tells the two stored versions apart: 7 in the first store, 8 in the second.
  HandleData(damaged)[kDrumSetNameNumbers + 50] = 7;
  ASSERT_EQ(noErr, StoreDrumSet(mine, damaged, &id));
  EXPECT_EQ(3, CountDrumSets());
  // Storing a set also makes it the current set.
  EXPECT_EQ(FindDrumSetIndex(mine), gCurrentDrumSetIndex);
  HandleData(damaged)[kDrumSetNameNumbers + 50] = 8;
  ASSERT_EQ(noErr, StoreDrumSet(mine, damaged, &id));
  EXPECT_EQ(3, CountDrumSets()) << "the set of that name is replaced";
  EXPECT_EQ(8, SetBytes(Named(mine))[kDrumSetNameNumbers + 50]);
  DisposeHandle(damaged);
}

TEST_F(DrumSetsTest, RowMenusAddNamedRowsAndGiveARowAnotherSound) {
  Merge();
  GiveNotes({38, 42, 38});
  // The rows come from the track's notes, so the two events on 38 give one row.
  LoadTrackDrumMap(0);
  ASSERT_EQ((std::vector<int>{38, 42}), Rows());
  uint8_t notes[128];
  // true leaves out notes that already have rows; the list is ordered by name.
  int32_t count = ListNamedDrumNotes(true, notes);
  ASSERT_EQ(45, count) << "47 named notes, two with rows";
  EXPECT_EQ(35, notes[0]) << "by name: Acoustic Bass Drum first";
  // Row 1 (note 38) takes note 40: each event on 38 becomes 40, and the row tables follow.
  ASSERT_EQ(1, ChangeDrumRowNote(1, 40));
  EXPECT_EQ((std::vector<int>{40, 42, 40}), TrackNotes());
  EXPECT_EQ((std::vector<int>{40, 42}), Rows());
  const uint8_t* map = GetTrackDrumMap(gCurrentTrack);
  EXPECT_EQ(0, map[kDrumMapRowOfNote + 38]) << "the old note has no row";
  EXPECT_EQ(1, map[kDrumMapRowOfNote + 40]);
  // Row 2 cannot take 40 while row 1 holds it; the call returns 0.
  EXPECT_EQ(0, ChangeDrumRowNote(2, 40)) << "a note that has a row is not taken twice";
  ASSERT_EQ(noErr, UndoLastEdit());
  SelectSong(song_);
  SelectTrackWithNumber(1);
  EXPECT_EQ((std::vector<int>{38, 42, 38}), TrackNotes());
  EXPECT_EQ((std::vector<int>{38, 42}), Rows());
  // A row is added for each named note that had none: 45 new rows, 47 in all.
  EXPECT_EQ(45, AddRowsForNamedDrumNotes());
  std::vector<int> rows = Rows();
  ASSERT_EQ(47u, rows.size());
  EXPECT_EQ((std::vector<int>{38, 42, 35, 36, 37, 39}), std::vector<int>(rows.begin(), rows.begin() + 6))
      << "the new rows follow in note order";
}

// Rows 1..3 play notes 36, 38 and 42; each case clicks marks in order (row, mark, clear every
// solo) and names the notes that then sound, and whether the track asks playback to filter.
TEST_F(DrumSetsTest, MuteAndSoloMarksDecideWhichNotesOfTheTrackSound) {
  struct Click {
    int32_t row;
    uint8_t mark;
    bool clearSolo;
  };
  struct Case {
    const char* what;
    std::vector<Click> clicks;
    std::vector<int> sounding;
    bool filtered;
  };
  const Case cases[] = {
      {"no marks", {}, {36, 38, 42}, false},
      {"a muted row", {{2, kDrumNoteMute, false}}, {36, 42}, true},
      {"muted twice is unmuted", {{2, kDrumNoteMute, false}, {2, kDrumNoteMute, false}}, {36, 38, 42}, false},
      {"a solo silences the rest", {{3, kDrumNoteSolo, false}}, {42}, true},
      {"two solos", {{1, kDrumNoteSolo, false}, {3, kDrumNoteSolo, false}}, {36, 42}, true},
      {"a muted solo row is silent", {{3, kDrumNoteSolo, false}, {3, kDrumNoteMute, false}}, {}, true},
      {"Option takes every solo off", {{1, kDrumNoteSolo, false}, {3, kDrumNoteSolo, false}, {2, kDrumNoteSolo, true}},
       {36, 38, 42}, false},
  };
  Merge();
  GiveNotes({36, 38, 42});
  LoadTrackDrumMap(0);
  ASSERT_EQ((std::vector<int>{36, 38, 42}), Rows());
  EXPECT_TRUE(DrumMapNoteSounds(gCurrentTrack, 42)) << "a freshly loaded map silences nothing";
  EXPECT_FALSE(ToggleDrumRowMark(4, kDrumNoteMute, false)) << "no row 4";
  for (const Case& c : cases) {
    // Before each case every solo and mute flag is cleared and the audible notes are worked out
    // again, so no case carries marks into the next.
    uint8_t* map = const_cast<uint8_t*>(GetTrackDrumMap(gCurrentTrack));
    for (int n = 0; n < 128; ++n) map[kDrumMapNoteFlags + n] &= uint8_t(~(kDrumNoteSolo | kDrumNoteMute));
    UpdateAudibleNotes();
    // Each click must be accepted; in the Option case the third click, with clearSolo set, takes
    // off the solos of rows 1 and 3, and all three notes sound again.
    for (const Click& click : c.clicks) ASSERT_TRUE(ToggleDrumRowMark(click.row, click.mark, click.clearSolo)) << c.what;
    std::vector<int> sounding;
    for (int note : {36, 38, 42})
      if (DrumMapNoteSounds(gCurrentTrack, uint8_t(note))) sounding.push_back(note);
    EXPECT_EQ(c.sounding, sounding) << c.what;
    // In every case the track's filter bit is set exactly when some note of the track is silent.
    EXPECT_EQ(c.filtered, (gCurrentTrack[kTrackModeFlags] & kTrackModeHandlesBit) != 0) << c.what;
  }
}

// Rows 1..5 play notes 35, 36, 38, 40 and 42 (events 35 and 42 on the track); each case moves
// one row, and the rows, the row of every note and the current row follow; Undo gives the
// order back.
TEST_F(DrumSetsTest, ADraggedRowTakesItsPlaceAndTheRowsBetweenShift) {
  struct Case {
    int32_t from, to, moved;
    std::vector<int> rows;
  };
  const Case cases[] = {
      {5, 2, 1, {35, 42, 36, 38, 40}},  // the old rows 2..4 become rows 3..5
      {1, 5, 1, {36, 38, 40, 42, 35}},
      {3, 4, 1, {35, 36, 40, 38, 42}},
      {3, 3, 0, {35, 36, 38, 40, 42}},  // dropped on its own row
      {6, 1, 0, {35, 36, 38, 40, 42}},  // no row 6
      {2, 0, 0, {35, 36, 38, 40, 42}},
  };
  Merge();
  GiveNotes({35, 42});
  LoadTrackDrumMap(0);
  // 36, 38 and 40 get rows after those of the track's notes 35 and 42; sorting puts rows 1..5 in
  // note order, and RebuildSlotIndex redoes the note-to-row table, which the sort alone leaves
  // stale.
  for (uint8_t note : {36, 38, 40}) AssignDrumSlot(note);
  std::sort(const_cast<uint8_t*>(GetTrackDrumMap(gCurrentTrack)) + kDrumMapNoteOfRow + 1,
            const_cast<uint8_t*>(GetTrackDrumMap(gCurrentTrack)) + kDrumMapNoteOfRow + 6);
  RebuildSlotIndex(const_cast<uint8_t*>(GetTrackDrumMap(gCurrentTrack)));
  const std::vector<int> start = Rows();
  ASSERT_EQ((std::vector<int>{35, 36, 38, 40, 42}), start);
  for (const Case& c : cases) {
    // MoveDrumRow returns 1 for a move and 0 for a drop on its own row, a missing row 6 or a
    // target of 0; a refused move leaves the order as it was.
    EXPECT_EQ(c.moved, MoveDrumRow(c.from, c.to)) << c.from << " to " << c.to;
    EXPECT_EQ(c.rows, Rows()) << c.from << " to " << c.to;
    const uint8_t* map = GetTrackDrumMap(gCurrentTrack);
    // The row-of-note table must stay the inverse of the row list: each listed note points back at
    // its row.
    for (int r = 1; r <= 5; ++r) EXPECT_EQ(r, map[kDrumMapRowOfNote + c.rows[size_t(r - 1)]]) << "row of note";
    if (!c.moved) continue;
    // The current row is kept zero-based: for the move from 5 to 2 it holds 1.
    EXPECT_EQ(c.to - 1, map[kDrumMapCurrentRow]) << "the current row follows the moved row";
    EXPECT_TRUE(map[kDrumMapFlags] & kDrumMapRowsAdded);
    EXPECT_EQ((std::vector<int>{35, 42}), TrackNotes()) << "the events stay";
    // Each move is undone, so every case starts from the same order in start.
    ASSERT_EQ(noErr, UndoLastEdit());
    SelectSong(song_);
    SelectTrackWithNumber(1);
    EXPECT_EQ(start, Rows()) << "Undo of " << c.from << " to " << c.to;
  }
}

// Deleting the current row: only while the list selects rows; later rows move up one place.
TEST_F(DrumSetsTest, TheCurrentRowIsDeletedOnlyWhileRowsAreSelected) {
  Merge();
  GiveNotes({36, 38, 42});
  LoadTrackDrumMap(0);
  ASSERT_EQ((std::vector<int>{36, 38, 42}), Rows());
  // A row must be selected first; without one the delete does nothing.
  EXPECT_FALSE(DeleteCurrentDrumRow()) << "no row selected";
  // Row 2 is note 38.
  ASSERT_TRUE(SelectDrumRow(2, false));
  EXPECT_TRUE(DeleteCurrentDrumRow());
  EXPECT_EQ((std::vector<int>{36, 42}), Rows());
  const uint8_t* map = GetTrackDrumMap(gCurrentTrack);
  EXPECT_EQ(0, map[kDrumMapRowOfNote + 38]);
  // Note 42 moved up from row 3 to row 2.
  EXPECT_EQ(2, map[kDrumMapRowOfNote + 42]);
  EXPECT_FALSE(map[kDrumMapNoteFlags + 38] & kDrumNoteRowMarked) << "the note's mark goes with its row";
  // The delete ends the row selection, which is why the next delete is refused.
  EXPECT_FALSE(map[kDrumMapFlags] & kDrumMapSelectsMarkedRows);
  EXPECT_TRUE(map[kDrumMapFlags] & kDrumMapRowsAdded);
  EXPECT_FALSE(DeleteCurrentDrumRow()) << "the selection ended with the delete";
  ASSERT_TRUE(SelectDrumRow(2, false));
  // Row 2 is now note 42, so only 36 is left.
  EXPECT_TRUE(DeleteCurrentDrumRow()) << "the last row";
  EXPECT_EQ((std::vector<int>{36}), Rows());
}

// Tall rows: a click toggles one row; with Option every row takes the clicked row's new height.
TEST_F(DrumSetsTest, RowsBecomeTallOneByOneOrAllAtOnce) {
  struct Case {
    int32_t row;
    bool all;
    std::vector<int> tall;  // notes whose rows are tall after the click
  };
  const Case cases[] = {
      {2, false, {38}},
      {3, false, {38, 42}},
      {1, true, {36, 38, 42}},  // row 1 became tall: every row does
      {2, true, {}},            // row 2 became plain: every row does
      {4, false, {}},           // no row 4
  };
  Merge();
  GiveNotes({36, 38, 42});
  LoadTrackDrumMap(0);
  for (const Case& c : cases) {
    // The call reports true for rows 1..3 and false for row 4. Traced through the cases: row 2
    // becomes tall; row 3 becomes tall; row 1 becomes tall with Option, so all do; row 2 was tall
    // and becomes plain with Option, so all do.
    EXPECT_EQ(c.row <= 3, ToggleDrumRowTall(c.row, c.all)) << c.row;
    const uint8_t* map = GetTrackDrumMap(gCurrentTrack);
    std::vector<int> tall;
    for (int n = 0; n < 128; ++n)
      if (map[kDrumMapNoteFlags + n] & kDrumNoteTallRow) tall.push_back(n);
    EXPECT_EQ(c.tall, tall) << c.row << (c.all ? " with Option" : "");
    // CountNotesWithFlag takes the bit number, not the mask, and must agree with the scan above.
    EXPECT_EQ(int32_t(c.tall.size()), CountNotesWithFlag(map, kDrumNoteTallRowBit));
  }
}

// Naming a note: a standard name by its number, a typed name as a custom name of the track's
// set (written into the preferences file) and of its map; each stores its own name number.
TEST_F(DrumSetsTest, ANamedNoteTakesAStandardOrACustomNameInTheSetAndTheMap) {
  Merge();
  GiveNotes({36});
  LoadTrackDrumMap(0);
  // The preferences file is made current so the set that NameDrumNote writes can be found with
  // Get1NamedResource.
  ASSERT_EQ(noErr, UsePrefsResFile());
  const std::string set = MapName();
  // The standard name list; GetResource searches every open resource file.
  Handle names = GetResource(FourCC("DRUM"), 128);
  // label gives a note's name as the map resolves it against the standard list, or "-" when the
  // note has none.
  const auto label = [&](uint8_t note) {
    Str255 text;
    return GetDrumMapNoteName(TrackEntryView(gCurrentTrack).DrumData(), names, note, text)
               ? std::string(reinterpret_cast<const char*>(text + 1), text[0])
               : std::string("-");
  };
  const uint8_t kSnare[] = "\016Acoustic Snare";
  const int16_t snare = FindStandardDrumName(names, kSnare);
  ASSERT_GT(snare, 0);
  EXPECT_EQ("-", label(100)) << "note 100 starts without a name";
  ASSERT_TRUE(NameDrumNote(100, uint8_t(snare), reinterpret_cast<const unsigned char*>("")));
  EXPECT_EQ("Acoustic Snare", label(100));

  // The count is read first because a new custom name takes kFirstCustomDrumName plus the count it
  // finds: with no custom names yet, note 101 would get kFirstCustomDrumName itself.
  const uint16_t customBefore = ReadU16BE(GetTrackDrumMap(gCurrentTrack) + kDrumMapCustomNameCount);
  const uint8_t kShaker[] = "\006Shaker";
  ASSERT_TRUE(NameDrumNote(101, 0, kShaker));
  EXPECT_EQ("Shaker", label(101));
  const uint8_t* map = GetTrackDrumMap(gCurrentTrack);
  EXPECT_EQ(customBefore + 1, ReadU16BE(map + kDrumMapCustomNameCount));
  EXPECT_EQ(kFirstCustomDrumName + customBefore, map[kDrumMapNameNumbers + 101]);
  // The map starts with its name as a length-prefixed string, the same form a resource name takes.
  const unsigned char* setName = map;  // the map's name is the set's
  Handle stored = Get1NamedResource(FourCC("DSET"), setName);
  ASSERT_TRUE(stored) << set;
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(HandleData(stored));
  EXPECT_EQ(snare, bytes[kDrumSetNameNumbers + 100]);
  // The set's own custom number is read from its bytes, not taken from the map, since the set and
  // the map each store their own name number.
  ASSERT_GE(bytes[kDrumSetNameNumbers + 101], kFirstCustomDrumName);
  Str255 custom;
  ASSERT_TRUE(NthCustomDrumName(bytes + kDrumSetHeaderBytes, bytes + GetHandleSize(stored),
                                uint8_t(bytes[kDrumSetNameNumbers + 101] - kFirstCustomDrumName), custom));
  EXPECT_EQ("Shaker", std::string(reinterpret_cast<const char*>(custom + 1), custom[0]));
  // Notes run 0..127, so 128 is refused.
  EXPECT_FALSE(NameDrumNote(128, uint8_t(snare), kShaker)) << "no note 128";
}

// A track's map kept as a set: the set holds the map's name numbers and its custom names (one
// given to the map alone), and is stored purgeable; a map whose count claims a custom name it
// does not hold makes no set.
TEST_F(DrumSetsTest, ATracksMapBecomesASetWithItsNumbersAndCustomNames) {
  Merge();
  GiveNotes({36, 38});
  LoadTrackDrumMap(0);
  ASSERT_EQ(noErr, UsePrefsResFile());
  Handle map = TrackEntryView(gCurrentTrack).DrumData();
  const uint8_t kShaker[] = "\006Shaker";
  // Here the count's offset is kDrumMapCustomNameCount, so the name is added to the map alone and
  // not to any stored set.
  const uint8_t number = AddCustomDrumName(map, kShaker, kDrumMapCustomNameCount);
  ASSERT_GE(number, kFirstCustomDrumName);
  reinterpret_cast<uint8_t*>(HandleData(map))[kDrumMapNameNumbers + 101] = number;
  Handle set = BuildDrumSetFromMap(map);
  ASSERT_TRUE(set);
  const uint8_t* m = GetTrackDrumMap(gCurrentTrack);
  const uint8_t* b = reinterpret_cast<const uint8_t*>(HandleData(set));
  // The set's name numbers are a byte-for-byte copy of the map's 128.
  EXPECT_EQ(0, std::memcmp(b + kDrumSetNameNumbers, m + kDrumMapNameNumbers, 128));
  EXPECT_EQ(ReadU16BE(m + kDrumMapCustomNameCount), ReadU16BE(b));
  Str255 custom;
  ASSERT_TRUE(NthCustomDrumName(b + kDrumSetHeaderBytes, b + GetHandleSize(set), uint8_t(number - kFirstCustomDrumName), custom));
  EXPECT_EQ("Shaker", std::string(reinterpret_cast<const char*>(custom + 1), custom[0]));
  const unsigned char kept[] = "\004Kept";
  int16_t id = 0;
  ASSERT_EQ(noErr, StoreDrumSet(kept, set, &id));
  Handle stored = Get1NamedResource(kDrumSetResType, kept);
  ASSERT_TRUE(stored);
  // Stored sets carry the purgeable attribute.
  EXPECT_EQ(resPurgeable, GetResAttrs(stored) & resPurgeable);
  // The attributes keep the mark of a resource still to be written.
  Handle pending = NewHandleClear(kDrumSetHeaderBytes);
  // AddResource marks a new resource as changed; SetDrumSetAttributes must keep that mark while
  // adding purgeable, or the resource would not be written when the file is updated.
  AddResource(pending, kDrumSetResType, UniqueID(kDrumSetResType), reinterpret_cast<const unsigned char*>("\007Pending"));
  ASSERT_EQ(resChanged, GetResAttrs(pending) & resChanged);
  SetDrumSetAttributes(pending);
  EXPECT_EQ(resChanged | resPurgeable, GetResAttrs(pending) & (resChanged | resPurgeable));
  // After RemoveResource the handle is no longer a resource, so it is freed with DisposeHandle.
  RemoveResource(pending);
  DisposeHandle(pending);
  // Kept under the map's own name: the set of that name is replaced.
  Str255 own;
  // The name is read back through the set that carries the map's own name.
  GetDrumSetName(Named(reinterpret_cast<const unsigned char*>(GetTrackDrumMap(gCurrentTrack))), own);
  ASSERT_GT(own[0], 0);
  const int16_t sets = CountDrumSets();
  ASSERT_EQ(noErr, StoreDrumSet(own, set, &id));
  // The count did not grow, so the set of that name was replaced rather than joined by a second
  // one.
  EXPECT_EQ(sets, CountDrumSets());
  EXPECT_TRUE(Named(own)) << "stored again under its name";
  DisposeHandle(set);
  // m still points into the map's data, since nothing resized it; the count now claims one more
  // custom name than the map holds.
  WriteU16BE(HandleData(map) + kDrumMapCustomNameCount, uint16_t(ReadU16BE(m + kDrumMapCustomNameCount) + 1));
  EXPECT_FALSE(BuildDrumSetFromMap(map)) << "a custom name counted but missing";
  EXPECT_FALSE(BuildDrumSetFromMap(Handle())) << "no map";
}

// The device sets: which set a device's tracks get. The MIDI side's identity of the current
// output is the test's own, so that one track can be moved from device to device.
uint32_t gTestKey = 0, gTestUniqueId = 0;

// The fixture swaps the MIDI hook that reports the current output for one reading gTestKey and
// gTestUniqueId, so Plays changes the device seen by the code under test; TearDown puts the saved
// hook back.
class DeviceSetsTest : public DrumSetsTest {
 protected:
  void SetUp() override {
    DrumSetsTest::SetUp();
    savedHook_ = gInstrumentMidiHooks.currentOutputIdentity;
    // A lambda without captures converts to a plain function pointer, which is why it reads
    // globals rather than fixture members.
    gInstrumentMidiHooks.currentOutputIdentity = [](uint32_t* key, uint32_t* uniqueId) {
      *key = gTestKey;
      *uniqueId = gTestUniqueId;
    };
    Plays(0x12000000u | 0x4411u, 0xBEEF4411u);
  }
  void TearDown() override {
    gInstrumentMidiHooks.currentOutputIdentity = savedHook_;
    DrumSetsTest::TearDown();
  }
  static void Plays(uint32_t key, uint32_t uniqueId) { gTestKey = key, gTestUniqueId = uniqueId; }
  struct Entry {
    int16_t set;
    uint32_t key, uniqueId;
    // The defaulted comparison checks all three fields, so whole tables compare with EXPECT_EQ.
    bool operator==(const Entry&) const = default;
  };
  // Each entry is rewritten in full: the set id big-endian at 0, the key at 2, the unique id at 6,
  // any remaining bytes zero; CommitResource then stores the table.
  void WriteTable(const std::vector<Entry>& entries) {
    Handle table = Get1Resource(kDeviceSetResType, kDeviceSetResId);
    ASSERT_TRUE(table);
    SetHandleSize(table, Size(entries.size()) * kDeviceSetEntrySize);
    uint8_t* p = reinterpret_cast<uint8_t*>(HandleData(table));
    for (const Entry& e : entries) {
      std::memset(p, 0, kDeviceSetEntrySize);
      WriteU16BE(p, uint16_t(e.set));
      WriteU32BE(p + 2, e.key);
      WriteU32BE(p + 6, e.uniqueId);
      p += kDeviceSetEntrySize;
    }
    CommitResource(table);
  }
  // Only whole entries are read, so a table cut inside an entry shows its complete entries alone.
  std::vector<Entry> Table() {
    std::vector<Entry> entries;
    Handle table = Get1Resource(kDeviceSetResType, kDeviceSetResId);
    const uint8_t* p = reinterpret_cast<const uint8_t*>(HandleData(table));
    for (Size at = 0; at + kDeviceSetEntrySize <= GetHandleSize(table); at += kDeviceSetEntrySize)
      entries.push_back({int16_t(ReadU16BE(p + at)), ReadU32BE(p + at + 2), ReadU32BE(p + at + 6)});
    return entries;
  }
  // GetDrumSetName also reports the resource id through its third argument.
  int16_t SetId(const unsigned char* name) {
    int16_t id = 0;
    Str255 found;
    GetDrumSetName(Named(name), found, &id);
    return id;
  }
  // The map is disposed first because a track that already has a map keeps it when the set for the
  // output is loaded.
  void FreshMap() {
    DisposeTrackDrumMap();
    LoadDrumSetForCurrentOutput();
  }

  decltype(InstrumentMidiHooks::currentOutputIdentity) savedHook_ = nullptr;
};

TEST_F(DeviceSetsTest, EntriesAreFoundBySetIdOrDeviceFrontFirst) {
  Merge();
  constexpr uint32_t kPort = 0x12000007, kPlugin = 0x14000001;
  // Entries lie 16 bytes apart, so the expected set id below is 200 plus offset / 16: offset 48 is
  // the fourth entry, set 203.
  WriteTable({{200, kPort, 0}, {201, kPort, 0}, {202, kPlugin, 0}, {203, kPlugin, 55}, {204, 0x05000001, 9}});
  struct Case {
    int16_t set;
    uint32_t key, uniqueId;
    int32_t offset;
    const char* why;
  };
  const Case cases[] = {
      {0, kPort, 0, 0, "two entries of one device: the front one wins"},
      {201, 0, 0, 16, "by set id"},
      {201, kPort, 0, 0, "a device match nearer the front ends the walk before the set id"},
      {0, kPlugin, 0, -1, "a plug-in entry with unique id 0 never matches by device"},
      {0, kPlugin, 55, 48, "a plug-in by its unique id"},
      {0, 0x14000099, 55, 48, "a plug-in's key does not matter"},
      {0, 0x05000001, 77, 64, "any other device by its key alone"},
      {0, 0, 0, -1, "no set and no device"},
      {999, 0x12000008, 0, -1, "nothing matches"},
  };
  for (const Case& c : cases) {
    // An offset of -1 means no entry matched.
    DeviceSetEntry e = FindDeviceSetEntry(c.set, c.key, c.uniqueId);
    EXPECT_EQ(c.offset, e.offset) << c.why;
    if (c.offset >= 0) { EXPECT_EQ(200 + c.offset / 16, e.setId) << c.why; }
  }
  RemoveDeviceSetEntry(777);
  EXPECT_EQ(5u, Table().size()) << "a set without an entry changes nothing";
  RemoveDeviceSetEntry(201);
  EXPECT_EQ((std::vector<Entry>{{200, kPort, 0}, {202, kPlugin, 0}, {203, kPlugin, 55}, {204, 0x05000001, 9}}), Table());
  // A table cut inside an entry: the torn part is no entry, and an added entry follows the whole ones.
  Handle table = Get1Resource(kDeviceSetResType, kDeviceSetResId);
  // Two whole entries and 5 bytes of a third.
  SetHandleSize(table, 2 * kDeviceSetEntrySize + 5);
  EXPECT_EQ(-1, FindDeviceSetEntry(204, 0, 0).offset);
  // The new entry follows the two whole entries and takes the place of the torn bytes.
  ASSERT_EQ(noErr, AddDeviceSetEntry(205, kPort, 0));
  EXPECT_EQ((std::vector<Entry>{{200, kPort, 0}, {202, kPlugin, 0}, {205, kPort, 0}}), Table());
  // Without a table nothing is found, added or removed.
  RemoveResource(Get1Resource(kDeviceSetResType, kDeviceSetResId));
  EXPECT_EQ(-1, FindDeviceSetEntry(200, kPort, 0).offset);
  // Adding to a missing table still reports noErr and creates no table.
  EXPECT_EQ(noErr, AddDeviceSetEntry(5, kPort, 0));
  RemoveDeviceSetEntry(205);
  EXPECT_FALSE(Get1Resource(kDeviceSetResType, kDeviceSetResId));
}

TEST_F(DeviceSetsTest, ATrackGetsTheSetItsDeviceLastUsed) {
  Merge();
  const uint32_t kFirst = gTestKey, kFirstId = gTestUniqueId, kOther = 0x12000001;
  int16_t standard = SetId(kStandard), compact = SetId(kCompact);
  ASSERT_NE(0, compact);
  // Right after the merge the table lists the shipped sets with key 0 and unique id 0.
  EXPECT_EQ((std::vector<Entry>{{standard, 0, 0}, {compact, 0, 0}}), Table()) << "the shipped sets name no device";
  FreshMap();
  EXPECT_EQ("Standard Kit", MapName()) << "a device without an entry gets the first set";
  // Another set chosen for the track belongs to its device from then on.
  ASSERT_EQ(1, ChangeCurrentTrackDrumSet(FindDrumSetIndex(kCompact), false));
  EXPECT_EQ("Compact Kit", MapName());
  EXPECT_EQ((std::vector<Entry>{{compact, kFirst, kFirstId}, {standard, 0, 0}}), Table())
      << "the entry names the track's device and comes first";
  FreshMap();
  EXPECT_EQ("Compact Kit", MapName());
  Plays(kOther, 1);
  FreshMap();
  EXPECT_EQ("Standard Kit", MapName()) << "another device";
  ASSERT_EQ(1, ChangeCurrentTrackDrumSet(FindDrumSetIndex(kStandard), false));
  EXPECT_EQ((std::vector<Entry>{{standard, kOther, 1}, {compact, kFirst, kFirstId}}), Table());
  Plays(kFirst, kFirstId);
  FreshMap();
  EXPECT_EQ("Compact Kit", MapName()) << "the first device keeps its set";
  // Loading the set for a device also moves that device's entry back to the front.
  EXPECT_EQ(compact, Table()[0].set) << "and its entry comes first again";
  // A track that already has a map keeps it and moves nothing.
  Plays(kOther, 1);
  LoadDrumSetForCurrentOutput();
  EXPECT_EQ("Compact Kit", MapName());
  EXPECT_EQ(compact, Table()[0].set);
}

// The sets of a device: each set whose entry (found by the set's id) names the device by the
// low half of its key, or a plug-in by its unique id; key 0 takes every set with an entry. A
// visit can end the walk.
TEST_F(DeviceSetsTest, TheSetsOfADeviceAreVisitedByTheirEntries) {
  Merge();
  // These shadow the file-level names with the same contents.
  const unsigned char kStandard[] = "\014Standard Kit", kCompact[] = "\013Compact Kit";
  const int16_t standard = SetId(kStandard), compact = SetId(kCompact);
  constexpr uint32_t kPort = 0x12000007, kPlugin = 0x14000001;
  struct Case {
    std::vector<Entry> table;
    uint16_t key16;
    uint32_t uniqueId;
    std::vector<std::string> visited;
    const char* why;
  };
  const Case cases[] = {
      {{{standard, kPort, 0}, {compact, 0x05000007, 0}}, 7, 0, {"Standard Kit", "Compact Kit"}, "the low half of the key alone"},
      {{{standard, kPort, 0}, {compact, 0x12000008, 0}}, 7, 0, {"Standard Kit"}, "another device's set"},
      {{{standard, kPlugin, 55}, {compact, kPlugin, 0}}, 1, 55, {"Standard Kit"}, "a plug-in by its unique id, never by 0"},
      {{{standard, kPort, 0}}, 0, 0, {"Standard Kit"}, "key 0: every set with an entry"},
      {{{standard, 0x12000000, 0}}, 0, 0, {"Standard Kit"}, "key 0 takes an entry whose own half is 0"},
      {{{standard, 0x12000000, 0}}, 7, 0, {}, "an entry whose own half is 0 names no device"},
  };
  for (const Case& c : cases) {
    WriteTable(c.table);
    std::vector<std::string> visited;
    // The visit receives the set's name, its handle, the context pointer and a stop flag; visit
    // order is not checked, so both lists are sorted before comparing.
    ForEachDrumSetOfDevice(c.key16, c.uniqueId, [](ConstStr255Param name, Handle set, void* v, bool*) {
      EXPECT_TRUE(set);
      static_cast<std::vector<std::string>*>(v)->push_back(std::string(reinterpret_cast<const char*>(name + 1), name[0]));
    }, &visited);
    std::sort(visited.begin(), visited.end());
    std::vector<std::string> expected = c.visited;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected, visited) << c.why;
  }
  WriteTable({{standard, kPort, 0}, {compact, kPort, 0}});
  int visits = 0;
  // The visit sets the stop flag on its first call, so the second matching set is never visited.
  ForEachDrumSetOfDevice(7, 0, [](ConstStr255Param, Handle, void* v, bool* stop) { ++*static_cast<int*>(v), *stop = true; }, &visits);
  EXPECT_EQ(1, visits) << "the visit ended the walk";
}

// A set made of a list's names: a standard name takes its number, any other becomes a custom
// name; the set is stored under the list's name.
TEST_F(DeviceSetsTest, ASetFromNamesTakesStandardNumbersAndCustomNames) {
  Merge();
  std::vector<std::string> list(128);
  list[36] = "Acoustic Snare", list[37] = "Tin Can", list[38] = "";
  int16_t id = 0;
  const unsigned char kCans[] = "\004Cans";
  Handle built;
  // The callback fills a Pascal name for a note and returns false for an empty one; only notes 36
  // and 37 carry names, and note 38 is empty.
  ASSERT_EQ(noErr, BuildDrumSetFromNames([](void* l, int32_t note, Str255 out) {
    const std::string& name = (*static_cast<std::vector<std::string>*>(l))[size_t(note)];
    CopyCStringToPascal(name.c_str(), out);
    return !name.empty();
  }, &list, &built));
  ASSERT_EQ(noErr, StoreDrumSet(kCans, built, &id));
  DisposeHandle(built);
  std::vector<uint8_t> bytes = SetBytes(Named(kCans));
  ASSERT_GE(bytes.size(), size_t(kDrumSetHeaderBytes));
  const uint8_t kSnare[] = "\016Acoustic Snare";
  // A standard name takes its number from the standard list.
  EXPECT_EQ(FindStandardDrumName(GetResource(FourCC("DRUM"), 128), kSnare), bytes[kDrumSetNameNumbers + 36]);
  EXPECT_EQ(kFirstCustomDrumName, bytes[kDrumSetNameNumbers + 37]) << "a name of its own";
  EXPECT_EQ(0, bytes[kDrumSetNameNumbers + 38]) << "an empty name";
  // Only "Tin Can" needed a custom name, so the count is 1.
  EXPECT_EQ(1, ReadU16BE(bytes.data()));
  Str255 custom;
  ASSERT_TRUE(NthCustomDrumName(bytes.data() + kDrumSetHeaderBytes, bytes.data() + bytes.size(), 0, custom));
  EXPECT_EQ("Tin Can", std::string(reinterpret_cast<const char*>(custom + 1), custom[0]));
}

TEST_F(DeviceSetsTest, StoredSetsGetAnEntryAndRemovedSetsLoseIt) {
  Merge();
  // An empty table, so the store below creates the only entry.
  WriteTable({});
  Handle data = NewHandleClear(kDrumSetHeaderBytes);
  int16_t id = 0;
  const unsigned char mine[] = "\004Mine";
  ASSERT_EQ(noErr, StoreDrumSet(mine, data, &id));
  // Storing a set adds an entry naming the current device with the id the set got.
  EXPECT_EQ((std::vector<Entry>{{id, gTestKey, gTestUniqueId}}), Table());
  FreshMap();
  // The device's entry now leads to the new set.
  EXPECT_EQ("Mine", MapName()) << "the device's newest set";
  int16_t again = 0;
  ASSERT_EQ(noErr, StoreDrumSet(mine, data, &again));
  EXPECT_EQ((std::vector<Entry>{{again, gTestKey, gTestUniqueId}}), Table()) << "replacing drops the old entry";
  // Removing the set also drops its entry.
  RemoveDrumSet(Named(mine));
  EXPECT_TRUE(Table().empty());
  FreshMap();
  // With no entry for the device, the first set is used again.
  EXPECT_EQ("Standard Kit", MapName());
  DisposeHandle(data);
}

}  // namespace
