// A typed value outside its field's range is refused, never held to the range in silence: one
// alert says the value is out of range (error text 27) and which range the field takes, the
// field is selected and made the focus, and the caller keeps its dialog open with nothing
// changed. gDialogInputValid (nib_dialog.h) chains the checks of one confirm: the caller sets
// it before the first check, the first refusal clears it and the later checks read nothing.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/memory/mac_types.h"

constexpr int32_t kValueOutOfRangeText = 27;

// The alert: error text 27, a blank and range (a sentence such as "Enter a whole number from
// 0 to 60.").
void ShowFieldRangeAlert(const char* range);
// Item n of the current classic dialog refused: the alert, gDialogInputValid cleared, the
// item's text selected and made the focus item.
void RefuseDialogItem(int16_t n, const char* range);
// "Enter a whole number from min to max." into out.
void FormatWholeNumberRange(int32_t min, int32_t max, char* out, size_t size);

// The items of the current classic dialog (page-relative numbers). While gDialogInputValid is
// set: a text that begins with a number within min..max goes to *out; anything else (out of
// range, or no number at all) is refused as above, the item's text selected. Answers
// gDialogInputValid.
uint8_t GetDialogItemNumberInRange(int16_t n, int32_t min, int32_t max, int32_t* out);
// The same for a number with one decimal (read as tenths, see ParseTenths); min and max in
// tenths, named in the alert with their point ("from 12.0 to 450.0").
uint8_t GetDialogItemTenthsInRange(int16_t n, int32_t min, int32_t max, int32_t* out);
