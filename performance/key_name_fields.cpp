/*
 * Converts between a key code and the note name in a dialog field. ShowKeyInNoteField changes two
 * globals beside the field, so a dialog takes SaveKeyFieldState before showing the field and calls
 * RestoreKeyFieldState on cancel to put them back. SetDialogItemEditable switches a classic dialog
 * item's type and its control's activation.
 */
#include "performance/key_name_fields.h"

#include "performance/scales/scale_walker.h"
#include "platform/dialogs/dialogs.h"
#include "song/conductor/conductor_map.h"
#include "song/model/key_codes.h"
#include "toolkit/dialogs/dialog_controls.h"
#include "toolkit/dialogs/nib_dialog_text.h"

void ShowKeyInNoteField(NibDialog* dialog, uint8_t key, int32_t field) {
  gConductorState.key = key;
  gScalePrefFlags |= kScalePrefIgnoreKey;
  // The minor bit is cleared only while GetKeyTonic reads the conductor key, so that it cannot
  // move the tonic; the full key is stored again at the end.
  gConductorState.key = uint8_t(key & ~kKeyMinor);
  int32_t tonic = GetKeyTonic();
  Str255 name;
  name[0] = 0;
  AppendNoteLetters(name, tonic, kSpellByKey);  // flats or sharps by the code's bit 6
  if (dialog) SetDialogFieldText(dialog, name, field);
  gConductorState.key = key;
}

void ReadKeyFromNoteField(NibDialog* dialog, uint8_t* key, int32_t field) {
  gKeySpellingFlags &= uint16_t(~kKeySpellingMinor);
  // Without a dialog the code is 0.
  uint8_t code = dialog ? GetDialogPitchSpelling(dialog->window, field) : 0;
  // The minor bit comes from the scale's current preset, not from the field.
  if (gScale.currentPreset == kMinorKeyPreset) code |= kKeyMinor;
  if (key) *key = code;
}

KeyFieldState SaveKeyFieldState() { return KeyFieldState{gConductorState.key, gScalePrefFlags}; }

void RestoreKeyFieldState(const KeyFieldState& state) {
  gConductorState.key = state.conductorKey;
  // Only the ignore-key bit is put back; the other flags keep their present values.
  gScalePrefFlags = uint8_t((gScalePrefFlags & ~kScalePrefIgnoreKey) | (state.scalePrefFlags & kScalePrefIgnoreKey));
}

void SetDialogItemEditable(int16_t n, bool fixed) {
  if (!gCurrentDialog || !GetCurrentDialogItem(n)) return;
  DialogItemType type = fixed ? DialogItemType(kStaticTextDialogItem | kItemDisableBit) : DialogItemType(kEditTextDialogItem);
  // n is page-relative, so gDialogIdBase is added to get the dialog's item index.
  SetDialogItem(gCurrentDialog, DialogItemIndex(n + gDialogIdBase), type, gDialogItemHandle, &gDialogItemRect);
  ControlRef control = GetCurrentDialogControl(n);
  if (!control) return;
  if (fixed) DeactivateItemControl(control);
  else ActivateItemControl(control);
}
