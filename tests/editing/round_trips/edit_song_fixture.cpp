/*
 * Gives the editing tests a song they can drive as the user would. SetUp resets the global
 * filters, undo ring, song and panes, and puts a placeholder main editor in front; TearDown
 * disposes them again. A test builds or imports a song, picks tracks, sets a time selection that
 * also selects the events inside it, and runs an Edit menu item. It then compares decoded track
 * events or saved document bytes. The readers turn events into keys, so the song can be counted
 * against midicsv's reading of the same file.
 */
#include "editors/note_entry/note_values.h"
#include "tests/editing/round_trips/edit_song_fixture.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <sstream>

#include "editing/edit_commands.h"
#include "editing/event_filters.h"
#include "editors/timeline/click_state.h"
#include "platform/files/file_locations.h"
#include "platform/memory/memory.h"
#include "platform/windows/windows.h"
#include "application/app/program_hooks.h"
#include "toolkit/windows/editor_panes.h"
#include "sequencer/transport/transport_engine.h"
#include "song/conductor/conductor_map.h"
#include "song/conductor/timebase.h"
#include "song/documents/document_open.h"
#include "song/documents/document_writer.h"
#include "song/events/event_index.h"
#include "song/events/event_lists.h"
#include "song/events/seq_event.h"
#include "song/events/time_selection.h"
#include "song/events/utility_event_selection.h"
#include "song/model/song_context.h"
#include "song/model/song_database.h"
#include "song/model/song_layout.h"
#include "song/model/songs.h"
#include "song/model/track_numbers.h"
#include "song/model/track_selection.h"
#include "song/model/window_redraw.h"
#include "song/model/utility_track_access.h"
#include "song/smf/smf_import.h"
#include "song/undo/undo_ring.h"
#include "tests/song/smf/smf_test_setup.h"
#include "tests/song/undo/undo_fixture.h"
#include "tests/shell/utility/program_res_files.h"

namespace edit_test {

// With the error_code overload a missing folder gives an empty listing instead of throwing, so
// callers see no files and skip.
std::vector<std::string> MusicFiles() {
  std::vector<std::string> files;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(kMusicFolder, error))
    if (entry.path().extension() == ".mid") files.push_back(entry.path().string());
  // The list is sorted so that picks by index, such as files[0] and files[5], name the same tunes
  // on every run.
  std::sort(files.begin(), files.end());
  return files;
}

// The channel events of the file as midicsv reads them; a note-on of velocity 0 ends a note.
std::vector<Key> ReadWithMidicsv(const std::string& path) {
  std::vector<Key> events;
  FILE* pipe = popen(("midicsv '" + path + "' 2>/dev/null").c_str(), "r");
  // If the pipe cannot be opened, the result is an empty list.
  if (!pipe) return events;
  const std::map<std::string, int> kinds = {{"Note_on_c", 0x90},         {"Poly_aftertouch_c", 0xA0},
                                            {"Control_c", 0xB0},         {"Program_c", 0xC0},
                                            {"Channel_aftertouch_c", 0xD0}, {"Pitch_bend_c", 0xE0}};
  char line[512];
  while (fgets(line, sizeof line, pipe)) {
    std::stringstream row(line);
    std::vector<std::string> f;
    // midicsv separates fields with ", ", so each cell loses its leading spaces before it is
    // compared or parsed.
    for (std::string cell; std::getline(row, cell, ',');) f.push_back(cell.substr(cell.find_first_not_of(' ')));
    // Header, meta, note-off and sysex rows are not in the table and are skipped, as are rows too
    // short to hold a channel and data byte.
    if (f.size() < 5 || !kinds.count(f[2])) continue;
    int kind = kinds.at(f[2]), channel = std::stoi(f[3]), d1 = std::stoi(f[4]);
    // Dropping ends leaves one key per note, matching the song's single note record with a
    // duration.
    if (kind == 0x90 && (f.size() < 6 || std::stoi(f[5]) == 0)) continue;
    // Pitch bend's field is its value, not a number to match on, so it becomes 0, as in
    // SongEvents. For example, "2, 480, Pitch_bend_c, 3, 8192" gives {0xE0, 3, 0}.
    events.push_back({kind, channel, kind == 0xE0 ? 0 : d1});
  }
  pclose(pipe);
  return events;
}

// The events of every track of the current song, as keys.
Counts SongEvents() {
  Counts counts;
  // The track count is a big-endian 16-bit field of the song record.
  int32_t tracks = ReadU16BE(reinterpret_cast<const uint8_t*>(HandleData(gCurrentSongHandle)) + kSongTrackCount);
  for (int32_t t = 0; t < tracks; ++t) {
    // This leaves the last track current; the caller is not given back its track.
    SetCurrentTrackIndex(t);
    Handle list = GetCurrentTrackEventList();
    if (!list) continue;
    const uint8_t* p = reinterpret_cast<const uint8_t*>(HandleData(list));
    const uint8_t* end = p + GetHandleSize(list);
    // Here a record with time zero ends the list, and a zero length stops the walk instead of
    // looping forever.
    while (p < end && SeqEventTime(p) != 0) {
      uint32_t length = SeqEventLengthWithin(p, uint32_t(end - p));
      if (length == 0) break;
      int kind = SeqEventKind(p);
      // Only kinds from kKindNote upward are counted, and pitch bends lose their data byte, as in
      // ReadWithMidicsv.
      if (kind >= kKindNote) ++counts[{kind, EventChannel(p), kind == kKindPitchBend ? 0 : p[kEventData1]}];
      p += length;
    }
  }
  return counts;
}

void EditSongTest::SetUp() {
  headless_ = std::make_unique<zarin_test::ScopedEnv>("ZARIN_HEADLESS", "1");
  InstallProgramHooks();
  InitWindows();
  // The event filters a program starts with, whatever an earlier edit installed.
  gEditFilterProc = gCopyFilterProc = gSavedCopyFilterProc = nullptr;
  gEventCriteriaFlags = 0;
  gFilterLowNote = 0;
  // With the full note range, no note is filtered out of an edit.
  gFilterHighNote = 127;
  SetLocatePoint(1);  // the song position: edits that start there start at the song's start
  zarin_test::CloseProgramResFiles();  // no resource file an earlier case opened: the cases open their own
  CloseSongDocument();
  DisposeUndoRing();
  // 480 ticks per quarter note unless MakeSong asks for another resolution.
  SetUpSmfImportState(480);
  ClearEditorPanes();
  // The ring is allocated after DisposeUndoRing, so each case starts with no undo history.
  ASSERT_EQ(noErr, AllocateUndoRing(kDefaultUndoLevels));
  CreatePlaceholderAppWindow(&slot_, &gMainEditorRecord, kMainEditorWindowKind, "Editor",
                             Rect{60, 20, 460, 620});
  ASSERT_NE(gMainEditorRecord.window, nullptr);
  ShowWindow(gMainEditorRecord.window);
  SelectWindow(gMainEditorRecord.window);
  // The Edit calls that follow expect the main editor in front, so the case stops here if it is
  // not.
  ASSERT_EQ(kMainEditorWindowKind, GetFrontWindowKind()) << "the main editor is not the front window";
}

// Panes go before the windows that hold them, and the database is reset only after the song is
// closed.
void EditSongTest::TearDown() {
  ClearEditorPanes();
  DisposeAllAppWindows();
  DisposeUndoRing();
  CloseSongDocument();
  ResetSongDatabase();
}

OSErr EditSongTest::ImportFile(const std::string& path) {
  FSSpec fileSpec;
  OSErr err = PathToSpec(path, &fileSpec);
  if (err != noErr) return err;
  err = ImportStandardMidiFile(&fileSpec, 0);
  // The main editor is selected again, so it is in front after an import.
  if (err == noErr && gMainEditorRecord.window) SelectWindow(gMainEditorRecord.window);
  return err;
}

void EditSongTest::MakeSong(int32_t tracks, int32_t resolution, int32_t numerator,
                            int32_t denominator) {
  SetUpSmfImportState(resolution);
  SetTimeSignature(numerator, denominator);
  ASSERT_EQ(noErr, SetMeterAt(1));
  // This only adds tracks; a song that already has more keeps them.
  if (TrackCount() < tracks) {
    ASSERT_EQ(noErr, CreateSongTracks(tracks - TrackCount(), 1));
  }
  RebuildTrackNumberMap();
  for (int32_t i = 0; i < tracks; ++i) {
    SetCurrentTrackIndex(i);
    UpdateCurrentTrackPtr();
    RepairTrackNumber();
    // Each track number must fit below kMaxTrackNumbers before the number map is rebuilt.
    ASSERT_LT(TrackEntryView(gCurrentTrack).Number(), kMaxTrackNumbers);
    ASSERT_EQ(noErr, EnsureTrackEventList());
  }
  RebuildTrackNumberMap();
}

int32_t EditSongTest::TrackCount() const {
  // With no current song there are no tracks.
  if (!gCurrentSongHandle) return 0;
  return ReadU16BE(reinterpret_cast<const uint8_t*>(HandleData(gCurrentSongHandle)) + kSongTrackCount);
}

namespace {

void ShowCurrentTrackInPane() {
  ClearEditorPanes();
  // The pane is opened on the current track's number, so callers make the track current first.
  ASSERT_EQ(noErr, CreateEditorPane(56, true, TrackEntryView(gCurrentTrack).Number()));
}

}  // namespace

void EditSongTest::UseTrack(int32_t index) {
  SetCurrentTrackIndex(index);
  UpdateCurrentTrackPtr();
  SelectCurrentTrackOnly(false);
  ShowCurrentTrackInPane();
  if (gMainEditorRecord.window) SelectWindow(gMainEditorRecord.window);
}

void EditSongTest::UseWholeSong() {
  SelectAllTracks();
  ShowCurrentTrackInPane();
  if (gMainEditorRecord.window) SelectWindow(gMainEditorRecord.window);
}

void EditSongTest::SelectTime(uint32_t start, uint32_t end) {
  SetTimeRange(start, end);
  CommitTimeSelection();
  StoreSelectionInSong();
  // The loop moves the current track, so it is saved here and restored after the loop.
  int32_t current = GetCurrentTrackIndex();
  for (int32_t i = 0; i < TrackCount(); ++i) {
    SetCurrentTrackIndex(i);
    UpdateCurrentTrackPtr();
    if (!IsCurrentTrackSelected()) continue;
    // The old event selection is cleared, so only events inside the range end up selected.
    ClearEventSelection();
    SelectEventsInTimeSelection(0);
  }
  SetCurrentTrackIndex(current);
  UpdateCurrentTrackPtr();
}

OSStatus EditSongTest::Edit(int16_t item) {
  OSStatus result = DoEditMenuItem(item);
  // Indexes are dropped after each command, so later reads do not use ones built before the edit.
  DisposeAllEventIndexes();
  return result;
}

std::string EditSongTest::SavedDocument() {
  // saves_ gives each save its own file (saved0.bysq, saved1.bysq, …), so a before and after pair
  // never share a path.
  std::string path = folder_.File("saved" + std::to_string(saves_++) + ".bysq");
  FSSpec fileSpec;
  PathToSpec(path, &fileSpec);
  // The program works out its note value at start; here the first edit that asks for it would,
  // and the saves before and after it would differ in the header's note value.
  GetNoteValue();
  OSErr err = SaveSongDocument(&fileSpec, 0);
  EXPECT_EQ(noErr, err) << "saving " << path;
  // On a failed save the result is empty; the failure is already recorded above.
  return err == noErr ? zarin_test::ReadWholeFile(path) : std::string();
}

std::vector<Event> EditSongTest::TrackEvents() const {
  std::vector<Event> out;
  Handle list = GetCurrentTrackEventList();
  if (!list) return out;
  const auto* p = reinterpret_cast<const uint8_t*>(HandleData(list));
  const uint8_t* end = p + GetHandleSize(list);
  // This walk ends on the end kind, not on a zero time as in SongEvents.
  while (p < end && SeqEventKind(p) != kKindEnd) {
    Event e{SeqEventTime(p), EventStatus(p), p[kEventData1], 0};
    // Only notes carry a duration; every other event keeps 0.
    if (SeqEventKind(p) == kKindNote) e.duration = ReadU16BE(p + kEventDuration);
    out.push_back(e);
    uint32_t length = GetSeqEventLength(p);
    if (length == 0) break;
    p += length;
  }
  return out;
}

void EditSongTest::SetTrackEvents(const std::vector<Event>& events) {
  std::vector<uint8_t> bytes;
  for (const Event& e : events) {
    size_t at = bytes.size();
    // The record size follows the status. Notes take the long record with their duration; every
    // event's second data byte is set to 64.
    if (GetEventLengthByKind(e.status) == kShortEventSize) {
      bytes.resize(at + kShortEventSize);
      FillShortEvent(&bytes[at], e.tick, e.status, e.data1, 64);
    } else {
      bytes.resize(at + kLongEventSize);
      FillLongEvent(&bytes[at], e.tick, e.status, e.data1, 64, e.duration);
    }
  }
  // A zeroed end record closes the list, so the readers stop there.
  bytes.resize(bytes.size() + kEndRecordSize, 0);
  undo_test::SetTrackEvents(bytes);
}

uint32_t EditSongTest::LastEventTick() const {
  std::vector<Event> events = TrackEvents();
  // An empty track gives tick 0.
  return events.empty() ? 0 : events.back().tick;
}

}  // namespace edit_test
