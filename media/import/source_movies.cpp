/*
 * Opens a movie from a file read-only and reports import progress through the program's progress
 * hooks. The message given to InstallImportProgress comes back as the refCon and becomes the
 * progress id.
 */
#include "media/import/source_movies.h"

#include "base/progress_hooks.h"

namespace {

constexpr int32_t kWholeProgress = 0x10000;

OSErr FollowImportProgress(Movie, int16_t message, int16_t, int32_t percent, int32_t refCon) {
  switch (message) {
    case kMovieProgressOpen: BeginProgress(int16_t(refCon), kWholeProgress); return noErr;
    // A stop asked for by the user answers the movie toolbox with userCanceledErr.
    case kMovieProgressUpdatePercent: return ProgressAskedToStop(percent) ? OSErr(userCanceledErr) : OSErr(noErr);
    // Any other message ends the progress.
    default: EndProgress(); return noErr;
  }
}

}  // namespace

OSErr OpenSourceMovie(const FSSpec* file, Movie* movie) {
  *movie = 0;
  int16_t refNum = 0;
  OSErr err = OpenMovieFile(file, &refNum, fsRdPerm);
  if (err != noErr) return err;
  err = NewMovieFromFile(movie, refNum, nullptr, nullptr, kNewMovieActive, nullptr);
  // The movie file is closed whether or not a movie was made.
  CloseMovieFile(refNum);
  return err;
}

void InstallImportProgress(Movie movie, int16_t message) { SetMovieProgressProc(movie, FollowImportProgress, message); }
