// Choosing an instrument's patch by name: the pop-up of the patch names of the instrument
// entry's assignment (sequencer/midi/assignment_sends.h), and sending the choice with the
// list's bank. Used by the instrument strip's program field and the editor's program field,
// which chooses a track's patch the same way when the track plays its own output.
#pragma once

#include <cstdint>

// With an assignment for instrument index: the pop-up of its names at the mouse, the current
// program marked; a choice sends the list's bank, then the program change, and becomes the
// instrument's program (*chosen, when given, the program 0..127). False when the instrument
// has no assignment (nothing is shown then).
bool ChooseInstrumentPatchByName(int32_t index, int32_t* chosen = nullptr);
// The same for a track that plays its own output (no instrument entry): the names of the
// track's assignment (FindTrackInstrumentAssignment), the track's program marked; a choice
// sends the list's bank, then the program change, on channel to the track's output. *chosen
// takes the program 0..127 (-1 when none was chosen). False without an assignment.
bool ChooseTrackPatchByName(uint8_t* track, uint8_t channel, int32_t* chosen);
// Whether the track's assignment on channel (the track's own for a negative channel) has
// patch names; and the pop-up of those names at the mouse, current (0..127, -1 none) marked,
// sending nothing: the program chosen, -1 when none was (or there are no names).
bool HasTrackPatchNames(const uint8_t* track, int32_t channel);
int32_t ChooseTrackPatchName(const uint8_t* track, int32_t channel, int32_t current);
