/*
 * Runs the modal dialogs behind the audio level commands and strip silence. Each dialog is built
 * from a nib, filled from global settings and, on OK, read back into those globals. Each event
 * handler first passes the event to the shared nib handler and only then reacts to its own
 * unhandled commands. The percent and fade handlers refuse OK while a field is out of range, the
 * fade handler keeps its radio groups and fields in step, and the strip silence handler keeps the
 * decibel text and the slider mirroring each other. Normalise, gain and fade then run their
 * command; strip silence only stores its settings.
 */
#include "editing/audio_processing/level_dialogs.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/arithmetic.h"
#include "media/processing/gain_processing.h"
#include "media/processing/strip_silence.h"
#include "song/events/time_selection.h"
#include "base/app_strings.h"
#include "platform/windows/windows.h"
#include "toolkit/dialogs/dialog_state.h"
#include "toolkit/dialogs/nib_dialog.h"
#include "toolkit/dialogs/nib_dialog_arrows.h"
#include "toolkit/dialogs/nib_dialog_events.h"
#include "toolkit/dialogs/nib_dialog_text.h"
#include "toolkit/dialogs/nib_dialog_views.h"

namespace {

// Item numbers of views in the nibs. The same numbers (3, 4, 5) name different views in the
// percent, fade and strip silence dialogs, so each set is used only by its own dialog's code.
constexpr int32_t kPercentField = 3;
constexpr int32_t kPercentArrows = 4;
constexpr int32_t kPeakText = 5;
constexpr int32_t kFadeStartField = 3, kFadeEndField = 4, kFadeStepper = 5;
// First item of each three-button radio group: curves are 9..11 and kinds are 20..22. The fade
// handler treats a command ID in these ranges as the button's item number.
constexpr int32_t kFirstCurveButton = 9, kFirstKindButton = 20;
constexpr int32_t kThresholdField = 3, kMinLengthField = 4, kThresholdSlider = 5;
// Slider maximum, standing for amplitude 1.0. For example, amplitude 0.5 sets the slider to 16383
// after truncation.
constexpr int32_t kSliderTop = 32767;

// Moves the dialog 100 pixels right of and 45 below the front window's content origin, with a left
// of at least 0 and a top of at least 24. For example, a front window at left -150, top 10 puts
// the dialog at 0, 55. Nothing moves when there is no other front window or its bounds can't be
// read.
void PlaceBelowFrontWindow(WindowRef dialog) {
  WindowRef front = FrontNonFloatingWindow();
  Rect bounds;
  if (!front || front == dialog || GetWindowBounds(front, kWindowContentRgn, &bounds) != noErr) return;
  MoveWindow(dialog, int16_t(std::max(bounds.left + 100, 0)), int16_t(std::max(bounds.top + 45, 24)), false);
}

// Converts a C string to a length-prefixed string, cutting it at 255 bytes because the length byte
// holds no more.
void PString(const char* text, Str255 out) {
  size_t n = std::min<size_t>(std::strlen(text), 255);
  out[0] = uint8_t(n);
  std::memcpy(out + 1, text, n);
}

// The fields' numbers within their ranges, or the first one out of range refused (the alert
// says the range) with the dialog left open.
bool PercentFieldsValid(WindowRef window, const int32_t* fields, int32_t count, int32_t min) {
  // The flag is set here and read back after the loop, so only a clearing by these range checks
  // can make the answer false. The upper bound is always 500; the lower bound is the caller's.
  gDialogInputValid = 1;
  int32_t value = 0;
  // value is only scratch; the numbers are read again once the dialog has closed.
  for (int32_t i = 0; i < count; ++i) GetDialogNumberInRange(window, min, 500, &value, fields[i]);
  return gDialogInputValid != 0;
}

// OK is checked before the shared handler runs. A refused field swallows the OK with noErr, which
// keeps the dialog open. A paramErr from the shared handler becomes eventNotHandledErr, so the
// event passes on instead of failing.
OSStatus HandlePercentEvent(EventHandlerCallRef callRef, EventRef event, void* data) {
  NibDialog* d = static_cast<NibDialog*>(data);
  if (IsDialogOkCommand(event) && !PercentFieldsValid(d->window, &kPercentField, 1, 1)) return noErr;
  OSStatus result = HandleNibDialogEvent(callRef, event, d, 1);
  if (result == paramErr) return eventNotHandledErr;
  return result;
}

// A percent dialog (normalise, gain): field 3 stepped within 1..500 by the arrows; OK takes
// only a number of 1..500 (anything else is refused with the range, the dialog left open).
int32_t RunPercentDialog(const char* nib, const char* title, const char* peakText, int32_t* percent) {
  NibDialog d;
  OSStatus err = CreateNibDialog(nib, &d, HandlePercentEvent, 0);
  // The result starts as the creation status, so a dialog that can't be created answers that
  // error. DisposeNibDialog runs on both paths.
  int32_t result = err;
  if (err == noErr) {
    NewNibDialogEventUPP(&d);
    if (title) {
      Str255 text;
      PString(title, text);
      SetWTitle(d.window, text);
    }
    if (peakText) {
      Str255 text;
      PString(peakText, text);
      SetDialogText(d.window, text, kPeakText);
    }
    // The field starts from the caller's percent. percent is overwritten only on OK (result 1), so
    // Cancel leaves the caller's value untouched.
    SetDialogFieldNumber(&d, *percent, kPercentField);
    gDialogFocusItem = kPercentField;
    ControlRef arrows = nullptr;
    // The arrows are optional: if the nib has no such view, the number can still be typed.
    if (FindDialogView(d.window, kPercentArrows, &arrows) == noErr) SetDialogControlAction(&d, arrows, StepDialogArrowField);
    PlaceBelowFrontWindow(d.window);
    result = RunNibDialogModal(&d, kPercentField, nullptr);
    if (result == 1) *percent = GetDialogNumber(d.window, kPercentField);
  }
  DisposeNibDialog(&d);
  return result;
}

struct FadeDialogState {
  NibDialog base;
};

// Selects kind button 20 + kind. Kinds 0 and 1 force the fields to fixed values, while kind 2
// leaves the typed ones. For example, kind 1 selects button 21 and writes 100 as the start and 0
// as the end.
void ShowFadeKind(WindowRef w, uint32_t kind) {
  SetDialogRadioGroup(w, kFirstKindButton, kFirstKindButton + 2, kFirstKindButton + int32_t(kind));
  if (kind == 0 || kind == 1) {
    SetDialogNumber(w, kind == 0 ? 0 : 100, kFadeStartField);
    SetDialogNumber(w, kind == 0 ? 100 : 0, kFadeEndField);
  }
}

OSStatus HandleFadeEvent(EventHandlerCallRef callRef, EventRef event, void* data) {
  NibDialog* d = static_cast<NibDialog*>(data);
  static const int32_t kFadeFields[] = {kFadeStartField, kFadeEndField};
  // Both fade fields must lie in 0..500 before OK is accepted.
  if (IsDialogOkCommand(event) && !PercentFieldsValid(d->window, kFadeFields, 2, 0)) return noErr;
  OSStatus result = HandleNibDialogEvent(callRef, event, d, 1);
  if (result == paramErr) return eventNotHandledErr;
  // Only command events that the shared handler left unhandled reach the dialog's own logic below.
  if (result != eventNotHandledErr || GetEventClass(event) != kEventClassCommand) return result;
  UInt32 command = d->command.commandID;
  if (command >= UInt32(kFirstCurveButton) && command < UInt32(kFirstCurveButton + 3)) {
    SetDialogRadioGroup(d->window, kFirstCurveButton, kFirstCurveButton + 2, int32_t(command));
    return noErr;
  }
  // Command minus 20 gives kind 0..2, which may rewrite both fields.
  if (command >= UInt32(kFirstKindButton) && command < UInt32(kFirstKindButton + 3)) {
    ShowFadeKind(d->window, command - kFirstKindButton);
    return noErr;
  }
  // Touching either field or the stepper switches the kind to the third button, so hand-set
  // numbers are not overridden by a fixed kind. Focus moves to a clicked field but not for the
  // stepper.
  if (command == UInt32(kFadeStartField) || command == UInt32(kFadeEndField) || command == UInt32(kFadeStepper)) {
    if (command != UInt32(kFadeStepper)) gDialogFocusItem = command;
    SetDialogRadioGroup(d->window, kFirstKindButton, kFirstKindButton + 2, kFirstKindButton + 2);
    return noErr;
  }
  return eventNotHandledErr;
}

void ReadFadeFields(WindowRef w) {
  gFadeKind = uint32_t(GetDialogRadioChoice(w, kFirstKindButton, 3));
  gFadeStartPercent = float(GetDialogNumber(w, kFadeStartField));
  gFadeEndPercent = float(GetDialogNumber(w, kFadeEndField));
  // For kinds 0 and 1 the fields are ignored and the fixed pairs are stored, so only kind 2 keeps
  // typed numbers.
  if (gFadeKind == 0) gFadeStartPercent = 0.0f, gFadeEndPercent = 100.0f;
  if (gFadeKind == 1) gFadeStartPercent = 100.0f, gFadeEndPercent = 0.0f;
  gFadeCurve = uint32_t(GetDialogRadioChoice(w, kFirstCurveButton, 3));
}

// The threshold field as a decibel text of the amplitude.
void ShowThreshold(NibDialog* d, double amplitude) {
  Str255 text;
  FormatDecibelPString(amplitude, text, 5);
  SetDialogFieldText(d, text, kThresholdField);
}

// Reads the field into the shared gStringBuffer, then copies it out as a terminated C string for
// ReadDecibelText. If the text can't be read, it answers 2.0.
double ThresholdFieldDecibels(WindowRef w) {
  if (GetDialogText(w, kThresholdField) != noErr) return 2.0;
  char text[256];
  std::memcpy(text, gStringBuffer + 1, gStringBuffer[0]);
  text[gStringBuffer[0]] = 0;
  return ReadDecibelText(text);
}

OSStatus HandleStripEvent(EventHandlerCallRef callRef, EventRef event, void* data) {
  NibDialog* d = static_cast<NibDialog*>(data);
  OSStatus result = HandleNibDialogEvent(callRef, event, d, 1);
  if (result == paramErr) return eventNotHandledErr;
  if (result != eventNotHandledErr || GetEventClass(event) != kEventClassCommand) return result;
  UInt32 command = d->command.commandID;
  // The slider position divided by 32767 is the amplitude shown as decibels. For example, a slider
  // at 16383 shows the decibels of about 0.5.
  if (command == UInt32(kThresholdSlider)) {
    ShowThreshold(d, double(GetDialogViewValue(d->window, kThresholdSlider)) / kSliderTop);
    return noErr;
  }
  // An edited field goes the other way: its decibels become an amplitude, and the slider is set to
  // amplitude times 32767.
  if (command == UInt32(kThresholdField)) {
    SetDialogViewValue(d->window, kThresholdSlider,
                       int32_t(DecibelToAmplitude(ThresholdFieldDecibels(d->window)) * kSliderTop));
    return noErr;
  }
  return eventNotHandledErr;
}

}  // namespace

int32_t NormalizeDialog(bool together) {
  char peak[64];
  // The peak is measured before the dialog opens and shown as a whole percent. The same nib serves
  // both modes; together only changes the title and which normalise runs.
  std::snprintf(peak, sizeof peak, "Peak of the selection: %.0f%%", MeasureSelectedTracksPeakPercent(true));
  int32_t percent = gNormalizeTargetPercent;
  int32_t result = RunPercentDialog("normalize", together ? "Normalize Together" : "Normalize Each Track", peak, &percent);
  // The new target is stored, and the command run, only on OK.
  if (result != 1) return result;
  gNormalizeTargetPercent = percent;
  RunNormalizeCommand(together);
  return 1;
}

int32_t GainChangeDialog() {
  int32_t percent = gGainPercent;
  // Follows the same flow as normalise but with no title or peak text, so the nib's own title
  // stays.
  int32_t result = RunPercentDialog("scamp", nullptr, nullptr, &percent);
  if (result != 1) return result;
  gGainPercent = percent;
  RunGainChangeCommand();
  return 1;
}

int32_t FadeDialog() {
  NibDialog d;
  OSStatus err = CreateNibDialog("fade", &d, HandleFadeEvent, 0);
  int32_t result = err;
  if (err == noErr) {
    NewNibDialogEventUPP(&d);
    SetDialogFieldNumber(&d, int32_t(std::lround(gFadeStartPercent)), kFadeStartField);
    SetDialogFieldNumber(&d, int32_t(std::lround(gFadeEndPercent)), kFadeEndField);
    // The stored curve and kind are clamped to 2, so an out-of-range global still selects a button
    // inside its group.
    SetDialogRadioGroup(d.window, kFirstCurveButton, kFirstCurveButton + 2, kFirstCurveButton + int32_t(std::min(gFadeCurve, 2u)));
    ShowFadeKind(d.window, std::min(gFadeKind, 2u));
    gDialogFocusItem = kFadeStartField;
    ControlRef arrows = nullptr;
    if (FindDialogView(d.window, kFadeStepper, &arrows) == noErr) SetDialogControlAction(&d, arrows, StepDialogArrowField);
    PlaceBelowFrontWindow(d.window);
    result = RunNibDialogModal(&d, kFadeStartField, nullptr);
    if (result == 1) ReadFadeFields(d.window);
  }
  DisposeNibDialog(&d);
  // The command runs only after the dialog has been disposed.
  if (result == 1) RunFadeCommand();
  return result;
}

int32_t StripSilenceDialog() {
  // The threshold is saved before any measurement and restored on any result but OK, so Cancel
  // leaves it as it was.
  float kept = gSilenceThreshold;
  if (gTimeSelection.end.tick > gTimeSelection.start.tick) MeasureSilenceThreshold();
  NibDialog d;
  OSStatus err = CreateNibDialog("strip silence", &d, HandleStripEvent, 0);
  int32_t result = err;
  if (err == noErr) {
    NewNibDialogEventUPP(&d);
    // gSilenceThreshold is in sample units. Dividing by 2^gSilenceBits gives the amplitude
    // fraction for the text, and OK multiplies back. For example, with 16 bits a threshold of
    // 32768 shows as the decibels of 0.5.
    double scale = std::ldexp(1.0, gSilenceBits);
    ShowThreshold(&d, double(gSilenceThreshold) / scale);
    // The slider is set from the field's own text, so both show the value after the text's
    // rounding.
    SetDialogViewValue(d.window, kThresholdSlider,
                       int32_t(DecibelToAmplitude(ThresholdFieldDecibels(d.window)) * kSliderTop));
    SetDialogFieldNumber(&d, gSilenceMinLength, kMinLengthField);
    result = RunNibDialogModal(&d, kThresholdField, nullptr);
    if (result == 1) {
      gSilenceThreshold = float(DecibelToAmplitude(ThresholdFieldDecibels(d.window)) * scale);
      // A negative shortest length is stored as 0.
      gSilenceMinLength = std::max(GetDialogNumber(d.window, kMinLengthField), 0);
    }
  }
  DisposeNibDialog(&d);
  if (result != 1) gSilenceThreshold = kept;
  return result;
}
