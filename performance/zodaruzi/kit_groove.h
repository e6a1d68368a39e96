// The drum-kit builders: beat hits of snare and bass drum with extra hits and rolls under a
// cymbal line of hi-hats or ride over the time selection (BuildKitGroove), and the per-note
// builder that lays cells of the chosen map rows' notes (BuildKitPerNote).
#pragma once

#include <cstdint>

bool BuildKitGroove(int32_t a, int32_t b, int32_t c, int32_t densityLow, int32_t densityHigh, int32_t jitter);
// mode: the map's flag byte before the builder marked it; flags: its per-note flags as kept.
bool BuildKitPerNote(int32_t a, int32_t b, int32_t c, uint8_t mode, const uint8_t* flags, int32_t densityLow,
                     int32_t densityHigh, int32_t jitter);
// Extends n cells by repeated sections of them; the new count.
int32_t RepeatKitCells(uint8_t* cells, int32_t capacity, int32_t n, const uint8_t* notes, int32_t noteCount,
                       int32_t cellsPerBar);
