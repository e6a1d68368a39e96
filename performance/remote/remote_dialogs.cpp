/*
 * Runs the modal dialogs that edit one assignment record: its ranges with their flags, its
 * parameter number, its display field and its stored system-exclusive message. Each dialog fills
 * its fields from the record and, on OK, writes the record only inside WithRemoteListsHeld; when
 * the lists stay busy nothing is stored. Only after a store, and outside the held section,
 * MarkRemoteListChanged runs, which for the song list also writes the song's slot and marks the
 * song modified. The range and message editors translate between what the user sees (track numbers
 * from 1, hex text with VV and SS marks) and what the record keeps.
 */
#include "performance/remote/remote_dialogs.h"

#include <algorithm>
#include <string>
#include <vector>

#include "base/error_report.h"
#include "editing/sysex_text.h"
#include "performance/remote/remote_assignments.h"
#include "performance/remote/remote_window.h"
#include "toolkit/dialogs/dialog_controls.h"
#include "toolkit/dialogs/dialog_toolkit.h"
#include "platform/controls/controls.h"
#include "platform/events/carbon_events.h"
#include "platform/memory/byte_order.h"
#include "toolkit/dialogs/dialog_state.h"
#include "toolkit/dialogs/nib_dialog.h"
#include "toolkit/dialogs/nib_dialog_arrows.h"
#include "toolkit/dialogs/nib_dialog_events.h"
#include "toolkit/dialogs/nib_dialog_text.h"
#include "toolkit/dialogs/nib_dialog_views.h"

namespace {

constexpr int16_t kNoHelp = 0;
enum : int32_t {
  // Item numbers of the range dialog; the field dialog uses 3..6 and the parameter dialog 3 for
  // its fields.
  kInLowField = 3, kInHighField = 4, kOutLowField = 5, kOutHighField = 6, kArrows = 7,
  kAbsoluteBox = 8, kAbsoluteNote = 9, kPassBox = 13, kRelativeBox = 14, kToggleBox = 15,
};
enum : int32_t { kColumnField = 3, kLineField = 4, kWidthField = 5, kShownField = 6 };
constexpr int32_t kNumberField = 3;
// A one-entry id list in the form EnableDialogViews takes.
constexpr uint8_t kAbsoluteNoteId[] = {kAbsoluteNote};

// The highest output: 48 tracks for track selection, 16 pages, else 127.
int32_t OutputLimit(uint16_t action) { return action == 33 || action == 42 ? 48 : action == 66 ? 16 : 127; }

void ShowAbsoluteNote(WindowRef w) {
  // The note is enabled only while the absolute box is checked.
  EnableDialogViews(w, kAbsoluteNoteId, 1, GetDialogViewValue(w, kAbsoluteBox) != 0);
}

// Both dialogs: fields 3..6 take the focus; the range dialog's absolute box shows its note.
OSStatus HandleRemoteDialogEvent(EventHandlerCallRef callRef, EventRef event, void* data) {
  auto* d = static_cast<NibDialog*>(data);
  OSStatus result = HandleNibDialogEvent(callRef, event, d, 1);
  // paramErr from the shared handler is passed on as not handled.
  if (result == paramErr) return eventNotHandledErr;
  // Handled events and anything but commands go back as they are; only unhandled commands are
  // looked at.
  if (result != eventNotHandledErr || GetEventClass(event) != kEventClassCommand) return result;
  UInt32 command = d->command.commandID;
  // Commands 3..6 carry the item numbers of the four fields, so a click moves the focus to that
  // field.
  if (command >= UInt32(kInLowField) && command <= UInt32(kOutHighField)) {
    gDialogFocusItem = command;
    return noErr;
  }
  if (command == UInt32(kAbsoluteBox)) {
    ShowAbsoluteNote(d->window);
    return noErr;
  }
  return eventNotHandledErr;
}

void AttachArrows(NibDialog* d) {
  ControlRef arrows = nullptr;
  if (FindDialogView(d->window, kArrows, &arrows) != noErr) return;
  // The arrows step the focused field; the control's reference is the dialog so the action can
  // find it.
  SetDialogControlAction(d, arrows, StepDialogArrowField);
  SetControlReference(arrows, SRefCon(d));
}

}  // namespace

void StoreRemoteRange(uint8_t* r, const RemoteRangeChoice& c) {
  // Written first because GetRemoteInputLimits and IsIncrementalRemoteAction read the relative
  // flag.
  r[kRemoteFlags] = uint8_t((r[kRemoteFlags] & ~kRemoteRelative) | (c.relative ? kRemoteRelative : 0));
  int32_t low = 0, high = 0;
  GetRemoteInputLimits(r, &low, &high);
  // A relative record typed -100..100 is kept as -64..63.
  WriteI32BE(r + kRemoteInLow, std::clamp(c.inLow, low, high));
  WriteI32BE(r + kRemoteInHigh, std::clamp(c.inHigh, low, high));
  uint16_t action = GetRemoteAction(r);
  int32_t m = OutputLimit(action);
  // Track selection shows its outputs from 1 and keeps them from 0.
  int32_t shift = action == 33 ? 1 : 0;
  // Incremental outputs may be negative: action 42 is held to -48..48, and the absolute flag is
  // left as it was.
  if (IsIncrementalRemoteAction(action, r[kRemoteFlags])) {
    WriteI32BE(r + kRemoteOutLow, std::clamp(c.outLow, -m, m));
    WriteI32BE(r + kRemoteOutHigh, std::clamp(c.outHigh, -m, m));
  } else {
    // For action 33 typed 1..48 is stored 0..47; a typed 0 is raised to 1 and stored as 0.
    WriteI32BE(r + kRemoteOutLow, std::clamp(c.outLow, shift, m) - shift);
    WriteI32BE(r + kRemoteOutHigh, std::clamp(c.outHigh, shift, m) - shift);
    r[kRemoteFlags] = uint8_t((r[kRemoteFlags] & ~kRemoteAbsolute) | (c.absolute ? kRemoteAbsolute : 0));
  }
  r[kRemoteFlags] = uint8_t((r[kRemoteFlags] & ~(kRemotePassThrough | kRemoteToggle)) |
                            (c.passThrough ? kRemotePassThrough : 0) | (c.toggle ? kRemoteToggle : 0));
  // Action 20 keeps the absolute flag only when its ranges are not 0..127 to 0..127, whatever the
  // box said.
  if (action == 20) {
    bool identity = ReadI32BE(r + kRemoteInLow) == 0 && ReadI32BE(r + kRemoteInHigh) == 127 &&
                    ReadI32BE(r + kRemoteOutLow) == 0 && ReadI32BE(r + kRemoteOutHigh) == 127;
    r[kRemoteFlags] = uint8_t((r[kRemoteFlags] & ~kRemoteAbsolute) | (identity ? 0 : kRemoteAbsolute));
  }
}

bool RunRemoteRangeDialog(uint8_t* r, int32_t list) {
  NibDialog d;
  bool stored = false;
  if (CreateNibDialog("rcrange", &d, HandleRemoteDialogEvent, kNoHelp) == noErr) {
    NewNibDialogEventUPP(&d);
    WindowRef w = d.window;
    // The shown outputs add the shift that StoreRemoteRange takes off.
    int32_t shift = GetRemoteAction(r) == 33 ? 1 : 0;
    SetDialogFieldNumber(&d, ReadI32BE(r + kRemoteInLow), kInLowField);
    SetDialogFieldNumber(&d, ReadI32BE(r + kRemoteInHigh), kInHighField);
    SetDialogFieldNumber(&d, ReadI32BE(r + kRemoteOutLow) + shift, kOutLowField);
    SetDialogFieldNumber(&d, ReadI32BE(r + kRemoteOutHigh) + shift, kOutHighField);
    SetDialogCheckBox(w, kAbsoluteBox, r[kRemoteFlags] & kRemoteAbsolute);
    SetDialogCheckBox(w, kPassBox, r[kRemoteFlags] & kRemotePassThrough);
    SetDialogCheckBox(w, kRelativeBox, r[kRemoteFlags] & kRemoteRelative);
    SetDialogCheckBox(w, kToggleBox, r[kRemoteFlags] & kRemoteToggle);
    ShowAbsoluteNote(w);
    AttachArrows(&d);
    gDialogFocusItem = kInLowField;
    // 1 is the OK item.
    if (RunNibDialogModal(&d, kInLowField, TrackNibDialogCursor) == 1) {
      RemoteRangeChoice c{GetDialogNumber(w, kInLowField),  GetDialogNumber(w, kInHighField),
                          GetDialogNumber(w, kOutLowField), GetDialogNumber(w, kOutHighField),
                          GetDialogViewValue(w, kAbsoluteBox) != 0, GetDialogViewValue(w, kPassBox) != 0,
                          GetDialogViewValue(w, kRelativeBox) != 0, GetDialogViewValue(w, kToggleBox) != 0};
      // The dialog's values are read before the wait, so only the store runs while the counter is
      // held.
      stored = WithRemoteListsHeld([&] { StoreRemoteRange(r, c); });
    }
  }
  // Disposed whether or not creation succeeded.
  DisposeNibDialog(&d);
  // After the release, since MarkRemoteListChanged may write the song's slot and redraws the
  // window.
  if (stored) MarkRemoteListChanged(list);
  return stored;
}

bool RunRemoteParameterDialog(uint8_t* r, int32_t list) {
  RemoteParameterChoice c;
  // A record with no parameter choice opens no dialog.
  if (!GetRemoteParameterChoice(r, &c)) return false;
  NibDialog d;
  bool stored = false;
  if (CreateNibDialog("rcparam", &d, HandleRemoteDialogEvent, kNoHelp) == noErr) {
    NewNibDialogEventUPP(&d);
    SetDialogFieldNumber(&d, c.current, kNumberField);
    AttachArrows(&d);
    gDialogFocusItem = kNumberField;
    if (RunNibDialogModal(&d, kNumberField, TrackNibDialogCursor) == 1) {
      int32_t number = GetDialogNumber(d.window, kNumberField);
      stored = WithRemoteListsHeld([&] { StoreRemoteParameterChoice(r, number); });
    }
  }
  DisposeNibDialog(&d);
  if (stored) MarkRemoteListChanged(list);
  return stored;
}

bool RunRemoteFieldDialog(uint8_t* r, int32_t list) {
  NibDialog d;
  bool stored = false;
  if (CreateNibDialog("rcrect", &d, HandleRemoteDialogEvent, kNoHelp) == noErr) {
    NewNibDialogEventUPP(&d);
    WindowRef w = d.window;
    SetDialogFieldNumber(&d, r[kRemoteFieldColumn], kColumnField);
    SetDialogFieldNumber(&d, r[kRemoteFieldLine], kLineField);
    SetDialogFieldNumber(&d, r[kRemoteFieldWidth], kWidthField);
    SetDialogFieldNumber(&d, r[kRemoteFieldShown], kShownField);
    AttachArrows(&d);
    gDialogFocusItem = kColumnField;
    if (RunNibDialogModal(&d, kColumnField, TrackNibDialogCursor) == 1) {
      // Each typed number is held to 0..255 to fit its byte.
      auto byte = [&](int32_t field) { return uint8_t(std::clamp(GetDialogNumber(w, field), 0, 255)); };
      stored = WithRemoteListsHeld([&] {
        r[kRemoteFieldColumn] = byte(kColumnField);
        r[kRemoteFieldLine] = byte(kLineField);
        r[kRemoteFieldWidth] = byte(kWidthField);
        r[kRemoteFieldShown] = byte(kShownField);
      });
    }
  }
  DisposeNibDialog(&d);
  if (stored) MarkRemoteListChanged(list);
  return stored;
}

namespace {

constexpr int16_t kMessageDialogId = 586;
constexpr int16_t kMessageOk = 1, kMessageCancel = 2, kMessageSize = 3, kMessageText = 6, kMessageLines = 14;
constexpr int32_t kBadMessage = 37;

// Replaces the two hex digits of byte index (F0 = 0) in a formatted message.
void MarkByte(std::string* text, int32_t index, const char* mark) {
  // Each byte is formatted as two digits and a space, so byte 2 takes characters 6 and 7.
  size_t at = size_t(index) * 3;
  // A negative index or one beyond the text leaves it unchanged.
  if (index >= 0 && at + 2 <= text->size()) text->replace(at, 2, mark);
}

}  // namespace

std::string FormatRemoteMessage(const uint8_t* r) {
  uint32_t count = std::min<uint32_t>(ReadU32BE(r + kRemoteParameter), kRemoteMaxMessageBytes);
  // Under 2 stored bytes the editor starts from a template.
  if (count < 2) return "F0 VV F7 ";
  std::string text = FormatSysExBytes(r + kRemoteMessageBytes, count);
  // 255 means no text position; the stored position counts from 1.
  if (r[kRemoteTextPosition] != 255) MarkByte(&text, r[kRemoteTextPosition] - 1, "VV");
  int32_t check = r[kRemoteOutValue] - 1;
  // The check was stored as a position in the sent message; beyond the text it is moved back by
  // the display size. With text position 6, size 10 and check 17: 16 >= 5 + 10, so 6 is marked.
  if (check >= r[kRemoteTextPosition] - 1 + r[kRemoteOutChannel]) check -= r[kRemoteOutChannel];
  // A check position of 0 means none, so no SS is shown.
  if (r[kRemoteOutValue] > 0) MarkByte(&text, check, "SS");
  return text;
}

int32_t StoreRemoteMessage(uint8_t* r, const std::string& hex, int32_t size, int32_t lines) {
  std::vector<uint8_t> message;
  SysExPlaceholders places;
  // Text that does not parse is answered 37, which the caller reports.
  if (ParseSysExText(hex.data(), hex.size(), &message, &places) != noErr) return kBadMessage;
  // The message needs 2..24 bytes and a VV mark for the text.
  if (message.size() < 2 || message.size() > size_t(kRemoteMaxMessageBytes) || places.velocity < 0) return kBadMessage;
  WriteU32BE(r + kRemoteParameter, uint32_t(message.size()));
  // The size is stored before the check is computed, which reads it.
  r[kRemoteOutChannel] = uint8_t(std::clamp(size, 1, 63));
  r[kRemoteOutLines] = uint8_t(std::clamp(lines, 1, 63));
  // The check position counts in the message as sent, with the display's text (size
  // characters) in it.
  int32_t check = places.sum < 0 ? 0 : places.sum + 1 + (places.sum > places.velocity ? r[kRemoteOutChannel] : 0);
  // With the SS mark at 6, VV at 5 and size 10: 6 + 1 + 10 = 17, held to 255; no SS mark gives 0.
  r[kRemoteOutValue] = uint8_t(std::min(check, 255));
  r[kRemoteTextPosition] = uint8_t(places.velocity + 1);
  // The 24-byte area is zeroed first so a shorter message leaves none of the old bytes behind.
  std::fill(r + kRemoteMessageBytes, r + kRemoteMessageBytes + kRemoteMaxMessageBytes, uint8_t(0));
  std::copy(message.begin(), message.end(), r + kRemoteMessageBytes);
  return noErr;
}

bool EditRemoteMessage(uint8_t* r, int32_t list) {
  if (!OpenDialogById(kMessageDialogId)) return false;
  // Under 2 bytes counts as a new message: size 63 and 2 lines are offered.
  bool fresh = ReadU32BE(r + kRemoteParameter) < 2;
  std::string shown = FormatRemoteMessage(r);
  Str255 text;
  // The Pascal string holds at most 255 characters, so longer text is cut.
  text[0] = uint8_t(std::min<size_t>(shown.size(), 255));
  std::copy(shown.begin(), shown.begin() + text[0], text + 1);
  SetDialogItemString(text, kMessageText);
  SetDialogItemNumber(fresh || !r[kRemoteOutChannel] ? 63 : r[kRemoteOutChannel], kMessageSize);
  SetDialogItemNumber(fresh ? 2 : std::max<int32_t>(r[kRemoteOutLines], 1), kMessageLines);
  ShowCurrentDialog();
  SelectDialogItemAllText(kMessageText);
  bool stored = false;
  for (;;) {
    int16_t item = RunModalDialog();
    // Cancel or item 0 ends without storing; items other than OK keep the dialog running.
    if (item == kMessageCancel || item == 0) break;
    if (item != kMessageOk) continue;
    StringPtr typed = GetDialogItemString(kMessageText);
    std::string hex(reinterpret_cast<const char*>(typed + 1), typed[0]);
    int32_t size = GetDialogItemNumber(kMessageSize), lines = GetDialogItemNumber(kMessageLines);
    int32_t err = kBadMessage;
    // When the lists stay busy the store does not run and err stays 37, so it is reported as a bad
    // message with the record unchanged.
    WithRemoteListsHeld([&] { err = StoreRemoteMessage(r, hex, size, lines); });
    if (err == noErr) {
      stored = true;
      break;
    }
    // After an error the text is selected again and the dialog stays open.
    ReportError(err);
    SelectDialogItemAllText(kMessageText);
  }
  CloseCurrentDialog();
  if (stored) MarkRemoteListChanged(list);
  return stored;
}
