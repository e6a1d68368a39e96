// Standard MIDI File export of a time range of the current song's tracks: what a drag of a
// track out of the program leaves where it is dropped.
//
// A format-1 file at the program's resolution (ticks per quarter): a first chunk with the
// meter and tempo in force at the range's start and their changes inside the range, then a
// chunk per track, named after the track, with the events that start in the range moved to
// begin at tick 0: notes as note-on and note-off (with the note's release velocity, at its
// full length), the other channel messages as they play, data events as system-exclusive
// messages. A sequence reference, which a file cannot carry, is
// written as the events it plays there (its child from the reference's time, repeated while
// shorter, notes cut at its end); the program's own kinds are left out. At the same tick note-offs come before the other events, so a note played again
// at its own end is not cut. Main thread.
#pragma once

#include <cstdint>

#include "platform/files/files.h"
#include "platform/memory/mac_types.h"

// Which records of the range go into the file (null: all of them), as the selection's edit
// filter says: a selection of a range of pitches, say, takes its notes only. It is asked with
// the record's track current, so that each track's records are judged by its own settings (the
// rows of a drum selection by its own drum map).
using SmfRecordFilter = bool (*)(const uint8_t* record);
// Tracks are entry indexes of the current song; ones that do not exist are passed over. The
// file is new, or replaces the old one only once whole (type 'Midi'). paramErr for an empty
// range, no track or a resolution a file cannot hold; else the file system's errors.
OSErr WriteTrackRangeMidiFile(const FSSpec* file, const int32_t* tracks, int32_t count, uint32_t startTick,
                              uint32_t endTick, SmfRecordFilter keep = nullptr);
