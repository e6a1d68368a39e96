/*
 * Builds input files for the program tests and reads saved song documents back through the
 * program's own song code. Input MIDI files are either written byte by byte or made by the csvmidi
 * and abc2midi tools when they are installed. Each Document function follows the same steps: open
 * the file with OpenSongFile, walk the current song's tracks, instruments, conductor map, markers
 * or pane table, copy the fields into plain structs, then CloseSongDocument and ResetSongDatabase.
 * Because every reader ends with that reset, the next call starts on an empty database. A failed
 * open is reported through EXPECT_EQ and not returned, except in DocumentSongCount, which returns
 * -1.
 */
#include "tests/shell/program/saved_notes.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "platform/files/aliases.h"
#include "platform/files/file_locations.h"
#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "song/conductor/conductor_map.h"
#include "song/conductor/markers.h"
#include "song/documents/document_hooks.h"
#include "song/documents/document_open.h"
#include "song/events/seq_event.h"
#include "song/instruments/insert_rack_state.h"
#include "song/instruments/instrument_record.h"
#include "song/instruments/instrument_table.h"
#include "song/instruments/plugin_records.h"
#include "song/instruments/rack_sharing.h"
#include "song/model/song_context.h"
#include "song/model/song_database.h"
#include "song/model/song_layout.h"
#include "song/model/songs.h"
#include "song/model/utility_track_access.h"
#include "tests/test_support.h"
#include "toolkit/windows/pane_table.h"

namespace program_test {

// Controllers come first, at delta 0 on channel 1. Then each note plays 480 ticks, back to back.
// velocities needs at least as many entries as pitches.
std::string WriteQuarterNotes(const std::string& path, const std::vector<int>& pitches,
                              const std::vector<int>& velocities,
                              const std::vector<std::pair<int, int>>& controllers) {
  std::string track;
  for (const auto& [number, value] : controllers) track += std::string{0, char(0xB0), char(number), char(value)};
  for (size_t i = 0; i < pitches.size(); ++i) {
    track += std::string{0, char(0x90), char(pitches[i]), char(velocities[i])};
    // 0x83 0x60 is 480 as a variable-length number (3 × 128 + 96), so each note-off lands one
    // quarter after its note-on, and the next note-on follows at delta 0.
    track += std::string{char(0x83), char(0x60), char(0x80), char(pitches[i]), 0};  // 480 later
  }
  track += std::string{0, char(0xFF), 0x2F, 0};
  std::string file = std::string("MThd") + std::string{0, 0, 0, 6, 0, 0, 0, 1, 0x01, char(0xE0)} + "MTrk" +
                     std::string{char(track.size() >> 24), char(track.size() >> 16), char(track.size() >> 8), char(track.size())} + track;
  zarin_test::WriteWholeFile(path, file);
  return path;
}

// Returns false when /usr/bin/csvmidi is not executable. The text is a format 1 file with 480
// ticks a quarter: a conductor track with meter and tempo changes, and a track of two notes.
bool WriteTempoAndMeterChanges(const std::string& path) {
  static const char kText[] =
      "0, 0, Header, 1, 2, 480\n"
      "1, 0, Start_track\n"
      "1, 0, Time_signature, 6, 3, 24, 8\n"
      "1, 0, Tempo, 500000\n"
      "1, 2880, Tempo, 666667\n"
      "1, 4320, Time_signature, 4, 2, 24, 8\n"
      "1, 6240, Tempo, 400000\n"
      "1, 6240, End_track\n"
      "2, 0, Start_track\n"
      "2, 0, Note_on_c, 0, 60, 90\n"
      "2, 480, Note_off_c, 0, 60, 0\n"
      "2, 7200, Note_on_c, 0, 64, 90\n"
      "2, 7680, Note_off_c, 0, 64, 0\n"
      "2, 7680, End_track\n"
      "0, 0, End_of_file\n";
  if (access("/usr/bin/csvmidi", X_OK) != 0) return false;
  zarin_test::WriteWholeFile(path + ".csv", kText);
  // Success only when csvmidi exits with 0.
  return std::system(("csvmidi '" + path + ".csv' '" + path + "'").c_str()) == 0;
}

std::string WriteJigWithTempoChanges(const std::string& path) {
  static const char kTune[] = "/usr/share/doc/abcmidi/examples/coleraine.abc";
  static const std::pair<const char*, const char*> kTempos[] = {{"|: \"G7\"B |", "[Q:1/4=96] "},
                                                               {"| \"Am\"A^GA \"E7\"BAB |", "[Q:1/4=170] "}};
  std::string abc = zarin_test::ReadWholeFile(kTune);
  for (const auto& [bar, tempo] : kTempos) {
    const size_t at = abc.find(bar);
    if (at == std::string::npos) return "";
    // Each tempo field goes in at the bar's first double quote, before its chord name, so the
    // tempo changes at that bar.
    abc.insert(at + std::string(bar).find('"'), tempo);
  }
  zarin_test::WriteWholeFile(path + ".abc", abc);
  const std::string command = "abc2midi '" + path + ".abc' -o '" + path + "' >/dev/null 2>&1";
  // Any step failing gives "": the tool is missing, it exits non-zero, or it leaves no readable
  // output.
  if (access("/usr/bin/abc2midi", X_OK) != 0 || std::system(command.c_str()) != 0 || access(path.c_str(), R_OK) != 0)
    return "";
  return path;
}

namespace {

// Calls visit for every event of every track of the document.
template <typename Visit>
void ForEachDocumentEvent(const std::string& path, Visit visit) {
  // Each track is made current in turn and its event list is walked by each event's own length.
  // The walk stops at the handle's end or at the first event whose time is 0.
  FSSpec location;
  PathToSpec(path, &location);
  EXPECT_EQ(noErr, OpenSongFile(&location, 0, false));
  for (int32_t t = 0; t < GetSongTrackCount(); ++t) {
    SetCurrentTrackIndex(t);
    Handle list = GetCurrentTrackEventList();
    // A track without an event list is skipped.
    if (!list) continue;
    auto* p = reinterpret_cast<uint8_t*>(HandleData(list));
    auto* end = p + GetHandleSize(list);
    for (; p < end && SeqEventTime(p) != 0; p += GetSeqEventLength(p)) visit(p);
  }
  // The close and reset leave the database empty for the next reader.
  CloseSongDocument();
  ResetSongDatabase();
}

}  // namespace

// Counts only the slots holding a song handle; returns -1 when the file does not open.
int DocumentSongCount(const std::string& path) {
  FSSpec location;
  PathToSpec(path, &location);
  if (OpenSongFile(&location, 0, false) != noErr) return -1;
  int count = 0;
  for (int32_t slot = 0; slot < gSongCount; ++slot) count += GetSongHandleAt(slot) ? 1 : 0;
  CloseSongDocument();
  ResetSongDatabase();
  return count;
}

std::multiset<NoteKey> DocumentNotes(const std::string& path) {
  std::multiset<NoteKey> notes;
  // Duplicate notes are kept, since a multiset holds them all.
  ForEachDocumentEvent(path, [&](const uint8_t* p) {
    if (SeqEventKind(p) == kKindNote)
      notes.insert(NoteKey{SeqEventTime(p), p[kEventData1], p[kEventData2], GetNoteDuration(p)});
  });
  return notes;
}

std::vector<EventKey> DocumentEvents(const std::string& path, int kind) {
  std::vector<EventKey> events;
  // Events keep the document's order: track by track, each in list order.
  ForEachDocumentEvent(path, [&](const uint8_t* p) {
    if (SeqEventKind(p) == kind) events.push_back(EventKey{SeqEventTime(p), p[kEventStatus], p[kEventData1], p[kEventData2]});
  });
  return events;
}

std::vector<SavedTrack> DocumentTracks(const std::string& path) {
  std::vector<SavedTrack> tracks;
  FSSpec location;
  PathToSpec(path, &location);
  EXPECT_EQ(noErr, OpenSongFile(&location, 0, false));
  for (int32_t t = 0; t < GetSongTrackCount(); ++t) {
    const uint8_t* entry = GetTrackEntryAt(t);
    Str255 name;
    GetTrackNameText(entry, name);
    SavedTrack track;
    // The name is a length-prefixed string: byte 0 holds the count and the text follows.
    track.name.assign(reinterpret_cast<const char*>(name + 1), name[0]);
    track.flags = entry[kTrackFlags];
    track.modeFlags = entry[kTrackModeFlags];
    track.endpointId = ReadU32BE(entry + kTrackEndpointId);
    track.tickLength = ReadU32BE(entry + kTrackTickLength);
    const uint8_t* stored = entry + kTrackEndpointName;
    // The stored length is capped at the field size minus its length byte.
    track.endpointName.assign(reinterpret_cast<const char*>(stored + 1), std::min<int>(stored[0], kTrackEndpointNameSize - 1));
    tracks.push_back(track);
  }
  CloseSongDocument();
  ResetSongDatabase();
  return tracks;
}

std::vector<std::pair<int, int>> DocumentPanes(const std::string& path) {
  std::vector<std::pair<int, int>> panes;
  FSSpec location;
  PathToSpec(path, &location);
  EXPECT_EQ(noErr, OpenSongFile(&location, 0, false));
  Handle table = gCurrentSong ? SongHeaderView(gCurrentSong).WindowTable() : Handle();
  // Panes are read only when the song has a valid table of at least kSongPaneTableSize bytes. The
  // stored count is capped at 16, and anything else gives an empty list.
  if (table && IsValidHandle(table) && GetHandleSize(table) >= kSongPaneTableSize) {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(HandleData(table));
    for (int k = 0; k < std::min<int>(p[kStoredPaneTableByte], 16); ++k)
      panes.push_back({p[k * kPaneSize + kStoredPaneTrack], p[k * kPaneSize + kStoredPaneViewMode]});
  }
  CloseSongDocument();
  ResetSongDatabase();
  return panes;
}

namespace {

// The plug-ins of a rack's saved state.
std::vector<SavedPlugin> SavedRackPlugins(Handle rack) {
  std::vector<SavedPlugin> plugins;
  // The rack holds, at kPluginRecordRackState, a big-endian handle to its state. This is read only
  // when the rack is larger than that offset plus 4 bytes.
  Handle state = rack && IsValidHandle(rack) && GetHandleSize(rack) > kPluginRecordRackState + 4
                     ? Handle(ReadU32BE(reinterpret_cast<const uint8_t*>(*rack) + kPluginRecordRackState))
                     : Handle();
  // Records are read until GetRackStateRecord returns a negative offset.
  for (int32_t n = 0, at; state && IsValidHandle(state) && (at = GetRackStateRecord(state, n)) >= 0; ++n) {
    const uint8_t* record = reinterpret_cast<const uint8_t*>(*state) + at;
    SavedPlugin plugin;
    plugin.id = ReadU32BE(record + kRackPluginId);
    // The parameter count read from the record is capped at 4096 values.
    for (uint32_t i = 0, count = ReadU32BE(record + kRackPluginParameters); i < count && i < 4096; ++i)
      plugin.values.push_back(ReadF32BE(record + kRackPluginValues + 4 * i));
    AliasHandle alias(ReadU32BE(record + kRackPluginAlias));
    FSSpec file;
    Boolean changed = false;
    // The plug-in's path is filled in only when its alias resolves; otherwise it stays empty.
    if (alias && IsValidHandle(alias) && ResolveAlias(nullptr, alias, &file, &changed) == noErr) plugin.file = SpecToPath(&file);
    plugins.push_back(plugin);
  }
  return plugins;
}

}  // namespace

std::vector<std::vector<SavedPlugin>> DocumentTrackPlugins(const std::string& path) {
  std::vector<std::vector<SavedPlugin>> tracks;
  FSSpec location;
  PathToSpec(path, &location);
  EXPECT_EQ(noErr, OpenSongFile(&location, 0, false));
  for (int32_t t = 0; t < GetSongTrackCount(); ++t)
    tracks.push_back(SavedRackPlugins(Handle(ReadU32BE(GetTrackEntryAt(t) + kTrackInsertRack))));
  CloseSongDocument();
  ResetSongDatabase();
  return tracks;
}

std::vector<SavedPlugin> FirstTrackPluginsAsSaved(const std::string& path) {
  // The pending-rack instantiation hook is cleared while the document is read, so opening it does
  // not call that hook. The hook is restored afterwards. A document with no tracks gives an empty
  // list.
  auto instantiate = gDocumentHooks.instantiatePendingInsertRacks;
  gDocumentHooks.instantiatePendingInsertRacks = nullptr;
  std::vector<std::vector<SavedPlugin>> tracks = DocumentTrackPlugins(path);
  gDocumentHooks.instantiatePendingInsertRacks = instantiate;
  return tracks.empty() ? std::vector<SavedPlugin>() : tracks[0];
}

std::vector<SavedInstrument> DocumentInstruments(const std::string& path) {
  std::vector<SavedInstrument> instruments;
  FSSpec location;
  PathToSpec(path, &location);
  EXPECT_EQ(noErr, OpenSongFile(&location, 0, false));
  for (int32_t i = 0; i < gInstrumentCount; ++i) {
    uint8_t* r = GetInstrumentRecord(i);
    // A slot without a record is skipped.
    if (!r) continue;
    InstrumentView view(r);
    SavedInstrument saved;
    saved.deviceKind = r[kInstDeviceKinds];
    saved.name.assign(reinterpret_cast<const char*>(view.Name() + 1), view.Name()[0]);
    saved.plugins = SavedRackPlugins(view.InsertRack());
    instruments.push_back(saved);
  }
  CloseSongDocument();
  ResetSongDatabase();
  return instruments;
}

SavedConductor DocumentConductor(const std::string& path) {
  SavedConductor saved;
  FSSpec location;
  PathToSpec(path, &location);
  EXPECT_EQ(noErr, OpenSongFile(&location, 0, false));
  // Fields are filled in only when opening left a current song. The conductor records are walked
  // in steps of kConductorRecordSize until a record of kind kConductorEnd.
  if (uint8_t* song = gCurrentSong) {
    saved.beatsPerBar = song[kSongBeatsPerBar];
    saved.ticksPerBeat = ReadU16BE(song + kSongTicksPerBeat);
    saved.tempo = ReadU16BE(song + kSongTempo);
    saved.key = song[kSongKey];
    saved.repeats = (song[kSongOptions] & kSongOptionRepeat) != 0;
    for (const uint8_t* r = GetConductorMap(); ConductorKind(r) != kConductorEnd; r += kConductorRecordSize)
      saved.records.push_back(SavedConductorRecord{r[0], r[1], ConductorTick(r), ConductorValue(r), ReadU16BE(r + 8)});
  }
  CloseSongDocument();
  ResetSongDatabase();
  return saved;
}

std::vector<SavedMarker> DocumentMarkers(const std::string& path) {
  std::vector<SavedMarker> markers;
  FSSpec location;
  PathToSpec(path, &location);
  EXPECT_EQ(noErr, OpenSongFile(&location, 0, false));
  for (int32_t n = 0; n < CountMarkers(); ++n) {
    uint8_t* r = GetMarkerAt(n);
    const uint8_t* name = GetMarkerName(r);
    // Each marker's name is a length-prefixed string, copied without its count byte.
    markers.push_back(SavedMarker{long(MarkerTick(r)), MarkerKind(r), MarkerFlags(r),
                                  std::string(reinterpret_cast<const char*>(name + 1), name[0]), MarkerValue(r),
                                  MarkerLength(r)});
  }
  CloseSongDocument();
  ResetSongDatabase();
  return markers;
}

}  // namespace program_test
