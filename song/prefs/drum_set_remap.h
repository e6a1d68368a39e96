// Moving a track from one drum set to another: the note remap that keeps each sound (the note
// of the new set with the same standard name, else the one whose name's weight in 'DWGT' 128
// is nearest), applying a remap to the current track's notes, and the change of the current
// track's drum map to another set as one undoable step.
#pragma once

#include <cstdint>

#include "platform/memory/mac_types.h"

// For every note whose name number in from (128 bytes) is non-zero: the note of to (128
// bytes) with the same number; when to has none, the note whose name's weight (u16 by standard
// name number in weights) is nearest, the highest such note on a tie. Without weights, and for
// notes without a name, a note stays. Custom names (128 and up) match only the same number.
void BuildDrumNoteRemap(const uint8_t* from, const uint8_t* to, Handle weights, uint8_t remap[128]);
// Every note event and poly pressure of the current track takes its note through remap.
void RemapDrumNotes(const uint8_t remap[128]);
// The current track takes set index (0-based, of the preferences file, which must be current)
// as its drum map, as one undoable step; with remapNotes its notes first move to the sounds of
// the new set (BuildDrumNoteRemap from the old map). Answers 1 when the step ran.
int32_t ChangeCurrentTrackDrumSet(int16_t index, bool remapNotes);
