// Doubled-note removal: after a generator writes notes into the current track, notes of one
// pitch can land on (almost) the same tick. RemoveDoubledNotes deletes such repeats within the
// time selection, keeping the first of each group: a note-on whose number (whatever its
// channel) was last kept within gDoubledNoteWindow ticks of its own tick is deleted; any
// other becomes the new reference of its number. Events the copy filter rejects are kept
// and never become a reference. Main thread, on the current song.
#pragma once

#include <cstdint>

// The tolerance in ticks (0: only note-ons on the very same tick are doubles); the generator
// sets it before it calls the removal.
extern uint8_t gDoubledNoteWindow;

void RemoveDoubledNotes();
// The predicate on the event under the cursor (its status split): non-zero to delete it.
int32_t IsDoubledNoteOn();
