// The paste into a data lane of the main editor or into the conductor map: clipboard events
// become lane values, clipboard conductor records become records or lane values.
//
// A lane copy from a plug-in pane keeps only its lane's points in the rack table's copy of the
// slot's rack; its paste clears the destination range at the lane rack's rate and puts them at the
// paste point rescaled to that rate, parameter points retargeted to gLaneController.
// WriteLaneValue writes controller events of gLaneController in lane 1 and parameter points in
// lane 10. A conductor-list clipboard copied from the song's start first sets its meter, tempo and
// key at the paste point where they differ there, tick counts and tempo taken to the destination's
// resolution.
#pragma once

#include <cstdint>

#include "editors/timeline/lane_values.h"
#include "platform/memory/mac_types.h"

// The lane index of the current pane (GetLaneViewIndex; -1 in note and drum views).
int32_t CurrentLaneIndex();
// The clipboard range sourceStart..sourceEnd pasted at the time selection's start into the
// current lane, or into the conductor map; with replace the lane is cleared first.
OSErr PasteLaneOrConductor(uint32_t sourceStart, uint32_t sourceEnd, bool replace);
// The points of source's automation list in the clipboard's sample range (a part of it from
// sourceStart to sourceEnd when a repeat's copy is cut short) inserted into rack's list at
// the paste point start (a tick), rescaled from source's rate to rack's; with retarget a
// plug-in parameter point takes gLaneController. The first insertion error stops it; nothing
// without a list, a rack or a clipboard.
OSErr PasteAutomationPoints(Handle source, Handle rack, uint32_t sourceStart, uint32_t sourceEnd, uint32_t start,
                            bool retarget);
// value (0..16383) written at tick into the lane; lanes without a value write nothing.
OSErr WriteLaneValue(int32_t lane, uint32_t tick, int32_t value);
