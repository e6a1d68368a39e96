// The current track's initial patch as flagged records at the start of its list: the
// bank-select controllers (flag bit 0x04) and the program change (flag bit 0x08), at most
// one set of each; edits leave flagged records alone, a new choice replaces them.
#pragma once

#include <cstdint>

#include "platform/memory/mac_types.h"

constexpr uint8_t kTrackBankRecordFlag = 0x04;
constexpr uint8_t kTrackProgramRecordFlag = 0x08;

// Removes the current track's records whose flags have bit; the time of the first removed,
// 1 when none (or the track has no list).
uint32_t RemoveFlaggedEvents(uint8_t bit);
// The controllers and program changes of bankMessages (a bank-select list, on channel) and
// a program change of program as the current track's initial patch, in place of the
// earlier one, inside one track edit, at the old records' time (1 without them). 0 or the
// error: the list is grown for all the new records before the old ones go, so a failure
// leaves the track as it was.
OSErr WriteTrackPatch(int32_t channel, Handle bankMessages, int32_t program);
// The bank-select records of bankMessages alone, on channel, in place of the earlier ones (a
// null list only removes them).
OSErr WriteTrackBank(int32_t channel, Handle bankMessages);
// The program change alone: the old one goes, and with program 0..127 a new one stands at the
// later of its time and the bank records'. A negative program only removes it.
OSErr WriteTrackProgramChange(int32_t channel, int32_t program);
// The bank select alone (controller 32 with low, controller 0 with high) in place of the
// earlier one.
OSErr WriteTrackBankSelect(int32_t channel, int32_t low, int32_t high);
