// The "dur" dialog: the duration settings and the transform run on OK.
#include <algorithm>

#include "editing/transforms/duration_transform.h"
#include "editing/transforms/quantize_settings.h"
#include "editing/transforms/note_value_picture.h"
#include "editing/transforms/transform_frame.h"
#include "toolkit/dialogs/dialog_state.h"
#include "toolkit/dialogs/nib_dialog_arrows.h"
#include "toolkit/dialogs/nib_dialog_text.h"
#include "toolkit/dialogs/nib_dialog_views.h"
#include "song/conductor/timebase.h"

namespace {

constexpr int16_t kDurationHelpTopic = 503;
constexpr int32_t kFirstModeRadio = 3;  // radios 3..7: modes 0..4
constexpr int32_t kLastModeRadio = 7;
constexpr int32_t kFixedLengthField = 8;
constexpr int32_t kMinimumGapField = 13;
constexpr int32_t kNoteValueView = 14;
constexpr int32_t kRespaceBox = 18;
constexpr int32_t kOverlapBox = 19;
constexpr int32_t kArrows = 20;

// Working copy that the dialog fills and reads. kFields point into it, so typed values land here,
// and only OK copies it to gDurationSettings. Cancel leaves the stored settings as they were.
DurationSettings gEdited;

// Each entry is a dialog item, its minimum, its maximum and the gEdited member it edits. Showing,
// reading and arrow-stepping all use these limits.
const TransformField kFields[] = {
    {9, 1, 1000, &gEdited.startPercent},   {10, -32000, 32000, &gEdited.addedTicks},
    {11, 1, 1000, &gEdited.endPercent},    {12, 0, 255, &gEdited.legatoGap},
    {13, 0, 1000, &gEdited.minimumGap},    {15, 1, 1000, &gEdited.fixedPercent},
};
// Must equal the number of kFields entries; ShowTransformFields and StepTransformArrowField go by
// this count.
constexpr int32_t kFieldCount = 6;

// The mode a field's command selects (-1: none).
int32_t ModeOfField(UInt32 id) {
  // Clicking into a mode's own field selects that mode's radio. For example, field 11 (end
  // percent) gives ramp, which ShowMode turns into radio 4. Field 13 has no mode because the
  // minimum gap belongs to the overlap box.
  switch (id) {
    case 8: return kDurationSet;
    case 9:
    case 11: return kDurationRamp;
    case 12: return kDurationLegato;
    case 10: return kDurationAdd;
    case 15: return kDurationPercent;
    default: return -1;
  }
}

void ShowMode(WindowRef w, int32_t mode) {
  // Mode 0..4 maps to radio 3..7, so legato (mode 2) lights radio 5.
  SetDialogRadioGroup(w, kFirstModeRadio, kLastModeRadio, kFirstModeRadio + mode);
}

void FillDurationDialog(TransformDialog* d) {
  WindowRef w = d->base.window;
  // Resolves the negative "same as start" value so that field 11 shows a real percentage.
  if (gEdited.endPercent < 0) gEdited.endPercent = gEdited.startPercent;
  ShowMode(w, gEdited.mode);
  SetDialogFieldNumber(&d->base, gEdited.fixedLength, kFixedLengthField);
  ShowTransformFields(d, kFields, kFieldCount);
  // The masked flag is nonzero when set, for example 0x02 for removing overlaps.
  SetDialogCheckBox(w, kRespaceBox, gEdited.flags & kDurationRespace);
  SetDialogCheckBox(w, kOverlapBox, gEdited.flags & kDurationRemoveOverlaps);
}

int32_t ReadClamped(WindowRef w, const TransformField& f) {
  // Out-of-range input is forced to the field's limit without a warning, so 2000 typed in field 9
  // becomes 1000.
  return std::clamp(GetDialogNumber(w, f.id), f.min, f.max);
}

void ReadDurationDialog(WindowRef w) {
  // Fixed length is not in kFields because the arrows step it by note value, so it gets its own
  // 0..65535 clamp.
  gEdited.fixedLength = std::clamp(GetDialogNumber(w, kFixedLengthField), 0, 65535);
  for (const TransformField& f : kFields) *f.value = ReadClamped(w, f);
  gEdited.mode = GetDialogRadioChoice(w, kFirstModeRadio, kLastModeRadio - kFirstModeRadio + 1);
  // Only the two bits that have boxes are replaced. kDurationStopAtMarkers, which has no box,
  // keeps its stored value.
  int32_t flags = gEdited.flags & ~(kDurationRespace | kDurationRemoveOverlaps);
  if (GetDialogViewValue(w, kRespaceBox)) flags |= kDurationRespace;
  if (GetDialogViewValue(w, kOverlapBox)) flags |= kDurationRemoveOverlaps;
  gEdited.flags = flags;
  // The arrows change gStepNoteValueIndex, so the chosen note value is saved from there.
  gEdited.noteValueIndex = int32_t(gStepNoteValueIndex);
  gDurationSettings = gEdited;
  // The legato gap is also quantize's chord window; its 0..255 field range fits the byte.
  gChordWindow = uint8_t(gEdited.legatoGap);
}

OSStatus HandleDurationCommand(TransformDialog* d, UInt32 command) {
  WindowRef w = d->base.window;
  int32_t mode = ModeOfField(command);
  if (mode >= 0) {
    // Records the focus so that StepDurationArrows knows which field the arrows step.
    gDialogFocusItem = command;
    ShowMode(w, mode);
    return noErr;
  }
  // The minimum gap only takes effect while overlaps are removed, so editing it ticks that box.
  if (command == UInt32(kMinimumGapField)) {
    gDialogFocusItem = command;
    SetDialogCheckBox(w, kOverlapBox, 1);
    return noErr;
  }
  if (command >= UInt32(kFirstModeRadio) && command <= UInt32(kLastModeRadio)) {
    SetDialogRadioGroupFromRange(w, kFirstModeRadio, kLastModeRadio);
    return noErr;
  }
  // Commands the dialog does not know go back to the standard handler.
  return eventNotHandledErr;
}

OSStatus HandleDurationEvent(EventHandlerCallRef callRef, EventRef event, void* data) {
  TransformDialog* d = static_cast<TransformDialog*>(data);
  UInt32 command = 0;
  // Any result other than kTransformCommandPending is already final and is returned unchanged.
  OSStatus result = BeginTransformEvent(callRef, event, d, kTransformEndsAtOnce, &command);
  if (result != kTransformCommandPending) return result;
  if (command == kHICommandOK) {
    // Stores the settings only; OpenDurationDialog runs the transform after RunTransformDialog
    // returns.
    ReadDurationDialog(d->base.window);
    return noErr;
  }
  // Cancel reads nothing, so gDurationSettings keeps its previous values.
  if (command == kHICommandCancel) return noErr;
  return HandleDurationCommand(d, command);
}

// On field 8 the note value steps (and mode 0 is chosen); otherwise the focused field.
void StepDurationArrows(ControlRef control, ControlPartCode part) {
  // The control's reference holds the dialog. Without one there is no window to update.
  NibDialog* dialog = static_cast<NibDialog*>(GetControlReference(control));
  if (!dialog) return;
  // Focus on field 8 or on the arrows themselves steps the note-value index shown in field 8 and
  // picture 14.
  if (gDialogFocusItem == uint32_t(kFixedLengthField) || gDialogFocusItem == uint32_t(kArrows)) {
    StepDialogIndexField(control, part, kFixedLengthField, kNoteValueView);
    ShowMode(dialog->window, kDurationSet);
    return;
  }
  // Otherwise the focused kFields entry steps, within that entry's limits.
  StepTransformArrowField(control, part, kFields, kFieldCount);
}

}  // namespace

void OpenDurationDialog() {
  TransformDialog d;
  gEdited = gDurationSettings;
  // The legato gap is quantize's chord window: one byte, kept with the preferences, that a
  // value typed in either dialog sets for both.
  gEdited.legatoGap = gChordWindow;
  // Keeps a stale stored index inside 0..kNoteValueCount-1 before the picture and arrows use it.
  gStepNoteValueIndex = uint32_t(std::clamp(gEdited.noteValueIndex, 0, kNoteValueCount - 1));
  if (CreateTransformDialog("dur", &d, HandleDurationEvent, kDurationHelpTopic) == noErr) {
    FillDurationDialog(&d);
    InstallNoteValuePicture(d.base.window, kNoteValueView);
    InstallTransformArrows(&d, kArrows, StepDurationArrows);
    // Focus starts on the fixed length. gDurationSettings holds the OK values here because
    // ReadDurationDialog copied them.
    if (RunTransformDialog(&d, kFixedLengthField)) RunDurationTransform(gDurationSettings);
  }
  // Runs even when creation failed, so the partly built dialog is always released.
  DisposeNibDialog(&d.base);
}
