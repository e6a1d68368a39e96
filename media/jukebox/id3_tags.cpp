#include "media/jukebox/id3_tags.h"

#include <id3.h>
#include <id3/misc_support.h>
#include <id3/tag.h>

#include <cstring>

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

}  // namespace

int16_t ReadID3Tags(const char* path, char* title, char* artist, char* album, char* year, int32_t size) {
  if (size <= 0) return -50;
  for (char* buffer : {title, artist, album, year}) std::memset(buffer, 0, size_t(size));
  if (!path || !*path) return -43;
  ID3Tag* tag = ID3Tag_New();
  if (!tag) return -192;
  ID3Tag_LinkWithFlags(tag, path, ID3TT_ID3V1 | ID3TT_ID3V2);
  CopyFrameText(tag, ID3FID_TITLE, title, size);
  CopyFrameText(tag, ID3FID_LEADARTIST, artist, size);
  CopyFrameText(tag, ID3FID_ALBUM, album, size);
  CopyFrameText(tag, ID3FID_YEAR, year, size);
  ID3Tag_Delete(tag);
  return 0;
}

void WriteID3Tags(const char* path, const char* title, const char* artist, const char* album, const char* year) {
  ID3_Tag tag;
  tag.Link(path, ID3TT_ALL);
  flags_t kinds = 0;
  if (tag.HasV1Tag()) kinds |= ID3TT_ID3V1;
  if (tag.HasV2Tag()) kinds |= ID3TT_ID3V2;
  if (kinds == 0) kinds = ID3TT_ID3V1;
  if (*artist) ID3_AddArtist(&tag, artist, true);
  if (*album) ID3_AddAlbum(&tag, album, true);
  if (*title) ID3_AddTitle(&tag, title, true);
  if (*year) ID3_AddYear(&tag, year, true);
  if (kinds == ID3TT_ID3V1 && (TooLongForV1(artist) || TooLongForV1(album) || TooLongForV1(title)))
    kinds |= ID3TT_ID3V2;
  tag.Update(kinds);
}
