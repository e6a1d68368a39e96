/*
 * Builds and shows the refusal for an out-of-range number. CheckDialogNumberItem reads the field,
 * and on failure FormatNumberRefusal fills the pattern string with the label and numbers before
 * the field is reset and refocused.
 */
#include "toolkit/dialogs/number_refusal.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "base/error_report.h"
#include "platform/resources/resource_manager.h"
#include "toolkit/dialogs/dialog_controls.h"
#include "toolkit/dialogs/dialog_state.h"

namespace {

constexpr int16_t kRefusalTexts = 146;
constexpr int16_t kOutOfRangeText = 2;

}  // namespace

void FormatNumberRefusal(ConstStr255Param label, int32_t minimum, int32_t maximum, int32_t lastGood,
                         Str255 message) {
  std::string name(reinterpret_cast<const char*>(label + 1), label[0]);
  while (!name.empty() && (name.back() == ':' || name.back() == ' ')) name.pop_back();
  Str255 pattern;
  GetIndString(pattern, kRefusalTexts, kOutOfRangeText);
  std::string text(reinterpret_cast<const char*>(pattern + 1), pattern[0]);
  const std::string parts[4] = {name, std::to_string(minimum), std::to_string(maximum), std::to_string(lastGood)};
  for (int i = 0; i < 4; ++i) {
    std::string key = "^" + std::to_string(i);
    // Only the first occurrence of each placeholder is replaced, working from ^0 to ^3.
    if (size_t at = text.find(key); at != std::string::npos) text.replace(at, key.size(), parts[i]);
  }
  // A Pascal string holds at most 255 characters, so longer text is cut.
  size_t length = std::min<size_t>(text.size(), 255);
  message[0] = uint8_t(length);
  std::memcpy(message + 1, text.data(), length);
}

bool CheckDialogNumberItem(const DialogNumberField& field, int32_t lastGood) {
  const int32_t typed = GetDialogItemNumber(field.item);
  // Both ends are inclusive: with 20..300, both 20 and 300 pass and 301 is refused.
  if (typed >= field.minimum && typed <= field.maximum) return true;
  Str255 message;
  FormatNumberRefusal(GetDialogItemString(field.label), field.minimum, field.maximum, lastGood, message);
  ShowAlertText(message);
  SetDialogItemNumber(lastGood, field.item);
  SelectDialogItemAllText(field.item);
  gDialogFocusItem = uint32_t(field.item);
  return false;
}
