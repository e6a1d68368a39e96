/*
 * Keeps, in a block hung off the clipboard's header record, an alias for each file that copied
 * audio regions name, and uses those aliases to point pasted regions at the destination song's
 * entries. CopyRegionTable fills the block through KeepFile while it walks a copied region table.
 * DuplicateClipboardFiles and DisposeClipboardFiles give each header copy aliases of its own.
 * ReferencePastedRegionFiles compares kept and local aliases and registers each differing file
 * once per paste.
 */
#include "editing/clipboard/clipboard_files.h"

#include <cstring>

#include "audio/regions/region_media_hooks.h"
#include "audio/regions/region_placement.h"
#include "editing/clipboard/clipboard_movie_marks.h"
#include "platform/files/aliases.h"
#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "song/documents/media_references.h"
#include "song/instruments/plugin_records.h"
#include "song/model/clipboard_record.h"
#include "song/model/audio_region.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/model/utility_track_access.h"

namespace {

// An entry is 8 bytes: u16 source index at 0, two zero bytes, then the u32 alias handle at 4.
// Entries are counted as the block's size over 8, so the block changes only by whole entries.
constexpr int32_t kKeptFileSize = 8;
constexpr int32_t kKeptAliasAt = 4;

// The cell of the block in a whole header record, or null.
uint8_t* FilesCell(Handle record) {
  if (!record || !IsValidHandle(record) || GetHandleSize(record) < kClipboardRecordSize) return nullptr;
  return reinterpret_cast<uint8_t*>(HandleData(record)) + kClipboardFiles;
}

Handle FilesOf(Handle record) {
  const uint8_t* cell = FilesCell(record);
  Handle files = cell ? Handle(ReadU32BE(cell)) : Handle();
  return files && IsValidHandle(files) ? files : Handle();
}

int32_t CountKeptFiles(Handle files) { return files ? GetHandleSize(files) / kKeptFileSize : 0; }

Handle KeptAliasAt(Handle files, int32_t k) {
  return Handle(ReadU32BE(reinterpret_cast<const uint8_t*>(HandleData(files)) + k * kKeptFileSize + kKeptAliasAt));
}

// The alias of the current song's table entry at index, or 0 (no entry, or a free one).
Handle EntryAlias(uint16_t index) {
  const uint8_t* entry = GetReferencedFileEntry(index);
  Handle alias = entry ? Handle(ReadU32BE(entry + kRefAlias)) : Handle();
  return alias && IsValidHandle(alias) ? alias : Handle();
}

bool SameAliasRecord(Handle a, Handle b) {
  if (!a || !b) return false;
  Size size = GetHandleSize(a);
  return size == GetHandleSize(b) && std::memcmp(HandleData(a), HandleData(b), size_t(size)) == 0;
}

// Creates the block on first use and writes its handle into gClipboard's cell, so callers must
// have checked that the cell exists. The entry holds the clipboard's own copy of alias, which is
// freed again if appending fails. A block just created stays in the cell, empty.
OSErr KeepFile(uint16_t index, Handle alias) {
  Handle files = FilesOf(gClipboard);
  if (!files) {
    if (!(files = NewHandle(0))) return memFullErr;
    WriteU32BE(FilesCell(gClipboard), files.id);
  }
  Handle copy = alias;
  if (HandToHand(&copy) != noErr) return memFullErr;
  uint8_t kept[kKeptFileSize] = {};
  WriteU16BE(kept, index);
  WriteU32BE(kept + kKeptAliasAt, copy.id);
  OSErr err = PtrAndHand(kept, files, kKeptFileSize);
  if (err != noErr) DisposeHandle(copy);
  return err;
}

// One registration per file of a paste: the copy's index and the entry it got here.
struct PastedFile {
  uint16_t from = 0;
  uint16_t to = 0;
  OSErr err = noErr;
};

OSErr RegisterKeptFile(Handle alias, uint16_t* index) {
  FSSpec file{};
  Boolean changed = false;
  Handle kept = alias;
  OSErr err = HandToHand(&kept);  // resolving may update the record: the clipboard's stays
  if (err != noErr) return err;
  err = ResolveAlias(nullptr, kept, &file, &changed);
  DisposeHandle(kept);
  return err == noErr ? RegisterPastedRegionFile(&file, index, 0) : err;
}

// The entry of the copy's file index here: registered once per paste, the answer kept.
OSErr PastedFileIndex(uint16_t from, Handle alias, PastedFile* done, int32_t* count, int32_t limit, uint16_t* to) {
  // The stored error is returned as well, so a file that failed to register is not tried again for
  // later regions naming the same source index.
  for (int32_t k = 0; k < *count; ++k) {
    if (done[k].from != from) continue;
    *to = done[k].to;
    return done[k].err;
  }
  OSErr err = RegisterKeptFile(alias, to);
  // Once limit answers are stored, new ones are not recorded, and such an index is registered
  // again for each region that names it.
  if (*count < limit) done[(*count)++] = PastedFile{from, *to, err};
  return err;
}

// The copy's record holds no bytes in memory: the block it names is its source's.
void DropMemoryBlock(uint8_t* region) {
  WriteU16BE(region + kRegionFlagsAt, uint16_t(RegionFlags(region) & ~kRegionFlagInMemory));
  WriteU32BE(region + kRegionMemoryBlockAt, 0);
}

}  // namespace

Handle GetClipboardFileAlias(uint16_t index) {
  Handle files = FilesOf(gClipboard);
  for (int32_t k = 0, n = CountKeptFiles(files); k < n; ++k) {
    if (ReadU16BE(reinterpret_cast<const uint8_t*>(HandleData(files)) + k * kKeptFileSize) == index)
      return KeptAliasAt(files, k);
  }
  return Handle();
}

OSErr CopyRegionTable(Handle trackAudio) {
  if (!trackAudio || !IsValidHandle(trackAudio) || GetHandleSize(trackAudio) < kPluginRecordBytes) return noErr;
  Handle list = TrackAudioRegionList(trackAudio);
  if (!list || !IsValidHandle(list)) return noErr;
  const bool keepsFiles = FilesCell(gClipboard) != nullptr;
  for (int32_t i = 0, n = CountAudioRegions(list); i < n; ++i) {
    // Every record loses its memory block, silent ones included. Without a header cell (keepsFiles
    // false), entries are still marked but no alias is kept.
    DropMemoryBlock(RegionRecord(list, i));
    const uint8_t* region = RegionRecord(list, i);
    uint16_t index = ReadU16BE(region + kRegionFileIndexAt);
    if (IsSilentRegion(region)) continue;
    MarkMovieRefUsed(index);
    if (!keepsFiles || GetClipboardFileAlias(index)) continue;
    Handle alias = EntryAlias(index);
    // An index whose local entry has no alias keeps nothing. The first failed copy ends the walk
    // with memFullErr, and the aliases kept before it stay in the block.
    if (alias && KeepFile(index, alias) != noErr) return memFullErr;
  }
  return noErr;
}

OSErr DuplicateClipboardFiles(Handle record, Handle copy) {
  uint8_t* cell = FilesCell(copy);
  if (!cell) return noErr;
  // The copy may be a byte copy of record, with its cell still naming record's block. Clearing it
  // first keeps any failure from leaving both records owning one block.
  WriteU32BE(cell, 0);
  Handle files = FilesOf(record);
  if (!files) return noErr;
  Handle twin = files;
  if (HandToHand(&twin) != noErr) return memFullErr;
  int32_t n = CountKeptFiles(twin), made = 0;
  for (; made < n; ++made) {
    Handle alias = KeptAliasAt(twin, made);
    if (HandToHand(&alias) != noErr) break;
    WriteU32BE(reinterpret_cast<uint8_t*>(HandleData(twin)) + made * kKeptFileSize + kKeptAliasAt, alias.id);
  }
  if (made < n) {
    SetHandleSize(twin, Size(made) * kKeptFileSize);  // the rest still names the record's aliases
    WriteU32BE(FilesCell(copy), twin.id);
    // Frees only the aliases copied so far and the truncated twin, and clears the copy's cell.
    // Record's block and aliases are untouched.
    DisposeClipboardFiles(copy);
    return memFullErr;
  }
  WriteU32BE(FilesCell(copy), twin.id);
  return noErr;
}

void DisposeClipboardFiles(Handle record) {
  Handle files = FilesOf(record);
  for (int32_t k = 0, n = CountKeptFiles(files); k < n; ++k) {
    Handle alias = KeptAliasAt(files, k);
    if (alias && IsValidHandle(alias)) DisposeHandle(alias);
  }
  if (files) DisposeHandle(files);
  if (uint8_t* cell = FilesCell(record)) WriteU32BE(cell, 0);
}

void ReferencePastedRegionFiles(Handle list, int32_t first, int32_t end) {
  constexpr int32_t kFilesPerPaste = 64;
  PastedFile done[kFilesPerPaste];
  int32_t count = 0;
  for (int32_t i = first; i < end && i < CountAudioRegions(list); ++i) {
    const uint8_t* region = RegionRecord(list, i);
    uint16_t from = ReadU16BE(region + kRegionFileIndexAt);
    if (IsSilentRegion(region)) continue;
    Handle kept = GetClipboardFileAlias(from), here = EntryAlias(from);
    if (kept ? SameAliasRecord(kept, here) : !here) continue;  // the same file, or none on both sides
    uint16_t to = 0;
    // Reached when the aliases differ or only the local entry has one. A missing kept alias gives
    // fnfErr, so the record is marked missing. Example: index 3 keeps alias A while local entry 3
    // holds B; A's file is registered, say as entry 7, and the record's index becomes 7 with the
    // copy flag set.
    OSErr err = kept ? PastedFileIndex(from, kept, done, &count, kFilesPerPaste, &to) : fnfErr;
    uint8_t* pasted = RegionRecord(list, i);
    // The file is the other song's (or none here): this copy never deletes or releases one.
    uint16_t flags = uint16_t(RegionFlags(pasted) | kRegionFlagCopy);
    if (err == noErr) WriteU16BE(pasted + kRegionFileIndexAt, to);
    else flags |= kRegionFlagMissing;
    WriteU16BE(pasted + kRegionFlagsAt, flags);
  }
}

void ReferencePastedTrackFiles() {
  for (int32_t cell : {kTrackRegionList, kTrackRegionList2}) {
    // Each of the current track's two region-list cells is read. No current track, an invalid
    // record, or one shorter than a plug-in record is passed over.
    Handle record = HasValidCurrentTrack() ? Handle(ReadU32BE(gCurrentTrack + cell)) : Handle();
    if (!record || !IsValidHandle(record) || GetHandleSize(record) < kPluginRecordBytes) continue;
    Handle list = TrackAudioRegionList(record);
    if (list && IsValidHandle(list)) ReferencePastedRegionFiles(list, 0, CountAudioRegions(list));
  }
}
