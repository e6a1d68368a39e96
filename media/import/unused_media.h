// Files of the referenced-file table that nothing uses any more: every open song, the
// clipboard's song and every song an undo step keeps are counted; an entry no one uses is
// released (its fork closed, its alias freed), and a file the program made itself (processing,
// conversion, a take) is deleted with it. A file the user brought in is never deleted, and a
// file that an undo step could bring back stays until that step is gone. Main thread.
#pragma once

#include <cstdint>

#include "platform/files/files.h"

// Recounts the uses of every entry (use count, kMovieRefUsedBySong for the uses of songs not
// held by undo), marks the regions of missing files, releases the unused entries and deletes
// the program's own files among them. Running it twice deletes nothing the second time.
void DeleteUnusedMediaFile();
// The idle pass's step: once undo steps were dropped (gUndoSnapshotsDropped), the files only
// they used go. Nothing while audio is being recorded or a document is being read.
void DeleteMediaOfDroppedUndoSteps();

// What the count asks of the movie layer (installed by InstallSongMovieHooks): the movie the
// song shows (counted as a use of the song), each file a movie's media refers to, a movie
// let go, and the disposal of the movies kept while the engine ran. Not installed: no movie
// is used, a movie refers to no file, nothing is let go.
struct UnusedMovieHooks {
  uint32_t (*songMovie)();
  void (*forEachMediaFile)(uint32_t movie, void (*visit)(const FSSpec* file, void* data), void* data);
  void (*detachMovie)(uint32_t movie);
  void (*disposePendingMovies)();
};
extern UnusedMovieHooks gUnusedMovieHooks;
