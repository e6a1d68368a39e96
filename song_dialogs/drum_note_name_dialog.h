// The name of a drum note (DLOG 591), asked from a drum list's "New Name…": the note's number,
// and either a standard drum name (shown in a frame, chosen from the standard names by a click)
// or a name typed, which becomes a custom name of the track's drum set and of its map. The
// frame first shows the drum name the typed note has now. Main thread, the preferences
// resource file current.
#pragma once

#include <cstdint>

#include "platform/dialogs/dialogs.h"

// Runs nested on top of any dialog; answers the note named, or -1 when cancelled or the
// current track has no drum map.
int16_t EditDrumNoteName(int16_t note);
// Draws the dialog's name frame: the chosen standard name, or the typed note's drum name.
void DrawDrumNameItem(DialogRef dialog, DialogItemIndex item);
