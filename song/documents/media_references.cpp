/*
 * Keeps a song document's table of referenced files, stored in a document slot as fixed-size
 * entries, each with flags, a kind, an alias handle word and an open fork number. Writing copies
 * the entries to an image with forks and dead aliases cleared, then appends each alias. Reading
 * notes alias presence in every entry before reading the aliases in the same order. When a
 * document opens, each audio entry's alias is resolved, or the missing-file prompt is run (its
 * answer can be reused through promptState), and the fork is opened and the audio header read.
 * Movie entries are resolved in a separate pass.
 */
#include "song/documents/media_references.h"

#include <cstring>
#include <string>
#include <vector>

#include "platform/files/aliases.h"
#include "platform/files/catalog.h"
#include "platform/files/file_locations.h"
#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "base/file_access.h"
#include "song/documents/document_dialog_hooks.h"
#include "song/documents/document_file.h"
#include "song/documents/document_hooks.h"
#include "song/documents/document_input.h"
#include "song/documents/old_document_forms.h"
#include "song/instruments/plugin_records.h"
#include "song/model/audio_region.h"
#include "song/model/song_context.h"
#include "song/model/song_iterators.h"
#include "song/model/song_layout.h"
#include "song/model/utility_iteration.h"

namespace {

// The word after the alias handle word, which the stored image always zeroes.
constexpr int32_t kRefAliasAlternate = kRefAlias + 4;
// Offset of a length byte, followed by a backslash-separated path, in the program's own reference
// format.
constexpr int32_t kReferenceNameOffset = 12;

bool IsLive(Handle h) { return h && IsValidHandle(h); }

uint16_t EntryFlags(const uint8_t* entry) { return ReadU16BE(entry + kRefFlags); }
void SetEntryFlags(uint8_t* entry, uint16_t flags) { WriteU16BE(entry + kRefFlags, flags); }
Handle EntryAlias(const uint8_t* entry) { return Handle(ReadU32BE(entry + kRefAlias)); }

bool IsProgramReference(Handle alias) {
  // A program-format reference is told from a system alias by its leading magic word. Such
  // references are resolved by name beside the document instead of through the Alias Manager.
  return GetHandleSize(alias) >= 4 && ReadU32BE(HandleData(alias)) == kProgramReferenceMagic;
}

// The last backslash-separated part of the reference's stored path.
OSErr ProgramReferenceName(Handle alias, StringPtr name, int16_t maxLength) {
  Size size = GetHandleSize(alias);
  const uint8_t* p = reinterpret_cast<const uint8_t*>(HandleData(alias));
  if (size <= kReferenceNameOffset) return paramErr;
  int32_t length = p[kReferenceNameOffset];
  // Both the length byte and the whole path must lie inside the handle.
  if (kReferenceNameOffset + 1 + length > size) return paramErr;
  const uint8_t* path = p + kReferenceNameOffset + 1;
  int32_t start = length;
  while (start > 0 && path[start - 1] != '\\') --start;
  int32_t n = length - start;
  // A name longer than the caller's room fails rather than being cut.
  if (n > maxLength) return paramErr;
  std::memcpy(name + 1, path + start, size_t(n));
  name[0] = uint8_t(n);
  return noErr;
}

// A name that stays inside the folder it is looked up in.
bool IsPlainFileName(ConstStr255Param name) {
  std::string text(reinterpret_cast<const char*>(name + 1), name[0]);
  // Empty names, '.' and '..' are refused, as are names holding '/' or ':'.
  if (text.empty() || text == "." || text == "..") return false;
  return text.find_first_of("/:") == std::string::npos;
}

void DisposeAliasWord(uint8_t* word) {
  // The word is zeroed before the handle goes, so the entry never holds a disposed id.
  Handle alias(ReadU32BE(word));
  WriteU32BE(word, 0);
  if (IsLive(alias)) DisposeHandle(alias);
}

// Region flags of one audio record's region list.
void UpdateRecordRegions(Handle record, const uint8_t* table, int32_t count) {
  // A record handle that is too short to hold the region-list word is skipped.
  if (!IsLive(record) || GetHandleSize(record) < kPluginRecordBytes) return;
  Handle regions(ReadU32BE(HandleData(record) + kPluginRecordRegions));
  if (!IsLive(regions)) return;
  uint8_t* p = reinterpret_cast<uint8_t*>(HandleData(regions));
  for (Size at = 0; at + kRegionSize <= GetHandleSize(regions); at += kRegionSize) {
    uint16_t index = ReadU16BE(p + at + kRegionFileIndexAt);
    uint16_t flags = ReadU16BE(p + at + kRegionFlagsAt);
    // Regions whose index is past the table, or that are already silent, are left alone.
    if (index >= count || (flags & kRegionFlagSilent)) continue;
    // Only regions whose file is not unpacked lose the owns-file flag; a region pointing at an
    // unpacked entry keeps it.
    if (EntryFlags(table + index * kReferencedFileSize) & kRefUnpacked) continue;
    WriteU16BE(p + at + kRegionFlagsAt, uint16_t(flags & ~kRegionFlagOwnsFile));
  }
}

// Works on the track that gCurrentTrack points to, updating both of its region-list words against
// the referenced-file table.
int32_t UpdateTrackRegions(void*) {
  Handle table = GetReferencedFileTable();
  const uint8_t* entries = IsLive(table) ? reinterpret_cast<const uint8_t*>(HandleData(table)) : nullptr;
  if (!entries) return 0;
  UpdateRecordRegions(Handle(ReadU32BE(gCurrentTrack + kTrackRegionList)), entries, CountReferencedFiles());
  UpdateRecordRegions(Handle(ReadU32BE(gCurrentTrack + kTrackRegionList2)), entries, CountReferencedFiles());
  return 0;
}

int32_t UpdateSongRegions(SongVisitRecord*) {
  IterateTracks(UpdateTrackRegions, nullptr);
  return 0;
}

}  // namespace

Handle GetReferencedFileTable() {
  Handle table = GetDocumentSlot(kReferencedFilesSlot);
  // A dead handle in the slot counts as no table.
  return IsLive(table) ? table : Handle();
}

int32_t CountReferencedFiles() {
  Handle table = GetReferencedFileTable();
  // Counts whole entries only; a trailing partial entry is not counted.
  return table ? GetHandleSize(table) / kReferencedFileSize : 0;
}

uint8_t* GetReferencedFileEntry(int32_t i) {
  if (i < 0 || i >= CountReferencedFiles()) return nullptr;
  return reinterpret_cast<uint8_t*>(HandleData(GetReferencedFileTable())) + i * kReferencedFileSize;
}

OSErr ReadReferencedFileTable(uint8_t* slot, bool present) {
  // The slot is cleared first, so every early return leaves no handle id in it.
  std::memset(slot, 0, kHandleSlotSize);
  if (!present) return GetDocumentInputError();
  Handle table;
  if (ReadSizedDocumentHandle(&table) != noErr) return GetDocumentInputError();
  if (WidenOldReferencedFiles(table, GetDocumentInputVersion()) != noErr) {
    DisposeHandle(table);
    return FailDocumentInput(memFullErr);
  }
  Size count = GetHandleSize(table) / kReferencedFileSize;
  // Trimmed to whole entries, so later walks by size never meet a partial entry.
  SetHandleSize(table, count * kReferencedFileSize);
  HLock(table);
  uint8_t* entries = reinterpret_cast<uint8_t*>(HandleData(table));
  std::vector<bool> aliases(size_t(count), false);
  for (Size i = 0; i < count; ++i) {
    uint8_t* entry = entries + i * kReferencedFileSize;
    // Alias presence is noted and the stored handle word cleared before any alias is read, because
    // the aliases follow the whole table in entry order.
    aliases[size_t(i)] = SlotHasBlock(entry + kRefAlias, true);
    std::memset(entry + kRefAlias, 0, kHandleSlotSize);
    // Fork words are cleared except for entries held by file number.
    if (!(EntryFlags(entry) & kRefByFileNumber)) {
      WriteU32BE(entry + kRefFork, 0);
      if (entry[kRefKind] == kRefKindMovie) WriteU32BE(entry + kRefMovieId, 0);  // a movie of another run
    }
  }
  for (Size i = 0; i < count && GetDocumentInputError() == noErr; ++i)
    ReadPresentBlock(entries + i * kReferencedFileSize + kRefAlias, aliases[size_t(i)]);
  HUnlock(table);
  if (GetDocumentInputError() != noErr) {
    // On failure, the aliases already read are disposed with the entries, then the table is
    // disposed.
    DisposeReferencedFileTable(table);
    DisposeHandle(table);
    return GetDocumentInputError();
  }
  // Only a complete table's id reaches the slot.
  WriteU32BE(slot, table.id);
  return noErr;
}

OSErr WriteReferencedFileTable() {
  Handle table = GetReferencedFileTable();
  // Without a table nothing is written, not even a size word.
  if (!table) return GetLastFileError();
  Size size = CountReferencedFiles() * kReferencedFileSize;
  const uint8_t* entries = reinterpret_cast<const uint8_t*>(HandleData(table));
  // The entries are copied so that clearing forks and dead aliases touches only the image.
  std::vector<uint8_t> image(entries, entries + size);
  for (Size at = 0; at < size; at += kReferencedFileSize) {
    uint8_t* entry = &image[size_t(at)];
    // An alias handle that is no longer live is stored as 0, so its block is also left out below.
    if (!IsLive(EntryAlias(entry))) WriteU32BE(entry + kRefAlias, 0);
    WriteU32BE(entry + kRefAliasAlternate, 0);
    if (!(EntryFlags(entry) & kRefByFileNumber)) WriteU32BE(entry + kRefFork, 0);
  }
  uint8_t prefix[4];
  WriteU32BE(prefix, uint32_t(size));
  WriteBlock(prefix, 4);
  if (GetLastFileError() == noErr && size > 0) WriteBlock(image.data(), uint32_t(size));
  // Aliases follow in entry order, and only for entries whose image word is nonzero, which is the
  // order the reader walks.
  for (Size at = 0; at < size && GetLastFileError() == noErr; at += kReferencedFileSize) {
    Handle alias(ReadU32BE(&image[size_t(at)] + kRefAlias));
    if (alias) WriteHandleWithSize(alias);
  }
  return GetLastFileError();
}

void KeepFilesOfSavedDocument() {
  for (int32_t i = 0; i < CountReferencedFiles(); ++i) {
    uint8_t* entry = GetReferencedFileEntry(i);
    // An entry with a live alias loses kRefUnpacked, so DeleteProgramFilesOfDocument no longer
    // deletes its file.
    if (IsLive(EntryAlias(entry))) SetEntryFlags(entry, uint16_t(EntryFlags(entry) & ~kRefUnpacked));
  }
}

void DeleteProgramFilesOfDocument() {
  for (int32_t i = 0; i < CountReferencedFiles(); ++i) {
    uint8_t* entry = GetReferencedFileEntry(i);
    uint16_t flags = EntryFlags(entry);
    // Only audio entries still marked unpacked and not marked kept are candidates for deletion.
    if (entry[kRefKind] != kRefKindAudio || !(flags & kRefUnpacked) || (flags & kRefKept)) continue;
    Handle alias = EntryAlias(entry);
    // Program references are skipped, as are aliases that do not resolve below.
    if (!IsLive(alias) || IsProgramReference(alias)) continue;
    FSSpec file{};
    Boolean changed = false;
    if (ResolveAlias(nullptr, AliasHandle(alias.id), &file, &changed) != noErr) continue;
    // The entry goes first: its open fork would keep the file from being deleted.
    CloseReferencedFileEntry(entry);
    ClearReferencedFileEntry(entry);
    FSpDelete(&file);
  }
}

void CloseReferencedFileEntry(uint8_t* entry) {
  uint32_t fork = ReadU32BE(entry + kRefFork);
  // A fork is closed only when the entry opened it itself; the forks of entries held by file
  // number are left open.
  if (fork != 0 && !(EntryFlags(entry) & kRefByFileNumber)) {
    FSClose(FSIORefNum(fork));
    WriteU32BE(entry + kRefFork, 0);
  }
  ForgetReferencedAudioFile(entry);
  DisposeAliasWord(entry + kRefAlias);
  WriteU32BE(entry + kRefAliasAlternate, 0);
}

void ClearReferencedFileEntry(uint8_t* entry) {
  // Resets the words without closing or disposing anything, so an entry with an open fork or a
  // live alias must be closed first or those are lost.
  WriteU32BE(entry + kRefFork, 0);
  SetEntryFlags(entry, 0);
  std::memset(entry + kRefAlias, 0, kHandleSlotSize);
  WriteU32BE(entry + kRefMovieId, 0);
}

void DisposeReferencedFileTable(Handle table) {
  // Closes every entry but leaves the table handle to the caller, as ReadReferencedFileTable shows
  // by disposing it right after.
  if (!IsLive(table)) return;
  for (Size at = 0; at + kReferencedFileSize <= GetHandleSize(table); at += kReferencedFileSize)
    CloseReferencedFileEntry(reinterpret_cast<uint8_t*>(HandleData(table)) + at);
}

OSErr GetReferencedFileName(Handle alias, StringPtr name, int16_t maxLength) {
  // The name is emptied first, so a failing call leaves an empty name.
  name[0] = 0;
  if (!IsLive(alias)) return paramErr;
  if (IsProgramReference(alias)) return ProgramReferenceName(alias, name, maxLength);
  Str63 found;
  OSErr err = GetAliasInfo(alias, asiAliasName, found);
  if (err != noErr) return err;
  // A name longer than maxLength fails rather than being cut.
  if (found[0] > maxLength) return paramErr;
  std::memcpy(name, found, size_t(found[0]) + 1);
  return noErr;
}

OSErr RefreshReferenceAlias(const FSSpec* document, const FSSpec* target, Handle alias) {
  if (!IsLive(alias)) return paramErr;
  // A document with an empty name gives no base file, so the alias is made without a relative
  // path.
  const FSSpec* from = document && document->name[0] ? document : nullptr;
  Boolean changed = false;
  if (!IsProgramReference(alias)) return UpdateAlias(from, target, alias, &changed);
  // A program-format reference is overwritten in place by a new system alias, so the caller's
  // handle keeps its id while its format changes.
  Handle fresh;
  OSErr err = NewAlias(from, target, &fresh);
  if (err != noErr) return err;
  Size size = GetHandleSize(fresh);
  SetHandleSize(alias, size);
  // If resizing fails, the old bytes stay and the memory error is returned.
  err = MemError();
  if (err == noErr) std::memcpy(HandleData(alias), HandleData(fresh), size_t(size));
  DisposeHandle(fresh);
  return err;
}

// The program's own reference: its file by name in the document's folder, which the record
// then names as an alias.
OSErr FindFileBesideDocument(Handle alias, const FSSpec* document, FSSpec* target) {
  Str255 name;
  if (!IsLive(alias) || !document || !document->name[0]) return fnfErr;
  if (GetReferencedFileName(alias, name, 255) != noErr || !IsPlainFileName(name)) return fnfErr;
  FSSpec beside;
  if (FSMakeFSSpec(document->vRefNum, document->parID, name, &beside) != noErr) return fnfErr;
  FSIORefNum fork = 0;
  // The file must open for reading to count as found; the fork is closed right away.
  if (FSpOpenDF(&beside, fsRdPerm, &fork) != noErr) return fnfErr;
  FSClose(fork);
  *target = beside;
  return RefreshReferenceAlias(document, target, alias);
}

namespace {

// The find answer of the missing-file prompt: the open dialog; found, the alias names the file
// found. Not found, alert 543 may forget the reference.
OSErr FindMissingFile(uint8_t* aliasWord, ConstStr255Param name, FSSpec* outSpec, bool allowSkip) {
  OSErr err = RunNavGetFileDialog(0, nullptr, outSpec, kFindFileDialogKind, 0);
  if (err == noErr) {
    RefreshReferenceAlias(nullptr, outSpec, Handle(ReadU32BE(aliasWord)));
    return noErr;
  }
  // Choosing to forget disposes the alias, after which OpenReferencedFileEntry marks the entry
  // kRefAliasDropped.
  if (allowSkip && AskAfterFailedFind(name) == kPromptSkip) {
    DisposeAliasWord(aliasWord);
    return fnfErr;
  }
  return err;
}

// A movie that was not found stays referred to (and is saved again) while its alias is kept;
// one the user chose to forget is cleared.
void KeepOrClearMissingMovie(uint8_t* entry) {
  if (IsLive(EntryAlias(entry))) {
    // The missing mark keeps the entry and its alias, so the movie is saved again and tried on a
    // later open.
    SetEntryFlags(entry, uint16_t(EntryFlags(entry) | kRefMissing));
    return;
  }
  CloseReferencedFileEntry(entry);
  ClearReferencedFileEntry(entry);
}

}  // namespace

// Program references are looked for beside the document. System aliases are resolved without user
// interface, relative to the document when it has a name.
OSErr ResolveReferencedAlias(Handle alias, const FSSpec* document, FSSpec* target) {
  if (!IsLive(alias)) return paramErr;
  if (IsProgramReference(alias)) return FindFileBesideDocument(alias, document, target);
  Boolean changed = false;
  const FSSpec* from = document && document->name[0] ? document : nullptr;
  return ResolveAliasWithMountFlags(from, alias, target, &changed, kResolveAliasFileNoUI);
}

OSErr RunMissingFilePrompt(uint8_t* aliasWord, FSSpec* outSpec, int16_t textA, int16_t textB,
                           bool allowSkip, int16_t* promptState) {
  Str255 name;
  if (GetReferencedFileName(Handle(ReadU32BE(aliasWord)), name, 255) != noErr) name[0] = 0;
  // A positive promptState is an answer remembered from an earlier entry and skips the dialog.
  int16_t answer = promptState && *promptState > 0 ? *promptState
                                                   : AskForMissingFile(name, textA, textB, allowSkip);
  // An all-files answer is mapped by its distance from kPromptKeepAll (kPromptKeepAll becomes
  // kPromptKeep) and stored, so the later entries of the same pass reuse it.
  if (answer >= kPromptKeepAll && answer <= kPromptFindAll) {
    answer = int16_t(answer - kPromptKeepAll + kPromptKeep);
    if (promptState) *promptState = answer;
  }
  if (answer == kPromptFind) return FindMissingFile(aliasWord, name, outSpec, allowSkip);
  // Skip forgets the reference only where skipping is allowed. Every answer other than Find
  // returns fnfErr.
  if (answer == kPromptSkip && allowSkip) DisposeAliasWord(aliasWord);
  return fnfErr;
}

OSErr OpenReferencedFileEntry(uint8_t* entry, const FSSpec* document, int16_t* promptState,
                              bool* missing) {
  *missing = false;
  // Only audio entries with a live alias are opened; any other entry returns noErr untouched.
  if (entry[kRefKind] != kRefKindAudio || !IsLive(EntryAlias(entry))) return noErr;
  // The fork and flags are reset first, so nothing from an earlier state survives a failed open.
  WriteU32BE(entry + kRefFork, 0);
  SetEntryFlags(entry, 0);
  FSSpec target;
  OSErr err = ResolveReferencedAlias(EntryAlias(entry), document, &target);
  if (err != noErr) {
    err = RunMissingFilePrompt(entry + kRefAlias, &target, kMissingFileTextA, kMissingFileTextB,
                               true, promptState);
    if (err != noErr) {
      uint16_t flags = kRefMissing;
      // kRefAliasDropped records that the prompt's skip disposed the alias.
      if (!EntryAlias(entry)) flags |= kRefAliasDropped;
      SetEntryFlags(entry, flags);
      *missing = true;
      return err;
    }
  }
  RemoveProcessingLeftoversBeside(&target);
  FSIORefNum fork = 0;
  err = FSpOpenDF(&target, fsRdPerm, &fork);
  if (err != noErr) return err;
  // The fork number is kept as an unsigned 16-bit value in a 32-bit word, for
  // CloseReferencedFileEntry to close later.
  WriteU32BE(entry + kRefFork, uint32_t(uint16_t(fork)));
  err = ReadReferencedAudioHeader(entry, fork);
  if (err == noErr) err = RegisterReferencedAudioFile(entry, &target);
  if (err != noErr) {
    // Not readable as audio: kept like a missing file, with the values the document saved,
    // so nothing reads its frames and a later open tries it again.
    FSClose(fork);
    WriteU32BE(entry + kRefFork, 0);
    SetEntryFlags(entry, kRefMissing);
    *missing = true;
  }
  return err;
}

OSErr OpenReferencedFiles(const FSSpec* document, int32_t* missing) {
  *missing = 0;
  OSErr last = noErr;
  // One promptState serves the whole pass, so an all-files answer applies to the remaining
  // entries. The last error is returned.
  int16_t promptState = 0;
  Handle table = GetReferencedFileTable();
  if (!table) return noErr;
  // Locked because entries are pointers into the table while files are opened and prompts run.
  HLock(table);
  for (int32_t i = 0; i < CountReferencedFiles(); ++i) {
    bool lost = false;
    OSErr err = OpenReferencedFileEntry(GetReferencedFileEntry(i), document, &promptState, &lost);
    if (lost) ++*missing;
    if (err != noErr) last = err;
  }
  HUnlock(table);
  return last;
}

OSErr OpenMovieEntries(const FSSpec* document) {
  OSErr first = noErr;
  int16_t promptState = 0;
  for (int32_t i = 0; i < CountReferencedFiles(); ++i) {
    uint8_t* entry = GetReferencedFileEntry(i);
    if (entry[kRefKind] != kRefKindMovie) continue;
    uint16_t flags = EntryFlags(entry);
    // An entry held by file number is present when it has a fork number. Any other entry is
    // present when its alias is live and not yet resolved.
    bool present = (flags & kRefByFileNumber) ? ReadU32BE(entry + kRefFork) != 0
                                              : IsLive(EntryAlias(entry)) && !(flags & kRefResolved);
    if (!present) {
      // An absent entry that was never resolved is cleared; a resolved one is left as it is.
      if (!(flags & kRefResolved)) ClearReferencedFileEntry(entry);
      continue;
    }
    if (flags & kRefByFileNumber) continue;  // opened by its file number by the movie code
    FSSpec target;
    OSErr err = ResolveReferencedAlias(EntryAlias(entry), document, &target);
    if (err != noErr)
      err = RunMissingFilePrompt(entry + kRefAlias, &target, kMissingMovieTextA, kMissingFileTextB,
                                 true, &promptState);
    if (err != noErr) {
      KeepOrClearMissingMovie(entry);
      // Only the first error that is neither a missing file nor a cancel is returned.
      if (first == noErr && err != fnfErr && err != userCanceledErr) first = err;
      continue;
    }
    // Marked resolved before the open, so a later pass does not resolve it again even if the open
    // fails.
    SetEntryFlags(entry, uint16_t((EntryFlags(entry) | kRefResolved) & ~kRefMissing));
    // A file that is there but no longer opens as a movie stays referred to, its error told.
    err = OpenReferencedMovie(i, &target);
    if (err != noErr && first == noErr) first = err;
  }
  return first;
}

// Clears the owns-file flag of regions whose file is not unpacked, over every song and its
// children through their tracks. Nothing happens without a table.
void UpdateRegionFileMarks() {
  if (!GetReferencedFileTable()) return;
  SongVisitRecord visit;
  visit.callback = UpdateSongRegions;
  ForEachSongAndChild(&visit);
}
