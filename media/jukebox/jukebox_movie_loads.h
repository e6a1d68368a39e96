// The sound of a movie entry (MPEG audio, WAVE and whatever the movie reader opens) loaded for
// a jukebox slot in runs, so that the program stays responsive while it loads: the movie's
// sound is decoded a run of at most kJukeboxLoadRunBytes at a time into the slot's memory
// (state 1, played from there once whole). Once more than kJukeboxMemoryBytes are held, or
// memory runs short, what is held goes to a temporary AIFF file (type and creator 'TEMP',
// named after the entry; the slot becomes state 2) and the later runs follow it there; the
// slot plays that file like any AIFF file and deletes it when it closes. Slot 0's runs come
// from the idle task LoadJukeboxSamples, slot 1's from the play-list task while the current
// entry plays. Main thread.
#pragma once

#include <cstdint>

#include "media/jukebox/jukebox_list.h"

// A slot whose movie sound is being loaded.
constexpr int32_t kJukeboxSlotLoading = 1;
// The most bytes of sound one run writes.
constexpr uint32_t kJukeboxLoadRunBytes = 524287;
// The most bytes of sound held in memory; a run that finds no more than kJukeboxSpareMemory
// free goes to the temporary file too.
constexpr uint32_t kJukeboxMemoryBytes = 3999999;
constexpr int32_t kJukeboxSpareMemory = 999999;

// Opens the movie of source for the slot and starts decoding its sound (16-bit, its own rate,
// one or two channels) into the slot's memory; the slot becomes state 1. -2048 for a file
// without sound; on any error nothing is left open.
OSErr BeginJukeboxMovieLoad(int32_t slot, JukeboxPlayer& p, const FSSpec& source);
// One run for the slot: 0 while more is to come; 1 when the sound is whole: held in memory
// (state 1, the slot's format, frames and bytes set), or in the temporary file with the slot's
// fork open for reading on it (its header still to be read); an error otherwise (the load is
// ended, the temporary file left to the slot's close).
int32_t LoadJukeboxMovieRun(int32_t slot, JukeboxPlayer& p);
// True while the slot's sound is being loaded.
bool IsJukeboxMovieLoading(int32_t slot);
// Ends a load that did not finish (the movie and its decoding; the slot's fork is closed).
void EndJukeboxMovieLoad(int32_t slot, JukeboxPlayer& p);
