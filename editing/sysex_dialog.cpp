#include "editing/sysex_dialog.h"

#include <algorithm>
#include <string>

#include "editing/position_fields.h"
#include "editing/sysex_text.h"
#include "editing/transforms/event_dialog_fields.h"
#include "base/error_report.h"
#include "performance/key_name_fields.h"
#include "performance/keyboard/arp_preset_import.h"
#include "platform/controls/control_types.h"
#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "platform/system/sys_beep.h"
#include "song/conductor/conductor_map.h"
#include "song/events/data_events.h"
#include "song/events/seq_event.h"
#include "song/model/utility_track_access.h"
#include "song/model/window_redraw.h"
#include "toolkit/dialogs/dialog_arrows.h"
#include "toolkit/dialogs/dialog_controls.h"
#include "toolkit/dialogs/dialog_toolkit.h"

namespace {

constexpr int16_t kSysExDialogId = 583;
constexpr int16_t kOkItem = 1;
constexpr int16_t kCancelItem = 2;
constexpr int16_t kNameItem = 3;
constexpr int16_t kBarItem = 4;
constexpr int16_t kArrowsItem = 7;
constexpr int16_t kTextItem = 17;
constexpr int16_t kImportItem = 18;
constexpr int16_t kCountItem = 20;
constexpr uint8_t kMaxTypedName = 14;
constexpr short kNameBeep = 5;

const uint8_t* EventAt(int32_t offset) {
  Handle list = GetCurrentTrackEventList();
  if (!list || offset < 0 || offset + kLongEventSize > GetHandleSize(list)) return nullptr;
  const uint8_t* e = reinterpret_cast<const uint8_t*>(HandleData(list)) + offset;
  uint32_t length = SeqEventLengthWithin(e, uint32_t(GetHandleSize(list) - offset));
  if (length < uint32_t(kDataEventOverhead) || SeqEventKind(e) != kKindVariable) return nullptr;
  return e;
}

// The data bytes an event found by EventAt holds: its count, within its record.
uint32_t StoredDataCount(const uint8_t* event) {
  return std::min(ReadU32BE(event + kDataEventCount), GetSeqEventLength(event) - uint32_t(kDataEventOverhead));
}

// The text item's whole text (its control holds up to 32767 characters, more than a
// Pascal string).
std::string GetTextItem() {
  ControlRef control = GetCurrentDialogControl(kTextItem);
  Size size = 0;
  if (!control || GetControlDataSize(control, 0, kControlEditTextTextTag, &size) != noErr) return {};
  std::string text(size_t(std::max<Size>(size, 0)), '\0');
  if (GetControlData(control, 0, kControlEditTextTextTag, Size(text.size()), text.data(), &size) != noErr) return {};
  text.resize(size_t(std::clamp<Size>(size, 0, Size(text.size()))));
  return text;
}

void SetTextItemFromShared() {
  ControlRef control = GetCurrentDialogControl(kTextItem);
  if (!control || !gSysExText) return;
  SetControlData(control, 0, kControlEditTextTextTag, GetHandleSize(gSysExText), HandleData(gSysExText));
}

bool StoreTextItem() {
  std::string text = GetTextItem();
  if (!gSysExText) gSysExText = NewHandle(0);
  if (!gSysExText) return false;
  SetHandleSize(gSysExText, Size(text.size()));
  if (GetHandleSize(gSysExText) != Size(text.size())) return false;
  std::copy(text.begin(), text.end(), HandleData(gSysExText));
  return true;
}

void FillFields(const uint8_t* event, bool* editable) {
  SetItemsPosition(int32_t(std::min<uint32_t>(SeqEventTime(event), INT32_MAX)), kBarItem);
  Str255 name;
  name[0] = uint8_t(std::min<int32_t>(event[kDataEventName], kDataEventNameSize - 1));
  std::copy(event + kDataEventName + 1, event + kDataEventName + 1 + name[0], name + 1);
  SetDialogItemString(name, kNameItem);
  uint32_t count = 0;
  *editable = FormatSysExAsHex(event, &count) == 0;
  SetTextItemFromShared();
  SetDialogItemNumber(int32_t(std::min<uint32_t>(count, INT32_MAX - 1)) + 1, kCountItem);
  // The preset import is offered for a block of arpeggiator presets.
  if (!IsArpPresetBlock(event + kDataEventData, StoredDataCount(event)))
    HideDialogItem(gCurrentDialog, int16_t(kImportItem + gDialogIdBase));
}

// The presets of the message as its text reads now (a text that is not a message is
// reported), or of the event's own bytes when the message is too long to show as text.
void ImportPresets(int32_t offset, bool editable) {
  if (!editable) {
    const uint8_t* event = EventAt(offset);
    if (event) ImportArpPresets(event + kDataEventData, StoredDataCount(event));
    return;
  }
  std::vector<uint8_t> message;
  const std::string text = GetTextItem();
  if (ParseSysExText(text.data(), text.size(), &message) != noErr || message.size() < 2) {
    ReportError(kBadSysExTextMessage);
    SelectDialogItemAllText(kTextItem);
    return;
  }
  ImportArpPresets(message.data() + 1, message.size() - 1);
}

// A name longer than an event keeps is cut with a beep as it is typed.
void CheckNameLength() {
  StringPtr name = GetDialogItemString(kNameItem);
  if (name[0] <= kMaxTypedName) return;
  SysBeep(kNameBeep);
  name[0] = kMaxTypedName;
  SetDialogItemString(name, kNameItem);
}

// The position of the fields, each part held to its range with a beep.
uint32_t ReadPosition(uint32_t at) {
  EventMeter meter = GetEventMeter(at);
  int32_t bar = ClampFieldValue(GetDialogItemNumber(kBarItem) - 1, 0, kMaxPositionBar);
  int32_t beat = ClampFieldValue(GetDialogItemNumber(kBarItem + 1) - 1, 0, meter.beatsPerBar - 1);
  int32_t tick = ClampFieldValue(GetDialogItemNumber(kBarItem + 2), 0, meter.ticksPerBar);
  return uint32_t(std::max(BarBeatTickToTick(bar, beat, tick), 1));
}

// OK: the event written back; false (the text selected) when it was refused.
bool ApplyFields(int32_t offset, uint32_t at, bool editable) {
  uint32_t tick = ReadPosition(at);
  Str255 name;
  StringPtr typed = GetDialogItemString(kNameItem);
  std::copy(typed, typed + typed[0] + 1, name);
  if (editable && !StoreTextItem()) return false;
  if (!editable && gSysExText) {
    DisposeHandle(gSysExText);  // a message too long for text keeps its bytes
    gSysExText = Handle();
  }
  if (ApplySysExText(offset, tick, name) == noErr) return true;
  SelectDialogItemAllText(kTextItem);
  InvalidateEditorWindow();
  return false;
}

}  // namespace

bool RunSysExDialog(int32_t offset) {
  const uint8_t* event = EventAt(offset);
  if (!event) return false;
  Handle list = GetCurrentTrackEventList();
  int8_t listState = HGetState(list);
  uint32_t at = SeqEventTime(event);
  if (!OpenDialogById(kSysExDialogId)) return false;
  bool editable = false;
  FillFields(event, &editable);
  SetDialogItemEditable(kTextItem, !editable);  // a message too long for text keeps its bytes
  InstallDialogUserItem(kArrowsItem);
  ShowCurrentDialog();
  SelectDialogItemAllText(kTextItem);
  gDialogFocusItem = uint32_t(kBarItem);
  bool changed = false;
  for (;;) {
    int16_t item = RunModalDialog();
    if (item == kOkItem && (changed = ApplyFields(offset, at, editable))) break;
    if (item == kCancelItem || item == 0) break;
    if (item == kNameItem) CheckNameLength();
    if (item == kImportItem) ImportPresets(offset, editable);
    if (item >= kBarItem && item <= kBarItem + 2) gDialogFocusItem = uint32_t(item);
    StepItemsPosition(item < 0 ? kArrowsItem : item, kArrowsItem, kBarItem);  // below 0: wheel steps
  }
  CloseCurrentDialog();
  if (gSysExText) {
    DisposeHandle(gSysExText);
    gSysExText = Handle();
  }
  if (GetCurrentTrackEventList() == list) HSetState(list, listState);
  return changed;
}
