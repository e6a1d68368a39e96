// The instrument the jukebox plays through: found by the output keys kept in gJukebox
// (device kind, port, channel) or by name.
#pragma once

#include <cstdint>

#include "platform/memory/mac_types.h"

struct JukeboxState;

// The instrument that best matches the state's keys, cached in its instrumentNumber; -1 none.
int32_t FindJukeboxInstrument(JukeboxState* state);
// The first instrument whose name equals name byte for byte; -1 none.
int32_t FindInstrumentByName(ConstStr255Param name);
