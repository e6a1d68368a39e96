// A movie pasted into the song from the desktop's clipboard: it becomes the song's movie as an
// opened one does, its sound taken in at the paste point. Main thread.
#pragma once

#include <cstdint>

#include "platform/files/files.h"

// Opens the file as the song's movie with its sound at tick (into the current track when the
// movie has no pictures); *endTick is the tick where the movie's end falls when it starts at
// tick. Failures are reported.
OSErr PasteSongMovie(const FSSpec* file, uint32_t tick, uint32_t* endTick);
