// The chase options dialog.
#include "application/settings/chase_dialog.h"

#include "sequencer/midi/midi_chase.h"
#include "toolkit/dialogs/dialog_state.h"
#include "toolkit/dialogs/nib_dialog.h"
#include "toolkit/dialogs/nib_dialog_arrows.h"
#include "toolkit/dialogs/nib_dialog_events.h"
#include "toolkit/dialogs/nib_dialog_text.h"
#include "toolkit/dialogs/nib_dialog_views.h"

// The range in bars, pause ticks and burst count, written back only when the dialog ends with OK.
ChaseSettings gChaseSettings;

namespace {

// Box i maps to filter bit i + 7: box 3 is bit 10 and box 8 is bit 15.
constexpr int32_t kFirstKindBox = 3;   // boxes 3..8: filter bits 10..15
constexpr int32_t kKindBoxCount = 6;
constexpr int32_t kEveryProgramBox = 9;
constexpr int32_t kRangeField = 11;
constexpr int32_t kPauseField = 12;
constexpr int32_t kBurstField = 13;
constexpr int32_t kArrows = 14;
constexpr int32_t kSwitchesAtStartBox = 16;
constexpr int32_t kSwitchesPlayingBox = 17;
constexpr int32_t kSwitchesNote = 18;

constexpr uint16_t kEveryProgramBit = 0x0002;
constexpr uint16_t kSwitchesAtStartBit = 0x0004;
constexpr uint16_t kSwitchesPlayingBit = 0x0008;
// Set only when at least one kind box and at least one switch box are on; kAlwaysSetBit is in
// every word that ChaseFilterFromBoxes builds.
constexpr uint16_t kKindAndSwitchBit = 0x0001;
constexpr uint16_t kAlwaysSetBit = 0x0010;
constexpr int kFirstKindBit = 10;
constexpr int32_t kMaxRangeBars = 0xFFFF;
constexpr int32_t kMaxChaseByte = 0xFF;

struct ChaseDialog {
  NibDialog base;
};

// The note is enabled while either switch box is checked. If the note's view isn't found, nothing
// changes.
void EnableSwitchNote(WindowRef window) {
  bool on = GetDialogViewValue(window, kSwitchesAtStartBox) != 0 ||
            GetDialogViewValue(window, kSwitchesPlayingBox) != 0;
  ControlRef note = nullptr;
  if (FindDialogView(window, kSwitchesNote, &note) != noErr) return;
  if (on) EnableControl(note);
  else DisableControl(note);
}

void WriteChaseFields(ChaseDialog* d) {
  WindowRef w = d->base.window;
  for (int32_t i = 0; i < kKindBoxCount; ++i)
    SetDialogViewValue(w, kFirstKindBox + i, (gChaseFilter >> (kFirstKindBit + i)) & 1);
  SetDialogViewValue(w, kEveryProgramBox, (gChaseFilter & kEveryProgramBit) != 0);
  SetDialogViewValue(w, kSwitchesAtStartBox, (gChaseFilter & kSwitchesAtStartBit) != 0);
  SetDialogViewValue(w, kSwitchesPlayingBox, (gChaseFilter & kSwitchesPlayingBit) != 0);
  SetDialogFieldNumber(&d->base, gChaseSettings.rangeBars, kRangeField);
  SetDialogFieldNumber(&d->base, gChaseSettings.pauseTicks, kPauseField);
  SetDialogFieldNumber(&d->base, gChaseSettings.burstCount, kBurstField);
  EnableSwitchNote(w);
}

void ReadChaseFields(ChaseDialog* d) {
  WindowRef w = d->base.window;
  uint8_t kinds[kKindBoxCount];
  for (int32_t i = 0; i < kKindBoxCount; ++i)
    kinds[i] = GetDialogViewValue(w, kFirstKindBox + i) != 0;
  gChaseFilter = ChaseFilterFromBoxes(kinds, GetDialogViewValue(w, kEveryProgramBox) != 0,
                                      GetDialogViewValue(w, kSwitchesAtStartBox) != 0,
                                      GetDialogViewValue(w, kSwitchesPlayingBox) != 0);
  // These narrowing casts rely on ChaseNumbersValid having held each value within its range when
  // OK was pressed.
  gChaseSettings.rangeBars = uint16_t(GetDialogNumber(w, kRangeField));
  gChaseSettings.pauseTicks = uint8_t(GetDialogNumber(w, kPauseField));
  gChaseSettings.burstCount = uint8_t(GetDialogNumber(w, kBurstField));
}

// The three numbers within their ranges, or the first one out of range refused (the alert
// says the range) with the dialog left open.
bool ChaseNumbersValid(WindowRef w) {
  // The flag is set to 1 first, so the result reflects only these three fields. The value read is
  // thrown away; only validity matters here.
  gDialogInputValid = 1;
  int32_t value = 0;
  GetDialogNumberInRange(w, 0, kMaxRangeBars, &value, kRangeField);
  GetDialogNumberInRange(w, 0, kMaxChaseByte, &value, kPauseField);
  GetDialogNumberInRange(w, 0, kMaxChaseByte, &value, kBurstField);
  return gDialogInputValid != 0;
}

}  // namespace

// Example: only the first kind box on, everyProgram off and switchesAtStart on gives 0x0010 |
// 0x0400 | 0x0004 | 0x0001 = 0x0415.
uint16_t ChaseFilterFromBoxes(const uint8_t kinds[6], bool everyProgram, bool switchesAtStart,
                              bool switchesWhilePlaying) {
  uint16_t word = kAlwaysSetBit;
  bool anyKind = false;
  for (int i = 0; i < kKindBoxCount; ++i)
    if (kinds[i]) {
      word = uint16_t(word | (1u << (kFirstKindBit + i)));
      anyKind = true;
    }
  if (everyProgram) word |= kEveryProgramBit;
  if (switchesAtStart) word |= kSwitchesAtStartBit;
  if (switchesWhilePlaying) word |= kSwitchesPlayingBit;
  if (anyKind && (switchesAtStart || switchesWhilePlaying)) word |= kKindAndSwitchBit;
  return word;
}

OSStatus HandleChaseEvent(EventHandlerCallRef callRef, EventRef event, void* data) {
  ChaseDialog* d = static_cast<ChaseDialog*>(data);
  // An OK with an invalid number is consumed (noErr), so the dialog stays open after the alert.
  if (IsDialogOkCommand(event) && !ChaseNumbersValid(d->base.window)) return noErr;
  OSStatus result = HandleNibDialogEvent(callRef, event, &d->base, 1);
  // A paramErr from the shared handler is passed on as not handled.
  if (result == paramErr) return eventNotHandledErr;
  // Only command events left unhandled by the shared handler go on to the dialog's own items.
  if (result != eventNotHandledErr || GetEventClass(event) != kEventClassCommand) return result;
  UInt32 command = d->base.command.commandID;
  if (command == UInt32(kSwitchesAtStartBox) || command == UInt32(kSwitchesPlayingBox))
    EnableSwitchNote(d->base.window);
  // A command from one of the three number fields makes that field the focus for the arrows.
  if (command >= UInt32(kRangeField) && command <= UInt32(kBurstField))
    gDialogFocusItem = command;
  // Commands for items 3 to 18 count as handled here; any other command is passed on.
  if (command >= 3 && command <= 18) return noErr;
  return eventNotHandledErr;
}

int32_t RunChaseDialog() {
  ChaseDialog d;
  OSStatus err = CreateNibDialog("chase", &d.base, HandleChaseEvent, kChaseHelpTopic);
  // If creation fails, the error status becomes the return value. DisposeNibDialog runs on both
  // paths.
  int32_t result = err;
  if (err == noErr) {
    NewNibDialogEventUPP(&d.base);
    WriteChaseFields(&d);
    gDialogFocusItem = kRangeField;
    ControlRef arrows = nullptr;
    if (FindDialogView(d.base.window, kArrows, &arrows) == noErr)
      SetDialogControlAction(&d.base, arrows, StepDialogArrowField);
    // A result of 1 means OK, and only then are the fields read into the globals.
    result = RunNibDialogModal(&d.base, kRangeField, TrackNibDialogCursor);
    if (result == 1) ReadChaseFields(&d);
  }
  DisposeNibDialog(&d.base);
  return result;
}
