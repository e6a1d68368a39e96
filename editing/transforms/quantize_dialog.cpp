/*
 * Runs the "sequan" dialog over a quantize settings record. The grid note value has its own arrows
 * and picture, and one shared pair of arrows steps whichever strength, swing or groove-strength
 * field has focus. A pop-up lists the groove resources. The event handler keeps the kind radios in
 * step with clicks on the track field and the pop-up. Only a confirmed dialog writes the views
 * back into the record, and with applyOnOk the record is then quantized over the time selection.
 * The groove list is a global filled by AttachGrooveMenu and emptied by DisposeGrooveMenu.
 */
#include "editing/transforms/quantize_dialog.h"

#include <algorithm>
#include <vector>

#include "editing/edit_commands.h"
#include "editing/transforms/note_value_picture.h"
#include "editing/transforms/quantize_run.h"
#include "editing/transforms/transform_menu.h"
#include "editing/transforms/transform_frame.h"
#include "toolkit/dialogs/dialog_state.h"
#include "toolkit/dialogs/nib_dialog_arrows.h"
#include "toolkit/dialogs/nib_dialog_text.h"
#include "toolkit/dialogs/nib_dialog_views.h"
#include "platform/controls/controls.h"
#include "platform/menus/menus.h"
#include "song/conductor/timebase.h"

namespace {

constexpr MenuID kGrooveMenuId = 31927;

// The strength, swing and groove fields the value arrows step; their values are read without a
// check.
int32_t gStrengthValue = 100;
int32_t gSwingValue = 50;
int32_t gVelocityValue = 100;
int32_t gDurationValue = 10;
// Arrow steps stay within these ranges: 0 to 300 percent for timing strength and swing, and 0 to
// 100 for the groove velocity and duration strengths.
const TransformField kValueFields[] = {
    {kQuantizeStrengthField, 0, 300, &gStrengthValue},
    {kQuantizeSwingField, 0, 300, &gSwingValue},
    {kQuantizeVelocityField, 0, 100, &gVelocityValue},
    {kQuantizeDurationField, 0, 100, &gDurationValue},
};
constexpr int32_t kValueFieldCount = 4;

// The grooves the pop-up offers while the dialog is open, in its item order.
std::vector<GrooveChoice> gGrooveChoices;

// Relies on the four value fields having consecutive view ids, 13 to 16.
bool IsValueField(uint32_t id) { return id >= uint32_t(kQuantizeStrengthField) && id <= uint32_t(kQuantizeDurationField); }

void StepQuantizeValue(ControlRef control, ControlPartCode part) {
  // The value arrows have no field of their own. When focus is on the grid or track field, they
  // step the timing strength.
  if (!IsValueField(gDialogFocusItem)) gDialogFocusItem = kQuantizeStrengthField;
  StepTransformArrowField(control, part, kValueFields, kValueFieldCount);
}

MenuRef AttachGrooveMenu(WindowRef window, int16_t grooveId) {
  ListGrooveResources(&gGrooveChoices);
  ControlRef popup = nullptr;
  if (FindDialogView(window, kQuantizeGroovePopup, &popup) != noErr) return nullptr;
  Str255 title = {0};
  MenuRef menu = NewMenu(kGrooveMenuId, title);
  if (!menu) return nullptr;
  // Item 1 stays chosen when no groove has the remembered id. With grooves 5, 9 and 12 and
  // grooveId 9, the pop-up shows item 2.
  int32_t chosen = 1;
  for (size_t i = 0; i < gGrooveChoices.size(); ++i) {
    AppendMenuItemTextLiteral(menu, gGrooveChoices[i].name);
    if (gGrooveChoices[i].id == grooveId) chosen = int32_t(i) + 1;
  }
  SetControlPopupMenuHandle(popup, menu);
  SetControl32BitMaximum(popup, int32_t(gGrooveChoices.size()));
  SetControl32BitValue(popup, chosen);
  return menu;
}

void DisposeGrooveMenu(MenuRef menu) {
  // The menu is taken off the menu list before it is disposed. The choice list is cleared even
  // when no menu was made.
  if (menu) DeleteMenu(kGrooveMenuId), DisposeMenu(menu);
  gGrooveChoices.clear();
}

// The chosen groove's id; the remembered one when the pop-up offers none.
int16_t ChosenGrooveId(WindowRef window, int16_t old) {
  int32_t item = GetDialogViewValue(window, kQuantizeGroovePopup);
  if (item < 1 || item > int32_t(gGrooveChoices.size())) return old;
  return gGrooveChoices[size_t(item) - 1].id;
}

void ChooseKind(WindowRef window, int32_t radio) {
  SetDialogRadioGroup(window, kQuantizeGridRadio, kQuantizeTrackRadio, radio);
}

void StepQuantizeGrid(ControlRef control, ControlPartCode part) {
  StepDialogIndexField(control, part, kQuantizeGridField, kQuantizeNotePicture);
}

OSStatus HandleQuantizeEvent(EventHandlerCallRef callRef, EventRef event, void* data) {
  TransformDialog* d = static_cast<TransformDialog*>(data);
  UInt32 command = 0;
  OSStatus result = BeginTransformEvent(callRef, event, d, kTransformEndsAtOnce, &command);
  if (result != kTransformCommandPending) return result;
  WindowRef window = d->base.window;
  // Clicking the grid field or a value field only records focus, which tells the value arrows what
  // to step.
  if (command == UInt32(kQuantizeGridField) || IsValueField(command)) {
    gDialogFocusItem = command;
    return noErr;
  }
  // Entering a track number or picking a groove also selects the kind that uses it.
  if (command == UInt32(kQuantizeTrackField)) {
    gDialogFocusItem = command;
    ChooseKind(window, kQuantizeTrackRadio);
    return noErr;
  }
  if (command == UInt32(kQuantizeGroovePopup)) {
    ChooseKind(window, kQuantizeGrooveRadio);
    return noErr;
  }
  if (command >= UInt32(kQuantizeGridRadio) && command <= UInt32(kQuantizeTrackRadio)) {
    SetDialogRadioGroupFromRange(window, kQuantizeGridRadio, kQuantizeTrackRadio);
    return noErr;
  }
  return eventNotHandledErr;
}

void ShowQuantizeSettings(TransformDialog* d, const QuantizeSettings* s) {
  WindowRef window = d->base.window;
  SetDialogFlagBoxes(window, GetQuantizeByte(s, kQuantizeFlags), kQuantizeStartsBox, 2);
  SetDialogCheckBox(window, kQuantizeTripletsBox,
                    GetQuantizeByte(s, kQuantizeOptions) & kQuantizeTriplets);
  // The kind is capped at the track kind so the chosen radio stays within 8 to 10. The grid index
  // is clamped before it indexes gNoteValueTicks, and the grid field shows that note value's ticks
  // rather than the stored grid.
  const uint8_t kind = std::min<uint8_t>(GetQuantizeByte(s, kQuantizeKind), kQuantizeKindTrack);
  ChooseKind(window, kQuantizeGridRadio + kind);
  gStepNoteValueIndex = uint32_t(std::clamp(GetQuantizeU32(s, kQuantizeGridIndex), 0,
                                            kNoteValueCount - 1));
  SetDialogFieldNumber(&d->base, gNoteValueTicks[gStepNoteValueIndex], kQuantizeGridField);
  SetDialogFieldNumber(&d->base, GetQuantizeI16(s, kQuantizeTimingStrength), kQuantizeStrengthField);
  SetDialogFieldNumber(&d->base, GetQuantizeI16(s, kQuantizeSwing), kQuantizeSwingField);
  SetDialogFieldNumber(&d->base, GetQuantizeI16(s, kQuantizeVelocityStrength), kQuantizeVelocityField);
  SetDialogFieldNumber(&d->base, GetQuantizeI16(s, kQuantizeDurationStrength), kQuantizeDurationField);
  // The groove track number is shown as an unsigned 16-bit value.
  SetDialogFieldNumber(&d->base, GetQuantizeI16(s, kQuantizeGrooveTrack) & 0xFFFF, kQuantizeTrackField);
}

int32_t ReadPercentField(WindowRef window, int32_t id) {
  // Clamps only to the int16 range the record stores. The 0 to 300 and 0 to 100 limits apply to
  // arrow steps, not to typed numbers.
  return std::clamp(GetDialogNumber(window, id), int32_t(INT16_MIN), int32_t(INT16_MAX));
}

void StoreQuantizeSettings(TransformDialog* d, QuantizeSettings* s) {
  WindowRef window = d->base.window;
  SetQuantizeByte(s, kQuantizeFlags,
                  GetDialogFlagBoxes(window, GetQuantizeByte(s, kQuantizeFlags), kQuantizeStartsBox, 2));
  // Only the triplet bit comes from the box; the record's other option bits are kept.
  uint8_t options = GetQuantizeByte(s, kQuantizeOptions) & uint8_t(~kQuantizeTriplets);
  if (GetDialogViewValue(window, kQuantizeTripletsBox)) options |= kQuantizeTriplets;
  SetQuantizeByte(s, kQuantizeOptions, options);
  SetQuantizeByte(s, kQuantizeKind, uint8_t(GetDialogRadioChoice(window, kQuantizeGridRadio, 3)));
  SetQuantizeI16(s, kQuantizeTimingStrength, ReadPercentField(window, kQuantizeStrengthField));
  SetQuantizeI16(s, kQuantizeSwing, ReadPercentField(window, kQuantizeSwingField));
  SetQuantizeI16(s, kQuantizeVelocityStrength, ReadPercentField(window, kQuantizeVelocityField));
  SetQuantizeI16(s, kQuantizeDurationStrength, ReadPercentField(window, kQuantizeDurationField));
  SetQuantizeI16(s, kQuantizeGrooveTrack, std::clamp(GetDialogNumber(window, kQuantizeTrackField), 0, 0xFFFF));
  SetQuantizeI16(s, kQuantizeGrooveId, ChosenGrooveId(window, int16_t(GetQuantizeI16(s, kQuantizeGrooveId))));
  // The grid is stored as the typed tick count, with the note-value index beside it, so a typed
  // grid can differ from the index's note value.
  SetQuantizeU32(s, kQuantizeGrid, GetDialogNumber(window, kQuantizeGridField));
  SetQuantizeU32(s, kQuantizeGridIndex, int32_t(gStepNoteValueIndex));
}

}  // namespace

bool RunQuantizeDialog(QuantizeSettings* settings, bool applyOnOk) {
  if (applyOnOk && !RequireTimeSelection()) return false;
  TransformDialog d;
  MenuRef grooves = nullptr;
  bool confirmed = false;
  if (CreateTransformDialog("sequan", &d, HandleQuantizeEvent, kQuantizeHelpTopic) == noErr) {
    d.settings = settings;
    d.appliesItself = applyOnOk ? 1 : 0;
    ShowQuantizeSettings(&d, settings);
    // ShowQuantizeSettings has already set gStepNoteValueIndex, so the picture starts on the
    // record's grid note value.
    InstallNoteValuePicture(d.base.window, kQuantizeNotePicture);
    grooves = AttachGrooveMenu(d.base.window, int16_t(GetQuantizeI16(settings, kQuantizeGrooveId)));
    InstallTransformArrows(&d, kQuantizeValueArrows, StepQuantizeValue);
    InstallTransformArrows(&d, kQuantizeGridArrows, StepQuantizeGrid);
    confirmed = RunTransformDialog(&d, kQuantizeGridField);
    if (confirmed) StoreQuantizeSettings(&d, settings);
    // The settings are stored before quantizing, so the edited record is kept even when the
    // quantize itself does nothing.
    if (confirmed && applyOnOk) d.applied = RunQuantize(settings, true) ? 1 : 0;
  }
  DisposeNibDialog(&d.base);
  DisposeGrooveMenu(grooves);
  return confirmed;
}

void OpenQuantizeDialog() { RunQuantizeDialog(&gQuantizeSettings, true); }
