/*
 * Keeps what the program learned about each plug-in between runs, as a file in the Preferences
 * folder. OpenPluginInfoFile reads the data fork first, either as format 2 length-prefixed records
 * or as format 1 fixed 128-byte records. When that fork is empty, missing or damaged, it falls
 * back to the resource-fork forms and at once writes them out as format 2. Every form is expanded
 * into one handle of back-to-back kPluginRecordSize records. Lookups and stores work on that
 * handle, and WritePluginInfoFile turns it back into format 2 bytes. The file specification and
 * the left-unwritten flag are shared file-scope state, and ForgetPluginInfoFileSpec resets both.
 */
#include "plugins/library/plugin_info_file.h"

#include <cstring>
#include <string>
#include <vector>

#include "platform/files/catalog.h"
#include "platform/files/file_locations.h"
#include "platform/files/files.h"
#include "platform/files/host_files.h"
#include "platform/files/folders.h"
#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "platform/resources/resources.h"
#include "platform/text/pascal_strings.h"
#include "platform/text/text_case.h"
#include "plugins/library/plugin_discovery.h"
#include "base/bmid_resources.h"
#include "base/error_report.h"
#include "base/file_access.h"
#include "base/preferences_file.h"
#include "base/resource_files.h"

namespace {

const unsigned char kInfoFileName[] = "\027RuvokTechHostPluginInfo";
constexpr uint32_t kInfoFileFormat = 2;
constexpr uint32_t kClassicFileFormat = 1;
// The header is a u32 format followed by a u32 byte count of the records.
constexpr int32_t kInfoHeaderBytes = 8;
constexpr int32_t kInfoFileSetAsideMessage = 89;

// Filled on the first successful GetPluginInfoFileSpec and reused for the rest of the run.
FSSpec gPluginInfoFileSpec;
bool gHaveInfoFileSpec = false;
// A file this version cannot read that could not be set aside: it is left as it is, and this
// run's answers are not written over it.
bool gInfoFileLeftUnwritten = false;

// 128-byte records as in-memory records (the rest of each zeroed); nil when memory is short.
Handle ExpandClassicRecords(const char* bytes, int32_t n) {
  // The handle is cleared, so every format-2 field starts at zero. A zero identity length makes
  // FindRecordIndex match the record by name only. For n = 3 the handle holds 3 *
  // kPluginRecordSize bytes, and 128 bytes of input are copied to the start of each record.
  Handle block = NewHandleClear(Size(n * kPluginRecordSize));
  if (!block) return Handle();
  for (int32_t i = 0; i < n; ++i)
    std::memcpy(*block + i * kPluginRecordSize, bytes + i * kPluginCacheRecordSize, kPluginCacheRecordSize);
  return block;
}

// A stored length at or above kPluginIdentityBytes is read as kPluginIdentityBytes - 1, so a
// reader never runs past the identity area.
uint16_t IdentityLength(const uint8_t* record) {
  uint16_t n = ReadU16BE(record + kCacheIdentityLength);
  return n < kPluginIdentityBytes ? n : uint16_t(kPluginIdentityBytes - 1);
}

// Clamped in the same way to the code path area, leaving one byte of it unused.
uint16_t CodePathLength(const uint8_t* record) {
  uint16_t n = ReadU16BE(record + kCacheCodePathLength);
  return n < kPluginCodePathBytes ? n : uint16_t(kPluginCodePathBytes - 1);
}

// The own name is a Pascal string at kCacheOwnName; its length byte is clamped to one less than
// its room.
uint8_t OwnNameLength(const uint8_t* record) {
  uint8_t n = record[kCacheOwnName];
  return n < kPluginOwnNameBytes ? n : uint8_t(kPluginOwnNameBytes - 1);
}

// The records of format 2: false when a length does not fit (the file is damaged).
bool DecodeRecords(const uint8_t* bytes, uint32_t n, Handle* block) {
  std::vector<uint8_t> records;
  uint32_t at = 0;
  while (at < n) {
    // Every record starts with a 2-byte length, so a single trailing byte means the file is
    // damaged.
    if (n - at < 2) return false;
    uint32_t length = ReadU16BE(bytes + at);
    at += 2;
    // The length must cover at least the fixed part and must not run past the n bytes.
    if (length < kCacheIdentity || length > n - at) return false;
    const uint8_t* from = bytes + at;
    uint32_t identity = ReadU16BE(from + kCacheIdentityLength), code = ReadU16BE(from + kCacheCodePathLength);
    // Both lengths come from the record's fixed part and must leave one spare byte in their
    // in-memory areas, which matches the clamping of IdentityLength and CodePathLength.
    if (identity >= uint32_t(kPluginIdentityBytes) || code >= uint32_t(kPluginCodePathBytes)) return false;
    const uint32_t paths = uint32_t(kCacheIdentity) + identity + code;
    // After the code path: nothing (an earlier version's record), or the own name's length
    // byte and as many bytes.
    const uint32_t ownName = length > paths ? from[paths] : 0;
    // The length must equal paths exactly, or paths plus the own name's length byte and its bytes.
    // Example: fixed part 380, identity 20, code 30 gives paths 430. Then 430 is accepted with no
    // own name. 436 is accepted when from[430] is 5. 435 is rejected.
    if (length < paths || ownName >= uint32_t(kPluginOwnNameBytes) ||
        length != paths + (length > paths ? 1 + ownName : 0))
      return false;
    // The resize zero-fills the record. The fixed part and the identity are copied together; the
    // code path moves to kCacheCodePath; the own name, with its length byte, moves to
    // kCacheOwnName.
    size_t start = records.size();
    records.resize(start + kPluginRecordSize, 0);
    std::memcpy(records.data() + start, from, size_t(kCacheIdentity) + identity);
    std::memcpy(records.data() + start + kCacheCodePath, from + kCacheIdentity + identity, code);
    if (ownName > 0) std::memcpy(records.data() + start + kCacheOwnName, from + paths, 1 + ownName);
    at += length;
  }
  // A count of 0 leaves *block nil and is not counted as damage.
  if (records.empty()) return true;
  *block = NewHandle(Size(records.size()));
  // When memory is short, *block stays nil but the result is still true, so a lack of memory is
  // never mistaken for damage.
  if (*block) std::memcpy(**block, records.data(), records.size());
  return true;
}

// Reads the data-fork form. noErr with the block (nil when empty or out of memory), or an
// error; *absent when the fork does not hold a data-fork form; *damaged when its counts do
// not fit its size, or when it holds bytes of no form at all.
OSErr ReadDataForkForm(const FSSpec* location, Handle* block, bool* absent, bool* damaged) {
  *block = Handle();
  *absent = true;
  *damaged = false;
  int16_t ref = 0;
  // When the open fails, *absent is still true. OpenPluginInfoFile then falls back to the resource
  // forms, which create the file if it is missing.
  OSErr err = OpenDataFork(location, fsRdPerm, &ref);
  if (err != noErr) return err;
  int64_t size = 0;
  uint8_t header[kInfoHeaderBytes];
  uint32_t count = kInfoHeaderBytes;
  err = FetchForkSize(ref, &size);
  // The header is only read when the fork holds at least 8 bytes. Otherwise format stays 0.
  if (err == noErr && size >= kInfoHeaderBytes) err = ReadFork(ref, &count, header);
  uint32_t format = err == noErr && size >= kInfoHeaderBytes ? ReadU32BE(header) : 0;
  // A fork with 1 to 7 bytes gets format 0 and so counts as damaged. An empty fork stays absent
  // and leads to the resource forms.
  if (err == noErr && size > 0 && format != kInfoFileFormat && format != kClassicFileFormat) {
    // Bytes of no form this program reads (cut short, or written by a later version): kept
    // aside rather than written over by the records of the resource forms.
    *damaged = true;
  } else if (format == kInfoFileFormat || format == kClassicFileFormat) {
    *absent = false;
    uint32_t n = ReadU32BE(header + 4);
    // Example: a fork of 100 bytes that claims n = 200 is damaged. So is a format 1 count of 300,
    // which is not a multiple of 128.
    if ((format == kClassicFileFormat && n % kPluginCacheRecordSize != 0) || int64_t(n) > size - kInfoHeaderBytes) {
      *damaged = true;
    } else if (n > 0) {
      std::vector<char> bytes;
      bytes.resize(n);  // at most the file's size
      count = n;
      err = ReadFork(ref, &count, bytes.data());
      // A short read is reported as eofErr. The fork is then neither absent nor damaged, so the
      // caller returns this error with a nil block.
      if (err == noErr && count != n) err = eofErr;
      if (err == noErr && format == kClassicFileFormat) {
        *block = ExpandClassicRecords(bytes.data(), int32_t(n / kPluginCacheRecordSize));
      } else if (err == noErr) {
        *damaged = !DecodeRecords(reinterpret_cast<const uint8_t*>(bytes.data()), n, block);
      }
    }
  }
  // Reached on every path once the open has succeeded.
  CloseFork(ref);
  return err;
}

// 96-byte records as 128-byte ones with an empty vendor prefix.
Handle ConvertOldRecords(Handle old, bool clearCounts) {
  // Leftover bytes beyond a whole number of 96-byte records are dropped. Each old record lands at
  // offset 32, which is kCacheName, so the 32-byte vendor prefix stays zero.
  int32_t n = GetHandleSize(old) / kOldPluginCacheRecordSize;
  Handle block = NewHandleClear(Size(n * kPluginCacheRecordSize));
  if (!block) return Handle();
  for (int32_t i = 0; i < n; ++i) {
    uint8_t* to = reinterpret_cast<uint8_t*>(*block) + i * kPluginCacheRecordSize;
    std::memcpy(to + 32, *old + i * kOldPluginCacheRecordSize, kOldPluginCacheRecordSize);
    // GetResource searches the whole resource chain, so an old record found right after the file
    // was created came from another file. Its load count and first-seen time are cleared.
    if (clearCounts) {
      WriteU32BE(to + kCacheLoadCount, 0);
      WriteF64BE(to + kCacheFirstSeen, 0.0);
    }
  }
  return block;
}

bool IsUselessRecord(const uint8_t* record) {
  // A record with an empty name is useless. So is one with zero inputs and zero outputs whose
  // category text starts with '('.
  if (record[kCacheName] == 0) return true;
  const uint8_t* category = record + kCacheCategoryName;
  return ReadU16BE(record + kCacheInputs) == 0 && ReadU16BE(record + kCacheOutputs) == 0 &&
         category[0] > 0 && category[1] == '(';
}

// Compacts the kept records to the front in their original order, then shrinks the handle.
// Example: 4 records with 1 useless leaves 384 bytes.
void PurgeRecords(Handle block) {
  int32_t n = GetHandleSize(block) / kPluginCacheRecordSize;
  int32_t kept = 0;
  for (int32_t i = 0; i < n; ++i) {
    uint8_t* from = reinterpret_cast<uint8_t*>(*block) + i * kPluginCacheRecordSize;
    if (IsUselessRecord(from)) continue;
    if (kept != i)
      std::memmove(*block + kept * kPluginCacheRecordSize, from, kPluginCacheRecordSize);
    ++kept;
  }
  SetHandleSize(block, Size(kept * kPluginCacheRecordSize));
}

// The older forms through the resource chain (the file's own fork first).
Handle ReadResourceForms(const FSSpec* location, bool purge, OSErr* error) {
  // When the open fails, a resource fork is created and opened again. dupFNErr means the file
  // already exists, and it still leads to the second open.
  int16_t ref = FSpOpenResFile(location, fsRdWrPerm);
  bool isNew = false;
  if (ref == -1) {
    FSpCreateResFile(location, kAppCreator, kPrefsFileType, 0);
    OSErr created = ResError();
    if (created == noErr || created == dupFNErr) {
      ref = FSpOpenResFile(location, fsRdWrPerm);
      isNew = true;
    }
  }
  if (ref == -1) {
    *error = ResError() != noErr ? ResError() : OSErr(fnfErr);
    return Handle();
  }
  // The 128-byte form is read first. It is detached so that it outlives the closing of the file
  // and belongs to the caller. Only this form is purged.
  Handle block = GetResource(kSettingsResType, kPluginCacheResId);
  if (block) {
    DetachResource(block);
    if (purge) PurgeRecords(block);
  } else if (Handle old = GetResource(kSettingsResType, kOldPluginCacheResId)) {
    block = ConvertOldRecords(old, isNew);
    ReleaseResource(old);
  }
  CloseResFileUseApp(ref);
  *error = noErr;
  // When neither resource is found, the result is nil with noErr. OpenPluginInfoFile then writes
  // an 8-byte format 2 file with count 0. On the next run that file reads as present and empty, so
  // the resource forms are never consulted again.
  if (!block) return block;
  // The 128-byte records are widened to the in-memory size, and the narrow handle is freed.
  Handle expanded = ExpandClassicRecords(*block, GetHandleSize(block) / kPluginCacheRecordSize);
  DisposeHandle(block);
  return expanded;
}

// The data fork's bytes: format, count, records (each its length, fixed part, identity and
// code path).
std::string CacheFileBytes(Handle cache) {
  // A nil cache produces only the header, with a count of 0.
  int32_t n = cache ? GetHandleSize(cache) / kPluginRecordSize : 0;
  std::string records;
  for (int32_t i = 0; i < n; ++i) {
    const uint8_t* record = reinterpret_cast<uint8_t*>(*cache) + i * kPluginRecordSize;
    // The clamped lengths are written into a copy of the fixed part, so the lengths stored in the
    // file agree with the bytes that follow them.
    uint16_t identity = IdentityLength(record), code = CodePathLength(record);
    uint8_t fixed[kCacheIdentity];
    std::memcpy(fixed, record, kCacheIdentity);
    WriteU16BE(fixed + kCacheIdentityLength, identity);
    WriteU16BE(fixed + kCacheCodePathLength, code);
    uint8_t ownName = OwnNameLength(record);
    uint8_t length[2];
    // Example: identity 20, code path 30 and own name 5 give L = 380 + 20 + 30 + 6 = 436.
    WriteU16BE(length, uint16_t(kCacheIdentity + identity + code + (ownName > 0 ? 1 + ownName : 0)));
    records.append(reinterpret_cast<const char*>(length), 2);
    records.append(reinterpret_cast<const char*>(fixed), kCacheIdentity);
    records.append(reinterpret_cast<const char*>(record + kCacheIdentity), identity);
    records.append(reinterpret_cast<const char*>(record + kCacheCodePath), code);
    // An own name of length 0 writes nothing, so the record ends at its code path like a record of
    // an earlier version.
    if (ownName > 0) {
      records.push_back(char(ownName));
      records.append(reinterpret_cast<const char*>(record + kCacheOwnName + 1), ownName);
    }
  }
  uint8_t header[kInfoHeaderBytes];
  WriteU32BE(header, kInfoFileFormat);
  // The count is in bytes of records, not a number of records.
  WriteU32BE(header + 4, uint32_t(records.size()));
  return std::string(reinterpret_cast<const char*>(header), kInfoHeaderBytes) + records;
}

void EntryKey(const PluginInfo* entry, Str255 key) {
  StripNamePrefix(entry->prefixLength, entry->name, key);
}

// The index of the entry's record, or -1: the record of its identity, else a record without
// an identity (an earlier version's) whose name equals its key (length included).
int32_t FindRecordIndex(Handle cache, const PluginInfo* entry) {
  // A match on identity returns at once. Only the first name match among records without an
  // identity is remembered, and it is used only if no identity matches at all.
  if (!cache) return -1;
  Str255 key;
  EntryKey(entry, key);
  std::string identity = PluginIdentity(entry);
  int32_t n = GetHandleSize(cache) / kPluginRecordSize;
  int32_t byName = -1;
  for (int32_t i = 0; i < n; ++i) {
    const uint8_t* record = reinterpret_cast<uint8_t*>(*cache) + i * kPluginRecordSize;
    uint16_t length = IdentityLength(record);
    // An entry whose identity is empty can only match by name, because records of length 0 never
    // reach the identity comparison.
    if (length == 0) {
      // The comparison covers the length byte too, and an empty key never matches.
      if (byName < 0 && key[0] > 0 && std::memcmp(record + kCacheName, key, size_t(key[0]) + 1) == 0) byName = i;
    } else if (length == identity.size() && std::memcmp(record + kCacheIdentity, identity.data(), length) == 0) {
      return i;
    }
  }
  return byName;
}

// The cache must be non-nil and i must be within its records. The record is returned as a copy.
PluginCacheRecord RecordAt(Handle cache, int32_t i) {
  PluginCacheRecord record;
  std::memcpy(record.bytes, *cache + i * kPluginRecordSize, kPluginRecordSize);
  return record;
}

void StoreRecord(Handle cache, int32_t i, const PluginCacheRecord& record) {
  std::memcpy(*cache + i * kPluginRecordSize, record.bytes, kPluginRecordSize);
}

// Stores at most room - 1 bytes and zeroes the whole area first, so no tail of a longer earlier
// text remains. Example: room 8 with "abcdefghij" stores 7 bytes and a length of 7.
void SetRecordBytes(PluginCacheRecord* record, int32_t offset, int32_t lengthAt, int32_t room, const char* text) {
  size_t n = strnlen(text, size_t(room - 1));
  std::memset(record->bytes + offset, 0, size_t(room));
  std::memcpy(record->bytes + offset, text, n);
  WriteU16BE(record->bytes + lengthAt, uint16_t(n));
}

// What the entry's examination said and what lists it again before it is looked at.
void StoreExamination(PluginCacheRecord* record, const PluginInfo* entry) {
  SetRecordBytes(record, kCacheIdentity, kCacheIdentityLength, kPluginIdentityBytes, PluginIdentity(entry));
  SetRecordBytes(record, kCacheCodePath, kCacheCodePathLength, kPluginCodePathBytes, entry->codePath);
  SetCacheRecordU32(record, kCacheCodeSize, entry->codeSize);
  WriteU64BE(record->bytes + kCacheCodeModified, uint64_t(entry->codeModified));
  record->bytes[kCacheExamined] = entry->examined ? kExaminedProcessing : 0;
  record->bytes[kCacheKind] = entry->kind;
  WriteU16BE(record->bytes + kCacheFailure, uint16_t(entry->examined ? entry->failure : 0));
  SetCacheRecordU32(record, kCacheComponentType, entry->componentType);
  SetCacheRecordU32(record, kCacheComponentSubType, entry->componentSubType);
  SetCacheRecordU32(record, kCacheComponentMaker, entry->componentManufacturer);
  std::memcpy(record->bytes + kCacheFullName, entry->name, kPluginNameBytes);
  record->bytes[kCachePrefixLength] = entry->prefixLength;
  size_t message = entry->examined ? strnlen(entry->message, kPluginMessageBytes - 1) : 0;
  record->bytes[kCacheMessageLength] = uint8_t(message);
  std::memset(record->bytes + kCacheMessage, 0, kPluginMessageBytes);
  std::memcpy(record->bytes + kCacheMessage, entry->message, message);
  std::memcpy(record->bytes + kCacheOwnName, entry->ownName, kPluginOwnNameBytes);
}

// The entry's values into its record (appended when there is none). False when memory is
// short.
bool StoreEntry(Handle* cache, const PluginInfo* entry) {
  // The key is the name without its vendor prefix; it becomes the record's kCacheName.
  Str255 key;
  EntryKey(entry, key);
  // A nil cache is replaced by an empty handle, so a first store appends to it.
  if (!*cache) *cache = NewHandle(0);
  if (!*cache) return false;
  int32_t i = FindRecordIndex(*cache, entry);
  if (i < 0) {
    i = GetHandleSize(*cache) / kPluginRecordSize;
    // The grow can fail and can move the handle. MemError is checked before the new slot is
    // written.
    SetHandleSize(*cache, Size((i + 1) * kPluginRecordSize));
    if (MemError() != noErr) return false;
    // A new record starts zeroed, holding only the key.
    PluginCacheRecord empty;
    SetCacheRecordText(&empty, kCacheName, key);
    StoreRecord(*cache, i, empty);
  }
  PluginCacheRecord record = RecordAt(*cache, i);
  // The vendor prefix is stored only when prefixLength is between 1 and 32, and its last character
  // is dropped. Example: "Xy-Delay" with prefixLength 3 gives the prefix "Xy" and the key "Delay".
  // When prefixLength is 0, the record keeps its earlier prefix.
  if (entry->prefixLength > 0 && entry->prefixLength - 1 < kPluginKeyMax) {
    Str255 prefix;
    prefix[0] = uint8_t(entry->prefixLength - 1);
    std::memcpy(prefix + 1, entry->name + 1, prefix[0]);
    SetCacheRecordText(&record, kCacheVendorPrefix, prefix);
  }
  SetCacheRecordU32(&record, kCacheLoadCount, entry->loadCount);
  SetCacheRecordU32(&record, kCacheUniqueId, entry->uniqueId);
  SetCacheRecordU16(&record, kCacheInputs, entry->inputCount);
  SetCacheRecordU16(&record, kCacheOutputs, entry->outputCount);
  SetCacheRecordU32(&record, kCacheFlags, entry->pluginFlags);
  SetCacheRecordU32(&record, kCacheVersion, entry->version);
  SetCacheRecordFirstSeen(&record, entry->firstSeen);
  Str255 category;
  GetCategoryName(entry->category, category);
  SetCacheRecordText(&record, kCacheCategoryName, category);
  // The key is written again, so a record found by identity takes the entry's current name.
  SetCacheRecordText(&record, kCacheName, key);
  // A plug-in found gone keeps the answer given for its code: put back, it is usable again.
  if (entry->failure != kPluginNotInstalledErr) StoreExamination(&record, entry);
  StoreRecord(*cache, i, record);
  return true;
}

// The number of items of a string list, 0 when there is none.
int16_t CountIndStrings(int16_t listId) {
  // The first big-endian u16 of a 'STR#' resource is its item count. A missing list, or one
  // shorter than 2 bytes, counts as 0.
  Handle list = GetResource(FourCC("STR#"), listId);
  return list && GetHandleSize(list) >= 2 ? int16_t(ReadU16BE(*list)) : int16_t(0);
}

}  // namespace

// Every accessor reads or writes big-endian at the given offset. Keeping offset inside the record
// is up to the caller.
uint32_t CacheRecordU32(const PluginCacheRecord& record, int32_t offset) {
  return ReadU32BE(record.bytes + offset);
}
void SetCacheRecordU32(PluginCacheRecord* record, int32_t offset, uint32_t value) {
  WriteU32BE(record->bytes + offset, value);
}
uint16_t CacheRecordU16(const PluginCacheRecord& record, int32_t offset) {
  return ReadU16BE(record.bytes + offset);
}
void SetCacheRecordU16(PluginCacheRecord* record, int32_t offset, uint16_t value) {
  WriteU16BE(record->bytes + offset, value);
}
double CacheRecordFirstSeen(const PluginCacheRecord& record) {
  return ReadF64BE(record.bytes + kCacheFirstSeen);
}
void SetCacheRecordFirstSeen(PluginCacheRecord* record, double seconds) {
  WriteF64BE(record->bytes + kCacheFirstSeen, seconds);
}
const uint8_t* CacheRecordText(const PluginCacheRecord& record, int32_t offset) {
  return record.bytes + offset;
}
void SetCacheRecordText(PluginCacheRecord* record, int32_t offset, const uint8_t* text) {
  // A text is cut to 31 characters, and all 32 bytes of the Str31 slot are zeroed first. Example:
  // a 40-character text is stored as 31 characters.
  uint8_t n = text[0] > kPluginKeyMax ? uint8_t(kPluginKeyMax) : text[0];
  std::memset(record->bytes + offset, 0, 32);
  record->bytes[offset] = n;
  std::memcpy(record->bytes + offset + 1, text + 1, n);
}

OSErr GetPluginInfoFileSpec(FSSpec* fileSpec) {
  if (!gHaveInfoFileSpec) {
    SInt16 vRefNum = 0;
    SInt32 dirID = 0;
    // kCreateFolder creates the Preferences folder when it is missing.
    OSErr err = FindFolder(kOnSystemDisk, kPreferencesFolderType, kCreateFolder, &vRefNum, &dirID);
    if (err != noErr) return err;
    err = FSMakeFSSpec(vRefNum, dirID, kInfoFileName, &gPluginInfoFileSpec);
    // fnfErr is accepted because the file may not exist yet, while the specification for it is
    // still usable. Failures are not remembered, so the next call tries again.
    if (err != noErr && err != fnfErr) return err;
    gHaveInfoFileSpec = true;
  }
  *fileSpec = gPluginInfoFileSpec;
  return noErr;
}

void ForgetPluginInfoFileSpec() {
  // The flag is cleared as well, so a file at a new location can be written.
  gHaveInfoFileSpec = false;
  gInfoFileLeftUnwritten = false;
}

Handle OpenPluginInfoFile(bool purge, OSErr* error) {
  FSSpec location;
  *error = GetPluginInfoFileSpec(&location);
  if (*error != noErr) return Handle();
  Handle block;
  bool absent = true;
  bool damaged = false;
  OSErr err = ReadDataForkForm(&location, &block, &absent, &damaged);
  // A damaged file that cannot be set aside stays where it is, and the flag makes every later
  // write in this run fail.
  if (damaged && SetDamagedFileAside(&location, kInfoFileSetAsideMessage) != noErr) gInfoFileLeftUnwritten = true;
  // For a valid data fork, err may still be a read error, and the block may be nil.
  if (!absent && !damaged) {
    *error = err;
    return block;
  }
  block = ReadResourceForms(&location, purge, error);
  if (*error != noErr) return Handle();
  // The older forms, or an empty cache, are written as format 2 at once. The write's result is not
  // checked.
  WritePluginInfoFile(block);
  return block;
}

OSErr WritePluginInfoFile(Handle cache) {
  FSSpec location;
  OSErr err = GetPluginInfoFileSpec(&location);
  if (err != noErr) return err;
  // Returned before the file is created or written.
  if (gInfoFileLeftUnwritten) return wrPermErr;
  // Written aside and renamed into place, without the program's file stream: the idle pass
  // writes it while the stream may be reading a document.
  if (!SpecExists(&location)) {
    err = FSpCreate(&location, kAppCreator, kPluginInfoFileType, 0);
    if (err != noErr && err != dupFNErr) return err;
  }
  return HostWriteFileAtomically(SpecToPath(&location), CacheFileBytes(cache));
}

bool FindCachedPluginRecord(Handle cache, PluginInfo* entry, PluginCacheRecord* record) {
  *record = PluginCacheRecord();
  // An entry with an empty name skips the lookup.
  int32_t i = entry->name[0] > 0 ? FindRecordIndex(cache, entry) : -1;
  if (i < 0) return false;
  *record = RecordAt(cache, i);
  // Only the entry's category and flags change. A category text that is not in the list gives 0.
  entry->category = FindCategoryNumber(CacheRecordText(*record, kCacheCategoryName));
  entry->pluginFlags = CacheRecordU32(*record, kCacheFlags);
  return true;
}

OSErr AccessCachedPluginRecord(PluginInfo* entry, OSType operation, PluginCacheRecord* record,
                               Handle cache) {
  if (entry->name[0] == 0) return paramErr;
  bool own = !cache;
  OSErr err = noErr;
  // The file is opened without purging.
  if (own) cache = OpenPluginInfoFile(false, &err);
  if (operation == kCacheStore) {
    // If the open failed, a store still goes into a new empty cache, and the write's result takes
    // the place of the open error. A get on a nil cache returns a zeroed record along with the
    // open error.
    if (!StoreEntry(&cache, entry)) err = memFullErr;
    else if (own) err = WritePluginInfoFile(cache);
  } else {
    // record may be nil, so the lookup writes into a scratch copy.
    PluginCacheRecord scratch;
    FindCachedPluginRecord(cache, entry, record ? record : &scratch);
  }
  // Only a handle opened here is freed. A cache passed in by the caller is left alone.
  if (own && cache) DisposeHandle(cache);
  return err;
}

OSErr GetCachedPluginRecord(Handle cache, PluginInfo* entry, PluginCacheRecord* record) {
  return AccessCachedPluginRecord(entry, kCacheGet, record, cache);
}

void GetCategoryName(uint32_t n, Str255 text) {
  int16_t count = CountIndStrings(kPluginCategoryStrings);
  int16_t item = int16_t(n + 2);
  // Item 1 is never used. Example: with 5 items, n from 0 to 3 maps to items 2 to 5, and n = 4 or
  // more gives item 2. With no list, n = 0 still gives item 2.
  if (n >= uint32_t(count > 1 ? count - 1 : 1) || item > count) item = 2;
  GetIndString(text, kPluginCategoryStrings, item);
}

uint32_t FindCategoryNumber(ConstStr255Param text) {
  int16_t count = CountIndStrings(kPluginCategoryStrings);
  // Checks items 2 through count. The comparison ignores case but not diacritics. A miss returns
  // 0, the same number as the first category.
  for (int16_t n = 0; n <= count - 2; ++n) {
    Str255 item;
    GetIndString(item, kPluginCategoryStrings, int16_t(n + 2));
    if (EqualString(item, text, false, true)) return uint32_t(n);
  }
  return 0;
}

void StripNamePrefix(uint8_t prefixLength, ConstStr255Param name, Str255 key) {
  // The skip is clamped to the name's length, so a prefix longer than the name gives an empty key.
  // Example: "Xy-Delay" (8) with prefix 3 gives "Delay" (5).
  uint8_t skip = prefixLength < name[0] ? prefixLength : name[0];
  uint8_t n = uint8_t(name[0] - skip);
  if (n > kPluginKeyMax) n = kPluginKeyMax;
  key[0] = n;
  std::memcpy(key + 1, name + 1 + skip, n);
}

const char* PluginIdentity(const PluginInfo* entry) {
  // Audio Unit kinds use their identity; every other kind uses its file path.
  return IsAudioUnitKind(entry->kind) ? entry->identity : entry->path;
}

std::string CacheRecordIdentity(const PluginCacheRecord& record) {
  return std::string(reinterpret_cast<const char*>(record.bytes + kCacheIdentity), IdentityLength(record.bytes));
}

std::string CacheRecordCodePath(const PluginCacheRecord& record) {
  return std::string(reinterpret_cast<const char*>(record.bytes + kCacheCodePath), CodePathLength(record.bytes));
}

// A record counts as the same code only when all of these hold: it was examined with processing,
// its identity is not empty, and its code size (low 32 bits), modification time and code path all
// equal the entry's. Records of an earlier version, which have no identity, never count.
bool CacheRecordExaminedSameCode(const PluginCacheRecord& record, const PluginInfo* entry) {
  // An answer of an examination that never made the plug-in process is asked again.
  return record.bytes[kCacheExamined] >= kExaminedProcessing && IdentityLength(record.bytes) > 0 &&
         CacheRecordU32(record, kCacheCodeSize) == entry->codeSize &&
         int64_t(ReadU64BE(record.bytes + kCacheCodeModified)) == entry->codeModified &&
         CacheRecordCodePath(record) == entry->codePath;
}

void ForEachCachedRecord(Handle cache, void (*visit)(const PluginCacheRecord& record, void* data), void* data) {
  // A nil cache makes no calls. Each record is passed as a copy, so changes made by visit do not
  // reach the cache.
  int32_t n = cache ? GetHandleSize(cache) / kPluginRecordSize : 0;
  for (int32_t i = 0; i < n; ++i) visit(RecordAt(cache, i), data);
}
