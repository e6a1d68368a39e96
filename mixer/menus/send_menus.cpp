// The aux-bus send menu and the track output menu of the mixer's header.
#include "mixer/menus/mixer_menus.h"

#include <cstdio>
#include <cstring>

#include "audio/engine/engine_channels.h"
#include "audio/engine/instrument_binding.h"
#include "platform/memory/byte_order.h"
#include "platform/resources/resource_manager.h"
#include "plugins/host/insert_chains.h"
#include "plugins/host/insert_racks.h"
#include "plugins/host/plugin_host_hooks.h"
#include "base/app_strings.h"
#include "base/error_report.h"
#include "base/resource_files.h"
#include "toolkit/dialogs/dialog_toolkit.h"
#include "toolkit/windows/menu_building.h"
#include "toolkit/windows/window_sizing.h"
#include "song_dialogs/new_instrument_dialog.h"
#include "song/documents/playback_reset.h"
#include "song/instruments/instrument_record.h"
#include "song/instruments/instrument_table.h"
#include "song/instruments/instrument_volumes.h"
#include "song/instruments/rack_sharing.h"
#include "song/model/song_context.h"

// The last routing choice (device, second byte, pair), kept across a nested new-instrument
// dialog.
uint8_t gLastRoutingChoice[3] = {};

namespace {

constexpr int16_t kNewAuxBusText = 1;       // STR# 215: the send menu's own texts
constexpr int16_t kOutputCountText = 2;
constexpr int16_t kMixerMenuTexts = 215;
constexpr int16_t kNewInstrumentText = 100; // application string
constexpr uint8_t kDeviceOutputKind = 11;

void AppendText(MenuRef menu, ConstStr255Param text) { AppendMenuItemLiteral(menu, text); }

// Loads one item of a string list resource and appends it as literal menu text.
void AppendListText(MenuRef menu, int16_t list, int16_t item) {
  Str255 text;
  GetIndString(text, list, item);
  AppendText(menu, text);
}

// The title is a zero-length Pascal string.
MenuRef NewBuiltMenu(int16_t id) {
  return NewMenu(id, reinterpret_cast<const unsigned char*>("\0"));
}

// Inserted as a hierarchical menu so PopUpMenuSelect can show it. The menu is disposed here, so
// callers must not use it afterwards. A result whose high word is not this menu's id, including 0
// when nothing is chosen, gives item 0.
int32_t RunBuiltMenu(MenuRef menu, int16_t id, Point where) {
  InsertMenu(menu, hierMenu);
  int32_t chosen = PopUpMenuSelect(menu, where.v, where.h, 0);
  DeleteMenu(id);
  DisposeMenu(menu);
  UseAppResFile();
  return (chosen >> 16) == id ? (chosen & 0xFFFF) : 0;
}

// The aux bus's engine channel takes send s's new target.
void UpdateBusChannelSend(int32_t bus, int32_t send, uint8_t target) {
  if (bus >= kMaxAuxBuses) return;
  // Bus indices here are zero-based while the channel lookup takes bus + 1. A missing channel
  // changes nothing and skips the playback reset.
  EngineChannel* channel = FindAuxBusChannel(bus + 1);
  if (!channel || send >= gAuxBusCount) return;
  channel->sendGains[send].bus = target;
  ResetPlaybackState(0);
}

uint32_t TrackChainHead() { return GetRackChainHead(GetTrackInsertRack()); }

// Only the last plug-in's output count is used; the other counts are discarded.
int32_t ChainOutputChannels(uint32_t head) {
  int32_t firstIn = 0, firstOut = 0, largestOut = 0, lastOut = 0, largestIn = 0;
  GetChainChannelCounts(head, &firstIn, &firstOut, &largestOut, &lastOut, &largestIn);
  return lastOut;
}

// Remembers the chosen bytes in gLastRoutingChoice, which RunNewInstrument uses as the dialog's
// starting device and port.
void RouteBus(int32_t bus, uint8_t device, uint8_t second, uint8_t pair) {
  uint32_t head = TrackChainHead();
  SetChainBusBytes(bus, head, pair, device, second);
  gLastRoutingChoice[0] = device;
  gLastRoutingChoice[1] = second;
  gLastRoutingChoice[2] = pair;
}

void RouteToInstrument(int32_t bus, int32_t instrument) {
  const uint8_t* record = GetInstrumentRecord(instrument);
  if (!record) return;
  // The second byte is the instrument index plus one. Zero therefore means no instrument, as the
  // device route passes, and BuildTrackBusOutputMenu undoes this with second - 1.
  RouteBus(bus, record[kInstDeviceKinds], uint8_t(instrument + 1), record[kInstPorts]);
}

struct NewInstrumentCall {
  uint8_t routing[3];
  int32_t firstNew;
};

void RunNewInstrument(void* context) {
  auto* call = static_cast<NewInstrumentCall*>(context);
  // Saves the routing choice before the dialog and restores it after, so whatever the nested
  // dialog leaves there does not survive.
  for (int i = 0; i < 3; ++i) call->routing[i] = gLastRoutingChoice[i];
  // The dialog starts at the device and port last chosen (the default device before any).
  uint8_t device = gLastRoutingChoice[0] ? gLastRoutingChoice[0] : gDefaultInstrumentDevice[0];
  uint8_t port = gLastRoutingChoice[0] ? gLastRoutingChoice[2] : gDefaultInstrumentDevice[1];
  call->firstNew = RunNewInstrumentDialog(device, port);
  for (int i = 0; i < 3; ++i) gLastRoutingChoice[i] = call->routing[i];
}

// The new-instrument dialog over the current one; the first new instrument's index, -1 when
// it was cancelled.
int32_t NewInstrumentForBus() {
  NewInstrumentCall call{};
  if (!RunNestedDialogCall(RunNewInstrument, &call)) return -1;
  // firstNew counts from 1, with 0 for none; for example, 5 gives instrument index 4.
  return call.firstNew > 0 ? call.firstNew - 1 : -1;
}

void SetBusCountFromChain(uint32_t head) { LayOutStereoBuses(GetChainPlugin(head, 0), ChainOutputChannels(head)); }

// Grows the table by one aux bus for a send; on a failure the user is told and nothing changes.
OSErr AddAuxBusForSend() {
  // Alerts are held during the resize, and the memory-shown flag is put back afterwards. The
  // failure is then told once through TellInstrumentTableFailed.
  const int16_t memoryShown = gInsufficientMemoryShown;
  ++gAlertsHeld;
  OSErr err = SetAuxBusCount(gAuxBusCount + 1, gDefaultInstrumentDevice[0], gDefaultInstrumentDevice[1], false);
  --gAlertsHeld;
  gInsufficientMemoryShown = memoryShown;
  if (err != noErr)
    TellInstrumentTableFailed(err, "The new aux bus could not be added", "The send and the busses stay as they were.");
  return err;
}

}  // namespace

MenuRef BuildSendTargetMenu(int32_t bus, int32_t send) {
  // Aux bus records follow the instruments in the table, so bus b's record sits at
  // gInstrumentCount + b.
  const uint8_t* record = GetInstrumentRecord(gInstrumentCount + bus);
  MenuRef menu = NewBuiltMenu(kSendTargetMenuId);
  if (!menu || !record || send < 0 || send >= kInstrumentSends) return menu;
  AppendText(menu, LoadDeviceListString(1));
  for (int32_t b = 0; b < gAuxBusCount; ++b) AppendText(menu, GetInstrumentDefaultName(b));
  if (gAuxBusCount < kMaxAuxBuses) AppendListText(menu, kMixerMenuTexts, kNewAuxBusText);
  // Item 1 is the device output and item b + 2 is bus b, so a send value v is checked at item v +
  // 1.
  CheckMenuItem(menu, MenuItemIndex(GetSendBus(record, send) + 1), true);
  return menu;
}

OSErr HandleSendTargetChoice(int32_t bus, int32_t send, int16_t item) {
  if (bus < 0 || bus >= gAuxBusCount || send < 0 || send >= kInstrumentSends || item < 1) return paramErr;
  // Example with two buses: item 1 gives target 0, the device output. Items 2 and 3 give targets 1
  // and 2. Item 4 gives target 3, which is gAuxBusCount + 1 and adds the bus; after that the new
  // bus is bus 3.
  int32_t target = item - 1;  // 0 the device output, b aux bus b, then the new bus
  if (target > gAuxBusCount + 1 || (target == gAuxBusCount + 1 && gAuxBusCount >= kMaxAuxBuses)) return paramErr;
  if (target == gAuxBusCount + 1) {
    if (OSErr err = AddAuxBusForSend(); err != noErr) return err;
    SizeInstrumentWindowToContent();
  }
  // Looked up only after any growth, so the pointer comes from the table as it stands with the new
  // bus.
  uint8_t* record = GetInstrumentRecord(gInstrumentCount + bus);
  if (!record) return paramErr;
  SetSendBus(record, send, uint8_t(target));
  UpdateBusChannelSend(bus, send, uint8_t(target));
  SetSongModified();
  return noErr;
}

OSErr RunSendTargetMenu(int32_t bus, int32_t send, Point where) {
  MenuRef menu = BuildSendTargetMenu(bus, send);
  if (!menu) return memFullErr;
  int32_t item = RunBuiltMenu(menu, kSendTargetMenuId, where);
  return item > 0 ? HandleSendTargetChoice(bus, send, int16_t(item)) : OSErr(noErr);
}

MenuRef BuildTrackBusOutputMenu(int32_t bus) {
  MenuRef menu = NewBuiltMenu(kTrackOutputMenuId);
  uint32_t head = TrackChainHead();
  PluginInstance* first = GetChainPlugin(head, 0);
  if (!menu) return menu;
  AppendText(menu, LoadDeviceListString(1));
  for (int32_t i = 0; i < gInstrumentCount; ++i) AppendText(menu, GetInstrumentRecord(i) + kInstName);
  AppendText(menu, GetAppString(kNewInstrumentText));
  // Item layout: device, one item per instrument, new instrument, separator, then the output-count
  // item last.
  AppendMenu(menu, reinterpret_cast<const unsigned char*>("\001-"));
  AppendListText(menu, kMixerMenuTexts, kOutputCountText);
  MenuItemIndex countItem = CountMenuItems(menu);
  // The count item is disabled when the chain's last plug-in has fewer than two outputs, and
  // checked when the first plug-in is set for more than one bus.
  if (ChainOutputChannels(head) < 2) DisableMenuItem(menu, countItem);
  uint32_t stereo = 0;
  uint8_t count = 0;
  GetPluginIOConfig(first, &stereo, &count);
  CheckMenuItem(menu, countItem, count > 1);
  uint8_t device = 0, second = 0, pair = 0;
  if (first && GetPluginOutputBusInfo(first, bus, &device, &second, &pair) == noErr) {
    // A second byte of 0, or one beyond the instruments, checks the device item instead.
    int32_t instrument = second - 1;
    bool toInstrument = instrument >= 0 && instrument < gInstrumentCount;
    CheckMenuItem(menu, MenuItemIndex(toInstrument ? kOutputItemFirstInstrument + instrument : kOutputItemDevice), true);
  }
  return menu;
}

OSErr HandleTrackOutputChoice(int32_t bus, int16_t item) {
  uint32_t head = TrackChainHead();
  if (!head || bus < 0 || bus >= kMaxOutputBusBytes || item < 1) return paramErr;
  // Mirrors the menu layout. Example with three instruments: new instrument is item
  // kOutputItemFirstInstrument + 3, the separator is + 4, and the count item is + 5.
  int32_t newItem = kOutputItemFirstInstrument + gInstrumentCount;
  int32_t countItem = newItem + 2;
  if (item == kOutputItemDevice) {
    RouteBus(bus, gDefaultInstrumentDevice[0], 0, gDefaultInstrumentDevice[1]);
  } else if (item < newItem) {
    RouteToInstrument(bus, item - kOutputItemFirstInstrument);
  } else if (item == newItem) {
    int32_t created = NewInstrumentForBus();
    // A cancelled new-instrument dialog answers userCanceledErr with the routing untouched.
    if (created < 0) return userCanceledErr;
    RouteToInstrument(bus, created);
  } else if (item == countItem) {
    if (ChainOutputChannels(head) < 2) return paramErr;
    SetBusCountFromChain(head);
  } else {
    return paramErr;
  }
  // Reached only after a valid choice; paramErr paths leave playback, windows and the modified
  // mark alone.
  ResetPlaybackState(0);
  RequestPluginWindowRefresh(kRefreshMixer);
  SetSongModified();
  return noErr;
}

OSErr RunTrackOutputMenu(int32_t bus, Point where) {
  MenuRef menu = BuildTrackBusOutputMenu(bus);
  if (!menu) return memFullErr;
  int32_t item = RunBuiltMenu(menu, kTrackOutputMenuId, where);
  // No choice (item 0) answers noErr.
  return item > 0 ? HandleTrackOutputChoice(bus, int16_t(item)) : OSErr(noErr);
}
