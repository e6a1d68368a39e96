// The threads other than the main one that read a playing song's block through its handle
// outside the clock's lock: the engine's render of a plug-in's song events, the plug-ins'
// time queries, MIDI input's time stamps. Each reads inside a SongBlockReadScope (it never
// waits, allocates or writes beyond a counter). The main thread may grow the block meanwhile
// and so move it: the old memory is kept until no scope that may have taken its address is
// left, and freed by the main thread after that, without waiting for the readers.
//
// The tracks' event lists (and their section lists) are read the same way, by the engine's
// render and by the clock's fires (inside a scope as well, since a list grows without the
// clock's lock): a list grows through ResizeSharedBlock and a list taken off its track goes
// through DisposeSharedBlock, so that its old memory waits for the readers too.
#pragma once

#include <cstdint>

#include "platform/memory/memory.h"

// Any thread: a reader of song blocks for its scope; the address is taken inside it.
class SongBlockReadScope {
 public:
  SongBlockReadScope();
  ~SongBlockReadScope();
  SongBlockReadScope(const SongBlockReadScope&) = delete;
  SongBlockReadScope& operator=(const SongBlockReadScope&) = delete;

 private:
  uint32_t counter_;  // the reader counter this scope entered, and leaves
};

// Main thread: keeps a block a song block moved away from until the readers let go of it;
// never waits: what no reader can hold any more is freed at once, the rest by the idle step
// or a later move. There is no limit to the blocks kept.
void KeepMovedSongBlock(const MovedBlock& moved);
// Main thread (the idle step): frees the kept blocks no reader can hold any more.
void FreeMovedSongBlocks();
// Main thread: how many moved blocks are kept for the readers.
int32_t CountKeptSongBlocks();
// Main thread: SetHandleSizeWithReserve for a block the readers reach through its handle (a
// track's event list): the memory a moved block leaves is kept for them as above.
OSErr ResizeSharedBlock(Handle h, Size size);
// Main thread: disposes such a block's handle; its memory is kept for the readers as above.
void DisposeSharedBlock(Handle h);
