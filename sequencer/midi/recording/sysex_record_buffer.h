// The system-exclusive record buffer: a block sized by gSysExRecordBytes that a record pass
// with system-exclusive recording on (bit 8 of gMidiInputFlags) hands to the real-time
// processors' recorder (the default input object, which collects the input's system-exclusive
// data). Between passes the block is empty and the collector uses its own small buffer.
//
// Main thread only; the MIDI read thread only writes into the buffer it was handed.
#pragma once

#include <cstdint>

#include "platform/memory/mac_types.h"

// The configured size of the buffer in bytes (the preferences' input buffer size).
extern uint32_t gSysExRecordBytes;
constexpr uint32_t kDefaultSysExRecordBytes = 0xF000;
// The block (empty between passes).
extern Handle gSysExRecordBlock;

// The phases of a pass.
enum : int16_t { kSysExPassStart = 1, kSysExPassStop = 2, kSysExPassCancel = 3 };
// Phase 1 (only with bit 8 set): the block grows to gSysExRecordBytes (keeping the memory
// reserve), is locked high and handed over with a cleared fill count; without the memory the
// user sees error text 36 and the pass records without it (the answer is the error). Phases 2
// and 3: the processor lets go of the block, which is unlocked and shrunk to 0 bytes. Other
// phases do nothing.
OSErr ControlSysExRecordBuffer(int16_t phase);
