// The MIDI port table: the ports the instruments' outputs name, built by the sequencer's MIDI
// set-up and kept in the preferences. One 64-byte entry per port, the port id (u16) at +0
// and a second u16 at +2; gPortCount entries are in use. Registering a port again goes
// through the MIDI hooks (midi_hooks.h).
#pragma once

#include <cstdint>

#include "platform/memory/mac_types.h"

constexpr int32_t kPortEntrySize = 64;
constexpr int16_t kPortTableResId = 133;

extern Handle gPortTable;
extern uint8_t gPortCount;

// The entry's second u16 for a port whose destination is gone, and the entry's name: a
// length byte and up to 31 characters at +6 (an absent port's name is bracketed).
constexpr uint16_t kPortStateAbsentValue = 0xFFFF;
constexpr int32_t kPortEntryName = 6;
constexpr int32_t kPortEntryNameSize = 32;
// The entry's channel mask (u16, bit n = channel n + 1).
constexpr int32_t kPortEntryChannelMask = 38;
// The channel of a port when there is no table to ask.
constexpr uint8_t kDefaultPortChannel = 0;
// The name of port n's entry (empty past the table).
void GetPortEntryName(int32_t port, Str255 name);
// The name of port n (1-based) as it is shown: its entry's name, or "[MIDI Output]" for a port
// without one (also past the table). Only for showing: a bracketed name marks an absent port.
void GetPortName(int32_t n, Str255 name);

// 0-based index of the entry whose port id is id; *found says whether there is one.
int32_t FindPortIndexById(uint16_t id, bool* found);
// The same without the flag: 0 when no entry has the id.
int32_t FindPortIndex(uint16_t id);
// Whether an entry's name begins with the first length characters of name (at most 31);
// *id takes that entry's port id. The first match wins; false (and *id 0) when none does. An
// absent device's name is bracketed, so a plain name finds only a present one.
bool FindPortByName(ConstStr255Param name, uint16_t* id, int32_t length);
// Whether port n of the table is present: its entry is in use, found in the present set-up
// and not named as an absent device.
bool IsPortPresent(int32_t port);
// The lowest channel (0..15) in port n's channel mask; kDefaultPortChannel without a table,
// for a port past it or one whose mask is empty.
uint8_t GetPortMaskChannel(int32_t port);
// The two u16 values of port n's entry (zeros past the table).
void GetPortEntry(int32_t port, uint16_t* first, uint16_t* second);
// Stores the port table as 'BMID' 133 "OMS" in the preferences resource file.
OSErr SavePortTable();
