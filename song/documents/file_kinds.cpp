/*
 * Decides what kind of file a specification names. The Finder type from FSpGetFInfo is looked up
 * in a type-to-kind table. A missing or 'TEXT' type is replaced by what the name's extension
 * gives: first by the extension's own four characters, then by the extension rules. A file with no
 * Finder type that no rule matched, and whose type would fall to the MIDI kind, is opened, and its
 * first 20 bytes are matched against known magic strings and a song document header check. Any
 * type the table does not list counts as a MIDI file.
 */
#include "song/documents/file_kinds.h"

#include <cstring>

#include "platform/files/forks.h"
#include "platform/memory/byte_order.h"
#include "song/documents/document_file.h"

namespace {

// For example '.aiff' is 5 bytes and is kept, while '.abcdef' is 7 bytes and gives an empty
// extension in GetNameExtension.
constexpr int kMaxExtension = 5;  // dot included

struct TypeKind {
  OSType type;
  int16_t kind;
};

// FileKindForType searches this table in order and stops at the first match, and any type absent
// here maps to kFileKindMidiFile. 'TEXT' and 'UNKN' count as audio in this table.
constexpr TypeKind kTypeKinds[] = {
    {FourCC("mRCd"), kFileKindPreset},       {FourCC("mREd"), kFileKindPreset},
    {FourCC("mRTd"), kFileKindPreset},       {FourCC("BYSQ"), kFileKindSongDocument},
    {FourCC("BSEQ"), kFileKindSongDocument}, {FourCC("BYS "), kFileKindSongDocument},
    {FourCC("MSD "), kFileKindSongDocument}, {FourCC("Mbun"), kFileKindBundle},
    {FourCC("AIFF"), kFileKindAudioFile},    {FourCC("caff"), kFileKindAudioFile},
    {FourCC("WAVE"), kFileKindAudioFile},    {FourCC("OggV"), kFileKindAudioFile},
    {FourCC("FLAC"), kFileKindAudioFile},    {FourCC("TEXT"), kFileKindAudioFile},
    {FourCC("UNKN"), kFileKindAudioFile},    {FourCC("mJBp"), kFileKindPlayList},
    {FourCC("AIFC"), kFileKindAudioFile},    {FourCC("OggS"), kFileKindAudioFile},
    {FourCC("MPG3"), kFileKindAudioFile},    {FourCC("mp3 "), kFileKindAudioFile},
    {FourCC("flac"), kFileKindAudioFile},
    {FourCC("MDAV"), kFileKindTrackAudio},   {FourCC("MooV"), kFileKindMovie},
};

// Extension rules, applied in order (a later rule wins).
struct ExtensionRule {
  const char* extension;
  OSType type;
};

// Every rule is tried against the extension, so a later match overrides an earlier one. Any match
// also clears the untyped mark in GetFileKind, which keeps that file from the content check.
constexpr ExtensionRule kExtensionRules[] = {
    {".aif", FourCC("AIFF")},  {".aiff", FourCC("AIFF")}, {".caf", FourCC("AIFF")},
    {".mid", FourCC("Midi")},  {".kar", FourCC("Midi")},  {".wav", FourCC("WAVE")},
    {".bndl", FourCC("Mbun")}, {".bnd", FourCC("Mbun")},  {".msd", FourCC("BYSQ")},
    {".bysq", FourCC("BYSQ")}, {".mov", FourCC("MooV")},  {".mp4", FourCC("MooV")},
    {".m4v", FourCC("MooV")},  {".mkv", FourCC("MooV")},  {".avi", FourCC("MooV")},
};

// Only the Pascal string's ASCII capitals are lowered, so text must be given in lower case. A name
// ending in '.MID' matches the pattern ".mid", but a pattern written as ".MID" would match
// nothing.
bool EqualsIgnoringCase(ConstStr255Param s, const char* text) {
  size_t n = std::strlen(text);
  if (s[0] != n) return false;
  for (size_t i = 0; i < n; ++i) {
    unsigned char a = s[i + 1];
    unsigned char b = static_cast<unsigned char>(text[i]);
    if (a >= 'A' && a <= 'Z') a = static_cast<unsigned char>(a + 32);
    if (a != b) return false;
  }
  return true;
}

// The type the four characters after the extension's dot spell (blank-padded).
OSType TypeFromExtension(ConstStr255Param extension) {
  OSType type = 0;
  for (int i = 0; i < 4; ++i) {
    // Bytes start at index 2 to skip the length byte and the dot, and missing ones become blanks.
    // For example '.wv' (length 3) gives 'wv  '. A fifth character after the dot is ignored.
    unsigned char c = i + 2 <= extension[0] ? extension[i + 2] : ' ';
    type = (type << 8) | c;
  }
  // An empty extension or a lone dot (length 0 or 1) gives 0.
  return extension[0] > 1 ? type : 0;
}

constexpr int32_t kHeaderBytes = 20;  // a document's first piece; every magic below fits
constexpr uint8_t kMaxFrameRateCode = 3;
constexpr uint32_t kMaxResolution = 0xFFFF;

// Returns false rather than reading past n when too few bytes were read to hold the magic at that
// offset.
bool StartsWith(const uint8_t* p, int32_t n, int32_t at, const char* magic) {
  int32_t length = int32_t(std::strlen(magic));
  return n >= at + length && std::memcmp(p + at, magic, size_t(length)) == 0;
}

// The first piece of a song document's header: a slot count and version the reader takes,
// a frame-rate code and a resolution in their ranges.
bool IsDocumentHeader(const uint8_t* p, int32_t n) {
  // Fewer than 20 bytes read, as with a short file that ended at eofErr, can never be a document
  // header.
  if (n < kHeaderBytes) return false;
  uint16_t version = ReadU16BE(p + kFileHeaderVersion);
  return ReadU16BE(p + kFileHeaderSlotCount) <= kMaxDocumentSlotCount && version != 0 &&
         version <= gSongFileVersion && p[kFileHeaderFrameRate] <= kMaxFrameRateCode &&
         ReadU32BE(p + kFileHeaderResolution) <= kMaxResolution;
}

bool IsMpegAudioHeader(const uint8_t* p, int32_t n) {
  if (StartsWith(p, n, 0, "ID3")) return true;
  // This form needs a first byte of 0xFF, a second byte with its top three bits set and a nonzero
  // value in bits 1–2, and at least four bytes read.
  return n >= 4 && p[0] == 0xFF && (p[1] & 0xE0) == 0xE0 && (p[1] & 0x06) != 0;
}

// The type the first bytes of a file stand for, or 0.
OSType TypeFromFirstBytes(const uint8_t* p, int32_t n) {
  // The tests run in order. The song document check, which tests field ranges rather than a magic,
  // is tried only after every magic has failed.
  if (StartsWith(p, n, 0, "MThd")) return FourCC("Midi");
  if (StartsWith(p, n, 0, "RIFF") && StartsWith(p, n, 8, "WAVE")) return FourCC("WAVE");
  if (StartsWith(p, n, 0, "FORM") && StartsWith(p, n, 8, "AIFF")) return FourCC("AIFF");
  if (StartsWith(p, n, 0, "FORM") && StartsWith(p, n, 8, "AIFC")) return FourCC("AIFC");
  if (StartsWith(p, n, 0, "OggS")) return FourCC("OggS");
  if (StartsWith(p, n, 0, "fLaC")) return FourCC("FLAC");
  if (StartsWith(p, n, 0, "caff")) return FourCC("caff");
  if (IsMpegAudioHeader(p, n)) return FourCC("MPG3");
  if (IsDocumentHeader(p, n)) return kSongDocumentType;
  return 0;
}

// The type a file's own first bytes stand for, or 0 when it cannot be read or is none.
OSType TypeFromContent(const FSSpec* fileSpec) {
  int16_t refNum = 0;
  if (FSpOpenDF(fileSpec, fsRdPerm, &refNum) != noErr) return 0;
  uint8_t bytes[kHeaderBytes] = {};
  SInt32 count = kHeaderBytes;
  OSErr err = FSRead(refNum, &count, bytes);
  // The fork is closed before the read's result is judged, so no return path leaves it open.
  FSClose(refNum);
  // eofErr is accepted because a file shorter than 20 bytes still yields its first count bytes,
  // and the checks look at only those.
  if (err != noErr && err != eofErr) return 0;
  return TypeFromFirstBytes(bytes, count);
}

}  // namespace

void GetNameExtension(ConstStr255Param name, StringPtr extension) {
  extension[0] = 0;
  // Scans back to the last dot only. A dot at position 1 (a name like '.hidden') or a tail longer
  // than five bytes gives an empty extension. For 'song.aiff', i is 5 and n is 5, so the extension
  // is '.aiff'.
  for (int i = name[0]; i >= 1; --i) {
    if (name[i] != '.') continue;
    int n = name[0] - i + 1;
    if (i > 1 && n <= kMaxExtension) {
      std::memcpy(extension + 1, name + i, size_t(n));
      extension[0] = static_cast<unsigned char>(n);
    }
    return;
  }
}

bool IsMidiFileExtension(ConstStr255Param extension) {
  return EqualsIgnoringCase(extension, ".mid") || EqualsIgnoringCase(extension, ".kar");
}

int16_t FileKindForType(OSType type) {
  for (const TypeKind& k : kTypeKinds)
    if (k.type == type) return k.kind;
  return kFileKindMidiFile;
}

bool HasDamagedSideFile(const FSSpec* fileSpec) {
  FInfo info;
  bool isFolder = false;
  // ioErr from FSpGetFInfo is taken as damage only when the item still exists and is not a folder.
  return FSpGetFInfo(fileSpec, &info) == ioErr && SpecExists(fileSpec, &isFolder) && !isFolder;
}

int16_t GetFileKind(const FSSpec* fileSpec, OSType* outType) {
  Str255 extension;
  GetNameExtension(fileSpec->name, extension);
  bool isFolder = false;
  // The error is returned in place of a kind, so callers must tell negative File Manager errors
  // from the kinds 0..7.
  if (SpecExists(fileSpec, &isFolder) && isFolder) return notAFileErr;
  FInfo info;
  OSErr err = FSpGetFInfo(fileSpec, &info);
  // The info is zeroed so that fdType is 0 and the name's extension decides the type.
  if (err == ioErr && HasDamagedSideFile(fileSpec)) info = FInfo();  // the name tells the type
  else if (err != noErr) return err;
  OSType type = info.fdType;
  // This is taken before the type is replaced, so 'TEXT' files also go through the extension
  // rules. The four-character guess from TypeFromExtension applies only to untyped files.
  bool byExtension = type == 0 || type == FourCC("TEXT");
  if (type == 0) type = TypeFromExtension(extension);
  // This tracks the Finder's own type, not the guess. For example, an untyped 'notes.xyz' gets
  // 'xyz ', which is a MIDI kind, and it stays untyped because no rule matches, so its first bytes
  // are examined.
  bool untyped = info.fdType == 0;
  if (byExtension) {
    for (const ExtensionRule& rule : kExtensionRules)
      if (EqualsIgnoringCase(extension, rule.extension)) {
        type = rule.type;
        untyped = false;
      }
  }
  // Neither a side file nor the name says what the file is: its first bytes do.
  if (untyped && FileKindForType(type) == kFileKindMidiFile) {
    // A content match replaces the type. Otherwise the extension guess stays, and the file counts
    // as a MIDI file.
    if (OSType found = TypeFromContent(fileSpec)) type = found;
  }
  if (outType) *outType = type;
  return FileKindForType(type);
}
