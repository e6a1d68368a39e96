/*
 * Checks the number typed into a classic dialog's text item against a range and refuses it when
 * outside. Each reader parses the item's text, requires that it begin with a number within
 * min..max, and otherwise builds a range sentence for RefuseDialogItem. That function shows the
 * alert, clears gDialogInputValid, selects the item's text and makes it the focus. Each reader
 * returns 0 at once while gDialogInputValid is clear, so a chain of checks stops at the first
 * refusal.
 */
#include "toolkit/dialogs/field_ranges.h"

#include <cstdio>

#include "base/app_strings.h"
#include "base/error_report.h"
#include "platform/resources/resource_manager.h"
#include "platform/text/pascal_strings.h"
#include "toolkit/dialogs/dialog_controls.h"
#include "toolkit/dialogs/dialog_state.h"
#include "toolkit/dialogs/dialog_text.h"
#include "toolkit/dialogs/nib_dialog.h"

void ShowFieldRangeAlert(const char* range) {
  Str255 text;
  // GetIndString counts from 1, so the zero-based text number 27 is fetched as string 28.
  GetIndString(text, kAppMessagesStrList, int16_t(kValueOutOfRangeText + 1));
  Str255 more;
  CopyCStringToPascal(range, more);
  // The blank goes in only when the list gave a text, so a missing string leaves just the range
  // sentence.
  if (text[0]) AppendPChar(text, ' ');
  AppendPString(text, more);
  ShowAlertText(text);
}

void RefuseDialogItem(int16_t n, const char* range) {
  ShowFieldRangeAlert(range);
  gDialogInputValid = 0;
  SelectDialogItemAllText(n);
  gDialogFocusItem = uint32_t(n);
}

void FormatWholeNumberRange(int32_t min, int32_t max, char* out, size_t size) {
  std::snprintf(out, size, "Enter a whole number from %d to %d.", int(min), int(max));
}

uint8_t GetDialogItemNumberInRange(int16_t n, int32_t min, int32_t max, int32_t* out) {
  if (!gDialogInputValid) return 0;
  const int32_t value = ParseLeadingNumber(GetDialogItemString(n));
  if (BeginsWithNumber(gStringBuffer, false) && value >= min && value <= max) {
    *out = value;
    // gDialogInputValid was checked non-zero above, so success answers non-zero.
    return gDialogInputValid;
  }
  char range[96];
  FormatWholeNumberRange(min, max, range, sizeof range);
  RefuseDialogItem(n, range);
  return 0;
}

uint8_t GetDialogItemTenthsInRange(int16_t n, int32_t min, int32_t max, int32_t* out) {
  if (!gDialogInputValid) return 0;
  const int32_t value = ParseTenths(GetDialogItemString(n));
  if (BeginsWithNumber(gStringBuffer, true) && value >= min && value <= max) {
    *out = value;
    return gDialogInputValid;
  }
  char range[96];
  // min and max are tenths split into whole and decimal digits: min 120 and max 4500 read "from
  // 12.0 to 450.0".
  std::snprintf(range, sizeof range, "Enter a number from %d.%d to %d.%d.", int(min / 10), int(min % 10),
                int(max / 10), int(max % 10));
  RefuseDialogItem(n, range);
  return 0;
}
