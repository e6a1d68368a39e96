// The controller lookup tables that the transport clock holds for the MIDI input side: per
// output device kind 0..24 a controller map and a block of channel rows, both handles
// (built by RebuildInstrumentState). They live here, beside the instrument table that builds
// them: the clock lies above the song model and reads them from here.
#pragma once

#include "platform/memory/mac_types.h"

constexpr int32_t kControllerTableKinds = 25;

extern Handle gControllerMaps[kControllerTableKinds];
extern Handle gChannelRows[kControllerTableKinds];
