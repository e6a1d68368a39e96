#include "media/jukebox/id3_tags.h"

#include <id3.h>
#include <id3/misc_support.h>
#include <id3/tag.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/memory/byte_order.h"

namespace {

constexpr size_t kId3v1TextChars = 30;

void CopyFrameText(ID3Tag* tag, ID3_FrameID id, char* buffer, int32_t size) {
  ID3Frame* frame = ID3Tag_FindFrameWithID(tag, id);
  if (!frame) return;
  ID3Field* field = ID3Frame_GetField(frame, ID3FN_TEXT);
  if (field) ID3Field_GetASCII(field, buffer, size_t(size - 1));
  buffer[size - 1] = 0;
}

bool TooLongForV1(const char* text) { return std::strlen(text) > kId3v1TextChars; }

uint32_t SyncSafe(const uint8_t* p) {
  return uint32_t(p[0] & 0x7F) << 21 | uint32_t(p[1] & 0x7F) << 14 | uint32_t(p[2] & 0x7F) << 7 | uint32_t(p[3] & 0x7F);
}

// The tag library takes a compressed frame's size before inflating as it stands and makes a
// block of it: a damaged or hostile file asks for gigabytes. Whether the ID3v2 tags at the
// file's start can be handed to the library: no frame header marked compressed (as versions
// 3 and 4 mark it) claims more than the texts read can need, neither among the frames a walk
// by their sizes finds nor wherever a frame name stands (the library steps over damaged frames
// its own way).
bool IsId3v2TagSafe(const char* path) {
  constexpr uint32_t kMostInflated = 1u << 20;
  constexpr size_t kMostTagBytes = 16u << 20;
  FILE* file = std::fopen(path, "rb");
  if (!file) return true;  // the library finds nothing either
  std::vector<uint8_t> bytes;
  size_t end = 0;  // the end of the tags one after the other at the start
  uint8_t header[10];
  while (end < kMostTagBytes && std::fseek(file, long(end), SEEK_SET) == 0 &&
         std::fread(header, 1, sizeof header, file) == sizeof header && std::memcmp(header, "ID3", 3) == 0)
    end += 10 + SyncSafe(header + 6) + ((header[5] & 0x10) ? 10 : 0);
  bytes.resize(std::min(end, kMostTagBytes));
  std::fseek(file, 0, SEEK_SET);
  bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file));
  std::fclose(file);
  auto claimsTooMuch = [&bytes](size_t at) {
    const uint8_t* frame = bytes.data() + at;
    return at + 14 <= bytes.size() && (frame[9] & 0x88) != 0 && ReadU32BE(frame + 10) > kMostInflated;
  };
  // The frames as a walk by their sizes finds them, whatever their names, in each tag.
  for (size_t tag = 0; tag + 10 <= bytes.size() && std::memcmp(bytes.data() + tag, "ID3", 3) == 0;) {
    size_t tagEnd = std::min(bytes.size(), tag + 10 + SyncSafe(bytes.data() + tag + 6));
    for (size_t at = tag + 10; at + 10 <= tagEnd && bytes[at] != 0;) {
      if (claimsTooMuch(at)) return false;
      at += 10 + size_t(bytes[tag + 3] == 4 ? SyncSafe(bytes.data() + at + 4) : ReadU32BE(bytes.data() + at + 4));
    }
    tag += 10 + SyncSafe(bytes.data() + tag + 6) + ((bytes[tag + 5] & 0x10) ? 10 : 0);
  }
  // And any frame name the library may find stepping over a damaged frame.
  auto isIdChar = [](uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); };
  for (size_t at = 0; at + 14 <= bytes.size(); ++at) {
    const uint8_t* frame = bytes.data() + at;
    if (isIdChar(frame[0]) && isIdChar(frame[1]) && isIdChar(frame[2]) && isIdChar(frame[3]) && claimsTooMuch(at))
      return false;
  }
  return true;
}

}  // namespace

int16_t ReadID3Tags(const char* path, char* title, char* artist, char* album, char* year, int32_t size) {
  if (size <= 0) return -50;
  for (char* buffer : {title, artist, album, year}) std::memset(buffer, 0, size_t(size));
  if (!path || !*path) return -43;
  ID3Tag* tag = ID3Tag_New();
  if (!tag) return -192;
  ID3Tag_LinkWithFlags(tag, path, IsId3v2TagSafe(path) ? ID3TT_ID3V1 | ID3TT_ID3V2 : ID3TT_ID3V1);
  CopyFrameText(tag, ID3FID_TITLE, title, size);
  CopyFrameText(tag, ID3FID_LEADARTIST, artist, size);
  CopyFrameText(tag, ID3FID_ALBUM, album, size);
  CopyFrameText(tag, ID3FID_YEAR, year, size);
  ID3Tag_Delete(tag);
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
