// The track list's actions on a song: moving through the tracks from the keyboard, moving a
// track to another row with every reference following it, the value cells and the name
// stored as undoable steps, and the column positions kept with the song.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "editors/toolbar/track_bank_choice.h"
#include "editors/toolbar/track_patch_events.h"
#include "editors/tracklist/track_header_cells.h"
#include "editors/tracklist/track_list_columns.h"
#include "editors/tracklist/track_list_keys.h"
#include "editors/tracklist/track_rename.h"
#include "editors/tracklist/track_reorder.h"
#include "editors/tracklist/track_value_cells.h"
#include "mixer/window/mixer_selection.h"
#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "plugins/devices/plugin_devices.h"
#include "sequencer/midi/assignment_sends.h"
#include "sequencer/midi/assignment_table.h"
#include "sequencer/midi/instrument_definitions.h"
#include "song/events/data_events.h"
#include "song/events/event_lists.h"
#include "song/events/seq_event.h"
#include "toolkit/windows/editor_panes.h"
#include "song/instruments/rack_automation_fields.h"
#include "song/instruments/rack_sharing.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/model/track_entries.h"
#include "song/model/track_selection.h"
#include "song/model/track_settings.h"
#include "song/model/transport_hooks.h"
#include "song/conductor/track_time_formats.h"
#include "song/model/track_length.h"
#include "song/model/track_numbers.h"
#include "song/conductor/conductor_map.h"
#include "toolkit/dialogs/value_fields.h"
#include "song/model/utility_track_access.h"
#include "song/model/window_redraw.h"
#include "song/prefs/window_layout.h"
#include "tests/editing/round_trips/edit_song_fixture.h"

namespace {

using edit_test::EditSongTest;
using edit_test::kUndoItem;

// Reads the name of the track at a list index, not at a track number.
std::string NameAt(int32_t index) {
  Str255 name;
  GetTrackNameText(GetTrackEntryAt(index), name);
  return std::string(reinterpret_cast<const char*>(name + 1), name[0]);
}

// Each track becomes current in turn to be named, so the last one named is left current.
void NameTracks(int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    SetCurrentTrackIndex(i);
    std::string text = std::string("T").append(std::to_string(i));
    SetTrackNameFromText(text.data(), int32_t(text.size()));
  }
}

// Each row as name#stored number, so one string shows both the list order and the numbering.
std::string Order(int32_t count) {
  std::string s;
  for (int32_t i = 0; i < count; ++i) s += NameAt(i) + "#" + std::to_string(GetTrackEntryAt(i)[kTrackNumber]) + " ";
  return s;
}

// The selected slot numbers, then the first and last slots the selection records.
std::string SelectedSlots() {
  std::string s;
  for (int32_t n = 0; n < kMaxTrackNumbers; ++n)
    if (IsTrackSlotSelected(n)) s += std::to_string(n) + " ";
  return s + "(" + std::to_string(gTrackSelection[kSelectionFirstSlot]) + ".." +
         std::to_string(gTrackSelection[kSelectionLastSlot]) + ")";
}

TEST(TrackListNumbers, WrapAndMoveRenumbering) {
  struct Wrap {
    int32_t n, count, expected;
  } wraps[] = {{-1, 48, 47}, {48, 48, 0}, {47, 48, 47}, {0, 48, 0}, {-3, 10, 7}, {12, 10, 2}};
  for (const Wrap& w : wraps) EXPECT_EQ(w.expected, WrapTrackNumber(w.n, w.count)) << w.n;
  // Track 5 to row 2: 2, 3, 4 become 3, 4, 5; the others stay. And back down.
  const int32_t up[] = {0, 1, 3, 4, 5, 2, 6};
  for (int32_t n = 0; n < 7; ++n) EXPECT_EQ(up[n], RenumberForMove(n, 5, 2)) << n;
  // Track 2 to row 5: 3, 4, 5 become 2, 3, 4 and 2 becomes 5.
  const int32_t down[] = {0, 1, 5, 2, 3, 4, 6};
  for (int32_t n = 0; n < 7; ++n) EXPECT_EQ(down[n], RenumberForMove(n, 2, 5)) << n;
}

TEST(TrackListNumbers, TheSelectionFollowsTheMovedTracksAndKeepsItsUnusedBits) {
  uint8_t selection[kTrackSelectionSize] = {};
  // Slot n is bit n % 8 of mask byte n / 8: 0x28 sets bits 3 and 5 of byte 0.
  selection[kSelectionMask + 0] = 0x28;   // slots 3 and 5
  selection[kSelectionMask + 13] = 0x80;  // beyond slot 47: left alone
  selection[kSelectionFirstSlot] = 3;
  selection[kSelectionLastSlot] = 5;
  // With track 5 moved to row 2, slot 5 becomes 2 and slot 3 becomes 4, so the mask reads 0x14 and
  // the bounds 2 to 4.
  RenumberSelectionForMove(selection, 5, 2);
  EXPECT_EQ(0x14, selection[kSelectionMask + 0]) << "slots 2 and 4";
  EXPECT_EQ(0x80, selection[kSelectionMask + 13]);
  EXPECT_EQ(2, selection[kSelectionFirstSlot]);
  EXPECT_EQ(4, selection[kSelectionLastSlot]);
}

class TrackListSongTest : public EditSongTest {};

TEST_F(TrackListSongTest, ArrowsWrapOverTheTracksAndShiftGrowsTheRange) {
  MakeSong(48, 480, 6, 8);
  UseTrack(47);
  // Without shift the selection becomes just the new current track.
  MoveTrackSelection(1, false);
  EXPECT_EQ(0, gCurrentTrack[kTrackNumber]) << "down from track 47 wraps to track 0";
  EXPECT_EQ("0 (0..0)", SelectedSlots());
  MoveTrackSelection(-1, false);
  EXPECT_EQ(47, gCurrentTrack[kTrackNumber]);
  EXPECT_EQ("47 (47..47)", SelectedSlots());

  SelectTrackSlotRange(0, 2);
  // A shifted range does not wrap: up from 0..2 stays at 0..2, while down grows it to 0..3.
  MoveTrackSelection(-1, true);
  EXPECT_EQ("0 1 2 (0..2)", SelectedSlots()) << "the start stays at 0";
  MoveTrackSelection(1, true);
  EXPECT_EQ("0 1 2 3 (0..3)", SelectedSlots());
  SelectTrackSlotRange(46, 47);
  MoveTrackSelection(1, true);
  EXPECT_EQ("46 47 (46..47)", SelectedSlots()) << "the end stays at 47";
}

TEST_F(TrackListSongTest, ArrowsSkipNumbersNoTrackHas) {
  MakeSong(3, 480, 4, 4);
  UseTrack(2);
  // With three tracks, down from 2 wraps past the numbers 3 to 47 that no track has and lands on
  // 0.
  MoveTrackSelection(1, false);
  EXPECT_EQ(0, gCurrentTrack[kTrackNumber]);
  MoveTrackSelection(-1, false);
  EXPECT_EQ(2, gCurrentTrack[kTrackNumber]);
  // The next number after 2 going up must be 0.
  EXPECT_EQ(2, FindNextTrackNumber(2, 1) == 0 ? 2 : -1);
}

TEST_F(TrackListSongTest, MovingATrackRenumbersEveryReferenceAndUndoGivesItBack) {
  MakeSong(7, 480, 4, 4);
  NameTracks(7);
  UseTrack(5);  // the pane shows track 5
  SongHeaderView(gCurrentSong).SetRecordTrack(5);
  // Stored one above the track number: 4 + 1 names track 4.
  gCurrentSong[kSongMovieTrack] = 4 + 1;
  StoreMixerSelection(kMixerSelectsTrack, 3);
  ClearTrackSelectionMask();
  SelectTrackSlot(3);
  SelectTrackSlot(5);
  // Sets the selection's first and last slots to 3 and 5.
  RecomputeSelectionBounds(gTrackSelection, true);
  const std::string before = Order(7);
  ASSERT_EQ("T0#0 T1#1 T2#2 T3#3 T4#4 T5#5 T6#6 ", before);

  // Track 5 moves to row 2, so 2, 3 and 4 become 3, 4 and 5.
  ASSERT_EQ(noErr, MoveTrackRow(5, 2));
  EXPECT_EQ("T0#0 T1#1 T5#2 T2#3 T3#4 T4#5 T6#6 ", Order(7));
  EXPECT_EQ("T5", NameAt(GetCurrentTrackIndex())) << "the moved track is current";
  EXPECT_EQ(2, SongHeaderView(gCurrentSong).RecordTrack());
  // The movie track 4 became 5, still stored one above.
  EXPECT_EQ(5 + 1, gCurrentSong[kSongMovieTrack]);
  EXPECT_EQ(kMixerSelectsTrack, GetMixerSelectionKind());
  EXPECT_EQ(4, GetMixerSelectionItem());
  EXPECT_EQ(2, gEditorPanes[0].track);
  EXPECT_EQ("2 4 (2..4)", SelectedSlots());
  // The song's own copy of the selection matches the global one after the move.
  EXPECT_EQ(0, std::memcmp(gTrackSelection, gCurrentSong + kSongTrackSelection, kTrackSelectionSize));

  // One undo brings back the order, the record track and the mixer's item together.
  ASSERT_EQ(noErr, Edit(kUndoItem));
  EXPECT_EQ(before, Order(7));
  EXPECT_EQ(5, SongHeaderView(gCurrentSong).RecordTrack());
  EXPECT_EQ(3, GetMixerSelectionItem());

  // A move onto its own row succeeds without changing anything.
  EXPECT_EQ(noErr, MoveTrackRow(3, 3));
  // Row 7 lies past seven tracks and is refused with nothing moved.
  EXPECT_EQ(paramErr, MoveTrackRow(0, 7));
  EXPECT_EQ(before, Order(7));
}

// A track's plug-in device names its track by number and by row: both follow the row's move.
TEST_F(TrackListSongTest, ATracksPluginDeviceFollowsItsRowsMove) {
  MakeSong(7, 480, 4, 4);
  NameTracks(7);
  // The device table is emptied before and after the test so no device leaks between tests.
  ResetDeviceTable();
  UseTrack(5);
  OSErr err = noErr;
  Handle rack = EnsureInsertRack(gCurrentTrack + kTrackInsertRack, 44100.0f, false, &err);
  ASSERT_EQ(noErr, err);
  int32_t id = -1;
  // The device is registered for the rack of track 5, the current track.
  ASSERT_EQ(noErr, RegisterPluginDevice(rack, &id, -1));
  PluginDeviceView device{FindPluginDeviceById(uint32_t(id), 0)};
  ASSERT_NE(nullptr, device.p);
  ASSERT_EQ(5, device.TrackNumber());
  ASSERT_EQ(noErr, MoveTrackRow(5, 2));
  // The device is looked up again by its id after the move rather than read through the old
  // pointer.
  device = PluginDeviceView{FindPluginDeviceById(uint32_t(id), 0)};
  ASSERT_NE(nullptr, device.p);
  EXPECT_EQ(2, device.TrackNumber()) << "the device kept its old track number";
  EXPECT_EQ(2, ReadU16BE(device.p + kDeviceTrackIndex));
  EXPECT_EQ("T5", NameAt(2));
  ResetDeviceTable();
}

TEST_F(TrackListSongTest, NoTrackMovesWhileTheSongPlays) {
  MakeSong(3, 480, 4, 4);
  NameTracks(3);
  const auto saved = gSongTransportHooks.isCurrentSongPlaying;
  // The hook reports playing for this check only and is put back before the order is compared.
  gSongTransportHooks.isCurrentSongPlaying = [] { return true; };
  EXPECT_EQ(kTrackMoveWhilePlaying, MoveTrackRow(2, 0));
  gSongTransportHooks.isCurrentSongPlaying = saved;
  EXPECT_EQ("T0#0 T1#1 T2#2 ", Order(3));
}

TEST_F(TrackListSongTest, ValueCellsStoreClampedValuesAsUndoableSteps) {
  MakeSong(2, 96, 4, 4);
  UseTrack(1);
  ASSERT_EQ(noErr, StoreTrackCellValue(kTrackValueShift, 60));
  // Shift 60 is held at 48 and offset −200 at −127.
  EXPECT_EQ(48, ReadI16BE(gCurrentTrack + kTrackHeader108));
  ASSERT_EQ(noErr, StoreTrackCellValue(kTrackValueOffset, -200));
  EXPECT_EQ(-127, ReadI16BE(gCurrentTrack + kTrackHeader110));
  ASSERT_EQ(noErr, StoreTrackCellValue(kTrackValueProgram, 5));
  EXPECT_EQ(5, int8_t(gCurrentTrack[kTrackSigned106]));
  ASSERT_EQ(noErr, StoreTrackCellValue(kTrackValuePreset, 64));
  EXPECT_EQ(64, ReadI16BE(gCurrentTrack + kTrackHeader104));

  ASSERT_EQ(noErr, Edit(kUndoItem));
  // Two undos take back the preset and the program, each its own step; the program returns to −1.
  ASSERT_EQ(noErr, Edit(kUndoItem));
  EXPECT_EQ(-1, int8_t(gCurrentTrack[kTrackSigned106]));
  EXPECT_EQ(-127, ReadI16BE(gCurrentTrack + kTrackHeader110));
  // The third undo takes back the offset; the shift, stored first, stays at 48.
  ASSERT_EQ(noErr, Edit(kUndoItem));
  EXPECT_EQ(0, ReadI16BE(gCurrentTrack + kTrackHeader110));
  EXPECT_EQ(48, ReadI16BE(gCurrentTrack + kTrackHeader108));
  // Track 0's shift field kept 0, so only the current track took the values.
  EXPECT_EQ(GetTrackEntryAt(0)[kTrackHeader108 + 1], 0) << "only the current track changed";

  EXPECT_EQ(-1, ToDisplayProgramNumber(-1));
  EXPECT_EQ(7, ToDisplayProgramNumber(7)) << "a track without an instrument counts programs from 0";
}

// Each track's length in whole bars, as the track list shows it.
std::vector<int32_t> LengthsInBars() {
  std::vector<int32_t> bars;
  // GetTrackEntryAt gives null past the last track, which ends the loop; tick lengths are rounded
  // up to whole bars.
  for (int32_t i = 0; const uint8_t* entry = GetTrackEntryAt(i); ++i)
    bars.push_back(TickToBarRoundedUp(int32_t(ReadU32BE(entry + kTrackTickLength))));
  return bars;
}

// The length cell's field stays open after its drag (typing edits it) and is committed later
// (by Return, a click, the next menu command), when the editor's redraws have made their pane's
// track current and a command may have added or removed a track: the bars go to the row's own
// track, exactly as many as typed, as one undoable step; left as it was it changes nothing; a
// row whose track went meanwhile takes nothing. In 6/8, the third row's track of 26 bars.
TEST_F(TrackListSongTest, TheLengthCellsFieldCommitsToItsOwnRowsTrack) {
  const Rect cell{100, 60, 112, 82};
  // The added track gets a free number claimed for it.
  auto appendTrack = [] {
    ASSERT_GE(FindFreeTrackNumber(), 0);
    ASSERT_EQ(noErr, AddTrackEntry(kTrackEntrySize));
    ClaimTrackNumber();
  };
  // Removes row 2, the row whose cell was opened, and makes row 0 current.
  auto removeRow = [] {
    SetCurrentTrackIndex(2);
    RemoveCurrentTrack();
    RebuildTrackNumberMap();
    SetCurrentTrackIndex(0);
  };
  struct Case {
    const char* what;
    const char* typed;
    std::function<void()> meanwhile;
    std::vector<int32_t> expected;
  };
  const Case cases[] = {
      {"30 typed, the pane's track current", "30", [] { SetCurrentTrackIndex(0); }, {33, 33, 30}},
      {"30 typed, a track added and current", "30", appendTrack, {33, 33, 30, 1}},
      {"left as it was, a track added and current", "", appendTrack, {33, 33, 26, 1}},
      {"left as it was, the pane's track current", "", [] { SetCurrentTrackIndex(0); }, {33, 33, 26}},
      {"30 typed, the row's track removed", "30", removeRow, {33, 33}},
  };
  for (const Case& c : cases) {
    // Each case starts from a new three-track song in 6/8 with lengths 33, 33 and 26 bars.
    MakeSong(3, 96, 6, 8);
    const int32_t bars[] = {33, 33, 26};
    for (int32_t i = 0; i < 3; ++i) {
      SetCurrentTrackIndex(i);
      StoreTrackLength(uint32_t(BarToTick(bars[i])));
    }
    // Row 2 is the row whose length cell opens the field.
    UseTrack(2);
    RunTrackLengthCell(cell);
    ASSERT_TRUE(IsValueFieldActive()) << c.what << ": the field stays open for typing";
    // Each typed character goes to the open field as a key.
    for (const char* k = c.typed; *k; ++k) HandleValueFieldKeyIfActive(uint8_t(*k));
    c.meanwhile();
    // The current track and the lengths are taken after the meanwhile step, as the commit finds
    // them.
    const int32_t current = GetCurrentTrackIndex();
    std::vector<int32_t> before = LengthsInBars();
    CommitValueFieldEdit();
    EXPECT_EQ(c.expected, LengthsInBars()) << c.what;
    EXPECT_EQ(current, GetCurrentTrackIndex()) << c.what << ": the track current before stays current";
    // Where nothing changed, including the removed row's case, there is no step to undo.
    if (c.expected == before) continue;
    ASSERT_EQ(noErr, Edit(kUndoItem)) << c.what;
    EXPECT_EQ(before, LengthsInBars()) << c.what << ": one undoable step";
  }
}

// The current track's records as (time, flags, status, first data byte), a data event's
// first byte the first of its message after F0.
std::vector<std::vector<int>> TrackRecords() {
  std::vector<std::vector<int>> out;
  Handle list = GetCurrentTrackEventList();
  if (!list) return out;
  const uint8_t* p = reinterpret_cast<const uint8_t*>(*list);
  const uint32_t size = uint32_t(GetHandleSize(list));
  // A record whose time is 0 ends the list, as does the end of the handle.
  for (uint32_t at = 0; at < size && SeqEventTime(p + at);) {
    const uint32_t length = SeqEventLengthWithin(p + at, size - at);
    // A length of 0 would never advance, so it stops the walk.
    if (!length) break;
    // A data event gives the first byte of its message; every other record gives its first data
    // byte.
    const int first = SeqEventKind(p + at) == kKindVariable ? p[at + kDataEventData] : p[at + kEventData1];
    out.push_back({int(SeqEventTime(p + at)), p[at + kEventFlags], p[at + kEventStatus], first});
    at += length;
  }
  return out;
}

// A patch list chosen for a track on its own port: the list's id and its set-up events (the
// bank selects moved to the track's channel, a device's system-exclusive set-up kept whole)
// replace the track's bank records at their time, as one undoable step; the patch cell names
// the list, by its short name where the name does not fit; "--" removes the records, and the
// cell no longer names a list.
TEST_F(TrackListSongTest, AChosenPatchListWritesItsSetUpEventsAsOneUndoableStep) {
  MakeSong(2, 96, 4, 4);
  UseTrack(1);
  // A port-table track on output 3, not playing an instrument, with the low four bits of
  // kTrackSetting70 set to 4; the bank records below carry status 0xB4.
  gCurrentTrack[kTrackType] = kAsgKindPortTable;
  gCurrentTrack[kTrackMidiOutput] = 3;
  gCurrentTrack[kTrackFlags] &= uint8_t(~kTrackFlagPlaysInstrument);
  gCurrentTrack[kTrackSetting70] = uint8_t((gCurrentTrack[kTrackSetting70] & 0xF0) | 4);
  // A controller 7 record at tick 97, which every patch list below must leave untouched.
  ASSERT_EQ(noErr, InsertShortEvent(4, 97, kKindController, 7, 90));
  ASSERT_EQ(noErr, WriteTrackBankSelect(4, 9, 9));  // an earlier bank at tick 1
  const std::string text =
      ".Patch Names\n[Ramp Special Presets]\n5=Five\n[Plain]\n1=One\n"
      ".Instrument Definitions\n[Dev]\nMIDIS[F0431001F7B00105]=Ramp Special Presets\nPatch[133]=Plain\n";
  ASSERT_EQ(noErr, ReadInstrumentDefinitionText(reinterpret_cast<const uint8_t*>(text.data()), text.size(),
                                                AssignmentOutput{kAsgKindPortTable, 3, 0, 0}));
  int32_t special = -1, plain = -1;
  for (int32_t n = 0; n < CountAssignmentSlots(); ++n) {
    Str255 name;
    GetAssignmentName(n, name);
    // The lists are told apart by the lengths of their names: 20 characters and 5.
    if (IsAssignmentInUse(n) && name[0] == 20) special = n;
    if (IsAssignmentInUse(n) && name[0] == 5) plain = n;
  }
  ASSERT_GE(special, 0);
  ASSERT_GE(plain, 0);
  const auto before = TrackRecords();
  // Two bank records at tick 1, for controllers 32 and 0, then the controller 7 record at tick 97.
  ASSERT_EQ((std::vector<std::vector<int>>{{1, 4, 0xB4, 32}, {1, 4, 0xB4, 0}, {97, 0, 0xB4, 7}}), before);

  ASSERT_EQ(noErr, ApplyChosenDefinition(special, false));
  // The bank records at tick 1 are replaced by the list's set-up: a data event first, then a
  // controller record; tick 97 is unchanged.
  EXPECT_EQ((std::vector<std::vector<int>>{{1, 4, 0x40, 0x43}, {1, 4, 0xB4, 1}, {97, 0, 0xB4, 7}}), TrackRecords());
  // The track's bank field now holds the chosen list's id.
  EXPECT_EQ(ReadU16BE(AssignmentRecord(special) + kAsgListId), ReadU16BE(gCurrentTrack + kTrackBank));
  Str255 shown;
  GetTrackPatchCellText(shown);
  EXPECT_EQ("Ramp Special Presets", std::string(reinterpret_cast<const char*>(shown + 1), shown[0]));
  GetTrackPatchCellText(shown, 60);
  EXPECT_EQ("Ramp ", std::string(reinterpret_cast<const char*>(shown + 1), shown[0])) << "the short name in a narrow cell";
  GetTrackPatchCellText(shown, 30);
  EXPECT_EQ(20, shown[0]) << "a cell of 38 pixels or less keeps the name (cut when drawn)";

  ASSERT_EQ(noErr, ApplyChosenDefinition(plain, false));
  // The plain list's bank selects replace the special list's set-up at the same tick.
  EXPECT_EQ((std::vector<std::vector<int>>{{1, 4, 0xB4, 0}, {1, 4, 0xB4, 32}, {97, 0, 0xB4, 7}}), TrackRecords());
  // −1 takes the track's records off the list, leaving only the tick-97 record.
  ASSERT_EQ(noErr, ApplyChosenDefinition(-1, false));
  EXPECT_EQ((std::vector<std::vector<int>>{{97, 0, 0xB4, 7}}), TrackRecords());
  EXPECT_EQ(kTrackNoPatchList, ReadU16BE(gCurrentTrack + kTrackBank));
  GetTrackPatchCellText(shown);
  EXPECT_EQ("--", std::string(reinterpret_cast<const char*>(shown + 1), shown[0]))
      << "no list chosen: the track's patch, none here";

  // Three undos walk back the removal, the plain list and the special list, one step each.
  ASSERT_EQ(noErr, Edit(kUndoItem));
  ASSERT_EQ(noErr, Edit(kUndoItem));
  EXPECT_EQ((std::vector<std::vector<int>>{{1, 4, 0x40, 0x43}, {1, 4, 0xB4, 1}, {97, 0, 0xB4, 7}}), TrackRecords());
  ASSERT_EQ(noErr, Edit(kUndoItem));
  EXPECT_EQ(before, TrackRecords());
  // Every assignment made is disposed of so the next test starts with none.
  for (int32_t n = 0; n < CountAssignmentSlots(); ++n)
    if (IsAssignmentInUse(n)) DisposeInstrumentAssignment(n);
}

TEST_F(TrackListSongTest, ANewNameKeepsThirtyTwoCharactersAndUndoes) {
  MakeSong(2, 480, 4, 4);
  NameTracks(2);
  UseTrack(1);
  const char* longName = "A name far longer than a track keeps";
  Str255 name;
  name[0] = uint8_t(std::strlen(longName));
  std::memcpy(name + 1, longName, name[0]);
  ASSERT_TRUE(StoreTrackName(name));
  // Only the first kTrackNameLength characters are stored.
  EXPECT_EQ(std::string(longName, kTrackNameLength), NameAt(1));
  ASSERT_EQ(noErr, Edit(kUndoItem));
  EXPECT_EQ("T1", NameAt(1));
  // Undo restores the old name, and the other track's name was never touched.
  EXPECT_EQ("T0", NameAt(0));
}

TEST_F(TrackListSongTest, ColumnPositionsAreKeptWithTheSongAndTheLayout) {
  MakeSong(1, 480, 4, 4);
  TrackListColumns columns = ReadTrackListColumns();
  // A new song starts from the default positions.
  EXPECT_EQ(kSongDefaultColumns[1], columns.right[1]);
  int16_t widths[kTrackListColumns];
  // Column 2 grows by 17, moving its position from 338 to 355.
  ResizeColumnWidth(columns, 2, 17, widths);
  StoreTrackListColumns(ColumnsFromWidths(widths, 900));
  // The positions are kept big-endian, two bytes each, in the song, so column 2 sits 4 bytes in.
  EXPECT_EQ(338 + 17, ReadU16BE(gCurrentSong + kSongColumns + 4));
  EXPECT_EQ(338 + 17, gWindowLayout.viewValues[2]);
  // The last position is the window's right edge given to ColumnsFromWidths.
  EXPECT_EQ(900, ReadTrackListColumns().right[kTrackListColumns - 1]);
}

TEST_F(TrackListSongTest, ALongerTrackRedrawsTheTrackWindowAndALaterOriginTheEditorRows) {
  // Indexes into gRedrawRequests for the track window and the editor.
  constexpr int kTrackWindow = 5, kEditor = 4;
  MakeSong(2, 480, 6, 8);
  UseTrack(1);
  uint32_t before = gRedrawRequests[kTrackWindow];
  // The second note starts at tick 4801, making the track longer.
  SetTrackEvents({{1, 0x90, 60, 240}, {4801, 0x90, 64, 240}});
  ComputeTrackEnd(nullptr);
  EXPECT_GT(gRedrawRequests[kTrackWindow], before) << "the row shows the new length";

  // Cleared so the scroll alone can set it.
  gEditorPanesDirty = 0;
  before = gRedrawRequests[kEditor];
  // 4 × 6 × 240 + 1 = 5761 ticks.
  ScrollTrackWindowTo(4 * 6 * 240 + 1);
  EXPECT_EQ(1, gEditorPanesDirty) << "the panes' note drawing starts again from the list head";
  EXPECT_GT(gRedrawRequests[kEditor], before);
}

}  // namespace
