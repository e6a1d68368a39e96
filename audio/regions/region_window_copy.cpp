/*
 * Copies the regions that play a window of one track audio record into the current track's record.
 * CopyRegionWindowIntoTrack sizes the window in destination frames, CutRegionWindow borders a copy
 * of the source list, and PlaceWindow writes that copy's records inside an audio edit. The source
 * list itself is never edited.
 */
#include "audio/regions/region_window_copy.h"

#include <algorithm>

#include "audio/regions/region_lists.h"
#include "audio/regions/region_media_hooks.h"
#include "audio/regions/region_placement.h"
#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "song/conductor/sample_position.h"
#include "song/instruments/rack_automation_fields.h"
#include "song/instruments/rack_sharing.h"
#include "song/model/audio_region.h"
#include "song/model/song_context.h"
#include "song/model/utility_track_access.h"

namespace {

// The rate the current track's audio plays at: its record's, else the one a new record
// would get.
float DestinationRate(float sourceRate) {
  // The handle is read big-endian from the track entry. A null or invalid one falls back to
  // sourceRate, the rate PlaceWindow passes to EnsureInsertRack for a new record.
  Handle kept(ReadU32BE(gCurrentTrack + kTrackInsertRack));
  return kept && IsValidHandle(kept) ? TrackAudioRate(kept) : sourceRate;
}

OSErr PlaceWindow(Handle piece, int32_t first, int32_t end, float sourceRate, int64_t a, int64_t frames,
                  uint32_t destTick, uint32_t destEndTick) {
  OSErr err = noErr;
  Handle destination = EnsureInsertRack(gCurrentTrack + kTrackInsertRack, sourceRate, true, &err);
  if (!destination) return err;
  OpenCurrentAudioEdit();
  err = ReplaceRegions(destination, a, a + frames, piece, first, end, true);
  // Closed even when ReplaceRegions fails, so the edit bracket stays balanced; the overview is
  // refreshed either way.
  CloseCurrentAudioEdit();
  RefreshRegionOverview(destTick, destEndTick);
  return err;
}

}  // namespace

Handle CutRegionWindow(Handle list, int64_t a, int64_t b, int32_t* first, int32_t* end, OSErr* err) {
  Handle piece = CopyRegionList(list);
  if (!piece) {
    *err = memFullErr;
    return Handle();
  }
  *err = SplitRegionAt(piece, a, b);
  ClearRegionMarks(piece);  // no loop step back from the window's end, nothing selected
  *first = RegionIndexStartingAt(piece, a);
  *end = RegionIndexStartingAt(piece, b);
  return piece;
}

OSErr CopyRegionWindowIntoTrack(Handle sourceAudio, int64_t sourceStart, int64_t sourceEnd, uint32_t destTick,
                               uint32_t destEndTick) {
  Handle list = sourceAudio && IsValidHandle(sourceAudio) ? TrackAudioRegionList(sourceAudio) : Handle();
  if (!list || CountAudioRegions(list) == 0 || sourceEnd <= sourceStart || !HasValidCurrentTrack()) return noErr;
  float sourceRate = TrackAudioRate(sourceAudio), rate = DestinationRate(sourceRate);
  // The window never runs past destEndTick: copies placed end to end by their ticks must not
  // overlap by a rounded frame.
  int64_t a = TickToSamplePosition(int32_t(destTick), rate);
  int64_t room = TickToSamplePosition(int32_t(destEndTick), rate) - a;
  // Example: 48000 source frames at 48000 Hz into a 44100 Hz track become 44100 frames; with room
  // for only 40000, the copy is cut to 40000.
  int64_t frames = std::min(int64_t(ConvertPositionRate(uint64_t(sourceEnd - sourceStart), sourceRate, rate)), room);
  if (frames <= 0) return noErr;
  // The source end is pulled back to match, here to about 43537 frames past sourceStart, so the
  // split takes no more than is placed.
  sourceEnd = std::min(sourceEnd, sourceStart + int64_t(ConvertPositionRate(uint64_t(frames), rate, sourceRate)));
  int32_t first = 0, end = 0;
  OSErr err = noErr;
  Handle piece = CutRegionWindow(list, sourceStart, sourceEnd, &first, &end, &err);
  if (!piece) return err;
  // A window of only silence, or a failed split, places nothing.
  if (err == noErr && HasAudibleRegionInRange(piece, first, end))
    err = PlaceWindow(piece, first, end, sourceRate, a, frames, destTick, destEndTick);
  DisposeHandle(piece);
  return err;
}
