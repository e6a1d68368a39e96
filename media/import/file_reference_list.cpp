/*
 * Each row is found by walking the referenced-file table from entry 0 and counting only the
 * entries that pass IsListedRef, so row numbers shift whenever an entry gains or loses its alias.
 * RelinkAudioReference checks the new file's header against the entry before it changes anything.
 * Only then does it swap the alias and reopen the entry against the current document.
 * AppendByteSize is a plain formatter.
 */
#include "media/import/file_reference_list.h"

#include <cstdio>
#include <cstring>

#include "audio/recording/audio_file_header.h"
#include "media/import/movie_references.h"
#include "platform/files/aliases.h"
#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "platform/text/pascal_strings.h"
#include "song/documents/document_file.h"
#include "song/documents/document_hooks.h"

namespace {

// Whether file's header puts its frames where, and as, the entry's file did: the same data
// offset, sample size and channels.
OSErr CheckSameLayout(const FSSpec* file, const uint8_t* entry) {
  // The fork is opened read-only only for the header read, and it is closed before the result is
  // checked, so no fork stays open on either path.
  FSIORefNum fork = 0;
  OSErr err = FSpOpenDF(file, fsRdPerm, &fork);
  if (err != noErr) return err;
  uint8_t description[kSoundDescSize] = {};
  uint64_t frames = 0;
  uint32_t dataOffset = 0;
  float rate = 0.0f;
  err = ReadAudioFileHeader(fork, description, &frames, &dataOffset, &rate);
  FSClose(fork);
  if (err != noErr) return err;
  // The header gives bits and channels as 16-bit values and the entry keeps them in single bytes,
  // so a header value above 255 can never match.
  const bool same = dataOffset == ReadU32BE(entry + kMovieRefDataOffset) &&
                    ReadU16BE(description + kSoundDescBits) == entry[kMovieRefSampleSize] &&
                    ReadU16BE(description + kSoundDescChannels) == entry[kMovieRefChannels];
  return same ? OSErr(noErr) : kRelinkFormatDiffers;
}

}  // namespace

// A null entry counts as having no alias.
bool HasRefAlias(const uint8_t* entry) { return entry && GetMovieRefAlias(entry); }

// An entry that has an alias is never id-only, even with kMovieRefByMovieId set, so it is listed
// once, as an alias entry.
bool IsIdOnlyMovieRef(const uint8_t* entry) {
  return entry && entry[kRefKind] == kRefKindMovie && ReadU32BE(entry + kMovieRefMovie) != 0 &&
         (GetMovieRefFlags(entry) & kMovieRefByMovieId) && !HasRefAlias(entry);
}

bool IsListedRef(const uint8_t* entry, bool includeIdOnly) {
  // Kinds above kRefKindMovie are never rows, whatever their alias.
  if (!entry || entry[kRefKind] > kRefKindMovie) return false;
  return HasRefAlias(entry) || (includeIdOnly && IsIdOnlyMovieRef(entry));
}

int32_t CountListedRefs(bool includeIdOnly) {
  int32_t n = 0;
  for (int32_t i = 0; i < CountMovieRefs(); ++i)
    if (IsListedRef(GetMovieRef(i), includeIdOnly)) ++n;
  return n;
}

int32_t CountAllListedRefs() { return CountListedRefs(true); }

// The alias is cleared first, so every path that returns -1 leaves it empty.
int32_t GetListedRef(int32_t row, Handle* alias) {
  if (alias) *alias = Handle();
  // A negative row ends the loop before the first turn. Example: entries 0 and 2 are listed and
  // entry 1 is not; row 1 skips entry 1 and returns table index 2.
  for (int32_t i = 0, seen = 0; i < CountMovieRefs() && row >= 0; ++i) {
    const uint8_t* entry = GetMovieRef(i);
    if (!IsListedRef(entry, true)) continue;
    if (seen++ != row) continue;
    if (alias) *alias = GetMovieRefAlias(entry);
    return i;
  }
  return -1;
}

void AppendByteSize(uint64_t bytes, Str255 s) {
  char text[40];
  // The bounds are inclusive. 1024 prints as "1024" and 1025 as "1KB", because 1025/1024 is 1.
  // 1048576 prints as "1024KB".
  if (bytes <= 1024) {
    std::snprintf(text, sizeof text, "%llu", static_cast<unsigned long long>(bytes));
  } else if (bytes <= 1048576) {
    std::snprintf(text, sizeof text, "%lluKB", static_cast<unsigned long long>(bytes / 1024));
  } else {
    // The tenth is truncated, not rounded. 1572864 gives "1.5MB". 2097151 gives "1.9MB", because
    // the remainder 1048575 times 10, divided by 1048576, is 9. 2097152 gives "2MB". The remainder
    // is below 1048576, so multiplying it by 10 cannot overflow.
    const uint64_t whole = bytes / 1048576, tenth = (bytes % 1048576) * 10 / 1048576;
    if (tenth != 0)
      std::snprintf(text, sizeof text, "%llu.%lluMB", static_cast<unsigned long long>(whole),
                    static_cast<unsigned long long>(tenth));
    else
      std::snprintf(text, sizeof text, "%lluMB", static_cast<unsigned long long>(whole));
  }
  Str255 p;
  c2pstrcpy(p, text);
  AppendPString(s, p);
}

OSErr RelinkAudioReference(int32_t index, const FSSpec* file) {
  uint8_t* entry = GetMovieRef(index);
  if (!entry || !file || entry[kRefKind] != kRefKindAudio) return paramErr;
  // The layout check comes before any change, so a mismatch or an unreadable header returns with
  // the entry untouched.
  OSErr err = CheckSameLayout(file, entry);
  if (err != noErr) return err;
  AliasHandle alias = AliasHandle();
  // The alias is made with no relative-to file.
  err = NewAlias(nullptr, file, &alias);
  if (err != noErr) return err;
  // The flags are taken before the old file is closed and are written back once the reopen has
  // run.
  const uint16_t flags = GetMovieRefFlags(entry);
  CloseReferencedFileEntry(entry);
  // The table keeps the alias as its 32-bit handle id.
  WriteU32BE(entry + kRefAlias, alias.id);
  int16_t prompt = 0;
  bool missing = false;
  // The reopen resolves the new alias against the current document. The prompt and missing outputs
  // are not used.
  err = OpenReferencedFileEntry(entry, &gCurrentDocumentSpec, &prompt, &missing);
  // The flags are written whatever the reopen returned: missing and unresolved are cleared and
  // changed is set. The reopen's error is what the caller gets.
  SetMovieRefFlags(entry, uint16_t((flags & ~(kMovieRefMissing | kMovieRefUnresolved)) | kMovieRefChanged));
  return err;
}
