// Files and folders opened into the jukebox's list (the folder walk that hands each file to
// AddJukeboxFile), emptying the list, and the search field.
#include <cctype>
#include <cstring>

#include "jukebox/jukebox_list_display.h"
#include "jukebox/jukebox_window.h"
#include "jukebox/jukebox_window_items.h"
#include "media/jukebox/jukebox_files.h"
#include "media/jukebox/jukebox_list.h"
#include "media/jukebox/jukebox_order.h"
#include "media/jukebox/jukebox_player.h"
#include "platform/files/catalog.h"
#include "platform/files/file_locations.h"
#include "platform/memory/memory.h"
#include "song/documents/recent_file_hooks.h"
#include "toolkit/drawing/text_drawing.h"

namespace {

// Folders are entered down to depth 16 below the opened one, which is depth 0; files at depth 16
// are still added, but folders at that depth are not opened.
constexpr int32_t kDeepestFolder = 16;

// State shared by every file of one open: the add settings, and the result of the latest add,
// which OpenIntoJukebox returns.
struct Walk {
  JukeboxAddSettings* settings;
  int16_t result;
};

// A file handed to the adder; false ends the walk.
bool AddOneFile(Walk* walk, const FSSpec& file) {
  // A file the iteration cannot be made for is passed over without touching the result, and the
  // walk goes on; any add that does not return noErr, userCanceledErr included, stops the walk.
  JukeboxFileIteration it;
  if (MakeJukeboxFileIteration(&file, walk->settings, &it) != noErr) return true;
  it.tryUntypedFiles = true;
  AddJukeboxFile(&it);
  walk->result = it.result;
  return it.result == noErr;
}

// The folder's items in name order, folders walked into (down to a bound).
bool WalkFolder(Walk* walk, int16_t vRefNum, int32_t dirID, int32_t depth) {
  // Items are fetched by index from 1 until the catalog call fails, which is how the folder's end
  // is found, so that failure still counts as a finished folder; a false from a nested folder
  // returns through every level above it.
  for (int16_t index = 1;; ++index) {
    Str255 name = {0};
    CInfoPBRec pb;
    pb.ioNamePtr = name;
    pb.ioVRefNum = vRefNum;
    pb.ioDirID = dirID;
    pb.ioFDirIndex = index;
    if (PBGetCatInfoSync(&pb) != noErr) return true;
    if (name[0] > 0 && name[1] == '.') continue;
    if (pb.ioFlAttrib & kioFlAttribDirMask) {
      if (depth < kDeepestFolder && !WalkFolder(walk, vRefNum, pb.ioDirID, depth + 1)) return false;
      continue;
    }
    FSSpec file;
    if (FSMakeFSSpec(vRefNum, dirID, name, &file) != noErr) continue;
    if (!AddOneFile(walk, file)) return false;
  }
}

// The folder id of a folder's specification; 0 for a file.
int32_t FolderIdOf(const FSSpec& item) {
  // With ioFDirIndex 0 the item is looked up by its name in its parent folder; a failed lookup
  // counts as a file, so OpenIntoJukebox tries to add the item on its own.
  CInfoPBRec pb;
  Str255 name;
  std::memcpy(name, item.name, size_t(item.name[0]) + 1);
  pb.ioNamePtr = name;
  pb.ioVRefNum = item.vRefNum;
  pb.ioDirID = item.parID;
  pb.ioFDirIndex = 0;
  if (PBGetCatInfoSync(&pb) != noErr) return 0;
  return (pb.ioFlAttrib & kioFlAttribDirMask) ? pb.ioDirID : 0;
}

// Case-blind substring test of two Pascal strings: only the field is uppercased here, so the word
// must arrive uppercased, as TokenizeSearchWords makes it. An empty word matches anything, and a
// word longer than the field matches nothing; "Blue Train" holds "TRA" at start 6.
bool HoldsWord(const unsigned char* field, const unsigned char* word) {
  if (word[0] == 0) return true;
  for (int start = 1; start + word[0] - 1 <= field[0]; ++start) {
    bool match = true;
    for (int i = 0; i < word[0] && match; ++i) match = std::toupper(field[start + i]) == word[1 + i];
    if (match) return true;
  }
  return false;
}

}  // namespace

// The players are closed before the list they play from is disposed; the scroll, row count and
// current row are then reset so the redraw shows an empty list.
void ClearJukeboxList() {
  CloseJukeboxPlayers(kJukeboxBothSlots);
  DisposeJukeboxList();
  SetJukeboxItemValue(kJukeboxScrollBarItem, 0);
  SetJukeboxRowCount(0);
  SetJukeboxCurrentRow(-1);
  DrawJukeboxList();
}

// The newest modification date among all entries, 0 for an empty list; the preset pop-up's fifth
// choice passes it as sinceDate.
uint32_t MaxJukeboxModified() {
  uint32_t newest = 0;
  for (int32_t entry = 0; entry < gJukeboxEntryCount; ++entry)
    if (JukeboxEntryView e = JukeboxEntryAt(entry); e && e.Modified() > newest) newest = e.Modified();
  return newest;
}

// The 64-bit sinceDate goes into the settings as its high and low 32-bit halves. Columns are
// autosized and a row selected only when the add ended with noErr or a cancel; the count, time and
// list are redrawn and the item remembered whatever the result.
OSErr OpenIntoJukebox(const FSSpec* item, bool clear, int32_t insertRow, uint64_t sinceDate) {
  if (!item) return paramErr;
  if (clear) ClearJukeboxList();
  JukeboxAddSettings settings;
  InitJukeboxAddSettings(&settings, 0, insertRow, uint32_t(sinceDate >> 32), uint32_t(sinceDate));
  Walk walk{&settings, noErr};
  int32_t folder = FolderIdOf(*item);
  if (folder != 0) WalkFolder(&walk, item->vRefNum, folder, 0);
  else AddOneFile(&walk, *item);
  if (walk.result == noErr || walk.result == userCanceledErr) {
    AutosizeJukeboxColumns(0);
    SelectJukeboxEntryRow(gJukeboxCurrentRow >= 0 ? gJukeboxCurrentRow : 0, false, false, nullptr);
  }
  UpdateJukeboxScrollBar(gJukeboxCurrentRow, gJukeboxRowCount);
  RefreshJukeboxTimeDisplay();
  DrawJukeboxList();
  RememberJukeboxFile(item);
  return walk.result;
}

// The handle holds a 2-byte big-endian count followed by the words as Pascal strings; appending
// "JAZZ" to an empty one grows it from 2 to 7 bytes and sets the count to 1. If it cannot grow,
// false comes back and the count stays as it was.
bool AppendSearchWord(Handle words, ConstStr255Param word) {
  if (!words || GetHandleSize(words) < 2) return false;
  Size at = GetHandleSize(words);
  SetHandleSize(words, at + 1 + word[0]);
  if (MemError() != noErr || GetHandleSize(words) != at + 1 + word[0]) return false;
  std::memcpy(*words + at, word, size_t(word[0]) + 1);
  int32_t count = ((uint8_t((*words)[0]) << 8) | uint8_t((*words)[1])) + 1;
  (*words)[0] = char(count >> 8);
  (*words)[1] = char(count & 0xFF);
  return true;
}

// Splits at spaces and uppercases, so " rock  jazz " gives ROCK and JAZZ; trailing spaces end the
// loop with an empty word. Empty text gives a count of 0; null comes back only when the first
// handle cannot be made.
Handle TokenizeSearchWords(ConstStr255Param text) {
  Handle words = NewHandleClear(2);
  if (!words) return words;
  int i = 1;
  while (i <= text[0]) {
    while (i <= text[0] && text[i] == ' ') ++i;
    unsigned char word[256] = {0};
    while (i <= text[0] && text[i] != ' ') word[++word[0]] = uint8_t(std::toupper(text[i++]));
    if (word[0] == 0 || !AppendSearchWord(words, word)) break;
  }
  return words;
}

// An entry stays shown only when every word is found in its title, artist or album; with no words,
// every entry is shown.
void ApplyJukeboxSearch() {
  Str255 text;
  GetJukeboxItemText(kJukeboxSearchItem, text);
  Handle words = TokenizeSearchWords(text);
  if (!words) return;
  int16_t count = int16_t((uint8_t((*words)[0]) << 8) | uint8_t((*words)[1]));
  for (int32_t entry = 0; entry < gJukeboxEntryCount; ++entry) {
    JukeboxEntryView e = JukeboxEntryAt(entry);
    bool shown = true;
    const unsigned char* word = reinterpret_cast<const unsigned char*>(*words) + 2;
    for (int16_t w = 0; w < count && shown; ++w, word += word[0] + 1)
      shown = HoldsWord(e.Title(), word) || HoldsWord(e.Artist(), word) || HoldsWord(e.Album(), word);
    e.SetFlags(uint8_t(shown ? e.Flags() & ~kJukeboxHidden : e.Flags() | kJukeboxHidden));
  }
  DisposeHandle(words);
  // The current row's entry is taken before the hidden flags change the row numbering, and mapped
  // back to a row afterwards.
  int32_t entryOfCurrent = gJukeboxCurrentRow >= 0 ? GetJukeboxRowEntry(gJukeboxCurrentRow) : -1;
  gJukeboxRowCount = CountShownJukeboxEntries();
  // The rows keep the order they had (a sort, a shuffle, rows moved by hand); only a list
  // without a saved order is ordered anew.
  if (RestoreJukeboxOrder(gJukeboxRowCount) != 0) ReorderJukeboxList();
  SetJukeboxCurrentRow(entryOfCurrent >= 0 ? FindJukeboxRow(entryOfCurrent) : -1);
  SetJukeboxItemValue(kJukeboxScrollBarItem, 0);
  UpdateJukeboxScrollBar(gJukeboxCurrentRow, gJukeboxRowCount);
  DrawJukeboxList();
  RefreshJukeboxTimeDisplay();
}
