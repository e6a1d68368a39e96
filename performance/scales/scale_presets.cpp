/*
 * Keeps each scale record's preset list in step with the resource files. ListScalePresets copies
 * the factory presets into the preferences file on first use, then rebuilds the menu and the
 * itemIds table that maps menu items to resource ids and back. LoadScalePreset reads the current
 * item's 32-byte block into the record, and SaveScalePresetBlock and DeleteCurrentScalePreset
 * change the preferences file, flush it and relist. Every routine works on the record under
 * gScalePtr, so work on the chord record needs gScalePtr pointed at it first, as InitScaleRecords
 * does.
 */
#include "performance/scales/scale_presets.h"

#include <algorithm>
#include <cstring>

#include "base/app_strings.h"
#include "base/busy_cursor.h"
#include "base/resource_files.h"
#include "performance/scales/chord_naming.h"
#include "performance/scales/scale_walker.h"
#include "platform/memory/memory.h"
#include "platform/menus/menus.h"
#include "platform/resources/resources.h"

namespace {

constexpr int32_t kFirstFreeId = 3;
constexpr uint16_t kScaleStartFlags = 0x8 | 0x1000;

// Copies the factory presets of the application file into the current (preferences) file,
// unless it holds presets of the type and the marker that says they were copied.
void CopyFactoryPresets(const Scale& s) {
  // held counts the presets already in the current file. When presets are there and the marker
  // exists, nothing is copied again.
  int32_t held = Count1Resources(s.presetType);
  SInt16 prefs = CurResFile();
  // The marker's id is the low byte of the record's type.
  Handle marker = Get1Resource(kPresetMarkerType, SInt16(s.presetType & 0xff));
  if (held > 0 && marker) return ReleaseResource(marker);
  if (!marker) CreatePresetMarker(SInt16(s.presetType & 0xff), &marker);
  OSType factory = FactoryPresetType(s.presetType);
  // The application file is made current again on each pass, because adding a preset needs the
  // preferences file current.
  UseResFile(gAppResFile);
  int32_t count = Count1Resources(factory);
  int32_t nextId = kFirstFreeId;
  for (int32_t i = 1; i <= count && nextId <= kMaxPresetItems; ++i) {
    UseResFile(gAppResFile);
    Handle h = Get1IndResource(factory, SInt16(i));
    if (!h) continue;
    SInt16 id = 0;
    ResType type = 0;
    Str255 name;
    GetResInfo(h, &id, &type, name);
    // Once detached, the handle no longer belongs to the application file and can be added to the
    // preferences file.
    DetachResource(h);
    UseResFile(prefs);
    if (Handle existing = Get1NamedResource(s.presetType, name)) {
      // A user preset named like factory preset 1 or 2 is kept. For a later factory preset, the
      // user's one is removed and its id may be reused.
      if (id <= int32_t(kMinorKeyPreset)) {
        ReleaseResource(existing);
        DisposeHandle(h);
        continue;
      }
      RemoveScalePresetResource(existing);
      if (id < nextId) nextId = id;
    }
    int32_t newId = id;
    // Into an empty file the factory ids are kept. Otherwise each copy takes the first id from
    // nextId up that the file does not use.
    if (held > 0) newId = nextId = FindUnusedResourceId(nextId);
    if (newId < 1 || newId > kMaxPresetItems) {
      DisposeHandle(h);
      break;
    }
    AddResource(h, s.presetType, SInt16(newId), name);
    if (ResError() != noErr) DisposeHandle(h);
    else WriteResource(h);
  }
  UseResFile(prefs);
  if (marker) ReleaseResource(marker);
}

void FillPresetMenu(Scale& s) {
  // Items come from AppendResMenu, so names come from the open resource files that hold presets of
  // the type. At most 63 items get ids.
  if (!s.presetMenu) s.presetMenu = GetMenu(s.menuId);
  if (!s.presetMenu) {
    Str255 title = {0};
    s.presetMenu = NewMenu(s.menuId, title);
  }
  if (!s.presetMenu) return;
  DeleteMenuItems(s.presetMenu, 1, CountMenuItems(s.presetMenu));
  AppendResMenu(s.presetMenu, s.presetType);
  int32_t items = std::min<int32_t>(CountMenuItems(s.presetMenu), kMaxPresetItems);
  s.itemCount = uint8_t(items + 1);
  std::memset(s.itemIds, 0, sizeof s.itemIds);
  for (int32_t i = 1; i <= items; ++i) {
    Str255 text;
    GetMenuItemText(s.presetMenu, MenuItemIndex(i), text);
    Handle h = GetNamedResource(s.presetType, text);
    if (!h) continue;
    SInt16 id = 0;
    ResType type = 0;
    GetResInfo(h, &id, &type, nullptr);
    // Only the low byte of the id is kept. An item whose name finds no resource stays 0.
    s.itemIds[i - 1] = uint8_t(id & 0xff);
  }
}

}  // namespace

OSType FactoryPresetType(OSType presetType) { return (presetType & 0xffffff00u) | kFactoryTypeByte; }

void InitScaleRecords() {
  gChordScale.presetType = kChordPresetType;
  gChordScale.menuId = kChordMenuId;
  gChordScale.stateFlags |= kScaleStartFlags;
  // gScalePtr is pointed at each record before it is listed. gScale is listed last, is left under
  // gScalePtr, and has its preset loaded.
  gScalePtr = &gChordScale;
  ListScalePresets(true);
  gScale.presetType = kScalePresetType;
  gScale.menuId = kScaleMenuId;
  gScale.stateFlags |= kScaleStartFlags;
  gScalePtr = &gScale;
  ListScalePresets(true);
  LoadScalePreset();
}

void ListScalePresets(bool usePrefs) {
  Scale& s = *gScalePtr;
  SInt16 previous = CurResFile();
  // Without a usable preferences file, the menu is still rebuilt from the files that are open.
  if (usePrefs && UsePrefsResFile() == noErr && gPrefsResFile != -1) CopyFactoryPresets(s);
  FillPresetMenu(s);
  if (&s == &gChordScale) BuildChordTable();
  if (usePrefs) UseResFile(previous);
}

int32_t GetScalePresetItem() {
  const Scale& s = *gScalePtr;
  int32_t items = s.itemCount > 0 ? s.itemCount - 1 : 0;
  // Example: with itemIds 1, 2, 5 and currentPreset 5 the result is item 3. With currentPreset 9
  // it falls back to the item of id 1, here item 1.
  for (int32_t i = 0; i < items; ++i)
    if (s.itemIds[i] == s.currentPreset) return i + 1;
  for (int32_t i = 0; i < items; ++i)
    if (s.itemIds[i] == kMajorKeyPreset) return i + 1;
  return 1;
}

Handle GetScalePresetForItem(int32_t item) {
  const Scale& s = *gScalePtr;
  // The buffer is cleared first so that it is empty when the item is out of range.
  gStringBuffer[0] = 0;
  if (!s.presetMenu || item < 1 || item > CountMenuItems(s.presetMenu)) return nullptr;
  GetMenuItemText(s.presetMenu, MenuItemIndex(item), gStringBuffer);
  return GetNamedResource(s.presetType, gStringBuffer);
}

void LoadScalePreset() {
  Scale& s = *gScalePtr;
  SInt16 previous = CurResFile();
  // Without the preferences file the block is the chromatic default, whatever currentPreset is.
  bool prefs = UsePrefsResFile() == noErr && gPrefsResFile != -1;
  Handle h = prefs ? GetScalePresetForItem(GetScalePresetItem()) : nullptr;
  if (h && GetHandleSize(h) >= kPresetBlockSize) std::memcpy(s.block, *h, kPresetBlockSize);
  else SetChromaticBlock(s.block);
  // A block that fills the size but cannot be walked is also replaced.
  if (!IsWalkablePresetBlock(s.block)) SetChromaticBlock(s.block);
  UseResFile(previous);
  // Whatever file was current before, the application file is current afterwards.
  UseAppResFile();
}

void ReadScalePresetBlock(Scale* record, uint32_t id, uint8_t* block) {
  Scale* savedRecord = gScalePtr;
  // Only block and currentPreset are put back from saved. LoadScalePreset also leaves the
  // application file current.
  Scale saved = *record;
  gScalePtr = record;
  record->currentPreset = id;
  LoadScalePreset();
  std::memcpy(block, record->block, kPresetBlockSize);
  std::memcpy(record->block, saved.block, kPresetBlockSize);
  record->currentPreset = saved.currentPreset;
  gScalePtr = savedRecord;
}

void SetScalePresetAndGetName(uint32_t id) {
  Scale& s = *gScalePtr;
  s.currentPreset = id;
  gStringBuffer[0] = 0;
  if (s.presetMenu && CountMenuItems(s.presetMenu) > 0)
    GetMenuItemText(s.presetMenu, MenuItemIndex(GetScalePresetItem()), gStringBuffer);
}

int32_t FindFreeScalePresetId() {
  const Scale& s = *gScalePtr;
  int32_t items = s.itemCount > 0 ? s.itemCount - 1 : 0;
  for (int32_t id = kFirstFreeId; id <= kMaxPresetItems; ++id) {
    bool used = std::find(s.itemIds, s.itemIds + items, uint8_t(id)) != s.itemIds + items;
    // An id is free only when no menu item has it and the current file holds no resource with it.
    if (!used && !Get1Resource(s.presetType, SInt16(id))) return id;
  }
  return 0;
}

int32_t FindUnusedResourceId(int32_t start) {
  if (start > kMaxPresetItems) return start;
  // With resource loading off, Get1Resource only tests whether the id exists, without reading its
  // data.
  SetResLoad(false);
  int32_t id = std::max(start, 1);
  while (id <= kMaxPresetItems && Get1Resource(gScalePtr->presetType, SInt16(id))) ++id;
  SetResLoad(true);
  return id;
}

OSErr CreatePresetMarker(int16_t id, Handle* out) {
  *out = NewHandle(0);
  if (!*out) return MemError();
  Str255 empty = {0};
  AddResource(*out, kPresetMarkerType, id, empty);
  OSErr err = ResError();
  // When AddResource fails, the handle is disposed and *out is null, so the caller's later
  // ReleaseResource is skipped.
  if (err != noErr) {
    DisposeHandle(*out);
    *out = nullptr;
    return err;
  }
  WriteResource(*out);
  return ResError();
}

void RemoveScalePresetResource(Handle resource) {
  RemoveResource(resource);
  DisposeHandle(resource);
}

void FlushCurrentResFile() {
  SpinBusyCursor();
  UpdateResFile(CurResFile());
  SpinBusyCursor();
}

OSErr SaveScalePresetBlock(ConstStr255Param name, const uint8_t* block) {
  // The name is a Pascal string, and an empty name passes this test.
  if (name[0] > 0 && name[1] == '-') return kPresetNameRefused;
  SInt16 previous = CurResFile();
  OSErr err = UsePrefsResFile();
  if (err != noErr || gPrefsResFile == -1) return err != noErr ? err : OSErr(fnfErr);
  // The free id is found before a preset of the same name is removed, so while that preset is
  // listed its id cannot be taken.
  int32_t id = FindFreeScalePresetId();
  if (id == 0) return UseResFile(previous), OSErr(1);
  Handle h = NewHandle(kPresetBlockSize);
  if (!h) return UseResFile(previous), MemError();
  std::memcpy(*h, block, kPresetBlockSize);
  if (Handle old = Get1NamedResource(gScalePtr->presetType, name)) RemoveScalePresetResource(old);
  AddResource(h, gScalePtr->presetType, SInt16(id), name);
  err = ResError();
  if (err != noErr) {
    DisposeHandle(h);
  } else {
    WriteResource(h);
    FlushCurrentResFile();
    // currentPreset and the relist follow only a successful add. With usePrefs false, the relist
    // keeps the preferences file current.
    gScalePtr->currentPreset = uint32_t(id);
    ListScalePresets(false);
  }
  UseResFile(previous);
  return err;
}

bool DeleteCurrentScalePreset() {
  Scale& s = *gScalePtr;
  // Preset 3 is refused for either record, while presets 1..8 are refused only for gScale.
  if (IsKeyFollowingScale() || s.currentPreset == 3) return false;
  if (&s == &gScale && s.currentPreset <= 8) return false;
  int32_t item = GetScalePresetItem();
  // The item must actually name the current preset, so a fallback item from GetScalePresetItem is
  // never deleted.
  if (item < 1 || item >= s.itemCount || s.itemIds[item - 1] != s.currentPreset) return false;
  SInt16 previous = CurResFile();
  if (UsePrefsResFile() != noErr || gPrefsResFile == -1) return false;
  Handle h = GetScalePresetForItem(item);
  // Only a preset living in the preferences file is removed. One found in another open file is
  // left alone.
  bool deleted = h && HomeResFile(h) == gPrefsResFile;
  if (deleted) {
    RemoveScalePresetResource(h);
    FlushCurrentResFile();
    ListScalePresets(false);
    s.currentPreset = kMajorKeyPreset;
  }
  UseResFile(previous);
  return deleted;
}

bool IsKeyFollowingScale() {
  if ((gScalePrefFlags & kScalePrefIgnoreKey) || gScalePtr != &gScale) return false;
  return gScale.currentPreset < 3;
}
