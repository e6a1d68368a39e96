// The files of the clipboard's audio. Regions name their file by its index in the song's
// referenced-file table, which belongs to the song's document: pasted into another document
// the same index may name another file, or none. Copying a track's audio therefore keeps an
// alias of each file its regions name, and the paste points each region at its own file in
// the destination's table (found there, or registered from the kept alias).
//
// The kept aliases belong to the clipboard's header record (its cell at +100): a block of
// 8-byte big-endian entries, u16 file index of the copy's song, u16 0, u32 alias handle. They
// go wherever the header goes (set aside, kept by an undo step) and are freed with it. Main
// thread.
#pragma once

#include <cstdint>

#include "platform/memory/mac_types.h"

// The clipboard's copy of a track audio record readied for the clipboard: each record of its
// region table (the copy's own) loses the bytes its source holds in memory while it plays
// (they are the source's, freed with it); the clipboard keeps an alias of the file that each
// audible record names in the current song's table (an index kept already is passed over),
// and the file's entry is marked as the clipboard's (clipboard_movie_marks.h). memFullErr when
// an alias could not be copied.
OSErr CopyRegionTable(Handle trackAudio);
// The clipboard's kept alias of the file the copy's song names at index, or 0.
Handle GetClipboardFileAlias(uint16_t index);
// A header record's copy of its block (the aliases copied too) into the copy's cell: the
// copy's cell is cleared first, so that a failure leaves nothing shared. 0 or memFullErr.
OSErr DuplicateClipboardFiles(Handle record, Handle copy);
// Frees a header record's block and its aliases and clears the cell.
void DisposeClipboardFiles(Handle record);
// Records [first, end) of list, taken from the clipboard into the current song: a record
// whose index names another file here than the copy's (or a file where the copy named none)
// is given the entry of its own file, found or registered through the region media; the
// current track's audio record keeps its rate. A record whose file cannot be had is marked
// missing (plays silence). Either way such a record never deletes or releases a file (flag
// 0x0004). The list is not resized.
void ReferencePastedRegionFiles(Handle list, int32_t first, int32_t end);
// The same for every record of the current track's two region lists (a whole track taken
// from the clipboard).
void ReferencePastedTrackFiles();
