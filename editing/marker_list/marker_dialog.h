// The marker dialog (nib "marker"): a marker's name, its position as bar, beat and tick and as
// time code from the song start (each group following the other as it is edited, the little
// arrows stepping the focused field within its limits), its kind (1..3), whether it is
// locked to time, and its chord: the root and chord-type pop-ups, which follow the name while
// it reads as a chord symbol. OK stores the marker (a new one selected), the delete button removes it,
// Cancel changes nothing. Opened by the main editor's 'M' key and its marker strip, and by the
// marker list window. Main thread.
#pragma once

#include <cstdint>

#include "platform/memory/mac_types.h"

// A marker's name is cut to this many characters when it is stored.
constexpr int32_t kMarkerNameMax = 120;
constexpr uint32_t kMarkerDialogDelete = 3;

// What the dialog ended with: the command ('ok  ', 'not!' or the delete button's 3) and the
// fields.
struct MarkerDialogEnd {
  uint32_t command = 0;
  Str255 name = {0};
  uint32_t tick = 1;
  uint32_t time = 0;  // subframes from the song start
  bool locked = false;
  int32_t kind = 1;
  int32_t chord = -1;  // the chord value (type | root << 8, 0 none); -1 keeps the marker's
};

// The end of the dialog for marker index (-1: a new marker), as one undoable step ("Marker
// Change") unless it was cancelled: an existing marker is removed unless OK kept its tick (then
// it is rewritten in place); with OK the marker is stored with its kind (1 outside 1..3), name
// (cut to 120 characters), tick, time (a locked marker's), lock, chord and length (an existing
// marker's; a new chord the default chord length); new markers are selected. The song end follows the markers. 1 when the
// song changed.
int32_t ApplyMarkerDialogEnd(int32_t index, const MarkerDialogEnd& end);
// The limits the little arrows keep a field in (5 bar, 6 beat, 7 tick, 9..13 time code), the
// beat and tick by the meter at tick: bar 1..9999, beat 1..beats per bar, tick 0..ticks per
// beat - 1, hours 0..31, minutes and seconds 0..59, frames 0..29, subframes 0..79.
void GetMarkerFieldLimits(int32_t field, uint32_t tick, int32_t* low, int32_t* high);
// Opens the dialog on marker index (existing) or on a new marker at tick (the song position
// when atSongPosition); nothing without a song or a marker list. Answers the ending command
// (0 when no dialog ran).
uint32_t OpenMarkerDialog(int32_t index, uint32_t tick, bool existing, bool atSongPosition);
// The main editor's 'M' key and marker strip open the dialog.
void InstallMarkerDialog();
