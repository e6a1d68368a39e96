#include "mixer/presets/program_popup.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "mixer/presets/component_preset_dialog.h"
#include "mixer/presets/preset_folders.h"
#include "mixer/presets/program_lists.h"
#include "mixer/presets/vst_preset_files.h"
#include "platform/files/file_locations.h"
#include "platform/files/folders.h"
#include "platform/memory/memory.h"
#include "platform/menus/menus.h"
#include "platform/resources/resource_manager.h"
#include "platform/text/pascal_strings.h"
#include "platform/text/text_case.h"
#include "plugins/host/insert_chains.h"
#include "plugins/host/plugin_host_hooks.h"
#include "plugins/host/plugin_instance.h"
#include "plugins/host/plugin_parameters.h"
#include "plugins/host/plugin_preset_lists.h"
#include "plugins/host/plugin_programs.h"
#include "plugins/host/plugin_state.h"
#include "plugins/library/component_presets.h"
#include "plugins/library/plugin_table.h"
#include "base/error_report.h"
#include "song_dialogs/file_dialogs.h"
#include "song/model/song_context.h"

namespace {

constexpr MenuID kProgramMenuId = 31923;
// The folders' submenus: this id and on, in the order the folders are met.
constexpr MenuID kFolderMenuIdBase = 32400;
constexpr int16_t kSaveDialogKind = 2;
constexpr OSType kComponentPresetFileType = FourCC("aupr");
constexpr int16_t kCheckMark = 0x12;

bool IsVst(const PluginInstance* instance) { return instance->effect != nullptr; }

void AppendText(MenuRef menu, int16_t item, bool enabled) {
  Str255 text;
  GetIndString(text, kProgramTextsStrList, item);
  AppendMenuItemTextLiteral(menu, text);
  if (!enabled) DisableMenuItem(menu, CountMenuItems(menu));
}

// The pop-up's presets as a tree: a component's preset files that lie in sub-folders of its
// preset folder go into a submenu per folder (nested as the folders are, a folder of the same
// name in several domains being one), each listed at its first preset; every other preset
// lies in the pop-up itself, one after the other. A menu's entry is a preset (k of both
// lists) or a folder (-1 - its index in folders).
struct PresetTree {
  std::vector<std::string> folders;              // "a", "a/b": the folders, in the order met
  std::vector<std::vector<int32_t>> entries;     // per folder, then the pop-up's user part last
  std::vector<std::pair<int32_t, int16_t>> places;  // per preset: its menu (-1 the pop-up) and item
};

constexpr int32_t kPopUpMenu = -1;

// The folders below its domain's preset folder that hold the file of user slot `slot`.
std::vector<std::string> PresetFolders(const PluginInstance* instance, int32_t slot) {
  Handle user = instance->secondHandle;
  const PluginInfo* info = PluginInfoAt(int32_t(instance->tableIndex));
  if (IsVst(instance) || info == nullptr || GetPresetFlags(user, slot) != kPresetFileAlias) return {};
  char path[4096] = {};
  GetPresetFileAlias(user, slot, path, int32_t(sizeof path));
  const std::string file = path;
  for (int16_t domain : {kPresetDomainUser, kPresetDomainLocal, kPresetDomainNetwork}) {
    std::string root = GetComponentPresetFolder(info, domain, false, nullptr);
    if (root.empty() || file.compare(0, root.size() + 1, root + "/") != 0) continue;
    std::vector<std::string> names;
    std::string rest = file.substr(root.size() + 1);
    for (size_t slash = rest.find('/'); slash != std::string::npos; slash = rest.find('/')) {
      if (slash > 0) names.push_back(rest.substr(0, slash));
      rest.erase(0, slash + 1);
    }
    return names;
  }
  return {};
}

PresetTree LayOutPresets(const PluginInstance* instance) {
  PresetTree tree;
  const int32_t factory = CountFactoryPresets(instance), all = CountCombinedPresets(instance);
  std::vector<int32_t> top;
  auto menuOf = [&](int32_t folder) -> std::vector<int32_t>& { return folder < 0 ? top : tree.entries[size_t(folder)]; };
  tree.places.assign(size_t(all), {kPopUpMenu, 0});
  std::vector<std::pair<int32_t, size_t>> spots(size_t(all), {kPopUpMenu, 0});
  for (int32_t k = 0; k < all; ++k) {
    int32_t menu = kPopUpMenu;
    std::string key;
    if (k >= factory)
      for (const std::string& name : PresetFolders(instance, k - factory)) {
        key += (key.empty() ? "" : "/") + name;
        auto found = std::find(tree.folders.begin(), tree.folders.end(), key);
        int32_t folder = int32_t(found - tree.folders.begin());
        if (found == tree.folders.end()) {
          tree.folders.push_back(key);
          tree.entries.emplace_back();
          menuOf(menu).push_back(-1 - folder);
        }
        menu = folder;
      }
    if (k < factory) continue;  // the factory presets come before the user part
    menuOf(menu).push_back(k);
    spots[size_t(k)] = {menu, menuOf(menu).size()};
  }
  for (int32_t k = 0; k < all; ++k) {
    if (k < factory) {
      tree.places[size_t(k)] = {kPopUpMenu, int16_t(k + kProgramItemsBefore + 1)};
      continue;
    }
    auto [menu, n] = spots[size_t(k)];
    tree.places[size_t(k)] = {menu, int16_t(menu == kPopUpMenu ? factory + kProgramItemsBefore + 1 + int32_t(n) : int32_t(n))};
  }
  tree.entries.push_back(top);
  return tree;
}

// The entry of item `item` of a menu of the tree (kPopUpMenu: the pop-up itself); -1 - folder,
// a preset, or kNoEntry (a save item, the heading or the separator).
constexpr int32_t kNoEntry = INT32_MIN;
int32_t EntryOfItem(const PluginInstance* instance, const PresetTree& tree, int32_t menu, int16_t item) {
  int32_t factory = CountFactoryPresets(instance);
  if (menu == kPopUpMenu) {
    int32_t k = item - kProgramItemsBefore - 1;
    if (k >= 0 && k < factory) return k;
    if (k <= factory) return kNoEntry;
    item = int16_t(k - factory);
    menu = int32_t(tree.folders.size());
  }
  if (menu < 0 || menu >= int32_t(tree.entries.size())) return kNoEntry;
  const std::vector<int32_t>& entries = tree.entries[size_t(menu)];
  return item >= 1 && item <= int16_t(entries.size()) ? entries[size_t(item - 1)] : kNoEntry;
}

// The submenus of the last pop-up built, kept until the next one.
std::vector<MenuRef> gFolderMenus;

void DisposeFolderMenus() {
  for (MenuRef menu : gFolderMenus) DisposeMenu(menu);
  gFolderMenus.clear();
}

void AppendPresetName(MenuRef menu, const PluginInstance* instance, int32_t k) {
  Handle list;
  int32_t slot = 0;
  FindCombinedPreset(instance, k, &list, &slot);
  Str31 name;
  GetPresetName(list, slot, name);
  if (name[0] == 0) {
    name[0] = 1;
    name[1] = ' ';
  }
  AppendMenuItemTextLiteral(menu, name);
}

// Fills the menu with the tree's entries of `folder`, building the submenus of its folders.
void AppendTreeEntries(MenuRef menu, const PluginInstance* instance, const PresetTree& tree, size_t folder) {
  for (int32_t entry : tree.entries[folder]) {
    if (entry >= 0) {
      AppendPresetName(menu, instance, entry);
      continue;
    }
    const size_t sub = size_t(-1 - entry);
    const std::string& key = tree.folders[sub];
    Str255 title;
    CopyCStringToPascal(key.substr(key.rfind('/') + 1).c_str(), title);
    AppendMenuItemTextLiteral(menu, title);
    MenuRef child = NewMenu(MenuID(kFolderMenuIdBase + int32_t(sub)), title);
    if (!child) continue;
    gFolderMenus.push_back(child);
    AppendTreeEntries(child, instance, tree, sub);
    SetMenuItemHierarchicalMenu(menu, CountMenuItems(menu), child);
  }
}

// The menu of tree menu `menu` (kPopUpMenu: the pop-up) among the built ones.
MenuRef BuiltMenu(MenuRef popUp, int32_t menu) {
  if (menu == kPopUpMenu) return popUp;
  for (MenuRef built : gFolderMenus)
    if (GetMenuID(built) == MenuID(kFolderMenuIdBase + menu)) return built;
  return nullptr;
}

// The pop-up's item that leads to preset k: its own, or that of its outermost folder.
int16_t PopUpItemOf(const PluginInstance* instance, const PresetTree& tree, int32_t k) {
  auto [menu, item] = tree.places[size_t(k)];
  if (menu == kPopUpMenu) return item;
  const std::string& key = tree.folders[size_t(menu)];
  const std::string outer = key.substr(0, key.find('/'));
  const std::vector<int32_t>& top = tree.entries.back();
  for (size_t i = 0; i < top.size(); ++i)
    if (top[i] < 0 && tree.folders[size_t(-1 - top[i])] == outer)
      return int16_t(CountFactoryPresets(instance) + kProgramItemsBefore + 2 + int32_t(i));
  return 0;
}

}  // namespace

MenuRef NewProgramMenu(PluginInstance* instance) {
  DisposeFolderMenus();
  Str255 title = {0};
  MenuRef menu = NewMenu(kProgramMenuId, title);
  if (menu == nullptr) return nullptr;
  bool namesOnly = IsNamesOnlyPlugin(instance);
  AppendText(menu, kProgramTextSaveProgram, !namesOnly);
  if (IsVst(instance)) AppendText(menu, kProgramTextSaveBank, !namesOnly);
  else AppendText(menu, kProgramTextLoadPreset, true);
  AppendText(menu, kProgramTextHeading, false);
  const PresetTree tree = LayOutPresets(instance);
  for (int32_t k = 0; k < CountFactoryPresets(instance); ++k) AppendPresetName(menu, instance, k);
  if (CountCombinedPresets(instance) > CountFactoryPresets(instance)) {
    AppendText(menu, kProgramTextUserPresets, false);
    AppendTreeEntries(menu, instance, tree, tree.folders.size());
  }
  if (instance->programWord >= 0 && instance->programWord < CountCombinedPresets(instance)) {
    auto [where, item] = tree.places[size_t(instance->programWord)];
    if (MenuRef marked = BuiltMenu(menu, where)) SetItemMark(marked, item, kCheckMark);
  }
  return menu;
}

void DisposeProgramMenu(MenuRef menu) {
  if (menu) DisposeMenu(menu);
  DisposeFolderMenus();
}

namespace {

void ChangedProgram() {
  SetSongModified();
  RequestPluginWindowRefresh(kRefreshMixer | kRefreshMainEditor | kRefreshTrackWindow);
}

// Where the save dialog starts: "<plug-in name> <presets word>" in the audio folder.
bool SaveFolder(const PluginInstance* instance, FSSpec* folder) {
  std::string audio = StandardFolderPath(kLocalDomain, kAudioFolderType, kDontCreateFolder);
  Str255 word;
  GetIndString(word, kProgramTextsStrList, kProgramTextPresets);
  const PluginInfo* info = PluginInfoAt(int32_t(instance->tableIndex));
  if (audio.empty() || info == nullptr) return false;
  std::string name(reinterpret_cast<const char*>(info->name + 1), info->name[0]);
  std::string path = audio + "/" + name + " " + std::string(reinterpret_cast<const char*>(word + 1), word[0]);
  std::error_code error;
  if (!std::filesystem::is_directory(path, error)) return false;
  return PathToSpec(path, folder) == noErr;
}

// A one-slot list of the current program (values, and the chunk of a plug-in that keeps its
// state in one; for the bank, the bank's chunk).
Handle CurrentProgramList(PluginInstance* instance, uint32_t id, bool bank) {
  std::vector<float> values(instance->parameterCount);
  for (uint32_t p = 0; p < instance->parameterCount; ++p) values[p] = GetPluginParameterChecked(instance, int32_t(p));
  Handle chunk;
  if (PluginHasChunks(instance)) {
    const void* data = nullptr;
    int32_t length = SavePluginClassInfo(instance, &data, bank);
    if (length > 0 && PtrToHand(data, &chunk, length) != noErr) return Handle();
  }
  Handle list = NewSinglePresetList(instance->parameterCount);
  PluginPresetData preset{id, instance->parameterCount, instance->name, chunk,
                          chunk ? (kPresetChunk | (bank ? uint32_t(kPresetBankChunk) : 0u)) : 0u, values.data()};
  if (!list || ReplacePresetSlot(list, 0, preset, false, false) != noErr) {
    if (chunk) DisposeHandle(chunk);
    DisposePluginPresetList(&list);
  }
  return list;
}

// Every program with its values, for the bank of a plug-in without chunks.
Handle BankProgramList(PluginInstance* instance, uint32_t id) {
  Handle list = NewPluginPresetList(0, 0);
  int32_t noted = GetCurrentProgram(instance);
  for (int32_t i = 0; list && i < int32_t(instance->programCount); ++i) {
    SetProgramQuietly(instance, i);
    Handle one = CurrentProgramList(instance, id, false);
    char text[256] = {};
    GetProgramName(instance, text, sizeof text);
    Str31 name;
    name[0] = uint8_t(strnlen(text, kPresetNameMax));
    std::memcpy(name + 1, text, name[0]);
    std::vector<float> values(GetPresetCount(one, 0));
    for (size_t p = 0; p < values.size(); ++p) values[p] = GetPresetValue(one, 0, int32_t(p));
    PluginPresetData preset{id, uint32_t(values.size()), name, Handle(), 0, values.data()};
    bool ok = one && AppendPreset(list, preset) == noErr;
    DisposePluginPresetList(&one);
    if (!ok) DisposePluginPresetList(&list);
  }
  if (noted >= 0) SetProgramQuietly(instance, noted);
  return list;
}

// The saved file becomes a user preset under the name the preset folders give it when read
// again: one of the same name (any case) is replaced.
void KeepSavedPreset(PluginInstance* instance, Handle saved, const FSSpec* file, bool bank) {
  if (!instance->secondHandle) instance->secondHandle = NewPluginPresetList(0, 0);
  Handle user = instance->secondHandle;
  if (!user) return;
  const PluginInfo* info = PluginInfoAt(int32_t(instance->tableIndex));
  Str31 savedName;
  SavedPresetName(file->name, bank, info && (info->pluginFlags & kPluginFlagPresetsNamedAfterFiles), savedName);
  int32_t slot = CountPresets(user);
  for (int32_t k = 0; k < CountPresets(user); ++k) {
    Str31 name;
    GetPresetName(user, k, name);
    if (EqualString(name, savedName, false, true)) slot = k;
  }
  Handle chunk = GetPresetChunk(saved, 0);
  Handle copy = chunk;
  if (chunk && HandToHand(&copy) != noErr) return;
  std::vector<float> values(GetPresetCount(saved, 0));
  for (size_t p = 0; p < values.size(); ++p) values[p] = GetPresetValue(saved, 0, int32_t(p));
  PluginPresetData preset{GetPresetId(saved, 0), uint32_t(values.size()), savedName, copy,
                          GetPresetFlags(saved, 0), values.data()};
  OSErr err = slot < CountPresets(user) ? ReplacePresetSlot(user, slot, preset, true, false)
                                        : AppendPreset(user, preset);
  if (err != noErr && copy) DisposeHandle(copy);
  if (err == noErr && bank && !chunk) SetPresetFileAlias(user, slot, SpecToPath(file).c_str());
  if (err == noErr) instance->programWord = CountFactoryPresets(instance) + slot;
}

bool SaveProgramFile(PluginInstance* instance, bool bank) {
  const PluginInfo* info = PluginInfoAt(int32_t(instance->tableIndex));
  uint32_t id = info ? info->uniqueId : 0;
  OSType type = bank ? kVstBankFileType : kVstProgramFileType;
  Str255 defaultName;
  std::string name(reinterpret_cast<const char*>(instance->name + 1), instance->name[0]);
  name += bank ? ".fxb" : ".fxp";
  defaultName[0] = uint8_t(std::min<size_t>(name.size(), 63));
  std::memcpy(defaultName + 1, name.data(), defaultName[0]);
  FSSpec folder, file;
  bool hasFolder = SaveFolder(instance, &folder);
  OSErr err = RunNavPutFileDialog(&type, 1, kSaveDialogKind, defaultName, &file,
                                  hasFolder ? &folder : nullptr, 0, 0, 0, nullptr);
  if (err != noErr) return false;
  Handle list = bank && !PluginHasChunks(instance) ? BankProgramList(instance, id)
                                                   : CurrentProgramList(instance, id, bank);
  if (!list) {
    ReportError(memFullErr);
    return false;
  }
  PresetWriteRequest request{list, type, id};
  err = WriteVstPresetFile(&file, &request);
  if (err == noErr) KeepSavedPreset(instance, list, &file, bank);
  DisposePluginPresetList(&list);
  if (err != noErr) ReportFileError(err, file.name, kFileActionSave);
  return err == noErr;
}

// A component's preset through the put-file dialog (the save dialog's Save As), starting in the
// user's preset folder of the plug-in.
bool SaveComponentPresetAs(PluginInstance* instance) {
  const PluginInfo* info = PluginInfoAt(int32_t(instance->tableIndex));
  OSErr err = noErr;
  std::string folderPath = GetComponentPresetFolder(info, kPresetDomainUser, true, &err);
  FSSpec folder, file;
  bool hasFolder = !folderPath.empty() && PathToSpec(folderPath, &folder) == noErr;
  std::string name(reinterpret_cast<const char*>(instance->name + 1), instance->name[0]);
  name = ComponentPresetFileName(name.empty() ? "untitled" : name);
  Str255 defaultName;
  defaultName[0] = uint8_t(std::min<size_t>(name.size(), 63));
  std::memcpy(defaultName + 1, name.data(), defaultName[0]);
  OSType type = kComponentPresetFileType;
  err = RunNavPutFileDialog(&type, 1, kSaveDialogKind, defaultName, &file, hasFolder ? &folder : nullptr, 0, 0, 0, nullptr);
  if (err != noErr) return false;
  err = SaveComponentPresetToPath(instance, SpecToPath(&file));
  if (err != noErr) ReportFileError(err, file.name, kFileActionSave);
  return err == noErr;
}

// A component's preset: the save dialog (a name and a domain), and the user list read again with
// the new file.
bool SaveComponentPreset(PluginInstance* instance) {
  if (!RunComponentPresetSaveDialog(instance, SaveComponentPresetAs, nullptr)) return false;
  OpenInsertInstance(instance, Handle(), nullptr, kProgramListsRebuild | kProgramListsDropUser | kProgramListsWithUser);
  return true;
}

// A component's preset file chosen in the open dialog: the plug-in takes its state and name,
// and the preset is marked when the user list shows it.
bool LoadComponentPreset(PluginInstance* instance) {
  std::string path;
  if (RunRestorePresetDialog(instance, &path) != noErr) return false;
  std::string name = ComponentPresetDisplayName(path);
  instance->name[0] = uint8_t(std::min<size_t>(name.size(), kPresetNameMax));
  std::memcpy(instance->name + 1, name.data(), instance->name[0]);
  instance->programWord = FindUserPresetFile(instance, path.c_str());
  return true;
}

// The preset of an item of the pop-up (menu kProgramMenuId) or of a folder's submenu applied.
bool ApplyChosenPreset(PluginInstance* instance, MenuID menu, int16_t item) {
  const PresetTree tree = LayOutPresets(instance);
  int32_t k = EntryOfItem(instance, tree, menu == kProgramMenuId ? kPopUpMenu : int32_t(menu - kFolderMenuIdBase), item);
  if (k < 0 || ApplyPluginPreset(instance, k) != noErr) return false;
  ChangedProgram();
  return true;
}

}  // namespace

bool DoProgramPopupItem(PluginInstance* instance, int16_t item) {
  if (instance == nullptr) return false;
  if (item == kProgramItemLoadPreset && !IsVst(instance)) {
    bool loaded = LoadComponentPreset(instance);
    if (loaded) ChangedProgram();
    return loaded;
  }
  if (item == kProgramItemSaveProgram || item == kProgramItemSaveBank) {
    if (IsNamesOnlyPlugin(instance) || (item == kProgramItemSaveBank && !IsVst(instance))) return false;
    bool saved = IsVst(instance) ? SaveProgramFile(instance, item == kProgramItemSaveBank) : SaveComponentPreset(instance);
    if (saved) ChangedProgram();
    return saved;
  }
  return ApplyChosenPreset(instance, kProgramMenuId, item);
}

bool DoProgramPopupChoice(PluginInstance* instance, MenuID menu, int16_t item) {
  if (instance == nullptr) return false;
  return menu == kProgramMenuId ? DoProgramPopupItem(instance, item) : ApplyChosenPreset(instance, menu, item);
}

bool RunProgramPopup(PluginInstance* instance, Point where) {
  if (instance == nullptr) return false;
  MenuRef menu = NewProgramMenu(instance);
  if (menu == nullptr) return false;
  InsertMenu(menu, -1);
  int16_t current = 0;
  if (instance->programWord >= 0 && instance->programWord < CountCombinedPresets(instance))
    current = PopUpItemOf(instance, LayOutPresets(instance), instance->programWord);
  int32_t chosen = PopUpMenuSelect(menu, where.v, where.h, current);
  DeleteMenu(kProgramMenuId);
  DisposeProgramMenu(menu);
  int16_t item = int16_t(chosen & 0xFFFF);
  if ((chosen >> 16) == 0 || item < 1) return false;
  return DoProgramPopupChoice(instance, MenuID(chosen >> 16), item);
}
