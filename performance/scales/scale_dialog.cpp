/*
 * Runs the modal dialog that edits either the scale record or the chord record, whichever
 * gScalePtr names. FillScaleDialog sets twelve tone checkboxes and the octave-up boxes from the
 * preset's step block, and ReadScaleDialog writes them back before a save or a play. Commands
 * switch the record, choose, save or delete presets, and audition the block with PlayScale, which
 * a mouse click stops. On close, gScalePtr returns to the scale record and its preset is reloaded.
 */
#include "performance/scales/scale_dialog.h"

#include <cstring>

#include "base/app_strings.h"
#include "base/error_report.h"
#include "base/resource_files.h"
#include "editors/note_entry/note_audition.h"
#include "editors/note_entry/note_pencil.h"
#include "performance/scales/scale_popups.h"
#include "performance/scales/scale_presets.h"
#include "performance/scales/scale_walker.h"
#include "platform/controls/controls.h"
#include "platform/events/carbon_events.h"
#include "platform/events/classic_events.h"
#include "platform/resources/resources.h"
#include "platform/system/host_time.h"
#include "song/conductor/conductor_map.h"
#include "song/model/key_codes.h"
#include "toolkit/dialogs/nib_dialog.h"
#include "toolkit/dialogs/nib_dialog_events.h"
#include "toolkit/dialogs/nib_dialog_text.h"
#include "toolkit/dialogs/nib_dialog_views.h"

namespace {

constexpr int16_t kScaleHelpTopic = 0;
// Counted in TickCount sixtieths of a second: the gap between scale notes and the time a chord is
// held.
constexpr uint32_t kPlayGapTicks = 30;
constexpr int32_t kPlayStart = 60;
constexpr int32_t kLastDialogCommand = 39;

bool Checked(WindowRef w, int32_t id) { return GetDialogViewValue(w, id) != 0; }

void AppendStep(uint8_t* block, int32_t step) {
  // Steps past kMaxPresetSteps are dropped, so the count never exceeds the block's step slots.
  if (block[kPresetStepCountOffset] >= kMaxPresetSteps) return;
  block[kPresetStepsOffset + block[kPresetStepCountOffset]] = uint8_t(step);
  ++block[kPresetStepCountOffset];
}

void EnableOctaveBoxes(WindowRef w, bool enable) {
  for (int32_t k = 0; k < 12; ++k) {
    ControlRef c = nullptr;
    if (FindDialogView(w, kScaleDialogFirstOctave + k, &c) != noErr) continue;
    if (enable) EnableControl(c);
    else DisableControl(c);
  }
}

// Waits until ticks after start, or until the mouse button goes down (true).
bool WaitOrStop(uint32_t start, uint32_t ticks) {
  // Polls once per tick. The final check lets a click during the last tick still stop the
  // playback.
  while (TickCount() - start < ticks) {
    if (Button()) return true;
    UInt32 final = 0;
    Delay(1, &final);
  }
  return Button();
}

void ShowSaveError(OSErr err) {
  // Only kPresetNameRefused and negative codes are reported; other positive results pass silently.
  if (err == kPresetNameRefused || err < 0) ReportError(err);
}

void ChooseRecord(NibDialog* d, Scale* record) {
  // The pop-up is released before gScalePtr changes, and FillScaleDialog sets it up again for the
  // new record.
  ReleaseScalePopup(d->window, kScaleDialogPopup);
  gScalePtr = record;
  SetDialogRadioGroup(d->window, kScaleDialogScales, kScaleDialogChords,
                      record == &gChordScale ? kScaleDialogChords : kScaleDialogScales);
  EnableOctaveBoxes(d->window, record == &gChordScale);
  FillScaleDialog(d);
}

void TakePopupChoice(NibDialog* d) {
  uint32_t before = gScalePtr->currentPreset;
  SelectScalePreset(d->window, kScaleDialogPopup);
  // Choosing the same preset again changes nothing. Choosing kMinorKeyPreset sets the minor flag
  // in the conductor's key, and any other preset clears it.
  if (gScalePtr->currentPreset == before) return;
  if (gScalePtr->currentPreset == kMinorKeyPreset) gConductorState.key |= kKeyMinor;
  else gConductorState.key &= uint8_t(~kKeyMinor);
  FillScaleDialog(d);
}

OSStatus HandleScaleDialogEvent(EventHandlerCallRef callRef, EventRef event, void* data) {
  auto* d = static_cast<NibDialog*>(data);
  // The shared handler runs first, and its paramErr is passed on as not handled. Only command
  // events it left alone, with IDs 1..39, reach the switch.
  OSStatus result = HandleNibDialogEvent(callRef, event, d, 1);
  if (result == paramErr) return eventNotHandledErr;
  if (result != eventNotHandledErr || GetEventClass(event) != kEventClassCommand) return result;
  UInt32 command = d->command.commandID;
  if (command < 1 || command > kLastDialogCommand) return eventNotHandledErr;
  // The preferences resource file is current during the command, and the previous file is restored
  // afterwards.
  SInt16 previous = CurResFile();
  UsePrefsResFile();
  switch (command) {
    case kScaleDialogClose:
      d->endCommand = command;
      QuitAppModalLoopForWindow(d->window);
      break;
    case kScaleDialogSave: {
      // Reading the checkboxes first makes the saved block match what is shown.
      ReadScaleDialog(d->window);
      GetDialogText(d->window, kScaleDialogName);
      Str255 name;
      std::memcpy(name, gStringBuffer, size_t(gStringBuffer[0]) + 1);
      OSErr err = SaveScalePresetBlock(name, gScalePtr->block);
      if (err == noErr) FillScaleDialog(d);
      else ShowSaveError(err);
      break;
    }
    case kScaleDialogPlay:
      ReadScaleDialog(d->window);
      PlayScale();
      break;
    case kScaleDialogPopup: TakePopupChoice(d); break;
    case kScaleDialogDelete:
      if (DeleteCurrentScalePreset()) FillScaleDialog(d);
      break;
    case kScaleDialogScales: ChooseRecord(d, &gScale); break;
    case kScaleDialogChords: ChooseRecord(d, &gChordScale); break;
    default: break;
  }
  UseResFile(previous);
  // Every command in range counts as handled, even one the switch ignores.
  return noErr;
}

}  // namespace

void ReadScaleDialog(WindowRef window) {
  uint8_t* block = gScalePtr->block;
  // The root is always a tone, and its octave flag stays 0.
  block[kPresetStepCountOffset] = 0;
  block[kPresetOctaveUpOffset] = 0;
  int32_t last = 0;
  // Each checked tone adds its distance from the previous one, and a closing step reaches 12. For
  // example, boxes 4 and 7 give steps 4, 3, 5.
  for (int32_t k = 1; k <= 11; ++k) {
    if (Checked(window, kScaleDialogFirstTone + k)) AppendStep(block, k - last), last = k;
    block[kPresetOctaveUpOffset + k] = Checked(window, kScaleDialogFirstOctave + k) ? 1 : 0;
  }
  AppendStep(block, 12 - last);
}

void FillScaleDialog(NibDialog* dialog) {
  WindowRef w = dialog->window;
  LoadScalePreset();
  // Only on[0] starts true, so the root box is always checked.
  bool on[12] = {true};
  ResetScaleWalk();
  int32_t sum = 0;
  // Stops one step short because the last step returns to the octave, which has no box. For
  // example, steps 4, 3, 5 check boxes 0, 4 and 7.
  for (int32_t i = 1; i < PresetStepCount(gScalePtr->block); ++i) {
    sum += NextScaleStep();
    if (sum >= 1 && sum <= 11) on[sum] = true;
  }
  for (int32_t k = 0; k < 12; ++k) {
    SetDialogCheckBox(w, kScaleDialogFirstTone + k, on[k] ? 1 : 0);
    SetDialogCheckBox(w, kScaleDialogFirstOctave + k, PresetOctaveUp(gScalePtr->block, k) ? 1 : 0);
  }
  SetScalePresetAndGetName(gScalePtr->currentPreset);
  Str255 name;
  std::memcpy(name, gStringBuffer, size_t(gStringBuffer[0]) + 1);
  SetDialogFieldText(dialog, name, kScaleDialogName);
  SetUpScalePopup(w, kScaleDialogPopup);
}

void PlayScale() {
  const uint8_t* b = gScalePtr->block;
  bool chord = gScalePtr == &gChordScale;
  uint8_t velocity = gNoteEntryVelocity;
  uint8_t sounding[kMaxPresetSteps + 1] = {0};
  int32_t count = 0, note = kPlayStart, above = 0;
  uint32_t start = TickCount();
  // A block with no steps plays as one step, which keeps the modulo below from dividing by zero.
  int32_t steps = PresetStepCount(b) > 0 ? PresetStepCount(b) : 1;
  // A scale plays one note more than its steps, ending on the octave: steps 4, 3, 5 give 60, 64,
  // 67, 72. A chord holds one note per step together and raises those flagged for an octave.
  for (int32_t i = 0; i < steps + (chord ? 0 : 1); ++i) {
    int32_t pitch = note + (chord && PresetOctaveUp(b, above % 12) ? 12 : 0);
    if (!chord && count > 0) ReleaseTrackNote(sounding[--count]);
    // Pitches above 127 and notes HoldTrackNote refuses are not kept for release.
    if (pitch <= 127 && HoldTrackNote(uint8_t(pitch), velocity)) sounding[count++] = uint8_t(pitch);
    if (!chord && WaitOrStop(TickCount(), kPlayGapTicks)) break;
    int32_t step = PresetStep(b, i % steps);
    note += step;
    above += step;
  }
  if (chord) WaitOrStop(start, kPlayGapTicks);
  while (count > 0) ReleaseTrackNote(sounding[--count]);
}

void RunScaleDialog() {
  NibDialog d;
  if (CreateNibDialog("scale", &d, HandleScaleDialogEvent, kScaleHelpTopic) == noErr) {
    NewNibDialogEventUPP(&d);
    ChooseRecord(&d, gScalePtr);
    RunNibDialogModal(&d, kScaleDialogName, TrackNibDialogCursor);
    ReleaseScalePopup(d.window, kScaleDialogPopup);
  }
  // Runs even when creation failed.
  DisposeNibDialog(&d);
  gScalePtr = &gScale;
  LoadScalePreset();
}
