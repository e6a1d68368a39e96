// Key-name fields: a root note kept as a key code (song/model/key_codes.h) shown in a nib text
// field as a note name and read back from it, and the switch of a classic dialog's item between
// an edit-text and a fixed text. Main thread.
#pragma once

#include <cstdint>

#include "toolkit/dialogs/nib_dialog.h"

// The root of key: the note of its place on the circle of fifths (the minor bit does not move
// it), spelled with flats when bit 6 is set, else with sharps. As the scale pop-ups expect, the
// conductor state's key byte holds key afterwards and the scale no longer follows the key
// (bit 7 of gScalePrefFlags); a dialog that is cancelled puts both back (KeyFieldState).
void ShowKeyInNoteField(NibDialog* dialog, uint8_t key, int32_t field);
// The note typed in the field (a name or a number) as a key code: the note's own place,
// flats for places 8..11 or a typed flat, sharps for a typed sharp; minor when the scale's
// current preset is the key-following minor scale.
void ReadKeyFromNoteField(NibDialog* dialog, uint8_t* key, int32_t field);

// What ShowKeyInNoteField changes beside the field, kept by a dialog to restore it.
struct KeyFieldState {
  uint8_t conductorKey;
  uint8_t scalePrefFlags;
};
KeyFieldState SaveKeyFieldState();
void RestoreKeyFieldState(const KeyFieldState& state);

// Item n (page-relative) of the current classic dialog becomes a disabled static text when
// fixed, an edit-text item otherwise; its handle and rectangle stay. A fixed item's control is
// deactivated, so that it takes no typing.
void SetDialogItemEditable(int16_t n, bool fixed);
