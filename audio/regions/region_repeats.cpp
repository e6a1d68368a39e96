/*
 * Repeats a tick range of the current track's audio. RepeatRegionsAtTicks converts the range to
 * frames at the record's rate and cuts a standalone copy with CutRegionWindow. PlaceCopies then
 * writes that copy over each later period through ReplaceRegions, all inside the audio-edit
 * bracket, after which the list is normalised and the overview refreshed. InstallRegionRepeatHook
 * hands the function to the song model's media hooks.
 */
#include "audio/regions/region_repeats.h"

#include <algorithm>

#include "audio/regions/region_lists.h"
#include "audio/regions/region_media_hooks.h"
#include "audio/regions/region_placement.h"
#include "audio/regions/region_track_edits.h"
#include "audio/regions/region_window_copy.h"
#include "platform/memory/memory.h"
#include "song/conductor/sample_position.h"
#include "song/model/media_hooks.h"

namespace {

// The tick is clamped to INT32_MAX because TickToSamplePosition takes a signed 32-bit tick.
int64_t FrameAt(uint32_t tick, float rate) {
  return TickToSamplePosition(int32_t(std::min<uint32_t>(tick, INT32_MAX)), rate);
}

// The records of a..b of list in a copy of their own, cut at a and b and playing straight on.
struct RegionPiece {
  // The copy list is owned by RepeatRegionsAtTicks, which frees it after the copies are placed.
  Handle list = nullptr;
  int32_t first = 0, end = 0;
};

OSErr PlaceCopies(Handle trackAudio, const RegionPiece& piece, int64_t frames, uint32_t from, uint32_t period,
                  int32_t copies) {
  float rate = TrackAudioRate(trackAudio);
  for (int32_t j = 1; j <= copies; ++j) {
    // The tick is computed in 64 bits so it cannot wrap. For example, from 100 with period 500
    // puts copy 2 at tick 1100. Once a copy would start past INT32_MAX the loop stops, since later
    // copies only lie further out.
    uint64_t tick = uint64_t(from) + uint64_t(j) * period;
    if (tick > INT32_MAX) break;
    int64_t at = FrameAt(uint32_t(tick), rate);
    // Each copy replaces exactly the frames of the piece's length from its start, so audio after
    // it keeps its position.
    OSErr err = ReplaceRegions(trackAudio, at, at + frames, piece.list, piece.first, piece.end, false);
    if (err != noErr) return err;
  }
  return noErr;
}

}  // namespace

OSErr RepeatRegionsAtTicks(uint32_t from, uint32_t to, uint32_t period, int32_t copies) {
  Handle trackAudio = CurrentTrackAudio();
  Handle list = TrackAudioRegionList(trackAudio);
  if (!list || copies <= 0 || period == 0 || to <= from) return noErr;
  float rate = TrackAudioRate(trackAudio);
  // b is cut back to the list's end, so a range reaching past the audio copies only what exists.
  int64_t a = FrameAt(from, rate), b = std::min(FrameAt(to, rate), RegionListEnd(list));
  if (b <= a) return noErr;
  RegionPiece piece;
  OSErr err = noErr;
  OpenCurrentAudioEdit();
  // A cut error skips the copies, but the piece is still freed and the bracket still closed below.
  piece.list = CutRegionWindow(list, a, b, &piece.first, &piece.end, &err);
  if (err == noErr) err = PlaceCopies(trackAudio, piece, b - a, from, period, copies);
  if (piece.list) DisposeHandle(piece.list);
  NormalizeRegionList(TrackAudioRegionList(trackAudio), false);
  CloseCurrentAudioEdit();
  // last is the end tick of the final copy. For example, from 100, to 200, period 100 and copies 2
  // give 100 + 200 + 100 = 400, and the last copy spans 300..400.
  uint64_t last = uint64_t(from) + uint64_t(copies) * period + (to - from);
  RefreshRegionOverview(from, uint32_t(std::min<uint64_t>(last, INT32_MAX)));
  return err;
}

void InstallRegionRepeatHook() { gSongMediaHooks.repeatTrackRegions = RepeatRegionsAtTicks; }
