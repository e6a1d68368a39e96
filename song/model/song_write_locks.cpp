/*
 * Locks high, before a write, each track's event, section and region list handles, recursing into
 * the tracks of every child sequence, plus the song's conductor map and the controller tables,
 * then unlocks the same set afterward. Unlocking also zeroes each track's first-event offset and
 * play cursor start and clears its locked bit.
 */
#include "song/model/song_write_locks.h"

#include <initializer_list>

#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "base/iteration_abort.h"
#include "base/memory_reserve.h"
#include "song/instruments/controller_tables.h"
#include "song/model/song_context.h"
#include "song/model/song_iterators.h"
#include "song/model/song_layout.h"
#include "song/model/utility_iteration.h"

namespace {

constexpr uint8_t kTrackStateLocked = 0x01;  // bit 0 of the track's state flags (byte 121)

Handle TrackHandle(int32_t offset) { return Handle(ReadU32BE(gCurrentTrack + offset)); }

// Each track's child sequences are walked with IterateTracks calling back into this function, so
// tracks nested at any depth get locked.
int32_t LockTrackAndChildren(void* arg) {
  LockTrackHandles(arg);
  ForEachChildSequenceAll(
      [](void* a) -> int32_t {
        IterateTracks(LockTrackAndChildren, a);
        return 0;
      },
      arg);
  return 0;
}

int32_t UnlockTrackAndChildren(void* arg) {
  UnlockTrackHandles(arg);
  ForEachChildSequenceAll(
      [](void* a) -> int32_t {
        IterateTracks(UnlockTrackAndChildren, a);
        return 0;
      },
      arg);
  return 0;
}

}  // namespace

int32_t LockTrackHandles(void*) {
  // Does nothing without a current song; a zero handle word in the track is skipped.
  if (!gCurrentSong) return 0;
  for (int32_t offset : {kTrackEventList, kTrackSectionList, kTrackRegionList}) {
    Handle h = TrackHandle(offset);
    if (h) LockHandleHigh(h);
  }
  return 0;
}

int32_t UnlockTrackHandles(void* arg) {
  // options may be null, which is the same as not keeping the section word.
  const auto* options = static_cast<const TrackUnlockOptions*>(arg);
  if (!gCurrentSong) return 0;
  if (Handle events = TrackHandle(kTrackEventList)) {
    WriteU32BE(gCurrentTrack + kTrackFirstEventOffset, 0);
    WriteU32BE(gCurrentTrack + kTrackPlayCursorStart, 0);
    gCurrentTrack[kTrackOutputFlags] &= uint8_t(~kTrackStateLocked);
    HUnlock(events);
  }
  if (Handle sections = TrackHandle(kTrackSectionList)) {
    HUnlock(sections);
    // A section list too short to hold the fourth word is only unlocked; otherwise, with keep, the
    // word moves into the track's pending word before being zeroed in the list.
    if (GetHandleSize(sections) >= kSectionListFourthWord + 4) {
      if (options && options->keep)
        WriteU32BE(gCurrentTrack + kTrackPendingWord, ReadU32BE(*sections + kSectionListFourthWord));
      WriteU32BE(*sections + kSectionListFourthWord, 0);
    }
  }
  if (Handle regions = TrackHandle(kTrackRegionList)) HUnlock(regions);
  return 0;
}

void LockConductorHandle() {
  if (!gCurrentSong) return;
  Handle map(ReadU32BE(gCurrentSong + kSongConductorMap));
  if (map) LockHandleHigh(map);
}

void UnlockConductorHandle() {
  if (!gCurrentSong) return;
  Handle map(ReadU32BE(gCurrentSong + kSongConductorMap));
  if (map) HUnlock(map);
}

void LockSongHandlesForWrite() {
  gIterationAbort = 0;
  IterateTracks(LockTrackAndChildren, nullptr);
  LockConductorHandle();
  for (int32_t k = 0; k < kControllerTableKinds; ++k) {
    if (gControllerMaps[k]) LockHandleHigh(gControllerMaps[k]);
    if (gChannelRows[k]) LockHandleHigh(gChannelRows[k]);
  }
}

void UnlockSongHandlesAfterWrite(const TrackUnlockOptions* options) {
  // The caller's abort flag is restored at the end, so this walk can run after an aborted write
  // without erasing that result.
  uint8_t savedAbort = gIterationAbort;
  gIterationAbort = 0;
  IterateTracks(UnlockTrackAndChildren, const_cast<TrackUnlockOptions*>(options));
  UnlockConductorHandle();
  for (int32_t k = 0; k < kControllerTableKinds; ++k) {
    if (gControllerMaps[k]) HUnlock(gControllerMaps[k]);
    if (gChannelRows[k]) HUnlock(gChannelRows[k]);
  }
  gIterationAbort = savedAbort;
}
