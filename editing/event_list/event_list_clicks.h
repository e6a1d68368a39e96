// What the user does in the event list window: selecting rows in the mark column (a click
// selects one, Shift adds and widens the time selection, Command toggles; dragging carries
// the first row's choice on), editing a field of a row in place with the program's number
// fields (typed or dragged; Tab moves to the next field of the row, Return or a click
// elsewhere writes the event back), the track box, the bar field (Return goes to the typed bar
// and leaves the field open with that bar selected) and the header buttons.
#pragma once

#include <cstdint>

#include "platform/events/classic_events.h"
#include "toolkit/windows/app_windows.h"

// The content click of window kind 7.
int32_t HandleEventListClick(AppWindow* w, Point local, EventRecord* event);
// Opens the field under h in visible row n (an edit opens on the row's event first).
void EditEventListField(int32_t row, int16_t h);
// Commits an open number field (unless the next field is being opened) and closes the edit.
void CloseEventListEdit();
// The selection bit of every event the filter hides is cleared.
void ClearHiddenEventSelection();
// True while the open number field is the bar field.
bool IsEventListBarFieldOpen();
// True while the bar field stays open after Return, Enter or Tab took the list to its bar; a
// field kept so does not hold the rows where they are (the list follows the song position).
bool IsEventListBarFieldKept();
// True while the kept bar field holds nothing new: its commit would go nowhere.
bool IsEventListBarFieldUnchanged();
// Commits the bar field when it is the open number field (the window went to the back).
void CloseEventListBarField();
// The field of the open edit that a number field was opened on (kEventFieldNone: none).
int16_t GetOpenEventListField();
// Mutes the note at offset of the current track's list (shown in row) or sounds it again: the
// top bit of its velocity byte, as one undoable change of the event. False for a record that
// is no note or a change that could not be kept.
bool SetNoteMuted(int32_t offset, int32_t row, bool muted);
// Step input from MIDI (polled while the list is in front): a note played while a field of a
// note or polyphonic pressure row is open opens that row's note field holding the played note,
// its spelling reset; Return then writes it into the event like a typed one. Input that
// arrives while no such field is open is left to the others who poll it.
void TakeMidiNoteIntoEventList();
// The same for one note already read from the input; false when no such field is open.
bool TakeNoteIntoEventList(uint8_t note);
