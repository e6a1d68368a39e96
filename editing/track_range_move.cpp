#include "editing/track_range_move.h"

#include "editing/edit_context.h"
#include "editing/event_clipboard.h"
#include "editing/paste.h"
#include "editing/time_range_clear.h"
#include "song/events/time_selection.h"
#include "song/model/song_layout.h"
#include "song/model/track_selection.h"
#include "song/undo/undo_ring.h"
#include "song/undo/undo_steps.h"

namespace {

struct TrackRangeMove {
  uint32_t fromStart, fromEnd;
  bool copyOnly;
};

int32_t CutTrackRange(void* arg) {
  auto* move = static_cast<TrackRangeMove*>(arg);
  SetCurrentUndoKind(kUndoKindTrackMove);
  SetTimeRange(move->fromStart, move->fromEnd);
  CopyToClipboard(0, 2);
  if (!move->copyOnly && GetClipboardRecord()) ClearSelection();
  return 1;
}

}  // namespace

void TrackRangeClipboardOp(int32_t first, int32_t last, uint32_t fromStart, uint32_t fromEnd,
                           uint32_t to, bool copyOnly) {
  if (first > kMaxTrackNumbers - 1) first = 0;
  if (last > kMaxTrackNumbers - 1) last = kMaxTrackNumbers - 1;
  ClearTrackSelectionMask();
  SelectTrackSlotRange(first, last);
  RecomputeSelectionBounds(gTrackSelection, true);
  uint8_t selection[kTrackSelectionSize];
  SaveTrackSelection(selection);
  ClipboardState kept;
  SaveClipboardState(&kept);
  TrackRangeMove move{fromStart, fromEnd, copyOnly};
  if (copyOnly) CutTrackRange(&move);
  else RunUndoableEdit(CutTrackRange, &move);
  if (GetClipboardRecord()) {
    RestoreTrackSelection(selection);
    SetTimeRange(to, to + (fromEnd - fromStart));
    PasteFromClipboard(0, 0, 0, nullptr);
  }
  ClipboardCommand(true, true);
  RestoreClipboardState(&kept, true);
}
