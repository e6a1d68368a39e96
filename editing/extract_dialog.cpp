/*
 * Runs the modal Extract dialog. FillFields puts gExtractCriteria into the items, HandleHit keeps
 * radio pairs, check boxes, pop-ups and arrow buttons in step while the dialog runs, and on OK
 * ReadFields writes the items back before ExtractByCriteria runs. The chosen key and scale live in
 * gDialogKey and gDialogScale until then and are shown as text by ShowChoices. Without a time
 * selection, or when the dialog does not open, it returns false at once.
 */
#include "editing/extract_dialog.h"

#include <algorithm>

#include "editing/edit_commands.h"
#include "editing/extract_criteria.h"
#include "editing/transforms/channel_change.h"
#include "editing/transforms/event_dialog_fields.h"
#include "editing/transforms/note_maps.h"
#include "editors/timeline/lane_values.h"
#include "platform/quickdraw/ports.h"
#include "platform/text/pascal_strings.h"
#include "toolkit/dialogs/dialog_arrows.h"
#include "toolkit/dialogs/dialog_controls.h"
#include "toolkit/dialogs/dialog_toolkit.h"
#include "toolkit/dialogs/drawn_popups.h"
#include "toolkit/dialogs/note_names.h"
#include "toolkit/drawing/scratch_rect.h"

namespace {

enum : int16_t {
  kOkItem = 1,
  kCancelItem = 2,
  kOnlyChannelItem = 3,
  kEveryChannelItem = 4,
  kOnlyControllersItem = 13,
  kNotesItem = 14,
  kRangeItem = 16,
  kOutsideScaleItem = 17,
  kRemoveItem = 20,
  kCopyOnlyItem = 21,
  kChannelArrows = 22,
  kControllerArrows = 23,
  kNoteArrows = 24,
  kLowNoteItem = 25,
  kHighNoteItem = 26,
  kKeyItem = 27,
  kFirstControllerItem = 28,
  kSecondControllerItem = 29,
  kChannelItem = 30,
  kEveryControllerItem = 31,
  kScaleItem = 32,
};
constexpr int16_t kExtractDialogId = 504;
constexpr int32_t kMajorPreset = 3;

// The kind check boxes and their mask bits.
struct KindBox {
  int16_t item;
  uint32_t bit;
};
// Items 6 to 12 and 14 are the kind boxes; item 7 sets the modulation bit, not the controller bit.
constexpr KindBox kKindBoxes[] = {
    {kNotesItem, kExtractNotes},          {6, kExtractPolyPressure},      {7, kExtractModulation},
    {8, kExtractPrograms},                {9, kExtractChannelPressure},   {10, kExtractPitchBend},
    {11, kExtractControllers},            {12, kExtractSysEx},
};
// Indexed by pitch class 0..11, as scaleKey is.
const char* const kKeyNames[12] = {"C", "C#", "D", "Eb", "E", "F", "F#", "G", "Ab", "A", "Bb", "B"};

// Hold the pop-up choices while the dialog is open; they reach the criteria only on OK.
int32_t gDialogKey = 0;
int32_t gDialogScale = kMajorPreset;

StringPtr CToPascal(const char* text, StringPtr out) {
  CopyCStringToPascal(text, out);
  return out;
}

void ShowChoices() {
  Str255 text;
  SetDialogItemString(CToPascal(kKeyNames[gDialogKey], text), kKeyItem);
  SetDialogItemString(CToPascal(GetScalePresetName(gDialogScale), text), kScaleItem);
}

void FillFields() {
  ExtractCriteria& c = gExtractCriteria;
  // An unset number (above 127) takes the lane's controller clamped to 0..127; this write to the
  // criteria stays even when the dialog is cancelled.
  for (uint32_t& n : c.controllers)
    if (n > 127) n = uint32_t(std::clamp(gLaneController, 0, 127));
  SetRadioPair(kOnlyChannelItem, kEveryChannelItem, (c.flags & kExtractOnlyChannel) != 0);
  // Shown 1-based: remembered channel 0 reads 1.
  SetDialogItemNumber(int32_t(gRememberedChannel & 0x0F) + 1, kChannelItem);
  for (const KindBox& box : kKindBoxes) SetDialogCheckbox(box.item, (c.kindMask & box.bit) != 0);
  SetRadioPair(kOnlyControllersItem, kEveryControllerItem, (c.flags & kExtractOnlyControllers) != 0);
  SetDialogItemNumber(int32_t(c.controllers[0]), kFirstControllerItem);
  SetDialogItemNumber(int32_t(c.controllers[1]), kSecondControllerItem);
  SetRadioPair(kRangeItem, kOutsideScaleItem, (c.flags & kExtractNoteRange) != 0);
  SetDialogItemNoteName(c.lowNote, kLowNoteItem);
  SetDialogItemNoteName(c.highNote, kHighNoteItem);
  SetRadioPair(kRemoveItem, kCopyOnlyItem, (c.kindMask & kExtractRemove) != 0);
  gDialogKey = c.scaleKey;
  gDialogScale = c.scalePreset;
  ShowChoices();
}

// A pop-up of the texts under the item's button; the chosen index or current.
int32_t ChooseFromPopUp(int16_t item, const char* const* texts, int32_t count, int32_t current) {
  LoadDialogItemRect(item);
  // The item's top-left corner, turned into global coordinates, is where the pop-up opens.
  Point corner{gScratchRect.top, gScratchRect.left};
  QDLocalToGlobalPoint(GetDialogPort(gCurrentDialog), &corner);
  BeginPopUpMenu();
  for (int32_t i = 0; i < count; ++i) {
    Str255 text;
    AddPopUpItem(CToPascal(texts[i], text));
  }
  PopUpMenuAtPoint(corner.v, corner.h, current);
  // Any choice outside 0..count-1 keeps the current index.
  return gPopUpChoice >= 0 && gPopUpChoice < count ? gPopUpChoice : current;
}

void ChooseScale() {
  const char* names[64];
  // At most 64 names fit the array. Presets are numbered from 1 and pop-up indices from 0, so
  // preset 3 opens at index 2, and choosing index 4 stores preset 5.
  int32_t count = std::min(CountScalePresets(), 64);
  for (int32_t i = 0; i < count; ++i) names[i] = GetScalePresetName(i + 1);
  gDialogScale = ChooseFromPopUp(kScaleItem, names, count, gDialogScale - 1) + 1;
  ShowChoices();
}

void StepKey(bool up) {
  // Adding 11 modulo 12 steps down: C (0) goes to B (11), and B up goes back to C.
  gDialogKey = (gDialogKey + (up ? 1 : 11)) % 12;
  ShowChoices();
}

void StepNotes() {
  int16_t focus = int16_t(gDialogFocusItem);
  if (focus == kKeyItem) {
    RunRepeatSteps(StepKey);
    return;
  }
  // The note arrows step the high note only when it has the focus, otherwise the low note.
  RunNoteRepeatButton(focus == kHighNoteItem ? kHighNoteItem : kLowNoteItem);
}

void HandleHit(int16_t item) {
  // A negative item is routed to the arrow item of the field that has the focus.
  if (item < 0) item = gDialogFocusItem == kChannelItem ? kChannelArrows
                     : gDialogFocusItem == kFirstControllerItem || gDialogFocusItem == kSecondControllerItem ? kControllerArrows
                                                                                                            : kNoteArrows;
  // Every hit passes through the four radio pairs' handlers before it is dispatched.
  HandleRadioPairHit(kOnlyChannelItem, kEveryChannelItem);
  HandleRadioPairHit(kOnlyControllersItem, kEveryControllerItem);
  HandleRadioPairHit(kRangeItem, kOutsideScaleItem);
  HandleRadioPairHit(kRemoveItem, kCopyOnlyItem);
  for (const KindBox& box : kKindBoxes)
    if (item == box.item) ToggleDialogControl(item);
  switch (item) {
    // Typing into a field turns on the radio choice that makes that field count.
    case kChannelItem: SetRadioPair(kOnlyChannelItem, kEveryChannelItem, true); break;
    case kFirstControllerItem:
    case kSecondControllerItem: SetRadioPair(kOnlyControllersItem, kEveryControllerItem, true); break;
    case kLowNoteItem:
    case kHighNoteItem: SetRadioPair(kRangeItem, kOutsideScaleItem, true); break;
    case kKeyItem:
      gDialogKey = ChooseFromPopUp(kKeyItem, kKeyNames, 12, gDialogKey);
      ShowChoices();
      // Choosing a key turns on the outside-scale choice, since only that choice uses the key.
      SetRadioPair(kRangeItem, kOutsideScaleItem, false);
      break;
    case kScaleItem: ChooseScale(); break;
    // Arrow hits return early so the focus line below does not touch them; the channel steps
    // within 1..16.
    case kChannelArrows: gDialogFocusItem = kChannelItem; RunRepeatButtonForFocus(1, 16); return;
    case kControllerArrows:
      if (gDialogFocusItem != kSecondControllerItem) gDialogFocusItem = kFirstControllerItem;
      RunRepeatButtonForFocus(0, 127);
      return;
    case kNoteArrows: StepNotes(); return;
    default: return;
  }
  // A clicked field becomes the focus, so later arrow and key hits act on it.
  if (item == kChannelItem || item == kFirstControllerItem || item == kSecondControllerItem ||
      item == kLowNoteItem || item == kHighNoteItem || item == kKeyItem)
    gDialogFocusItem = uint32_t(item);
}

int32_t ReadNote(int16_t item, int32_t fallback) {
  int32_t note = GetDialogItemNote(item);
  // A field that reads as no note keeps the previous value.
  return note == kNoNote ? fallback : std::clamp(note, 0, 127);
}

void ReadFields() {
  ExtractCriteria& c = gExtractCriteria;
  // The flags and the kind mask are rebuilt from the items alone, the remove bit coming from its
  // radio pair.
  c.flags = 0;
  if (GetDialogControlValue(kOnlyChannelItem)) c.flags |= kExtractOnlyChannel;
  if (GetDialogControlValue(kOnlyControllersItem)) c.flags |= kExtractOnlyControllers;
  if (GetDialogControlValue(kRangeItem)) c.flags |= kExtractNoteRange;
  c.kindMask = GetDialogControlValue(kRemoveItem) ? kExtractRemove : 0;
  for (const KindBox& box : kKindBoxes)
    if (GetDialogControlValue(box.item)) c.kindMask |= box.bit;
  // Back to 0-based: a field of 16 stores 15, and anything outside 1..16 is clamped.
  gRememberedChannel = uint32_t(ClampFieldValue(GetDialogItemNumber(kChannelItem) - 1, 0, 15));
  c.controllers[0] = uint32_t(ClampFieldValue(GetDialogItemNumber(kFirstControllerItem), 0, 127));
  c.controllers[1] = uint32_t(ClampFieldValue(GetDialogItemNumber(kSecondControllerItem), 0, 127));
  int32_t low = ReadNote(kLowNoteItem, c.lowNote), high = ReadNote(kHighNoteItem, c.highNote);
  // Reversed notes are put in order: 80 and 60 give a range of 60..80.
  c.lowNote = uint8_t(std::min(low, high));
  c.highNote = uint8_t(std::max(low, high));
  c.scaleKey = gDialogKey;
  c.scalePreset = gDialogScale;
}

}  // namespace

bool RunExtractDialog() {
  if (!RequireTimeSelection()) return false;
  if (!OpenDialogById(kExtractDialogId)) return false;
  FillFields();
  for (int16_t arrows : {kChannelArrows, kControllerArrows, kNoteArrows}) InstallDialogUserItem(arrows);
  ShowCurrentDialog();
  SelectDialogItemAllText(kChannelItem);
  gDialogFocusItem = uint32_t(kChannelItem);
  int16_t item = 0;
  do {
    item = RunModalDialog();
    // Item 0 ends the loop just as OK and Cancel do, without reading the fields.
    if (item != kOkItem && item != kCancelItem && item != 0) HandleHit(item);
  } while (item != kOkItem && item != kCancelItem && item != 0);
  if (item == kOkItem) ReadFields();
  CloseCurrentDialog();
  if (item != kOkItem) return false;
  ExtractByCriteria();
  gExtractCriteria.scalePreset = kMajorPreset;  // the scale goes back to major after each use
  return true;
}
