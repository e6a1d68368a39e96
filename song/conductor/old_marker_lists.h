// Marker lists of early song files, brought into today's form (song/conductor/markers.h) as
// a document is read.
//
// Below version 577 a list is a u32 count, then for each marker a u32 tick, a flag byte and,
// when the flag byte is 1, a byte (non-zero: locked to real time) and a u32 time; then its
// name, a length byte and the characters, padded to an even length. Each becomes a marker of
// kind 1. Below version 801 a last marker at tick 0xFFFFFFFF is the list's end
// (kMarkerEndTick) rather than a marker.
#pragma once

#include <cstdint>

#include "platform/memory/mac_types.h"

constexpr uint16_t kFirstMarkerRecordVersion = 577;
constexpr uint16_t kFirstMarkerEndVersion = 801;

// Today's list for the old one in bytes[0..length), in a new handle *out. A count that its
// records do not fill, or a record that runs past the end, gives paramErr and leaves *out
// alone; memFullErr when the new list cannot be had.
OSErr ReadOldMarkerList(const uint8_t* bytes, uint32_t length, Handle* out);
// A today's-form list of a file below version 801 (before it is checked): an end word of
// 0xFFFFFFFF becomes kMarkerEndTick, and so does a last marker at 0xFFFFFFFF (it is no
// marker). Anything it cannot walk is left to the list's check.
void FixOldMarkerListEnd(Handle list, uint16_t version);
