// The event list's header buttons: the insert pop-up (a new event of a kind at the start of
// the time selection) and the filter pop-up (which kinds are listed; a check mark stands for
// a hidden kind).
#pragma once

#include <cstdint>

#include "platform/memory/mac_types.h"
#include "platform/quickdraw/quickdraw_types.h"

// Kinds of InsertEventOfKind, as the insert pop-up numbers them.
enum : int16_t {
  kInsertNote = 1,
  kInsertPolyPressure,
  kInsertController,
  kInsertProgram,
  kInsertChannelPressure,
  kInsertPitchBend,
  kInsertDataEvent,
  kInsertSetUpEvents,
};
constexpr OSErr kInsertValueTooLarge = -50;

// Inserts a new event of kind 1..7 (or the set-up events, 8) into the current track at tick, after the events of that
// tick, as one undoable step ("Insert"): a note of pitch data1 (velocity: the note-entry
// velocity, duration: the current note value, release 64), polyphonic pressure on note data1,
// a controller (the current lane controller, 7 above 127), the track's program, channel
// pressure, a centred pitch bend, an empty data event; the set-up events are those stored with
// the track's instrument assignment (TrackSetUpEvents), each at tick 1, channel events on the
// track's channel, merged into the track. The insert channel is the track's
// channel. kInsertValueTooLarge, nothing changed, for data1 above 127; 0 otherwise (also when
// the list could not grow: the memory alert is the song model's).
OSErr InsertEventOfKind(int16_t kind, uint32_t tick, int32_t data1);
// The set-up events stored with the current track's instrument assignment (its bank-select
// messages and data events), or null when it has none.
Handle TrackSetUpEvents();
// The insert button's pop-up under button (local); a choice inserts at the time-selection
// start and the list scrolls to it.
void RunEventListInsertMenu(const Rect& button);
// The filter button's pop-up: choosing a kind toggles its mask bit (Shift first shows every
// kind, Option first hides every kind); the controller mask follows the controller bit.
void RunEventListFilterMenu(const Rect& button);
// Toggles the display-mask bit of filter item n (1..8) after the modifiers' reset, as the
// filter pop-up does: shift sets the mask to all first, option clears it first; when the
// controller kind is turned on or off, every controller number follows it. The selection of
// the events it hides is cleared.
void ApplyEventListFilterChoice(int16_t item, bool shift, bool option);
