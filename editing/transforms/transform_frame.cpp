// The shared frame of the transform dialogs: the dialog record's life, field tables, arrows and
// the apply step over the time selection.
#include "editing/transforms/transform_frame.h"

#include <algorithm>

#include "editing/event_cursor.h"
#include "editing/event_filters.h"
#include "base/busy_cursor.h"
#include "toolkit/dialogs/dialog_state.h"
#include "toolkit/dialogs/nib_dialog_arrows.h"
#include "toolkit/dialogs/nib_dialog_events.h"
#include "toolkit/dialogs/nib_dialog_text.h"
#include "toolkit/dialogs/nib_dialog_views.h"
#include "song/events/event_sort.h"
#include "song/events/seq_event.h"
#include "song/events/time_selection.h"
#include "song/sequence_references/sequence_references.h"
#include "song/model/song_context.h"
#include "song/model/track_edit_brackets.h"
#include "song/model/track_iterators.h"
#include "song/model/utility_track_access.h"
#include "song/model/window_redraw.h"
#include "song/undo/undo_ring.h"
#include "song/undo/undo_steps.h"

// The dialog words are cleared before the create, so the record is in a known state even when the
// create fails and the caller disposes it. The event hook is added only after a successful create.
OSStatus CreateTransformDialog(const char* nibName, TransformDialog* dialog,
                               EventHandlerProcPtr handler, int16_t helpTopic) {
  dialog->settings = nullptr;
  dialog->appliesItself = 0;
  dialog->applied = 0;
  OSStatus err = CreateNibDialog(nibName, &dialog->base, handler, helpTopic);
  if (err == noErr) NewNibDialogEventUPP(&dialog->base);
  return err;
}

// gDialogFocusItem is set first because the arrow actions look up the field to step by it. A modal
// run answering 1 is taken as OK.
bool RunTransformDialog(TransformDialog* dialog, int32_t focusId) {
  gDialogFocusItem = uint32_t(focusId);
  return RunNibDialogModal(&dialog->base, focusId, TrackNibDialogCursor) == 1;
}

// When the view id is not found, no action is installed and nothing is reported.
void InstallTransformArrows(TransformDialog* dialog, int32_t arrowsId, ControlActionUPP action) {
  ControlRef arrows = nullptr;
  if (FindDialogView(dialog->base.window, arrowsId, &arrows) == noErr)
    SetDialogControlAction(&dialog->base, arrows, action);
}

// paramErr from the toolkit is treated as not handled. Only command events the toolkit left
// unhandled go on to the dialog, and a command id of 0 is not passed on.
OSStatus BeginTransformEvent(EventHandlerCallRef callRef, EventRef event, TransformDialog* dialog,
                             int32_t quitFlag, UInt32* command) {
  OSStatus result = HandleNibDialogEvent(callRef, event, &dialog->base, quitFlag);
  if (result == paramErr) return eventNotHandledErr;
  if (result != eventNotHandledErr || GetEventClass(event) != kEventClassCommand) return result;
  *command = dialog->base.command.commandID;
  return *command == 0 ? eventNotHandledErr : kTransformCommandPending;
}

bool FocusTransformField(UInt32 command, const TransformField* fields, int32_t count) {
  for (int32_t i = 0; i < count; ++i)
    if (command == UInt32(fields[i].id)) {
      gDialogFocusItem = command;
      return true;
    }
  return false;
}

// Example: flags 0x05 with first 3 and count 3 turns boxes 3 and 5 on and box 4 off.
void SetDialogFlagBoxes(WindowRef window, uint8_t flags, int32_t firstBox, int32_t count) {
  for (int32_t k = 0; k < count; ++k) SetDialogViewValue(window, firstBox + k, (flags >> k) & 1);
}

// Bits at count and above keep their old values: flags 0xF0 with boxes 3..5 all on, first 3 and
// count 3, gives 0xF7.
uint8_t GetDialogFlagBoxes(WindowRef window, uint8_t flags, int32_t firstBox, int32_t count) {
  for (int32_t k = 0; k < count; ++k) {
    uint8_t bit = uint8_t(1u << k);
    flags = GetDialogViewValue(window, firstBox + k) ? uint8_t(flags | bit) : uint8_t(flags & ~bit);
  }
  return flags;
}

void ShowTransformFields(TransformDialog* dialog, const TransformField* fields, int32_t count) {
  for (int32_t i = 0; i < count; ++i)
    SetDialogFieldNumber(&dialog->base, *fields[i].value, fields[i].id);
}

// gDialogInputValid is checked before each field, so once a field fails, the rest are neither read
// nor stored.
bool ReadTransformFields(WindowRef window, const TransformField* fields, int32_t count) {
  for (int32_t i = 0; i < count && gDialogInputValid; ++i)
    GetDialogNumberInRange(window, fields[i].min, fields[i].max, fields[i].value, fields[i].id);
  return gDialogInputValid != 0;
}

void BeginTransformConfirm() { gDialogInputValid = 1; }

// After a failed check the loop keeps running so the field can be corrected. endCommand is set
// before quitting so that the run reports OK.
OSStatus EndTransformConfirm(TransformDialog* dialog) {
  if (!gDialogInputValid) return noErr;
  dialog->base.endCommand = kHICommandOK;
  QuitAppModalLoopForWindow(dialog->base.window);
  return noErr;
}

OSStatus EndTransformDialog(TransformDialog* dialog) {
  dialog->base.endCommand = kHICommandCancel;
  QuitAppModalLoopForWindow(dialog->base.window);
  return noErr;
}

// The arrows keep no range of their own: their bounds are reset to the focused field's on every
// step. When the focus is on none of the fields, the click does nothing.
void StepTransformArrowField(ControlRef control, ControlPartCode part,
                             const TransformField* fields, int32_t count) {
  for (int32_t i = 0; i < count; ++i)
    if (gDialogFocusItem == uint32_t(fields[i].id)) {
      SetControl32BitMinimum(control, fields[i].min);
      SetControl32BitMaximum(control, fields[i].max);
      StepDialogArrowField(control, part);
      return;
    }
}

// The field's text value is taken as tenths, so 15 stepped by a delta of 1 becomes 16. A zero
// delta, a missing dialog or a value already at the bound changes nothing; otherwise the field's
// text is selected from 0 to 32767.
void StepTenthsField(ControlRef control, ControlPartCode part, int32_t fieldId, int32_t min,
                     int32_t max) {
  NibDialog* dialog = static_cast<NibDialog*>(GetControlReference(control));
  int32_t delta = ArrowPartToDelta(part);
  if (!dialog || !dialog->window || delta == 0) return;
  int32_t value = GetDialogTextValue(dialog->window, fieldId);
  int32_t stepped = std::clamp(value + delta, min, max);
  if (stepped == value) return;
  SetDialogTimeText(dialog, stepped, fieldId);
  SetDialogFieldSelection(dialog->window, fieldId, 0, 32767, false);
}

bool CopyFilterTakesEvent() { return RunEventFilter(gCopyFilterProc); }

bool EditFilterTakesEvent() { return RunEventFilter(gEditFilterProc); }

// The events are locked for the walk because the cursor and each step hold pointers into them.
// They are unlocked before the list is shrunk by the bytes the steps deleted. The walk stops at
// tick 0 or the selection end, so the end record never reaches step. Sorting comes last, and only
// when a step reported a moved tick.
int32_t WalkTransformRange(TransformEventStep step, void* arg) {
  if (!GetCurrentTrackEventList() || BeginTrackEdit() != noErr) return 0;
  LockCurrentTrackEvents();
  bool moved = false;
  const uint32_t end = gTimeSelection.end.tick;
  for (TargetCurrentTrack(); gCurrentEvent != nullptr; AdvanceEventCursor()) {
    uint32_t tick = SplitCursorEvent();
    if (tick == 0 || tick >= end) break;
    SpinBusyCursorIfDue();
    if (step(gCurrentEvent, arg) & kTransformTickMoved) moved = true;
  }
  UnlockCurrentTrackEvents();
  ShrinkCurrentTrackEvents(gRemovedEventBytes);
  if (moved) SortTrackEvents();
  EndTrackEdit();
  return 0;
}

// The caller's filters are saved and restored around the child walk, so the children see the
// defaults and later steps on the parent see its own filters again.
int32_t ApplyToChildSequences(TrackCallback perTrack, void* arg) {
  SavedEventFilters filters = SaveEventFilters();
  SetDefaultEventFilters();
  int32_t result = ForEachReferencedChildInRange(perTrack, arg);
  RestoreEventFilters(filters);
  return result;
}

namespace {

// Carries the apply's arguments through the void* of the undo step and the track iterator.
struct TransformApply {
  int32_t undoKind;
  TrackCallback perTrack;
  void* arg;
};

// A track's own list is edited before the sequences it plays.
int32_t RunOnTrackAndChildren(void* data) {
  TransformApply* apply = static_cast<TransformApply*>(data);
  apply->perTrack(apply->arg);
  ApplyToChildSequences(apply->perTrack, apply->arg);
  return 0;
}

// Adapter that lets RunUndoableEdit run RunTransformInStep.
int32_t RunTransformStep(void* data) {
  TransformApply* apply = static_cast<TransformApply*>(data);
  RunTransformInStep(apply->undoKind, apply->perTrack, apply->arg);
  return 0;
}

}  // namespace

// SetSongModified is called before any track is walked, so the song counts as modified even when
// no track has events.
void RunTransformInStep(int32_t undoKind, TrackCallback perTrack, void* arg) {
  TransformApply apply{undoKind, perTrack, arg};
  SetCurrentUndoKind(undoKind);
  SetSongModified();
  ForEachTrackWithEvents(RunOnTrackAndChildren, &apply);
}

// The redraw happens only when the undoable step ran.
bool ApplyTransformToSelection(int32_t undoKind, TrackCallback perTrack, void* arg) {
  TransformApply apply{undoKind, perTrack, arg};
  if (!RunUndoableEdit(RunTransformStep, &apply)) return false;
  RedrawAll(0);
  return true;
}
