/*
 * Reads and writes the jukebox settings file. A read loads the whole file into memory within a
 * size cap and parses the fixed record. A Cursor then walks the size-prefixed blocks after it,
 * checking each length against the bytes left. The list is widened to the current entry size, the
 * aliases are attached and the order is kept only if it is consistent. A write hands
 * WriteJukeboxSettingsBody to WriteNewFileQuietly, which emits the same layout from the live
 * gJukeboxList and gJukeboxOrder. On a failed read everything allocated is disposed, so callers
 * own handles only after a 0 result.
 */
#include "media/jukebox/jukebox_settings_file.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/file_access.h"
#include "media/jukebox/jukebox_entry.h"
#include "media/jukebox/jukebox_list.h"
#include "platform/files/forks.h"
#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "song/documents/new_file_writer.h"

namespace {

// These are caps on what a size in the file may claim: 64 MiB for the whole file and 64 KiB for
// one alias. A larger claim is reported as damage instead of being allocated.
constexpr uint32_t kLargestSettingsFile = 64u * 1024u * 1024u;
constexpr uint32_t kLargestAlias = 64u * 1024u;
constexpr int32_t kMostEntries = 32767;  // the order holds i16 indexes

constexpr int32_t kSortColumnAt = 12, kCurrentRowAt = 20, kWidthsAt = 24, kFlagsAt = 88, kColorsAt = 92;
constexpr int32_t kRowCountAt = 120, kSearchAt = 124, kFontNameAt = 380, kFontSizeAt = 636, kFontStyleAt = 638;
constexpr int32_t kListPresentAt = 640, kOrderPresentAt = 648;
// In version 4 and 5 records, the list and order presence words sit at these offsets instead of
// 640 and 648.
constexpr int32_t kOldListFlagAt = 8, kOldOrderFlagAt = 16;

// Reads the file whole, bounded.
OSErr ReadWholeFile(const FSSpec* file, std::vector<uint8_t>* bytes) {
  FSIORefNum ref = 0;
  if (OSErr err = FSpOpenDF(file, fsRdPerm, &ref); err != noErr) return err;
  SInt32 size = 0;
  OSErr err = GetEOF(ref, &size);
  // A negative end of file, or one past the cap, is damage, so resize is never asked for more than
  // 64 MiB.
  if (err == noErr && (size < 0 || uint32_t(size) > kLargestSettingsFile)) err = kJukeboxSettingsDamaged;
  if (err == noErr) {
    bytes->resize(size_t(size));
    SInt32 count = size;
    // An empty file skips FSRead, then fails parsing as shorter than 4 bytes.
    err = size > 0 ? FSRead(ref, &count, bytes->data()) : OSErr(noErr);
    // A short read is damage rather than a vector with zeroed bytes at its end.
    if (err == noErr && count != size) err = kJukeboxSettingsDamaged;
  }
  // The file is closed on every path once opened, errors included.
  FSClose(ref);
  return err;
}

// Starts at the record's length and moves past one block per successful Block call. A failed call
// leaves at where it was.
struct Cursor {
  const std::vector<uint8_t>& bytes;
  size_t at;
  // A size-prefixed block: its bytes and length, false when it does not fit in the file.
  bool Block(const uint8_t** data, uint32_t* length, uint32_t most) {
    if (at + 4 > bytes.size()) return false;
    uint32_t n = ReadU32BE(bytes.data() + at);
    // The subtraction cannot wrap because at + 4 <= size was checked first. For example, at 656 in
    // a 700-byte file, a block may hold at most 40 bytes.
    if (n > most || n > bytes.size() - at - 4) return false;
    *data = bytes.data() + at + 4;
    *length = n;
    at += 4 + size_t(n);
    return true;
  }
};

// Copies the length byte plus that many bytes, at most 256, which is the size of a Str255.
void CopyPString(unsigned char* to, const uint8_t* from) { std::memcpy(to, from, size_t(from[0]) + 1); }

// The list block as 298-byte entries (older 296-byte ones widened, the two new bytes 0), the
// alias fields cleared until their aliases are read.
Handle MakeList(const uint8_t* data, uint32_t length, int32_t entryBytes, int32_t* count) {
  *count = int32_t(length / uint32_t(entryBytes));
  // The handle is zeroed, so when 296-byte entries are copied into 298-byte slots the last two
  // bytes stay 0. For example, a 592-byte old block gives 2 entries.
  Handle list = NewHandleClear(Size(*count) * kJukeboxEntryBytes);
  if (!list && *count > 0) return list;
  for (int32_t i = 0; i < *count; ++i)
    std::memcpy(*list + Size(i) * kJukeboxEntryBytes, data + size_t(i) * size_t(entryBytes), size_t(entryBytes));
  return list;
}

void DisposeListAliases(Handle list, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    // Each alias is disposed only if it is a valid handle. The field is then cleared so a later
    // dispose finds nothing to free.
    JukeboxEntryView e(reinterpret_cast<uint8_t*>(*list) + Size(i) * kJukeboxEntryBytes);
    if (Handle alias = e.Alias(); alias && IsValidHandle(alias)) DisposeHandle(alias);
    e.SetAlias(Handle());
  }
}

// Each entry whose stored alias word (or its spare word) is not zero is followed by its alias.
OSErr ReadAliases(Cursor* cursor, Handle list, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    uint8_t* entry = reinterpret_cast<uint8_t*>(*list) + Size(i) * kJukeboxEntryBytes;
    // Only whether either word is non-zero matters; the stored value is never used as a handle.
    bool has = ReadU32BE(entry + kJukeboxAliasAt) != 0 || ReadU32BE(entry + kJukeboxSpareAt) != 0;
    // Both words are cleared before any return, so on failure DisposeListAliases sees only handles
    // made here and never the file's bytes.
    WriteU32BE(entry + kJukeboxAliasAt, 0);
    WriteU32BE(entry + kJukeboxSpareAt, 0);
    if (!has) continue;
    const uint8_t* data = nullptr;
    uint32_t length = 0;
    // Aliases follow in entry order, one block per flagged entry. A missing block is damage.
    if (!cursor->Block(&data, &length, kLargestAlias)) return kJukeboxSettingsDamaged;
    Handle alias = NewHandle(Size(length));
    if (!alias) return memFullErr;
    std::memcpy(*alias, data, length);
    JukeboxEntryView(reinterpret_cast<uint8_t*>(*list) + Size(i) * kJukeboxEntryBytes).SetAlias(alias);
  }
  return noErr;
}

// An order that names every entry once, the shown ones before the hidden ones; anything else
// is no order (the list's own order is built instead).
Handle MakeOrder(const uint8_t* data, uint32_t length, Handle list, int32_t count) {
  // Exactly two bytes per entry are required; 3 entries need 6 bytes.
  if (length != uint32_t(count) * 2) return Handle();
  std::vector<uint8_t> seen(size_t(count), 0);
  bool hiddenSeen = false;
  for (int32_t i = 0; i < count; ++i) {
    int32_t value = ReadI16BE(data + 2 * i);
    // A value out of range or repeated rejects the whole order.
    if (value < 0 || value >= count || seen[size_t(value)]) return Handle();
    seen[size_t(value)] = 1;
    bool hidden = (*list)[Size(value) * kJukeboxEntryBytes + kJukeboxFlagsAt] & kJukeboxHidden;
    // Once a hidden entry appears, a shown one after it rejects the order. With entry 1 hidden and
    // entries 0 and 2 shown, 0,1,2 is rejected and 0,2,1 is kept.
    if (!hidden && hiddenSeen) return Handle();
    hiddenSeen = hiddenSeen || hidden;
  }
  // The order is copied because data points into the vector, which is freed when the read returns.
  Handle order = NewHandle(Size(length));
  if (order) std::memcpy(*order, data, length);
  return order;
}

OSErr ReadBlocks(Cursor* cursor, int32_t entryBytes, JukeboxSettingsContent* c) {
  if (c->record.listPresent) {
    const uint8_t* data = nullptr;
    uint32_t length = 0;
    // The list may hold at most kMostEntries entries and must be whole entries; a remainder is
    // damage.
    if (!cursor->Block(&data, &length, uint32_t(kMostEntries) * uint32_t(entryBytes)) || length % uint32_t(entryBytes))
      return kJukeboxSettingsDamaged;
    c->list = MakeList(data, length, entryBytes, &c->entryCount);
    if (!c->list) return memFullErr;
    if (OSErr err = ReadAliases(cursor, c->list, c->entryCount); err != noErr) return err;
  }
  // An order block is read only alongside a list. A rejected order leaves c->order null without an
  // error.
  if (c->record.orderPresent && c->list) {
    const uint8_t* data = nullptr;
    uint32_t length = 0;
    if (!cursor->Block(&data, &length, uint32_t(kMostEntries) * 2)) return kJukeboxSettingsDamaged;
    c->order = MakeOrder(data, length, c->list, c->entryCount);
  }
  return noErr;
}

// Carries the record through the void* argument of the writer callback.
struct WriteArgs {
  const JukeboxSettingsRecord* record;
};

// The writer of WriteNewFile: the record, the list block, the aliases and the order.
OSErr WriteJukeboxSettingsBody(void* arg) {
  const JukeboxSettingsRecord& r = *static_cast<WriteArgs*>(arg)->record;
  uint8_t bytes[kJukeboxSettingsRecordBytes];
  BuildJukeboxSettingsRecord(r, bytes);
  WriteBlock(bytes, kJukeboxSettingsRecordBytes);
  // The list, its count and the order come from the live jukebox globals, not from the record.
  if (r.listPresent && gJukeboxList) {
    int32_t count = gJukeboxEntryCount;
    // A copy is edited so the live entries keep their alias handles.
    std::vector<uint8_t> list(size_t(count) * kJukeboxEntryBytes);
    std::memcpy(list.data(), *gJukeboxList, list.size());
    // The alias word says only whether an alias follows.
    for (int32_t i = 0; i < count; ++i) {
      uint8_t* e = list.data() + size_t(i) * kJukeboxEntryBytes;
      // The handle value means nothing in a file, so the word is written as 1 or 0; a reader tests
      // it only for non-zero.
      WriteU32BE(e + kJukeboxAliasAt, JukeboxEntryAt(i).Alias() ? 1u : 0u);
      WriteU32BE(e + kJukeboxSpareAt, 0);
    }
    uint8_t size[4];
    WriteU32BE(size, uint32_t(list.size()));
    WriteBlock(size, 4);
    WriteBlock(list.data(), uint32_t(list.size()));
    // Aliases are written in entry order, the same order ReadAliases expects them.
    for (int32_t i = 0; i < count; ++i)
      if (Handle alias = JukeboxEntryAt(i).Alias()) WriteHandleWithSize(alias);
  }
  if (r.orderPresent && gJukeboxOrder) WriteHandleWithSize(gJukeboxOrder);
  return GetLastFileError();
}

}  // namespace

void BuildJukeboxSettingsRecord(const JukeboxSettingsRecord& r, uint8_t* b) {
  // Zeroing first leaves every reserved word 0.
  std::memset(b, 0, kJukeboxSettingsRecordBytes);
  WriteU32BE(b, uint32_t(kJukeboxSettingsVersion));
  WriteU32BE(b + 4, 1);
  WriteU32BE(b + kSortColumnAt, uint32_t(r.sortColumn));
  WriteU32BE(b + kCurrentRowAt, uint32_t(r.currentRow));
  for (int32_t i = 0; i < 12; ++i) WriteU32BE(b + kWidthsAt + 4 * i, uint32_t(r.columnWidths[i]));
  WriteU16BE(b + kFlagsAt, r.displayFlags);
  for (int32_t i = 0; i < 4; ++i) WriteU32BE(b + kColorsAt + 4 * i, r.colors[i]);
  WriteU32BE(b + kRowCountAt, uint32_t(r.rowCount));
  CopyPString(b + kSearchAt, r.searchText);
  CopyPString(b + kFontNameAt, r.fontName);
  WriteU16BE(b + kFontSizeAt, uint16_t(r.fontSize));
  WriteU16BE(b + kFontStyleAt, uint16_t(r.fontStyle));
  WriteU32BE(b + kListPresentAt, r.listPresent ? 1u : 0u);
  WriteU32BE(b + kOrderPresentAt, r.orderPresent ? 1u : 0u);
}

OSErr ParseJukeboxSettingsRecord(const uint8_t* b, uint32_t size, JukeboxSettingsRecord* r, uint32_t* recordBytes) {
  *r = JukeboxSettingsRecord();
  if (size < 4) return kJukeboxSettingsDamaged;
  int32_t version = int32_t(ReadU32BE(b));
  // The version is checked before the length, so an unknown version gives paramErr even when the
  // file is short.
  if (version < 3 || version > kJukeboxSettingsVersion) return paramErr;
  r->version = version;
  // Version 3 needs 380 bytes, versions 4 and 5 need 640 and version 6 needs 656.
  uint32_t needed = version == 3 ? 380u : version < 6 ? uint32_t(kJukeboxOldRecordBytes) : uint32_t(kJukeboxSettingsRecordBytes);
  if (size < needed) return kJukeboxSettingsDamaged;
  *recordBytes = needed;
  // Everything except version is left at its default.
  if (version == 3) return noErr;  // nothing of it is taken
  r->sortColumn = int32_t(ReadU32BE(b + kSortColumnAt));
  r->currentRow = int32_t(ReadU32BE(b + kCurrentRowAt));
  for (int32_t i = 0; i < 12; ++i) r->columnWidths[i] = int32_t(ReadU32BE(b + kWidthsAt + 4 * i));
  r->displayFlags = ReadU16BE(b + kFlagsAt);
  // Version 4 records leave the colours at 0.
  if (version >= 5)
    for (int32_t i = 0; i < 4; ++i) r->colors[i] = ReadU32BE(b + kColorsAt + 4 * i);
  r->rowCount = int32_t(ReadU32BE(b + kRowCountAt));
  CopyPString(r->searchText, b + kSearchAt);
  CopyPString(r->fontName, b + kFontNameAt);
  r->fontSize = ReadI16BE(b + kFontSizeAt);
  r->fontStyle = ReadI16BE(b + kFontStyleAt);
  if (version < 6) {
    r->listPresent = ReadU32BE(b + kOldListFlagAt) != 0;
    r->orderPresent = ReadU32BE(b + kOldOrderFlagAt) != 0;
  } else {
    // The presence flag is set when either word of the pair is non-zero.
    r->listPresent = (ReadU32BE(b + kListPresentAt) | ReadU32BE(b + kListPresentAt + 4)) != 0;
    r->orderPresent = (ReadU32BE(b + kOrderPresentAt) | ReadU32BE(b + kOrderPresentAt + 4)) != 0;
  }
  return noErr;
}

OSErr ReadJukeboxSettingsFile(const FSSpec* file, JukeboxSettingsContent* c) {
  *c = JukeboxSettingsContent();
  std::vector<uint8_t> bytes;
  if (OSErr err = ReadWholeFile(file, &bytes); err != noErr) return err;
  uint32_t recordBytes = 0;
  if (OSErr err = ParseJukeboxSettingsRecord(bytes.data(), uint32_t(bytes.size()), &c->record, &recordBytes);
      err != noErr)
    return err;
  // No blocks are read for version 3, so list and order stay null.
  if (c->record.version == 3) return noErr;
  Cursor cursor{bytes, recordBytes};
  // Before version 6, entries are 296 bytes and are widened by MakeList.
  OSErr err = ReadBlocks(&cursor, c->record.version < 6 ? kJukeboxOldEntryBytes : kJukeboxEntryBytes, c);
  // On error the partial content is freed, so the caller gets no handles.
  if (err != noErr) DisposeJukeboxSettingsContent(c);
  return err;
}

OSErr WriteJukeboxSettingsFile(const FSSpec* file, const JukeboxSettingsRecord& record) {
  WriteArgs args{&record};
  return WriteNewFileQuietly(file, kJukeboxPresetType, WriteJukeboxSettingsBody, &args);
}

void DisposeJukeboxSettingsContent(JukeboxSettingsContent* c) {
  if (c->list) {
    DisposeListAliases(c->list, c->entryCount);
    DisposeHandle(c->list);
  }
  if (c->order) DisposeHandle(c->order);
  // Nulling the handles and zeroing the count makes a second call do nothing.
  c->list = Handle();
  c->order = Handle();
  c->entryCount = 0;
}
