#include "media/movie/movie_paste.h"

#include <algorithm>
#include <string>

#include "base/error_report.h"
#include "media/import/media_file_names.h"
#include "media/import/source_movies.h"
#include "media/movie/movie_clipboard.h"
#include "media/movie/movie_time.h"
#include "media/movie/song_movie.h"
#include "platform/files/catalog.h"
#include "platform/files/file_locations.h"
#include "platform/files/host_files.h"
#include "platform/quicktime/movie_edit.h"

namespace {

constexpr uint8_t kMadeMovieExtension[] = "\x04.Mov";

// The tick of the movie's end when its start lies at tick.
OSErr PastedMovieEnd(const FSSpec* file, uint32_t tick, uint32_t* endTick) {
  Movie movie = 0;
  if (OSErr err = OpenSourceMovie(file, &movie)) return err;
  RatedPosition at;
  int64_t end = int64_t(PositionToMovieTime(movie, &at, int32_t(tick))) + GetMovieDuration(movie);
  *endTick = std::max(tick, MovieTimeToTick(movie, int32_t(std::min<int64_t>(end, INT32_MAX))));
  DisposeMovie(movie);
  return noErr;
}

bool IsEmptyRange(const TimePosition& start, const TimePosition& end) {
  return end.tick <= start.tick && (end.rate <= 0 || end.sample <= start.sample);
}

// The song's range from start to end in the movie's units, from its sample positions.
int32_t RangeInMovieUnits(Movie movie, const TimePosition& start, const TimePosition& end) {
  RatedPosition from{start.sample, start.rate}, to{end.sample, end.rate};
  int64_t units = int64_t(PositionToMovieTime(movie, &to, int32_t(end.tick))) -
                  PositionToMovieTime(movie, &from, int32_t(start.tick));
  return int32_t(std::clamp<int64_t>(units, 0, INT32_MAX));
}

// The whole movie of source written into the new file made, scaled to the song's range from
// start to end when the range is not empty. The new file is gone again on a failure.
OSErr WriteMovieCopy(const FSSpec* source, const TimePosition& start, const TimePosition& end, const FSSpec* made) {
  Movie movie = 0;
  if (OSErr err = OpenSourceMovie(source, &movie)) return err;
  const int32_t length = GetMovieDuration(movie);
  const int32_t units = IsEmptyRange(start, end) ? length : RangeInMovieUnits(movie, start, end);
  OSErr err = WriteMoviePartFile(movie, 0, length, units, made);
  DisposeMovie(movie);
  return err;
}

// The movie's bytes in a file of the temporary folder.
OSErr WriteTemporaryMovie(const std::string& bytes, FSSpec* file) {
  if (OSErr err = MakeTemporaryMovieSpec("Pasted Movie", file)) return err;
  return HostWriteFileAtomically(SpecToPath(file), bytes);
}

OSErr ReportedError(OSErr err) {
  ReportError(err);
  return err;
}

}  // namespace

OSErr PasteSongMovie(const FSSpec* file, uint32_t tick, uint32_t* endTick) {
  *endTick = tick;
  if (OSErr err = ImportMovieFile(file, 0, true, true, 0, int32_t(tick), true, true)) return err;
  // The end is found under the tempo the import leaves: its sound, a loop in a song of one
  // track, may have set the song's tempo.
  if (OSErr err = PastedMovieEnd(file, tick, endTick)) return ReportedError(err);
  return noErr;
}

OSErr PasteMovieFile(const FSSpec* file, const TimePosition& start, const TimePosition& end, uint32_t* endTick) {
  *endTick = start.tick;
  if (IsEmptyRange(start, end)) return PasteSongMovie(file, start.tick, endTick);
  if (gMediaFolderVRefNum == 0) SetMediaDestinationFolder(file);  // beside the movie, unasked
  NewFileRecord made;
  MakeUniqueFileSpec(&made, kMadeMovieExtension, file->name);
  if (!made.valid) return ReportedError(UniqueNameError());
  if (OSErr err = WriteMovieCopy(file, start, end, &made.file)) return ReportedError(err);
  return PasteSongMovie(&made.file, start.tick, endTick);
}

OSErr PasteMovieData(const std::string& bytes, const TimePosition& start, const TimePosition& end, uint32_t* endTick) {
  *endTick = start.tick;
  FSSpec temporary{};
  OSErr err = WriteTemporaryMovie(bytes, &temporary);
  if (err == noErr) {
    NewFileRecord made;
    MakeUniqueFileSpecDefault(&made, kMadeMovieExtension);
    err = made.valid ? WriteMovieCopy(&temporary, start, end, &made.file) : UniqueNameError();
    FSpDelete(&temporary);
    if (err == noErr) return PasteSongMovie(&made.file, start.tick, endTick);
  }
  if (err != userCanceledErr) ReportError(err);
  return err;
}
