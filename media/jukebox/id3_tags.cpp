#include "media/jukebox/id3_tags.h"

#include <id3.h>
#include <id3/misc_support.h>
#include <id3/readers.h>
#include <id3/tag.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/memory/byte_order.h"

namespace {

constexpr size_t kId3v1TextChars = 30;

void CopyFrameText(const ID3_Tag& tag, ID3_FrameID id, char* buffer, int32_t size) {
  ID3_Frame* frame = tag.Find(id);
  if (!frame) return;
  ID3_Field* field = frame->GetField(ID3FN_TEXT);
  if (field) field->Get(buffer, size_t(size - 1));
  buffer[size - 1] = 0;
}

bool TooLongForV1(const char* text) { return std::strlen(text) > kId3v1TextChars; }

uint32_t SyncSafe(const uint8_t* p) {
  return uint32_t(p[0] & 0x7F) << 21 | uint32_t(p[1] & 0x7F) << 14 | uint32_t(p[2] & 0x7F) << 7 | uint32_t(p[3] & 0x7F);
}

constexpr size_t kMostTagBytes = 16u << 20;
constexpr size_t kTailBytes = 64u << 10;  // where ID3v1 tags stand, one after the other

// What of the file the tag library reads: the ID3v2 tags at its start (as far as their sizes
// say, at most 16 MB) and its last 64 KB (the ID3v1 tags), one after the other; the whole file
// when that is no longer. The library looks for tags a byte at a time, seeking for each, so it
// is handed these bytes in memory rather than the file. False when the file cannot be opened.
bool ReadTagImage(const char* path, std::vector<uint8_t>* image) {
  image->clear();
  FILE* file = std::fopen(path, "rb");
  if (!file) return false;
  size_t end = 0;  // the end of the tags one after the other at the start
  uint8_t header[10];
  while (end < kMostTagBytes && std::fseek(file, long(end), SEEK_SET) == 0 &&
         std::fread(header, 1, sizeof header, file) == sizeof header && std::memcmp(header, "ID3", 3) == 0)
    end += 10 + SyncSafe(header + 6) + ((header[5] & 0x10) ? 10 : 0);
  long fileSize = std::fseek(file, 0, SEEK_END) == 0 ? std::ftell(file) : 0;
  const size_t size = size_t(std::max(fileSize, 0L));
  size_t head = std::min({end, kMostTagBytes, size});  // a size claimed, not had
  size_t tailFrom = size - std::min(size, kTailBytes);
  if (tailFrom <= head) head = tailFrom = size;
  image->resize(head + (size - tailFrom));
  size_t got = std::fseek(file, 0, SEEK_SET) == 0 ? std::fread(image->data(), 1, head, file) : 0;
  if (got == head && tailFrom < size && std::fseek(file, long(tailFrom), SEEK_SET) == 0)
    got += std::fread(image->data() + head, 1, size - tailFrom, file);
  image->resize(got);
  std::fclose(file);
  return true;
}

// The tag library's reading of compressed frames cannot be trusted with a damaged file: it
// makes a block of the size a frame claims before inflating (gigabytes), and frees a block it
// never made when inflating fails. Whether the ID3v2 tags at the start of the bytes can be
// handed to the library: none has an extended header or unsynchronisation, and none of their
// frames is marked compressed, neither among the frames a walk by their sizes finds nor wherever
// a frame name stands (the library steps over damaged frames its own way). Such tags are rare;
// a file that has one keeps its ID3v1 texts.
bool IsId3v2TagSafe(const std::vector<uint8_t>& bytes) {
  constexpr uint32_t kMostInflated = 1u << 20;
  // Version 3 marks a compressed frame with bit 7 of its second flag byte, version 4 with bit 3
  // (and bit 0, the inflated size given).
  auto compressed = [](uint8_t major, uint8_t flags) { return major == 4 ? (flags & 0x08) != 0 : (flags & 0x80) != 0; };
  auto isIdChar = [](uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); };
  for (size_t tag = 0; tag + 10 <= bytes.size() && std::memcmp(bytes.data() + tag, "ID3", 3) == 0;) {
    const uint8_t major = bytes[tag + 3];
    // With an extended header or unsynchronisation the library finds the frames its own way
    // (through the bytes resynchronised, or on past the end of a tag too short for its header),
    // and damaged tags of that kind made it inflate into, and free, blocks no walk here
    // foresaw: such a tag is passed over whole.
    if (bytes[tag + 5] & 0xC0) return false;
    const size_t tagEnd = std::min(bytes.size(), tag + 10 + SyncSafe(bytes.data() + tag + 6));
    for (size_t at = tag + 10; at + 10 <= tagEnd && bytes[at] != 0;) {
      if (compressed(major, bytes[at + 9])) return false;
      at += 10 + size_t(major == 4 ? SyncSafe(bytes.data() + at + 4) : ReadU32BE(bytes.data() + at + 4));
    }
    for (size_t at = tag + 10; at + 14 <= tagEnd; ++at) {
      const uint8_t* frame = bytes.data() + at;
      if (!isIdChar(frame[0]) || !isIdChar(frame[1]) || !isIdChar(frame[2]) || !isIdChar(frame[3])) continue;
      // A name in a text can be followed by anything: version 3's flag bit is rare in texts,
      // version 4's is not, so there only a claim beyond any text counts.
      if (major == 4 ? (frame[9] & 0x09) == 0x09 && SyncSafe(frame + 10) > kMostInflated : compressed(major, frame[9]))
        return false;
    }
    tag += 10 + SyncSafe(bytes.data() + tag + 6) + ((bytes[tag + 5] & 0x10) ? 10 : 0);
  }
  return true;
}

bool IsId3v2TagSafe(const char* path) {
  std::vector<uint8_t> image;
  return !ReadTagImage(path, &image) || IsId3v2TagSafe(image);  // unopened: the library finds nothing either
}

// The tags the bytes have that can be read: ID3v1 when their last 128 begin "TAG", ID3v2 when
// they begin "ID3" and the tags there are safe to read.
uint16_t TagKinds(const std::vector<uint8_t>& image) {
  bool v2 = image.size() >= 3 && std::memcmp(image.data(), "ID3", 3) == 0;
  bool v1 = image.size() >= 128 && std::memcmp(image.data() + image.size() - 128, "TAG", 3) == 0;
  return uint16_t((v1 ? ID3TT_ID3V1 : 0) | (v2 && IsId3v2TagSafe(image) ? ID3TT_ID3V2 : 0));
}

}  // namespace

int16_t ReadID3Tags(const char* path, char* title, char* artist, char* album, char* year, int32_t size) {
  if (size <= 0) return -50;
  for (char* buffer : {title, artist, album, year}) std::memset(buffer, 0, size_t(size));
  if (!path || !*path) return -43;
  std::vector<uint8_t> image;
  if (!ReadTagImage(path, &image)) return 0;
  uint16_t kinds = TagKinds(image);
  if (kinds == 0) return 0;  // a file with neither tag is not handed to the library at all
  ID3_Tag tag;
  ID3_MemoryReader reader(image.data(), image.size());
  tag.Link(reader, kinds);
  CopyFrameText(tag, ID3FID_TITLE, title, size);
  CopyFrameText(tag, ID3FID_LEADARTIST, artist, size);
  CopyFrameText(tag, ID3FID_ALBUM, album, size);
  CopyFrameText(tag, ID3FID_YEAR, year, size);
  return 0;
}

void WriteID3Tags(const char* path, const char* title, const char* artist, const char* album, const char* year) {
  ID3_Tag tag;
  // A tag the library cannot take safely is left as it is; the ID3v1 tag is still written.
  bool v2Safe = IsId3v2TagSafe(path);
  tag.Link(path, v2Safe ? ID3TT_ALL : ID3TT_ID3V1);
  flags_t kinds = 0;
  if (tag.HasV1Tag()) kinds |= ID3TT_ID3V1;
  if (tag.HasV2Tag()) kinds |= ID3TT_ID3V2;
  if (kinds == 0) kinds = ID3TT_ID3V1;
  if (*artist) ID3_AddArtist(&tag, artist, true);
  if (*album) ID3_AddAlbum(&tag, album, true);
  if (*title) ID3_AddTitle(&tag, title, true);
  if (*year) ID3_AddYear(&tag, year, true);
  if (v2Safe && kinds == ID3TT_ID3V1 && (TooLongForV1(artist) || TooLongForV1(album) || TooLongForV1(title)))
    kinds |= ID3TT_ID3V2;
  tag.Update(kinds);
}
