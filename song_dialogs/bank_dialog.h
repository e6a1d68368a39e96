// The bank dialog of an instrument assignment (nib "Bank"): no bank select, the bank selects
// of the current track within the time selection, or a bank number (MSB x 128 + LSB) made into
// controllers 0 and 32. OK replaces the entry's bank-select messages.
#pragma once

#include <cstdint>

#include "platform/memory/mac_types.h"

// 1 when OK changed the entry's messages.
int32_t RunBankDialog(int32_t entry);
// The current track's bank selects (controllers 0 and 32) from start to before end as a
// message list, every event at tick 1; null when there is none or memory is short.
Handle CopyTrackBankSelects(uint32_t start, uint32_t end);
