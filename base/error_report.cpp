/*
 * Builds alert texts for application messages and system result codes and puts them up. A code's
 * text is looked up first in 'SERR' 128 by exact code, then in the range tables (the 'SERR'
 * resources with negative ids); for file reports 'SERR' 129 is tried first. Positive codes read
 * the application's string list instead. Each text is built as a Pascal string cut at 255 bytes.
 * ShowAlertText then sends it to the console, a notification or the message alert, and
 * ShowTextInAlert saves and restores the drawing state around the modal call.
 */
#include "base/error_report.h"

#include <cstdio>
#include <cstring>

#include "platform/dialogs/notification.h"
#include "platform/dialogs/param_text.h"
#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "platform/resources/resource_manager.h"
#include "platform/text/pascal_strings.h"
#include "base/app_state.h"
#include "base/app_strings.h"
#include "base/error_report_hooks.h"
#include "base/error_report_setup.h"

int16_t gInsufficientMemoryShown = 0;
int32_t gAlertsHeld = 0;
ErrorReportHooks gErrorReportHooks;

namespace {

constexpr int16_t kNoErrorTextItem = 72;
const unsigned char kLowMemoryText[] = "\040Dangerously Low Memory condition";
const unsigned char kInsufficientMemoryText[] = "\024 Insufficient Memory";
const unsigned char kEmpty[] = "";
const char kQuote[] = "\"";
// Indexed by file action 1 through 5; each text begins with the quote that closes the file name.
const char* const kFileActionTexts[] = {"", "\" could not be opened. ", "\" could not be saved. ",
                                        "\" could not be read. ", "\" could not be imported. ",
                                        "\" could not be played. "};
const char kUnknownErrorText[] = "An unexpected error occurred.";

// Static because the Notification Manager keeps the record and its string pointer after NMInstall
// returns.
NMRec gNotification;
Str255 gNotificationText;
// The message alert up now was put up over windows the program could draw.
bool gAlertDrawsWindowsBehind = false;

// Drops whatever would pass 255 bytes: with a length of 250 and n of 10, only 5 bytes are copied.
void AppendBytes(StringPtr buffer, const unsigned char* bytes, size_t n) {
  size_t room = 255 - buffer[0];
  if (n > room) n = room;
  std::memcpy(buffer + 1 + buffer[0], bytes, n);
  buffer[0] = static_cast<unsigned char>(buffer[0] + n);
}

// Looks the code up in the exact-code table 'SERR' 128; every offset is checked against
// the resource's size, and a text runs at most to the end of the resource.
bool AppendExactText(Handle table, int32_t code, StringPtr buffer) {
  const uint8_t* p = reinterpret_cast<const uint8_t*>(*table);
  int32_t size = GetHandleSize(table);
  if (!p || size < 4) return false;
  int32_t count = ReadI16BE(p);
  // Layout: a big-endian count, then from byte 4 one four-byte entry per code (the code, then the
  // offset of a zero-terminated text); the loop stops at any entry that would run past the end.
  for (int32_t k = 0; k < count && 8 + 4 * k <= size; ++k) {
    if (ReadI16BE(p + 4 + 4 * k) != code) continue;
    int32_t offset = ReadI16BE(p + 6 + 4 * k);
    if (offset < 0 || offset >= size) return false;
    const void* end = std::memchr(p + offset, 0, size_t(size - offset));
    size_t length = end ? size_t(static_cast<const uint8_t*>(end) - (p + offset)) : size_t(size - offset);
    AppendBytes(buffer, p + offset, length);
    return true;
  }
  return false;
}

// A range table with a negative id covers codes id .. id + count - 1 with packed strings.
bool AppendRangeText(Handle table, int16_t id, int32_t code, StringPtr buffer) {
  const uint8_t* p = reinterpret_cast<const uint8_t*>(*table);
  int32_t size = GetHandleSize(table);
  if (!p || size < 2 || id >= 0) return false;
  int32_t count = ReadI16BE(p);
  // For example, id -50 with count 3 covers -50 through -48, so code -49 skips one packed Pascal
  // string from byte 2.
  if (code < id || code > id + count - 1) return false;
  int32_t offset = 2;
  for (int32_t k = 0; k < code - id; ++k) {
    if (offset >= size) return false;
    offset += 1 + p[offset];
  }
  // The length byte and all of its text must lie inside the resource.
  if (offset >= size || offset + 1 + p[offset] > size) return false;
  AppendBytes(buffer, p + offset + 1, p[offset]);
  return true;
}

// Walks every 'SERR' resource by index; only negative ids are range tables, and the first one that
// covers code wins.
bool AppendFromRangeTables(int32_t code, StringPtr buffer) {
  const ResType kSERR = FourCC("SERR");
  int16_t n = CountResources(kSERR);
  for (int16_t i = 1; i <= n; ++i) {
    Handle table = GetIndResource(kSERR, i);
    if (!table) continue;
    int16_t id = 0;
    ResType type = 0;
    Str255 name;
    GetResInfo(table, &id, &type, name);
    if (id < 0 && AppendRangeText(table, id, code, buffer)) return true;
  }
  return false;
}

// The message alert through the dialog toolkit; not installed, the text goes to the console
// and the answer is 1 (OK).
int16_t ShowMessageAlert(ConstStr255Param text) {
  // The hook reads the text from the ParamText strings set by ShowTextInAlert, so text itself is
  // used only on the console path.
  if (gErrorReportHooks.showCautionAlert) return gErrorReportHooks.showCautionAlert(kMessageAlertId);
  std::fprintf(stderr, "Alert %d: %.*s\n", kMessageAlertId, int(text[0]),
               reinterpret_cast<const char*>(text + 1));
  return 1;
}

void AppendText(StringPtr buffer, const char* text) {
  AppendBytes(buffer, reinterpret_cast<const unsigned char*>(text), std::strlen(text));
}

// For a code no table has a text for: the general text, never a bare number.
void AppendUnknownErrorText(StringPtr buffer) {
  Str255 general;
  GetIndString(general, kGeneralStrList, kNoErrorTextItem);
  if (general[0] == 0) return AppendText(buffer, kUnknownErrorText);
  AppendBytes(buffer, general + 1, general[0]);
}

// The text a file's reader means by a system code ('SERR' 129): a code that says something
// else elsewhere (-208, a plug-in's settings) says what is wrong with the file.
bool AppendFileCodeText(int32_t code, StringPtr buffer) {
  Handle table = GetResource(FourCC("SERR"), kFileErrorTextTableId);
  return table && AppendExactText(table, code, buffer);
}

// The text of a code alone: the application's message, or the system text and the code; about
// a file, the file's own text of the code comes first.
void AppendCodeText(int32_t code, StringPtr buffer, bool aboutFile) {
  Str255 text;
  text[0] = 0;
  // A positive code reads item code + 1 of the message list. Otherwise the file table is tried
  // when aboutFile is set, or else the table text without the number prefix (flags 1).
  if (code >= 1) {
    GetIndString(text, kAppMessagesStrList, int16_t(code + 1));
  } else if (!aboutFile || !AppendFileCodeText(code, text)) {
    FormatErrorText(code, text, 1);
  }
  // No text was found: the general text goes in, and the empty text appended next adds nothing.
  if (text[0] == 0) AppendUnknownErrorText(buffer);
  AppendBytes(buffer, text + 1, text[0]);
  // Only codes below 1 get their number in parentheses, as in "text (-43)".
  if (code >= 1) return;
  Str255 number;
  NumToString(code, number);
  AppendText(buffer, " (");
  AppendBytes(buffer, number + 1, number[0]);
  AppendText(buffer, ")");
}

// Codes that never put up an alert and are returned unchanged.
bool IsSilentCode(int32_t code) {
  return code == noErr || code == userCanceledErr || code == -2019 || code == -9874;
}

}  // namespace

int32_t ReportError(int32_t code) {
  if (code >= 1) return ReportAppErrorText(code);
  if (IsSilentCode(code)) return code;  // success and cancels are never an alert
  if (code == memFullErr) return AlertInsufficientMemory(memFullErr);
  Str255 text;
  FormatErrorText(code, text, 0);
  Str255 alone;
  // The alert shows the number, a carriage return and the table text; when flags 1 yields nothing,
  // no table knows the code and the general text is added.
  if (FormatErrorText(code, alone, 1)[0] == 0) AppendUnknownErrorText(text);
  return ShowAlertText(text);
}

StringPtr FormatErrorText(int32_t code, StringPtr buffer, int32_t flags) {
  buffer[0] = 0;
  // Unless bit 0 of flags is set, the number and byte 13 come first: -43 gives "-43" and then a
  // carriage return.
  if (!(flags & 1)) {
    Str255 number;
    NumToString(code, number);
    AppendBytes(buffer, number + 1, number[0]);
    const unsigned char cr = 13;
    AppendBytes(buffer, &cr, 1);
  }
  Handle exact = GetResource(FourCC("SERR"), kErrorTextTableId);
  // With no 'SERR' 128 at all, the general list's text stands in, whatever the code.
  if (!exact) {
    Str255 fallback;
    GetIndString(fallback, kGeneralStrList, kNoErrorTextItem);
    AppendBytes(buffer, fallback + 1, fallback[0]);
    return buffer;
  }
  // Range tables are tried only when the exact table has no entry for code.
  if (!AppendExactText(exact, code, buffer)) AppendFromRangeTables(code, buffer);
  return buffer;
}

StringPtr FormatFileErrorText(int32_t code, ConstStr255Param fileName, int16_t action,
                              StringPtr buffer) {
  buffer[0] = 0;
  // An action outside 1 through 5 counts as open, which keeps the table index valid.
  if (action < kFileActionOpen || action > kFileActionPlay) action = kFileActionOpen;
  AppendText(buffer, kQuote);
  AppendBytes(buffer, fileName + 1, fileName[0]);
  AppendText(buffer, kFileActionTexts[action]);
  // The result reads: quote, file name, the action text, then the code's text.
  AppendCodeText(code, buffer, true);
  return buffer;
}

int32_t ReportFileError(int32_t code, ConstStr255Param fileName, int16_t action) {
  if (IsSilentCode(code)) return code;
  Str255 text;
  return ShowAlertText(FormatFileErrorText(code, fileName, action, text));
}

int32_t ReportFileNote(int32_t messageCode, ConstStr255Param fileName, int32_t count) {
  Str255 text;
  text[0] = 0;
  AppendText(text, kQuote);
  AppendBytes(text, fileName + 1, fileName[0]);
  AppendText(text, "\": ");
  AppendCodeText(messageCode, text, true);
  // A negative count leaves the number off.
  if (count >= 0) {
    Str255 number;
    NumToString(count, number);
    AppendText(text, " ");
    AppendBytes(text, number + 1, number[0]);
  }
  return ShowAlertText(text);
}

int32_t ReportAppErrorText(int32_t code) {
  // The text is built in the shared string buffer, which ShowAlertText then shows.
  gStringBuffer[0] = 0;
  AppendIndString(kAppMessagesStrList, int16_t(code));
  return ShowAlertText(gStringBuffer);
}

int32_t ShowAlertText(ConstStr255Param text) {
  // A null or empty text is replaced by the low-memory text, so the alert is never blank.
  if (!text || text[0] == 0) text = kLowMemoryText;
  // Held alerts and background alerts both return 0, meaning no item was hit.
  if (gAlertsHeld) {
    std::fprintf(stderr, "Alert held: %.*s\n", int(text[0]), reinterpret_cast<const char*>(text + 1));
    return 0;
  }
  if (IsAppInBackground()) {
    PostNotificationText(text);
    return 0;
  }
  return ShowTextInAlert(text);
}

int32_t ShowTextInAlert(ConstStr255Param text) {
  ParamText(text, kEmpty, kEmpty, kEmpty);
  // Only the drawing-suppressed bit is kept here, so that exactly that bit is restored after the
  // alert.
  uint16_t saved = gAppState[1] & kAppWord1DrawingSuppressed;
  // The windows are drawn first where they wait for it, and again where the alert uncovers
  // them while it is up (the program's own drawing is held meanwhile).
  if (!saved && gErrorReportHooks.drawWaitingWindows) gErrorReportHooks.drawWaitingWindows();
  // During a report made through ReportErrorWithSetupFlag the program may still draw while the
  // alert is up; any other report suppresses drawing.
  if (gAppState[4] & kAppWord4SetupReport)
    gAppState[1] &= uint16_t(~kAppWord1DrawingSuppressed);
  else
    gAppState[1] |= kAppWord1DrawingSuppressed;
  // Saved and restored, so an alert shown from inside another alert's drawing gives the outer
  // alert back its state.
  const bool servedBefore = gAlertDrawsWindowsBehind;
  gAlertDrawsWindowsBehind = !saved;
  int16_t item = ShowMessageAlert(text);
  gAlertDrawsWindowsBehind = servedBefore;
  // Restores only the suppressed bit and leaves the rest of word 1 as it is now.
  gAppState[1] = uint16_t((gAppState[1] & ~kAppWord1DrawingSuppressed) | saved);
  return item;
}

bool DrawWindowsBehindAlert() {
  if (!gAlertDrawsWindowsBehind || !gErrorReportHooks.drawWaitingWindows) return false;
  // The bit is cleared only for the hook's drawing, and its earlier value is OR-ed back
  // afterwards.
  const uint16_t suppressed = gAppState[1] & kAppWord1DrawingSuppressed;
  gAppState[1] &= uint16_t(~kAppWord1DrawingSuppressed);
  gErrorReportHooks.drawWaitingWindows();
  gAppState[1] |= suppressed;
  return true;
}

void PostNotificationText(ConstStr255Param text) {
  // Any earlier notification is removed first, so at most one from this record is pending at a
  // time.
  NMRemove(&gNotification);
  if (!text) return;
  gNotification = NMRec();
  // The text is copied because the record keeps only a pointer to it; an empty text installs a
  // notification with no string.
  std::memcpy(gNotificationText, text, size_t(text[0]) + 1);
  gNotification.qType = nmType;
  gNotification.nmMark = 1;
  gNotification.nmStr = text[0] ? gNotificationText : nullptr;
  NMInstall(&gNotification);
}

int32_t AlertWithNumber(int32_t n, ConstStr255Param text) {
  // The result is the text, four blanks, then the number: for memFullErr, "    -108" is appended.
  static const unsigned char kSeparator[] = "\004    ";
  Str255 number;
  NumToString(n, number);
  gStringBuffer[0] = 0;
  AppendBytes(gStringBuffer, text + 1, text[0]);
  AppendBytes(gStringBuffer, kSeparator + 1, kSeparator[0]);
  AppendBytes(gStringBuffer, number + 1, number[0]);
  return ShowAlertText(gStringBuffer);
}

int32_t AlertInsufficientMemory(int32_t n) {
  // Sets the flag that makes IsStreamOk stop long file operations.
  gInsufficientMemoryShown = 1;
  return AlertWithNumber(n, kInsufficientMemoryText);
}

void ReportPendingMemoryAlert() {
  if (!gInsufficientMemoryShown) return;
  // Shows the alert again with the flag's value, 1, as the number, then clears the flag.
  AlertInsufficientMemory(gInsufficientMemoryShown);
  gInsufficientMemoryShown = 0;
}

int32_t ReportErrorWithSetupFlag(int32_t code) {
  // The flag is set only for this report, so that ShowTextInAlert leaves drawing allowed.
  gAppState[4] |= kAppWord4SetupReport;
  int32_t result = ReportError(code);
  gAppState[4] &= uint16_t(~kAppWord4SetupReport);
  // After code 110 the new-track defaults are also reset from the audio set-up's output record.
  if (code == 110) ApplyAudioSetupOutputToNewTracks();
  return result;
}
