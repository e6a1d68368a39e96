// Voicing chords: the notes of a chord built along its chord preset from a start note, the
// pitch helpers the voicing uses, and BuildChordNotes, which voice-leads a chord against the
// one played before it and enters its notes into the current track.
//
// Note lists are length-prefixed: a count byte, then the MIDI notes.
#pragma once

#include <cstdint>

// 2 and 4 voice-lead each chord against the previous one, 3 does so after giving every note
// a random octave, any other value plays the notes as built; 4 also puts the root in the bass.
extern uint16_t gChordVoicingMode;
// How many notes of a chord are played (GetVoicingStyle).
extern uint16_t gChordNoteCount;
// The chord played last: a signed count byte (0 or less: none), then up to 15 notes.
extern int8_t gPreviousChord[16];

constexpr int32_t kChordRunLength = 8;
constexpr int32_t kMaxChordNotes = 16;

// The pitch class of note in reference's octave, an octave nearer the reference when 6 or
// more semitones away.
int32_t NearestOctave(int32_t note, int32_t reference);
// Each of the first count notes outside low..high moved by octaves into it (never out of
// 0..127; in a range narrower than an octave a note may stay just below it).
void FoldIntoRange(uint8_t* notes, int32_t count, int32_t low, int32_t high);
// The first list position (from 1) whose note is above note in *index and the one before in
// *below; false (index count, below count - 1) when none is above.
bool FindNoteSplit(const uint8_t* notes, int32_t count, int32_t note, int32_t* index, int32_t* below);
// note moved by one of -24, -12, -12, 0, 0, 12, 12, 24 at random, folded into 0..127.
void RandomizeNoteOffset(uint8_t* note);
// Copies the 32-byte preset block into the chord record and fills notes with 8 notes from
// start up its steps (cycling), a tone whose octave-up byte is set an octave higher; each
// note held in 0..127.
void BuildScaleRun(const uint8_t* block, uint8_t* notes, int32_t start);
// gChordNoteCount: 4 means the chord record's own note count, below 4 as it is, above 4 one
// less.
int32_t GetVoicingStyle();
// Voices the chord of notes (from BuildScaleRun) by gChordVoicingMode and enters its first
// GetVoicingStyle notes at time into the current track (note-entry velocity, length), played
// too with send; folded into low..high when low < high. Answers the last insert's result (0
// when nothing was entered).
int32_t BuildChordNotes(uint32_t time, uint8_t* notes, bool send, int32_t length, int32_t low, int32_t high);
