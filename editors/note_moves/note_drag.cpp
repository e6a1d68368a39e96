/*
 * Drags notes in time and pitch, either one note alone or the selection of the selected panes, as
 * one undoable step that is taken back whole if the drag is cancelled or ends outside the pane.
 * MoveSelectedNotes fills a NoteDragState from the clicked note and runs RunNoteDrag inside the
 * undo scope. There, PrepareDrag measures the room and picks the mode, option leaves copies
 * behind, and TrackNoteDrag follows the mouse. On each move, ApplyNoteDragDelta computes the total
 * change from the click, and MoveNotesBy applies only the part not yet applied. In single mode,
 * gEventTemplate holds the note's current bytes, which is how the note is found again.
 */
#include "editors/note_moves/note_drag.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "editors/note_drawing/note_boxes.h"
#include "editors/note_entry/grid_snapping.h"
#include "editors/note_entry/note_readout.h"
#include "editors/note_entry/note_values.h"
#include "editors/note_moves/drag_outlines.h"
#include "editors/note_moves/follow_hold.h"
#include "editors/note_moves/mouse_follow.h"
#include "editors/note_moves/selected_event_walk.h"
#include "editors/selection/event_hit_test.h"
#include "editors/timeline/click_state.h"
#include "editors/timeline/timeline_axis.h"
#include "platform/events/key_codes.h"
#include "platform/memory/memory.h"
#include "platform/quickdraw/geometry.h"
#include "base/busy_cursor.h"
#include "base/event_records.h"
#include "toolkit/windows/editor_panes.h"
#include "song/events/event_lists.h"
#include "song/events/event_sort.h"
#include "song/model/song_context.h"
#include "song/model/track_edit_brackets.h"
#include "song/model/track_length.h"
#include "song/model/track_selection.h"
#include "song/model/utility_track_access.h"
#include "song/model/window_redraw.h"
#include "song/undo/undo_exchange.h"
#include "song/undo/undo_ring.h"
#include "song/undo/undo_steps.h"

// When nonzero, drags start with the axis undecided, so the first clear motion fixes time or
// pitch; shift reverses this for one drag.
uint8_t gAxisLockPreference = 0;

namespace {

constexpr int16_t kRowViewOffsetH = 3, kRowViewOffsetV = 5;

// The byte offset of the first record of the current track equal to the 14 bytes, or -1.
int32_t FindRecord(const uint8_t* record) {
  Handle list = GetCurrentTrackEventList();
  if (!list) return -1;
  auto* base = reinterpret_cast<uint8_t*>(HandleData(list));
  uint32_t size = uint32_t(GetHandleSize(list));
  // The walk stops at the list's end, at a record with time 0, or at a record whose length cannot
  // be read. Only records of kLongEventSize are compared.
  for (uint32_t at = 0; at < size && SeqEventTime(base + at) != 0;) {
    uint32_t length = SeqEventLengthWithin(base + at, size - at);
    if (length == 0) break;
    if (length == kLongEventSize && std::memcmp(base + at, record, kLongEventSize) == 0) return int32_t(at);
    at += length;
  }
  return -1;
}

// The procedure's words: args[0] the time change, args[1] the pitch change, args[2] set once
// the track's edit bracket is open.
void MoveOne(uint8_t* e, PerEventProcedure* s) {
  if (SeqEventKind(e) != kKindNote) return;
  // Each track's bracket opens on its first note, so a track the walk gives no note stays
  // unbracketed.
  if (!s->args[2]) {
    if (BeginTrackEdit() != noErr) return;
    s->args[2] = 1;
  }
  SetSeqEventTime(e, uint32_t(int64_t(SeqEventTime(e)) + s->args[0]));
  // The pitch is added in eight bits; the room set by SetRoom is what keeps it within 0–127.
  e[kEventData1] = uint8_t(e[kEventData1] + s->args[1]);
  TrackLengthAtLeast(SeqEventTime(e) + GetNoteDuration(e));
}

void SortMovedTrack(PerEventProcedure* s) {
  // Runs after each track's walk: sorting restores time order, and clearing the flag lets the next
  // track open its own bracket.
  if (!s->args[2]) return;
  SortTrackEvents();
  EndTrackEdit();
  s->args[2] = 0;
}

// The room of the notes a move takes: the earliest start and the pitch bounds.
void NoteRoom(uint8_t* e, PerEventProcedure* s) {
  // Collects the earliest start in args[0], the lowest pitch in args[1] and the highest in
  // args[2], and counts the notes in result.
  if (SeqEventKind(e) != kKindNote) return;
  s->args[0] = std::min<int32_t>(s->args[0], int32_t(std::min<uint32_t>(SeqEventTime(e), INT32_MAX)));
  s->args[1] = std::min<int32_t>(s->args[1], e[kEventData1]);
  s->args[2] = std::max<int32_t>(s->args[2], e[kEventData1]);
  ++s->result;
}

void SetRoom(NoteDragState* state, int32_t earliest, int32_t low, int32_t high) {
  // For example, earliest 481 with pitches 40 to 100 allows dt down to -480 (so no note goes
  // before tick 1) and dpitch from -40 to +27.
  state->minDt = 1 - earliest;
  state->minPitch = int16_t(-low);
  state->maxPitch = int16_t(127 - high);
}

void MoveSingleNote(NoteDragState* state, int32_t dt, int32_t dpitch, bool single) {
  // The note is found by its full bytes, since the sort after an earlier step may have moved its
  // offset.
  int32_t at = FindRecord(gEventTemplate);
  uint8_t* e = CurrentTrackRecordAt(at);
  if (!e || BeginTrackEdit() != noErr) return;
  SetSeqEventTime(gEventTemplate, uint32_t(int64_t(SeqEventTime(gEventTemplate)) + dt));
  if (!single) gEventTemplate[kEventData1] = uint8_t(gEventTemplate[kEventData1] + dpitch);
  // With single set, the pitch stays as it was and only the bytes before kEventData1 are written.
  std::memcpy(e, gEventTemplate, single ? kEventData1 : kEventData2);  // time, flags, status (and pitch)
  SortTrackEvents();
  TrackLengthAtLeast(SeqEventTime(gEventTemplate) + GetNoteDuration(gEventTemplate));
  EndTrackEdit();
  (void)state;
}

// The pitch range of the selection follows a move of the selection (not while it is every pitch).
void ShiftPitchRange(int32_t dpitch) {
  // The range is shifted with clamping, for example 60..72 moved by +5 becomes 65..77.
  if (dpitch == 0 || (gFilterLowNote == 0 && gFilterHighNote == 127)) return;
  gFilterLowNote = uint8_t(std::clamp<int32_t>(gFilterLowNote + dpitch, 0, 127));
  gFilterHighNote = uint8_t(std::clamp<int32_t>(gFilterHighNote + dpitch, 0, 127));
}

int32_t SnapToGridOffset(int32_t time, int32_t gridOffset) {
  int32_t value = std::max<int32_t>(GetNoteValue(), 1);
  int32_t base = SnapTimeToGrid(time, value, true, false, nullptr);
  // Keeps the note's own distance from the note-value grid: a time that snaps to 960, with
  // gridOffset 40, gives 1000. The result is never below tick 1.
  return std::max(base + gridOffset, 1);
}

void DecideAxis(NoteDragState* state, Point pt, int16_t* axis) {
  int32_t dx = std::abs(pt.h - state->click.h), dy = std::abs(pt.v - state->click.v);
  // Motion within kAxisDecisionSlop decides nothing; a tie of at least two pixels goes to time.
  if (std::max(dx, dy) <= kAxisDecisionSlop) return;
  if (dx >= 2 && dx >= dy) {
    *axis = kDragAxisTime;
  } else if (dy >= 2 && dy > dx) {
    *axis = kDragAxisPitch;
    state->offsetH = int16_t(state->offsetH + (pt.h - state->click.h));  // the time stays put
  }
}

void ShowDragReadout(NoteDragState* state, Point) {
  DrawNoteReadout(int32_t(SeqEventTime(gEventTemplate)), gEventTemplate[kEventData1], kNoReadoutEnd,
                  kNoReadoutVelocity);
  (void)state;
}

// The selected notes of the selected panes get copies that stay behind; the notes keep moving.
void CopySelectedNotes() {
  PerEventProcedure copy;
  // Static because the lambdas capture nothing and serve as plain function pointers; finish
  // empties it for each track.
  static std::vector<uint8_t> copies;  // the copies of the track being walked
  copies.clear();
  copy.wholeList = true;
  copy.proc = [](uint8_t* e, PerEventProcedure*) {
    if (SeqEventKind(e) != kKindNote) return;
    size_t at = copies.size();
    copies.resize(at + kLongEventSize);
    std::memcpy(&copies[at], e, kLongEventSize);
    // The copies are unselected, so they stay in place while the selected originals move.
    copies[at + kEventFlags] &= uint8_t(~kEventSelected);
  };
  copy.finish = [](PerEventProcedure*) {
    if (copies.empty() || BeginTrackEdit() != noErr) return;
    for (size_t at = 0; at < copies.size(); at += kLongEventSize) {
      std::memcpy(gEventTemplate, &copies[at], kLongEventSize);
      InsertTemplateEvent(SeqEventTime(gEventTemplate));
    }
    EndTrackEdit();
    copies.clear();
  };
  RunPerEventProcedure(&copy);
}

// The clicked note alone becomes the selected one of its track.
void SelectOnlyNote(int32_t offset) {
  ForEachCurrentTrackNote([](uint8_t* e, void*) { e[kEventFlags] &= uint8_t(~kEventSelected); }, nullptr);
  if (uint8_t* e = CurrentTrackRecordAt(offset)) e[kEventFlags] |= kEventSelected;
}

struct NoteDragRun {
  NoteDragState state;
  int32_t offset;
  uint32_t modifiers;
  int16_t axis;
  int16_t result;
};

void PrepareDrag(NoteDragRun* run) {
  NoteDragState& s = run->state;
  uint8_t* note = CurrentTrackRecordAt(run->offset);
  PerEventProcedure room;
  room.proc = NoteRoom;
  room.args[0] = INT32_MAX;
  room.args[1] = 127;
  room.wholeList = true;
  // The room is measured only when the clicked note is selected; an unselected note, or a
  // selection of one, moves alone.
  if (note[kEventFlags] & kEventSelected) RunPerEventProcedure(&room);
  s.mode = room.result > 1 ? kMoveSelection : kMoveSingleNote;
  if (s.mode == kMoveSingleNote) {
    SelectOnlyNote(run->offset);
    SetRoom(&s, s.noteTime, s.notePitch, s.notePitch);
  } else {
    SetRoom(&s, room.args[0], room.args[1], room.args[2]);
  }
  // Taken after SelectOnlyNote, so the template holds the same selected flag as the record, which
  // FindRecord needs for its byte comparison.
  std::memcpy(gEventTemplate, CurrentTrackRecordAt(run->offset), kLongEventSize);
  GetPaneContentRect(gCurrentPaneIndex, &s.limit);
}

int32_t RunNoteDrag(void* context) {
  auto* run = static_cast<NoteDragRun*>(context);
  SetCurrentUndoKind(kNoteEditUndoKind);
  if (!CurrentTrackRecordAt(run->offset)) return 0;
  PrepareDrag(run);
  bool copy = (run->modifiers & optionKey) && !(run->modifiers & shiftKey);
  if (copy && run->state.mode == kMoveSelection) {
    CopySelectedNotes();
  } else if (copy && BeginTrackEdit() == noErr) {
    uint8_t moving[kLongEventSize];
    std::memcpy(moving, gEventTemplate, kLongEventSize);
    // The inserted copy is unselected, so its bytes differ from the template's and FindRecord
    // keeps finding the moving note.
    gEventTemplate[kEventFlags] &= uint8_t(~kEventSelected);
    InsertTemplateEvent(SeqEventTime(gEventTemplate));  // the copy stays; the note moves on
    std::memcpy(gEventTemplate, moving, kLongEventSize);
    EndTrackEdit();
  }
  run->result = TrackNoteDrag(run->state.mode, &run->state, run->state.limit, &run->axis, ShowDragReadout);
  // Answers 1 whatever the drag's outcome; run->result carries that outcome to MoveSelectedNotes.
  return 1;
}

}  // namespace

void SetDragOffsets(NoteDragState* state, const Rect& noteRect) {
  // These are the click's distances from the note rectangle's top-left corner, so the note keeps
  // its place under the mouse.
  state->offsetH = int16_t(state->click.h - noteRect.left);
  state->offsetV = int16_t(state->click.v - noteRect.top);
  if (gCurrentViewMode == kDrumViewMode) {
    state->offsetH = int16_t(state->offsetH - kRowViewOffsetH);
    state->offsetV = int16_t(state->offsetV - kRowViewOffsetV);
  } else if (gCurrentViewMode == kWideDrumViewMode) {
    state->offsetH = int16_t(state->offsetH + 1);
    state->offsetV = 0;
  }
}

void MoveNotesBy(int16_t mode, NoteDragState* state, int32_t dt, int32_t dpitch, bool audition, bool single) {
  (void)audition;  // the moved notes are not played while dragging
  if (dt == 0 && dpitch == 0) return;
  if (mode == kMoveSingleNote) {
    MoveSingleNote(state, dt, dpitch, single);
  } else {
    PerEventProcedure move;
    move.proc = MoveOne;
    move.finish = SortMovedTrack;
    move.args[0] = dt;
    move.args[1] = dpitch;
    move.wholeList = true;
    RunPerEventProcedure(&move);
    ShiftPitchRange(dpitch);
    // In selection mode, the template moves by the same amounts so the readout follows the clicked
    // note.
    SetSeqEventTime(gEventTemplate, uint32_t(int64_t(SeqEventTime(gEventTemplate)) + dt));
    gEventTemplate[kEventData1] = uint8_t(gEventTemplate[kEventData1] + dpitch);
  }
  // The totals grow only by what was passed in here; ApplyNoteDragDelta subtracts them on the next
  // step.
  state->dt += dt;
  state->dpitch = int16_t(state->dpitch + dpitch);
  state->moved = true;
  RedrawEventListWindow();
  InvalidateEditorWindow();
}

void ApplyNoteDragDelta(NoteDragState* state, Point where, int16_t axis) {
  // The time is read at the note's left edge rather than at the mouse, by removing offsetH.
  int32_t time = SnapTimeToGrid(XToTime(where.h - state->offsetH), 0, gSnapSwitch != 0, true, nullptr);
  if (state->mode == kMoveSelectionOnGrid) time = SnapToGridOffset(time, state->gridOffset);
  int32_t dt = axis == kDragAxisPitch ? 0 : time - state->noteTime;
  int32_t dpitch = 0;
  if (axis == kDragAxisPitch || axis == kDragAxisFree) dpitch = PitchAtY(where.v) - PitchAtY(state->click.v);
  dt = std::max(dt, state->minDt);
  dpitch = std::clamp<int32_t>(dpitch, state->minPitch, state->maxPitch);
  // dt and dpitch are totals from the click, clamped to the room. Only the rest is passed on: with
  // 240 already moved and a total of 480, MoveNotesBy gets 240.
  MoveNotesBy(state->mode, state, dt - state->dt, dpitch - state->dpitch, true, false);
}

namespace {

// The outline of the dragged notes where the drag has put them so far.
RgnHandle DraggedNoteFrames(int16_t mode) {
  return mode == kMoveSingleNote ? NoteFrame(gEventTemplate) : SelectedNoteFrames();
}

int16_t FollowNoteDrag(int16_t mode, NoteDragState* state, Rect limit, int16_t* axis, NoteDragFeedback feedback,
                       DragOutline* outline) {
  Point last = state->click;
  ShowDragOutline(outline, DraggedNoteFrames(mode));
  for (;;) {
    Point pt = last;
    MouseFollowStep step = FollowEditorMouse(&pt, nullptr);
    // Cancelling answers like a release outside; the caller then takes back the whole step.
    if (step == kPointerCancelled) return kDragReleasedOutside;
    bool inside = PtInRect(pt, &limit);
    if (pt.h != last.h || pt.v != last.v) {
      last = pt;
      if (*axis == kDragAxisUndecided) DecideAxis(state, pt, axis);
      // Outside the limit the notes stay put, but the outline and the feedback still update.
      if (inside) ApplyNoteDragDelta(state, pt, *axis);
      ShowDragOutline(outline, DraggedNoteFrames(mode));
      feedback(state, pt);
    }
    if (step != kPointerReleased) continue;
    if (!inside) return kDragReleasedOutside;
    if (*axis == kDragAxisUndecided) *axis = kDragAxisTime;
    // A selection released without any move still gets one delta at the release point, on the axis
    // as settled.
    if (!state->moved && mode == kMoveSelection) ApplyNoteDragDelta(state, pt, *axis);
    return 0;
  }
}

}  // namespace

int16_t TrackNoteDrag(int16_t mode, NoteDragState* state, Rect limit, int16_t* axis, NoteDragFeedback feedback) {
  if (!feedback) return kNoFeedbackProc;
  // Follow hold is turned off for the drag and set on afterwards, however the drag ends.
  SetFollowHold(false);
  DragOutline outline;
  int16_t result = FollowNoteDrag(mode, state, limit, axis, feedback, &outline);
  // The outline is wiped before returning in every case.
  HideDragOutline(&outline);
  SetFollowHold(true);
  return result;
}

bool MoveSelectedNotes(uint32_t modifiers) {
  const uint8_t* note = CurrentTrackRecordAt(gHitEventOffset);
  if (!note || SeqEventKind(note) != kKindNote) return false;
  NoteDragRun run{};
  NoteDragState& s = run.state;
  std::memcpy(s.note, note, kLongEventSize);
  // Times above INT32_MAX are clamped for the signed arithmetic of the drag.
  s.noteTime = int32_t(std::min<uint32_t>(SeqEventTime(note), INT32_MAX));
  s.notePitch = note[kEventData1];
  s.click = gLastMousePoint;
  // gridOffset is the note's distance past its grid line; a note at 1000 that snaps to 960 with
  // the note value's grid gives 40.
  s.gridOffset = s.noteTime - SnapTimeToGrid(s.noteTime, std::max<int32_t>(GetNoteValue(), 1), true, false, nullptr);
  SetDragOffsets(&s, gNoteRect);
  bool locked = gAxisLockPreference != 0;
  if (modifiers & shiftKey) locked = !locked;
  run.axis = locked ? kDragAxisUndecided : kDragAxisFree;
  // gReadoutMode holds the axis for the length of the drag and is cleared afterwards.
  gReadoutMode = run.axis;
  run.offset = gHitEventOffset;
  run.modifiers = modifiers;
  uint8_t scope[kTrackSelectionBytes];
  GetSelectedPaneTracks(scope);
  DrawNoteReadout(s.noteTime, s.notePitch, kNoReadoutEnd, kNoReadoutVelocity);
  int32_t ran = RunUndoableEditInScope(RunNoteDrag, scope, &run);
  gReadoutMode = 0;
  if (!ran) return false;
  if (run.result != 0) {  // cancelled: the step is taken back whole, copies included, and forgotten
    CancelLastEdit();
    InvalidateEditorWindow();
    RedrawEventListWindow();
    return false;
  }
  return true;
}
