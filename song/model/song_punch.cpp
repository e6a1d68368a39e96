#include "song/model/song_punch.h"

#include "platform/memory/byte_order.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"

// Points that move are a change to the song (they are saved with it); the enable bit alone is
// not, since reading a document clears it.
void CopyPunchRangeToSong(uint32_t in, uint32_t out, bool enable) {
  if (!gCurrentSong) return;
  if (ReadU32BE(gCurrentSong + kSongPunchIn) != in || ReadU32BE(gCurrentSong + kSongPunchOut) != out)
    SetSongModified();
  WriteU32BE(gCurrentSong + kSongPunchIn, in);
  WriteU32BE(gCurrentSong + kSongPunchOut, out);
  if (enable) gCurrentSong[kSongOptions] |= kSongOptionPunch;
  else gCurrentSong[kSongOptions] &= uint8_t(~kSongOptionPunch);
}

bool GetSongPunchCopy(const uint8_t* song, uint32_t* in, uint32_t* out) {
  *in = song ? ReadU32BE(song + kSongPunchIn) : 0;
  *out = song && *in ? ReadU32BE(song + kSongPunchOut) : 0;
  return song && (song[kSongOptions] & kSongOptionPunch) != 0;
}
