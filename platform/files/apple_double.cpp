// AppleDouble version 2 sidecars, read and written as byte images.
#include "platform/files/apple_double.h"

#include <algorithm>
#include <cstring>

#include "platform/memory/byte_order.h"

// Writes a 32-byte Finder info image with every field big-endian. The type goes at 0, the creator
// at 4, the flags at 8, location v and h at 10 and 12, and the folder at 14. The 16 FXInfo bytes
// are copied unchanged into bytes 16 to 31, so out32 must have room for 32 bytes.
void WriteFinderInfoBytes(const FInfo& finfo, const FXInfo& fxinfo, UInt8* out32) {
  WriteU32BE(out32 + 0, finfo.fdType);
  WriteU32BE(out32 + 4, finfo.fdCreator);
  WriteU16BE(out32 + 8, finfo.fdFlags);
  WriteI16BE(out32 + 10, finfo.fdLocation.v);
  WriteI16BE(out32 + 12, finfo.fdLocation.h);
  WriteI16BE(out32 + 14, finfo.fdFldr);
  std::memcpy(out32 + 16, fxinfo.bytes, 16);
}

// The exact inverse of WriteFinderInfoBytes; in32 must have 32 readable bytes.
void ReadFinderInfoBytes(const UInt8* in32, FInfo* finfo, FXInfo* fxinfo) {
  finfo->fdType = ReadU32BE(in32 + 0);
  finfo->fdCreator = ReadU32BE(in32 + 4);
  finfo->fdFlags = ReadU16BE(in32 + 8);
  finfo->fdLocation.v = ReadI16BE(in32 + 10);
  finfo->fdLocation.h = ReadI16BE(in32 + 12);
  finfo->fdFldr = ReadI16BE(in32 + 14);
  std::memcpy(fxinfo->bytes, in32 + 16, 16);
}

OSErr ParseAppleDouble(const std::string& bytes, AppleDoubleInfo* info) {
  const UInt8* p = reinterpret_cast<const UInt8*>(bytes.data());
  const UInt64 size = bytes.size();
  if (size < kAppleDoubleHeaderSize || ReadU32BE(p) != kAppleDoubleMagic || ReadU32BE(p + 4) != kAppleDoubleVersion)
    return ioErr;
  const UInt64 count = ReadU16BE(p + 24);
  // The count comes from a 16-bit field, so the 64-bit product cannot overflow. The whole
  // descriptor table must lie inside the image, or the image is rejected.
  if (kAppleDoubleHeaderSize + count * kAppleDoubleEntrySize > size) return ioErr;
  AppleDoubleInfo out;
  for (UInt64 i = 0; i < count; ++i) {
    const UInt8* e = p + kAppleDoubleHeaderSize + i * kAppleDoubleEntrySize;
    const UInt32 id = ReadU32BE(e);
    const UInt64 offset = ReadU32BE(e + 4);
    const UInt64 length = ReadU32BE(e + 8);
    // Written as length > size - offset so the test cannot wrap. With size 100, offset 90 and
    // length 20, the entry is rejected because 20 > 10.
    if (offset > size || length > size - offset) return ioErr;
    std::string entry = bytes.substr(size_t(offset), size_t(length));
    if (id == kAppleDoubleFinderInfoID) {
      // A second Finder info entry, like a second resource fork entry below, rejects the whole
      // image.
      if (out.hasFinderInfo) return ioErr;
      // A short entry is zero-padded before decoding, so a 10-byte entry leaves bytes 10 to 31 at
      // zero. Bytes past the 32 are kept in finderInfoTail so BuildAppleDouble can write them
      // back.
      UInt8 image[kFinderInfoSize] = {0};
      std::memcpy(image, entry.data(), std::min<size_t>(entry.size(), kFinderInfoSize));
      ReadFinderInfoBytes(image, &out.finderInfo, &out.extFinderInfo);
      if (entry.size() > kFinderInfoSize) out.finderInfoTail = entry.substr(kFinderInfoSize);
      out.hasFinderInfo = true;
    } else if (id == kAppleDoubleResourceForkID) {
      if (out.hasResourceFork) return ioErr;
      out.resourceFork = std::move(entry);
      out.hasResourceFork = true;
    } else {
      out.otherEntries.push_back({id, std::move(entry)});
    }
  }
  *info = std::move(out);
  // info is assigned only here, so any ioErr return leaves the caller's info untouched.
  return noErr;
}

std::string BuildAppleDouble(const AppleDoubleInfo& info) {
  // The entries are laid out from where they are, the file made at its whole size at once: a
  // sidecar holds a resource fork of up to megabytes.
  std::string finder;
  struct Part {
    UInt32 id;
    // Points into info or at the local finder string, so both must outlive parts. No entry bytes
    // are copied until the final appends.
    const std::string* bytes;
  };
  std::vector<Part> parts;
  if (info.hasFinderInfo) {
    finder.assign(kFinderInfoSize, '\0');
    WriteFinderInfoBytes(info.finderInfo, info.extFinderInfo, reinterpret_cast<UInt8*>(finder.data()));
    finder += info.finderInfoTail;
    // Entries are written in a fixed order: Finder info, then the resource fork, then the other
    // entries in their stored order.
    parts.push_back({kAppleDoubleFinderInfoID, &finder});
  }
  if (info.hasResourceFork) parts.push_back({kAppleDoubleResourceForkID, &info.resourceFork});
  for (const AppleDoubleEntry& e : info.otherEntries) parts.push_back({e.id, &e.bytes});

  // Entry data starts right after the header and the table, which has one descriptor per part.
  size_t offset = kAppleDoubleHeaderSize + parts.size() * kAppleDoubleEntrySize;
  size_t total = offset;
  for (const Part& part : parts) total += part.bytes->size();
  std::string out;
  out.reserve(total);
  // The header and table are zero-filled first, so every header byte not written below stays zero.
  out.assign(offset, '\0');
  UInt8* p = reinterpret_cast<UInt8*>(out.data());
  WriteU32BE(p, kAppleDoubleMagic);
  WriteU32BE(p + 4, kAppleDoubleVersion);
  WriteU16BE(p + 24, static_cast<UInt16>(parts.size()));
  for (size_t i = 0; i < parts.size(); ++i) {
    UInt8* e = p + kAppleDoubleHeaderSize + i * kAppleDoubleEntrySize;
    WriteU32BE(e, parts[i].id);
    WriteU32BE(e + 4, static_cast<UInt32>(offset));
    WriteU32BE(e + 8, static_cast<UInt32>(parts[i].bytes->size()));
    // Each entry's offset is the start of data plus the lengths of the entries before it, in the
    // same order as the appends below.
    offset += parts[i].bytes->size();
  }
  for (const Part& part : parts) out += *part.bytes;
  return out;
}
