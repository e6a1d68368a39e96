#include "song/model/song_punch.h"

#include <algorithm>
#include <vector>

#include "song/model/song_context.h"
#include "song/model/song_layout.h"

namespace {

struct PunchCopy {
  uint32_t song = 0;  // the song block's handle id
  uint32_t in = 0, out = 0;
};

std::vector<PunchCopy> gPunchCopies;

PunchCopy* FindCopy(Handle handle) {
  for (PunchCopy& c : gPunchCopies)
    if (c.song == handle.id) return &c;
  return nullptr;
}

}  // namespace

void CopyPunchRangeToSong(uint32_t in, uint32_t out, bool enable) {
  if (!gCurrentSong || !gCurrentSongHandle) return;
  PunchCopy* copy = FindCopy(gCurrentSongHandle);
  if (!copy) {
    gPunchCopies.push_back(PunchCopy{gCurrentSongHandle.id});
    copy = &gPunchCopies.back();
  }
  copy->in = in;
  copy->out = out;
  if (enable) gCurrentSong[kSongOptions] |= kSongOptionPunch;
  else gCurrentSong[kSongOptions] &= uint8_t(~kSongOptionPunch);
}

bool GetSongPunchCopy(Handle handle, const uint8_t* song, uint32_t* in, uint32_t* out) {
  const PunchCopy* copy = FindCopy(handle);
  *in = copy ? copy->in : 0;
  *out = copy ? copy->out : 0;
  return song && (song[kSongOptions] & kSongOptionPunch) != 0;
}

void ForgetSongPunchCopy(Handle handle) {
  gPunchCopies.erase(std::remove_if(gPunchCopies.begin(), gPunchCopies.end(), [handle](const PunchCopy& c) { return c.song == handle.id; }),
                     gPunchCopies.end());
}
