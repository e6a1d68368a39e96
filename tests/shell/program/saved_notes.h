// The notes a test gives the program and the notes it finds in what the program saved: a
// format-0 MIDI file of quarter notes, and every note of a song document read back with the
// song reader.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace program_test {

// tick, pitch, velocity, duration
using NoteKey = std::tuple<long, int, int, int>;

// A format-0 file at 480 ticks a quarter, 4/4: one quarter note a beat from the first, of the
// pitches and velocities given (as many as pitches), after the controllers given (number,
// value) at the start; all on channel 1. The path.
std::string WriteQuarterNotes(const std::string& path, const std::vector<int>& pitches,
                              const std::vector<int>& velocities,
                              const std::vector<std::pair<int, int>>& controllers = {});
// A format-1 file of tempo and meter changes written by csvmidi (Debian's midicsv) from a text
// of the test's own: 480 ticks a quarter; 6/8 and 120 at the start, 90 at bar 3, 4/4 at bar
// 4, 150 at bar 5; a note at the start and one in bar 5. False when csvmidi is missing or fails.
bool WriteTempoAndMeterChanges(const std::string& path);
// Debian's "Coleraine" (abcmidi's examples: a jig in 6/8 of four tracks) made a MIDI file by
// abc2midi, its tempo changed twice in its second part (to 96 and to 170 quarters a minute) by
// two fields put into its text. The path, or "" when abcmidi or the tune is missing.
std::string WriteJigWithTempoChanges(const std::string& path);
// Every note of every track of the document.
std::multiset<NoteKey> DocumentNotes(const std::string& path);

// How many songs the document holds (-1 when it could not be read).
int DocumentSongCount(const std::string& path);

// tick, status, data1, data2
using EventKey = std::tuple<long, int, int, int>;
// Every event of the kind (the status's high nibble, 0xB0 controllers, 0xE0 bends) of every
// track of the document, in the order the tracks hold them.
std::vector<EventKey> DocumentEvents(const std::string& path, int kind);

// The editor panes the document's current song keeps: each pane's track number and view mode,
// as many as its table counts (none without a table).
std::vector<std::pair<int, int>> DocumentPanes(const std::string& path);

// What the document keeps of each track's row in the track list: its name, its flags (mute,
// solo), its mode byte (record arm, channel mode), the destination it plays to and its length.
struct SavedTrack {
  std::string name;
  int flags = 0;
  int modeFlags = 0;
  unsigned endpointId = 0;
  std::string endpointName;
  uint32_t tickLength = 0;  // the track's own length in ticks
};
std::vector<SavedTrack> DocumentTracks(const std::string& path);

// The plug-ins a document keeps in a track's insert rack (its saved rack state, which the
// song code leaves waiting without a plug-in host): each one's id, parameter values and file.
struct SavedPlugin {
  uint32_t id = 0;
  std::vector<float> values;
  std::string file;  // where the record's reference to the plug-in's file leads, "" for nowhere
};
std::vector<std::vector<SavedPlugin>> DocumentTrackPlugins(const std::string& path);
// The first track's, read as saved also in a test whose plug-in host would open them (no
// plug-in is opened).
std::vector<SavedPlugin> FirstTrackPluginsAsSaved(const std::string& path);
// The document's instruments (not the aux busses or the master): device kind of the first
// output, name, and the plug-ins kept in the instrument's rack.
struct SavedInstrument {
  int deviceKind = 0;
  std::string name;
  std::vector<SavedPlugin> plugins;
};
std::vector<SavedInstrument> DocumentInstruments(const std::string& path);

// What the document keeps of its conductor: the values at tick 1 (in its header) and the
// records of its map in order (kind 1 meter, 2 tempo, 3 key, 4 master volume).
struct SavedConductorRecord {
  int kind = 0, flags = 0;
  long tick = 0;
  int value = 0, value2 = 0;  // meter: ticks per beat, ticks per bar; key: the key code << 8
  bool operator==(const SavedConductorRecord&) const = default;
};
struct SavedConductor {
  int beatsPerBar = 0, ticksPerBeat = 0, tempo = 0, key = 0;
  bool repeats = false;  // the song plays again from its start at its end
  std::vector<SavedConductorRecord> records;
};
SavedConductor DocumentConductor(const std::string& path);

// The document's markers in order: tick, kind, flags, name, and the value (a chord marker's
// chord code) and length of markers with extra fields.
struct SavedMarker {
  long tick = 0;
  int kind = 0, flags = 0;
  std::string name;
  int value = 0, length = 0;
  bool operator==(const SavedMarker&) const = default;
};
std::vector<SavedMarker> DocumentMarkers(const std::string& path);

}  // namespace program_test
