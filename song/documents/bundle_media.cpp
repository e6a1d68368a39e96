/*
 * Unpacks a bundle document's embedded media from the input stream. The section holds a form word,
 * then a fixed-size name for forms above 0, then for each referenced-file entry a byte count (0
 * means nothing embedded) and that many bytes; in the newest form an audio entry's bytes are
 * followed by a sound description, a sample byte count and the samples. CheckBundleMediaSection
 * walks this layout only to see that it can be read, then returns the stream to where it began.
 * UnpackEmbeddedMediaFiles reads it again and writes each embedded file beside the document under
 * a cleaned, unused name. It then points that entry at the new file by alias and opens audio
 * entries. UnpackState carries the shared copy buffer, the form and the fallback name from one
 * entry to the next.
 */
#include "song/documents/bundle_media.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "platform/text/pascal_strings.h"
#include "base/file_access.h"
#include "song/documents/document_file.h"
#include "song/documents/document_hooks.h"
#include "song/documents/document_input.h"
#include "song/documents/media_references.h"

namespace {

constexpr OSType kCafType = FourCC("caff");
constexpr OSType kAiffType = FourCC("AIFF");
constexpr OSType kMovieType = FourCC("MooV");
constexpr OSType kMovieCreator = FourCC("TVOD");
// Copies move at most 1 MiB at a time: a 3,000,000-byte file is read and written as 1,048,576 +
// 1,048,576 + 902,848 bytes.
constexpr uint32_t kTransferBufferSize = 1 << 20;
constexpr int32_t kHeaderByte128 = 128;
constexpr uint8_t kHeaderByte128Cleared = 0x04 | 0x08 | 0x10;
constexpr int32_t kNameRoom = 56;  // leaves room for " 999" and an extension

// Pascal string "Media" (length byte 5): the name an audio file takes when its alias gives none,
// and the stem of the numbered fallback name.
const unsigned char kMediaFallbackName[] = "\005Media";

bool IsUnsafeChar(unsigned char c) { return c < 0x20 || c == 0x7f || c == '/' || c == ':' || c == '\\'; }

int16_t CurrentStream() { return gStreamRefNum; }

// Reads n bytes of the document into fork, through buffer; the first bytes may already be in
// hand (head).
OSErr CopyDocumentBytes(int16_t fork, uint32_t n, std::vector<uint8_t>& buffer,
                        const uint8_t* head = nullptr, uint32_t headLength = 0) {
  // head is written first so the bytes already read to sniff the file type are not lost; n
  // includes them, so headLength must not exceed n (UnpackEntry passes at most min(n, 4)).
  if (headLength > 0) {
    uint32_t count = headLength;
    OSErr err = WriteFork(fork, &count, head);
    if (err != noErr) return err;
    n -= headLength;
  }
  // The buffer is made on first use, no larger than the bytes to copy: most bundles carry
  // small files or none.
  if (buffer.size() < std::min(n, kTransferBufferSize)) buffer.resize(std::min(n, kTransferBufferSize));
  while (n > 0) {
    uint32_t chunk = std::min<uint32_t>(n, uint32_t(buffer.size()));
    // A failed read reports the document input's stored error, not ReadDocumentBytes's own result.
    if (ReadDocumentBytes(buffer.data(), chunk) != noErr) return GetDocumentInputError();
    uint32_t count = chunk;
    OSErr err = WriteFork(fork, &count, buffer.data());
    if (err != noErr) return err;
    n -= chunk;
  }
  return noErr;
}

// The base of a file's name: the name without its extension.
void BaseName(ConstStr255Param name, StringPtr base) {
  // Scans back to the last dot but never the first character: "song.mid" (8 characters, dot at 5)
  // becomes "song", while ".mid" and "song" stay as they are.
  PLstrcpy(base, name);
  for (int i = base[0]; i > 1; --i) {
    if (base[i] == '.') {
      base[0] = uint8_t(i - 1);
      break;
    }
  }
}

// One per unpack: the buffer grows once and serves every entry, form decides whether sound
// descriptions follow audio bytes, and documentName is the fallback name for movies.
struct UnpackState {
  const FSSpec* document;
  std::vector<uint8_t> buffer;
  uint32_t form = 0;
  Str63 documentName;
  OSErr openError = noErr;  // the last unpacked audio file that did not open
};

// Writes one embedded file of length n for entry, then aliases and opens it.
OSErr UnpackEntry(UnpackState& state, uint8_t* entry, uint32_t n, int32_t index) {
  // Any kind other than audio is handled as a movie: another type, creator and fallback name, and
  // it is not opened here.
  bool movie = entry[kRefKind] != kRefKindAudio;
  Str255 name;
  // The old alias supplies the file's former name, up to 63 characters; the entry is closed before
  // its alias and fork words are overwritten below.
  Handle alias(ReadU32BE(entry + kRefAlias));
  if (GetReferencedFileName(alias, name, 63) != noErr || name[0] == 0)
    PLstrcpy(name, movie ? state.documentName : kMediaFallbackName);
  CloseReferencedFileEntry(entry);
  // Up to 4 bytes are read ahead to tell CAF from AIFF; a file shorter than 4 bytes is taken as
  // AIFF.
  uint8_t head[4] = {0, 0, 0, 0};
  uint32_t headLength = std::min<uint32_t>(n, 4);
  if (ReadDocumentBytes(head, headLength) != noErr) return GetDocumentInputError();
  bool caf = headLength == 4 && ReadU32BE(head) == kCafType;
  OSType type = movie ? kMovieType : (caf ? kCafType : kAiffType);
  Str63 safe;
  Str255 fallback;
  // Used when nothing is left of the name after cleaning: entry index 2 gives "Media 3".
  PLstrcpy(fallback, kMediaFallbackName);
  AppendPChar(fallback, ' ');
  Str255 number;
  NumToString(index + 1, number);
  AppendPString(fallback, number);
  MakeSafeMediaFileName(name, safe, kNameRoom, fallback);
  FSSpec fileSpec;
  // The new file goes into the document's own folder, under a name no file there has yet.
  OSErr err = MakeUniqueFileSpec(state.document->vRefNum, state.document->parID, safe, &fileSpec);
  if (err == noErr) err = FSpCreate(&fileSpec, movie ? kMovieCreator : kProgramCreator, type, 0);
  if (err != noErr) return err;
  int16_t fork = 0;
  err = FSpOpenDF(&fileSpec, fsRdWrPerm, &fork);
  if (err == noErr) err = CopyDocumentBytes(fork, n, state.buffer, head, headLength);
  // The sound description, sample count and samples are appended to the same fork, then the hook
  // rewrites the file's header from them, with the float at entry byte 28 as the rate.
  if (err == noErr && !movie && state.form == kMaxBundleMediaForm) {
    uint8_t description[kSoundDescriptionSize];
    uint32_t samples = 0;
    ReadDocumentBytes(description, kSoundDescriptionSize);
    ReadDocumentU32(&samples);
    err = GetDocumentInputError();
    if (err == noErr) err = CopyDocumentBytes(fork, samples, state.buffer);
    if (err == noErr)
      err = RewriteUnpackedAudioHeader(fork, caf, description, ReadF32BE(entry + 28), samples);
  }
  // fork stays 0 when the open failed, so only an opened fork is closed; a close error counts only
  // when nothing failed before it.
  if (fork != 0) {
    OSErr closeErr = FSClose(fork);
    if (err == noErr) err = closeErr;
  }
  // Every failure from here on deletes the created file, so no partial media stays beside the
  // document.
  if (err != noErr) {
    FSpDelete(&fileSpec);
    return err;
  }
  Handle made;
  // The alias is made relative to the document, and its handle's id becomes the entry's alias
  // word.
  err = NewAlias(state.document, &fileSpec, &made);
  if (err != noErr) return err;
  WriteU32BE(entry + kRefAlias, made.id);
  uint16_t flags = uint16_t(ReadU16BE(entry + kRefFlags) & ~kRefByFileNumber);
  WriteU16BE(entry + kRefFlags, flags);
  // A file number from the document is no open fork: once the flag is gone, closing the entry
  // would close whatever fork has that number.
  WriteU32BE(entry + kRefFork, 0);
  // The file is written and referred to: one that does not open (its header does not read)
  // is kept like a missing file and the remaining files are still unpacked; the error is
  // told once all are.
  if (!movie) {
    bool missing = false;
    int16_t prompt = 0;
    OSErr openErr = OpenReferencedFileEntry(entry, state.document, &prompt, &missing);
    // Only the last open error is kept; earlier ones are overwritten.
    if (openErr != noErr) state.openError = openErr;
  }
  // Set for an audio entry whose file did not open as well: the file exists either way.
  WriteU16BE(entry + kRefFlags, uint16_t(ReadU16BE(entry + kRefFlags) | kRefUnpacked));
  return noErr;
}

// After a failure: the entries from the failing one on, and every movie entry before it.
void ClearAfterFailure(int32_t failed) {
  // With failed 0 every entry is closed and cleared; with failed 3, audio entries 0 to 2 keep
  // their unpacked files and every other entry is closed and cleared.
  for (int32_t i = 0; i < CountReferencedFiles(); ++i) {
    uint8_t* entry = GetReferencedFileEntry(i);
    if (i < failed && entry[kRefKind] == kRefKindAudio) continue;
    CloseReferencedFileEntry(entry);
    ClearReferencedFileEntry(entry);
  }
}

OSErr ReadDocumentName(UnpackState& state) {
  // Form 0 stores no name, so the document file's name without its extension is used; later forms
  // store a fixed kBundleNameBytes field whose length byte is capped at 63.
  if (state.form == 0) {
    BaseName(state.document->name, state.documentName);
    return noErr;
  }
  uint8_t name[kBundleNameBytes];
  if (ReadDocumentBytes(name, kBundleNameBytes) != noErr) return GetDocumentInputError();
  CopyPString(name, state.documentName, std::min<int>(name[0], 63));
  return noErr;
}

}  // namespace

// Reads through the section only to check it; afterwards it seeks back to the starting position
// and starts the input again there, so the unpack reads the same bytes. Read failures during the
// walk show up only through the input's stored error.
OSErr CheckBundleMediaSection(Handle table) {
  int16_t refNum = CurrentStream();
  int64_t start = 0;
  OSErr err = FetchForkPosition(refNum, &start);
  if (err != noErr) return FailDocumentInput(err);
  uint32_t form = 0;
  if (ReadDocumentU32(&form) != noErr) return GetDocumentInputError();
  // A form above kMaxBundleMediaForm skips nothing and runs no loop, so the check passes and the
  // unpack itself refuses the form.
  if (form <= kMaxBundleMediaForm && form > 0) SkipDocumentBytes(kBundleNameBytes);
  // The count comes from the table's size (a null table: none), and the loop stops at the first
  // input error.
  Size count = table ? GetHandleSize(table) / kReferencedFileSize : 0;
  for (Size i = 0; form <= kMaxBundleMediaForm && i < count && GetDocumentInputError() == noErr; ++i) {
    uint32_t n = 0;
    if (ReadDocumentU32(&n) != noErr || n == 0) continue;
    SkipDocumentBytes(n);
    const uint8_t* entry = reinterpret_cast<const uint8_t*>(HandleData(table)) + i * kReferencedFileSize;
    // These skips mirror UnpackEntry's reads: n bytes, then for newest-form audio the description,
    // the sample count and that many sample bytes.
    if (form == kMaxBundleMediaForm && entry[kRefKind] == kRefKindAudio) {
      uint32_t samples = 0;
      SkipDocumentBytes(kSoundDescriptionSize);
      ReadDocumentU32(&samples);
      SkipDocumentBytes(samples);
    }
  }
  if (GetDocumentInputError() != noErr) return GetDocumentInputError();
  err = SetForkPosition64(refNum, fsFromStart, start);
  if (err == noErr) err = BeginDocumentInput(refNum);
  return err;
}

OSErr UnpackEmbeddedMediaFiles(const FSSpec* document, bool* unpacked) {
  *unpacked = false;
  // Cleared before the form is read, so the bits are clear even when the unpack fails.
  gSongFileHeader[kHeaderByte128] &= uint8_t(~kHeaderByte128Cleared);
  UnpackState state;
  state.document = document;
  if (ReadDocumentU32(&state.form) != noErr) return GetDocumentInputError();
  // A form this code can't read clears every entry and reads nothing more of the section.
  if (state.form > kMaxBundleMediaForm) {
    ClearAfterFailure(0);
    return unimpErr;
  }
  if (ReadDocumentName(state) != noErr) return GetDocumentInputError();
  FSSpec named;
  // The open document takes the bundle's name with no volume or folder, so IsDocumentNamed is true
  // from here on.
  named.vRefNum = 0;
  named.parID = 0;
  PLstrcpy(named.name, state.documentName);
  gCurrentDocumentSpec = named;
  Handle table = GetReferencedFileTable();
  // Locked so entry pointers into the table stay put while UnpackEntry allocates aliases and
  // creates files.
  if (table) HLock(table);
  OSErr err = noErr;
  int32_t i = 0;
  // i advances once more past a failing entry, so i - 1 names it: a failure at entry 2 ends the
  // loop with i at 3 and calls ClearAfterFailure(2).
  for (; i < CountReferencedFiles() && err == noErr; ++i) {
    uint32_t n = 0;
    err = ReadDocumentU32(&n);
    if (err != noErr || n == 0) continue;
    err = UnpackEntry(state, GetReferencedFileEntry(i), n, i);
    if (err == noErr) *unpacked = true;
  }
  if (err != noErr) ClearAfterFailure(i - 1);
  if (table) HUnlock(table);
  // A file error ends the unpack at once; an audio file that only failed to open is reported after
  // every entry is written.
  return err != noErr ? err : state.openError;
}

// Keeps at most maxLength characters, drops unsafe characters and every dot or space before the
// first kept one, then trims trailing dots and spaces: "  .My:Song. " gives "MySong". An empty
// result takes fallback, cut to maxLength.
void MakeSafeMediaFileName(ConstStr255Param name, StringPtr safe, int32_t maxLength,
                           ConstStr255Param fallback) {
  int32_t out = 0;
  for (int32_t i = 1; i <= name[0] && out < maxLength; ++i) {
    unsigned char c = name[i];
    if (IsUnsafeChar(c)) continue;
    if (out == 0 && (c == '.' || c == ' ')) continue;
    safe[++out] = c;
  }
  while (out > 0 && (safe[out] == ' ' || safe[out] == '.')) --out;
  safe[0] = uint8_t(out);
  if (out == 0) CopyPString(fallback, safe, maxLength);
}

// Splits off the extension, dot included, at the last dot after the first character, then tries
// the base alone, then the base with " 2", " 3" and so on, each followed by the extension:
// "take.aif" is tried as "take.aif", then "take 2.aif".
OSErr MakeUniqueFileSpec(int16_t vRefNum, int32_t dirID, ConstStr255Param name, FSSpec* fileSpec) {
  Str255 base;
  Str255 extension;
  PLstrcpy(base, name);
  extension[0] = 0;
  for (int i = base[0]; i > 1; --i) {
    if (base[i] != '.') continue;
    CopyPString(base, extension, 255);
    std::memmove(extension + 1, base + i, size_t(base[0] - i + 1));
    extension[0] = uint8_t(base[0] - i + 1);
    base[0] = uint8_t(i - 1);
    break;
  }
  for (int32_t n = 1; n <= kMaxUniqueNameTries; ++n) {
    Str255 candidate;
    PLstrcpy(candidate, base);
    if (n > 1) {
      Str255 number;
      NumToString(n, number);
      AppendPChar(candidate, ' ');
      AppendPString(candidate, number);
    }
    AppendPString(candidate, extension);
    // A candidate longer than 63 characters, or running out of tries, gives userCanceledErr.
    if (candidate[0] > 63) return userCanceledErr;
    OSErr err = FSMakeFSSpec(vRefNum, dirID, candidate, fileSpec);
    // fnfErr means no file has the name, so fileSpec is returned for it; noErr means the name is
    // taken and the next number is tried.
    if (err == fnfErr) return noErr;
    if (err != noErr) return err;
  }
  return userCanceledErr;
}
