/*
 * Builds the list of output choices that the program's output pop-ups show, and keeps the current
 * choice of one in three globals. The list is never stored: each call rebuilds it from the groups
 * selected by a mask, then appends every extra choice held in a handle. A position in that list is
 * what pop-ups, labels and lookups pass between them. FillOutputPopup or a caller sets
 * gOutputChoiceMask, and later calls rebuild the list from that mask. The list can change between
 * calls if devices appear or vanish.
 */
#include "song_dialogs/output_choices.h"

#include <cstring>
#include <vector>

#include "audio/devices/audio_driver.h"
#include "platform/controls/controls.h"
#include "platform/dialogs/dialogs.h"
#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "platform/menus/menus.h"
#include "platform/system/sys_beep.h"
#include "platform/text/pascal_strings.h"
#include "plugins/devices/plugin_devices.h"
#include "plugins/rewire/rewire_host.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/ports.h"
#include "platform/quickdraw/text.h"
#include "base/app_strings.h"
#include "base/pen_numbers.h"
#include "toolkit/dialogs/dialog_controls.h"
#include "toolkit/dialogs/dialog_state.h"
#include "toolkit/drawing/scratch_rect.h"
#include "toolkit/dialogs/drawn_popups.h"
#include "toolkit/dialogs/nib_dialog_views.h"
#include "song/instruments/instrument_record.h"
#include "song/instruments/midi_port_table.h"
#include "song/instruments/output_kinds.h"
#include "song/model/songs.h"

// The mask of the last filled pop-up; GetOutputChoice, TakeOutputPopupChoice, RunOutputPopupMenu
// and DrawOutputChoiceLabel all list by it.
uint8_t gOutputChoiceMask = 0;
uint8_t gOutputChoiceKind = 0;
uint8_t gOutputChoicePort = 0;
// Null until the first AddExtraOutputChoice, and again after DisposeExtraOutputChoices.
Handle gExtraOutputChoices;

namespace {

constexpr int16_t kNoOutputText = 1;    // device-list texts
constexpr int16_t kPastEndText = 12;
// Entry layout: a 4-byte big-endian count, then 66-byte entries of a 64-byte name followed by the
// kind and port bytes.
constexpr int32_t kExtraHeader = 4;
constexpr int32_t kExtraNameSize = 64;
constexpr int32_t kExtraSize = kExtraNameSize + 2;
constexpr MenuID kOutputPopupMenuId = 31940;
constexpr uint8_t kKindDefault = 127;
constexpr int16_t kLabelTextSize = 10;  // the dialogs' small font

enum Group : uint8_t { kGroupNone, kGroupPorts, kGroupSound, kGroupQuickTime, kGroupDriver,
                       kGroupDefault, kGroupPlugin, kGroupReWire, kGroupExtra };

struct Choice {
  uint8_t kind, port;
  Group group;
  // Extras keep their entry number so their stored name can be found again; the other groups name
  // themselves from kind and port.
  int32_t extra;  // entry of the extras, -1 for the others
};

int32_t ExtraCount() {
  // A null handle, or one too small to hold the count, reads as no extras.
  if (!gExtraOutputChoices || GetHandleSize(gExtraOutputChoices) < kExtraHeader) return 0;
  return int32_t(ReadU32BE(*gExtraOutputChoices));
}

// Needs 0 <= n < ExtraCount(); the entry is not bounds-checked.
const uint8_t* ExtraEntry(int32_t n) {
  return reinterpret_cast<const uint8_t*>(*gExtraOutputChoices) + kExtraHeader + n * kExtraSize;
}

bool PortListed(int32_t port, uint8_t mask) {
  // Without the present-ports-only bit every port of the table is listed, absent ones too.
  if (!(mask & kChoicePresentPortsOnly)) return true;
  uint16_t id = 0, state = 0;
  GetPortEntry(port, &id, &state);
  return state != kPortStateAbsentValue;
}

void AddPorts(uint8_t mask, std::vector<Choice>* list) {
  for (int32_t p = 0; p < gPortCount; ++p)
    if (PortListed(p, mask)) list->push_back({kDeviceKindMidiPort, uint8_t(p), kGroupPorts, -1});
}

void AddDrivers(std::vector<Choice>* list) {
  for (AudioDriverOps* d = gOutputDevices; d; d = d->next) {
    int32_t pairs = d->CountOutputPairs ? d->CountOutputPairs() : 0;
    // Ports are stored in a byte, so a driver reporting more than 256 pairs is cut at 256.
    for (int32_t p = 0; p < pairs && p < 256; ++p) list->push_back({d->driverId, uint8_t(p), kGroupDriver, -1});
  }
}

void AddPluginDevices(std::vector<Choice>* list) {
  for (int32_t n = 0; n < gPluginDeviceCount; ++n) {
    PluginDeviceView device{GetPluginDeviceRecord(n)};
    // Null records, pending devices and ids above kMaxPluginDeviceId are left out, so the list
    // always holds fewer than gPluginDeviceCount entries when any is skipped.
    if (!device.p || device.IsPending() || device.Id() > kMaxPluginDeviceId) continue;
    list->push_back({uint8_t(kPluginDeviceKind), uint8_t(device.Id()), kGroupPlugin, -1});
  }
}

// One entry per port channel of the ReWire event device (none while ReWire is closed).
void AddReWirePorts(std::vector<Choice>* list) {
  for (int32_t n = 0; n < CountReWireChannels(); ++n) {
    int32_t port = GetReWirePortChannel(n);
    if (port >= 0 && port < 256) list->push_back({kDeviceKindReWire, uint8_t(port), kGroupReWire, -1});
  }
}

std::vector<Choice> ListChoices(uint8_t mask) {
  std::vector<Choice> list;
  if (mask & kChoiceNoOutput) list.push_back({11, 0, kGroupNone, -1});
  if (mask & kChoiceMidiPorts) AddPorts(mask, &list);
  // The sound-output globals of the old system software are never present here.
  if (mask & kChoiceQuickTime) list.push_back({5, 0, kGroupQuickTime, -1});
  if (mask & kChoiceDrivers) AddDrivers(&list);
  if (mask & kChoiceDefaultOutput) list.push_back({kKindDefault, 0, kGroupDefault, -1});
  if (mask & kChoicePlugins) AddPluginDevices(&list);
  if (mask & kChoicePlugins) AddReWirePorts(&list);
  // Extras are appended whatever the mask holds.
  for (int32_t n = 0; n < ExtraCount(); ++n) {
    const uint8_t* e = ExtraEntry(n);
    list.push_back({e[kExtraNameSize], e[kExtraNameSize + 1], kGroupExtra, n});
  }
  return list;
}

bool Matches(const Choice& c, uint8_t kind, uint8_t port) {
  if (c.kind != kind) return false;
  switch (c.group) {
    // These groups list one entry per kind with port 0, so any port of that kind matches them.
    case kGroupSound: case kGroupQuickTime: case kGroupDefault: return true;
    default: return c.port == port;
  }
}

int32_t FindIn(const std::vector<Choice>& list, uint8_t kind, uint8_t port, bool extrasOnly) {
  for (size_t i = 0; i < list.size(); ++i) {
    const Choice& c = list[i];
    // The no-output and port groups are located by FindChoice itself, not by kind/port comparison
    // here.
    if (c.group == kGroupNone || c.group == kGroupPorts) continue;
    if (extrasOnly && c.group != kGroupExtra) continue;
    // The first match in list order wins, so a duplicate pair later in the list is never found.
    if (Matches(c, kind, port)) return int32_t(i);
  }
  return -1;
}

bool IsBuiltInPortKind(uint8_t kind) {
  return kind <= 3 || (kind >= 7 && kind <= 10) || kind == 22;
}

void ChoiceName(const Choice& c, Str255 name) {
  if (c.group == kGroupNone) {
    CopyPString(LoadDeviceListString(kNoOutputText), name, 255);
  } else if (c.group == kGroupExtra) {
    // Extra names are cut to 63 characters, the space their 64-byte field leaves after the length
    // byte.
    CopyPString(ExtraEntry(c.extra), name, kExtraNameSize - 1);

  } else {
    CopyPString(BuildOutputKindName(c.kind, c.port), name, 255);
  }
}

// The name of a list's entry; past the end the list's "none" text.
void ListedChoiceName(const std::vector<Choice>& list, int32_t index, Str255 name) {
  if (index >= 0 && size_t(index) < list.size()) return ChoiceName(list[size_t(index)], name);
  CopyPString(LoadDeviceListString(kPastEndText), name, 255);
}

// The position of a pair in the list of mask, -1 when it is not there.
int32_t FindChoice(const std::vector<Choice>& list, uint8_t mask, uint8_t kind, uint8_t port) {
  // Position 0 is where the "no output" entry sits when the mask lists it; the list is not
  // searched.
  if (kind == kDeviceKindNoOutput) return 0;
  // The port group follows "no output" directly, so it starts at 1 when that entry is listed and
  // at 0 otherwise.
  int32_t groupStart = (mask & kChoiceNoOutput) ? 1 : 0;
  if (kind == kDeviceKindMidiPort || IsBuiltInPortKind(kind)) {
    if (!(mask & kChoiceMidiPorts)) return -1;
    for (size_t i = 0; i < list.size(); ++i)
      if (list[i].group == kGroupPorts && (kind != kDeviceKindMidiPort || list[i].port == port))
        return kind == kDeviceKindMidiPort ? int32_t(i) : groupStart + port;
    return -1;
  }
  // With this bit, an extra with the same pair shadows a driver, plug-in or ReWire entry that
  // would otherwise come first.
  if (mask & kChoiceExtrasFirst) {
    int32_t extra = FindIn(list, kind, port, true);
    if (extra >= 0) return extra;
  }
  return FindIn(list, kind, port, false);
}

}  // namespace

int32_t CountOutputChoices(uint8_t mask) { return int32_t(ListChoices(mask).size()); }

void GetOutputChoice(int32_t index, Str255 name, uint8_t* kind, uint8_t* port) {
  // The list is rebuilt, so the index refers to whatever entry sits there now.
  std::vector<Choice> list = ListChoices(gOutputChoiceMask);
  const bool listed = index >= 0 && size_t(index) < list.size();
  *kind = listed ? list[size_t(index)].kind : 0;
  *port = listed ? list[size_t(index)].port : 0;
  ListedChoiceName(list, index, name);
}

int32_t FindOutputChoiceIndex(uint8_t mask, uint8_t kind, uint8_t port) {
  if (kind == kDeviceKindNoOutput) return 0;  // found without listing
  return FindChoice(ListChoices(mask), mask, kind, port);
}

OSErr AddExtraOutputChoice(uint8_t kind, uint8_t port, ConstStr255Param name) {
  if (!gExtraOutputChoices) {
    // A cleared handle starts with a count of 0.
    gExtraOutputChoices = NewHandleClear(kExtraHeader);
    if (!gExtraOutputChoices) return memFullErr;
  }
  int32_t count = ExtraCount();
  Size size = kExtraHeader + Size(count + 1) * kExtraSize;
  SetHandleSize(gExtraOutputChoices, size);
  // Growth failure is detected by the size not changing; the old entries and count stay as they
  // were.
  if (GetHandleSize(gExtraOutputChoices) != size) return memFullErr;
  uint8_t* e = reinterpret_cast<uint8_t*>(*gExtraOutputChoices) + kExtraHeader + count * kExtraSize;
  // The entry is zeroed first so the name field beyond its length byte holds no stale bytes.
  std::memset(e, 0, kExtraSize);
  CopyPString(name, e, kExtraNameSize - 1);
  e[kExtraNameSize] = kind, e[kExtraNameSize + 1] = port;
  // The count is written last, after the entry is fully filled in.
  WriteU32BE(*gExtraOutputChoices, uint32_t(count + 1));
  return noErr;
}

StringPtr FindExtraOutputName(uint8_t kind, uint8_t port) {
  for (int32_t n = 0; n < ExtraCount(); ++n) {
    const uint8_t* e = ExtraEntry(n);
    if (e[kExtraNameSize] != kind || e[kExtraNameSize + 1] != port) continue;
    // The name is copied into the shared gStringBuffer, which the next call overwrites.
    CopyPString(e, gStringBuffer, 255);
    return gStringBuffer;
  }
  return nullptr;
}

void DisposeExtraOutputChoices() {
  if (gExtraOutputChoices) DisposeHandle(gExtraOutputChoices);
  // Reset to null so ExtraCount reads 0 and AddExtraOutputChoice makes a new handle.
  gExtraOutputChoices = Handle();
}

void FillOutputPopup(WindowRef window, int32_t id, uint8_t mask) {
  ControlRef popup = nullptr;
  if (FindDialogView(window, id, &popup) != noErr) return;
  MenuRef menu = GetControlPopupMenuHandle(popup);
  if (!menu) {
    Str255 title = {0};
    menu = NewMenu(kOutputPopupMenuId, title);
    if (!menu) return;
    SetControlPopupMenuHandle(popup, menu);
  }
  // Old items are removed so a refill does not append to the previous list.
  if (CountMenuItems(menu) > 0) DeleteMenuItems(menu, 1, CountMenuItems(menu));
  // Stored before listing so later take and draw calls rebuild the same list.
  gOutputChoiceMask = mask;
  std::vector<Choice> list = ListChoices(mask);
  for (const Choice& c : list) {
    Str255 name;
    ChoiceName(c, name);
    AppendMenuItemTextLiteral(menu, name);
  }
  int32_t at = FindOutputChoiceIndex(mask, gOutputChoiceKind, gOutputChoicePort);
  SetControl32BitMaximum(popup, int32_t(list.size()));
  // Menu values are 1-based. Example: current pair at position 2 gives value 3; an unlisted pair
  // gives 0.
  SetControl32BitValue(popup, at >= 0 && size_t(at) < list.size() ? at + 1 : 0);
}

void DisposeOutputPopupMenu(WindowRef window, int32_t id) {
  ControlRef popup = nullptr;
  if (FindDialogView(window, id, &popup) != noErr) return;
  MenuRef menu = GetControlPopupMenuHandle(popup);
  if (!menu) return;
  SetControlPopupMenuHandle(popup, nullptr);
  DisposeMenu(menu);
}

bool TakeOutputPopupChoice(WindowRef window, int32_t id) {
  int32_t item = GetDialogViewValue(window, id);
  // The item is 1-based; 0 or a value past the freshly rebuilt list means nothing usable is
  // chosen.
  if (item < 1 || item > CountOutputChoices(gOutputChoiceMask)) return false;
  Str255 name;
  GetOutputChoice(item - 1, name, &gOutputChoiceKind, &gOutputChoicePort);
  return true;
}

int32_t RunOutputPopupMenu(int16_t top, int16_t left) {
  std::vector<Choice> list = ListChoices(gOutputChoiceMask);
  if (list.empty()) {
    // The beep is skipped when section mode is on.
    if (!gSectionMode) SysBeep(5);
    return 0;
  }
  BeginPopUpMenu();
  for (const Choice& c : list) {
    Str255 name;
    ChoiceName(c, name);
    AddPopUpItem(name);
  }
  int32_t current = FindChoice(list, gOutputChoiceMask, gOutputChoiceKind, gOutputChoicePort);
  if (current >= 0) MarkPopUpItem(current);
  // The pop-up opens on the current row, or on row 0 when the current choice is not listed;
  // gPopUpChoice is used as a 0-based row.
  if (!PopUpMenuAtPoint(top, left, current < 0 ? 0 : current) || gPopUpChoice < 0 ||
      size_t(gPopUpChoice) >= list.size())
    return 0;
  gOutputChoiceKind = list[size_t(gPopUpChoice)].kind;
  gOutputChoicePort = list[size_t(gPopUpChoice)].port;
  return 1;
}

int32_t RunOutputPopupForItem(int16_t n) {
  LoadDialogItemRect(n);
  // The item's top left is converted from dialog-local to global coordinates, where the pop-up is
  // placed.
  Point at{gScratchRect.top, gScratchRect.left};
  QDLocalToGlobalPoint(GetDialogPort(gCurrentDialog), &at);
  int32_t chosen = RunOutputPopupMenu(at.v, at.h);
  InvalDialogItem(n);
  return chosen;
}

void DrawOutputChoiceLabel(int16_t n, bool selected) {
  LoadDialogItemRect(n);
  Rect box = gScratchRect;
  Str255 name;
  std::vector<Choice> list = ListChoices(gOutputChoiceMask);
  int32_t at = FindChoice(list, gOutputChoiceMask, gOutputChoiceKind, gOutputChoicePort);
  if (at >= 0) {
    ListedChoiceName(list, at, name);
  } else {
    // A current choice not in the list still gets a name built from its kind and port.
    CopyPString(BuildOutputKindName(gOutputChoiceKind, gOutputChoicePort), name, 255);
  }
  EraseRect(&box);
  FrameRect(&box);
  // The port's text size is saved and restored afterwards so drawing the label leaves it
  // unchanged.
  const int16_t size = GetPortTextSize(GetQDGlobalsThePort());
  TextSize(kLabelTextSize);
  // Baseline sits half the font size below the middle. Example: top 10, bottom 30 gives 20 + 5 - 1
  // = 24.
  DrawStringCentered(name, &box, int16_t((box.top + box.bottom) / 2 + kLabelTextSize / 2 - 1));
  TextSize(size);
  // Inverted after the text is drawn, so the text is inverted along with the box.
  if (selected) InvertRect(&box);
}
