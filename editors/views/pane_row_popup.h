// The row pop-up of a pane header's lane field: what the pane shows, its track, the tempo
// lane, the master volume lane, or the row of an aux bus or of the master, and the choice
// applied to the pane.
//
// A choice c makes the pane's kind c + 1: -1 the track (kind 0), 0 the tempo lane (kind 1), 1
// the master volume lane (kind 2), 5 and up the entry c - 5 places after the instruments
// (kind c + 1, slot c - 4: the aux busses, then the master).
#pragma once

#include <cstdint>

#include "platform/quickdraw/quickdraw_types.h"

constexpr int32_t kTrackRowChoice = -1;
constexpr int32_t kTempoRowChoice = 0;
constexpr int32_t kMasterVolumeRowChoice = 1;
constexpr int32_t kFirstEntryRowChoice = 5;

// The choices the pop-up offers, in menu order (the aux busses and the master that exist);
// the count.
int16_t GetPaneRowChoices(int32_t choices[], int16_t most);
// The current pane shows choice c: its kind, its view mode (a track row takes the mode its
// track remembers) and the lane its lanes show.
void ApplyPaneRowChoice(int32_t c);
// The pop-up at the field (local to the main editor) for the current pane; a choice is applied
// when the song may be changed.
void RunPaneRowPopUp(const Rect& field);
