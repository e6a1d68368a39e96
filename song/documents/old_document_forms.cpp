/*
 * Brings tables stored by older file versions into today's form. Version tests tell which header
 * pieces and records a file holds. The Widen functions grow each old entry to today's size in
 * place and move words to their new offsets. Each of them does nothing for a null table or a
 * version new enough, and returns memFullErr when the resize fails.
 */
#include "song/documents/old_document_forms.h"

#include <cstring>
#include <vector>

#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "base/memory_reserve.h"
#include "song/documents/document_file.h"
#include "song/model/audio_region.h"

namespace {

constexpr uint16_t kPieceAfter[5] = {0, 545, 832, 1551, 1616};
constexpr uint16_t kLastFixedSlotCount = 1540;
// The header offset where each slot's presence word stood in old files, indexed by slot.
constexpr int32_t kOldPresenceWords[kDocumentSlotCount] = {4, 14, 20, 24, 28, 32, 106, 110, 114, 120, 124, 132};
constexpr uint16_t kLastNotepadWithoutTrailer = 1375;

constexpr int32_t kOldDeviceEntry = 64;
constexpr int32_t kDeviceEntry = 80;
constexpr uint16_t kLast32ByteFileEntry = 1608;
constexpr int32_t kOldFileEntry = 32;
constexpr int32_t kFileEntry = 64;
constexpr uint16_t kLast128ByteInstrument = 1120;
constexpr int32_t kOldInstrument = 128;
constexpr int32_t kInstrument = 256;
constexpr uint16_t kLastWithoutPluginRecords = 1135;
constexpr uint16_t kLast64ByteRegion = 1567;

// Zeroing the old place leaves no stale copy of the word at its former offset.
void MoveWord(uint8_t* p, int32_t from, int32_t to) {
  WriteU32BE(p + to, ReadU32BE(p + from));
  WriteU32BE(p + from, 0);
}

// Gives each of the whole old entries of a table its own place of newSize bytes (the entry
// copied to its front, the rest zeroed); bytes behind the last whole entry are dropped.
OSErr SpreadEntries(Handle table, int32_t oldSize, int32_t newSize) {
  // Copied out first, because resizing and zeroing the handle would overwrite the old entries. For
  // example, 3 entries of 32 bytes become 192 bytes, with entry i at i*64.
  Size n = GetHandleSize(table) / oldSize;
  std::vector<uint8_t> old(HandleData(table), HandleData(table) + n * oldSize);
  if (SetHandleSizeWithReserve(table, n * newSize) != noErr) return memFullErr;
  uint8_t* p = reinterpret_cast<uint8_t*>(HandleData(table));
  std::memset(p, 0, size_t(n * newSize));
  for (Size i = 0; i < n; ++i) std::memcpy(p + i * newSize, old.data() + i * oldSize, size_t(oldSize));
  return noErr;
}

// The word at +8 is kept at +64 only for 64-byte regions. In every region, +36, +52, +56 and +8 go
// to +136, +144, +152 and +132, and +128 is zeroed after that.
void MoveRegionFields(uint8_t* region, int32_t oldSize) {
  if (oldSize == 64) WriteU32BE(region + 64, ReadU32BE(region + 8));
  WriteU32BE(region + 136, ReadU32BE(region + 36));
  WriteU32BE(region + 144, ReadU32BE(region + 52));
  WriteU32BE(region + 152, ReadU32BE(region + 56));
  WriteU32BE(region + 132, ReadU32BE(region + 8));
  for (int32_t at : {36, 52, 56, 128}) WriteU32BE(region + at, 0);
}

}  // namespace

// Pieces at or below 0 are in every file. Pieces 1 to 4 are stored only past their kPieceAfter
// version, so piece 2 appears from 833 on. Pieces from 5 up are never stored.
bool IsHeaderPieceStored(int32_t piece, uint16_t version) {
  return piece <= 0 || (piece < 5 && version > kPieceAfter[piece]);
}

int32_t DocumentSlotCountFor(uint16_t version, uint16_t stored) {
  // Versions up to 1540 have the fixed song slot count. Later versions use the stored count,
  // unless it is below that count.
  if (version <= kLastFixedSlotCount || stored < kDocumentSongSlots) return kDocumentSongSlots;
  return stored;
}

void MoveOldSlotPresenceWords(uint8_t* header) {
  for (int32_t k = 0; k < kDocumentSlotCount; ++k) {
    uint8_t* cell = DocumentSlotCell(header, k);
    std::memset(cell, 0, kHandleSlotSize);
    MoveWord(header, kOldPresenceWords[k], int32_t(cell - header));
  }
}

bool HasNotepadTrailer(uint16_t version) { return version > kLastNotepadWithoutTrailer; }

OSErr WidenOldDeviceTable(Handle table, uint16_t version) {
  if (!table || version >= kOldestSongFileVersion) return noErr;
  return SpreadEntries(table, kOldDeviceEntry, kDeviceEntry);
}

OSErr WidenOldReferencedFiles(Handle table, uint16_t version) {
  if (!table || version >= kOldestSongFileVersion) return noErr;
  // Files up to 1608 kept 32-byte entries, which are first spread to 64 bytes. Then +4 moves to
  // the alias cell at +40 and +16 to +48.
  if (version <= kLast32ByteFileEntry && SpreadEntries(table, kOldFileEntry, kFileEntry) != noErr)
    return memFullErr;
  uint8_t* p = reinterpret_cast<uint8_t*>(HandleData(table));
  for (Size at = 0; at + kFileEntry <= GetHandleSize(table); at += kFileEntry) {
    MoveWord(p + at, 4, 40);
    MoveWord(p + at, 16, 48);
  }
  return noErr;
}

OSErr WidenOldInstrumentTable(Handle table, uint16_t version) {
  if (!table || version > kLast128ByteInstrument) return noErr;
  return SpreadEntries(table, kOldInstrument, kInstrument);
}

bool HasInstrumentPluginRecords(uint16_t version) { return version > kLastWithoutPluginRecords; }

OSErr WidenOldRegionList(Handle list, uint16_t version) {
  if (!list || version >= kOldestSongFileVersion) return noErr;
  // Regions of files up to 1567 were 64 bytes and later ones 128. The handle then holds exactly n
  // regions of kRegionSize.
  int32_t oldSize = version <= kLast64ByteRegion ? 64 : 128;
  if (SpreadEntries(list, oldSize, kRegionSize) != noErr) return memFullErr;
  uint8_t* p = reinterpret_cast<uint8_t*>(HandleData(list));
  for (Size at = 0; at < GetHandleSize(list); at += kRegionSize) MoveRegionFields(p + at, oldSize);
  return noErr;
}
