/*
 * Runs three modal dialogs that edit one arpeggiator step in a slot image: its key combination,
 * its pattern's fixed notes, and its run. Each Run function reads the current bytes into a
 * settings struct, shows it, runs the dialog, and writes the struct back only when the modal
 * result is 1, so the image is left as it was otherwise. The event handlers all start with
 * TakeStepDialogCommand, which reads the fields on OK and keeps the dialog up while a field is
 * refused. gDialogFocusItem records which field the arrow controls step. Storing a run rebuilds
 * every run of the slot for the engine.
 */
#include "performance/keyboard/arp_step_dialogs.h"

#include <algorithm>
#include <cstring>

#include "base/app_strings.h"
#include "base/error_report.h"
#include "performance/keyboard/arp_patterns.h"
#include "performance/keyboard/arp_runs.h"
#include "performance/scales/scale_presets.h"
#include "performance/scales/scale_walker.h"
#include "performance/keyboard/keyboard_play.h"
#include "platform/controls/controls.h"
#include "platform/events/carbon_events.h"
#include "platform/events/classic_events.h"
#include "platform/memory/byte_order.h"
#include "platform/menus/menus.h"
#include "platform/resources/resource_manager.h"
#include "song/model/song_context.h"
#include "song/model/track_drum_map.h"
#include "song/model/song_layout.h"
#include "song/prefs/drum_sets.h"
#include "toolkit/dialogs/dialog_state.h"
#include "toolkit/dialogs/drawn_popups.h"
#include "toolkit/dialogs/nib_dialog.h"
#include "toolkit/dialogs/nib_dialog_arrows.h"
#include "toolkit/dialogs/nib_dialog_events.h"
#include "toolkit/dialogs/nib_dialog_text.h"
#include "toolkit/dialogs/nib_dialog_views.h"
#include "toolkit/dialogs/note_names.h"

namespace {

// Tone choices from 16 up are combinations: the choice minus 16 is the held-note bitmask.
constexpr int32_t kCombinationTone = 16;
constexpr unsigned char kEmptyText[] = {0};
// A length-prefixed (Pascal) string: the first byte is the count of characters that follow.
constexpr unsigned char kNoDrumTrackText[] = "\x16No Drum Track Selected";

// Step fields are 16-bit big-endian; a negative value goes through int16_t, so -5 is stored as
// 0xFFFB.
void WriteStepWord(uint8_t* step, int32_t field, int32_t value) { WriteU16BE(step + field, uint16_t(int16_t(value))); }

void SetOwnGate(uint8_t* step, bool on) {
  step[kArpStepFlags] = uint8_t(on ? step[kArpStepFlags] | kArpStepOwnGate : step[kArpStepFlags] & ~kArpStepOwnGate);
}

// The held-note mask of a step's tone: its bits for a combination, none for the named tones.
uint32_t ToneMask(const uint8_t* step) {
  int32_t tone = ArpStepField(step, kArpStepChoice);
  // Example: a choice of 21 gives mask 5, that is, bits 0 and 2; any choice below 16 gives 0.
  return tone >= kCombinationTone ? uint32_t(tone - kCombinationTone) : 0;
}

// The common first step of both dialogs' handlers: true with the command when the dialog's
// own handling is due, else *result answers the event. OK ends the dialog once read() found
// every field within its range (a refused field is selected and the dialog stays up);
// Cancel ends it.
template <typename Reader>
bool TakeStepDialogCommand(EventHandlerCallRef callRef, EventRef event, NibDialog* d, Reader read, OSStatus* result,
                           UInt32* command) {
  *result = HandleNibDialogEvent(callRef, event, d, 0);
  // A paramErr from the shared handler is treated as unhandled, so the dialog's own handling below
  // still runs.
  if (*result == paramErr) *result = eventNotHandledErr;
  // Only command events that the shared handler left unhandled go further; anything else returns
  // its result as it is.
  if (*result != eventNotHandledErr || GetEventClass(event) != kEventClassCommand) return false;
  *command = d->command.commandID;
  // Any other command returns true, and the caller decides the result for it.
  if (*command != kHICommandOK && *command != kHICommandCancel) return true;
  *result = noErr;
  if (*command == kHICommandOK) {
    // The flag is set before read() so that only a refusal during this read clears it; OK then
    // answers noErr and the dialog stays open.
    gDialogInputValid = 1;
    read();
    if (!gDialogInputValid) return false;
  }
  d->endCommand = *command;
  QuitAppModalLoopForWindow(d->window);
  return false;
}

void AttachArrows(NibDialog* d, int32_t id, ControlActionUPP action) {
  ControlRef arrows = nullptr;
  // When the arrows view is missing, no action is attached and the dialog works without arrows.
  if (FindDialogView(d->window, id, &arrows) == noErr && arrows) SetDialogControlAction(d, arrows, action);
}

// A field stepped by the arrows within min..max.
void StepNumberField(NibDialog* d, int32_t id, ControlPartCode part, int32_t min, int32_t max) {
  int32_t value = GetDialogNumber(d->window, id);
  // Example: a gate of 99 with the up arrow clamps back to 99, so the field is neither rewritten
  // nor selected again.
  int32_t stepped = std::clamp(value + ArrowPartToDelta(part), min, max);
  if (stepped == value) return;
  SetDialogFieldNumber(d, stepped, id);
  SelectDialogField(d->window, id);
}

// ---- The key-combination dialog.

enum : int32_t {
  // View ids from the nib: boxes 3 to 10 are the eight held-note bits; 11 to 16 are the gate box,
  // gate field, arrows, key box, key field and offset field.
  kComboFirstBox = 3, kComboBoxes = 8, kComboGateBox = 11, kComboGateField = 12, kComboArrows = 13,
  kComboKeyBox = 14, kComboKeyField = 15, kComboOffsetField = 16,
};

struct KeyComboDialog {
  NibDialog base;
  ArpKeyCombo combo;
};

void ShowKeyCombo(NibDialog* d, const ArpKeyCombo& c) {
  WindowRef w = d->window;
  // Box k is checked when bit k of the mask is set.
  for (int32_t k = 0; k < kComboBoxes; ++k) SetDialogViewValue(w, kComboFirstBox + k, c.mask >> k & 1);
  SetDialogViewValue(w, kComboGateBox, c.ownGate);
  SetDialogFieldNumber(d, c.gate, kComboGateField);
  SetDialogViewValue(w, kComboKeyBox, c.keysNeeded > 0);
  // When no keys are needed (0), the key box is cleared and the field still shows 1, so the field
  // always holds a valid count.
  SetDialogFieldNumber(d, std::max(c.keysNeeded, 1), kComboKeyField);
  SetDialogFieldNumber(d, c.keyOffset, kComboOffsetField);
}

void ReadKeyCombo(KeyComboDialog* d) {
  WindowRef w = d->base.window;
  ArpKeyCombo& c = d->combo;
  c.mask = 0;
  for (int32_t k = 0; k < kComboBoxes; ++k)
    if (GetDialogViewValue(w, kComboFirstBox + k)) c.mask = uint8_t(c.mask | 1u << k);
  c.ownGate = GetDialogViewValue(w, kComboGateBox) != 0;
  GetDialogNumberInRange(w, -99, 99, &c.gate, kComboGateField);
  int32_t keys = 1;
  GetDialogNumberInRange(w, 1, 16, &keys, kComboKeyField);
  // The key field is checked for 1 to 16 even while its box is cleared; the cleared box alone
  // stores 0.
  c.keysNeeded = GetDialogViewValue(w, kComboKeyBox) ? keys : 0;
  GetDialogNumberInRange(w, -127, 127, &c.keyOffset, kComboOffsetField);
}

// The arrows step the gate while its field has the focus, else the held note's number.
void StepKeyComboField(ControlRef control, ControlPartCode part) {
  auto* d = static_cast<NibDialog*>(GetControlReference(control));
  if (!d) return;
  // When the offset field has the focus, the arrows step the key field, because only the gate
  // field is tested.
  if (gDialogFocusItem == uint32_t(kComboGateField)) StepNumberField(d, kComboGateField, part, -99, 99);
  else StepNumberField(d, kComboKeyField, part, 1, 16);
}

OSStatus HandleKeyComboEvent(EventHandlerCallRef callRef, EventRef event, void* data) {
  auto* d = static_cast<KeyComboDialog*>(data);
  OSStatus result = noErr;
  UInt32 command = 0;
  if (!TakeStepDialogCommand(callRef, event, &d->base, [d] { ReadKeyCombo(d); }, &result, &command)) return result;
  // Clicking into a field sends its id as a command, and that field becomes the one the arrows
  // step.
  if (command == UInt32(kComboGateField) || command == UInt32(kComboKeyField) || command == UInt32(kComboOffsetField)) {
    gDialogFocusItem = command;
    return noErr;
  }
  // The dialog's other ids, the check boxes and arrows, are answered with noErr; ids outside the
  // dialog's range are left unhandled.
  return command >= UInt32(kComboFirstBox) && command <= UInt32(kComboOffsetField) ? OSStatus(noErr) : OSStatus(eventNotHandledErr);
}

// ---- The fixed-notes dialog.

enum : int32_t {
  kFixedFirstBox = 3, kFixedFirstField = 15, kFixedArrows = 27, kFixedFirstPick = 28, kFixedChainBox = 40,
  kFixedGateBox = 41, kFixedGateField = 42, kFixedMelodicRadio = 43, kFixedDrumRadio = 44,
};
constexpr int32_t kFixedNotes = 12;
// A pick button's id minus 13 is its note field's id: pick 28 fills field 15, and pick 39 fills
// field 26.
constexpr int32_t kPickToField = kFixedFirstPick - kFixedFirstField;  // 13

struct FixedNotesDialog {
  NibDialog base;
  ArpFixedNotes notes;
};

void ShowFixedNote(NibDialog* d, int32_t note, int32_t id) {
  // Note 0 is shown as an empty field, and ReadFixedNote reads an empty field back as 0.
  if (note == 0) SetDialogFieldText(d, kEmptyText, id);
  else SetDialogNoteName(d, note, id);
}

void ShowFixedNotes(NibDialog* d, const ArpFixedNotes& n) {
  WindowRef w = d->window;
  for (int32_t k = 0; k < kFixedNotes; ++k) {
    SetDialogViewValue(w, kFixedFirstBox + k, n.mask >> k & 1);
    ShowFixedNote(d, n.notes[k], kFixedFirstField + k);
  }
  SetDialogViewValue(w, kFixedChainBox, n.wholeChain);
  SetDialogViewValue(w, kFixedGateBox, n.ownGate);
  SetDialogFieldNumber(d, n.gate, kFixedGateField);
  SetDialogRadioGroup(w, kFixedMelodicRadio, kFixedDrumRadio, n.drumNotes ? kFixedDrumRadio : kFixedMelodicRadio);
}

// An empty note field is no note.
int32_t ReadFixedNote(WindowRef w, int32_t id) {
  GetDialogText(w, id);
  // GetDialogText leaves the field's text in gStringBuffer as a length-prefixed string, so a
  // length of 0 means the field is empty.
  if (gStringBuffer[0] == 0) return 0;
  int32_t note = 0;
  GetDialogNoteInRange(w, &note, id);
  return note;
}

void ReadFixedNotes(FixedNotesDialog* d) {
  WindowRef w = d->base.window;
  ArpFixedNotes& n = d->notes;
  n.mask = 0;
  for (int32_t k = 0; k < kFixedNotes; ++k) {
    if (GetDialogViewValue(w, kFixedFirstBox + k)) n.mask = uint16_t(n.mask | 1u << k);
    n.notes[k] = uint8_t(ReadFixedNote(w, kFixedFirstField + k));
  }
  n.wholeChain = GetDialogViewValue(w, kFixedChainBox) != 0;
  n.ownGate = GetDialogViewValue(w, kFixedGateBox) != 0;
  GetDialogNumberInRange(w, -100, 100, &n.gate, kFixedGateField);
  n.drumNotes = GetDialogViewValue(w, kFixedDrumRadio) != 0;
}

// The twelve note fields have ids 15 to 26.
bool IsFixedNoteField(uint32_t id) { return id >= uint32_t(kFixedFirstField) && id < uint32_t(kFixedFirstField + kFixedNotes); }

// The arrows step the gate within -100..100 or the focused note field as note names.
void StepFixedNotesField(ControlRef control, ControlPartCode part) {
  auto* d = static_cast<NibDialog*>(GetControlReference(control));
  if (!d) return;
  // With any other focus the arrows do nothing.
  if (IsFixedNoteField(gDialogFocusItem)) StepDialogMidiValue(d, int32_t(gDialogFocusItem), part, false);
  else if (gDialogFocusItem == uint32_t(kFixedGateField)) StepNumberField(d, kFixedGateField, part, -100, 100);
}

// A note of the current track's drum map chosen from its rows, named by the map; -1 when
// nothing was chosen or the track has no map.
int32_t PickDrumNote() {
  const uint8_t* map = GetTrackDrumMap(gCurrentTrack);
  if (!map) {
    ShowAlertText(kNoDrumTrackText);
    return -1;
  }
  Handle data = TrackEntryView(gCurrentTrack).DrumData();
  // notes maps each pop-up item, in order, to its note; the row count is capped at 127 so the
  // array cannot overflow.
  uint8_t notes[127];
  int32_t rows = std::min<int32_t>(map[kDrumMapRowCount], 127), n = 0;
  BeginPopUpMenu();
  for (int32_t row = 0; row < rows; ++row) {
    uint8_t note = map[kDrumMapNoteOfRow + row];
    // Rows with a note above 127 get no item and no entry, so item indexes and notes stay aligned.
    if (note > 127) continue;
    Str255 name, item;
    // The row's name comes from the track's drum data and the DRUM resource 128; when no name is
    // found, the item is the note name alone.
    if (!GetDrumMapNoteName(data, GetResource(FourCC("DRUM"), 128), note, name)) name[0] = 0;
    MakeNoteName(item, note, 0);
    // The space and the name are appended only when the whole item still fits a 255-byte string.
    if (name[0] && item[0] + name[0] + 1 <= 255) {
      item[++item[0]] = ' ';
      std::memcpy(item + item[0] + 1, name + 1, name[0]);
      // item[0] already counts the space, so adding the name's length covers the copied
      // characters.
      item[0] = uint8_t(item[0] + name[0]);
    }
    AddPopUpItem(item);
    notes[n++] = note;
  }
  if (n == 0) return -1;
  Point global{};
  GetGlobalMouse(&global);
  // A result of 0 from the pop-up, or a choice outside the listed items, means nothing was chosen.
  if (PopUpMenuAtPoint(global.v, global.h, 0) == 0 || gPopUpChoice < 0 || gPopUpChoice >= n) return -1;
  return notes[gPopUpChoice];
}

OSStatus HandleFixedNotesEvent(EventHandlerCallRef callRef, EventRef event, void* data) {
  auto* d = static_cast<FixedNotesDialog*>(data);
  OSStatus result = noErr;
  UInt32 command = 0;
  if (!TakeStepDialogCommand(callRef, event, &d->base, [d] { ReadFixedNotes(d); }, &result, &command)) return result;
  if (IsFixedNoteField(command) || command == UInt32(kFixedGateField)) {
    gDialogFocusItem = command;
    return noErr;
  }
  if (command >= UInt32(kFixedFirstPick) && command < UInt32(kFixedFirstPick + kFixedNotes)) {
    int32_t note = PickDrumNote();
    // The picked note only fills the field; it is read on OK like a typed note.
    if (note >= 0) ShowFixedNote(&d->base, note, int32_t(command) - kPickToField);
    return noErr;
  }
  if (command == UInt32(kFixedMelodicRadio) || command == UInt32(kFixedDrumRadio)) {
    SetDialogRadioGroup(d->base.window, kFixedMelodicRadio, kFixedDrumRadio, int32_t(command));
    return noErr;
  }
  return command >= UInt32(kFixedFirstBox) && command <= UInt32(kFixedDrumRadio) ? OSStatus(noErr) : OSStatus(eventNotHandledErr);
}

// ---- The step-run editor.

enum : int32_t {
  kRunFirstUp = 3, kRunFirstDown = 4, kRunUpField = 5, kRunUpArrows = 6, kRunUpScale = 7, kRunSecondUp = 8,
  kRunSecondDown = 9, kRunDownField = 10, kRunDownArrows = 11, kRunDownScale = 12, kRunPatternScale = 13,
  kRunGoOn = 14, kRunRestart = 15, kRunUpScales = 16, kRunUpChords = 17, kRunDownScales = 18, kRunDownChords = 19,
  kRunStart = 20,
};
// Menu ids by the pop-up's index: 0 is the up scale, 1 the down scale, 2 the pattern scale.
constexpr MenuID kRunScaleMenuIds[3] = {2311, 2312, 2313};  // pop-ups 7, 12, 13
constexpr MenuID kRunStartMenuId = 2314;
constexpr int32_t kRunScalePopups[3] = {kRunUpScale, kRunDownScale, kRunPatternScale};
constexpr int32_t kMaxRunStart = 48;

struct StepRunDialog {
  NibDialog base;
  uint8_t* slot = nullptr;
  int32_t pattern = 0;
  ArpStepRunSettings run;
  // Records which list each run part's pop-up was filled from; ReadStepRun takes upChord and
  // downChord from these values rather than from the radios.
  bool chordsShown[2] = {};  // pop-ups 7 and 12 list the chord presets
  // With this value, the pop-up's value v stands for the start v - 1 - startRange.
  int32_t startRange = 24;   // the start pop-up's degrees either side of the root
};

// The scale record a pop-up lists: the chords' for a part set to chords, else the scales'.
Scale* PopupRecord(const StepRunDialog* d, int32_t popup) {
  if (popup == kRunUpScale && d->chordsShown[0]) return &gChordScale;
  if (popup == kRunDownScale && d->chordsShown[1]) return &gChordScale;
  return &gScale;
}

// A scale pop-up: its first item (the pattern's scale, or none), then the record's presets;
// the item of id chosen.
void FillRunScalePopup(StepRunDialog* d, int32_t which, uint32_t id) {
  static const unsigned char kPatternsScale[] = "\x0dPattern Scale";
  static const unsigned char kNone[] = "\x04None";
  ControlRef popup = nullptr;
  if (FindDialogView(d->base.window, kRunScalePopups[which], &popup) != noErr || !popup) return;
  MenuRef menu = GetControlPopupMenuHandle(popup);
  if (!menu) {
    Str255 title = {0};
    if (!(menu = NewMenu(kRunScaleMenuIds[which], title))) return;
    SetControlPopupMenuHandle(popup, menu);
  }
  // The menu is emptied before each fill, so filling it again replaces its items instead of adding
  // to them.
  if (CountMenuItems(menu) > 0) DeleteMenuItems(menu, 1, ItemCount(CountMenuItems(menu)));
  // In the pattern pop-up the first item is None; in the run parts' pop-ups it is the pattern's
  // scale, since id 0 means that scale there.
  AppendMenuItemTextLiteral(menu, which == 2 ? kNone : kPatternsScale);
  const Scale* record = PopupRecord(d, kRunScalePopups[which]);
  // Items are capped at kMaxPresetItems, the length of the record's itemIds.
  int32_t value = 1, items = record->presetMenu ? std::min<int32_t>(CountMenuItems(record->presetMenu), kMaxPresetItems) : 0;
  for (int32_t i = 0; i < items; ++i) {
    Str255 name;
    GetMenuItemText(record->presetMenu, MenuItemIndex(i + 1), name);
    AppendMenuItemTextLiteral(menu, name);
    // The preset at menu item i + 1 becomes control value i + 2, after the first item; an id that
    // is not found leaves the first item chosen.
    if (id != 0 && record->itemIds[i] == id) value = i + 2;
  }
  SetControl32BitMinimum(popup, 1);
  SetControl32BitMaximum(popup, items + 1);
  SetControl32BitValue(popup, value);
}

uint32_t ReadRunScalePopup(const StepRunDialog* d, int32_t which) {
  int32_t value = GetDialogViewValue(d->base.window, kRunScalePopups[which]);
  const Scale* record = PopupRecord(d, kRunScalePopups[which]);
  // Value 1, the first item, gives id 0: the pattern's scale for a run part, or no scale for the
  // pattern.
  return value >= 2 && value - 2 < kMaxPresetItems ? record->itemIds[value - 2] : 0;
}

void ReleaseRunScalePopups(StepRunDialog* d) {
  // Each menu is detached from its control before it is disposed, so the control never refers to a
  // freed menu; the start pop-up's menu is included.
  for (int32_t popupId : {int32_t(kRunUpScale), int32_t(kRunDownScale), int32_t(kRunPatternScale), int32_t(kRunStart)}) {
    ControlRef popup = nullptr;
    if (FindDialogView(d->base.window, popupId, &popup) != noErr || !popup) continue;
    if (MenuRef menu = GetControlPopupMenuHandle(popup)) {
      SetControlPopupMenuHandle(popup, nullptr);
      DisposeMenu(menu);
    }
  }
}

// The pattern scale the dialog shows now (its 16 bytes; a count of 0: chromatic).
void ShownPatternScale(const StepRunDialog* d, uint8_t* scale) {
  // The blank header carries only the pop-up's current id, so the degrees follow a choice that has
  // not been stored yet.
  uint8_t probe[kArpPatternHeaderBytes] = {};
  SetArpPatternScalePreset(probe, ReadRunScalePopup(d, 2));
  ReadArpPatternScale(probe, scale);
}

// The start control: a pop-up of the shown pattern scale's degrees two octaves either side of
// the root, each named as the grid names it, the start's degree chosen (held to the range).
void PopUpScaleDegrees(StepRunDialog* d) {
  ControlRef popup = nullptr;
  if (FindDialogView(d->base.window, kRunStart, &popup) != noErr || !popup) return;
  MenuRef menu = GetControlPopupMenuHandle(popup);
  if (!menu) {
    Str255 title = {0};
    if (!(menu = NewMenu(kRunStartMenuId, title))) return;
    SetControlPopupMenuHandle(popup, menu);
  }
  if (CountMenuItems(menu) > 0) DeleteMenuItems(menu, 1, ItemCount(CountMenuItems(menu)));
  uint8_t scale[kArpScaleBytes];
  ShownPatternScale(d, scale);
  // A count of 0 (the chromatic scale) is treated as 12 degrees.
  const int32_t size = scale[0] ? scale[0] : 12;
  // Example: a 7-note scale gives degrees -14 to 14, 29 items, and start 0 is item 15.
  for (int32_t index = -2 * size; index <= 2 * size; ++index) {
    char text[16];
    FormatScaleDegree(index, text, sizeof text, scale[0] ? scale + 1 : nullptr, scale[0]);
    Str255 item;
    item[0] = uint8_t(std::strlen(text));
    std::memcpy(item + 1, text, item[0]);
    AppendMenuItemTextLiteral(menu, item);
  }
  // The start is clamped so the pop-up's value stays in range; when a smaller scale is chosen, a
  // start beyond two octaves moves to the nearest end.
  d->run.start = std::clamp(d->run.start, -2 * size, 2 * size);
  d->startRange = 2 * size;
  SetControl32BitMinimum(popup, 1);
  SetControl32BitMaximum(popup, 4 * size + 1);
  SetControl32BitValue(popup, d->run.start + 2 * size + 1);
}

// The start the pop-up shows now.
int32_t ReadRunStart(const StepRunDialog* d) {
  // This is the inverse of the value set at the end of PopUpScaleDegrees: value 15 with startRange
  // 14 gives start 0.
  return GetDialogViewValue(d->base.window, kRunStart) - 1 - d->startRange;
}

void ShowStepRun(StepRunDialog* d) {
  WindowRef w = d->base.window;
  const ArpStepRunSettings& r = d->run;
  SetDialogRadioGroup(w, kRunFirstUp, kRunFirstDown, r.firstDown ? kRunFirstDown : kRunFirstUp);
  SetDialogRadioGroup(w, kRunSecondUp, kRunSecondDown, r.secondDown ? kRunSecondDown : kRunSecondUp);
  SetDialogRadioGroup(w, kRunGoOn, kRunRestart, r.restartWithChord ? kRunRestart : kRunGoOn);
  SetDialogRadioGroup(w, kRunUpScales, kRunUpChords, r.upChord ? kRunUpChords : kRunUpScales);
  SetDialogRadioGroup(w, kRunDownScales, kRunDownChords, r.downChord ? kRunDownChords : kRunDownScales);
  // Set before the pop-ups are filled, so PopupRecord lists the chord presets for a part set to
  // chords.
  d->chordsShown[0] = r.upChord;
  d->chordsShown[1] = r.downChord;
  SetDialogFieldNumber(&d->base, r.upLength, kRunUpField);
  SetDialogFieldNumber(&d->base, r.downLength, kRunDownField);
  FillRunScalePopup(d, 0, r.upScale);
  FillRunScalePopup(d, 1, r.downScale);
  FillRunScalePopup(d, 2, r.patternScale);
  // This comes last because the degrees are taken from the pattern pop-up filled just above.
  PopUpScaleDegrees(d);
}

void ReadStepRun(StepRunDialog* d) {
  WindowRef w = d->base.window;
  ArpStepRunSettings& r = d->run;
  r.firstDown = GetDialogViewValue(w, kRunFirstDown) != 0;
  r.secondDown = GetDialogViewValue(w, kRunSecondDown) != 0;
  r.restartWithChord = GetDialogViewValue(w, kRunRestart) != 0;
  r.upChord = d->chordsShown[0];
  r.downChord = d->chordsShown[1];
  GetDialogNumberInRange(w, 0, kArpMaxRunPart, &r.upLength, kRunUpField);
  GetDialogNumberInRange(w, 0, kArpMaxRunPart, &r.downLength, kRunDownField);
  r.upScale = ReadRunScalePopup(d, 0);
  r.downScale = ReadRunScalePopup(d, 1);
  r.patternScale = ReadRunScalePopup(d, 2);
  r.start = ReadRunStart(d);
}

void StepRunUpLength(ControlRef control, ControlPartCode part) {
  if (auto* d = static_cast<NibDialog*>(GetControlReference(control))) StepNumberField(d, kRunUpField, part, 0, kArpMaxRunPart);
}

void StepRunDownLength(ControlRef control, ControlPartCode part) {
  if (auto* d = static_cast<NibDialog*>(GetControlReference(control))) StepNumberField(d, kRunDownField, part, 0, kArpMaxRunPart);
}

// The radio pairs, and each scale pop-up filled again when its pair changes records.
bool TakeRunRadio(StepRunDialog* d, int32_t command) {
  // The third column is the scale pop-up that the pair switches between scales and chords; -1
  // means the pair switches none.
  static constexpr int32_t kPairs[5][3] = {{kRunFirstUp, kRunFirstDown, -1}, {kRunSecondUp, kRunSecondDown, -1},
                                           {kRunGoOn, kRunRestart, -1}, {kRunUpScales, kRunUpChords, 0},
                                           {kRunDownScales, kRunDownChords, 1}};
  for (const auto& pair : kPairs) {
    if (command != pair[0] && command != pair[1]) continue;
    SetDialogRadioGroup(d->base.window, pair[0], pair[1], command);
    const int32_t part = pair[2];
    // A pop-up is filled again only when its list really changes, and with id 0, since the old
    // choice belongs to the other list.
    if (part >= 0 && d->chordsShown[part] != (command == pair[1])) {
      d->chordsShown[part] = command == pair[1];
      FillRunScalePopup(d, part, 0);
    }
    return true;
  }
  return false;
}

OSStatus HandleStepRunEvent(EventHandlerCallRef callRef, EventRef event, void* data) {
  auto* d = static_cast<StepRunDialog*>(data);
  OSStatus result = noErr;
  UInt32 command = 0;
  if (!TakeStepDialogCommand(callRef, event, &d->base, [d] { ReadStepRun(d); }, &result, &command)) return result;
  if (command == UInt32(kRunUpField) || command == UInt32(kRunDownField)) {
    gDialogFocusItem = command;
    return noErr;
  }
  if (command == UInt32(kRunPatternScale)) {  // the degrees of the scale chosen, the start kept
    // The start is read before the fill, because the fill changes startRange and the pop-up's
    // items.
    d->run.start = ReadRunStart(d);
    PopUpScaleDegrees(d);
    return noErr;
  }
  if (TakeRunRadio(d, int32_t(command))) return noErr;
  return command >= UInt32(kRunFirstUp) && command <= UInt32(kRunStart) ? OSStatus(noErr) : OSStatus(eventNotHandledErr);
}

// The patterns of the chain that pattern starts (its next-pattern links), each once.
template <typename Visit>
void ForEachChainedPattern(uint8_t* slot, int32_t first, Visit visit) {
  // Next-pattern links are 1-based, so 0 ends the chain; a link past the count ends it too, and
  // seen stops a chain that loops.
  bool seen[kArpMaxPatterns] = {};
  int32_t count = ArpPatternCount(slot);
  for (int32_t p = first; p >= 0 && p < count && !seen[p];) {
    seen[p] = true;
    visit(ArpPattern(slot, p));
    p = ArpPattern(slot, p)[kArpNextPattern] - 1;
  }
}

}  // namespace

ArpKeyCombo ReadArpKeyCombo(const uint8_t* step) {
  ArpKeyCombo c;
  c.mask = uint8_t(ToneMask(step));
  c.ownGate = (step[kArpStepFlags] & kArpStepOwnGate) != 0;
  c.gate = ArpStepField(step, kArpStepGate);
  c.keysNeeded = step[kArpStepKeysNeeded];
  c.keyOffset = int8_t(step[kArpStepKeyOffset]);
  return c;
}

void StoreArpKeyCombo(uint8_t* step, const ArpKeyCombo& c) {
  // Storing always makes the tone a combination, even when the step had a named tone before.
  WriteStepWord(step, kArpStepChoice, kCombinationTone + c.mask);
  SetOwnGate(step, c.ownGate);
  WriteStepWord(step, kArpStepGate, std::clamp(c.gate, -99, 99));
  step[kArpStepKeysNeeded] = uint8_t(std::clamp(c.keysNeeded, 0, 16));
  // The key offset is stored as a signed byte, so -127 to 127 fit.
  step[kArpStepKeyOffset] = uint8_t(int8_t(std::clamp(c.keyOffset, -127, 127)));
}

ArpFixedNotes ReadArpFixedNotes(uint8_t* pattern, int32_t step) {
  ArpFixedNotes n;
  const uint8_t* s = ArpStep(pattern, step);
  // The high bit of each stored fixed key is masked off, which keeps notes within 0 to 127.
  for (int32_t k = 0; k < kFixedNotes; ++k) n.notes[k] = pattern[kArpFixedKeys + k] & 0x7F;
  // Only twelve bits are used, one for each fixed note.
  n.mask = uint16_t(ToneMask(s) & 0xFFF);
  n.ownGate = (s[kArpStepFlags] & kArpStepOwnGate) != 0;
  n.gate = ArpStepField(s, kArpStepGate);
  n.drumNotes = (pattern[kArpWalkByte] & kArpFixedNotesFilled) != 0;
  return n;
}

void StoreArpFixedNotes(uint8_t* slot, int32_t pattern, int32_t step, const ArpFixedNotes& n) {
  uint8_t* p = ArpPattern(slot, pattern);
  uint8_t notes[kFixedNotes];
  // Notes above 127 are stored as 127; 0 stays as no note.
  for (int32_t k = 0; k < kFixedNotes; ++k) notes[k] = uint8_t(std::min<int32_t>(n.notes[k], 127));
  std::memcpy(p + kArpFixedKeys, notes, kFixedNotes);
  // With wholeChain set, the same twelve notes go to every pattern of the chain, starting from the
  // chain's first pattern.
  if (n.wholeChain)
    ForEachChainedPattern(slot, GetArpChainStart(slot, pattern), [&](uint8_t* q) { std::memcpy(q + kArpFixedKeys, notes, kFixedNotes); });
  uint8_t* s = ArpStep(p, step);
  // The step becomes a combination of the checked fixed notes.
  WriteStepWord(s, kArpStepChoice, kCombinationTone + (n.mask & 0xFFF));
  SetOwnGate(s, n.ownGate);
  WriteStepWord(s, kArpStepGate, std::clamp(n.gate, -100, 100));
  p[kArpWalkByte] = uint8_t(n.drumNotes ? p[kArpWalkByte] | kArpFixedNotesFilled : p[kArpWalkByte] & ~kArpFixedNotesFilled);
  ArpState* st = ArpStateOf(slot);
  // Velocities are set only when the pattern is in fixed-key mode and the slot has engine state.
  if (p[kArpMode] != kArpFixedKeyMode || !st) return;
  // The fixed notes are never played by hand: they sound at the keyboard's velocity.
  const uint8_t velocity = uint8_t(GetKeyboardVelocity());
  for (uint8_t note : notes)
    if (note) st->velocity[note].store(velocity, std::memory_order_relaxed);
}

bool RunArpKeyComboDialog(uint8_t* pattern, int32_t step) {
  KeyComboDialog d;
  bool stored = false;
  // DisposeNibDialog runs even when creation fails, so both paths clean up the same way.
  if (CreateNibDialog("arpkeycombo", &d.base, HandleKeyComboEvent, 0) == noErr) {
    NewNibDialogEventUPP(&d.base);
    ShowKeyCombo(&d.base, ReadArpKeyCombo(ArpStep(pattern, step)));
    AttachArrows(&d.base, kComboArrows, StepKeyComboField);
    gDialogFocusItem = kComboKeyField;
    // The step is written only when the modal result is 1; any other ending leaves the image as it
    // was.
    if (RunNibDialogModal(&d.base, kComboKeyField, TrackNibDialogCursor) == 1) {
      StoreArpKeyCombo(ArpStep(pattern, step), d.combo);
      stored = true;
    }
  }
  DisposeNibDialog(&d.base);
  return stored;
}

bool RunArpFixedNotesDialog(uint8_t* slot, int32_t pattern, int32_t step) {
  FixedNotesDialog d;
  bool stored = false;
  if (CreateNibDialog("arpfixed", &d.base, HandleFixedNotesEvent, 0) == noErr) {
    NewNibDialogEventUPP(&d.base);
    ShowFixedNotes(&d.base, ReadArpFixedNotes(ArpPattern(slot, pattern), step));
    AttachArrows(&d.base, kFixedArrows, StepFixedNotesField);
    gDialogFocusItem = kFixedFirstField;
    if (RunNibDialogModal(&d.base, kFixedFirstField, TrackNibDialogCursor) == 1) {
      StoreArpFixedNotes(slot, pattern, step, d.notes);
      stored = true;
    }
  }
  DisposeNibDialog(&d.base);
  return stored;
}

ArpStepRunSettings ReadArpStepRun(uint8_t* slot, int32_t pattern, int32_t step) {
  const uint8_t* p = ArpPattern(slot, pattern);
  const uint8_t* s = ArpStep(ArpPattern(slot, pattern), step);
  ArpStepRunSettings r;
  r.start = int8_t(s[kArpStepRunStart]);
  // The lengths are capped so the dialog's fields open within the range that ReadStepRun accepts.
  r.upLength = std::min<int32_t>(s[kArpStepUpLength], kArpMaxRunPart);
  r.downLength = std::min<int32_t>(s[kArpStepDownLength], kArpMaxRunPart);
  r.firstDown = s[kArpStepFlags] & kArpRunFirstDown;
  r.secondDown = s[kArpStepFlags] & kArpRunSecondDown;
  r.upChord = s[kArpStepFlags] & kArpRunUpChord;
  r.downChord = s[kArpStepFlags] & kArpRunDownChord;
  r.upScale = s[kArpStepUpScale];
  r.downScale = s[kArpStepDownScale];
  r.patternScale = ArpPatternScalePreset(p);
  // This option is a slot byte, so changing it in one step's dialog changes it for every step of
  // the slot.
  r.restartWithChord = slot[kArpSlotOptionByte] & kArpRunsRestartWithChord;
  return r;
}

void StoreArpStepRun(uint8_t* slot, int32_t pattern, int32_t step, const ArpStepRunSettings& r) {
  uint8_t* p = ArpPattern(slot, pattern);
  uint8_t* s = ArpStep(p, step);
  int32_t start = std::clamp(r.start, -kMaxRunStart, kMaxRunStart);
  s[kArpStepRunStart] = uint8_t(int8_t(start));
  WriteStepWord(s, kArpStepTranspose, start);  // the run's start is the step's interval
  s[kArpStepUpLength] = uint8_t(std::clamp(r.upLength, 0, kArpMaxRunPart));
  s[kArpStepDownLength] = uint8_t(std::clamp(r.downLength, 0, kArpMaxRunPart));
  // Storing a run clears the step's fixed-key flag along with the four run flags, and keeps the
  // step's other flag bits, such as the own gate.
  uint8_t flags = s[kArpStepFlags] & uint8_t(~(kArpRunFirstDown | kArpRunSecondDown | kArpRunUpChord | kArpRunDownChord | kArpStepFixedKey));
  if (r.firstDown) flags |= kArpRunFirstDown;
  if (r.secondDown) flags |= kArpRunSecondDown;
  if (r.upChord) flags |= kArpRunUpChord;
  if (r.downChord) flags |= kArpRunDownChord;
  s[kArpStepFlags] = flags;
  // Scale ids above 255 are stored as 255, because each part has one byte.
  s[kArpStepUpScale] = uint8_t(std::min<uint32_t>(r.upScale, 255));
  s[kArpStepDownScale] = uint8_t(std::min<uint32_t>(r.downScale, 255));
  SetArpPatternScalePreset(p, r.patternScale);
  slot[kArpSlotOptionByte] = uint8_t(r.restartWithChord ? slot[kArpSlotOptionByte] | kArpRunsRestartWithChord
                                                        : slot[kArpSlotOptionByte] & ~kArpRunsRestartWithChord);
  // The whole slot is rebuilt, because the pattern scale and the slot option reach beyond this
  // step.
  RebuildArpSlotRuns(slot);
}

bool RunArpStepRunDialog(uint8_t* slot, int32_t pattern, int32_t step) {
  StepRunDialog d;
  d.slot = slot;
  d.pattern = pattern;
  // The settings are read before the dialog is created, so ShowStepRun starts from the stored
  // values.
  d.run = ReadArpStepRun(slot, pattern, step);
  bool stored = false;
  if (CreateNibDialog("arprev", &d.base, HandleStepRunEvent, 0) == noErr) {
    NewNibDialogEventUPP(&d.base);
    ShowStepRun(&d);
    AttachArrows(&d.base, kRunUpArrows, StepRunUpLength);
    AttachArrows(&d.base, kRunDownArrows, StepRunDownLength);
    gDialogFocusItem = kRunUpField;
    if (RunNibDialogModal(&d.base, kRunUpField, TrackNibDialogCursor) == 1) {
      StoreArpStepRun(slot, pattern, step, d.run);
      stored = true;
    }
    // The pop-up menus are released before DisposeNibDialog, and only when the dialog was created.
    ReleaseRunScalePopups(&d);
  }
  DisposeNibDialog(&d.base);
  return stored;
}
