// A track's patch list (its instrument definition): one of the lists of the track's output on
// its channel, or none, chosen from the editor's patch name field or the track list's patch
// cell.
#pragma once

#include <cstdint>

#include "platform/memory/mac_types.h"

// The current track takes the list entry index of the assignment table (-1 none): its list id
// (TrackEntry +82; kTrackNoPatchList for none, so that the output's first list no longer
// stands in for it), and in place of the track's flagged bank records the list's
// set-up events (its bank selects and data events, on the track's channel) at the old
// records' time; setup, when given, stands for the list's events. One undoable step; the event
// list, the track window, the lanes and the editor are redrawn. 0 or the error.
OSErr ApplyInstrumentDefinition(int32_t index, Handle setup = nullptr);
// ApplyInstrumentDefinition for the entry a lists pop-up chose on the current track (-1 for
// its "--"); with send the list's bank goes to the track's output as well.
OSErr ApplyChosenDefinition(int32_t entry, bool send);
// Whether the current track's output has lists on the track's channel.
bool TrackOutputHasPatchLists();
// The pop-up of the lists (ChooseAssignmentMenu) at the global point where, with a "--" item
// for none; the choice goes through ApplyChosenDefinition. True when something was chosen.
bool SelectBankForTrack(Point where, bool send);
