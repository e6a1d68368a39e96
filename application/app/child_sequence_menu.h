// The bevel buttons whose menu lists the current track's child sequences: the main editor's
// (editors/toolbar/child_sequence_button.h) and the track window's two
// (toolkit/windows/track_sequence_buttons.h).
#pragma once

#include <cstdint>

#include "platform/controls/controls.h"

// True for the three buttons.
bool IsChildSequenceButton(ControlRef control);
// The button's menu emptied, then one item per child sequence of the current track, named as
// the song list names songs.
void BuildChildSequenceMenu(ControlRef control);
// Tracks a click on one of the buttons (false for any other control): a choice from the menu
// runs the track pop-up's step with it (item - 1, which opens that child for editing; -1
// without child sequences) and leaves the
// current pane in *paneIndexOut; a press on the face (part 10) with child sequences present
// chooses nothing.
bool TrackChildSequenceButton(ControlRef control, Point point, int16_t* paneIndexOut);
// Child n of the current track becomes the current song (song/model/child_sequences.h) and
// every window, menu and engine setting follows, as after a song switch; false when it could
// not be opened (nothing changed then).
bool OpenChildSequenceForEditing(int32_t n);
