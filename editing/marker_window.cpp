/*
 * Turns the marker list's selection into what Copy and Cut take: a time range covering the
 * selected markers, and a clipboard song cut down to those markers. It also steps the marker
 * window's index back when the marker it shows is deleted. KeepSelectedClipboardMarkers switches
 * to the clipboard song and pops that context again before it returns.
 */
#include "editing/marker_window.h"

#include <algorithm>

#include "song/conductor/markers.h"
#include "song/events/time_selection.h"
#include "song/model/clipboard_record.h"
#include "song/model/song_context.h"

int32_t gMarkerWindowIndex = -1;

void FollowMarkerDeletion(int32_t index) {
  if (gMarkerWindowIndex == index) --gMarkerWindowIndex;
}

namespace {

bool IsMarkerSelected(const uint8_t* r) { return (MarkerFlags(r) & kMarkerSelected) != 0; }

}  // namespace

bool SpanSelectedMarkers() {
  uint64_t low = UINT64_MAX, high = 0;
  for (int32_t i = 0; i < CountMarkers(); ++i) {
    const uint8_t* r = GetMarkerAt(i);
    if (!IsMarkerSelected(r)) continue;
    uint64_t tick = MarkerTick(r), length = MarkerLength(r);
    low = std::min(low, tick);
    // A marker of length 0 still counts as one tick, so a lone selected marker at tick 480 gives
    // the range 480..481.
    high = std::max(high, tick + (length > 0 ? length : 1));
  }
  if (low == UINT64_MAX) return false;
  SetTimeRange(uint32_t(std::max<uint64_t>(low, 1)), uint32_t(std::min<uint64_t>(high, kMarkerEndTick)));
  return true;
}

void KeepSelectedClipboardMarkers() {
  if (!gClipboardPart2 || PushSongContext() != noErr) return;
  SelectSong(gClipboardPart2);
  bool any = false;
  // The first loop only checks whether any marker is selected. The second loop runs backward so
  // that a deletion does not shift the indices still to be visited.
  for (int32_t i = 0; i < CountMarkers() && !any; ++i) any = IsMarkerSelected(GetMarkerAt(i));
  for (int32_t i = CountMarkers() - 1; any && i >= 0; --i)
    if (!IsMarkerSelected(GetMarkerAt(i))) DeleteMarker(GetMarkerAt(i));
  PopSongContext();
}
