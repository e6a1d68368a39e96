/*
 * Sets and clears the kept marks that stop media-file entries from being released while the
 * clipboard may still need them. MarkClipboardMovies clears the id-0 marks, then switches to the
 * clipboard song and walks its tracks with MarkTrackFiles. That walk resolves each region file's
 * kept alias once, through a shared MarkedFiles list. Last, the clipboard's movie part is marked
 * through MarkMovieUsed.
 */
#include "editing/clipboard/clipboard_movie_marks.h"

#include <algorithm>
#include <vector>

#include "editing/clipboard/clipboard_files.h"
#include "editing/clipboard/event_clipboard.h"
#include "media/file_locations.h"
#include "media/import/movie_references.h"
#include "media/movie/movie_clipboard.h"
#include "platform/files/file_locations.h"
#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "base/iteration_abort.h"
#include "song/documents/media_references.h"
#include "song/model/audio_region.h"
#include "song/model/clipboard_record.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/model/utility_iteration.h"

namespace {

// The entry of the file the alias names (resolved without asking the user), or -1.
int32_t EntryOfAlias(Handle alias) {
  // notFound starts at 1, and FindMovieReference runs only after a successful resolve, so a failed
  // resolve and a file absent from the table both give -1.
  if (!alias || !IsValidHandle(alias)) return -1;
  Handle copy = alias;  // resolving may update the record: the clipboard's stays as kept
  if (HandToHand(&copy) != noErr) return -1;
  FSSpec file{};
  OSErr err = ResolveAliasNoUI(copy, &file, nullptr);
  DisposeHandle(copy);
  int16_t notFound = 1;
  int32_t index = err == noErr ? FindMovieReference(&file, &notFound, 0) : -1;
  return notFound ? -1 : index;
}

// The copy's file indexes already marked: each file is resolved once, however many regions
// name it.
using MarkedFiles = std::vector<uint16_t>;

void MarkRegionFiles(Handle record, MarkedFiles* marked) {
  if (!record || !IsValidHandle(record)) return;
  Handle list = TrackAudioRegionList(record);
  if (!list || !IsValidHandle(list)) return;
  for (int32_t i = 0, n = CountAudioRegions(list); i < n; ++i) {
    const uint8_t* region = RegionRecord(list, i);
    uint16_t index = ReadU16BE(region + kRegionFileIndexAt);
    // The one MarkedFiles list is shared by all tracks of the walk, so a file index named in
    // several tracks is resolved and marked once.
    if (IsSilentRegion(region) || std::find(marked->begin(), marked->end(), index) != marked->end()) continue;
    marked->push_back(index);
    MarkMovieRefUsed(EntryOfAlias(GetClipboardFileAlias(index)));
  }
}

int32_t MarkTrackFiles(void* arg) {
  if (!gCurrentTrack) return 0;
  for (int32_t cell : {kTrackRegionList, kTrackRegionList2})
    MarkRegionFiles(Handle(ReadU32BE(gCurrentTrack + cell)), static_cast<MarkedFiles*>(arg));
  return 0;
}

}  // namespace

void ClearClipboardMovieMarks(int16_t id) {
  for (int32_t i = 0; i < CountMovieRefs(); ++i) {
    uint8_t* entry = GetMovieRef(i);
    // id -1 clears every entry; any other id matches only the entries whose copied byte equals its
    // low byte.
    if (id != -1 && entry[kMovieRefCopied] != uint8_t(id)) continue;
    SetMovieRefFlags(entry, uint16_t(GetMovieRefFlags(entry) & ~kMovieRefKept));
  }
}

void MarkMovieRefUsed(int32_t index) {
  uint8_t* entry = GetMovieRef(index);
  // An entry with neither an alias nor the by-movie-id flag is a free one and stays unmarked, as
  // does an index with no entry.
  if (!entry || (!GetMovieRefAlias(entry) && !(GetMovieRefFlags(entry) & kMovieRefByMovieId))) return;
  SetMovieRefFlags(entry, uint16_t(GetMovieRefFlags(entry) | kMovieRefKept));
}

void MarkMovieUsed(Movie movie) {
  if (movie == 0) return;
  for (int32_t i = 0; i < CountMovieRefs(); ++i) {
    const uint8_t* entry = GetMovieRef(i);
    // The first movie-kind entry holding this very movie is marked. Only when none holds it is the
    // movie's file path resolved and its entry looked up.
    if (entry[kRefKind] == kRefKindMovie && ReadU32BE(entry + kMovieRefMovie) == movie) {
      MarkMovieRefUsed(i);
      return;
    }
  }
  FSSpec file{};
  int16_t notFound = 1;
  int32_t index = PathToSpec(MovieFilePath(movie), &file) == noErr ? FindMovieReference(&file, &notFound, 0) : -1;
  if (!notFound) MarkMovieRefUsed(index);
}

void MarkClipboardMovies() {
  ClearClipboardMovieMarks(0);
  // The walk has an abort flag of its own: the caller's outlives it.
  uint8_t aborted = gIterationAbort;
  // If the clipboard song part is absent or the context cannot be pushed, no region file is
  // marked, though the movie part still is.
  if (gClipboardPart2 && IsValidHandle(gClipboardPart2) && PushSongContext() == noErr) {
    SelectSong(gClipboardPart2);
    MarkedFiles marked;
    ForEachTrack(MarkTrackFiles, &marked);
    PopSongContext();
  }
  gIterationAbort = aborted;
  if (gClipboard) MarkMovieUsed(GetMoviePart(gClipboard.id));
}
