// A track's drum map (TrackEntry +240) as playback and the edit filters read it: the map's flag
// byte, the row of each note and the flags of each note (bit 2: the note sounds, which the map
// derives from its solo and mute marks).
#pragma once

#include <cstdint>

#include "platform/memory/mac_types.h"

constexpr int32_t kDrumMapName = 0;             // length-prefixed, at most 31 characters
constexpr int32_t kDrumMapSetId = 32;           // i16 the set it was loaded from
constexpr int32_t kDrumMapRowCount = 34;
constexpr int32_t kDrumMapFlags = 35;
constexpr uint8_t kDrumMapRowsAdded = 0x01;     // a row was added for a new note since loading
constexpr int32_t kDrumMapVelocities = 36;      // five velocity levels
constexpr int32_t kDrumMapCurrentRow = 44;      // the drum list's current row, 0-based
constexpr int32_t kDrumMapScroll = 45;          // u8 the drum view's rows scrolled off its top
constexpr int32_t kDrumMapCustomNameCount = 46;  // u16
constexpr int32_t kDrumMapNameNumbers = 52;
constexpr uint8_t kDrumMapSelectsMarkedRows = 0x02;
constexpr int32_t kDrumMapRowOfNote = 180;
constexpr int32_t kDrumMapNoteOfRow = 308;       // row r at 308 + r
constexpr int32_t kDrumMapNoteFlags = 436;
constexpr uint8_t kDrumNoteSolo = 0x01;
constexpr uint8_t kDrumNoteMute = 0x02;
constexpr uint8_t kDrumNoteSounds = 0x04;
constexpr uint8_t kDrumNoteRowMarked = 0x08;
constexpr uint8_t kDrumNoteTallRow = 0x10;       // the note's row is four rows tall
// The bit numbers of those flags, as CountNotesWithFlag and its kin take them.
constexpr int32_t kDrumNoteRowMarkedBit = 3;
constexpr int32_t kDrumNoteTallRowBit = 4;
constexpr Size kDrumMapMinimumSize = 564;

// The current track's map disposed (its handle cleared) and the track's note filter bit
// (byte 59, 0x04) cleared.
void DisposeTrackDrumMap();
// The track's map, or null when it has none (or one too short to hold the tables).
const uint8_t* GetTrackDrumMap(const uint8_t* entry);
// Whether a note of the track sounds by its map: true without a map, and true while the track's
// byte 59 lacks 0x04 (no note of the map is silenced, so the flags need not be read).
bool DrumMapNoteSounds(const uint8_t* entry, uint8_t note);
// The rows of the current track's map made again from its events: a row for every note that a
// note-on plays, in note order, and the row of each note to match. The names, levels and the
// per-note flags stay. Nothing without a map.
void RebuildTrackDrumRows();
// Rows for the note-ons of the current track's events whose note has none yet, in event order
// (sorted by note when sortAll); the row of each note is set to match.
void CollectDrumRows(uint8_t* map, bool sortAll);
// A note without a row in the current track's map gets the next one (the map's flag marks a
// row added since loading); nothing without a map or once its 127 rows are taken.
void AssignDrumSlot(uint8_t note);
// Whether a note of the map is soloed.
bool AnyRowSoloed(const uint8_t* map);
// Which notes of the current track's map sound, from their marks: every note but a muted one,
// and while a note is soloed only soloed ones; the track's byte 59 takes 0x04 when a note is
// silenced (playback then asks the map), else loses it. Answers whether a note is soloed.
bool UpdateAudibleNotes();
// The rows a press on the drum list selects: while the map's flag byte has
// kDrumMapSelectsMarkedRows, the selected rows are those whose note carries kDrumNoteRowMarked.
// Row (1-based) of the current track's map becomes the current row (map byte 44) and is
// selected; without extend it is the only one. False when nothing changed (the row was already
// selected) or there is no such row.
bool SelectDrumRow(int32_t row, bool extend);
// The map stops selecting by marked rows (the marks are cleared); false when it did not.
bool ClearDrumRowSelection();
// The drum view's scroll value kept in the current track's map (rows scrolled off the top,
// at most 255); 0 without a map. Setting it does nothing without a map.
int16_t GetDrumMapScroll();
void SetDrumMapScroll(int16_t value);
// Whether the note lies in a selected row of the track's map.
bool IsNoteInSelectedDrumRow(const uint8_t* entry, uint8_t note);
// The row of each note made again from the note of each row (rows 1..count).
void RebuildSlotIndex(uint8_t* map);
// How many of the 128 notes carry flag bit `bit` (with kDrumNoteTallRowBit, the tall rows).
int32_t CountNotesWithFlag(const uint8_t* map, int32_t bit);
// Flag bit `bit` set on every note that has a row.
void SetRowNotesFlag(uint8_t* map, int32_t bit);
// Flag bit `bit` cleared on all 128 notes; ClearRowSelection clears the row marks.
void ClearNotesFlag(uint8_t* map, int32_t bit);
void ClearRowSelection(uint8_t* map);
// The velocity level of a drum note: base plus the number of the current track's five levels
// (map bytes 36..40, in order) that the velocity (low 7 bits) is below, counting stops at the
// first level it reaches. Without a map the loading levels 122, 100, 78, 56, 34 hold.
int16_t GetVelocityLevel(uint8_t velocity, int16_t base);
