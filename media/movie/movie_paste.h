// A movie pasted into the song from the desktop's clipboard: it becomes the song's movie as an
// opened one does, its sound taken in at the paste point; pasted over a time selection it is
// scaled to the selection's length first. Main thread.
#pragma once

#include <cstdint>
#include <string>

#include "platform/files/files.h"
#include "song/events/time_selection.h"

// Opens the file as the song's movie with its sound at tick (into the current track when the
// movie has no pictures); *endTick is the tick where the movie's end falls when it starts at
// tick. Failures are reported.
OSErr PasteSongMovie(const FSSpec* file, uint32_t tick, uint32_t* endTick);
// The movie file pasted at start. When the range is not empty the movie is first written,
// scaled to the song's range from start to end, into a new movie file (".Mov", named after
// it, in the media folder, else beside it), which is pasted instead: the user's file stays as
// it is. Failures are reported.
OSErr PasteMovieFile(const FSSpec* file, const TimePosition& start, const TimePosition& end, uint32_t* endTick);
// A movie's bytes (another program's copy) written into a new movie file (".Mov", named after
// the song, in the media folder, which the user chooses when none is set), scaled to the
// song's range from start to end (its sample positions) when it is not empty, and pasted as above. A movie of no
// length is -43; the file made is deleted on a failure of its own; failures other than the
// user's cancel are reported.
OSErr PasteMovieData(const std::string& bytes, const TimePosition& start, const TimePosition& end, uint32_t* endTick);
