// The instrument window's go-to submenus: what uses a strip (31924), where it goes (31925),
// and which strips are shown (31926).
#include "mixer/destinations/destination_items.h"

#include <algorithm>

#include "platform/memory/byte_order.h"
#include "platform/resources/resource_manager.h"
#include "plugins/host/insert_chains.h"
#include "plugins/host/insert_racks.h"
#include "plugins/host/plugin_instance.h"
#include "plugins/devices/plugin_device_table.h"
#include "toolkit/windows/menu_building.h"
#include "toolkit/windows/window_sizing.h"
#include "song/instruments/instrument_record.h"
#include "song/instruments/instrument_table.h"
#include "song/instruments/rack_sharing.h"
#include "song/model/song_layout.h"
#include "song/model/track_iterators.h"
#include "song/model/utility_track_access.h"

namespace {

// String-list indexes read from kDestinationTextList with GetIndString: the jukebox item's label
// and the labels of the show-strips menu.
constexpr int16_t kJukeboxText = 28;
constexpr int16_t kShowAllText = 30;
constexpr int16_t kShowPluginStripsText = 31;
constexpr int16_t kShowOtherStripsText = 32;
constexpr int16_t kHideSelectedText = 33;
constexpr int16_t kHidePluginStripsText = 34;
constexpr int16_t kHideOtherStripsText = 35;

// Instrument-table entries run instruments first, then aux busses, then the master. With 16
// instruments and 4 aux busses, entries 16 to 19 are aux busses and entry 20 is the master.
bool IsAuxBusEntry(int32_t index) { return index >= gInstrumentCount && index < gInstrumentCount + gAuxBusCount; }
bool IsMasterEntry(int32_t index) { return index == gInstrumentCount + gAuxBusCount; }

// Level of send slot `bus` of an entry (instruments send to aux bus i through slot i).
uint16_t SendLevel(const uint8_t* record, int32_t bus) {
  // Each send slot is kInstSendSize bytes from kInstSends, and its level is the big-endian word at
  // the slot's start.
  return ReadU16BE(record + kInstSends + kInstSendSize * bus);
}

// The aux bus (0-based) a send of an aux bus feeds, -1 for the device output.
int32_t SendTarget(const uint8_t* record, int32_t send) {
  // The low nibble of the slot's fourth byte holds the target plus one. Nibble 0 gives -1 (the
  // device output), and nibble 3 gives aux bus 2.
  return int32_t(record[kInstSends + kInstSendSize * send + 3] & 0x0F) - 1;
}

// Whether entry `from` feeds aux bus `bus`: an instrument by a non-zero send level, an aux
// bus by a send targeting it.
bool FeedsAuxBus(int32_t from, int32_t bus) {
  const uint8_t* record = GetInstrumentRecord(from);
  // A missing record or a bus outside 0..gAuxBusCount-1 feeds nothing.
  if (!record || bus < 0 || bus >= gAuxBusCount) return false;
  if (from < gInstrumentCount) return SendLevel(record, bus) != 0;
  // The master and entries past it never feed an aux bus.
  if (!IsAuxBusEntry(from)) return false;
  // Every send slot of the aux bus is checked, so any one slot aimed at the bus is enough.
  for (int32_t s = 0; s < kInstrumentSends; ++s)
    if (SendTarget(record, s) == bus) return true;
  return false;
}

const uint8_t* EntryName(int32_t index) {
  // Aux busses and the master carry no name of their own, so they get a default name by their
  // offset past the instruments. The master's offset equals gAuxBusCount.
  if (IsAuxBusEntry(index) || IsMasterEntry(index)) return GetInstrumentDefaultName(index - gInstrumentCount);
  const uint8_t* record = GetInstrumentRecord(index);
  return record ? record + kInstName : nullptr;
}

uint32_t EntryChainHead(int32_t index) {
  const uint8_t* record = GetInstrumentRecord(index);
  // The record stores its insert rack as a big-endian 32-bit handle. A missing record gives chain
  // head 0, which the insert loop treats as an empty chain.
  return record ? GetRackChainHead(Handle(ReadU32BE(record + kInstInsertRack))) : 0;
}

bool PlaysThroughPlugin(const uint8_t* record) {
  // The record must exist. A strip counts as a plug-in strip if its device is a plug-in or its
  // insert rack has a chain.
  return record[kInstDeviceKinds] == kDeviceKindPlugin || GetRackChainHead(Handle(ReadU32BE(record + kInstInsertRack))) != 0;
}

// State threaded through SearchSongTracks: the menu, the growing item list, and the entry the
// tracks are matched against.
struct TrackWalk {
  MenuRef menu;
  Handle items;
  int32_t instrument;
};

int32_t AddTrackOfInstrument(void* arg, uint8_t* entry) {
  auto* walk = static_cast<TrackWalk*>(arg);
  // Only tracks flagged as playing an instrument are checked, and only their instrument 0 is
  // compared.
  if (!(entry[kTrackFlags] & kTrackFlagPlaysInstrument) || GetTrackInstrument(entry, 0) != walk->instrument) return 0;
  Str255 name;
  GetTrackNameText(entry, name);
  // AppendDestinationItem returns the list to keep, so it is stored back into the walk for the
  // caller to pick up.
  walk->items = AppendDestinationItem(walk->items, walk->menu, kDestTrack, entry[kTrackNumber], name, -1);
  return 0;
}

Handle AppendJukebox(Handle items, MenuRef menu, int32_t index) {
  auto find = gDestinationRoutes.findJukeboxInstrument;
  // The jukebox item appears only when the hook is installed and names this very entry.
  if (!find || find() != index) return items;
  Str255 name;
  GetIndString(name, kDestinationTextList, kJukeboxText);
  return AppendDestinationItem(items, menu, kDestJukebox, 0, name, -1);
}

bool AllShown(bool withPlugin) {
  for (int32_t i = 0; i < gInstrumentCount; ++i) {
    const uint8_t* record = GetInstrumentRecord(i);
    // Any entry of the group with a non-zero hide byte makes this false. An empty group counts as
    // all shown.
    if (PlaysThroughPlugin(record) == withPlugin && record[kInstNoDisplayNumber] != 0) return false;
  }
  return true;
}

void SetHiddenWhere(bool withPlugin, uint8_t hidden) {
  for (int32_t i = 0; i < gInstrumentCount; ++i) {
    uint8_t* record = GetInstrumentRecord(i);
    if (PlaysThroughPlugin(record) == withPlugin) record[kInstNoDisplayNumber] = hidden;
  }
}

// The instrument-table entry an output bus of a plug-in is routed to (its second routing byte
// names the instrument's number + 1), -1 for none.
int32_t BusInstrument(const PluginInstance* plugin, int32_t bus) {
  uint8_t device = 0, second = 0, pair = 0;
  if (!plugin || GetPluginOutputBusInfo(plugin, bus, &device, &second, &pair) != noErr) return -1;
  // A second byte of 5 names entry 4. A byte that GetRoutedInstrument rejects gives -1.
  return GetRoutedInstrument(second) ? int32_t(second) - 1 : -1;
}

int32_t OutputBusCount(const PluginInstance* plugin) {
  uint32_t stereo = 0;
  uint8_t count = 0;
  GetPluginIOConfig(plugin, &stereo, &count);
  // The reported bus count is capped at kMaxOutputBusBytes. The stereo word is read but not used.
  return std::min<int32_t>(count, kMaxOutputBusBytes);
}

// Whether an output bus of the rack's first plug-in is routed to the instrument.
bool RackFeedsInstrument(Handle rack, int32_t instrument) {
  // Only the first plug-in of the rack's chain is asked about its output busses.
  const PluginInstance* first = GetChainPlugin(GetRackChainHead(rack), 0);
  for (int32_t bus = 0, count = OutputBusCount(first); bus < count; ++bus)
    if (BusInstrument(first, bus) == instrument) return true;
  return false;
}

// A track whose insert rack routes an output to the walk's instrument: the plug-in host feeds
// the strip from that rack.
int32_t AddTrackRackFeeding(void* arg, uint8_t* entry) {
  auto* walk = static_cast<TrackWalk*>(arg);
  // The track's insert rack is read as a big-endian handle from its entry.
  if (!RackFeedsInstrument(Handle(ReadU32BE(entry + kTrackInsertRack)), walk->instrument)) return 0;
  Str255 name;
  GetTrackNameText(entry, name);
  walk->items = AppendDestinationItem(walk->items, walk->menu, kDestTrackInsert, entry[kTrackNumber], name, -1);
  return 0;
}

// State for finding a track rack by device id; the rack stays null until a match is found.
struct DeviceRackSearch {
  uint8_t device;
  Handle rack;
};

int32_t FindTrackDeviceRack(void* arg, uint8_t* entry) {
  auto* search = static_cast<DeviceRackSearch*>(arg);
  Handle rack(ReadU32BE(entry + kTrackInsertRack));
  // Once a rack is found, later tracks are skipped, so the first match in search order wins.
  if (search->rack || GetRackDeviceIdByte(rack) != search->device) return 0;
  search->rack = rack;
  return 0;
}

// The rack whose chain plays plug-in device `device`: an instrument's or a track's; null for none.
Handle DeviceRack(uint8_t device) {
  // Device 0 stands for none, so no search is made.
  if (device == 0) return Handle();
  // Instruments' racks are searched before any track's rack.
  for (int32_t i = 0; i < gInstrumentCount; ++i) {
    Handle rack(ReadU32BE(GetInstrumentRecord(i) + kInstInsertRack));
    if (GetRackDeviceIdByte(rack) == device) return rack;
  }
  DeviceRackSearch search{device, Handle()};
  SearchSongTracks(FindTrackDeviceRack, &search);
  return search.rack;
}

void AppendText(MenuRef menu, int16_t text) {
  Str255 label;
  GetIndString(label, kDestinationTextList, text);
  AppendMenuItemLiteral(menu, label);
}

}  // namespace

// Each plug-in of the entry's chain becomes an item carrying its position n, so a go-to selects
// that insert. A null plug-in is skipped, but n still counts, which keeps later positions true.
Handle AppendInstrumentInsertItems(Handle items, MenuRef menu, int32_t index) {
  uint32_t head = EntryChainHead(index);
  for (int32_t n = 0, count = CountChainPlugins(head); n < count; ++n)
    if (PluginInstance* plugin = GetChainPlugin(head, n))
      items = AppendDestinationItem(items, menu, kDestInstrumentInsert, index, plugin->name, n);
  return items;
}

Handle AppendRackSourceItems(Handle items, MenuRef menu, int32_t index) {
  // Only instruments can be fed from a track's rack.
  if (index < 0 || index >= gInstrumentCount) return items;
  TrackWalk walk{menu, items, index};
  SearchSongTracks(AddTrackRackFeeding, &walk);
  return walk.items;
}

Handle AppendDeviceOutputItems(Handle items, MenuRef menu, int32_t index) {
  const uint8_t* record = index >= 0 && index < gInstrumentCount ? GetInstrumentRecord(index) : nullptr;
  if (!record || record[kInstDeviceKinds] != kDeviceKindPlugin) return items;
  // The rack is found by the device id in the record's port byte. Each of that rack's first
  // plug-in's output busses then yields the entry it is routed to, and the strip itself is left
  // out.
  const PluginInstance* first = GetChainPlugin(GetRackChainHead(DeviceRack(record[kInstPorts])), 0);
  for (int32_t bus = 0, count = OutputBusCount(first); bus < count; ++bus) {
    const int32_t to = BusInstrument(first, bus);
    if (to >= 0 && to != index) items = AppendDestinationItem(items, menu, kDestInstrument, to, EntryName(to), -1);
  }
  return items;
}

// For an instrument, the list holds the tracks that play it, then the tracks whose racks feed it,
// then its own inserts. For an aux bus, each entry feeding it adds a pair: that entry, then the
// bus. The master gets only the jukebox item, which can end any list.
Handle AppendStripSourceItems(MenuRef menu, int32_t index) {
  Handle items;
  if (index >= 0 && index < gInstrumentCount) {
    TrackWalk walk{menu, items, index};
    SearchSongTracks(AddTrackOfInstrument, &walk);
    items = AppendRackSourceItems(walk.items, menu, index);
    items = AppendInstrumentInsertItems(items, menu, index);
  } else if (IsAuxBusEntry(index)) {
    int32_t bus = index - gInstrumentCount;
    for (int32_t from = 0; from < gInstrumentCount + gAuxBusCount; ++from) {
      if (from == index || !FeedsAuxBus(from, bus)) continue;
      items = AppendDestinationItem(items, menu, kDestInstrument, from, EntryName(from), -1);
      items = AppendDestinationItem(items, menu, kDestAuxBus, bus, GetInstrumentDefaultName(bus), -1);
    }
  }
  return AppendJukebox(items, menu, index);
}

Handle AppendStripTargetItems(MenuRef menu, int32_t index) {
  Handle items;
  if (index >= 0 && index < gInstrumentCount) {
    const uint8_t* record = GetInstrumentRecord(index);
    // The loop stops at whichever is fewer, aux busses or send slots. Each send with a level adds
    // the bus item and then the bus's strip entry.
    for (int32_t bus = 0; bus < gAuxBusCount && bus < kInstrumentSends; ++bus) {
      if (SendLevel(record, bus) == 0) continue;
      items = AppendDestinationItem(items, menu, kDestAuxBus, bus, GetInstrumentDefaultName(bus), -1);
      items = AppendDestinationItem(items, menu, kDestInstrument, gInstrumentCount + bus, EntryName(gInstrumentCount + bus), -1);
    }
    return AppendDeviceOutputItems(items, menu, index);
  }
  bool master = IsMasterEntry(index);
  if (!master && !IsAuxBusEntry(index)) return items;
  // The master lists every other instrument and aux bus. An aux bus lists only the entries that
  // FeedsAuxBus reports for it.
  for (int32_t from = 0; from < gInstrumentCount + gAuxBusCount; ++from) {
    if (from == index) continue;
    if (master || FeedsAuxBus(from, index - gInstrumentCount))
      items = AppendDestinationItem(items, menu, kDestInstrument, from, EntryName(from), -1);
  }
  return items;
}

MenuRef NewShowStripsMenu(int32_t index) {
  // The item numbers are 1 show all, 2 separator, 3 plug-in strips, 4 other strips and 5 hide
  // selected. HandleShowStripsChoice switches on these same numbers, so the order must stay.
  MenuRef menu = NewMenu(kShowStripsMenuId, reinterpret_cast<const unsigned char*>("\0"));
  if (!menu) return menu;
  AppendText(menu, kShowAllText);
  AppendMenu(menu, reinterpret_cast<const unsigned char*>("\001-"));
  // The toggle reads "hide" once every strip of its group is shown, and "show" otherwise.
  AppendText(menu, AllShown(true) ? kHidePluginStripsText : kShowPluginStripsText);
  AppendText(menu, AllShown(false) ? kHideOtherStripsText : kShowOtherStripsText);
  AppendText(menu, kHideSelectedText);
  if (AllShown(true) && AllShown(false)) DisableMenuItem(menu, 1);
  // Hiding the selected strips needs the menu to be opened on an instrument.
  if (index < 0 || index >= gInstrumentCount) DisableMenuItem(menu, 5);
  return menu;
}

void HandleShowStripsChoice(int32_t item) {
  switch (item) {
    case 1:
      // Only instruments carry the hide byte here; aux busses and the master are left alone.
      for (int32_t i = 0; i < gInstrumentCount; ++i) GetInstrumentRecord(i)[kInstNoDisplayNumber] = 0;
      break;
    // The group is hidden when it is all shown; otherwise all of it is shown, matching the label
    // the menu chose.
    case 3: SetHiddenWhere(true, AllShown(true) ? 1 : 0); break;
    case 4: SetHiddenWhere(false, AllShown(false) ? 1 : 0); break;
    case 5:
      for (int32_t i = 0; i < gInstrumentCount; ++i) {
        uint8_t* record = GetInstrumentRecord(i);
        if (record[kInstFlags] & kInstFlagSelected) record[kInstNoDisplayNumber] = 1;
      }
      break;
    // Separator or unknown items return without rebuilding.
    default: return;
  }
  // After any change, the strip layout is rebuilt before the window is resized to the new set of
  // shown strips.
  RebuildInstrumentState();
  SizeInstrumentWindowToContent();
}
