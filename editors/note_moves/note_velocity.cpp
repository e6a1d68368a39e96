/*
 * Edits note velocities in three ways: a vertical drag of a note's handle in non-drum views, a
 * value drag of a drum note in drum views, and an arrow-key offset over the selected notes. Each
 * change runs inside one undoable step, as a callback of RunUndoableEditInScope or
 * RunUndoableEditForCurrentTrack, with its state passed through the void pointer. Notes are named
 * by their offset in the current track's list and looked up again with NoteAt after an edit rather
 * than reached through an earlier pointer. gDrumVelocityOffset carries the drum note to the value
 * drag's callbacks only while DragDrumNoteVelocity runs.
 */
#include "editors/note_moves/note_velocity.h"

#include <algorithm>

#include "editors/note_entry/note_readout.h"
#include "editors/note_moves/drag_outlines.h"
#include "editors/note_moves/mouse_follow.h"
#include "editors/note_moves/selected_event_walk.h"
#include "editors/panes/drum_lane.h"
#include "editors/selection/event_hit_test.h"
#include "platform/memory/memory.h"
#include "base/busy_cursor.h"
#include "base/event_records.h"
#include "toolkit/dialogs/value_drag.h"
#include "toolkit/drawing/row_metrics.h"
#include "toolkit/drawing/scratch_rect.h"
#include "toolkit/windows/editor_panes.h"
#include "toolkit/windows/track_view_modes.h"
#include "song/events/event_lists.h"
#include "song/events/seq_event.h"
#include "song/model/song_context.h"
#include "song/model/track_edit_brackets.h"
#include "song/model/track_selection.h"
#include "song/model/utility_track_access.h"
#include "song/model/window_redraw.h"
#include "song/undo/undo_ring.h"
#include "song/undo/undo_steps.h"

namespace {

uint8_t* NoteAt(int32_t offset) {
  uint8_t* e = CurrentTrackRecordAt(offset);
  // Null both for an offset CurrentTrackRecordAt rejects and for a record that is not a note.
  return e && SeqEventKind(e) == kKindNote ? e : nullptr;
}

void OffsetOne(uint8_t* event, PerEventProcedure* state) {
  if (SeqEventKind(event) != kKindNote) return;
  if (BeginTrackEdit() != noErr) return;
  OffsetNoteVelocity(event, state->args[0]);
  EndTrackEdit();
  // Marks that at least one note changed, which OffsetSelectedVelocities checks before it redraws.
  state->result = 1;
}

// More than one selected note, the clicked one among them.
bool IsOneOfSeveralSelected(const uint8_t* clicked) {
  // An unselected clicked note is never one of several, and the walk is then skipped.
  if (!(clicked[kEventFlags] & kEventSelected)) return false;
  PerEventProcedure count;
  count.proc = [](uint8_t* e, PerEventProcedure* s) {
    // The walk stops at the second note, which is all the answer needs.
    if (SeqEventKind(e) == kKindNote && ++s->result > 1) s->stop = true;
  };
  RunPerEventProcedure(&count);
  return count.result > 1;
}

struct VelocityDrag {
  int32_t offset;     // of the clicked note in the current track's list
  int32_t velocity;   // the clicked note's velocity at the press
  // The signed velocity change the drag ended on; 0 for a cancelled or motionless drag.
  int32_t change;
};

// Follows the pointer; the stems show the velocities as they would become, and the readout
// the clicked note's.
int32_t FollowVelocityDrag(const VelocityDrag& drag, const uint8_t* note, DragOutline* outline) {
  Point start = gLastMousePoint, pt = start;
  bool several = IsOneOfSeveralSelected(note);
  int32_t shown = -1;
  for (;;) {
    MouseFollowStep step = FollowEditorMouse(&pt, nullptr);
    if (step == kPointerCancelled) return 0;
    // Upward movement raises the velocity: the pointer 3 pixels above the press gives 4 * 3 = 12,
    // and a clicked velocity of 120 then reads 127 after clamping.
    int32_t change = kVelocityPerPixel * (int32_t(start.v) - pt.v);
    // Outline and readout are redrawn only when the change differs, and before the release test,
    // so the last change is shown.
    if (change != shown) {
      shown = change;
      ShowDragOutline(outline, ChangedVelocityStems(note, several, change));
      DrawNoteReadout(int32_t(SeqEventTime(note)), note[kEventData1], kNoReadoutEnd,
                      ClampMidiByte(drag.velocity + change));
    }
    if (step == kPointerReleased) return change;
  }
}

int32_t ApplyVelocityDrag(void* context) {
  auto* drag = static_cast<VelocityDrag*>(context);
  uint8_t* note = NoteAt(drag->offset);
  // A note gone from the offset makes the undoable step return 0.
  if (!note) return 0;
  SetCurrentUndoKind(kNoteEditUndoKind);
  if (IsOneOfSeveralSelected(note)) {
    OffsetSelectedVelocities(drag->change);
  } else if (BeginTrackEdit() == noErr) {
    OffsetNoteVelocity(note, drag->change);
    EndTrackEdit();
  }
  // Looked up again after the edit, which may have rewritten the track's list.
  note = NoteAt(drag->offset);
  if (note) {
    // Copies the resulting velocity byte, bit 7 included, into gEventTemplate.
    gEventTemplate[kEventData2] = note[kEventData2];
    DrawNoteReadout(int32_t(SeqEventTime(note)), note[kEventData1], kNoReadoutEnd, note[kEventData2] & 0x7F);
  }
  return 1;
}

int32_t RunStep(void* context) {
  SetCurrentUndoKind(kNoteEditUndoKind);
  OffsetSelectedVelocities(*static_cast<int32_t*>(context));
  return 1;
}

// -1 outside a drum drag; NoteAt then yields null, so the drag callbacks do nothing.
int32_t gDrumVelocityOffset = -1;

void StoreDrumNoteVelocity(int32_t value) {
  uint8_t* note = NoteAt(gDrumVelocityOffset);
  if (!note) return;
  // Bit 7 of the byte is kept; only the low 7 bits take the clamped value.
  note[kEventData2] = uint8_t((note[kEventData2] & 0x80) | ClampMidiByte(value));
  DrawNoteReadout(int32_t(SeqEventTime(note)), note[kEventData1], kNoReadoutEnd, note[kEventData2] & 0x7F);
  InvalidateEditorWindow();
  SetSongModified();
}

// Each step of the drag: the field keeps the number (the next step and the commit start from
// it), and the note takes it at once.
void ShowAndStoreDrumVelocity(int32_t value) {
  SetValueFieldNumber(value);
  StoreDrumNoteVelocity(value);
}

// The value drag of a drum note's velocity, inside the undoable step: *changed tells whether
// the velocity byte is another than before.
int32_t RunDrumVelocityDrag(void* changed) {
  SetCurrentUndoKind(kNoteEditUndoKind);
  const uint8_t* note = NoteAt(gDrumVelocityOffset);
  if (!note) return 1;
  // The whole byte, bit 7 included, is kept to tell afterwards whether anything changed.
  const uint8_t before = note[kEventData2];
  Rect r;
  // Asked for at velocity 127, the rect spans the note's full row height even in a tall row; it is
  // made the scratch rect before the value drag runs.
  GetDrumNoteRect(gCurrentTrack, int32_t(SeqEventTime(note)), 127, note[kEventData1], GetNoteDuration(note), &r);
  SetScratchRectFrom(&r);
  // Dragged over 0..127 from the note's current low 7 bits, with StoreDrumNoteVelocity and
  // ShowAndStoreDrumVelocity as the drag's callbacks.
  TrackValueDragLoop(StoreDrumNoteVelocity, 0, 127, before & 0x7F, ShowAndStoreDrumVelocity, false);
  CommitValueFieldEdit();
  note = NoteAt(gDrumVelocityOffset);
  *static_cast<bool*>(changed) = note && note[kEventData2] != before;
  return 1;
}

}  // namespace

bool DragDrumNoteVelocity() {
  const uint8_t* note = NoteAt(gHitEventOffset);
  if (!note || !IsDrumViewMode(gCurrentViewMode)) return false;
  gDrumVelocityOffset = gHitEventOffset;
  // One undoable step; a drag that left the velocity as it was keeps none.
  bool changed = false;
  // The record is discarded only when the step ran and the byte ended where it began.
  if (RunUndoableEditForCurrentTrack(RunDrumVelocityDrag, &changed) && !changed) DiscardOpenUndoRecord();
  gDrumVelocityOffset = -1;
  return true;
}

void OffsetNoteVelocity(uint8_t* note, int32_t offset) {
  uint8_t v = note[kEventData2];
  // Example: 0x85 (bit 7 set, velocity 5) with offset -10 clamps -5 to 0 and gives 0x80.
  note[kEventData2] = uint8_t((v & 0x80) | ClampMidiByte((v & 0x7F) + offset));
}

void OffsetSelectedVelocities(int32_t offset) {
  PerEventProcedure state;
  state.proc = OffsetOne;
  state.args[0] = offset;
  RunPerEventProcedure(&state);
  // With no note changed, nothing is redrawn or marked modified.
  if (!state.result) return;
  RedrawEventListWindow();
  InvalidateEditorWindow();
  SetSongModified();
  // Redraws the readout from the time and value it last showed.
  DrawNoteReadout(gReadoutLastTime, gReadoutLastValue, kNoReadoutEnd, kNoReadoutVelocity);
}

bool DragNoteVelocity() {
  if (IsDrumViewMode(gCurrentViewMode)) return false;  // the drum map's own velocity editor takes those
  const uint8_t* note = NoteAt(gHitEventOffset);
  if (!note) return false;
  // Only the low 7 bits are taken, so bit 7 plays no part in the drag.
  VelocityDrag drag{gHitEventOffset, note[kEventData2] & 0x7F, 0};
  SetCursorResource(kVelocityDragCursor);
  DragOutline outline;
  drag.change = FollowVelocityDrag(drag, note, &outline);
  HideDragOutline(&outline);
  SetCursorResource(kArrowCursorId);
  // Cancelled and motionless drags both end here, before any undoable step is opened.
  if (drag.change == 0) return false;
  uint8_t scope[kTrackSelectionBytes];
  GetSelectedPaneTracks(scope);
  if (!RunUndoableEditInScope(ApplyVelocityDrag, scope, &drag)) return false;
  SetSongModified();
  InvalidateEditorWindow();
  RedrawEventListWindow();
  return true;
}

void StepSelectedVelocities(int32_t offset) {
  uint8_t scope[kTrackSelectionBytes];
  GetSelectedPaneTracks(scope);
  RunUndoableEditInScope(RunStep, scope, &offset);
}
