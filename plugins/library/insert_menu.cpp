#include "plugins/library/insert_menu.h"

#include "audio/devices/audio_driver.h"
#include "audio/devices/coreaudio_io.h"
#include "platform/events/classic_events.h"
#include "platform/resources/resource_manager.h"
#include "platform/system/sys_beep.h"
#include "platform/text/pascal_strings.h"
#include "plugins/host/insert_chains.h"
#include "plugins/host/insert_racks.h"
#include "plugins/host/plugin_patch_names.h"
#include "plugins/devices/plugin_device_table.h"
#include "plugins/devices/plugin_devices.h"
#include "plugins/host/plugin_editor_windows.h"
#include "plugins/host/plugin_host_hooks.h"
#include "plugins/library/plugin_chooser_order.h"
#include "plugins/library/plugin_loading.h"
#include "plugins/library/plugin_name_split.h"
#include "plugins/library/recent_plugins.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>
#include "base/resource_files.h"
#include "audio/regions/region_placement.h"
#include "platform/memory/memory.h"
#include "sequencer/transport/transport_engine.h"
#include "song/documents/playback_reset.h"
#include "song/instruments/instrument_record.h"
#include "song/instruments/instrument_table.h"
#include "song/model/audio_region.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/sequence_references/track_output_assignment.h"

namespace {

constexpr int16_t kCommandItems = 5;
constexpr int16_t kGroupingItems = 3;      // by category, by maker, in one list
constexpr int16_t kFirstGroupingText = 9;  // item 9.. of the command texts (7 and 8 are the pane headers')
constexpr int16_t kCategoryList = 211;  // item category + 2 names it

int32_t CurrentTableIndex(Handle rack, int32_t slot) {
  PluginInstance* plugin = GetChainPlugin(GetRackChainHead(rack), slot);
  return plugin ? int32_t(plugin->tableIndex) : -1;
}

void AppendLiteral(MenuRef menu, ConstStr255Param text) {
  AppendMenuItemTextLiteral(menu, text);
}

void AppendText(Str255 text, const char* more) {
  size_t n = std::min<size_t>(std::strlen(more), size_t(255 - text[0]));
  std::memcpy(text + 1 + text[0], more, n);
  text[0] = uint8_t(text[0] + n);
}

// A changed chain is a change of the song, unless the rack is the metronome's.
void MarkRackSongModified(Handle rack) {
  if (GetRackDeviceIdByte(rack) != kClickPluginDeviceId) SetSongModified();
}

// The editor window of the slot's plug-in; paramErr for an empty slot.
OSErr OpenSlotEditor(Handle rack, int32_t slot) {
  PluginInstance* plugin = GetChainPlugin(GetRackChainHead(rack), slot);
  return plugin ? OpenPluginEditorWindow(plugin) : OSErr(paramErr);
}

OSErr PlaceInSlot(Handle rack, int32_t slot, int32_t index) {
  uint32_t head = GetRackChainHead(rack);
  int32_t count = CountChainPlugins(head);
  if (slot < count && CurrentTableIndex(rack, slot) == index) return noErr;
  double rate = gCoreAudioDriver.sampleRate > 0 ? gCoreAudioDriver.sampleRate : 44100.0;
  OSErr err = LoadPlugin(index, rate, int16_t(slot), &head, kLoadCheckLimit);
  bool loaded = CountChainPlugins(head) > count;
  SetRackChainHead(rack, head);
  if (!loaded) return err != noErr ? err : OSErr(kPluginOpenFailed);
  if (slot < count) {
    // The new plug-in takes the place of the old one, which goes as Remove takes a plug-in out:
    // with its parameter points, its routing passing on to the new plug-in behind it (the
    // rack's first keeps playing where it played), the rack's device following the chain.
    MoveChainPlugin(&head, slot + 1, count);
    SetRackChainHead(rack, head);
    RemoveRackPlugin(rack, slot);
    if (slot == 0) FitHeadOutputLayout(rack);
  }
  return err == kPluginBehindInserts ? OSErr(noErr) : err;
}

std::string CategoryName(uint32_t category) {
  Str255 name;
  GetIndString(name, kCategoryList, int16_t(category + 2));
  return std::string(reinterpret_cast<const char*>(name + 1), name[0]);
}

std::string Upper(std::string s) {
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

void AddPluginItem(MenuRef menu, int32_t index, int32_t current, const std::vector<std::string>& names) {
  Str255 text;
  const PluginInfo* entry = PluginInfoAt(index);
  TextToPascal(names[size_t(index)], text, 255);
  if (entry->kind == kPluginKindAuV1Effect) AppendText(text, " V1");
  AppendText(text, "...");
  AppendLiteral(menu, text);
  MenuItemIndex item = CountMenuItems(menu);
  SetMenuItemRefCon(menu, item, URefCon(index));
  if (index == current) CheckMenuItem(menu, item, true);
}

// The submenu a plug-in goes into: its category's (by category), its maker's or else its
// category's (by maker); "" for the menu itself (no category named, or a flat menu).
std::string GroupOf(int32_t index, uint8_t grouping) {
  PluginInfo* entry = PluginInfoAt(index);
  std::string category = entry->category != 0 ? CategoryName(entry->category) : "";
  if (!category.empty() && category[0] == '(') category.clear();
  if (grouping == kGroupByCategory) return category;
  if (grouping != kGroupByVendor) return "";
  Str255 vendor, product;
  SplitPluginName(entry, vendor, product);
  PluginNameForDisplay(vendor, vendor);
  return vendor[0] != 0 ? std::string(reinterpret_cast<const char*>(vendor + 1), vendor[0]) : category;
}

// The plug-ins of the class in the chooser's order, grouped into submenus hung below the
// menu in name order (any case); plug-ins of no group go into the menu itself.
void AddPluginItems(MenuRef menu, int32_t pluginClass, int32_t current, uint8_t grouping,
                    const std::vector<std::string>& names) {
  std::vector<std::pair<std::string, std::vector<int32_t>>> groups;
  std::vector<int32_t> plain;
  for (int32_t n = 0, count = CountChooserOrder(); n < count; ++n) {
    int32_t i = ChooserOrderAt(n);
    const PluginInfo* entry = PluginInfoAt(i);
    if (!IsPluginOfClass(pluginClass, entry) || entry->failure != noErr) continue;
    std::string group = GroupOf(i, grouping);
    if (group.empty()) {
      plain.push_back(i);
      continue;
    }
    auto at = std::find_if(groups.begin(), groups.end(), [&](auto& g) { return g.first == group; });
    if (at == groups.end()) groups.push_back({group, {i}});
    else at->second.push_back(i);
  }
  std::stable_sort(groups.begin(), groups.end(), [](auto& a, auto& b) { return Upper(a.first) < Upper(b.first); });
  int16_t id = kInsertFirstCategoryMenuId;
  for (const auto& [name, members] : groups) {
    Str255 title;
    CopyCStringToPascal(name.c_str(), title);
    MenuRef sub = NewMenu(id++, title);
    if (!sub) continue;
    for (int32_t i : members) AddPluginItem(sub, i, current, names);
    AppendLiteral(menu, title);
    SetMenuItemHierarchicalMenu(menu, CountMenuItems(menu), sub);
  }
  for (int32_t i : plain) AddPluginItem(menu, i, current, names);
}

// The grouping submenu: one item per grouping, the chooser's checked.
MenuRef BuildGroupingMenu() {
  MenuRef menu = NewMenu(kInsertGroupingMenuId, reinterpret_cast<const unsigned char*>("\0"));
  if (!menu) return nullptr;
  for (int16_t n = 0; n < kGroupingItems; ++n) {
    Str255 text;
    GetIndString(text, kInsertCommandList, int16_t(kFirstGroupingText + n));
    AppendLiteral(menu, text);
  }
  uint8_t mode = gChooserSettings.viewMode;
  CheckMenuItem(menu, MenuItemIndex(mode >= 1 && mode <= kGroupingItems ? int32_t(mode) : int32_t(kGroupByCategory)), true);
  return menu;
}

// Whether the rack (a track's) holds audio regions that play something.
bool RackHasAudio(Handle rack) {
  Handle regions = rack && IsValidHandle(rack) ? TrackAudioRegionList(rack) : Handle();
  return regions && HasAudibleRegions(regions);
}

// The current track plays the instrument through its output (the plug-in's device), its
// view mode kept.

}  // namespace

InsertMenuHooks gInsertMenuHooks{};

void PlayOnCurrentTrack(int32_t instrument) {
  const uint8_t* r = GetInstrumentRecord(instrument);
  if (!r || !gCurrentTrack) return;
  uint8_t viewMode = gCurrentTrack[kTrackViewMode];
  SetTrackOutput(r[kInstPorts], r[kInstChannels], r[kInstDeviceKinds]);
  TrackEntryView track(gCurrentTrack);
  track.SetInstrument(0, uint16_t(instrument << 8));
  track.SetFlags(uint8_t(track.Flags() | kTrackFlagPlaysInstrument));
  track.SetChannelCount(1);
  gCurrentTrack[kTrackViewMode] = viewMode;
}

bool IsPluginOfClass(int32_t pluginClass, const PluginInfo* entry) {
  if (!entry) return false;
  if (pluginClass == kPluginClassAll || entry->uniqueId == 0) return true;
  bool instrument = entry->entryFlags & kPluginEntryInstrument;
  if (pluginClass == kPluginClassInstrument) return instrument;
  return !instrument || entry->inputCount > 0;
}

MenuRef BuildInsertMenu(Handle rack, int32_t slot, int32_t pluginClass) {
  MenuRef menu = NewMenu(kInsertMenuId, reinterpret_cast<const unsigned char*>("\0"));
  if (!menu) return menu;
  for (int16_t n = 1; n <= kCommandItems; ++n) {
    Str255 text;
    GetIndString(text, kInsertCommandList, n);
    AppendLiteral(menu, text);
  }
  int32_t current = CurrentTableIndex(rack, slot);
  DisableMenuItem(menu, 1);
  if (current < 0) {
    DisableMenuItem(menu, kInsertItemEdit);
    DisableMenuItem(menu, kInsertItemRemove);
  }
  const std::vector<std::string> names = PluginMenuNames();
  if (MenuRef recent = NewMenu(kInsertRecentMenuId, reinterpret_cast<const unsigned char*>("\0"))) {
    AddRecentPluginItems(recent, GetRackChainHead(rack), true, &names);
    SetMenuItemHierarchicalMenu(menu, kInsertItemRecent, recent);
    if (CountMenuItems(recent) == 0) DisableMenuItem(menu, kInsertItemRecent);
  }
  if (MenuRef grouping = BuildGroupingMenu()) SetMenuItemHierarchicalMenu(menu, kInsertItemGrouping, grouping);
  AppendMenu(menu, reinterpret_cast<const unsigned char*>("\001-"));
  AddPluginItems(menu, pluginClass, current, gChooserSettings.viewMode, names);
  return menu;
}

void DisposeInsertMenu(MenuRef menu) {
  if (!menu) return;
  for (MenuItemIndex item = 1, n = CountMenuItems(menu); item <= n; ++item) {
    MenuRef sub = nullptr;
    if (GetMenuItemHierarchicalMenu(menu, item, &sub) == noErr && sub) {
      DeleteMenu(GetMenuID(sub));
      DisposeMenu(sub);
    }
  }
  DeleteMenu(GetMenuID(menu));
  DisposeMenu(menu);
}

OSErr HandleInsertMenuChoice(MenuRef menu, Handle rack, int32_t slot, int16_t item, bool trackSlot, int32_t strip) {
  const bool placesInStrip = strip >= 0 && gInsertMenuHooks.placeInStrip;
  if (!menu || (!rack && !placesInStrip) || item < 1 || item > int16_t(CountMenuItems(menu))) return paramErr;
  bool main = GetMenuID(menu) == kInsertMenuId;
  if (GetMenuID(menu) == kInsertGroupingMenuId) {
    if (item > kGroupingItems) return paramErr;
    gChooserSettings.viewMode = uint8_t(item);
    return SaveChooserSettings();
  }
  if (main && item == kInsertItemRemove) {
    if (CurrentTableIndex(rack, slot) < 0) return paramErr;
    ResetPlaybackState(1);
    RemoveRackPlugin(rack, slot);
    MarkRackSongModified(rack);
    ResumeAudioWhilePlaying();  // the song playing goes on sounding without the plug-in
    RequestPluginWindowRefresh(kRefreshMixer);
    return noErr;
  }
  if (main && item == kInsertItemEdit) return OpenSlotEditor(rack, slot);
  if (main && item < kInsertFirstPluginItem) return noErr;
  URefCon index = 0;
  if (GetMenuItemRefCon(menu, MenuItemIndex(item), &index) != noErr || !PluginInfoAt(int32_t(index))) {
    SysBeep(1);
    return paramErr;
  }
  // A plug-in the rack holds already, in this slot or another, is not put in a second time
  // from the pop-up: its editor opens. (The chooser's drags and menu put in another.)
  if (int32_t held = FindRackPlugin(rack, int32_t(index)); held >= 0) return OpenSlotEditor(rack, held);
  OSErr err;
  if (trackSlot && (PluginInfoAt(int32_t(index))->pluginFlags & kPluginFlagNewInstrument))
    err = PlacePluginForTrack(rack, slot, int32_t(index));
  else if (placesInStrip)
    err = gInsertMenuHooks.placeInStrip(int32_t(index), strip, slot);
  else
    err = LoadPluginIntoRack(rack, slot, int32_t(index));
  ResumeAudioWhilePlaying();  // the song playing goes on sounding through the plug-in placed
  return err;
}

OSErr PlacePluginForTrack(Handle rack, int32_t slot, int32_t index) {
  const PluginInfo* entry = PluginInfoAt(index);
  if (!rack || !entry) return paramErr;
  if (!gInsertMenuHooks.placeAsInstrument) return LoadPluginIntoRack(rack, slot, index);
  ResetPlaybackState(1);
  if (CurrentTableIndex(rack, slot) >= 0) {
    RemoveRackPlugin(rack, slot);
    MarkRackSongModified(rack);
  }
  int32_t instrument = -1;
  OSErr err = gInsertMenuHooks.placeAsInstrument(index, &instrument);
  if (err == noErr && GetInstrumentRecord(instrument)) {
    SetSongModified();
    RememberRecentPlugin(index);
    if (!(RackHasAudio(rack) && entry->inputCount > 0)) PlayOnCurrentTrack(instrument);
  }
  RequestPluginWindowRefresh(kRefreshMixer | kRefreshMainEditor | kRefreshTrackWindow);
  return err;
}

OSErr LoadPluginIntoRack(Handle rack, int32_t slot, int32_t index) {
  if (!rack || !PluginInfoAt(index)) return paramErr;
  ResetPlaybackState(1);
  int32_t before = CountChainPlugins(GetRackChainHead(rack));
  int32_t had = CurrentTableIndex(rack, slot);
  OSErr err = PlaceInSlot(rack, slot, index);
  if (CountChainPlugins(GetRackChainHead(rack)) != before || CurrentTableIndex(rack, slot) != had) MarkRackSongModified(rack);
  if (CurrentTableIndex(rack, slot) == index) {
    RememberRecentPlugin(index);
    if (err == noErr && gInsertMenuHooks.assignToTarget) gInsertMenuHooks.assignToTarget(rack);
    // A synthesiser's own patch names become the lists of the tracks that play it.
    if (err == noErr) RegisterChainPatchNames(rack, GetRackChainHead(rack), 0);
  }
  RequestPluginWindowRefresh(kRefreshMixer);
  return err;
}

OSErr RunInsertMenu(Handle rack, int32_t slot, int32_t pluginClass, Point where, bool trackSlot, int32_t strip) {
  MenuRef menu = BuildInsertMenu(rack, slot, pluginClass);
  if (!menu) return memFullErr;
  InsertMenu(menu, hierMenu);
  for (MenuItemIndex item = 1, n = CountMenuItems(menu); item <= n; ++item) {
    MenuRef sub = nullptr;
    if (GetMenuItemHierarchicalMenu(menu, item, &sub) == noErr && sub) InsertMenu(sub, hierMenu);
  }
  int32_t chosen = PopUpMenuSelect(menu, where.v, where.h, 0);
  OSErr err = noErr;
  MenuRef chosenMenu = (chosen >> 16) != 0 ? GetMenuHandle(MenuID(chosen >> 16)) : nullptr;
  if (chosenMenu) err = HandleInsertMenuChoice(chosenMenu, rack, slot, int16_t(chosen & 0xFFFF), trackSlot, strip);
  DisposeInsertMenu(menu);
  UseAppResFile();
  return err;
}
