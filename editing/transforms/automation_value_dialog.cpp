// The "conaudio" dialog: set, add, percent or ramp over the automation points of the audio
// lane in front (volume, pan, plug-in parameter, send level and pan) or the master-volume
// records, with the values in the lane parameter's own range. It validates: the fields of the
// chosen operation are range-checked on confirm.
#include <cmath>

#include "editing/edit_commands.h"
#include "editing/transforms/automation_value_transform.h"
#include "editing/transforms/controller_value_transform.h"
#include "editing/transforms/transform_frame.h"
#include "editing/transforms/value_dialogs.h"
#include "editors/automation/rack_focus.h"
#include "platform/events/classic_events.h"
#include "platform/events/key_codes.h"
#include "toolkit/dialogs/dialog_state.h"
#include "toolkit/dialogs/nib_dialog_text.h"
#include "toolkit/dialogs/nib_dialog_views.h"
#include "platform/text/pascal_strings.h"

namespace {

constexpr int16_t kAutomationHelp = 566;
// Radio items 3 to 6 choose the operation, and item minus 3 is the operation index. Field 7 plus
// that index is the operation's first value field.
constexpr int32_t kOperationFirst = 3, kOperationLast = 6;
constexpr int32_t kSetField = 7, kAddField = 8, kPercentField = 9, kRampStartField = 10, kRampEndField = 11;
constexpr int32_t kNameText = 12;
// Upper limit of the percent field; percent never goes below 0.
constexpr double kMaxPercent = 5000;

// Set by OpenAutomationValueDialog before the dialog opens. FieldRange and ShowFields read it, so
// every limit follows the lane in front.
AutomationLaneTarget gDialogTarget;

// Ties a value field's ID to the member of gControllerEditState that it fills. kFloatFields is in
// ID order 7 to 11, so an ID minus kSetField indexes it.
struct FloatField {
  int32_t id;
  float ControllerEditState::*value;
};
constexpr FloatField kFloatFields[] = {
    {kSetField, &ControllerEditState::setValue},       {kAddField, &ControllerEditState::addAmount},
    {kPercentField, &ControllerEditState::percent},    {kRampStartField, &ControllerEditState::rampStart},
    {kRampEndField, &ControllerEditState::rampEnd},
};

// The add field spans plus or minus the whole target range, e.g. a lane of -64 to 63 allows -127
// to 127. Percent allows 0 to 5000, and the set and ramp fields keep the target's own limits.
void FieldRange(int32_t id, double* min, double* max) {
  double range = double(gDialogTarget.maximum) - gDialogTarget.minimum;
  if (id == kAddField) *min = -range, *max = range;
  else if (id == kPercentField) *min = 0, *max = kMaxPercent;
  else *min = gDialogTarget.minimum, *max = gDialogTarget.maximum;
}

// The fields of an operation, in ID order: set 7, add 8, percent 9, ramp 10 and 11.
bool ReadOperationFields(WindowRef w, int32_t operation) {
  // Ramp reads fields 10 and 11 and every other operation reads its one field, so values never
  // needs more than two slots.
  int32_t first = kSetField + operation, last = operation == kValueRamp ? kRampEndField : first;
  double values[2] = {};
  for (int32_t id = first; id <= last; ++id) {
    double min = 0, max = 0;
    FieldRange(id, &min, &max);
    if (!GetDialogDoubleInRange(w, min, max, &values[id - first], id)) return false;
  }
  // Nothing is stored until every field has passed, so a rejected field leaves
  // gControllerEditState as it was.
  for (int32_t id = first; id <= last; ++id) gControllerEditState.*kFloatFields[id - kSetField].value = float(values[id - first]);
  return true;
}

OSStatus HandleAutomationEvent(EventHandlerCallRef callRef, EventRef event, void* data) {
  auto* d = static_cast<TransformDialog*>(data);
  UInt32 command = 0;
  OSStatus result = BeginTransformEvent(callRef, event, d, kTransformValidates, &command);
  if (result != kTransformCommandPending) return result;
  WindowRef w = d->base.window;
  if (command == kHICommandOK) {
    BeginTransformConfirm();
    // The operation is remembered only when its fields pass; EndTransformConfirm runs either way.
    uint8_t operation = uint8_t(GetDialogRadioChoice(w, kOperationFirst, 4));
    if (ReadOperationFields(w, operation)) gValueOperation = operation;
    return EndTransformConfirm(d);
  }
  if (command == kHICommandCancel) return EndTransformDialog(d);
  // Clicking a value field focuses it and selects its operation; both ramp fields select ramp.
  if (command >= UInt32(kSetField) && command <= UInt32(kRampEndField)) {
    gDialogFocusItem = command;
    int32_t operation = command >= UInt32(kRampStartField) ? kValueRamp : int32_t(command) - kSetField;
    SetDialogRadioGroup(w, kOperationFirst, kOperationLast, kOperationFirst + operation);
    return noErr;
  }
  if (command >= UInt32(kOperationFirst) && command <= UInt32(kOperationLast))
    return SetDialogRadioGroupFromRange(w, kOperationFirst, kOperationLast), noErr;
  return eventNotHandledErr;
}

void ShowFields(TransformDialog* d) {
  for (const FloatField& f : kFloatFields) {
    double min = 0, max = 0;
    FieldRange(f.id, &min, &max);
    double v = gControllerEditState.*f.value;
    // A remembered value outside the current lane's limits is shown clamped, e.g. 200 on a 0 to
    // 127 lane shows 127. A non-finite value shows the minimum.
    SetDialogDouble(&d->base, f.id, true, std::isfinite(v) ? std::fmin(std::fmax(v, min), max) : min);
  }
  // The target's name goes through a 64-byte C string into a Pascal string for item 12.
  char name[64] = {};
  GetAutomationTargetName(gDialogTarget, name, int32_t(sizeof name));
  Str255 text;
  CopyCStringToPascal(name, text);
  SetDialogText(d->base.window, text, kNameText);
}

}  // namespace

void OpenAutomationValueDialog(int32_t lane) {
  // Needs a time selection and a lane that maps to a target. The focused plug-in handle serves as
  // the rack for a parameter's range and name.
  if (!RequireTimeSelection()) return;
  if (!GetAutomationLaneTarget(lane, GetFocusedPluginHandle(), &gDialogTarget)) return;
  TransformDialog d;
  if (CreateTransformDialog("conaudio", &d, HandleAutomationEvent, kAutomationHelp) == noErr) {
    ShowFields(&d);
    // Masking with 3 keeps the remembered operation within the four radio items. The same value
    // picks the field that is focused first, so ramp starts on field 10.
    SetDialogRadioGroup(d.base.window, kOperationFirst, kOperationLast, kOperationFirst + (gValueOperation & 3));
    if (RunTransformDialog(&d, kSetField + (gValueOperation & 3))) {
      // The option key held at confirm sets sineRamp, which ApplyAutomationValueEdit turns into
      // the fixed ramp spacing.
      gControllerEditState.sineRamp = (GetCurrentKeyModifiers() & optionKey) ? 1 : 0;
      ApplyAutomationValueEdit(lane);
    }
  }
  // Disposal runs whether or not creation succeeded.
  DisposeNibDialog(&d.base);
}
