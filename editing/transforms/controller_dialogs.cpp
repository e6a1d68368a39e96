// The "conmidi" and "pb" dialogs: set, add, percent or ramp over the controller, channel
// pressure or pitch-bend data of the time selection. They validate: the fields the chosen
// operation uses are range-checked on confirm.
#include <algorithm>

#include "editing/edit_commands.h"
#include "editing/transforms/controller_value_transform.h"
#include "editing/transforms/transform_frame.h"
#include "editing/transforms/value_dialogs.h"
#include "editing/transforms/value_settings.h"
#include "platform/events/classic_events.h"
#include "platform/events/key_codes.h"
#include "toolkit/dialogs/dialog_state.h"
#include "toolkit/dialogs/nib_dialog_text.h"
#include "toolkit/dialogs/nib_dialog_views.h"
#include "song/instruments/instrument_record.h"
#include "song/instruments/instrument_table.h"
#include "song/model/song_context.h"
#include "editors/lanes/lane_controllers.h"
#include "editors/timeline/lane_values.h"
#include "toolkit/dialogs/nib_dialog_events.h"
#include "toolkit/windows/track_view_modes.h"

namespace {

// --- shared by both -------------------------------------------------------------------

// The remembered values of the controller dialogs move into the edit state as floats.
void FillEditState(int32_t rangeCents) {
  // rangeCents is the pitch-bend range in cents, e.g. 2 semitones gives 200.
  ControllerEditState& s = gControllerEditState;
  s.bendRangeCents = rangeCents;
  s.setValue = float(gValueSetValue);
  s.addAmount = float(gValueAddAmount);
  s.percent = float(gValuePercent);
  s.rampStart = float(gValueRampStart);
  s.rampEnd = float(gValueRampEnd);
  // The value in force is cleared here and found again for each track while set or ramp runs.
  s.valueInForce = kNoValueInForce;
  // The option key is read when this runs, after the dialog has closed, and turns a ramp into a
  // sine ramp.
  s.sineRamp = (GetCurrentKeyModifiers() & optionKey) ? 1 : 0;
}

// The fields of one operation (set, add, percent, ramp) in a dialog's table.
struct OperationFields {
  // Index, in kControllerFields or gBendFields, of the operation's first field.
  int32_t first;
  // One field, or two for a ramp's start and end.
  int32_t count;
};

// --- "conmidi" ------------------------------------------------------------------------

constexpr int16_t kControllerHelp = 515;
// Radio items 3 to 5 choose the target; item minus 3 is the target kind.
constexpr int32_t kTargetFirst = 3, kTargetLast = 5;
constexpr int32_t kControllerField = 6;
// Radio items 7 to 10 choose the operation; item minus 7 is the operation.
constexpr int32_t kOperationFirst = 7, kOperationLast = 10;
constexpr int32_t kControllerArrows = 17;
constexpr int32_t kControllerNameText = 16;

// Entry 0 is the controller number, read only for target controller N. Entries 1 to 5 are the
// operation fields 11 to 15 in ID order, which the operation table indexes.
const TransformField kControllerFields[] = {
    {kControllerField, 0, 127, &gTransformController}, {11, 0, 127, &gValueSetValue},
    {12, -127, 127, &gValueAddAmount}, {13, 0, 5000, &gValuePercent},
    {14, 0, 127, &gValueRampStart},    {15, 0, 127, &gValueRampEnd},
};
// Must equal the number of entries in kControllerFields.
constexpr int32_t kControllerFieldCount = 6;
// Index into kControllerFields by operation.
constexpr OperationFields kControllerOperationFields[] = {{1, 1}, {2, 1}, {3, 1}, {4, 2}};

// Fields 11, 12 and 13 give set, add and percent; fields 14 and 15 both give ramp.
int32_t OperationOfControllerField(UInt32 id) { return id <= 13 ? int32_t(id) - 11 : 3; }

// The number whose name the dialog shows beside field 6 (-1: none yet).
int32_t gShownController = -1;

// Remembers n so that FollowControllerField acts only when the number changes.
void ShowControllerName(WindowRef w, int32_t n) {
  gShownController = n;
  SetDialogText(w, GetControllerName(n), kControllerNameText);
}

// A new number in field 6 (typed or stepped) shows its name and chooses target controller N.
void FollowControllerField(WindowRef w) {
  const int32_t n = ClampToMidi(GetDialogNumber(w, kControllerField));
  // An unchanged number does nothing, so a target picked by hand survives the idle polling.
  if (n == gShownController) return;
  ShowControllerName(w, n);
  SetDialogRadioGroup(w, kTargetFirst, kTargetLast, kTargetFirst + kTargetControllerN);
}

// Runs while the modal dialog idles, catching a number typed into field 6 without any command.
void IdleControllerDialog(NibDialog* dialog) {
  TrackNibDialogCursor(dialog);
  if (dialog && dialog->window) FollowControllerField(dialog->window);
}

bool ConfirmControllerDialog(WindowRef w) {
  BeginTransformConfirm();
  uint8_t target = uint8_t(GetDialogRadioChoice(w, kTargetFirst, 3));
  uint8_t operation = uint8_t(GetDialogRadioChoice(w, kOperationFirst, 4));
  // Nothing is stored until every field the choice needs has passed. A failed field therefore
  // leaves the remembered target and operation unchanged.
  if (target == kTargetControllerN && !ReadTransformFields(w, kControllerFields, 1)) return false;
  const OperationFields& f = kControllerOperationFields[operation];
  if (!ReadTransformFields(w, kControllerFields + f.first, f.count)) return false;
  gControllerTarget = target;
  gValueOperation = operation;
  return true;
}

OSStatus HandleControllerEvent(EventHandlerCallRef callRef, EventRef event, void* data) {
  auto* d = static_cast<TransformDialog*>(data);
  UInt32 command = 0;
  OSStatus result = BeginTransformEvent(callRef, event, d, kTransformValidates, &command);
  if (result != kTransformCommandPending) return result;
  WindowRef w = d->base.window;
  if (command == kHICommandOK) {
    ConfirmControllerDialog(w);
    return EndTransformConfirm(d);
  }
  if (command == kHICommandCancel) return EndTransformDialog(d);
  // Clicking field 6 focuses it and selects controller N, showing that number's name.
  if (command == UInt32(kControllerField)) {
    gDialogFocusItem = command;
    ShowControllerName(w, ClampToMidi(GetDialogNumber(w, kControllerField)));
    SetDialogRadioGroup(w, kTargetFirst, kTargetLast, kTargetFirst + kTargetControllerN);
    return noErr;
  }
  // Any other field focuses itself and selects the operation it belongs to.
  if (FocusTransformField(command, kControllerFields, kControllerFieldCount)) {
    SetDialogRadioGroup(w, kOperationFirst, kOperationLast, kOperationFirst + OperationOfControllerField(command));
    return noErr;
  }
  if (command >= UInt32(kTargetFirst) && command <= UInt32(kTargetLast))
    return SetDialogRadioGroupFromRange(w, kTargetFirst, kTargetLast), noErr;
  if (command >= UInt32(kOperationFirst) && command <= UInt32(kOperationLast))
    return SetDialogRadioGroupFromRange(w, kOperationFirst, kOperationLast), noErr;
  return eventNotHandledErr;
}

// After a step, a focused controller field updates the name and target at once instead of waiting
// for idle.
void StepControllerArrows(ControlRef control, ControlPartCode part) {
  StepTransformArrowField(control, part, kControllerFields, kControllerFieldCount);
  if (gDialogFocusItem == uint32_t(kControllerField) && gCurrentNibDialog)
    FollowControllerField(gCurrentNibDialog->window);
}

// --- "pb" -----------------------------------------------------------------------------

constexpr int16_t kPitchBendHelp = 516;
// Radio items 3 to 6 choose the operation, and fields 7 to 11 hold its values in cents.
constexpr int32_t kBendOperationFirst = 3, kBendOperationLast = 6;
constexpr int32_t kBendRangeField = 12;
constexpr int32_t kStoreRangeBox = 13;
constexpr int32_t kBendArrows = 14;

int32_t gBendRange = 2;  // what the dialog shows, in semitones
// SetBendFieldRanges rewrites these limits, so the table isn't const; the starting plus or minus
// 200 matches the 2-semitone default.
TransformField gBendFields[] = {
    {7, -200, 200, &gValueSetValue},  {8, -200, 200, &gValueAddAmount}, {9, 0, 5000, &gValuePercent},
    {10, -200, 200, &gValueRampStart}, {11, -200, 200, &gValueRampEnd},  {kBendRangeField, 1, 48, &gBendRange},
};
constexpr int32_t kBendFieldCount = 6;
// Set, add and percent use entries 0, 1 and 2; ramp uses entries 3 and 4.
constexpr OperationFields kBendOperationFields[] = {{0, 1}, {1, 1}, {2, 1}, {3, 2}};

// Value fields span plus or minus the range in cents, e.g. 12 semitones allows -1200 to 1200.
// Percent and the range field keep their own limits.
void SetBendFieldRanges(int32_t semitones) {
  for (TransformField& f : gBendFields)
    if (f.id != 9 && f.id != kBendRangeField) f.min = -(f.max = semitones * 100);
}

// Fields 7, 8 and 9 give set, add and percent; fields 10 and 11 give ramp.
int32_t OperationOfBendField(UInt32 id) { return id <= 9 ? int32_t(id) - 7 : 3; }

// The bend range of the current track: its instrument's when it plays one of the table, else
// the global one.
void StoreBendRange(int32_t semitones) {
  // Clamped to 1 to 48 so that it fits the byte. The instrument record is written only when the
  // track plays an instrument and gCurrentInstrument has a record.
  uint8_t range = uint8_t(std::clamp(semitones, 1, 48));
  uint8_t* record = GetTrackInstrumentOrNone() >= 0 ? GetInstrumentRecord(gCurrentInstrument) : nullptr;
  if (record) record[kInstBendRange] = range;
  else gDefaultBendRange = range;
}

bool ConfirmBendDialog(WindowRef w) {
  BeginTransformConfirm();
  // The range is read and the limits rewritten before any value is checked, so values follow the
  // typed range. With 12, a set of 1000 passes; with 2, it fails.
  gBendRange = std::clamp(GetDialogNumber(w, kBendRangeField), 1, 48);
  SetBendFieldRanges(gBendRange);
  uint8_t operation = uint8_t(GetDialogRadioChoice(w, kBendOperationFirst, 4));
  const OperationFields& f = kBendOperationFields[operation];
  if (!ReadTransformFields(w, gBendFields + f.first, f.count)) return false;
  gValueOperation = operation;
  // The range is stored only when the operation's fields pass and the box is checked.
  if (GetDialogViewValue(w, kStoreRangeBox)) StoreBendRange(gBendRange);
  return true;
}

OSStatus HandleBendEvent(EventHandlerCallRef callRef, EventRef event, void* data) {
  auto* d = static_cast<TransformDialog*>(data);
  UInt32 command = 0;
  OSStatus result = BeginTransformEvent(callRef, event, d, kTransformValidates, &command);
  if (result != kTransformCommandPending) return result;
  WindowRef w = d->base.window;
  if (command == kHICommandOK) {
    ConfirmBendDialog(w);
    return EndTransformConfirm(d);
  }
  if (command == kHICommandCancel) return EndTransformDialog(d);
  // Focusing the range field leaves the operation choice alone.
  if (command == UInt32(kBendRangeField)) {
    gDialogFocusItem = command;
    return noErr;
  }
  if (FocusTransformField(command, gBendFields, kBendFieldCount)) {
    SetDialogRadioGroup(w, kBendOperationFirst, kBendOperationLast, kBendOperationFirst + OperationOfBendField(command));
    return noErr;
  }
  if (command >= UInt32(kBendOperationFirst) && command <= UInt32(kBendOperationLast))
    return SetDialogRadioGroupFromRange(w, kBendOperationFirst, kBendOperationLast), noErr;
  // The box is handled here; its state is read only on confirm.
  if (command == UInt32(kStoreRangeBox)) return noErr;
  return eventNotHandledErr;
}

void StepBendArrows(ControlRef control, ControlPartCode part) {
  StepTransformArrowField(control, part, gBendFields, kBendFieldCount);
}

}  // namespace

void SetRunFromControllerTarget(uint8_t target, int32_t controller) {
  // Channel pressure makes a pressure run; modulation and controller N make a controller run.
  gControllerEditState.runKind = target == kTargetChannelPressure ? kRunChannelPressure : kRunController;
  // Controller N uses the typed number through ClampToMidi; any other target uses controller 1.
  gControllerEditState.runController = uint8_t(target == kTargetControllerN ? ClampToMidi(controller) : 1);
}

// A data lane counts only when the editor window is in front and its view is neither a note view
// nor a drum view.
bool IsOpenedFromDataLane() { return IsEditorWindowInFront() && !IsNoteOrDrumView(gCurrentViewMode); }

uint8_t GetLaneStartTarget(int32_t lane, int32_t controller, uint8_t remembered) {
  // A pressure lane starts on channel pressure. A controller lane starts on modulation for
  // controller 1 and on controller N otherwise, and other lanes keep the remembered target.
  if (lane == kLaneChannelPressure) return kTargetChannelPressure;
  if (lane == kLaneController) return controller == 1 ? kTargetModulation : kTargetControllerN;
  return remembered;
}

void OpenControllerValueDialog() {
  gControllerEditState.fromDataLane = IsOpenedFromDataLane() ? 1 : 0;
  int32_t lane = GetLaneViewIndex();
  // Lanes numbered above kLaneTempo go to the automation dialog before the time-selection check
  // here; that dialog makes its own check.
  if (gControllerEditState.fromDataLane && lane > kLaneTempo) return OpenAutomationValueDialog(lane);
  if (!RequireTimeSelection()) return;
  TransformDialog d;
  if (CreateTransformDialog("conmidi", &d, HandleControllerEvent, kControllerHelp) == noErr) {
    uint8_t target = gControllerTarget & 3;
    if (gControllerEditState.fromDataLane) target = GetLaneStartTarget(lane, gLaneController, target);
    ShowTransformFields(&d, kControllerFields, kControllerFieldCount);
    // Set after ShowTransformFields, so the lane's controller replaces the remembered number in
    // field 6.
    if (gControllerEditState.fromDataLane && lane == kLaneController)
      SetDialogFieldNumber(&d.base, ClampToMidi(gLaneController), kControllerField);
    SetDialogRadioGroup(d.base.window, kTargetFirst, kTargetLast, kTargetFirst + target);
    SetDialogRadioGroup(d.base.window, kOperationFirst, kOperationLast, kOperationFirst + (gValueOperation & 3));
    InstallTransformArrows(&d, kControllerArrows, StepControllerArrows);
    // The name is taken from what field 6 now holds, which also sets the number
    // FollowControllerField compares against.
    ShowControllerName(d.base.window, ClampToMidi(GetDialogNumber(d.base.window, kControllerField)));
    gDialogFocusItem = uint32_t(kControllerField);
    // Runs with the idle hook instead of RunTransformDialog; only a result of 1 applies the edit.
    if (RunNibDialogModal(&d.base, kControllerField, IdleControllerDialog) == 1) {
      // The current track's bend range in cents goes into the edit state along with the remembered
      // values.
      FillEditState(GetCurrentPitchBendRange() * 100);
      SetRunFromControllerTarget(gControllerTarget, gTransformController);
      ApplyControllerValueEdit(kUndoKindControllerValues);
    }
  }
  DisposeNibDialog(&d.base);
}

void OpenPitchBendDialog() {
  if (!RequireTimeSelection()) return;
  TransformDialog d;
  if (CreateTransformDialog("pb", &d, HandleBendEvent, kPitchBendHelp) == noErr) {
    // The range comes from the current track, clamped to the field's 1 to 48, and the limits
    // follow it before the fields are filled.
    gBendRange = std::clamp(GetCurrentPitchBendRange(), 1, 48);
    SetBendFieldRanges(gBendRange);
    ShowTransformFields(&d, gBendFields, kBendFieldCount);
    SetDialogRadioGroup(d.base.window, kBendOperationFirst, kBendOperationLast, kBendOperationFirst + (gValueOperation & 3));
    InstallTransformArrows(&d, kBendArrows, StepBendArrows);
    // Focus starts on the set field.
    if (RunTransformDialog(&d, 7)) {
      // The range typed in the dialog is used for this edit even when the store box is not
      // checked.
      FillEditState(gBendRange * 100);
      gControllerEditState.runKind = kRunPitchBend;
      ApplyControllerValueEdit(kUndoKindPitchBendValues);
    }
  }
  DisposeNibDialog(&d.base);
}
