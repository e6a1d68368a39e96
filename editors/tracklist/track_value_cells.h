// The value cells of a track row: the length button (0..9999 bars), the patch of column 1,
// the program of column 2, the preset value of column 3 and the signed values of columns 4
// and 5. Each cell's pop-up follows the mouse live; the chosen value is stored as one
// undoable step and the editors are redrawn.
#pragma once

#include <cstdint>

#include "platform/memory/mac_types.h"

enum TrackValueCell : int16_t {
  kTrackValuePatch,    // column 1: +122, i16, -1 none
  kTrackValueProgram,  // column 2: +106, i8 as stored, shown through ToDisplayProgramNumber
  kTrackValuePreset,   // column 3: +104, u16, one of the preset table
  kTrackValueShift,    // column 4: +108, -48..48
  kTrackValueOffset,   // column 5: +110, -127..127
};

// The preset table of column 3: 17 steps over 0..127 until the values' owner fills it at run
// time.
constexpr int32_t kTrackValuePresetCount = 17;
extern int16_t gTrackValuePresets[kTrackValuePresetCount];

// Stores value (clamped to the cell's range) into the current track as one undoable step and
// redraws the editors and the track window. noErr also when nothing changed (no step);
// paramErr without a real current track, memFullErr when the step could not be kept.
OSErr StoreTrackCellValue(TrackValueCell cell, int32_t value);
// A program number as the current track shows it: one more when the track plays an instrument
// of the table whose programs count from 1; negative stays negative.
int32_t ToDisplayProgramNumber(int32_t program);

// The pop-up of a cell at the mouse; true when a value was stored.
bool RunTrackCellPopUp(TrackValueCell cell);
// The length button: the value drag of 0..9999 bars over the cell (the port's rectangle). The
// field stays open for typing; its commit stores the bars into this row's track (whichever
// track is current then) as one undoable step when they change its length. False without a
// real current track.
bool RunTrackLengthCell(const Rect& cell);
