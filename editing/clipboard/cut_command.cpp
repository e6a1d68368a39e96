#include "editing/clipboard/cut_command.h"

#include "editing/edit_context.h"
#include "editing/clipboard/event_clipboard.h"
#include "editing/insert_remove_time.h"
#include "editing/time_range_clear.h"
#include "platform/system/quickdraw_random.h"
#include "base/iteration_abort.h"
#include "base/modifier_keys.h"
#include "song/events/utility_event_selection.h"
#include "song/model/clipboard_record.h"
#include "song/undo/undo_clipboard.h"
#include "song/undo/undo_ring.h"

namespace {

constexpr int32_t kCopyRackMode = 2;

// Opens the Cut's undo step: a record that takes over the clipboard as it was (the Cut makes
// a new one at once), left busy so that the clear (or Remove time) fills this same record.
// False when no record could be had.
bool OpenCutStep() {
  if (gClipboard) {
    if (MoveClipboardIntoUndo()) return true;
    if (IsUndoBusy()) DiscardOpenUndoRecord();
    return false;
  }
  UndoRecord* record = OpenUndoRecord();
  if (!record) return false;
  DisposeUndoRecord(record);
  SetUndoBusy(true);
  return true;
}

// Closes the step; a step that no edit filled (or a Cut that stopped early) is forgotten.
void CloseCutStep(bool ran) {
  SetUndoBusy(false);
  UndoRecord* record = GetCurrentUndoRecord();
  if (!ran || !record || !record->ownerSong) {
    // A Cut that made no clipboard leaves the one it found.
    ReturnClipboardFromUndo();
    DiscardOpenUndoRecord();
    return;
  }
  SetCurrentUndoKind(kUndoKindCut);
}

}  // namespace

namespace {

// The copy and the clear of a Cut, the clear told by the copy where the range lies
// (CutRangeHint).
bool CopyAndClear() {
  SInt32 seed = GetQDGlobalsRandomSeed();
  gIterationAbort = 0;
  CopyToClipboard(0, kCopyRackMode);
  if (gIterationAbort || (gEditContextKind != kContextInstruments && !HasTimeSelection())) return false;
  SetQDGlobalsRandomSeed(seed);
  if (IsOptionModifierDown()) {
    RemoveTime(IsEditorContext(), false, kUndoKindCut);
  } else {
    ClearRequest request;
    ClearInContext(&request, kUndoKindCut);
  }
  return true;
}

}  // namespace

void CutSelection() {
  if (!OpenCutStep()) return;
  gCutRangeHint = CutRangeHint();
  gCutRangeHint.armed = true;
  bool ran = CopyAndClear();
  gCutRangeHint = CutRangeHint();
  CloseCutStep(ran);
}
