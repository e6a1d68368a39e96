// Lyrics reader: any text becomes one lyric marker a word, each with a name that fits, all at
// or after the insertion tick; the song's marker list is put back after each input. The words
// the markers must hold are found here on their own, not with the reader's split.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/memory/memory.h"
#include "song/conductor/conductor_map.h"
#include "song/conductor/markers.h"
#include "song/conductor/timebase.h"
#include "song/documents/lyrics_files.h"
#include "song/model/song_context.h"
#include "song/model/song_database.h"
#include "song/model/song_layout.h"
#include "song/smf/smf_import.h"
#include "tests/fuzz/fuzz_input_file.h"

namespace {

constexpr uint32_t kInsertionTick = 241;
std::string gEmptyMarkers;

// A song of one track with six notes a quarter apart, read from a small MIDI file.
bool SetUp() {
  gResolutionBeforeChange = gTicksPerQuarter = 480;
  gConductorState = ConductorState();
  ApplyTimebase();
  ResetSongDatabase();
  std::vector<uint8_t> file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 120,
                               'M', 'T', 'r', 'k', 0, 0, 0, 0};
  for (uint8_t note = 60; note < 66; ++note)
    file.insert(file.end(), {0, 0x90, note, 100, 0x78, 0x80, note, 0});
  file.insert(file.end(), {0, 0xFF, 0x2F, 0});
  file[21] = uint8_t(file.size() - 22);
  FSSpec song = WriteFuzzFile("notes.mid", file.data(), file.size());
  if (ImportStandardMidiFile(&song, 0) != noErr) std::abort();
  Handle markers = SongHeaderView(gCurrentSong).MarkerList();
  gEmptyMarkers.assign(HandleData(markers), size_t(GetHandleSize(markers)));
  return true;
}

// Whether the count markers from marker hold the text's words in order, each a lyric at or
// after the insertion tick: words end at a blank or a code below 14 and keep one blank after
// them, at most 255 characters, at most kMaxLyricWords words. The target's own check, walked
// byte by byte: neither traced for coverage, which is the reader's, nor checked for undefined
// arithmetic (the reader's split, traced, cost a tenth of an input here).
__attribute__((no_sanitize("coverage", "undefined"))) bool MarkersHoldTheWords(const uint8_t* text, size_t size,
                                                                              uint8_t* marker, int32_t count) {
  int32_t found = 0;
  for (size_t i = 0; i < size && size_t(found) < kMaxLyricWords;) {
    while (i < size && (text[i] == ' ' || text[i] < 14)) ++i;
    if (i == size) break;
    size_t start = i;
    while (i < size && text[i] != ' ' && text[i] >= 14) ++i;
    size_t end = i < size && text[i] == ' ' ? i + 1 : i;
    if (end - start > 255) end = start + 255;
    if (found == count) return false;
    const uint8_t* name = GetMarkerName(marker);
    if (MarkerKind(marker) != kLyricMarkerKind || MarkerTick(marker) < kInsertionTick) return false;
    if (name[0] != end - start) return false;
    for (size_t k = 0; k < end - start; ++k)
      if (name[1 + k] != text[start + k]) return false;
    marker = GetNextMarker(marker);
    ++found;
  }
  return found == count;
}

void RestoreMarkers() {
  Handle markers = SongHeaderView(gCurrentSong).MarkerList();
  SetHandleSize(markers, Size(gEmptyMarkers.size()));
  std::memcpy(HandleData(markers), gEmptyMarkers.data(), gEmptyMarkers.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = SetUp();
  (void)ready;
  FSSpec fileSpec = WriteFuzzFile("words.txt", data, size);
  if (ImportLyricsFile(&fileSpec, kInsertionTick) != noErr) std::abort();
  // One walk along the list (looking each marker up by number checks the list every time).
  int32_t count = CountMarkers();
  if (!MarkersHoldTheWords(data, size, count > 0 ? GetMarkerAt(0) : nullptr, count)) std::abort();
  RestoreMarkers();
  return 0;
}
