// The pattern engine's rhythm builder: a rhythm of cells over one, two or four bars, laid at a
// density, becomes the groove the selection's notes (repeated first, chords thinned) are
// pulled to; notes the rhythm leaves out are removed. Also the accent tables of the builders.
#pragma once

#include <cstdint>

struct QuantizeSettings;

// The part kinds of the window's pop-up (control 40).
enum : int32_t { kPartGeneral = 1, kPartBass = 2, kPartGuitar = 3, kPartDrumKit = 4 };
// The track's own part kind: TrackEntry byte 171, kept with the song (0 none, else 1..4).
constexpr int32_t kTrackPartKindByte = 171;
// The kind the window's part pop-up shows (general until the window sets it).
extern int32_t gRhythmPartKind;
int32_t GetRhythmPartKind();
bool IsBassPart();

constexpr int32_t kMaxAccents = 16;
// A table of velocities read in turn (position wraps at count).
struct AccentTable {
  int32_t count = 0;
  int32_t position = 0;
  uint8_t entries[kMaxAccents] = {};
  uint8_t Next() {
    uint8_t v = entries[position];
    position = (position + 1) % count;
    return v;
  }
};

// A shaped walk of n velocities within lo..hi (the figure builder's and the accents' fill).
void FillVelocityWalk(uint8_t* table, int32_t n, int32_t lo, int32_t hi);
void FillAccentTable(AccentTable* table, int32_t lo, int32_t hi);

constexpr int32_t kMaxRhythmCells = 16;
struct RhythmGrid {
  int32_t count = 0;
  int32_t position = 0;
  int32_t cells[kMaxRhythmCells] = {};
};
void BuildRhythmGrid(int32_t a, int32_t b, int32_t lengthPercent, RhythmGrid* grid);

// The jitter range in ticks at the current tempo and resolution.
int32_t RhythmJitterRange();
// The core of styles 13..18: steps a, b in turn over cells of c.
bool BuildRhythm(int32_t a, int32_t b, int32_t c, int32_t fixed);
bool BuildRhythmForLength(int32_t length);
// The groove merge record of a laid rhythm, drawn in order: its timing spread, its strength
// (of a fixed pattern, else with a drum track as the groove, else plain; 100 with an accent
// table and no drum track), its length percentage.
void DrawRhythmMergeRecord(int32_t a, int32_t b, int32_t c, bool fixed, bool drumSource, bool accents,
                           QuantizeSettings* q);
// The rhythm builder of the general, bass and guitar parts.
bool BuildNoteRhythm(int32_t a, int32_t b, int32_t c, int32_t fixed, int32_t densityLow, int32_t densityHigh,
                     int32_t jitter);
