/*
 * Runs two modal dialogs that edit the conductor map: one for meter, key and beat grouping over a
 * bar range, one for tempo (set, gradual, or fitted to a time). Each dialog is filled from
 * defaults held in a file-level fields struct. Its item hits go to a handler that steps fields by
 * arrow or wheel and keeps the radio choice in line with the field typed into, and OK runs a
 * reader that checks the fields and writes them back into that struct. Only after the dialog
 * closes is the struct handed to RunUndoableEdit, whose callback applies it and sets the undo
 * kind.
 */
#include "application/settings/meter_tempo_dialogs.h"

#include <algorithm>

#include "platform/text/pascal_strings.h"
#include "base/arithmetic.h"
#include "base/position_formats.h"
#include "toolkit/dialogs/dialog_arrows.h"
#include "toolkit/dialogs/dialog_toolkit.h"
#include "toolkit/dialogs/field_ranges.h"
#include "toolkit/dialogs/nib_dialog.h"
#include "toolkit/dialogs/note_names.h"
#include "song/conductor/conductor_map.h"
#include "song/conductor/conductor_time.h"
#include "song/conductor/tempo_scaling.h"
#include "song/conductor/tempo_tables.h"
#include "song/conductor/timebase.h"
#include "song_dialogs/meter_key_dialog.h"
#include "song_dialogs/tempo_dialog.h"
#include "song/model/key_codes.h"
#include "song/undo/undo_ring.h"
#include "song/undo/undo_steps.h"

namespace {

constexpr int32_t kSubframesPerFrame = 80;
constexpr int32_t kLargestDenominator = 1 << kMaxDenominatorShift;
const unsigned char kEmptyText[] = {0};

int32_t FramesPerSecond() {
  // Rounds subframes per second over 80 to the nearest frame count, so a rate giving 2400
  // subframes a second yields 30. A result of zero or less falls back to 30, so the time fields
  // always have a range and SplitSubframes never divides by zero.
  int32_t fps = int32_t(SubframesPerSecondForRate(gSmpteRateCode) / kSubframesPerFrame + 0.5);
  return fps > 0 ? fps : 30;
}

// The largest value of each time field: hours, minutes, seconds, frames, subframes.
int32_t TimePartMaximum(int32_t part) {
  // part must be 0..4. The frame limit follows the current rate: at 30 frames a second, frames run
  // 0..29 and subframes 0..79.
  const int32_t limits[5] = {99, 59, 59, FramesPerSecond() - 1, kSubframesPerFrame - 1};
  return limits[part];
}

void SetTenthsItem(int32_t value, int16_t item) {
  Str255 text;
  FormatTenths(value, text);
  SetDialogItemString(text, item);
}

// Runs the modal loop until OK or Cancel (or the dialog went away: 0); `hit` handles the
// other items; `ok` reads the fields and answers false to keep the dialog open.
bool RunDialogLoop(void (*hit)(int16_t), bool (*ok)()) {
  for (;;) {
    int16_t item = RunModalDialog();
    // OK ends the loop only when ok() accepts the fields. A refused OK is item 1, so it is not
    // passed to hit either, and the loop waits for the next item.
    if (item == 1 && ok()) return true;
    if (item == 2 || item == 0) return false;
    // Negative items (wheel steps) reach hit here as well.
    if (item != 1) hit(item);
  }
}

// --- Time and key signature ---------------------------------------------------------------

int16_t gSignatureStepField = kSigNumeratorItem;
// Shared by the signature handler and reader: it holds the defaults at open, scratch beat groups
// while they are typed, and finally what OK read, which the apply step uses after the dialog has
// closed.
SignatureDialogFields gSignatureFields;

void ShowKeyPitch(int32_t pitch) { SetDialogItemPitchName(pitch, kSigKeyItem); }

void ShowGroups(const int32_t* groups) {
  // A group of zero or less is shown as an empty field rather than 0.
  for (int16_t i = 0; i < kMaxBeatGroups; ++i) {
    if (groups[i] > 0)
      SetDialogItemNumber(groups[i], int16_t(kSigFirstGroupItem + i));
    else
      SetDialogItemString(kEmptyText, int16_t(kSigFirstGroupItem + i));
  }
}

void ReadGroups(int32_t* groups) {
  for (int16_t i = 0; i < kMaxBeatGroups; ++i) {
    int32_t g = GetDialogItemNumber(int16_t(kSigFirstGroupItem + i));
    // Blank or non-positive entries are stored as 0, the value ShowGroups shows as empty.
    groups[i] = g > 0 ? g : 0;
  }
}

void FillSignatureFields(const SignatureDialogFields& f) {
  SetDialogItemNumber(f.fromBar, kSigFromBarItem);
  SetDialogItemNumber(f.toBar, kSigToBarItem);
  SetDialogCheckbox(kSigMeterCheckItem, f.changeMeter);
  SetDialogItemNumber(f.numerator, kSigNumeratorItem);
  SetDialogItemNumber(f.denominator, kSigDenominatorItem);
  SetDialogCheckbox(kSigKeyCheckItem, f.changeKey);
  ShowKeyPitch(f.keyPitch);
  // The mode button's text comes from the global key spelling flags, not from f.
  SetDialogItemString(GetKeyModeText(), kSigModeButtonItem);
  SetDialogCheckbox(kSigGroupCheckItem, f.groupedBeats);
  ShowGroups(f.groups);
}

void StepNumerator(bool up) {
  int32_t v = GetDialogItemNumber(kSigNumeratorItem) + (up ? 1 : -1);
  // Held to 1..64, so stepping up from 64 leaves 64 and stepping down from 1 leaves 1.
  SetDialogItemNumber(v < 1 ? 1 : v > 64 ? 64 : v, kSigNumeratorItem);
}

void StepDenominator(bool up) {
  // Steps by powers of two from the floor of the shown value's log, so a typed 6 goes up to 8 or
  // down to 2. The shift is held to 0..kMaxDenominatorShift.
  int32_t shift = Log2Floor(GetDialogItemNumber(kSigDenominatorItem)) + (up ? 1 : -1);
  shift = shift < 0 ? 0 : shift > kMaxDenominatorShift ? kMaxDenominatorShift : shift;
  SetDialogItemNumber(1 << shift, kSigDenominatorItem);
}

void StepKey(bool up) {
  int32_t pitch = GetDialogItemNote(kSigKeyItem);
  // A key field without a readable note name steps from pitch 0.
  if (pitch == kNoNote) pitch = 0;
  gTypedAccidental = 0;
  // Wraps within 0..11 in both directions: 11 up gives 0, and 0 down gives (-1 % 12 + 12) % 12 =
  // 11.
  ShowKeyPitch(((pitch + (up ? 1 : -1)) % 12 + 12) % 12);
}

void StepSignatureField(int16_t field) {
  // Any field other than the key or the denominator steps the numerator.
  if (field == kSigKeyItem)
    RunRepeatStepsOnField(kSigKeyItem, StepKey);
  else if (field == kSigDenominatorItem)
    RunRepeatStepsOnField(kSigDenominatorItem, StepDenominator);
  else
    RunRepeatStepsOnField(kSigNumeratorItem, StepNumerator);
}

void HandleSignatureHit(int16_t item) {
  if (item < 0) {  // wheel steps over the focused field
    StepSignatureField(int16_t(-item));
    return;
  }
  switch (item) {
    case kSigNumeratorItem:
    // A click in the numerator or denominator makes it the field the meter arrow steps. It then
    // falls through so the field is also recorded as the focus below.
    case kSigDenominatorItem: gSignatureStepField = item; break;
    case kSigMeterArrowItem: StepSignatureField(gSignatureStepField); return;
    case kSigKeyArrowItem: StepSignatureField(kSigKeyItem); return;
    case kSigModeButtonItem:
      gKeySpellingFlags ^= kKeySpellingMinor;
      SetDialogItemString(GetKeyModeText(), kSigModeButtonItem);
      return;
    case kSigMeterCheckItem:
    case kSigKeyCheckItem:
    case kSigGroupCheckItem: ToggleDialogControl(item); return;
    default: break;
  }
  gDialogFocusItem = uint32_t(item);  // an edit field was typed into
  // With grouping on, typing into a group field rebalances every group against the shown numerator
  // through BalanceBeatGroups, using gSignatureFields as scratch. ReadSignatureFields overwrites
  // these values at OK.
  if (item >= kSigFirstGroupItem && item <= kSigLastGroupItem &&
      GetDialogControlValue(kSigGroupCheckItem)) {
    SignatureDialogFields& f = gSignatureFields;
    f.groupedBeats = true;
    f.numerator = GetDialogItemNumber(kSigNumeratorItem);
    ReadGroups(f.groups);
    BalanceBeatGroups(&f);
    // Only a changed group is rewritten, so that the field being typed keeps its text.
    for (int16_t i = 0; i < kMaxBeatGroups; ++i)
      if (f.groups[i] != GetDialogItemNumber(int16_t(kSigFirstGroupItem + i)))
        SetDialogItemNumber(f.groups[i], int16_t(kSigFirstGroupItem + i));
  }
}

// The fields, when the ones that OK uses hold what they take: with "change meter" a numerator
// and a denominator of 1..64, with "change key" a note name. The first one that does not is
// refused in an alert that says what it takes, the dialog left open.
bool ReadSignatureFields() {
  SignatureDialogFields& f = gSignatureFields;
  // gDialogInputValid is set here and tested after the range reads, which is how a refused
  // numerator or denominator keeps the dialog open.
  gDialogInputValid = 1;
  f.changeMeter = GetDialogControlValue(kSigMeterCheckItem) != 0;
  f.changeKey = GetDialogControlValue(kSigKeyCheckItem) != 0;
  int32_t numerator = 0, denominator = 0;
  if (f.changeMeter) {
    GetDialogItemNumberInRange(kSigNumeratorItem, 1, kMaxBeatsPerBar, &numerator);
    GetDialogItemNumberInRange(kSigDenominatorItem, 1, kLargestDenominator, &denominator);
  }
  if (!gDialogInputValid) return false;
  gTypedAccidental = 0;
  int32_t key = GetDialogItemNote(kSigKeyItem);
  // A missing note name is refused only when the key is being changed; otherwise it is stored as
  // pitch 0 below.
  if (key == kNoNote && f.changeKey) {
    RefuseDialogItem(kSigKeyItem, "Enter the name of a note, such as C, F# or Bb.");
    return false;
  }
  // The bar range is taken as typed, with no range check here.
  f.fromBar = GetDialogItemNumber(kSigFromBarItem);
  f.toBar = GetDialogItemNumber(kSigToBarItem);
  // Without "change meter", the numerator and denominator are read without a range check, since OK
  // does not use them.
  f.numerator = f.changeMeter ? numerator : GetDialogItemNumber(kSigNumeratorItem);
  f.denominator = f.changeMeter ? denominator : GetDialogItemNumber(kSigDenominatorItem);
  f.groupedBeats = GetDialogControlValue(kSigGroupCheckItem) != 0;
  ReadGroups(f.groups);
  f.keyPitch = key == kNoNote ? 0 : key;
  return true;
}

int32_t ApplySignatureEdit(void* fields) {
  // Called by RunUndoableEdit with &gSignatureFields. The undo kind is set after the map is
  // changed, and the result is always 0.
  ApplySignatureDialog(*static_cast<SignatureDialogFields*>(fields));
  SetCurrentUndoKind(kUndoKindMeterChange);
  return 0;
}

// --- Tempo ----------------------------------------------------------------------------------

void ShowTempoTime(uint32_t time) {
  int32_t parts[5];
  SplitSubframes(time, parts);
  // The five parts go to items 10..14, from hours to subframes.
  for (int16_t i = 0; i < 5; ++i) SetDialogItemNumber(parts[i], int16_t(kTempoHoursItem + i));
}

uint32_t TempoTimeFor(bool duration) {
  // A duration is the time from gConductorRange[0] to gConductorRange[1]; an end position is the
  // time at gConductorRange[1].
  return duration ? TickToTimeFrom(gConductorRange[0], gConductorRange[1]) : TickToTime(gConductorRange[1]);
}

void FillTempoFields(const TempoDialogFields& f) {
  // The mode is its radio's offset from kTempoSetItem, the same index GetSelectedRadioIndex
  // answers in ReadTempoFields.
  SelectRadioInGroup(kTempoSetItem, kTempoFitItem, int16_t(kTempoSetItem + f.mode));
  SetTenthsItem(f.tempo, kTempoItem);
  SetTenthsItem(f.startTempo, kTempoStartItem);
  SetTenthsItem(f.endTempo, kTempoEndItem);
  // The first of the pair, the end position, is on unless the fields show a duration.
  SetRadioPair(kTempoEndPositionItem, kTempoDurationItem, !f.showsDuration);
  ShowTempoTime(f.time);
}

// The field being stepped by the arrow or wheel. HandleTempoHit sets it before each run of steps,
// because StepTempoField receives only a direction.
int16_t gTempoStepField = kTempoItem;

void StepTempoField(bool up) {
  int16_t field = gTempoStepField;
  // Time parts step by 1 within 0 and their largest value, so hours at 99 stay at 99 and frames at
  // 30 fps stop at 29.
  if (field >= kTempoHoursItem && field <= kTempoSubframesItem) {
    int32_t v = GetDialogItemNumber(field) + (up ? 1 : -1);
    int32_t hi = TimePartMaximum(field - kTempoHoursItem);
    SetDialogItemNumber(v < 0 ? 0 : v > hi ? hi : v, field);
    return;
  }
  // Tempo fields hold tenths, so a step of 10 moves the tempo by one whole unit before ClampTempo
  // holds it in range.
  int32_t tempo = GetDialogItemTenths(field) + (up ? 10 : -10);
  SetTenthsItem(ClampTempo(tempo), field);
}

void SelectTempoMode(int16_t radio) { SelectRadioInGroup(kTempoSetItem, kTempoFitItem, radio); }

void HandleTempoHit(int16_t item) {
  if (item < 0 || item == kTempoArrowItem) {
    // The wheel names its field as -item. The arrow steps whichever field has keyboard focus, made
    // relative to the dialog's items through gDialogIdBase.
    int16_t field = item < 0 ? int16_t(-item) : int16_t(GetDialogKeyboardFocusItem(gCurrentDialog) - gDialogIdBase);
    // Anything outside items 6..14, or the arrow itself, steps the tempo field instead.
    if (field < kTempoItem || field > kTempoSubframesItem || field == kTempoArrowItem) field = kTempoItem;
    gTempoStepField = field;
    RunRepeatStepsOnField(field, StepTempoField);
    return;
  }
  if (item >= kTempoSetItem && item <= kTempoFitItem) HandleRadioGroupHit(kTempoSetItem, kTempoFitItem);
  // Typing into a field selects the mode that uses it, so the typed value is the one OK checks.
  if (item == kTempoItem) SelectTempoMode(kTempoSetItem);
  if (item == kTempoStartItem || item == kTempoEndItem) SelectTempoMode(kTempoGradualItem);
  if (item >= kTempoHoursItem && item <= kTempoSubframesItem) SelectTempoMode(kTempoFitItem);
  if (item == kTempoEndPositionItem || item == kTempoDurationItem) {
    HandleRadioPairHit(kTempoEndPositionItem, kTempoDurationItem);
    // Switching between end position and duration replaces the time fields with the selection's
    // time in the new form, dropping any time that was typed.
    ShowTempoTime(TempoTimeFor(GetDialogControlValue(kTempoDurationItem) != 0));
  }
}

// Holds the defaults at open, then what OK read, for the apply step after the dialog has closed.
TempoDialogFields gTempoFields;

// The fields, when the ones the chosen mode uses hold what they take: set, a tempo of
// 12.0..450.0 in field 6; gradual, two such tempos in fields 7 and 8; fit to time, each time
// field within 0 and its largest value. The first one that does not is refused in an alert
// that says its range, the dialog left open. The fields the mode does not use are only kept.
bool ReadTempoFields() {
  TempoDialogFields& f = gTempoFields;
  gDialogInputValid = 1;
  // Stored before validation, so a refused OK still leaves the new mode here. The other fields are
  // written only on success.
  f.mode = GetSelectedRadioIndex(kTempoSetItem, 3);
  int32_t tempos[3];
  for (int16_t i = 0; i < 3; ++i) {
    const int16_t item = int16_t(kTempoItem + i);
    // Set mode uses only item 6, gradual uses items 7 and 8, and fit to time uses none of the
    // tempos. Unused tempos pass through GetDialogTempo instead of being refused.
    const bool used = f.mode == kTempoModeSet ? item == kTempoItem : f.mode == kTempoModeGradual && item != kTempoItem;
    if (used) GetDialogItemTenthsInRange(item, kMinTempo, kMaxTempo, &tempos[i]);
    else tempos[i] = GetDialogTempo(GetDialogItemTenths(item));
  }
  int32_t parts[5];
  for (int16_t i = 0; i < 5; ++i) {
    const int16_t item = int16_t(kTempoHoursItem + i);
    // Outside fit to time, an out-of-range part is clamped without an alert: 75 minutes becomes
    // 59.
    if (f.mode == kTempoModeFitToTime) GetDialogItemNumberInRange(item, 0, TimePartMaximum(i), &parts[i]);
    else parts[i] = std::clamp(GetDialogItemNumber(item), 0, TimePartMaximum(i));
  }
  if (!gDialogInputValid) return false;
  f.tempo = tempos[0];
  f.startTempo = tempos[1];
  f.endTempo = tempos[2];
  f.showsDuration = GetDialogControlValue(kTempoDurationItem) != 0;
  // JoinSubframes saturates at UINT32_MAX rather than wrapping when the parts are too large.
  f.time = JoinSubframes(parts);
  return true;
}

int32_t ApplyTempoEdit(void* fields) {
  ApplyTempoDialog(*static_cast<TempoDialogFields*>(fields));
  SetCurrentUndoKind(kUndoKindTempoChange);
  return 0;
}

}  // namespace

void SplitSubframes(uint32_t time, int32_t parts[5]) {
  // At 30 fps a second is 2400 subframes. 9000170 splits into 3750 seconds with 170 left over,
  // giving 1 h 2 min 30 s, 2 frames and 10 subframes. Hours are not wrapped at 99.
  uint32_t perSecond = uint32_t(FramesPerSecond() * kSubframesPerFrame);
  uint32_t seconds = time / perSecond, rest = time % perSecond;
  parts[0] = int32_t(seconds / 3600);
  parts[1] = int32_t(seconds / 60 % 60);
  parts[2] = int32_t(seconds % 60);
  parts[3] = int32_t(rest / kSubframesPerFrame);
  parts[4] = int32_t(rest % kSubframesPerFrame);
}

uint32_t JoinSubframes(const int32_t parts[5]) {
  // Computed in 64 bits so large parts cannot overflow before the final clamp. With the parts
  // above at 30 fps, (3750 × 30 + 2) × 80 + 10 gives back 9000170.
  uint64_t seconds = uint64_t(parts[0]) * 3600 + uint64_t(parts[1]) * 60 + uint64_t(parts[2]);
  uint64_t t = (seconds * FramesPerSecond() + uint64_t(parts[3])) * kSubframesPerFrame + uint64_t(parts[4]);
  return t > UINT32_MAX ? UINT32_MAX : uint32_t(t);
}

bool RunTimeSignatureDialog() {
  // A failed open returns false before the fields are touched.
  if (!OpenDialogById(kTimeSignatureDialogId)) return false;
  gSignatureFields = GetSignatureDialogDefaults();
  FillSignatureFields(gSignatureFields);
  InstallDialogUserItem(kSigMeterArrowItem);
  InstallDialogUserItem(kSigKeyArrowItem);
  // The meter arrow starts on the numerator every time the dialog opens.
  gSignatureStepField = kSigNumeratorItem;
  ShowCurrentDialog();
  // The key field starts selected and focused, so a note name can be typed at once.
  SelectDialogItemAllText(kSigKeyItem);
  gDialogFocusItem = uint32_t(kSigKeyItem);
  bool ok = RunDialogLoop(HandleSignatureHit, ReadSignatureFields);
  // The dialog is closed before the edit runs; gSignatureFields still holds what OK read.
  CloseCurrentDialog();
  if (ok) RunUndoableEdit(ApplySignatureEdit, &gSignatureFields);
  return ok;
}

bool RunTempoDialog() {
  if (!OpenDialogById(kTempoDialogId)) return false;
  gTempoFields = GetTempoDialogDefaults();
  FillTempoFields(gTempoFields);
  InstallDialogUserItem(kTempoArrowItem);
  ShowCurrentDialog();
  SelectDialogItemAllText(kTempoItem);
  gDialogFocusItem = uint32_t(kTempoItem);
  bool ok = RunDialogLoop(HandleTempoHit, ReadTempoFields);
  CloseCurrentDialog();
  // As with the signature dialog, the tempo edit runs from gTempoFields after the dialog is gone.
  if (ok) RunUndoableEdit(ApplyTempoEdit, &gTempoFields);
  return ok;
}
