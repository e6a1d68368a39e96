// The "vel", "lim" and "thin" dialogs. They never refuse a confirm: typed numbers are clamped.
#include <algorithm>

#include "editing/edit_commands.h"
#include "editing/transforms/limit_transform.h"
#include "editing/transforms/thin_transform.h"
#include "editing/transforms/transform_frame.h"
#include "editing/transforms/value_dialogs.h"
#include "editing/transforms/value_settings.h"
#include "editing/transforms/velocity_transform.h"
#include "toolkit/dialogs/dialog_state.h"
#include "toolkit/dialogs/nib_dialog_text.h"
#include "toolkit/dialogs/nib_dialog_views.h"

namespace {

// Typed values are forced into the range, never rejected: a 200 typed into a 0..127 field reads
// back as 127, and -300 in the -127..127 add field reads back as -127.
int32_t ReadClamped(WindowRef w, int32_t id, int32_t lo, int32_t hi) {
  return std::clamp(GetDialogNumber(w, id), lo, hi);
}

// --- "vel" -------------------------------------------------------------------------

constexpr int16_t kVelocityHelp = 511;
constexpr int32_t kVelTargetFirst = 3, kVelTargetLast = 4;
constexpr int32_t kVelModeFirst = 5, kVelModeLast = 9;
constexpr int32_t kVelArrows = 19;
constexpr int32_t kVelChangeTopBit = 21;
constexpr int32_t kVelTopBitFirst = 22, kVelTopBitLast = 23;

// Staging buffer read and written through the pointers in kVelocityFields; entry i belongs to item
// 10 + i.
int32_t gVelocityFields[7];  // what the dialog shows, 10..16

// Each entry is item id, lowest, highest, and the staging cell. The order must match the values[]
// list in ShowVelocitySettings and the targets[] list in StoreVelocitySettings, because all three
// are matched by index.
const TransformField kVelocityFields[] = {
    {10, 0, 127, &gVelocityFields[0]},  {11, -127, 127, &gVelocityFields[1]}, {12, 0, 5000, &gVelocityFields[2]},
    {13, 0, 127, &gVelocityFields[3]},  {14, 0, 127, &gVelocityFields[4]},    {15, 0, 5000, &gVelocityFields[5]},
    {16, 0, 5000, &gVelocityFields[6]},
};
// Must equal the entry count of kVelocityFields and of gVelocityFields, since the loops and copies
// use it as their bound.
constexpr int32_t kVelocityFieldCount = 7;

// The mode radio of a value field: 10 set, 11 add, 12 percent, 13/14 ramp, 15/16 percent ramp.
int32_t ModeOfField(int32_t id) { return id <= 12 ? id - 10 : id <= 14 ? 3 : 4; }

// Fills the staging cells from the remembered settings in field order before the shared field
// writer shows them, then sets the radios and the check box from gVelocityFlags.
void ShowVelocitySettings(TransformDialog* d) {
  int32_t values[] = {gValueSetValue, gValueAddAmount, gValuePercent, gValueRampStart,
                      gValueRampEnd,  gVelocityPercentFrom, gVelocityPercentTo};
  std::copy(values, values + kVelocityFieldCount, gVelocityFields);
  ShowTransformFields(d, kVelocityFields, kVelocityFieldCount);
  WindowRef w = d->base.window;
  SetDialogRadioGroup(w, kVelTargetFirst, kVelTargetLast, (gVelocityFlags & kVelocityRelease) ? 4 : 3);
  // The mode bits m select item 5 + m, so a mode value of 3 lights item 8.
  SetDialogRadioGroup(w, kVelModeFirst, kVelModeLast, kVelModeFirst + (gVelocityFlags & kVelocityModeMask));
  SetDialogCheckBox(w, kVelChangeTopBit, gVelocityFlags & kVelocityChangeTopBit);
  // Item 22 shows the top bit clear and item 23 shows it set.
  SetDialogRadioGroup(w, kVelTopBitFirst, kVelTopBitLast, (gVelocityFlags & kVelocityTopBitSet) ? 23 : 22);
}

// Writes every field straight from the dialog into its setting, clamped to the field's own range,
// and rebuilds gVelocityFlags from scratch. Any flag bit this dialog has no control for is
// dropped.
void StoreVelocitySettings(WindowRef w) {
  int32_t* targets[] = {&gValueSetValue, &gValueAddAmount, &gValuePercent, &gValueRampStart,
                        &gValueRampEnd,  &gVelocityPercentFrom, &gVelocityPercentTo};
  for (int32_t i = 0; i < kVelocityFieldCount; ++i)
    *targets[i] = ReadClamped(w, kVelocityFields[i].id, kVelocityFields[i].min, kVelocityFields[i].max);
  uint8_t flags = uint8_t(GetDialogRadioChoice(w, kVelModeFirst, 5) & kVelocityModeMask);
  // Item 4 is the second target radio; it is the one ShowVelocitySettings lights when
  // kVelocityRelease is set.
  if (GetDialogViewValue(w, 4)) flags |= kVelocityRelease;
  if (GetDialogViewValue(w, kVelChangeTopBit)) flags |= kVelocityChangeTopBit;
  if (GetDialogViewValue(w, kVelTopBitLast)) flags |= kVelocityTopBitSet;
  gVelocityFlags = flags;
}

OSStatus HandleVelocityEvent(EventHandlerCallRef callRef, EventRef event, void* data) {
  auto* d = static_cast<TransformDialog*>(data);
  UInt32 command = 0;
  // Only commands that BeginTransformEvent leaves pending reach the code below. Every other result
  // goes back to the toolkit unchanged.
  OSStatus result = BeginTransformEvent(callRef, event, d, kTransformEndsAtOnce, &command);
  if (result != kTransformCommandPending) return result;
  WindowRef w = d->base.window;
  if (command == kHICommandOK) {
    StoreVelocitySettings(w);
    return noErr;
  }
  // Putting focus in a value field also selects the mode that field feeds. For example, focusing
  // item 14 gives ModeOfField 3, which lights radio 8.
  if (FocusTransformField(command, kVelocityFields, kVelocityFieldCount)) {
    SetDialogRadioGroup(w, kVelModeFirst, kVelModeLast, kVelModeFirst + ModeOfField(int32_t(command)));
    return noErr;
  }
  // Commands 3..23 other than the check box are treated as handled. Commands 10..20 that are not
  // value fields change nothing here but still return noErr.
  if (command >= UInt32(kVelTargetFirst) && command <= UInt32(kVelTopBitLast) && command != UInt32(kVelChangeTopBit)) {
    if (command <= UInt32(kVelTargetLast)) SetDialogRadioGroupFromRange(w, kVelTargetFirst, kVelTargetLast);
    else if (command <= UInt32(kVelModeLast)) SetDialogRadioGroupFromRange(w, kVelModeFirst, kVelModeLast);
    else if (command >= UInt32(kVelTopBitFirst)) SetDialogRadioGroupFromRange(w, kVelTopBitFirst, kVelTopBitLast);
    return noErr;
  }
  return eventNotHandledErr;
}

void StepVelocityArrows(ControlRef control, ControlPartCode part) {
  StepTransformArrowField(control, part, kVelocityFields, kVelocityFieldCount);
}

// --- "lim" and "thin": the controller number N -------------------------------------

// The typed N is used for the run only; the remembered one comes back afterwards.
template <typename Apply>
void RunWithTypedController(int32_t typed, Apply apply) {
  // The remembered controller is put back after apply runs, so the number typed in the dialog
  // never replaces it.
  int32_t remembered = gTransformController;
  gTransformController = typed;
  apply();
  gTransformController = remembered;
}

void ShowOnlyN(WindowRef w, int32_t allId) {
  // Item allId means all controllers and allId + 1 means only N; the lit item follows
  // kOnlyControllerN.
  SetDialogRadioGroup(w, allId, allId + 1, OnlyControllerN() ? allId + 1 : allId);
}

void StoreOnlyN(WindowRef w, int32_t onlyId) {
  // Only the kOnlyControllerN bit changes; the other option bits of gTransformOptions are kept.
  gTransformOptions = GetDialogViewValue(w, onlyId) ? uint8_t(gTransformOptions | kOnlyControllerN)
                                                     : uint8_t(gTransformOptions & ~kOnlyControllerN);
}

// --- "lim" ------------------------------------------------------------------------

constexpr int16_t kLimitHelp = 142;
int32_t gLimitFields[3];
const TransformField kLimitFields[] = {{9, 0, 127, &gLimitFields[0]}, {10, 0, 127, &gLimitFields[1]},
                                       {11, 0, 127, &gLimitFields[2]}};
// Shared by "lim" and "thin". The OK handler sets it, and the Open function reads it once
// RunTransformDialog has returned true.
int32_t gTypedController = 1;

OSStatus HandleLimitEvent(EventHandlerCallRef callRef, EventRef event, void* data) {
  auto* d = static_cast<TransformDialog*>(data);
  UInt32 command = 0;
  OSStatus result = BeginTransformEvent(callRef, event, d, kTransformEndsAtOnce, &command);
  if (result != kTransformCommandPending) return result;
  WindowRef w = d->base.window;
  if (command == kHICommandOK) {
    // The choice among radios 3..6 is stored as an offset from 3, matching the 3 + gLimitMode used
    // when the dialog is shown.
    gLimitMode = uint8_t(GetDialogRadioChoice(w, 3, 4));
    StoreOnlyN(w, 8);
    gTypedController = ReadClamped(w, 9, 0, 127);
    gLimitMinimum = ReadClamped(w, 10, 0, 127);
    gLimitMaximum = ReadClamped(w, 11, 0, 127);
    return noErr;
  }
  if (FocusTransformField(command, kLimitFields, 3)) return noErr;
  // Radios 3..6 pick the limit mode and radios 7/8 pick all versus only N. The comma expression
  // switches the group and then returns noErr.
  if (command >= 3 && command <= 6) return SetDialogRadioGroupFromRange(w, 3, 6), noErr;
  if (command == 7 || command == 8) return SetDialogRadioGroupFromRange(w, 7, 8), noErr;
  return eventNotHandledErr;
}

void StepLimitArrows(ControlRef control, ControlPartCode part) { StepTransformArrowField(control, part, kLimitFields, 3); }

// --- "thin" -----------------------------------------------------------------------

constexpr int16_t kThinHelp = 527;
int32_t gThinFields[3];
const TransformField kThinFields[] = {{11, 0, 127, &gThinFields[0]}, {12, 0, 127, &gThinFields[1]},
                                      {13, 0, 255, &gThinFields[2]}};

OSStatus HandleThinEvent(EventHandlerCallRef callRef, EventRef event, void* data) {
  auto* d = static_cast<TransformDialog*>(data);
  UInt32 command = 0;
  OSStatus result = BeginTransformEvent(callRef, event, d, kTransformEndsAtOnce, &command);
  if (result != kTransformCommandPending) return result;
  WindowRef w = d->base.window;
  if (command == kHICommandOK) {
    // Check boxes 3..6 are folded into gThinFlags; bits without a box keep their old value because
    // the old flags are passed in.
    gThinFlags = GetDialogFlagBoxes(w, gThinFlags, 3, 6);
    StoreOnlyN(w, 10);
    gTypedController = ReadClamped(w, 11, 0, 127);
    gThinMinimumChange = ReadClamped(w, 12, 0, 127);
    // The 0..255 range matches the range of field 13 in kThinFields.
    gThinMinimumTicks = std::clamp(GetDialogNumber(w, 13), 0, 255);
    return noErr;
  }
  if (FocusTransformField(command, kThinFields, 3)) return noErr;
  if (command == 9 || command == 10) return SetDialogRadioGroupFromRange(w, 9, 10), noErr;
  // Check boxes 3..6, and items 7 and 8, need no work here beyond being reported as handled.
  if (command >= 3 && command <= 8) return noErr;
  return eventNotHandledErr;
}

void StepThinArrows(ControlRef control, ControlPartCode part) { StepTransformArrowField(control, part, kThinFields, 3); }

}  // namespace

void OpenVelocityDialog() {
  // Without a time selection no dialog is made.
  if (!RequireTimeSelection()) return;
  TransformDialog d;
  if (CreateTransformDialog("vel", &d, HandleVelocityEvent, kVelocityHelp) == noErr) {
    ShowVelocitySettings(&d);
    // Item 19 is the arrow control; its presses are routed to StepVelocityArrows.
    InstallTransformArrows(&d, kVelArrows, StepVelocityArrows);
    // The transform runs only when the dialog reports a confirm. By then the OK handler has
    // already stored the settings.
    if (RunTransformDialog(&d, 10)) ApplyVelocityTransform();
  }
  // The dialog is disposed on both paths, including when CreateTransformDialog failed.
  DisposeNibDialog(&d.base);
}

void OpenLimitDialog() {
  if (!RequireTimeSelection()) return;
  TransformDialog d;
  if (CreateTransformDialog("lim", &d, HandleLimitEvent, kLimitHelp) == noErr) {
    // Field 9 starts from the remembered controller rather than from the last typed one, so each
    // opening starts from gTransformController.
    int32_t values[] = {gTransformController, gLimitMinimum, gLimitMaximum};
    std::copy(values, values + 3, gLimitFields);
    ShowTransformFields(&d, kLimitFields, 3);
    SetDialogRadioGroup(d.base.window, 3, 6, 3 + gLimitMode);
    ShowOnlyN(d.base.window, 7);
    InstallTransformArrows(&d, 12, StepLimitArrows);
    // Runs the limit transform with the typed N in place of the remembered controller; the
    // remembered one is restored afterwards.
    if (RunTransformDialog(&d, 10)) RunWithTypedController(gTypedController, ApplyLimitTransform);
  }
  DisposeNibDialog(&d.base);
}

void OpenThinDialog() {
  if (!RequireTimeSelection()) return;
  TransformDialog d;
  if (CreateTransformDialog("thin", &d, HandleThinEvent, kThinHelp) == noErr) {
    int32_t values[] = {gTransformController, gThinMinimumChange, gThinMinimumTicks};
    std::copy(values, values + 3, gThinFields);
    ShowTransformFields(&d, kThinFields, 3);
    SetDialogFlagBoxes(d.base.window, gThinFlags, 3, 6);
    ShowOnlyN(d.base.window, 9);
    InstallTransformArrows(&d, 14, StepThinArrows);
    // Same flow as the limit dialog, but with arrow item 14 and with thin's own fields and flag
    // boxes.
    if (RunTransformDialog(&d, 12)) RunWithTypedController(gTypedController, ApplyThinTransform);
  }
  DisposeNibDialog(&d.base);
}
