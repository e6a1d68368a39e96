/*
 * Keeps the jukebox's settings files: a file is read into the window's state (list, play order,
 * sort column, current row, column widths, font, colors, display flags), and that state is written
 * back. The preset pop-up shows fixed items, then one item per preset file found in the preset
 * folder, then the recent jukebox files; gPresetSpecs and gRecentSpecs map those items back to
 * files and are refilled together with the menu. gJukeboxSettingsSpec names the file a plain save
 * writes to, and gJukeboxSaveAsPending makes the next save ask for a name. The output pop-up maps
 * its items past the fixed ones to instrument indices through gOutputInstruments.
 */
#include "jukebox/jukebox_settings.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "base/bmid_resources.h"
#include "base/error_report.h"
#include "base/preferences_file.h"
#include "jukebox/jukebox_list_display.h"
#include "jukebox/jukebox_window.h"
#include "jukebox/jukebox_window_items.h"
#include "media/jukebox/jukebox_instrument.h"
#include "media/jukebox/jukebox_list.h"
#include "media/jukebox/jukebox_order.h"
#include "media/jukebox/jukebox_player.h"
#include "media/jukebox/jukebox_settings_file.h"
#include "platform/files/aliases.h"
#include "platform/files/file_locations.h"
#include "platform/files/folders.h"
#include "platform/files/sidecars.h"
#include "platform/memory/memory.h"
#include "platform/menus/menus.h"
#include "platform/quickdraw/text.h"
#include "platform/system/sys_beep.h"
#include "song/documents/document_dialog_hooks.h"
#include "song/documents/recent_file_hooks.h"
#include "song/instruments/instrument_record.h"
#include "song/instruments/instrument_table.h"
#include "song_dialogs/file_dialogs.h"
#include "toolkit/drawing/text_drawing.h"

// The file the settings were last read from or saved to; an empty name means none, and then
// SaveJukeboxPreset asks for a file.
FSSpec gJukeboxSettingsSpec;
// Set when the list came from a recent file or folder rather than from a settings file, so the
// next save asks for a name instead of writing over the old file.
bool gJukeboxSaveAsPending = false;

namespace {

constexpr unsigned char kPrefsFileName[] = "\x12" " Jukebox 651 Prefs";
constexpr const char* kPresetFolderName = "Jukebox Presets";
// Items of the preset pop-up before the first preset; item 6 is disabled, and preset i is item 7 +
// i.
constexpr int16_t kFixedPresetItems = 6;
constexpr uint16_t kSaveAtQuit = 0x80;
constexpr uint16_t kOpenLastFile = 0x1000;
// Display flags a file may set: version 4 files these bits, version 5 and later also the next
// mask's extra bits; every other bit of gDrawPrefs is kept.
constexpr uint16_t kFlagsOfVersion4 = 0x4000 | 0x800;
constexpr uint16_t kFlagsOfVersion5 = 0x4000 | 0x800 | 0x40 | 0x100;
// The output pop-up's fixed items, the second disabled; instruments follow from item 3.
constexpr int16_t kFixedOutputItems = 2;

constexpr int32_t kMostRecentFiles = 15;
constexpr int16_t kLastFolderResId = 160;

// Presets in the order of their menu items, sorted by path.
std::vector<FSSpec> gPresetSpecs;
std::vector<FSSpec> gRecentSpecs;  // the recent jukebox files after the presets in the pop-up
bool gPresetsScanned = false;
unsigned char gSaveItemText[256] = {0};
std::vector<int32_t> gOutputInstruments;  // instrument of output item 3 on

// Volume, parent folder and name must all match; the name compare is exact in length and case.
bool SameSpec(const FSSpec& a, const FSSpec& b) {
  return a.vRefNum == b.vRefNum && a.parID == b.parID && a.name[0] == b.name[0] &&
         std::memcmp(a.name + 1, b.name + 1, a.name[0]) == 0;
}

std::string PresetFolderPath() { return PreferencesSubfolderPath(kPresetFolderName); }

JukeboxSettingsRecord RecordFromState() {
  JukeboxSettingsRecord r;
  // Shuffle is stored as sort column -1, which InstallReadList turns back into shuffle on.
  r.sortColumn = GetJukeboxItemValue(kJukeboxShuffleItem) ? -1 : gJukeboxSortColumn;
  r.currentRow = gJukeboxCurrentRow;
  std::copy(gJukeboxColumnWidths, gJukeboxColumnWidths + 12, r.columnWidths);
  r.displayFlags = gDrawPrefs;
  std::copy(gJukeboxColors, gJukeboxColors + 4, r.colors);
  r.rowCount = gJukeboxRowCount;
  GetJukeboxItemText(kJukeboxSearchItem, r.searchText);
  if (gJukeboxListFont.font) GetFontName(gJukeboxListFont.font, r.fontName);
  r.fontSize = gJukeboxListFont.size;
  r.fontStyle = gJukeboxListFont.style;
  // An order is recorded only with a list of at least one entry.
  r.listPresent = gJukeboxList && gJukeboxEntryCount > 0;
  r.orderPresent = r.listPresent && gJukeboxOrder;
  return r;
}

// The list read becomes the jukebox's: the old list cleared, counts and order from the file.
void InstallReadList(JukeboxSettingsContent* c) {
  ClearJukeboxList();
  gJukeboxCurrentRow = -1;
  gJukeboxList = c->list;
  // The jukebox now owns the handle; clearing it here leaves the content without it.
  c->list = Handle();
  SetJukeboxRowCount(c->entryCount);
  // Rows are the shown entries, counted apart from the entries read.
  gJukeboxRowCount = CountShownJukeboxEntries();
  SetJukeboxItemText(kJukeboxSearchItem, c->record.searchText);
  if (c->order) {
    gJukeboxOrder = c->order;
    c->order = Handle();
    // A read order is repaired to fit the list, a missing one is built anew, and either one is
    // saved.
    RepairJukeboxOrder();
  } else {
    BuildJukeboxOrder();
  }
  SaveJukeboxOrder();
  bool shuffle = c->record.sortColumn == -1;
  SetJukeboxItemValue(kJukeboxShuffleItem, shuffle ? 1 : 0);
  // A damaged sort column such as 99 is held to kJukeboxSortColumns - 1; with shuffle the sort
  // column is 0.
  gJukeboxSortColumn = shuffle ? 0 : std::clamp<int32_t>(c->record.sortColumn, 0, kJukeboxSortColumns - 1);
  int32_t row = c->record.currentRow;
  // A row outside 0..rowCount - 1 becomes -1, no row; for example row 5 of a three-row list.
  gJukeboxCurrentRow = row >= 0 && row < gJukeboxRowCount ? row : -1;
  // All 12 words, the filler too, are held to 0..4000.
  for (int32_t i = 0; i < 12; ++i) gJukeboxColumnWidths[i] = std::clamp<int32_t>(c->record.columnWidths[i], 0, 4000);
  LayoutJukeboxColumns();
}

void ApplyFontAndColors(const JukeboxSettingsRecord& r) {
  // Font and colors are taken together, and only when the file names a font; the size is held to
  // 0..64 and the style to its low seven bits.
  if (r.fontName[0] == 0) return;
  short font = 0;
  GetFNum(r.fontName, &font);
  gJukeboxListFont.font = font;
  gJukeboxListFont.size = std::clamp<int16_t>(r.fontSize, 0, 64);
  gJukeboxListFont.style = int16_t(r.fontStyle & 0x7F);
  std::copy(r.colors, r.colors + 4, gJukeboxColors);
}

void MergeDisplayFlags(const JukeboxSettingsRecord& r) {
  // A version 4 file sets only bits 0x4000 and 0x800; a file below version 4 gives mask 0 and
  // leaves gDrawPrefs unchanged.
  uint16_t mask = r.version >= 5 ? kFlagsOfVersion5 : r.version == 4 ? kFlagsOfVersion4 : 0;
  gDrawPrefs = uint16_t((gDrawPrefs & ~mask) | (r.displayFlags & mask));
  CheckJukeboxOptionsMenu();
}

void ChoosePresetItemOf(const FSSpec& file) {
  for (size_t i = 0; i < gPresetSpecs.size(); ++i)
    if (SameSpec(gPresetSpecs[i], file)) SetJukeboxItemValue(kJukeboxPresetItem, int32_t(kFixedPresetItems + 1 + i));
}

}  // namespace

OSErr MakeJukeboxPrefsSpec(FSSpec* spec) { return MakeSpecInPrefsFolder(kPrefsFileName, spec); }

OSErr ReadJukeboxSettings(const FSSpec* file, bool remember) {
  if (!file) return paramErr;
  JukeboxSettingsContent c;
  OSErr err = ReadJukeboxSettingsFile(file, &c);
  // A version the reader does not know: made by a newer version, or its version is damaged.
  if (err == paramErr) err = kJukeboxSettingsVersionErr;
  if (err != noErr) {  // nothing changes
    ReportFileError(err, file->name, kFileActionRead);
    return err;
  }
  // Only when remembered does this file become the target of the next plain save.
  if (remember) {
    gJukeboxSettingsSpec = *file;
    gJukeboxSaveAsPending = false;
  }
  // Font and colors are read from version 4 on.
  if (c.record.version >= 4) ApplyFontAndColors(c.record);
  bool listRead = c.list != Handle();
  if (listRead) InstallReadList(&c);
  ChoosePresetItemOf(*file);
  MergeDisplayFlags(c.record);
  SetJukeboxListFileItem(false);
  // Sort buttons, column sizes and the selection change only when a list was read; the scroll bar,
  // list and time display are redrawn in any case.
  if (listRead) {
    SetJukeboxSortButtons();
    AutosizeJukeboxColumns(0);
    SelectJukeboxEntryRow(gJukeboxCurrentRow, false, true, nullptr);
  }
  DisposeJukeboxSettingsContent(&c);
  UpdateJukeboxScrollBar(gJukeboxCurrentRow, gJukeboxRowCount);
  DrawJukeboxList();
  RefreshJukeboxTimeDisplay();
  return noErr;
}

OSErr WriteJukeboxSettings(const FSSpec* file) { return WriteJukeboxSettingsFile(file, RecordFromState()); }

OSErr SaveJukeboxPreset(int32_t mode) {
  OSErr err = noErr;
  // Mode 2, a pending save-as or no known file asks for a file; otherwise the current file is
  // written over.
  if (mode == 2 || gJukeboxSaveAsPending || gJukeboxSettingsSpec.name[0] == 0) {
    std::string folder = PresetFolderPath();
    FSSpec folderSpec, file;
    bool hasFolder = !folder.empty() && PathToSpec(folder, &folderSpec) == noErr;
    OSType type = kJukeboxPresetType;
    const unsigned char kDefaultName[] = "\x07" "Jukebox";
    // The dialog proposes the current file's name, or the default name when there is none.
    ConstStr255Param name = gJukeboxSettingsSpec.name[0] ? gJukeboxSettingsSpec.name : kDefaultName;
    err = RunNavPutFileDialog(&type, 1, kSaveDialogKind, name, &file, hasFolder ? &folderSpec : nullptr, 0, 0, 0,
                              nullptr);
    // Cancel is no error: noErr with nothing written and the state unchanged.
    if (err != noErr) return err == userCanceledErr ? OSErr(noErr) : err;
    err = WriteJukeboxSettings(&file);
    if (err != noErr) return err;
    gJukeboxSettingsSpec = file;
    gJukeboxSaveAsPending = false;
    // Rescanned so a preset saved into the folder appears in the pop-up.
    ScanJukeboxPresets(true);
  } else {
    err = WriteJukeboxSettings(&gJukeboxSettingsSpec);
    if (err != noErr) return err;
  }
  // Chooses the item whose text is the file's name, item 1 when none matches.
  SelectPopupItemByText(kJukeboxPresetItem, gJukeboxSettingsSpec.name);
  SetJukeboxListFileItem(false);
  return noErr;
}

void SaveJukeboxSettings() {
  // Only with the jukebox window open and the save-at-quit flag set; the prefs file then becomes
  // the current settings file.
  if (!JukeboxDialog() || !(gDrawPrefs & kSaveAtQuit)) return;
  FSSpec prefs;
  if (MakeJukeboxPrefsSpec(&prefs) != noErr) return;
  gJukeboxSettingsSpec = prefs;
  gJukeboxSaveAsPending = false;
  // A failure is reported here, not returned.
  if (OSErr err = WriteJukeboxSettings(&prefs); err != noErr) ReportError(err);
}

bool ReadJukeboxStartSettings(Handle lastFileAlias) {
  // With the open-last-file flag nothing is read here: true only when the alias resolved into
  // gJukeboxSettingsSpec.
  if (gDrawPrefs & kOpenLastFile) {
    Boolean changed = false;
    return lastFileAlias && ResolveAlias(nullptr, lastFileAlias, &gJukeboxSettingsSpec, &changed) == noErr;
  }
  FSSpec prefs;
  if (MakeJukeboxPrefsSpec(&prefs) != noErr) return false;
  // Otherwise save-at-quit is turned on and the prefs file is read when it exists; the result is
  // false in every such case.
  gDrawPrefs |= kSaveAtQuit;
  FInfo info;
  if (FSpGetFInfo(&prefs, &info) == noErr) ReadJukeboxSettings(&prefs, true);
  return false;
}

OSErr RememberJukeboxFolder(const FSSpec* folder) {
  AliasHandle alias = nullptr;
  OSErr err = NewAliasMinimal(folder, &alias);
  if (err != noErr) return err;
  Handle h = Handle(alias);
  // The alias is stored as resource 160 under the given name; the handle is disposed whatever the
  // write returns.
  err = WriteBMIDResource(&h, kLastFolderResId, reinterpret_cast<const unsigned char*>("\x0D" "Jukebox Start"), true);
  DisposeHandle(h);
  return err;
}

bool AddJukeboxPresetFile(const FSSpec& file) {
  FInfo info;
  // Only files of the preset type are kept.
  if (FSpGetFInfo(&file, &info) != noErr || info.fdType != kJukeboxPresetType) return false;
  gPresetSpecs.push_back(file);
  return true;
}

void ScanJukeboxPresets(bool rebuild) {
  gPresetSpecs.clear();
  std::string folder = PresetFolderPath();
  std::error_code ec;
  std::vector<std::string> paths;
  // Errors go into ec, so a missing or unreadable folder leaves no presets instead of throwing.
  if (!folder.empty() && std::filesystem::is_directory(folder, ec))
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
      if (entry.is_regular_file(ec)) paths.push_back(entry.path().string());
  std::sort(paths.begin(), paths.end());
  for (const std::string& path : paths) {
    FSSpec file;
    if (PathToSpec(path, &file) == noErr) AddJukeboxPresetFile(file);
  }
  // Set even when no folder was found, so ScanJukeboxPresetsOnce scans only once.
  gPresetsScanned = true;
  if (rebuild) RebuildJukeboxPresetMenu();
}

void ScanJukeboxPresetsOnce() {
  if (!gPresetsScanned) ScanJukeboxPresets(true);
}

void RebuildJukeboxPresetMenu() {
  ControlRef popup = JukeboxItemControl(kJukeboxPresetItem);
  MenuRef menu = popup ? GetControlPopupMenuHandle(popup) : nullptr;
  if (!menu) return;
  Str255 chosen = {0};
  // The chosen item's text is kept so the same item is chosen again after the rebuild, or item 1
  // when it is gone.
  GetJukeboxPopupText(kJukeboxPresetItem, chosen);
  while (CountMenuItems(menu) > kFixedPresetItems) DeleteMenuItem(menu, CountMenuItems(menu));
  for (const FSSpec& spec : gPresetSpecs) AppendMenuItemTextLiteral(menu, spec.name);
  FSSpec recent[kMostRecentFiles];
  // GetRecentJukeboxFiles gives how many of up to 15 entries it filled.
  gRecentSpecs.assign(recent, recent + GetRecentJukeboxFiles(recent, kMostRecentFiles));
  for (const FSSpec& spec : gRecentSpecs) AppendMenuItemTextLiteral(menu, spec.name);
  DisableMenuItem(menu, kFixedPresetItems);
  SelectPopupItemByText(kJukeboxPresetItem, chosen);
}

OSErr SelectJukeboxPreset(int32_t index) {
  if (index < 0) return noErr;
  // Index counts from the first item after the fixed ones, presets first; with 3 presets, index 4
  // is the second recent file.
  if (index < int32_t(gPresetSpecs.size())) {
    FSSpec spec = gPresetSpecs[size_t(index)];
    return ReadJukeboxSettings(&spec, true);
  }
  index -= int32_t(gPresetSpecs.size());
  // An index past the recent files is ignored with noErr.
  if (index >= int32_t(gRecentSpecs.size())) return noErr;
  // A recently opened file or folder: its files become the list, and the next save asks for a
  // name.
  FSSpec spec = gRecentSpecs[size_t(index)];
  OSErr err = OpenIntoJukebox(&spec, true, -1, 0);
  // Set even when opening failed.
  gJukeboxSaveAsPending = true;
  RebuildJukeboxPresetMenu();
  SetJukeboxListFileItem(false);
  return err;
}

void SelectPopupItemByText(int16_t item, ConstStr255Param text) {
  ControlRef popup = JukeboxItemControl(item);
  MenuRef menu = popup ? GetControlPopupMenuHandle(popup) : nullptr;
  if (!menu) return;
  // The maximum follows the item count, which changes with each rebuild.
  SetControl32BitMaximum(popup, CountMenuItems(menu));
  int32_t chosen = 1;
  // A null or empty text selects item 1; otherwise the first item with equal bytes.
  for (int32_t i = 1; text && text[0] && i <= CountMenuItems(menu); ++i) {
    Str255 own;
    GetMenuItemText(menu, MenuItemIndex(i), own);
    if (own[0] == text[0] && std::memcmp(own + 1, text + 1, own[0]) == 0) {
      chosen = i;
      break;
    }
  }
  SetControl32BitValue(popup, chosen);
}

void SetJukeboxListFileItem(bool enable) {
  ControlRef popup = JukeboxItemControl(kJukeboxPresetItem);
  MenuRef menu = popup ? GetControlPopupMenuHandle(popup) : nullptr;
  if (!menu) return;
  // Item 1's first text is kept as the base, so each call appends the name to it and not to the
  // previous name.
  if (gSaveItemText[0] == 0) GetMenuItemText(menu, 1, gSaveItemText);
  // The list-file flag is on only when enabled, with a known file and no save-as pending.
  bool on = enable && !gJukeboxSaveAsPending && gJukeboxSettingsSpec.name[0] != 0;
  gDrawPrefs = uint16_t(on ? gDrawPrefs | kJukeboxListFileShown : gDrawPrefs & ~kJukeboxListFileShown);
  Str255 text;
  std::memcpy(text, gSaveItemText, size_t(gSaveItemText[0]) + 1);
  // The name is appended after a space only when the whole fits in 255 bytes; a 4-byte base and a
  // 20-byte name give 25.
  if (gJukeboxSettingsSpec.name[0] && text[0] + 1 + gJukeboxSettingsSpec.name[0] <= 255) {
    text[++text[0]] = ' ';
    std::memcpy(text + 1 + text[0], gJukeboxSettingsSpec.name + 1, gJukeboxSettingsSpec.name[0]);
    text[0] = uint8_t(text[0] + gJukeboxSettingsSpec.name[0]);
  }
  SetMenuItemText(menu, 1, text);
  if (gJukeboxSettingsSpec.name[0]) EnableMenuItem(menu, 1);
  else DisableMenuItem(menu, 1);
  if (on) SetControl32BitValue(popup, 1);
}

void FillJukeboxInstrumentMenu() {
  ControlRef popup = JukeboxItemControl(kJukeboxOutputItem);
  MenuRef menu = popup ? GetControlPopupMenuHandle(popup) : nullptr;
  if (!menu) return;
  while (CountMenuItems(menu) > kFixedOutputItems) DeleteMenuItem(menu, CountMenuItems(menu));
  gOutputInstruments.clear();
  // A first key of 0 means no instrument chosen, and the default device's keys are taken.
  if (gJukebox.instrumentKeys[0] == 0) {
    gJukebox.instrumentKeys[0] = gDefaultInstrumentDevice[0];
    gJukebox.instrumentKeys[1] = gDefaultInstrumentDevice[1];
  }
  int32_t found = FindJukeboxInstrument(&gJukebox);
  int32_t chosen = 1;
  for (int32_t i = 0; i < gInstrumentCount; ++i) {
    uint8_t* record = GetInstrumentRecord(i);
    // Only instruments whose first device is audio are listed; their table index is kept for
    // ChooseJukeboxInstrument.
    if (!record || InstrumentView(record).DeviceKind(0) != kDeviceKindAudio) continue;
    gOutputInstruments.push_back(i);
    AppendMenuItemTextLiteral(menu, InstrumentView(record).Name());
    // The found instrument's item is chosen; item 1 when it is not listed.
    if (i == found) chosen = CountMenuItems(menu);
  }
  DisableMenuItem(menu, 2);
  SetControl32BitMaximum(popup, CountMenuItems(menu));
  SetControl32BitValue(popup, chosen);
}

void ChooseJukeboxInstrument() {
  // Item 3 maps to gOutputInstruments[0]; the fixed items give a negative value and change
  // nothing.
  int32_t value = GetJukeboxItemValue(kJukeboxOutputItem) - kFixedOutputItems - 1;
  if (value >= 0 && value < int32_t(gOutputInstruments.size())) {
    uint8_t* record = GetInstrumentRecord(gOutputInstruments[size_t(value)]);
    if (record) {
      InstrumentView v(record);
      gJukebox.instrumentKeys[0] = v.DeviceKind(0);
      gJukebox.instrumentKeys[1] = v.Port(0);
      gJukebox.instrumentKeys[2] = 0;
      RebindJukeboxOutput();
    }
  }
  // Refilled in any case, so the pop-up shows the instrument now found.
  FillJukeboxInstrumentMenu();
}
