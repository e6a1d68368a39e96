// The mixer's edits of a rack as undo steps: who owns a rack (a strip of the instrument table
// or a track of the song), and the one way every edit of a rack the mixer shows becomes an
// undoable step that keeps that owner.
#pragma once

#include <cstdint>

#include "platform/memory/mac_types.h"

// True when the rack is the insert rack of an instrument, an aux bus or the master entry.
bool IsTableRack(Handle rack);
// The number of the current song's track whose insert rack it is; -1 when none.
int32_t FindRackTrackNumber(Handle rack);
// Runs an edit of the rack as one undoable step that keeps the rack's owner: the instrument
// table for a strip's rack; for a track's, that track alone (the current track stays). A
// rack nobody owns is edited without a step. 0 when the step could not be kept and the edit
// did not run.
int32_t MixerHelper(Handle rack, int32_t (*edit)(void* context), void* context);
