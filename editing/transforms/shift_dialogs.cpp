/*
 * Runs two modal dialogs. The shift dialog shows the remembered shift amount as bar, beat and tick
 * fields with a forward/backward pair; on OK it stores the new amount and shifts the selection
 * through ApplyShift. The nudge dialog edits gNudgeWord, which packs the nudge amount with a
 * one-pixel flag, together with gVelocityStep. Both handlers let OK and Cancel end the loop at
 * once without validating. The field tables only bound the little arrows, whose steps go to
 * whichever field gDialogFocusItem names, and values are read back from the views after the loop.
 */
#include "editing/transforms/shift_dialogs.h"

#include <algorithm>
#include <cstdlib>

#include "editing/edit_commands.h"
#include "editing/nudge_amount.h"
#include "editing/transforms/shift_apply.h"
#include "editing/transforms/transform_frame.h"
#include "editing/transforms/transform_menu.h"
#include "editors/key_commands.h"
#include "toolkit/dialogs/dialog_state.h"
#include "toolkit/dialogs/nib_dialog_text.h"
#include "toolkit/dialogs/nib_dialog_views.h"
#include "song/conductor/conductor_map.h"
#include "song/conductor/timebase.h"
#include "song/model/song_context.h"

namespace {

constexpr int16_t kShiftHelpTopic = 509;
constexpr int16_t kNudgeHelpTopic = 544;
constexpr int32_t kMaxShiftBars = 9999;

// The limits of the arrows (the values themselves are read on OK).
int32_t gShiftFieldValues[3];
// The beat and tick maxima here are replaced by SetShiftLimits on each opening; the bar field
// stays 0..9999.
TransformField gShiftFields[3] = {
    {kShiftBarField, 0, kMaxShiftBars, &gShiftFieldValues[0]},
    {kShiftBeatField, 0, 8, &gShiftFieldValues[1]},
    {kShiftTickField, 0, 480, &gShiftFieldValues[2]},
};

// Takes the meter at tick 1: with 4 beats per bar and 480 ticks per beat, the beat arrows reach 8
// and the tick arrows 480.
void SetShiftLimits() {
  GetConductorStateAt(1);
  gShiftFields[1].max = 2 * gConductorState.beatsPerBar;
  gShiftFields[2].max = gConductorState.ticksPerBeat;
}

void StepShiftArrows(ControlRef control, ControlPartCode part) { StepTransformArrowField(control, part, gShiftFields, 3); }

// A command that names a field only moves the focus, so the shared arrows step that field next. A
// radio command selects its side of the pair, and anything else is left to other handlers.
OSStatus HandleShiftEvent(EventHandlerCallRef callRef, EventRef event, void* data) {
  auto* d = static_cast<TransformDialog*>(data);
  UInt32 command = 0;
  OSStatus result = BeginTransformEvent(callRef, event, d, kTransformEndsAtOnce, &command);
  if (result != kTransformCommandPending) return result;
  if (FocusTransformField(command, gShiftFields, 3)) return noErr;
  if (command == UInt32(kShiftForwardRadio) || command == UInt32(kShiftBackwardRadio)) {
    SetDialogRadioGroup(d->base.window, kShiftForwardRadio, kShiftBackwardRadio, int32_t(command));
    return noErr;
  }
  return eventNotHandledErr;
}

// The amount maximum is set from gTicksPerQuarter when the dialog opens; the key step stays
// 0..127.
int32_t gNudgeFieldValues[2];
TransformField gNudgeFields[2] = {
    {kNudgeAmountField, 0, 480, &gNudgeFieldValues[0]},
    {kNudgeKeyStepField, 0, 127, &gNudgeFieldValues[1]},
};

// Both arrow controls share this action, so the focus is set from the clicked control before
// stepping. The amount arrows step the amount field; any other control steps the key-step field,
// including when the dialog reference is missing.
void StepNudgeArrows(ControlRef control, ControlPartCode part) {
  auto* dialog = static_cast<NibDialog*>(GetControlReference(control));
  ControlRef amountArrows = nullptr;
  if (dialog) FindDialogView(dialog->window, kNudgeAmountArrows, &amountArrows);
  gDialogFocusItem = control == amountArrows ? kNudgeAmountField : kNudgeKeyStepField;
  StepTransformArrowField(control, part, gNudgeFields, 2);
}

// Typing an amount selects the ticks radio. Answering eventNotHandledErr lets the text change go
// on to the field's other handlers.
OSStatus HandleNudgeAmountTyped(EventHandlerCallRef, EventRef, void* data) {
  auto* d = static_cast<TransformDialog*>(data);
  SetDialogRadioGroup(d->base.window, kNudgeTicksRadio, kNudgePixelRadio, kNudgeTicksRadio);
  return eventNotHandledErr;
}

OSStatus HandleNudgeEvent(EventHandlerCallRef callRef, EventRef event, void* data) {
  auto* d = static_cast<TransformDialog*>(data);
  UInt32 command = 0;
  OSStatus result = BeginTransformEvent(callRef, event, d, kTransformEndsAtOnce, &command);
  if (result != kTransformCommandPending) return result;
  if (FocusTransformField(command, gNudgeFields, 2)) return noErr;
  if (command == UInt32(kNudgeTicksRadio) || command == UInt32(kNudgePixelRadio)) {
    SetDialogRadioGroup(d->base.window, kNudgeTicksRadio, kNudgePixelRadio, int32_t(command));
    return noErr;
  }
  return eventNotHandledErr;
}

// The handler's ref is kept in the record's extraHandlerRef. With no amount field, no watch is
// installed.
void InstallTypingWatch(TransformDialog* d) {
  ControlRef field = nullptr;
  if (FindDialogView(d->base.window, kNudgeAmountField, &field) != noErr) return;
  static const EventTypeSpec kTextChanged[] = {{kEventClassTextField, kEventTextDidChange}};
  InstallEventHandler(GetControlEventTarget(field), NewEventHandlerUPP(HandleNudgeAmountTyped), 1, kTextChanged, d,
                      &d->base.extraHandlerRef);
}

}  // namespace

// The fields show magnitude + 1 as a position, so a shift of 0 reads as tick 1 and the sign lives
// in the radio pair. Example: -480 becomes the position of tick 481. The int64 keeps llabs of
// INT32_MIN from overflowing, and the result is capped at INT32_MAX.
void SplitShiftAmount(int32_t amount, int32_t* bar, int32_t* beat, int32_t* tick) {
  int64_t length = std::llabs(int64_t(amount)) + 1;
  TickToBarBeatTick(int32_t(std::min<int64_t>(length, INT32_MAX)), bar, beat, tick);
}

// Undoes SplitShiftAmount: the position's tick minus 1, negated for backward.
int32_t ShiftAmountFromFields(int32_t bar, int32_t beat, int32_t tick, bool backward) {
  int32_t amount = BarBeatTickToTick(bar, beat, tick) - 1;
  return backward ? -amount : amount;
}

// Needs a time selection. On OK the amount becomes gLastShiftAmount before the shift, so it is
// remembered even if ApplyShift cannot open its undo step; the request carries ticks only.
void OpenShiftDialog() {
  if (!RequireTimeSelection()) return;
  TransformDialog d;
  if (CreateTransformDialog("shift", &d, HandleShiftEvent, kShiftHelpTopic) == noErr) {
    SetShiftLimits();
    int32_t bar = 0, beat = 0, tick = 0;
    SplitShiftAmount(gLastShiftAmount, &bar, &beat, &tick);
    SetDialogFieldNumber(&d.base, bar, kShiftBarField);
    SetDialogFieldNumber(&d.base, beat, kShiftBeatField);
    SetDialogFieldNumber(&d.base, tick, kShiftTickField);
    SetDialogRadioGroup(d.base.window, kShiftForwardRadio, kShiftBackwardRadio,
                        gLastShiftAmount < 0 ? kShiftBackwardRadio : kShiftForwardRadio);
    InstallTransformArrows(&d, kShiftArrows, StepShiftArrows);
    if (RunTransformDialog(&d, kShiftBarField)) {
      WindowRef w = d.base.window;
      bool backward = GetDialogViewValue(w, kShiftBackwardRadio) != 0;
      gLastShiftAmount = ShiftAmountFromFields(GetDialogNumber(w, kShiftBarField), GetDialogNumber(w, kShiftBeatField),
                                               GetDialogNumber(w, kShiftTickField), backward);
      ShiftRequest request;
      request.ticks = gLastShiftAmount;
      ApplyShift(request);
    }
  }
  DisposeNibDialog(&d.base);
}

void RunNudgeDialog() {
  TransformDialog d;
  if (CreateTransformDialog("nudge", &d, HandleNudgeEvent, kNudgeHelpTopic) == noErr) {
    // The amount arrows reach one quarter note, or 480 ticks when gTicksPerQuarter is not
    // positive.
    gNudgeFields[0].max = gTicksPerQuarter > 0 ? gTicksPerQuarter : 480;
    // The pixel radio starts selected when the word carries kNudgeOnePixel or is 0. The amount
    // field shows the word without that flag.
    bool pixel = (gNudgeWord & kNudgeOnePixel) || gNudgeWord == 0;
    SetDialogFieldNumber(&d.base, int32_t(gNudgeWord & ~kNudgeOnePixel), kNudgeAmountField);
    SetDialogFieldNumber(&d.base, gVelocityStep, kNudgeKeyStepField);
    SetDialogRadioGroup(d.base.window, kNudgeTicksRadio, kNudgePixelRadio, pixel ? kNudgePixelRadio : kNudgeTicksRadio);
    InstallTransformArrows(&d, kNudgeAmountArrows, StepNudgeArrows);
    InstallTransformArrows(&d, kNudgeKeyStepArrows, StepNudgeArrows);
    InstallTypingWatch(&d);
    if (RunTransformDialog(&d, kNudgeAmountField)) {
      WindowRef w = d.base.window;
      // A negative entry becomes 0, and the flag bit is masked off the number so it cannot collide
      // with the pixel flag added next. The key step is clamped to 0..127 before it is narrowed to
      // a byte. On Cancel neither setting changes.
      uint32_t amount = uint32_t(std::max(0, GetDialogNumber(w, kNudgeAmountField))) & ~kNudgeOnePixel;
      gNudgeWord = amount | (GetDialogViewValue(w, kNudgePixelRadio) ? kNudgeOnePixel : 0);
      gVelocityStep = uint8_t(std::clamp(GetDialogNumber(w, kNudgeKeyStepField), 0, 127));
    }
  }
  DisposeNibDialog(&d.base);
}
