#include "editing/clipboard/movie_scrap_paste.h"

#include <climits>
#include <string>

#include "editing/clipboard/clipboard_movie_marks.h"
#include "editing/clipboard/event_clipboard.h"
#include "media/movie/movie_clipboard.h"
#include "media/movie/movie_paste.h"
#include "media/movie/song_movie.h"
#include "platform/events/apple_events.h"
#include "platform/files/file_locations.h"
#include "platform/windows/scrap.h"
#include "song/documents/file_kinds.h"
#include "song/events/time_selection.h"
#include "song/model/clipboard_record.h"
#include "song/model/track_selection.h"

namespace {

constexpr Size kLongestScrapPath = 4096;

std::string ScrapText() {
  ScrapRef scrap = nullptr;
  Size size = 0;
  if (GetCurrentScrap(&scrap) != noErr || GetScrapFlavorSize(scrap, kScrapFlavorTypeUTF8, &size) != noErr) return "";
  if (size <= 0 || size > kLongestScrapPath) return "";
  std::string text(size_t(size), '\0');
  if (GetScrapFlavorData(scrap, kScrapFlavorTypeUTF8, &size, text.data()) != noErr) return "";
  text.resize(size_t(size));
  return text;
}

// The file of the clipboard's first line: an absolute path, or a "file://" address of this
// machine (decoded as a dropped file's is).
bool ScrapFile(std::string text, FSSpec* file) {
  size_t end = text.find_first_of("\r\n");
  if (end != std::string::npos) text.resize(end);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
  if (!text.empty() && text[0] == '/') return text.find('\0') == std::string::npos && PathToSpec(text, file) == noErr;
  AEDesc url{}, fileDesc{};
  bool found = AECreateDesc(typeFileURL, text.data(), Size(text.size()), &url) == noErr &&
               AECoerceDesc(&url, typeFSS, &fileDesc) == noErr;
  UInt8 image[kFSSpecImageSize] = {};
  found = found && AEGetDescDataSize(&fileDesc) == Size(sizeof image) && AEGetDescData(&fileDesc, image, sizeof image) == noErr;
  if (found) FSSpecFromAEImage(image, file);
  AEDisposeDesc(&url);
  AEDisposeDesc(&fileDesc);
  return found;
}

bool IsMovieFile(const FSSpec* file) {
  FSRef ref;
  return FSpMakeFSRef(file, &ref) == noErr && GetFileKind(file, nullptr) == kFileKindMovie;
}

// The movie file the clipboard names when it does not hold the program's own copy.
bool ScrapMovieFile(FSSpec* file) { return !gClipboardOwned && ScrapFile(ScrapText(), file) && IsMovieFile(file); }

// Whether the clipboard holds a movie itself (another program's copy of one); its bytes are
// read only when asked for.
bool ScrapHasMovieData(ScrapRef scrap) {
  ScrapFlavorFlags flags = 0;
  return GetScrapFlavorFlags(scrap, kScrapFlavorTypeMovie, &flags) == noErr;
}

bool ScrapMovieData(std::string* bytes) {
  ScrapRef scrap = nullptr;
  Size size = 0;
  if (gClipboardOwned || GetCurrentScrap(&scrap) != noErr || !ScrapHasMovieData(scrap) ||
      GetScrapFlavorSize(scrap, kScrapFlavorTypeMovie, &size) != noErr || size <= 0)
    return false;
  bytes->resize(size_t(size));
  if (GetScrapFlavorData(scrap, kScrapFlavorTypeMovie, &size, bytes->data()) != noErr) return false;
  bytes->resize(size_t(size));
  return true;
}

// Each copy that keeps a movie part is numbered: a part goes to the desktop once.
uint32_t gMovieCopySerial = 0;
uint32_t gExportedSerial = 0;
ScrapRef gExportedTo = nullptr;

}  // namespace

bool ScrapHoldsMovie() {
  // Asked at every menu update: the answer is kept for the clipboard it was found for, which
  // names itself anew whenever it changes.
  static ScrapRef askedOf = nullptr;
  static bool holdsMovie = false;
  ScrapRef scrap = nullptr;
  if (gClipboardOwned || GetCurrentScrap(&scrap) != noErr) return false;
  if (scrap != askedOf) {
    FSSpec file{};
    holdsMovie = ScrapHasMovieData(scrap) || ScrapMovieFile(&file);
    askedOf = scrap;
  }
  return holdsMovie;
}

bool PasteMovieFromScrap() {
  const TimePosition start = gTimeSelection.start, end = gTimeSelection.end;
  uint32_t pastedEnd = start.tick;
  std::string bytes;
  FSSpec file{};
  OSErr err = noErr;
  if (ScrapMovieData(&bytes)) err = PasteMovieData(bytes, start, end, &pastedEnd);
  else if (ScrapMovieFile(&file)) err = PasteMovieFile(&file, start, end, &pastedEnd);
  else return false;
  if (err == noErr) {
    SetTimeRange(pastedEnd, pastedEnd);
    StoreSelectionInSong();
  }
  return true;
}

void KeepClipboardMovie() {
  if (!gClipboard || !KeepSongMoviePart(gClipboard.id, gTimeSelection.start, gTimeSelection.end)) return;
  ++gMovieCopySerial;
  MarkMovieUsed(gCurrentMovie);  // the part reads the song movie's file
}

void ExportClipboardToScrap() {
  ScrapRef scrap = nullptr;
  if (!gClipboardOwned || !gClipboard || GetCurrentScrap(&scrap) != noErr) return;
  if (gExportedSerial == gMovieCopySerial && gExportedTo == scrap) return;  // there already
  std::string bytes;
  if (!MoviePartBytes(gClipboard.id, &bytes) || bytes.size() > size_t(INT32_MAX)) return;
  ClearCurrentScrap();
  if (GetCurrentScrap(&scrap) != noErr ||
      PutScrapFlavor(scrap, kScrapFlavorTypeMovie, kScrapFlavorMaskNone, Size(bytes.size()), bytes.data()) != noErr)
    return;
  gExportedSerial = gMovieCopySerial;
  gExportedTo = scrap;
}
