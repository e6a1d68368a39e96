// The editor's patch name field chooses the current track's patch list: one of the lists of
// the track's output on its channel, or none.
#pragma once

#include "platform/memory/mac_types.h"

// The pop-up of the lists (ChooseAssignmentMenu) at the global point where, with a "--" item
// for none. A choice gives the track the list's id (its bank word, TrackEntry +82) and the
// list's bank-select records at the start of its events (none for "--"); with send the bank
// goes to the track's output as well. True when something was chosen.
bool SelectBankForTrack(Point where, bool send);
