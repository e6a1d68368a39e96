// The plug-in information file: what the program learned about each plug-in when it last
// loaded or examined it (vendor prefix, category, id, channel counts, flags, version, load
// count, first-seen time), kept between runs so that the table of plug-ins is complete
// without loading every plug-in.
//
// "RuvokTechHostPluginInfo" in the Preferences folder, creator 'V|ov', type 'CATS'. Its data
// fork, big-endian: u32 format 2, u32 byte count N (at most the bytes that follow), then
// records, each a u16 length L and L bytes: the fixed part of PluginCacheRecord below
// (kCacheIdentity bytes), its identity and its code path (their lengths in the fixed part),
// then, when the plug-in named itself, that name as a Pascal string of at most 63 bytes; L is
// their sum (a record of an earlier version ends at its code path: its plug-in is shown by its
// key until it is examined again). Each record is keyed by its plug-in's whole identity (a VST's path, a
// component's URI), so no two plug-ins share one; a record without an identity (from an
// earlier version) is taken over by the first plug-in of its name.
//
// Earlier forms still read: format 1 (u32 1, u32 N a multiple of 128, N bytes of 128-byte
// records: the first 128 bytes below), and in the resource fork 'BMID' 148 of 128-byte records
// or 'BMID' 136 of 96-byte records without the vendor prefix (read once and converted, when
// the data fork is empty). A data fork whose counts or lengths do not fit its size, or that
// holds bytes of neither format (cut short, or a later version's), is damaged: it is set aside
// (".damaged" added to its name) with a note, never written over, and the scan goes on
// without cached values.
//
// In memory the records are one handle of back-to-back kPluginRecordSize records (the cache).
#pragma once

#include <cstdint>
#include <string>

#include "platform/files/file_types.h"
#include "platform/memory/mac_types.h"
#include "plugins/library/plugin_table.h"

constexpr OSType kPluginInfoFileType = FourCC("CATS");
constexpr int32_t kPluginCacheRecordSize = 128;  // the records of format 1 and the resources
constexpr int32_t kOldPluginCacheRecordSize = 96;
constexpr int16_t kPluginCacheResId = 148;
constexpr int16_t kOldPluginCacheResId = 136;
constexpr int32_t kPluginKeyMax = 31;

// PluginCacheRecord, 128 bytes, big-endian.
enum : int32_t {
  kCacheVendorPrefix = 0,   // Str31, without the '-'
  kCacheName = 32,          // Str31, the key: the name without its vendor prefix
  kCacheCategoryName = 64,  // Str31, the text of the category
  kCacheFlags = 96,         // u32 plug-in flags
  kCacheUniqueId = 100,     // u32
  kCacheInputs = 104,       // u16
  kCacheOutputs = 106,      // u16
  kCacheVersion = 108,      // u32
  kCacheReserved = 112,     // u32, 0
  kCacheLoadCount = 116,    // u32
  kCacheFirstSeen = 120,    // f64, seconds since 2001
  // Format 2 only: what the plug-in's examination said, and what lists a component before
  // the components are looked at again.
  kCacheCodeSize = 128,       // u32, the code file's size when it was examined (low 32 bits)
  kCacheExamined = 132,       // u8: 0 not examined, 1 examined when started only (examined
                              // again), 2 examined started and processing (usable unless
                              // kCacheFailure)
  kCacheKind = 133,           // u8, the entry's kind
  kCacheFailure = 134,        // i16, why it cannot be used, 0 when it can
  kCacheCodeModified = 136,   // s64, the code file's modification time, ns since 1970
  kCacheComponentType = 144,  // u32 x 3: a component's type, subtype and manufacturer
  kCacheComponentSubType = 148,
  kCacheComponentMaker = 152,
  kCacheIdentityLength = 156, // u16
  kCacheCodePathLength = 158, // u16
  kCacheFullName = 160,       // Str57, the whole name, vendor prefix included
  kCachePrefixLength = 218,   // u8
  kCacheMessageLength = 219,  // u8
  kCacheMessage = 220,        // 160 bytes, the reason in words
  kCacheIdentity = 380,       // the identity, then the code path (in memory: at kCacheCodePath)
  kCacheCodePath = kCacheIdentity + kPluginIdentityBytes,
  kCacheOwnName = kCacheCodePath + kPluginCodePathBytes,  // in memory: Str63, the plug-in's own name
  kPluginRecordSize = kCacheOwnName + kPluginOwnNameBytes,
};

// kCacheExamined of an answer given after the plug-in processed (or failed to).
constexpr uint8_t kExaminedProcessing = 2;

// The operations of AccessCachedPluginRecord.
constexpr OSType kCacheGet = 'G';
constexpr OSType kCacheStore = 'S';

struct PluginCacheRecord {
  uint8_t bytes[kPluginRecordSize] = {};
};

// Field access of a record.
uint32_t CacheRecordU32(const PluginCacheRecord& record, int32_t offset);
void SetCacheRecordU32(PluginCacheRecord* record, int32_t offset, uint32_t value);
uint16_t CacheRecordU16(const PluginCacheRecord& record, int32_t offset);
void SetCacheRecordU16(PluginCacheRecord* record, int32_t offset, uint16_t value);
double CacheRecordFirstSeen(const PluginCacheRecord& record);
void SetCacheRecordFirstSeen(PluginCacheRecord* record, double seconds);
// The Str31 at offset (kCacheVendorPrefix, kCacheName, kCacheCategoryName).
const uint8_t* CacheRecordText(const PluginCacheRecord& record, int32_t offset);
void SetCacheRecordText(PluginCacheRecord* record, int32_t offset, const uint8_t* text);

// The file's specification (computed on first use, kept for the run).
OSErr GetPluginInfoFileSpec(FSSpec* fileSpec);
// Forgets the kept specification (tests that move the Preferences folder).
void ForgetPluginInfoFileSpec();
// Reads the cache, creating or converting the file as needed; purge drops useless records
// while converting. Nil when there is none or it could not be read (*error says why).
Handle OpenPluginInfoFile(bool purge, OSErr* error);
// Writes the cache to the data fork; the OR of the write and close errors, or the creation
// or open error.
OSErr WritePluginInfoFile(Handle cache);

// The record of an entry (by its identity, else a record without one by its name without
// prefix): true and the record, the entry's category and plug-in flags taken from it; false
// and a zeroed record when there is none.
bool FindCachedPluginRecord(Handle cache, PluginInfo* entry, PluginCacheRecord* record);
// 'G' (get, as FindCachedPluginRecord) or 'S' (store the entry's values). Without a cache
// the file is opened, worked on, written back after a store, and let go. An entry with an
// empty name is neither stored nor fetched (paramErr).
OSErr AccessCachedPluginRecord(PluginInfo* entry, OSType operation, PluginCacheRecord* record,
                               Handle cache);
// 'G' through the given cache, or through the file when cache is nil.
OSErr GetCachedPluginRecord(Handle cache, PluginInfo* entry, PluginCacheRecord* record);

// Category n's text (item n + 2 of the category names; out of range gives item 2).
void GetCategoryName(uint32_t n, Str255 text);
// The first category whose text equals text ignoring case, else 0.
uint32_t FindCategoryNumber(ConstStr255Param text);
// The key of a name: the characters after the prefix, at most 31.
void StripNamePrefix(uint8_t prefixLength, ConstStr255Param name, Str255 key);
// What names an entry's plug-in between runs: a component's identity, else its file's path
// ("" for none).
const char* PluginIdentity(const PluginInfo* entry);
// A record's identity and code path.
std::string CacheRecordIdentity(const PluginCacheRecord& record);
std::string CacheRecordCodePath(const PluginCacheRecord& record);
// Whether the record holds an examination's answer for the code the entry has now.
bool CacheRecordExaminedSameCode(const PluginCacheRecord& record, const PluginInfo* entry);
// Calls visit for every record of the cache (components listed before they are looked at).
void ForEachCachedRecord(Handle cache, void (*visit)(const PluginCacheRecord& record, void* data), void* data);
