#include "editing/clipboard/movie_scrap_paste.h"

#include <string>

#include "editing/clipboard/event_clipboard.h"
#include "media/movie/movie_paste.h"
#include "platform/events/apple_events.h"
#include "platform/files/file_locations.h"
#include "platform/windows/scrap.h"
#include "song/documents/file_kinds.h"
#include "song/events/time_selection.h"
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
    holdsMovie = ScrapMovieFile(&file);
    askedOf = scrap;
  }
  return holdsMovie;
}

bool PasteMovieFromScrap() {
  FSSpec file{};
  if (!ScrapMovieFile(&file)) return false;
  uint32_t end = gTimeSelection.start.tick;
  if (PasteSongMovie(&file, gTimeSelection.start.tick, &end) == noErr) {
    SetTimeRange(end, end);
    StoreSelectionInSong();
  }
  return true;
}
