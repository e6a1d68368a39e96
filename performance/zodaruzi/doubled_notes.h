// Removing doubled notes: after generated notes went into a track, note-ons of one note
// number that land within a few ticks of each other are repeats; the first of each group is
// kept.
#pragma once

#include <cstdint>

// The tolerance in ticks; 0 counts only notes on the very same tick as doubles.
extern uint8_t gDoubledNoteWindow;

// Deletes from the current track, within the time selection and among the events the copy
// filter takes, every note-on that lies within the window of the last kept note-on of its
// number (whatever its channel), as one track edit.
void RemoveDoubledNotes();
