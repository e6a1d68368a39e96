#include "editing/track_range_move.h"

#include <algorithm>

#include "editing/edit_context.h"
#include "editing/event_filters.h"
#include "editing/clipboard/event_clipboard.h"
#include "editing/clipboard/paste.h"
#include "editing/time_range_clear.h"
#include "base/iteration_abort.h"
#include "platform/events/key_codes.h"
#include "song/events/time_selection.h"
#include "song/model/clipboard_record.h"
#include "song/model/song_layout.h"
#include "song/model/track_iterators.h"
#include "song/model/track_selection.h"
#include "song/undo/undo_copies.h"
#include "song/undo/undo_ring.h"

namespace {

constexpr int32_t kLastTrack = kMaxTrackNumbers - 1;
constexpr int32_t kCopyRackMode = 2;

struct TrackRangeMove {
  int32_t first, last, toFirst;
  uint32_t fromStart, fromEnd, to;
  bool copyOnly;
  bool pasted = false;  // the copy was made and pasted
};

// A track the engine would not let go stops the clear: the range is then left on the
// remaining source tracks as well (copied, never lost).
int32_t ClearSourceTrack(void* arg) {
  auto* request = static_cast<ClearRequest*>(arg);
  if (!request->abort) ClearTrackRange(request);
  return 0;
}

// The range leaves the source tracks as a Cut takes it, each track in its edit brackets. The
// tracks stay (emptied ones too): the step keeps only the tracks of the two blocks.
void ClearSourceTracks() {
  ClearRequest request;
  request.flags = kClearFlagsCut;
  ForEachSelectedTrackBusy(ClearSourceTrack, &request);
}

// The cut (or copy) of the source block and the paste at the destination, inside the step:
// nothing in here opens a step of its own.
int32_t RunTrackRangeMove(void* arg) {
  auto* move = static_cast<TrackRangeMove*>(arg);
  SetCurrentUndoKind(kUndoKindTrackMove);
  SelectTrackSlotRange(move->first, move->last);
  SetTimeRange(move->fromStart, move->fromEnd);
  CopyToClipboard(0, kCopyRackMode);
  uint8_t* record = GetClipboardRecord();
  if (!record || gIterationAbort) return 0;
  // A block that holds every track of the song still moves tracks only: the markers stay.
  EventClipboardView(record).SetWholeSong(0);
  if (!move->copyOnly) ClearSourceTracks();
  SelectTrackSlotRange(move->toFirst, move->toFirst + (move->last - move->first));
  SelectTrackWithNumber(move->toFirst);
  SetTimeRange(move->to, move->to + (move->fromEnd - move->fromStart));
  PasteFromClipboard(0, 0, 0, nullptr);
  move->pasted = true;
  return 1;
}

void AddBlockToScope(uint8_t* scope, int32_t first, int32_t last) {
  for (int32_t n = first; n <= last; ++n) AddSlotToScope(scope, n);
}

}  // namespace

OSErr TrackRangeClipboardOp(int32_t first, int32_t last, uint32_t fromStart, uint32_t fromEnd,
                            int32_t toFirst, uint32_t to, bool copyOnly) {
  if (first < 0 || first > kLastTrack) first = 0;
  if (last > kLastTrack) last = kLastTrack;
  if (last < first || fromEnd <= fromStart) return paramErr;
  int32_t span = last - first;
  uint32_t length = fromEnd - fromStart;
  toFirst = std::clamp(toFirst, 0, kLastTrack - span);
  to = std::clamp<uint32_t>(to, 1, UINT32_MAX - length);
  if (toFirst == first && to == fromStart) return paramErr;
  uint8_t scope[kTrackSelectionSize] = {};
  AddBlockToScope(scope, first, last);
  AddBlockToScope(scope, toFirst, toFirst + span);
  RecomputeSelectionBounds(scope, false);
  ClipboardState kept;
  SaveClipboardState(&kept);
  gIterationAbort = 0;
  TrackRangeMove move{first, last, toFirst, fromStart, fromEnd, to, copyOnly};
  int32_t ran = RunUndoableEditKeepingTracks(scope, RunTrackRangeMove, &move);
  if (ran && !move.pasted) DiscardOpenUndoRecord();  // the copy failed: nothing changed
  ClipboardCommand(true, true);
  RestoreClipboardState(&kept, true);
  if (!ran) return memFullErr;
  if (!move.pasted) return paramErr;
  // The dropped range, where it now lies, is the selection, and the song keeps it so (the
  // paste left a position at its end): the track selection stores the time range with it.
  SetTimeRange(to, to + length);
  SelectTrackSlotRange(toFirst, toFirst + span);
  return noErr;
}

bool IsRangeCopyDrop(uint32_t modifiers) {
  constexpr uint32_t kOption = optionKey | rightOptionKey;
  uint32_t held = modifiers & kHeldModifierMask;
  return (held & kOption) != 0 && (held & ~kOption) == 0;
}

int16_t MoveDroppedTrackRange(int16_t source, int16_t target, uint32_t start, uint32_t length,
                              uint32_t newStart, bool copy) {
  SetEditContextKind();
  // The editor's context takes only the events marked one by one; a dragged selection is a
  // range, and takes what the view shows of it, as the range filters of the front view do.
  UpdateEventFilters();
  uint32_t end = start + std::min(length, UINT32_MAX - start);
  OSErr err = TrackRangeClipboardOp(source, source, start, end, target, newStart, copy);
  FinishEditCommand();
  return err;
}
