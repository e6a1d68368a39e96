// The contextual menu of the mixer's header (menu 196): the channel's destinations and
// outputs, the input channel map, and the expanded view.
#include <algorithm>
#include <vector>

#include "mixer/destinations/destination_items.h"
#include "mixer/menus/mixer_menus.h"
#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "platform/text/pascal_strings.h"
#include "platform/resources/resource_manager.h"
#include "plugins/host/insert_chains.h"
#include "plugins/host/insert_racks.h"
#include "plugins/host/plugin_instance.h"
#include "base/app_strings.h"
#include "base/resource_files.h"
#include "toolkit/windows/menu_building.h"
#include "song/documents/playback_reset.h"
#include "song/instruments/instrument_record.h"
#include "song/instruments/instrument_table.h"
#include "song/instruments/rack_sharing.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/model/track_iterators.h"
#include "song/model/track_numbers.h"
#include "song/model/utility_track_access.h"

namespace {

constexpr int16_t kInputMapTexts = 168;
// Serves both as the text's index in list 168 and as its item number in a pair's menu. The items
// are 1 none, 2 a separator, 3 this text and 4 a separator, so the map items start at
// kFirstMapItem = 5.
constexpr int16_t kSecondByteText = 3;
constexpr int16_t kNoneText = 23;
constexpr int16_t kFirstMapItem = 5;
constexpr uint8_t kMapAuxBus = 0x80;  // a map value naming aux bus (value & 0x7F) - 1
constexpr int32_t kMaxPairs = 6;

struct TrackName {
  int32_t number;
  Str255 name;
};

// Callback of SearchSongTracks: copies each entry's number and name into the vector and answers 0.
int32_t CollectTrack(void* arg, uint8_t* entry) {
  auto* tracks = static_cast<std::vector<TrackName>*>(arg);
  TrackName t{entry[kTrackNumber], {}};
  // Tracks numbered above 47 are left out, so a track's map value (number + 1) stays at most 48,
  // clear of the kMapAuxBus bit.
  if (t.number > 47) return 0;
  GetTrackNameText(entry, t.name);
  tracks->push_back(t);
  return 0;
}

// Sorted by number, so a pair's menu lists the tracks in that order and mapValues follows it item
// by item.
std::vector<TrackName> TracksInNumberOrder() {
  std::vector<TrackName> tracks;
  SearchSongTracks(CollectTrack, &tracks);
  std::sort(tracks.begin(), tracks.end(), [](const TrackName& a, const TrackName& b) { return a.number < b.number; });
  return tracks;
}

// The rack of the channel: a track's, an aux bus's or an instrument's.
Handle ChannelRack(MixerChannel channel) {
  // A track's rack is read with that track made current; the previous current track number is
  // restored afterwards.
  if (channel.kind == 1 || channel.kind == 3) {
    int32_t saved = gCurrentTrackNumber;
    SelectTrackNumber(channel.item);
    Handle rack = GetTrackInsertRack();
    SelectTrackNumber(saved);
    return rack;
  }
  // An aux bus's item is its index + 1, so bus 0 (item 1) is record gInstrumentCount. An
  // instrument's item is its record index, and any other kind asks for record -1.
  int32_t index = channel.kind == 2 ? gInstrumentCount + channel.item - 1 : channel.kind == 4 ? channel.item : -1;
  const uint8_t* record = GetInstrumentRecord(index);
  // The record keeps the rack as a big-endian 32-bit id; no record gives an empty Handle.
  return record ? Handle(ReadU32BE(record + kInstInsertRack)) : Handle();
}

PluginInstance* ChannelFirstPlugin(MixerChannel channel) {
  return GetChainPlugin(GetRackChainHead(ChannelRack(channel)), 0);
}

// Adds one instrument item for each output bus of the channel's first plug-in whose info can be
// read and whose second byte is instrument + 1. A second byte of 0 or one past gInstrumentCount
// adds nothing.
Handle AppendTrackTargets(MenuRef menu, MixerChannel channel) {
  Handle items;
  PluginInstance* first = ChannelFirstPlugin(channel);
  uint32_t stereo = 0;
  uint8_t count = 0;
  GetPluginIOConfig(first, &stereo, &count);
  for (int32_t bus = 0; bus < count && bus < kMaxOutputBusBytes; ++bus) {
    uint8_t device = 0, second = 0, pair = 0;
    if (GetPluginOutputBusInfo(first, bus, &device, &second, &pair) != noErr) continue;
    int32_t instrument = second - 1;
    if (instrument < 0 || instrument >= gInstrumentCount) continue;
    items = AppendDestinationItem(items, menu, kDestInstrument, instrument, GetInstrumentRecord(instrument) + kInstName, -1);
  }
  return items;
}

// The low nibble of byte 3 of each send is the target bus + 1. Nibble 0 (the device output) gives
// -1 and is skipped, as are the bus itself and numbers at or past gAuxBusCount.
Handle AppendBusTargets(MenuRef menu, int32_t bus) {
  Handle items;
  const uint8_t* record = GetInstrumentRecord(gInstrumentCount + bus);
  if (!record) return items;
  for (int32_t s = 0; s < kInstrumentSends; ++s) {
    int32_t target = (record[kInstSends + kInstSendSize * s + 3] & 0x0F) - 1;
    if (target >= 0 && target < gAuxBusCount && target != bus)
      items = AppendDestinationItem(items, menu, kDestAuxBus, target, GetInstrumentDefaultName(target), -1);
  }
  return items;
}

void BuildDestinationMenus(MixerHeaderMenus* m) {
  MixerChannel c = m->channel;
  if (c.kind == 1 || c.kind == 3) {
    int32_t saved = gCurrentTrackNumber;
    SelectTrackNumber(c.item);
    Str255 name;
    GetTrackNameText(gCurrentTrack, name);
    // A track whose rack is flagged as an instrument gets no source item, but its targets are
    // still listed.
    bool device = GetRackFlags(GetTrackInsertRack()) & kRackFlagInstrument;
    SelectTrackNumber(saved);
    if (!device) m->sourceItems = AppendDestinationItem(m->sourceItems, m->sources, kDestTrack, c.item, name, -1);
    m->targetItems = AppendTrackTargets(m->targets, c);
  } else if (c.kind == 2) {
    m->sourceItems = AppendStripSourceItems(m->sources, gInstrumentCount + c.item - 1);
    m->targetItems = AppendBusTargets(m->targets, c.item - 1);
  } else if (c.kind == 4) {
    m->sourceItems = AppendStripSourceItems(m->sources, c.item);
    m->targetItems = AppendStripTargetItems(m->targets, c.item);
  }
}

void AppendLiteral(MenuRef menu, ConstStr255Param text) { AppendMenuItemLiteral(menu, text); }

// Every pair's menu refills mapValues with the same list, so the stored values fit whichever
// pair's menu the choice comes from.
MenuRef BuildPairMenu(MixerHeaderMenus* m, int32_t pair, PluginInstance* first) {
  MenuRef menu = NewMenu(int16_t(kInputMapMenuId + 1 + pair), reinterpret_cast<const unsigned char*>("\0"));
  if (!menu) return menu;
  AppendLiteral(menu, GetAppString(kNoneText));
  AppendMenu(menu, reinterpret_cast<const unsigned char*>("\001-"));
  Str255 text;
  GetIndString(text, kInputMapTexts, kSecondByteText);
  AppendLiteral(menu, text);
  AppendMenu(menu, reinterpret_cast<const unsigned char*>("\001-"));
  int32_t values = 0;
  for (const TrackName& t : TracksInNumberOrder()) {
    AppendLiteral(menu, t.name);
    m->mapValues[values++] = uint8_t(t.number + 1);
  }
  // An aux bus's channel is not offered the aux busses as inputs.
  if (m->channel.kind != 2) {
    for (int32_t b = 0; b < gAuxBusCount; ++b) {
      AppendLiteral(menu, GetInstrumentDefaultName(b));
      m->mapValues[values++] = uint8_t(kMapAuxBus | (b + 1));
    }
  }
  m->mapValueCount = values;
  uint8_t second = 0;
  // Mode 0 reads the pair's map value and second byte. Value 0 means none and checks item 1.
  uint8_t value = AccessPluginChannelMap(pair, first, 0, &second, 0);
  if (value == 0) CheckMenuItem(menu, 1, true);
  CheckMenuItem(menu, kSecondByteText, second != 0);
  for (int32_t i = 0; i < values; ++i)
    if (value != 0 && m->mapValues[i] == value) CheckMenuItem(menu, MenuItemIndex(kFirstMapItem + i), true);
  return menu;
}

void BuildInputMapMenus(MixerHeaderMenus* m) {
  PluginInstance* first = ChannelFirstPlugin(m->channel);
  if (!first || first->inputChannels == 0) return;
  // Pairs cover the inputs two by two, rounding up, capped at six. For example, 3 inputs give
  // pairs 1-2 and 3-4, and 13 inputs would give 7 pairs, cut to 6.
  m->pairCount = std::min<int32_t>(kMaxPairs, int32_t(first->inputChannels + 1) / 2);
  m->inputPairs = NewMenu(kInputMapMenuId, reinterpret_cast<const unsigned char*>("\0"));
  if (!m->inputPairs) return;
  for (int32_t p = 0; p < m->pairCount; ++p) {
    Str255 label;
    NumToString(2 * p + 1, label);
    AppendPChar(label, '-');
    Str255 next;
    NumToString(2 * p + 2, next);
    AppendPString(label, next);
    AppendLiteral(m->inputPairs, label);
    m->inputMaps[p] = BuildPairMenu(m, p, first);
    if (m->inputMaps[p]) SetMenuItemHierarchicalMenu(m->inputPairs, MenuItemIndex(p + 1), m->inputMaps[p]);
  }
}

// Sets input pair p's map entry from item `item` of its menu.
void ChooseInputMap(MixerHeaderMenus* m, int32_t pair, int16_t item) {
  PluginInstance* first = ChannelFirstPlugin(m->channel);
  if (!first || pair < 0 || pair >= m->pairCount) return;
  uint8_t second = 0;
  // The current value and second byte are read first, so a choice that changes one of them stores
  // the other unchanged.
  uint8_t value = AccessPluginChannelMap(pair, first, 0, &second, 0);
  // Item 1 clears the map, item 3 flips the second byte, and items from 5 take their stored map
  // value. Separators and items past the list return without storing anything or marking the song.
  if (item == 1) {
    value = 0;
  } else if (item == kSecondByteText) {
    second = second ? 0 : 1;
  } else if (item >= kFirstMapItem && item - kFirstMapItem < m->mapValueCount) {
    value = m->mapValues[item - kFirstMapItem];
  } else {
    return;
  }
  // Mode 1 stores both values; the playback state is then reset and the song marked modified.
  AccessPluginChannelMap(pair, first, 1, &second, value);
  ResetPlaybackState(0);
  SetSongModified();
}

}  // namespace

// The struct is reset first, so DisposeMixerHeaderMenus finds empty fields for every part that was
// not built, including when menu 196 cannot be loaded.
void BuildMixerHeaderMenus(MixerHeaderMenus* m, MixerChannel channel, bool expanded) {
  *m = MixerHeaderMenus();
  m->channel = channel;
  m->menu = GetMenu(kMixerHeaderMenuId);
  if (!m->menu) return;
  m->sources = NewMenu(kDestinationSourcesMenuId, reinterpret_cast<const unsigned char*>("\0"));
  m->targets = NewMenu(kDestinationTargetsMenuId, reinterpret_cast<const unsigned char*>("\0"));
  BuildDestinationMenus(m);
  BuildInputMapMenus(m);
  if (m->sources) SetMenuItemHierarchicalMenu(m->menu, kHeaderItemSources, m->sources);
  if (m->targets) SetMenuItemHierarchicalMenu(m->menu, kHeaderItemTargets, m->targets);
  if (m->inputPairs) SetMenuItemHierarchicalMenu(m->menu, kHeaderItemInputMap, m->inputPairs);
  else DisableMenuItem(m->menu, kHeaderItemInputMap);
  CheckMenuItem(m->menu, kHeaderItemExpanded, !expanded);
}

// Menu 196 matters only for item 6, which the caller answers by toggling the expanded flag. Pair
// menus use ids 30002 to 30001 + pairCount, and the id gives back the pair index.
bool HandleMixerHeaderChoice(MixerHeaderMenus* m, int16_t menuId, int16_t item) {
  if (menuId == kMixerHeaderMenuId) return item == kHeaderItemExpanded;
  if (menuId == kDestinationSourcesMenuId) GoToDestinationItem(m->sourceItems, item);
  else if (menuId == kDestinationTargetsMenuId) GoToDestinationItem(m->targetItems, item);
  else if (menuId > kInputMapMenuId && menuId <= kInputMapMenuId + m->pairCount)
    ChooseInputMap(m, menuId - kInputMapMenuId - 1, item);
  return false;
}

void DisposeMixerHeaderMenus(MixerHeaderMenus* m) {
  // Each pair's menu id is removed from the menu list before its menu is disposed; the fixed ids
  // follow.
  for (int32_t p = 0; p < m->pairCount; ++p) {
    DeleteMenu(int16_t(kInputMapMenuId + 1 + p));
    if (m->inputMaps[p]) DisposeMenu(m->inputMaps[p]);
  }
  const int16_t ids[] = {kInputMapMenuId, kDestinationSourcesMenuId, kDestinationTargetsMenuId, kMixerHeaderMenuId};
  for (int16_t id : ids) DeleteMenu(id);
  for (MenuRef menu : {m->inputPairs, m->sources, m->targets, m->menu})
    if (menu) DisposeMenu(menu);
  if (m->sourceItems) DisposeHandle(m->sourceItems);
  if (m->targetItems) DisposeHandle(m->targetItems);
  *m = MixerHeaderMenus();
  UseAppResFile();
}

bool RunMixerHeaderMenu(MixerChannel channel, bool expanded, Point where) {
  MixerHeaderMenus m;
  BuildMixerHeaderMenus(&m, channel, expanded);
  if (!m.menu) return false;
  InsertMenu(m.menu, hierMenu);
  UInt32 selection = 0;
  MenuID chosenMenu = 0;
  MenuItemIndex chosenItem = 0;
  bool toggle = false;
  // The choice acts only when an item was selected; the menus are disposed whatever the outcome.
  if (ContextualMenuSelect(m.menu, where, false, 0, nullptr, nullptr, &selection, &chosenMenu, &chosenItem) == noErr &&
      selection == kCMMenuItemSelected)
    toggle = HandleMixerHeaderChoice(&m, chosenMenu, int16_t(chosenItem));
  DisposeMixerHeaderMenus(&m);
  return toggle;
}
