// What the user does in the event list window: selecting rows in the mark column (a click
// selects one, Shift adds and widens the time selection, Command toggles; dragging carries
// the first row's choice on), editing a field of a row in place with the program's number
// fields (typed or dragged; Tab moves to the next field of the row, Return or a click
// elsewhere writes the event back), the track box, the bar field and the header buttons.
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
