// A track's patch list and program from the events it starts with: the bank-select controllers
// (0 and 32) before its first note choose the instrument assignment whose bank they give, and
// its first program change is its program.
#pragma once

#include <cstdint>

constexpr uint8_t kEventMarkBank = 0x04;     // a leading bank select that chose the track's list
constexpr uint8_t kEventMarkProgram = 0x08;  // the leading program change no later one follows
constexpr uint8_t kNoTrackProgram = 255;

// For the current track: the assignment of its output and channel whose bank-select messages
// give the bank of its leading controllers 0 and 32 (bank 0 without them), looked up
// cyclically; found, those controllers are marked and the instrument's bank word becomes the
// bank. The track's list id becomes the entry's (0 when none). The first leading program change
// gives the program (kNoTrackProgram when none), stored in the track and its instrument; the
// last leading program change is marked.
void ReadTrackBankAndProgram();
