// The "scal" dialog: the ratio and the options of scale time, remembered for the run, and the
// scale applied to the time selection as one undoable step.
#include "editing/edit_commands.h"
#include "editing/transforms/transform_frame.h"
#include "editors/scale_time/scale_time.h"
#include "song/events/time_selection.h"
#include "song/undo/undo_ring.h"
#include "song/undo/undo_steps.h"
#include "toolkit/dialogs/dialog_state.h"
#include "toolkit/dialogs/nib_dialog_text.h"
#include "toolkit/dialogs/nib_dialog_views.h"

namespace {

constexpr int16_t kScaleTimeUndoKind = 10;
// The help topic handed to CreateTransformDialog; kScaleTimeUndoKind is the undo kind
// ApplyScaleTime records.
constexpr int16_t kScaleTimeHelpTopic = 545;
// Radios 3 (old length : new length, flags bit 0 clear) and 4 (new length : old length).
constexpr int32_t kOldToNewRadio = 3;
constexpr int32_t kNewToOldRadio = 4;
constexpr int32_t kNumeratorField = 5;
constexpr int32_t kDenominatorField = 6;
// The arrows control, which steps the ratio fields through kRatioFields.
constexpr int32_t kArrows = 7;
constexpr int32_t kSelectionLengthButton = 8;
constexpr int32_t kTempoBox = 9;         // flags bit 1
constexpr int32_t kLaterMaterialBox = 10;  // flags bit 3
constexpr int32_t kKeepPitchRadio = 13;  // flags bit 4 set
constexpr int32_t kResampleRadio = 14;
constexpr int32_t kAudioBox = 15;        // flags bit 2; enables 13 and 14
// The arrows' upper bound for either ratio term; the lower bound is 1.
constexpr int32_t kMaxRatioTerm = 9999999;

int32_t gRatioValues[2];
const TransformField kRatioFields[] = {
    {kNumeratorField, 1, kMaxRatioTerm, &gRatioValues[0]},
    {kDenominatorField, 1, kMaxRatioTerm, &gRatioValues[1]},
};

// Pairs a check box with its flags bit; filling and storing both walk kFlagBoxes, so a new box
// needs only an entry there.
struct FlagBox {
  int32_t id;
  uint16_t bit;
};
constexpr FlagBox kFlagBoxes[] = {
    {kTempoBox, kScaleRefitsTempo}, {kLaterMaterialBox, kScaleMovesLaterMaterial}, {kAudioBox, kScaleStretchesAudio}};

void EnableAudioChoices(WindowRef w) {
  static const uint8_t kAudioChoices[] = {uint8_t(kKeepPitchRadio), uint8_t(kResampleRadio)};
  // The keep-pitch and resample radios are enabled only while the audio box is checked.
  EnableDialogViews(w, kAudioChoices, 2, GetDialogViewValue(w, kAudioBox) != 0);
}

void FillScaleTimeDialog(TransformDialog* d) {
  WindowRef w = d->base.window;
  const ScaleTimeSettings& s = gScaleTimeSettings;
  // The default flags 0x16 show old length : new length, the tempo and audio boxes checked, the
  // later-material box clear and keep pitch chosen.
  SetDialogRadioGroup(w, kOldToNewRadio, kNewToOldRadio, (s.flags & kScaleKeepsRatioOrder) ? kNewToOldRadio : kOldToNewRadio);
  SetDialogFieldNumber(&d->base, s.numerator, kNumeratorField);
  SetDialogFieldNumber(&d->base, s.denominator, kDenominatorField);
  for (const FlagBox& box : kFlagBoxes) SetDialogViewValue(w, box.id, (s.flags & box.bit) ? 1 : 0);
  SetDialogRadioGroup(w, kKeepPitchRadio, kResampleRadio, (s.flags & kScaleAudioKeepsPitch) ? kKeepPitchRadio : kResampleRadio);
  EnableAudioChoices(w);
}

// The field that holds the old length under the chosen reading of the ratio.
int32_t OldLengthField(WindowRef w) {
  // With bit 0 set the ratio reads new : old, so the denominator holds the old length; under radio
  // 3 the numerator does.
  return GetDialogViewValue(w, kNewToOldRadio) ? kDenominatorField : kNumeratorField;
}

OSStatus HandleScaleTimeEvent(EventHandlerCallRef callRef, EventRef event, void* data) {
  auto* d = static_cast<TransformDialog*>(data);
  UInt32 command = 0;
  OSStatus result = BeginTransformEvent(callRef, event, d, kTransformEndsAtOnce, &command);
  // Commands the shared handler settles end here; the radios stay exclusive within their pair, and
  // OK and Cancel are acknowledged without acting, since OpenScaleTimeDialog stores and applies on
  // confirm.
  if (result != kTransformCommandPending) return result;
  WindowRef w = d->base.window;
  switch (int32_t(command)) {
    case kOldToNewRadio:
    case kNewToOldRadio: SetDialogRadioGroupFromRange(w, kOldToNewRadio, kNewToOldRadio); return noErr;
    case kKeepPitchRadio:
    case kResampleRadio: SetDialogRadioGroupFromRange(w, kKeepPitchRadio, kResampleRadio); return noErr;
    case kNumeratorField:
    case kDenominatorField: gDialogFocusItem = command; return noErr;
    case kAudioBox: EnableAudioChoices(w); return noErr;
    case kSelectionLengthButton:
      // The selection's length in ticks, e.g. 960 for ticks 1..961, goes into the old-length
      // field.
      SetDialogFieldNumber(&d->base, int32_t(gTimeSelection.end.tick - gTimeSelection.start.tick), OldLengthField(w));
      return noErr;
    default: break;
  }
  if (command == kHICommandOK || command == kHICommandCancel) return noErr;
  return eventNotHandledErr;
}

void StepScaleTimeArrows(ControlRef control, ControlPartCode part) {
  StepTransformArrowField(control, part, kRatioFields, 2);
}

// The confirmed dialog's values become the remembered settings.
void StoreScaleTimeSettings(WindowRef w) {
  ScaleTimeSettings& s = gScaleTimeSettings;
  s.numerator = GetDialogNumber(w, kNumeratorField);
  s.denominator = GetDialogNumber(w, kDenominatorField);
  // Bits 0 and 4 are rebuilt from the radios, and the three boxes set or clear their own bits;
  // other bits keep their old values. Radio 4 with tempo and later material checked, audio clear
  // and resample chosen gives 0x0B.
  uint16_t flags = s.flags & uint16_t(~(kScaleKeepsRatioOrder | kScaleAudioKeepsPitch));
  if (GetDialogViewValue(w, kNewToOldRadio)) flags |= kScaleKeepsRatioOrder;
  if (GetDialogViewValue(w, kKeepPitchRadio)) flags |= kScaleAudioKeepsPitch;
  for (const FlagBox& box : kFlagBoxes)
    flags = GetDialogViewValue(w, box.id) ? uint16_t(flags | box.bit) : uint16_t(flags & ~box.bit);
  s.flags = flags;
}

int32_t ApplyScaleTime(void*) {
  SetCurrentUndoKind(kScaleTimeUndoKind);
  const ScaleTimeSettings& s = gScaleTimeSettings;
  // Mode kScaleTempoMap lacks kScaleRetimesTracks, so a refit re-times the markers rather than
  // recomputing every track's end.
  ScaleTimeSelection((s.flags & kScaleRefitsTempo) ? kScaleTempoMap : 0, s.numerator, s.denominator, s.flags);
  return 1;
}

}  // namespace

bool ApplyScaleTimeSettings() { return RunUndoableEdit(ApplyScaleTime) != 0; }

void OpenScaleTimeDialog() {
  // Without a time selection no dialog opens; the settings are stored and applied only when
  // RunTransformDialog reports a confirm, with the numerator field taking the first focus.
  if (!RequireTimeSelection()) return;
  TransformDialog d;
  if (CreateTransformDialog("scal", &d, HandleScaleTimeEvent, kScaleTimeHelpTopic) == noErr) {
    FillScaleTimeDialog(&d);
    InstallTransformArrows(&d, kArrows, StepScaleTimeArrows);
    if (RunTransformDialog(&d, kNumeratorField)) {
      StoreScaleTimeSettings(d.base.window);
      ApplyScaleTimeSettings();
    }
  }
  // The dialog is disposed whether or not its creation succeeded.
  DisposeNibDialog(&d.base);
}
