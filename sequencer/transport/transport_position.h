// The song position as the song model asks for it, the transport's flag word and status byte,
// and putting them back after an edit (the song model's ResetPlaybackState asks for it
// through its transport hooks).
#pragma once

#include <cstdint>

extern uint32_t gTransportFlagWord;
// Section mode's status byte, kept through an edit. Nothing sets section mode (gSectionMode
// stays 0), so nothing else reads it.
extern uint8_t gTransportStatusByte;

// Set while section playback is prepared again after an edit.
constexpr uint32_t kTransportFlagSectionReset = 0x80000000u;
// The two flags a reset clears (play pending, locate pending).
constexpr uint32_t kTransportFlagPlayPending = 0x01;
constexpr uint32_t kTransportFlagLocatePending = 0x02;

// The song position in ticks (from 1): the tick the clock plays while the song plays, else the
// located tick.
uint32_t ReadSongPositionTick();
// With prepare: sets kTransportFlagSectionReset when sectionReset, runs the sequencer's
// pending idle tasks in the current song's context (the status byte is kept through them) and
// clears the two pending flags. With keepPosition the located position is kept through it
// all.
void ResetTransportForEdit(bool prepare, bool sectionReset, bool keepPosition);
