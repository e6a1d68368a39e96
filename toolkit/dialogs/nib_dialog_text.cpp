// Texts and numbers of nib dialog fields.
#include "toolkit/dialogs/nib_dialog_text.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/resources/resource_manager.h"
#include "platform/text/pascal_strings.h"
#include "base/app_strings.h"
#include "base/error_report.h"
#include "base/position_formats.h"
#include "toolkit/dialogs/dialog_state.h"
#include "toolkit/dialogs/dialog_text.h"
#include "toolkit/dialogs/field_ranges.h"
#include "toolkit/dialogs/nib_dialog_events.h"
#include "toolkit/dialogs/nib_dialog_views.h"
#include "toolkit/dialogs/note_names.h"
#include "song/model/key_codes.h"

namespace {

void HookField(NibDialog* dialog, ControlRef control, int32_t id) {
  // Does nothing before NewNibDialogEventUPP has run, for id 0, or when the field is already
  // hooked, so setting a field's text again and again hooks it only once.
  if (!dialog->fieldHandlerUPP || id == 0 || IsDialogFieldHooked(dialog, id)) return;
  if (dialog->fieldCount >= kMaxHookedFields) return;  // the table is full: left unhooked
  // Slots are filled in order. A slot is claimed only after its handler installs, so a failed
  // install leaves the slot free for the next field.
  int slot = dialog->fieldCount;
  if (InstallDialogFieldHandler(control, dialog->fieldHandlerUPP, slot, dialog) != noErr) return;
  dialog->fieldIds[slot] = int16_t(id);
  dialog->fieldCount = uint8_t(slot + 1);
  if (dialog->keyFilterUPP) {
    // The control's reference is set to the dialog record, alongside the shared key filter
    // attached next, so the filter can reach the record.
    SetControlReference(control, SRefCon(dialog));
    ControlKeyFilterUPP filter = dialog->keyFilterUPP;
    SetControlData(control, kControlEntireControl, kControlEditTextKeyFilterTag, sizeof filter,
                   &filter);
  }
}

void SetDialogCText(WindowRef window, const char* text, int32_t id) {
  Str255 p;
  CopyCStringToPascal(text, p);
  SetDialogText(window, p, id);
}

void SetFieldCText(NibDialog* dialog, const char* text, int32_t id) {
  Str255 p;
  CopyCStringToPascal(text, p);
  SetDialogFieldText(dialog, p, id);
}

// A C copy of the field's text; false when it cannot be read.
bool ReadFieldCText(WindowRef window, int32_t id, char* out) {
  if (GetDialogText(window, id) != noErr) return false;
  // After a successful GetDialogText, gStringBuffer holds the field's text.
  CopyPascalStringToC(gStringBuffer, out);
  return true;
}

}  // namespace

ControlRef SetDialogText(WindowRef window, ConstStr255Param text, int32_t id) {
  ControlRef control = nullptr;
  if (FindDialogView(window, id, &control) != noErr) return nullptr;
  // A null text only looks up the control and leaves its text alone.
  if (!text) return control;
  // The Mac Roman text becomes a CFString for the control, and this reference is released once it
  // is set.
  CFStringRef string = CFStringCreateWithPascalString(nullptr, text, kCFStringEncodingMacRoman);
  SetControlData(control, kControlEntireControl, kControlEditTextCFStringTag, sizeof string,
                 &string);
  CFRelease(string);
  return control;
}

ControlRef SetDialogFieldText(NibDialog* dialog, ConstStr255Param text, int32_t id) {
  ControlRef control = SetDialogText(dialog->window, text, id);
  // Only a control that was found gets hooked.
  if (control) HookField(dialog, control, id);
  return control;
}

bool IsDialogFieldHooked(const NibDialog* dialog, int32_t id) {
  for (int i = 0; i < dialog->fieldCount && i < kMaxHookedFields; ++i)
    if (dialog->fieldIds[i] == id) return true;
  return false;
}

OSStatus CopyControlTextToBuffer(ControlRef control) {
  // Emptied first, so every failure leaves an empty text rather than the text of an earlier read.
  gStringBuffer[0] = 0;
  CFStringRef string = nullptr;
  OSStatus err = GetControlData(control, kControlEntireControl, kControlEditTextCFStringTag,
                                sizeof string, &string, nullptr);
  if (err != noErr) return err;
  if (!string) return paramErr;
  // The buffer's size caps the copy at 255 characters.
  CFStringGetPascalString(string, gStringBuffer, sizeof(Str255), kCFStringEncodingMacRoman);
  // The string from GetControlData is released here once it is copied.
  CFRelease(string);
  return noErr;
}

OSStatus GetDialogText(WindowRef window, int32_t id) {
  gStringBuffer[0] = 0;
  ControlRef control = nullptr;
  OSStatus err = FindDialogView(window, id, &control);
  if (err == noErr) err = CopyControlTextToBuffer(control);
  // Every failure is reported, including a field id that has no view.
  if (err != noErr) ReportError(err);
  return err;
}

int32_t GetDialogNumber(WindowRef window, int32_t id) {
  if (GetDialogText(window, id) != noErr) return 0;
  return ParseLeadingNumber(gStringBuffer);
}

int64_t GetDialogNumber64(WindowRef window, int32_t id) {
  char text[256];
  if (!ReadFieldCText(window, id, text)) return 0;
  // errno is cleared so an earlier overflow is not taken for this one. For example, "12x" gives
  // 12, "abc" gives 0 because end equals text, and "99999999999999999999" overflows and gives 0.
  errno = 0;
  char* end = nullptr;
  long long n = std::strtoll(text, &end, 10);
  if (end == text || errno != 0) return 0;
  return int64_t(n);
}

int32_t GetDialogTextValue(WindowRef window, int32_t id) {
  if (GetDialogText(window, id) != noErr) return 0;
  return ParseTenths(gStringBuffer);
}

double GetDialogDouble(WindowRef window, int32_t id) {
  if (GetDialogText(window, id) != noErr) return 0;
  return ParseFloatText(gStringBuffer);
}

int32_t GetDialogNoteValue(WindowRef window, int32_t id) {
  // A field that cannot be read gives the same kNoNote as text that is neither a note name nor a
  // number.
  if (GetDialogText(window, id) != noErr) return kNoNote;
  return ParseNoteOrNumber(gStringBuffer, nullptr);
}

uint8_t GetDialogPitchSpelling(WindowRef window, int32_t id) {
  // Reset before the read, so a value left over from an earlier read does not carry over.
  gTypedAccidental = 0;
  int32_t note = GetDialogNoteValue(window, id);
  // A negative result is spelled as pitch class 0; otherwise note % 12 is used, so 61 gives 1.
  return SpellPitchClass(note < 0 ? 0 : note % 12);
}

void SetDialogNumber(WindowRef window, int32_t n, int32_t id) {
  Str255 text;
  NumToString(n, text);
  SetDialogText(window, text, id);
}

void SetDialogFieldNumber(NibDialog* dialog, int32_t n, int32_t id) {
  Str255 text;
  NumToString(n, text);
  SetDialogFieldText(dialog, text, id);
}

void SetDialogNumber64(WindowRef window, int64_t n, int32_t id) {
  char text[48];
  // %lld covers the whole int64 range, and 48 bytes are enough for any such number.
  std::snprintf(text, sizeof text, "%lld", static_cast<long long>(n));
  SetDialogCText(window, text, id);
}

void SetDialogFieldNumber64(NibDialog* dialog, int64_t n, int32_t id) {
  char text[64];
  std::snprintf(text, sizeof text, "%lld", static_cast<long long>(n));
  SetFieldCText(dialog, text, id);
}

void SetDialogDouble(NibDialog* dialog, int32_t id, bool trim, double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.6f", value);
  // For example, 2.5 prints as "2.500000" and trims to "2.5", and 3.0 trims to "3." and then to
  // "3". Text without a point, such as inf, is left as it is.
  if (trim && std::strchr(text, '.')) {
    size_t n = std::strlen(text);
    while (n > 0 && text[n - 1] == '0') text[--n] = 0;
    if (n > 0 && text[n - 1] == '.') text[--n] = 0;
  }
  SetFieldCText(dialog, text, id);
}

void SetDialogTimeText(NibDialog* dialog, int32_t value, int32_t id) {
  Str255 text;
  AppendDotToNumber(text, value);
  SetDialogFieldText(dialog, text, id);
}

void SetDialogNoteName(NibDialog* dialog, int32_t note, int32_t id) {
  Str255 name;
  MakeNoteName(name, note, kSpellByKey);
  SetDialogFieldText(dialog, name, id);
}

namespace {

// The alert with the range the field takes (range, a sentence), the confirm refused, the
// field selected and made the focus item.
void RefuseDialogField(WindowRef window, int32_t id, const char* range) {
  ShowFieldRangeAlert(range);
  // Once this is clear, later range checks in the same confirm return 0 without another alert.
  gDialogInputValid = 0;
  SelectDialogField(window, id);
  // The focus item follows the selected field, so the next move away from it counts as a focus
  // change.
  gDialogFocusItem = uint32_t(id);
}

void RefuseNumberField(WindowRef window, int32_t id, int32_t min, int32_t max) {
  char range[96];
  FormatWholeNumberRange(min, max, range, sizeof range);
  RefuseDialogField(window, id, range);
}

}  // namespace

uint8_t GetDialogNumberInRange(WindowRef window, int32_t min, int32_t max, int32_t* out,
                               int32_t id) {
  // When an earlier field was already refused, this returns 0 without reading.
  if (!gDialogInputValid) return 0;
  gStringBuffer[0] = 0;
  int32_t value = GetDialogNumber(window, id);
  // The text must begin with a number and the value must lie in min..max, both ends included. With
  // 1..16, for example, 16 passes and 17 is refused.
  if (BeginsWithNumber(gStringBuffer, false) && value >= min && value <= max) {
    *out = value;
    // This is nonzero here, since it was checked on entry.
    return gDialogInputValid;
  }
  RefuseNumberField(window, id, min, max);
  return 0;
}

uint8_t GetDialogNoteInRange(WindowRef window, int32_t* out, int32_t id) {
  if (!gDialogInputValid) return 0;
  int32_t note = GetDialogNoteValue(window, id);
  // Both ends are included; any value outside 0..127 is refused.
  if (note >= 0 && note <= 127) {
    *out = note;
    return gDialogInputValid;
  }
  RefuseDialogField(window, id, "Enter a note name or a number from 0 to 127.");
  return 0;
}

uint8_t GetDialogDoubleInRange(WindowRef window, double min, double max, double* out, int32_t id) {
  if (!gDialogInputValid) return 0;
  double value = GetDialogDouble(window, id);
  // A NaN fails both comparisons and so is refused. With 0.5..4, for example, 4.0 passes and 4.1
  // is refused.
  if (value >= min && value <= max) {
    *out = value;
    return gDialogInputValid;
  }
  char range[96];
  // %g keeps the bounds short, showing 0.5 and 4 rather than 0.500000 and 4.000000.
  std::snprintf(range, sizeof range, "Enter a number from %g to %g.", min, max);
  RefuseDialogField(window, id, range);
  return 0;
}
