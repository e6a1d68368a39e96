/*
 * Keeps one entry per clipboard owner id: a movie opened again on the song movie's file, with the
 * start and length of the copied range, so the part outlives the song's movie. KeepSongMoviePart
 * replaces an owner's part, GetMoviePart and MoviePartBytes look it up, and ReleaseMovieParts
 * disposes of it. Owner 0 never gets a part, but releasing owner 0 disposes of every part.
 */
#include "media/movie/movie_clipboard.h"

#include <unistd.h>

#include <algorithm>
#include <vector>

#include "base/error_report.h"
#include "media/import/media_file_names.h"
#include "media/import/source_movies.h"
#include "media/movie/movie_time.h"
#include "media/movie/song_movie.h"
#include "platform/files/catalog.h"
#include "platform/files/file_locations.h"
#include "platform/files/host_files.h"
#include "platform/quicktime/movie_edit.h"
#include "platform/text/pascal_strings.h"

namespace {

constexpr UInt64 kLongestMoviePart = UInt64(1) << 31;  // bytes a part may take on the desktop

struct MoviePart {
  uint32_t owner;
  Movie movie;  // the clipboard's own, on the song movie's file
  int32_t start;
  int32_t duration;
};

std::vector<MoviePart> gParts;

}  // namespace

OSErr MakeTemporaryMovieSpec(const char* name, FSSpec* file) {
  Str255 pascal;
  CopyCStringToPascal((std::string(name) + " " + std::to_string(getpid())).c_str(), pascal);
  return MakeTempFileSpec(file, pascal);
}

bool KeepSongMoviePart(uint32_t owner, const TimePosition& start, const TimePosition& end) {
  // An owner holds at most one part, and the old part goes even when nothing new is kept.
  ReleaseMovieParts(owner);
  if (!gCurrentMovie || owner == 0) return false;
  RatedPosition from{start.sample, start.rate}, to{end.sample, end.rate};
  // Both ends are clamped to the movie: a range starting before the movie begins at 0, and one
  // running past its end stops at its duration.
  const int64_t first = std::max(0, PositionToMovieTime(gCurrentMovie, &from, int32_t(start.tick)));
  const int64_t last = std::min<int64_t>(PositionToMovieTime(gCurrentMovie, &to, int32_t(end.tick)),
                                         GetMovieDuration(gCurrentMovie));
  FSSpec file{};
  if (last <= first || PathToSpec(MovieFilePath(gCurrentMovie), &file) != noErr) return false;
  Movie own = 0;
  if (OpenSourceMovie(&file, &own) != noErr) return false;
  gParts.push_back({owner, own, int32_t(first), int32_t(last - first)});
  return true;
}

Movie GetMoviePart(uint32_t owner) {
  auto part = std::find_if(gParts.begin(), gParts.end(), [&](const MoviePart& p) { return p.owner == owner; });
  return owner != 0 && part != gParts.end() ? part->movie : 0;
}

void ReleaseMovieParts(uint32_t owner) {
  for (auto part = gParts.begin(); part != gParts.end();) {
    // Owner 0 matches every part.
    if (owner != 0 && part->owner != owner) {
      ++part;
      continue;
    }
    DisposeMovie(part->movie);
    part = gParts.erase(part);
  }
}

bool MoviePartBytes(uint32_t owner, std::string* bytes) {
  auto part = std::find_if(gParts.begin(), gParts.end(), [&](const MoviePart& p) { return p.owner == owner; });
  if (part == gParts.end()) return false;
  FSSpec file{};
  OSErr err = MakeTemporaryMovieSpec("Copied Movie", &file);
  // The part is written at its own length, because its duration is also the length it is scaled
  // to.
  if (err == noErr) err = WriteMoviePartFile(part->movie, part->start, part->duration, part->duration, &file);
  if (err == noErr) {
    err = HostReadFile(SpecToPath(&file), bytes, kLongestMoviePart);
    // The temporary file is deleted once the read has run, whether or not the read succeeded.
    FSpDelete(&file);
  }
  if (err != noErr) ReportError(err);
  return err == noErr;
}
