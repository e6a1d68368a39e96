/*
 * Changes note durations by a signed tick delta, either over the selected notes of the selected
 * panes or, for one note, by a mouse drag. ChangeSelectedDurations hands ChangeOne to the
 * per-event walk, which edits each note inside a track-edit bracket, grows the track length to
 * cover it and keeps the latest end in the walk's result. NudgeSelectedDurations wraps that walk
 * in an undoable step. DragNoteLength only follows the pointer, showing outlines and a snapped
 * readout, and returns the new length without applying it.
 */
#include "editors/note_moves/note_durations.h"

#include <algorithm>

#include "editing/nudge_amount.h"
#include "editors/note_entry/grid_snapping.h"
#include "editors/note_entry/note_readout.h"
#include "editors/note_moves/drag_outlines.h"
#include "editors/note_moves/mouse_follow.h"
#include "editors/note_moves/selected_event_walk.h"
#include "editors/selection/event_hit_test.h"
#include "editors/timeline/timeline_axis.h"
#include "platform/quickdraw/cursors.h"
#include "platform/memory/memory.h"
#include "base/event_records.h"
#include "song/events/seq_event.h"
#include "song/model/song_context.h"
#include "song/model/track_edit_brackets.h"
#include "song/model/track_length.h"
#include "song/model/track_selection.h"
#include "song/model/utility_track_access.h"
#include "song/model/window_redraw.h"
#include "song/undo/undo_ring.h"
#include "song/undo/undo_steps.h"

namespace {

// The procedure's words: args[0] the delta, args[1] show; result the latest end.
void ChangeOne(uint8_t* note, PerEventProcedure* state) {
  // Non-notes, and notes whose track edit cannot begin, are skipped; every path past a successful
  // BeginTrackEdit reaches EndTrackEdit.
  if (SeqEventKind(note) != kKindNote || BeginTrackEdit() != noErr) return;
  // Read before the change: a long-note duration is left as is, so such notes neither lengthen the
  // track nor count toward the result.
  bool changeable = GetNoteDuration(note) != kLongNoteDuration;
  uint32_t end = ChangeNoteDuration(note, state->args[0]);
  if (changeable) {
    TrackLengthAtLeast(end);
    // A changed note's end is at least its start plus 1, so result is still 0 only before the
    // first changed note, and the readout shows that note alone.
    if (state->args[1] && state->result == 0)
      DrawNoteReadout(int32_t(SeqEventTime(note)), note[kEventData1], int32_t(end), kNoReadoutVelocity);
    // The end is capped at INT32_MAX before the signed max, so an end past it cannot turn
    // negative.
    state->result = std::max<int32_t>(state->result, int32_t(std::min<uint32_t>(end, INT32_MAX)));
  }
  EndTrackEdit();
}

int32_t RunNudge(void* context) {
  SetCurrentUndoKind(kNoteEditUndoKind);
  ChangeSelectedDurations(*static_cast<int32_t*>(context), true);
  return 1;
}

struct LengthDrag {
  int32_t start;
  int32_t pitch;
  bool snap;
  int32_t end;
};

// Snaps the pointer's time to the grid and keeps the end at least one tick past the start: a note
// at 480 dragged to a time of 400 gives 481, a length of 1.
int32_t SnappedEndAt(const LengthDrag& drag, int16_t x) {
  int32_t end = SnapTimeToGrid(XToTime(x), 0, drag.snap, true, nullptr);
  return std::max(end, drag.start + 1);
}

}  // namespace

uint32_t ChangeNoteDuration(uint8_t* note, int32_t delta) {
  uint32_t start = SeqEventTime(note);
  uint16_t duration = GetNoteDuration(note);
  if (duration == kLongNoteDuration) {
    ShowLongNoteReadout();
    return start;
  }
  // The length is held in 1..kMaxNoteLength: a duration of 10 with a delta of -20 gives 1.
  int32_t length = std::clamp<int32_t>(int32_t(duration) + delta, 1, kMaxNoteLength);
  SetNoteDuration(note, uint16_t(length));
  return start + uint32_t(length);
}

uint32_t ChangeSelectedDurations(int32_t delta, bool show) {
  PerEventProcedure state;
  state.proc = ChangeOne;
  state.args[0] = delta;
  state.args[1] = show ? 1 : 0;
  RunPerEventProcedure(&state);
  RedrawEventListWindow();
  InvalidateEditorWindow();
  SetSongModified();
  // The latest end of a changed note, or 0 when none changed.
  return uint32_t(state.result);
}

void NudgeSelectedDurations(int16_t direction) {
  // The nudge amount is capped at kMaxNoteLength before the sign of direction is applied.
  int32_t delta = direction * std::min<int32_t>(GetNudgeAmount(), kMaxNoteLength);
  uint8_t scope[kTrackSelectionBytes];
  GetSelectedPaneTracks(scope);
  RunUndoableEditInScope(RunNudge, scope, &delta);
}

int16_t DragNoteLength(bool snap, int32_t* length) {
  const uint8_t* note = CurrentTrackRecordAt(gHitEventOffset);
  if (!note) return -1;
  LengthDrag drag{int32_t(SeqEventTime(note)), note[kEventData1], snap, 0};
  drag.end = drag.start + std::max<int32_t>(GetNoteDuration(note), 1);
  PerEventProcedure count;
  count.proc = [](uint8_t* e, PerEventProcedure* s) {
    if (SeqEventKind(e) == kKindNote && ++s->result > 1) s->stop = true;
  };
  // Counts only when the clicked note is selected; the walk stops at the second note, so result
  // ends as 0, 1 or 2.
  if (note[kEventFlags] & kEventSelected) RunPerEventProcedure(&count);
  HideCursor();
  Point pt = gLastMousePoint;
  bool several = count.result > 1;
  DragOutline outline;
  // One pixel off the pointer, so the first pass always draws the outline.
  int16_t shownX = int16_t(pt.h - 1);
  MouseFollowStep step;
  do {
    step = FollowEditorMouse(&pt, nullptr);
    if (pt.h != shownX) {  // the frames follow the pointer, the readout the snapped end
      shownX = pt.h;
      ShowDragOutline(&outline, LengthenedNoteFrames(CurrentTrackRecordAt(gHitEventOffset), several, pt.h,
                                                     int16_t(pt.h - gLastMousePoint.h)));
    }
    // drag.end starts at the note's current end, so the readout is drawn only once the snapped end
    // moves away from it.
    int32_t end = SnappedEndAt(drag, pt.h);
    if (end != drag.end) DrawNoteReadout(drag.start, drag.pitch, end, kNoReadoutVelocity);
    drag.end = end;
  } while (step == kPointerMoved);
  HideDragOutline(&outline);
  ShowCursor();
  // A cancelled drag returns -1 and leaves *length untouched; otherwise the length is at least 1,
  // and the result is 1 when the clicked note is one of several selected.
  if (step == kPointerCancelled) return -1;
  *length = drag.end - drag.start;
  return count.result > 1 ? 1 : 0;
}
