// Work on the song's chord markers: transposing them with the notes, writing a progression of
// chords as markers, and applying chord symbols to the current track (each chord's notes
// voiced over its span).
#pragma once

#include <cstdint>

#include "platform/memory/mac_types.h"

// A progression entry (18 bytes, big-endian): +0 u32 root pitch, +4 length-prefixed type text
// of up to 7 characters, +12 f32 length in bars, +16 u8 bass pitch (0: none).
constexpr int32_t kProgressionEntrySize = 18;

// Transposes the chord marker index by interval semitones: 1 when the walk is to stop (a
// marker at or behind the time selection's end without all), else 0. With all only selected
// markers are taken, without it those inside the time selection. A marker whose name does
// not hold its chord's symbol text is left as it is.
int32_t TransposeChordMarker(bool all, int32_t index, int32_t interval);
// Every chord marker as TransposeChordMarker, the chord record under gScalePtr meanwhile.
// Answers the number of markers changed.
int32_t TransposeChordMarkers(bool all, int32_t interval);
// Writes count entries as chord markers from start (each lasting its bars at the meter in
// force), transposed; with end the progression repeats until end. The time range becomes the
// progression's. 1 when a chord was written.
int32_t InsertChordProgression(const uint8_t* entries, int32_t count, int32_t transpose, uint32_t start,
                               uint32_t end);
// The chord of code voiced over span ticks at time into the current track (inside the
// track-edit brackets), folded into low..high when low < high. The last insert's result.
int32_t BuildChordForSpan(uint32_t time, uint16_t code, int32_t span, bool send, int32_t low = 0, int32_t high = 0);
// Applies chord symbols to the current track from the song position up to the time
// selection's end (the song's end without a selection), as one undoable step. fromMarkers:
// the chord markers found there; otherwise the user types a symbol for each chord position
// in turn (each stored as a chord marker of the default length), an empty one or Cancel
// ending the prompts. Answers the number of chords applied.
int32_t ApplyChordSymbols(bool fromMarkers);
// The chord markers from start to before end voiced into the current track, each up to the
// next (end the last one's limit), folded into low..high when low < high, inside the caller's
// undoable step. Answers the number of chords applied.
int32_t ApplyChordMarkersInRange(uint32_t start, uint32_t end, int32_t low, int32_t high);
