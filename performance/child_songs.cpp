/*
 * Resolves a child reference of the current track to the child's song block. The reference divided
 * by 4 indexes the track's child table, whose cells hold big-endian handles, and the block must be
 * big enough to reach the colour. The name, colour and display-name functions all go through that
 * lookup, so they give null, false or nothing when the track, the index or the block fails. The
 * display name follows a linked child to the open song with its id, and OpenChildSequence hands
 * the request to the track list's hook.
 */
#include "performance/child_songs.h"

#include <algorithm>
#include <cstring>

#include "base/untitled_name.h"
#include "editors/tracklist/track_list_hooks.h"
#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "platform/system/sys_beep.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/model/songs.h"

namespace {

void CopyName(const uint8_t* source, Str255 name) {
  // The length is capped at kChildNameMax. A null source gives an empty name, so nothing is
  // copied.
  name[0] = uint8_t(std::min<int32_t>(source ? source[0] : 0, kChildNameMax));
  if (name[0]) std::memcpy(name + 1, source + 1, name[0]);
}

}  // namespace

uint8_t* GetChildSongByRef(uint16_t ref) {
  if (!gCurrentTrack) return nullptr;
  // The low two bits are dropped: reference 12 gives index 3.
  int32_t index = ref / 4;
  // An index at or past the child count gives null, so a reference read from a file that names no
  // child reads nothing.
  if (index >= gCurrentTrack[kTrackChildCount]) return nullptr;
  Handle song = Handle(ReadU32BE(gCurrentTrack + kTrackChildTable + index * kChildCellSize));
  // The block needs room through the colour's three u16, the last field read here.
  if (!song || GetHandleSize(song) < kSongColour + 6) return nullptr;
  return reinterpret_cast<uint8_t*>(HandleData(song));
}

uint8_t* GetChildSongName(uint16_t ref) {
  uint8_t* child = GetChildSongByRef(ref);
  return child ? child + kSongName : nullptr;
}

uint8_t* GetChildSongColor(uint16_t ref) {
  uint8_t* child = GetChildSongByRef(ref);
  return child ? child + kSongColour : nullptr;
}

bool ReadChildSongColor(uint16_t ref, RGBColor* colour) {
  const uint8_t* c = GetChildSongColor(ref);
  if (!c) return false;
  *colour = RGBColor{ReadU16BE(c), ReadU16BE(c + 2), ReadU16BE(c + 4)};
  return true;
}

void WriteChildSongColor(uint16_t ref, const RGBColor& colour) {
  uint8_t* c = GetChildSongColor(ref);
  if (!c) return;
  WriteU16BE(c, colour.red);
  WriteU16BE(c + 2, colour.green);
  WriteU16BE(c + 4, colour.blue);
}

void GetChildDisplayName(uint16_t ref, Str255 name) {
  const uint8_t* child = GetChildSongByRef(ref);
  name[0] = 0;
  if (child && (child[kSongFlags] & kSongFlagLinked)) {
    Handle song = FindSongById(ReadU16BE(child + kSongId), nullptr);
    // A linked song whose block is too small leaves the name empty, and the empty name becomes the
    // untitled name below.
    if (song && GetHandleSize(song) > kSongName + kChildNameMax)
      CopyName(reinterpret_cast<const uint8_t*>(HandleData(song)) + kSongName, name);
  } else if (child) {
    CopyName(child + kSongName, name);
  }
  if (name[0] == 0) CopyName(GetUntitledName(), name);
}

bool OpenChildSequence(int32_t n) {
  // Without a hook, or when the hook declines, there is a beep.
  if (gTrackListHooks.openChildSequence && gTrackListHooks.openChildSequence(n)) return true;
  SysBeep(1);
  return false;
}
