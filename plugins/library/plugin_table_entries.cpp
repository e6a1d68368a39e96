/*
 * Builds and refreshes entries of the plug-in table. AddPluginTableEntry makes an entry from a
 * file (its name, 'vers' resource and path) or from a template entry. MergeCachedRecord then folds
 * in what the plug-in information file remembers: load count, first-seen time, a VST's
 * vendor-prefixed name, id, flags and channels, and an examination's answer when it was for the
 * same code. The record is stored back when it lacked the entry's identity, when the entry already
 * carried a prefix, or when it is first dated. PutBackPluginTableEntry revives an entry a rescan
 * found again, and SetPluginCodeFile records the code file whose size and time decide whether a
 * remembered answer still holds.
 */
#include "plugins/library/plugin_table_entries.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "platform/files/aliases.h"
#include "platform/files/file_locations.h"
#include "platform/memory/memory.h"
#include "platform/resources/resources.h"
#include "plugins/library/plugin_info_file.h"
#include "plugins/library/plugin_name_split.h"
#include "base/preferences_file.h"

namespace {

constexpr double kUnixToAbsoluteTime = 978307200.0;  // seconds from 1970 to 2001

double CurrentAbsoluteTime() {
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  // The realtime clock's seconds and nanoseconds, shifted by kUnixToAbsoluteTime: a reading of
  // 978307200.5 s gives 0.5, the scale of PluginInfo::firstSeen.
  return double(now.tv_sec) - kUnixToAbsoluteTime + double(now.tv_nsec) / 1e9;
}

void SetEntryName(PluginInfo* entry, ConstStr255Param name) {
  // Longer names are cut to kPluginNameMax: a 70-character name keeps its first 57 characters and
  // gets a length byte of 57.
  uint8_t n = name[0] > kPluginNameMax ? uint8_t(kPluginNameMax) : name[0];
  entry->name[0] = n;
  std::memcpy(entry->name + 1, name + 1, n);
}

// The version of a resource-file plug-in: its 'vers' 1 (first byte * 256 + second byte).
uint32_t ReadFileVersion(const FSSpec* location) {
  int16_t ref = FSpOpenResFile(location, fsRdPerm);
  // A file whose resources cannot be opened gives version 0.
  if (ref == -1) return 0;
  uint32_t version = 0;
  Handle vers = Get1Resource(FourCC("vers"), 1);
  if (vers && GetHandleSize(vers) >= 2)
    version = uint32_t(uint8_t((*vers)[0])) * 256 + uint8_t((*vers)[1]);
  CloseResFileUseApp(ref);
  return version;
}

// The code file a plug-in was found with: its path, size and modification time.
void CopyPluginCodeFile(PluginInfo* entry, const PluginInfo& from) {
  std::memcpy(entry->codePath, from.codePath, sizeof entry->codePath);
  entry->codeSize = from.codeSize;
  entry->codeModified = from.codeModified;
}

void FillFromTemplate(PluginInfo* entry, const PluginInfo& from) {
  entry->uniqueId = from.uniqueId;
  entry->componentType = from.componentType;
  entry->componentSubType = from.componentSubType;
  entry->componentManufacturer = from.componentManufacturer;
  entry->bundle = from.bundle;
  // A template without a name gets a fixed placeholder, so the entry's key is not empty.
  if (from.name[0] == 0) SetEntryName(entry, reinterpret_cast<const uint8_t*>("\010untitled"));
  else SetEntryName(entry, from.name);
  entry->version = from.version;
  entry->category = from.category;
  entry->prefixLength = from.prefixLength;
  std::memcpy(entry->path, from.path, sizeof entry->path);
  entry->failure = from.failure;
  std::memcpy(entry->message, from.message, sizeof entry->message);
  std::memcpy(entry->identity, from.identity, sizeof entry->identity);
  CopyPluginCodeFile(entry, from);
}

// An examination's answer kept for the code the entry has now: a plug-in that failed stays
// failed with its reason; one that changed is examined again.
// A stored "no longer installed" says nothing of the code: an information file written before
// the gone state had a code of its own kept it as the plug-in's answer. Such a plug-in is
// examined again.
bool IsStoredGoneAnswer(const PluginCacheRecord& record, int16_t failure) {
  if (failure == kPluginNotInstalledErr) return true;
  const size_t n = record.bytes[kCacheMessageLength];
  const size_t gone = sizeof kPluginNotInstalledMessage - 1;
  // Also catches a record that kept the gone message under another failure code; the message must
  // match in both length and bytes.
  return failure != noErr && n == gone && std::memcmp(record.bytes + kCacheMessage, kPluginNotInstalledMessage, gone) == 0;
}

void MergeExamination(PluginInfo* entry, const PluginCacheRecord& record) {
  // An entry already examined keeps its answer, and a record made for other code is ignored,
  // leaving examined 0 so the plug-in is examined again.
  if (entry->examined || !CacheRecordExaminedSameCode(record, entry)) return;
  int16_t failure = int16_t(CacheRecordU16(record, kCacheFailure));
  // Returning before examined is set leaves the plug-in to be examined again.
  if (IsStoredGoneAnswer(record, failure)) return;
  entry->examined = 1;
  if (failure == noErr) {
    const uint8_t* own = record.bytes + kCacheOwnName;
    // The stored own name is length-prefixed and is cut to 63 bytes to fit ownName.
    std::string text(reinterpret_cast<const char*>(own + 1), std::min<size_t>(own[0], kPluginOwnNameBytes - 1));
    SetPluginOwnName(entry, text.c_str());
    return;
  }
  entry->failure = failure;
  // Cut to 159 bytes so the terminating zero fits.
  size_t n = std::min<size_t>(record.bytes[kCacheMessageLength], sizeof entry->message - 1);
  std::memcpy(entry->message, record.bytes + kCacheMessage, n);
  entry->message[n] = '\0';
  // A remembered failure keeps the entry unusable until PutBackPluginTableEntry or a fresh answer
  // clears it.
  entry->entryFlags &= uint8_t(~kPluginEntryUsable);
}

// A VST entry takes the cached vendor prefix, id, flags and channel counts.
void MergeCachedVst(PluginInfo* entry, const PluginCacheRecord& record, bool* writeBack) {
  const uint8_t* prefix = CacheRecordText(record, kCacheVendorPrefix);
  const uint8_t* name = CacheRecordText(record, kCacheName);
  uint32_t flags = CacheRecordU32(record, kCacheFlags);
  // An entry that already carries a prefix is not renamed again; only its record is stored back.
  if (entry->prefixLength > 0) {
    *writeBack = true;
  } else if (prefix[0] > 0 && (flags & kPluginFlagVendorPrefix) != 0 &&
             prefix[0] + 1 + name[0] <= kPluginNameMax) {
    // The name becomes prefix, '-', cached name: prefix "Ab" and name "Delay" give length 2 + 1 +
    // 5 = 8, "Ab-Delay", and prefixLength 3 counting the dash. A result over 57 characters leaves
    // the name alone.
    entry->name[0] = uint8_t(prefix[0] + 1 + name[0]);
    std::memcpy(entry->name + 1, prefix + 1, prefix[0]);
    entry->name[1 + prefix[0]] = '-';
    std::memcpy(entry->name + 2 + prefix[0], name + 1, name[0]);
    entry->prefixLength = uint8_t(prefix[0] + 1);
  }
  // An id the entry already has, from a template, wins over the cached one.
  if (entry->uniqueId == 0) entry->uniqueId = CacheRecordU32(record, kCacheUniqueId);
  entry->pluginFlags = flags;
  entry->inputCount = CacheRecordU16(record, kCacheInputs);
  entry->outputCount = CacheRecordU16(record, kCacheOutputs);
  if (CachedRecordIsInstrument(flags, entry->inputCount, entry->outputCount))
    entry->entryFlags |= kPluginEntryInstrument;
}

void MergeCachedRecord(PluginInfo* entry, Handle cache) {
  PluginCacheRecord record;
  GetCachedPluginRecord(cache, entry, &record);
  uint32_t cachedId = CacheRecordU32(record, kCacheUniqueId);
  // A record with id 0 is taken as holding no load count.
  if (cachedId != 0) entry->loadCount = CacheRecordU32(record, kCacheLoadCount);
  entry->firstSeen = CacheRecordFirstSeen(record);
  // A record an earlier version kept under the name is taken over at once, so that no other
  // plug-in of that name takes it too.
  bool writeBack = CacheRecordIdentity(record).empty() && PluginIdentity(entry)[0] != '\0';
  if (IsVstKind(entry->kind) && cachedId != 0) MergeCachedVst(entry, record, &writeBack);
  MergeExamination(entry, record);
  if (entry->kind == kPluginKindAuV1Music || entry->kind == kPluginKindAuMusic ||
      entry->kind == kPluginKindAuGenerator)
    entry->entryFlags |= kPluginEntryInstrument;
  // A plug-in never loaded and never dated is stamped now and its record stored, so the date is
  // kept for later runs.
  if (entry->loadCount == 0 && entry->firstSeen == 0.0) {
    entry->firstSeen = CurrentAbsoluteTime();
    writeBack = true;
  }
  if (writeBack) AccessCachedPluginRecord(entry, kCacheStore, nullptr, cache);
}

}  // namespace

bool CachedRecordIsInstrument(uint32_t cachedFlags, uint16_t inputs, uint16_t outputs) {
  // Either the cached instrument flag, or outputs without inputs: 0 in and 2 out counts, 0 in and
  // 0 out does not.
  return (cachedFlags & kPluginFlagInstrument) != 0 || (inputs == 0 && outputs != 0);
}

OSErr AddPluginTableEntry(const FSSpec* location, Handle alias, const PluginInfo* pluginTemplate,
                          uint8_t kind, Handle cache, int32_t* index) {
  if (index) *index = -1;
  // Kind 3 is never added; the alias stays with the caller.
  if (kind == kPluginKindOldCode) return -4;
  PluginInfo entry;
  entry.alias = alias;
  entry.resRefNum = -1;
  entry.kind = kind;
  if (!pluginTemplate) {
    // Without a template the entry takes the file's name, its 'vers' version and its path, cut to
    // 1023 bytes so the zero fits.
    SetEntryName(&entry, location->name);
    entry.version = ReadFileVersion(location);
    std::string path = SpecToPath(location);
    std::strncpy(entry.path, path.c_str(), sizeof entry.path - 1);
  } else {
    FillFromTemplate(&entry, *pluginTemplate);
  }
  // Code-only entries start unusable, and a failure carried from a template clears usable as well.
  if (kind != kPluginKindCodeOnly) entry.entryFlags |= kPluginEntryUsable;
  if (entry.failure != noErr) entry.entryFlags &= uint8_t(~kPluginEntryUsable);
  MergeCachedRecord(&entry, cache);
  // A category the user chose (kept in the information file) stays; an unknown one takes the
  // category the plug-in's description gives.
  if (pluginTemplate && entry.category == 0) entry.category = pluginTemplate->category;
  int32_t at = AppendPluginInfo(entry);
  if (at < 0) {
    // Once passed in, the alias belongs to the entry: on failure it is disposed here, so the
    // caller must not use it again.
    if (alias) DisposeHandle(alias);
    return memFullErr;
  }
  if (index) *index = at;
  return noErr;
}

void PutBackPluginTableEntry(PluginInfo* entry, const PluginInfo& found, Handle cache) {
  // A plug-in found again takes the new code file and version and loses its failure; clearing
  // examined lets MergeExamination take a remembered answer for that code, or else it is examined
  // again.
  CopyPluginCodeFile(entry, found);
  entry->version = found.version;
  entry->failure = noErr;
  entry->message[0] = '\0';
  entry->examined = 0;
  entry->entryFlags |= kPluginEntryUsable;
  PluginCacheRecord record;
  GetCachedPluginRecord(cache, entry, &record);
  MergeExamination(entry, record);
}

OSErr ResolvePluginFile(const PluginInfo* entry, FSSpec* location) {
  // An entry without an alias is located by its stored path; with neither, fnfErr.
  if (!entry->alias) return entry->path[0] != '\0' ? PathToSpec(entry->path, location) : fnfErr;
  Boolean changed = false;
  OSErr err = ResolveAlias(nullptr, entry->alias, location, &changed);
  // Once its code is loaded the alias's target is used as is; before that, alias files are
  // followed, and a folder at the end is refused with paramErr.
  if (err != noErr || entry->mainEntry != 0) return err;
  Boolean isFolder = false;
  Boolean wasAliased = false;
  err = ResolveAliasFile(location, true, &isFolder, &wasAliased);
  if (err == noErr && isFolder) return paramErr;
  return err;
}

int32_t FindPluginBySpec(const FSSpec* location) {
  std::string path = SpecToPath(location);
  for (int32_t i = 0; i < CountPlugins(); ++i) {
    const PluginInfo* entry = PluginInfoAt(i);
    // Audio Unit entries are never matched by file.
    if (IsAudioUnitKind(entry->kind)) continue;
    FSSpec found;
    // Entries with an alias match by resolved location, the others by exact path; an empty path
    // matches only through an alias.
    if (entry->alias) {
      if (ResolvePluginFile(entry, &found) == noErr && IsSameFSSpec(&found, location)) return i;
    } else if (!path.empty() && path == entry->path) {
      return i;
    }
  }
  return -1;
}

void SetPluginCodeFile(PluginInfo* entry, const std::string& path) {
  std::snprintf(entry->codePath, sizeof entry->codePath, "%s", path.c_str());
  struct stat about;
  // A missing file or empty path records size 0 and time 0.
  bool present = !path.empty() && stat(path.c_str(), &about) == 0;
  entry->codeSize = present ? uint32_t(about.st_size) : 0;
  // Nanoseconds since 1970: a file modified 1.5 s after the epoch gives 1500000000.
  entry->codeModified = present ? int64_t(about.st_mtim.tv_sec) * 1000000000 + about.st_mtim.tv_nsec : 0;
}
