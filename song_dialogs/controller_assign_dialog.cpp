/*
 * Edits how an instrument record sends one value, volume or pan: either as a control change of a
 * typed controller, or through a system-exclusive template typed as hex. RunAssignDialog reads the
 * record's template handle and flag bit. WriteFields then fills the prompt, radios, controller,
 * value range and the template's text from TemplateText. HandleAssignDialogEvent keeps the radios
 * exclusive and records the focused field. On OK, ApplyAssignment stores the controller, and then
 * either StoreTemplate parses the text into a new template through NewValueTemplate or the flag
 * bit is cleared. ReplaceTemplate frees whichever handle the record held before.
 */
#include "song_dialogs/controller_assign_dialog.h"

#include <cstring>
#include <string>
#include <vector>

#include "base/app_strings.h"
#include "base/arithmetic.h"
#include "base/error_report.h"
#include "editing/sysex_text.h"
#include "mixer/outputs/value_templates.h"
#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "platform/resources/resource_manager.h"
#include "platform/text/pascal_strings.h"
#include "song/instruments/instrument_record.h"
#include "song/model/song_context.h"
#include "toolkit/dialogs/dialog_state.h"
#include "toolkit/dialogs/nib_dialog.h"
#include "toolkit/dialogs/nib_dialog_events.h"
#include "toolkit/dialogs/nib_dialog_text.h"
#include "toolkit/dialogs/nib_dialog_views.h"

namespace {

constexpr int16_t kAssignHelpId = 509;
enum : int32_t {
  kControllerRadio = 3, kTemplateRadio = 4, kControllerField = 5, kMinimumField = 6, kMaximumField = 7,
  kMessageField = 9, kPromptText = 10,
};
constexpr int16_t kValueLabels = 138;  // STR# of the instrument window's labels
constexpr int16_t kVolumeLabel = 5, kPanLabel = 4;
// Byte k (counting from 1) therefore starts at character (k - 1) * 3 of the text.
constexpr int32_t kGroupWidth = 3;     // "XX " per byte in the hex text

// The event handler receives this struct as its data and casts it back; base must stay its only
// member for &d.base to work as the dialog.
struct AssignDialog {
  NibDialog base;
};

// A template's message as hex text, with the value, channel and checksum bytes shown as VV,
// NN and SS; empty for no template or one shorter than it says.
std::string TemplateText(Handle templ) {
  // A template needs at least its kTemplateMessage header bytes before any message byte.
  if (!templ || !*templ || GetHandleSize(templ) < kTemplateMessage) return {};
  const uint8_t* t = reinterpret_cast<const uint8_t*>(*templ);
  int32_t length = ReadU16BE(t + kTemplateLength);
  // The stored length must be positive and fit in the handle after the header.
  if (length <= 0 || length > GetHandleSize(templ) - kTemplateMessage) return {};
  std::string text = FormatSysExBytes(t + kTemplateMessage, uint32_t(length));
  const struct { int32_t offset; const char* letters; } marks[] = {
      {kTemplateValuePosition, "VV"}, {kTemplateChannelPosition, "NN"}, {kTemplateChecksumPosition, "SS"}};
  for (const auto& m : marks) {
    int32_t p = ReadI32BE(t + m.offset);
    // Positions count from 1, and 0 means no placeholder. For example, a value position of 3
    // replaces characters 6 and 7 with "VV".
    if (p >= 1 && p <= length) text.replace(size_t(p - 1) * kGroupWidth, 2, m.letters);
  }
  // This drops the last character, the space after the final byte group.
  if (!text.empty()) text.pop_back();
  return text;
}

void WriteFields(AssignDialog* d, const uint8_t* record, Handle templ, int32_t valueField, bool throughTemplate,
                 int32_t kind) {
  WindowRef w = d->base.window;
  Str255 prompt;
  // Only kAssignPan gets the pan label; every other kind gets the volume label.
  GetIndString(prompt, kValueLabels, kind == kAssignPan ? kPanLabel : kVolumeLabel);
  SetDialogText(w, prompt, kPromptText);
  SetDialogRadioGroup(w, kControllerRadio, kTemplateRadio, throughTemplate ? kTemplateRadio : kControllerRadio);
  SetDialogFieldNumber(&d->base, record[valueField], kControllerField);
  // A missing or too-short template shows the full range, 0 to 127.
  const uint8_t* t = templ && GetHandleSize(templ) >= kTemplateMessage ? reinterpret_cast<const uint8_t*>(*templ) : nullptr;
  SetDialogFieldNumber(&d->base, t ? t[kTemplateMinimum] : 0, kMinimumField);
  SetDialogFieldNumber(&d->base, t ? t[kTemplateMaximum] : 127, kMaximumField);
  Str255 text;
  std::string hex = TemplateText(templ);
  CopyCStringToPascal(hex.c_str(), text);
  SetDialogFieldText(&d->base, text, kMessageField);
}

OSStatus HandleAssignDialogEvent(EventHandlerCallRef callRef, EventRef event, void* data) {
  auto* d = static_cast<AssignDialog*>(data);
  OSStatus result = HandleNibDialogEvent(callRef, event, &d->base, 1);
  // A paramErr from the shared handler goes back as not handled.
  if (result == paramErr) return eventNotHandledErr;
  if (result != eventNotHandledErr || GetEventClass(event) != kEventClassCommand) return result;
  UInt32 command = d->base.command.commandID;
  switch (command) {
    case kControllerRadio: case kTemplateRadio:
      SetDialogRadioGroupFromRange(d->base.window, kControllerRadio, kTemplateRadio);
      return noErr;
    // A click in a text field only records it as the focus item.
    case kControllerField: case kMinimumField: case kMaximumField: case kMessageField:
      gDialogFocusItem = command;
      return noErr;
    default: return eventNotHandledErr;
  }
}

// Turns a 0-based placeholder index from the parser into a stored 1-based position, with -1
// (absent) becoming 0. For example, index 0 becomes 1.
int32_t PositionOf(int32_t index) { return index >= 0 ? index + 1 : 0; }

// A template of the message with its placeholders' positions and the value's range.
Handle NewValueTemplate(const std::vector<uint8_t>& message, const SysExPlaceholders& places, int32_t lo, int32_t hi) {
  // The cleared block leaves every header field at 0 until it is written below.
  Handle h = NewHandleClear(Size(kTemplateMessage + message.size()));
  if (!h) return Handle();
  uint8_t* t = reinterpret_cast<uint8_t*>(*h);
  WriteU16BE(t + kTemplateLength, uint16_t(message.size()));
  t[kTemplateMinimum] = uint8_t(lo);
  t[kTemplateMaximum] = uint8_t(hi);
  // The parser's velocity, note and sum placeholders become the value, channel and checksum
  // positions.
  WriteI32BE(t + kTemplateValuePosition, PositionOf(places.velocity));
  WriteI32BE(t + kTemplateChannelPosition, PositionOf(places.note));
  WriteI32BE(t + kTemplateChecksumPosition, PositionOf(places.sum));
  std::memcpy(t + kTemplateMessage, message.data(), message.size());
  return h;
}

void ReplaceTemplate(uint8_t* record, int32_t templateField, Handle templ) {
  // The record holds the template as a big-endian handle id, and 0 means none. The old block is
  // freed before the new id is written.
  Handle old(ReadU32BE(record + templateField));
  if (old) DisposeHandle(old);
  WriteU32BE(record + templateField, templ.id);
}

// The template choice: the typed message becomes the record's template; no bytes at all
// release it. False when the text is not a message (reported; nothing changed).
bool StoreTemplate(WindowRef w, uint8_t* record, int32_t templateField, uint8_t templateBit) {
  GetDialogText(w, kMessageField);
  // gStringBuffer holds the field as a Pascal string: a length byte followed by the characters.
  std::string text(reinterpret_cast<const char*>(gStringBuffer + 1), gStringBuffer[0]);
  // Empty or all-space text releases the template and clears the bit, so the value goes out as
  // control changes.
  if (text.find_first_not_of(' ') == std::string::npos) {
    ReplaceTemplate(record, templateField, Handle());
    record[kInstMixerFlags] = uint8_t(record[kInstMixerFlags] & ~templateBit);
    return true;
  }
  std::vector<uint8_t> message;
  SysExPlaceholders places;
  // On a parse error the record is left untouched and the error is reported.
  if (int32_t err = ParseSysExText(text.data(), text.size(), &message, &places); err != noErr) {
    ReportError(err);
    return false;
  }
  // Both ends of the range are clamped into 0..127.
  int32_t lo = ClampOrBeep(0, 127, GetDialogNumber(w, kMinimumField));
  int32_t hi = ClampOrBeep(0, 127, GetDialogNumber(w, kMaximumField));
  Handle templ = NewValueTemplate(message, places, lo, hi);
  if (!templ) {
    ReportError(memFullErr);
    return false;
  }
  // The record switches to the new template only after the template was built.
  ReplaceTemplate(record, templateField, templ);
  record[kInstMixerFlags] |= templateBit;
  return true;
}

void ApplyAssignment(WindowRef w, uint8_t* record, int32_t templateField, int32_t valueField, uint8_t templateBit) {
  record[valueField] = uint8_t(ClampOrBeep(0, 127, GetDialogNumber(w, kControllerField)));
  // The controller is written before the template is tried, so it is kept even when StoreTemplate
  // returns false.
  if (GetDialogViewValue(w, kTemplateRadio)) StoreTemplate(w, record, templateField, templateBit);
  else record[kInstMixerFlags] = uint8_t(record[kInstMixerFlags] & ~templateBit);
  // The song counts as modified on every OK, whatever changed.
  SetSongModified();
}

}  // namespace

int32_t RunAssignDialog(uint8_t* record, int32_t templateField, int32_t valueField, uint8_t templateBit, int32_t kind) {
  // A null record returns 0 without showing a dialog.
  if (!record) return 0;
  AssignDialog d;
  OSStatus err = CreateNibDialog("assign", &d.base, HandleAssignDialogEvent, kAssignHelpId);
  int32_t result = 0;
  if (err == noErr) {
    NewNibDialogEventUPP(&d.base);
    Handle templ(ReadU32BE(record + templateField));
    // The template radio is shown only when the bit is set and a template handle exists; a set bit
    // without a handle shows the controller choice.
    WriteFields(&d, record, templ, valueField, (record[kInstMixerFlags] & templateBit) && templ, kind);
    gDialogFocusItem = kControllerField;
    result = RunNibDialogModal(&d.base, kControllerField, TrackNibDialogCursor) == 1 ? 1 : 0;
    if (result) ApplyAssignment(d.base.window, record, templateField, valueField, templateBit);
  }
  // This runs whether or not the dialog was created.
  DisposeNibDialog(&d.base);
  return result;
}
