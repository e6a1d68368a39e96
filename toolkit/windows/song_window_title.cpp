/*
 * Builds and sets the titles that name the current song and its document. GetSongWindowTitle
 * assembles a Pascal string from an application string, the one-based song or child-sequence
 * number, and the song's stored name, using the document's name when the song has none.
 * SetSongWindowTitle puts that string on the track window. FollowDocumentName is meant to be
 * polled: it keeps a copy of the document name last shown and redoes both the track window's title
 * and the host window's title only when that copy no longer matches.
 */
#include "toolkit/windows/song_window_title.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/quickdraw/screen.h"
#include "platform/text/mac_roman.h"
#include "platform/text/pascal_strings.h"
#include "platform/windows/windows.h"
#include "base/app_strings.h"
#include "toolkit/windows/app_windows.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/documents/document_file.h"

namespace {

constexpr int16_t kSequenceTitleText = 30;  // general text item 31
constexpr int16_t kSongTitleText = 31;      // item 32
constexpr uint8_t kMaxSongName = 31;

// Length byte plus text; compared byte for byte against the current document name, so a rename of
// the same length is still caught.
Str255 gShownDocumentName = {0};  // the document's name the titles were last given
// False until the first FollowDocumentName, so the first call always sets the titles even when the
// name matches the zeroed copy.
bool gDocumentNameShown = false;

// The host window's title: the document's name, then the program's.
void SetHostTitleToDocument() {
  ConstStringPtr name = GetDocumentNameOrUntitled();
  std::string title;
  // Each MacRoman byte is converted to a code point and encoded as UTF-8: one byte below 0x80, two
  // below 0x800, three otherwise.
  for (int i = 1; i <= name[0]; ++i) {
    char32_t c = MacRomanToUnicode(name[i]);
    if (c < 0x80) title += char(c);
    else if (c < 0x800) title += {char(0xC0 | (c >> 6)), char(0x80 | (c & 0x3F))};
    else title += {char(0xE0 | (c >> 12)), char(0x80 | ((c >> 6) & 0x3F)), char(0x80 | (c & 0x3F))};
  }
  SetHostWindowTitle((title + " - Zarin").c_str());
}

// Appends as much of text as fits in a 255-byte Pascal string and drops the rest; with title at
// 250 and text at 10 characters, only the first 5 are copied.
void AppendText(Str255 title, ConstStr255Param text) {
  uint8_t n = uint8_t(std::min<int>(text[0], 255 - title[0]));
  std::memcpy(title + 1 + title[0], text + 1, n);
  title[0] = uint8_t(title[0] + n);
}

}  // namespace

void GetSongWindowTitle(Str255 title) {
  title[0] = 0;
  // Without a song the title stays empty, and callers pass it on as it is.
  if (!gCurrentSong) return;
  bool child = gCurrentChildIndex >= 0;
  AppendText(title, GetAppString(child ? kSequenceTitleText : kSongTitleText));
  Str255 number;
  // The stored index is zero-based and the title counts from 1, so index 2 shows as 3.
  NumToString((child ? gCurrentChildIndex : gCurrentSongIndex) + 1, number);
  AppendText(title, number);
  AppendText(title, reinterpret_cast<ConstStringPtr>("\002: "));
  Str255 name;
  // The stored name is cut to 31 characters before it is copied.
  name[0] = std::min(gCurrentSong[kSongName], kMaxSongName);
  std::memcpy(name + 1, gCurrentSong + kSongName + 1, name[0]);
  // A song without a name of its own is named by its document.
  AppendText(title, name[0] ? name : GetDocumentNameOrUntitled());
}

void SetSongWindowTitle() {
  WindowRef window = GetAppWindowRef(GetWindowForKind(kTrackWindowKind));
  if (!window) return;
  Str255 title;
  GetSongWindowTitle(title);
  SetWTitle(window, title);
}

void FollowDocumentName() {
  ConstStringPtr name = GetDocumentNameOrUntitled();
  // The comparison covers the length byte too, so names that differ only in length do not match.
  if (gDocumentNameShown && std::memcmp(name, gShownDocumentName, size_t(name[0]) + 1) == 0) return;
  std::memcpy(gShownDocumentName, name, size_t(name[0]) + 1);
  gDocumentNameShown = true;
  SetSongWindowTitle();
  SetHostTitleToDocument();
}
