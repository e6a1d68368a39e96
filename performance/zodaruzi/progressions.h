// Chord progressions for an empty stretch of song: before the Vezaze Zodaruzi varies a track
// with nothing in the time selection, a progression of chord markers is written there (a
// stored one from the preferences file or one built at random), so that the markers' chords
// become the notes it works on. Every draw comes from RandomBelow, in the order below, so a
// seed gives the same progression.
#pragma once

#include <cstdint>

#include "platform/memory/mac_types.h"

// Stored progressions in the preferences file: 'MSG' and the byte 0xA8, a run of 18-byte
// chord records (editing/chords/chord_markers.h).
constexpr uint32_t kProgressionResType = 0x4D5347A8;

// The name of a chord preset of the preferences file drawn at random (RandomBelow (count) + 1
// by index) in name; empty when there is none.
void ChooseRandomChordName(Str255 name);

// The chord records of a random progression at least bars long (bars as a float) for a meter
// of beatsPerBar beats, roots as pitch classes above the tonic, in a new handle with their
// number in *count; none when no block could be had.
Handle BuildProgressionRecords(float bars, int32_t beatsPerBar, int32_t* count);
// Builds a progression as long as bars and writes it as chord markers from the time
// selection's start in the major key of the key signature there. 1 when a chord was written.
int32_t BuildRandomProgression(float bars);

// Seeds the empty time selection (inside the caller's undoable step): with a song of one track
// that has no notes, a random tempo (60.0..179.9 beats per minute) and key at the song start;
// then a stored progression (RandomBelow (2) != 0 and one is stored) over the selection from
// the key's tonic, or a random one bars long. 1 when chords were written.
int32_t SeedEmptyTrack(int32_t bars);
