/*
 * Keeps fixed-capacity, most-recent-first lists of remembered files in zeroed relocatable blocks,
 * with each entry holding an alias and a cached FSSpec. AddFileToAliasList either reuses a
 * matching entry or drops the oldest one, then moves the entry to the front. ResolveAliasListEntry
 * resolves an entry only while its name is empty and caches the result. Menus are built from the
 * resolved entries, and menu item 5 onward maps to entry item-5. Lists are loaded from and saved
 * to the preferences resource file, one resource per slot at resourceBase+i.
 */
#include "application/menus/alias_lists.h"

#include <cstring>

#include "media/file_locations.h"
#include "platform/memory/memory.h"
#include "platform/resources/resource_manager.h"
#include "platform/system/sys_beep.h"
#include "plugins/catalog_info.h"
#include "application/app/song_switch.h"
#include "base/bmid_resources.h"
#include "base/file_access.h"
#include "base/memory_reserve.h"
#include "base/resource_files.h"
#include "toolkit/dialogs/dialog_alerts.h"
#include "application/menus/menu_dispatch.h"
#include "application/menus/menu_items.h"
#include "toolkit/windows/menu_building.h"
#include "song/documents/open_dispatch.h"
#include "song/documents/recent_file_hooks.h"
#include "song/undo/undo_ring.h"

// Capacity, then resource base: for example, the song list holds 75 entries stored as resources
// 5000 to 5074; the entry block is made on first use.
AliasList gSongFileList = {75, 5000, Handle(), nullptr};
AliasList gMediaFileList = {35, 5100, Handle(), nullptr};
AliasList gFileList5200 = {30, 5200, Handle(), nullptr};
AliasList gJukeboxFileList = {15, 5300, Handle(), nullptr};
AliasList gImportFileList = {35, 5400, Handle(), nullptr};

namespace {

constexpr int16_t kFileMenuId = 428;
AliasList* const kAllLists[] = {&gSongFileList, &gMediaFileList, &gFileList5200, &gJukeboxFileList,
                                &gImportFileList};

void ClearEntry(AliasListEntry* entry) {
  entry->alias = Handle();
  entry->fileSpec = FSSpec();
}

// Resolving may fill the entry's cached spec. When the searched spec has an empty name, the
// resolved copy first goes through GetCatInfoOfSpec, and a failure there counts as no match.
bool EntryMatches(AliasListEntry* entry, const FSSpec* fileSpec) {
  OSErr err = noErr;
  const FSSpec* resolved = ResolveAliasListEntry(entry, &err, nullptr);
  if (!resolved) return false;
  FSSpec compared = *resolved;
  if (fileSpec->name[0] == 0 && GetCatInfoOfSpec(&compared) != noErr) return false;
  return IsSameFileSpec(&compared, fileSpec);
}

// Moves entry i to the front, the entries before it one place down.
void MoveEntryToFront(AliasList* list, int32_t i) {
  AliasListEntry kept = *AliasListEntryAt(list, i);
  AliasListEntry* first = AliasListEntryAt(list, 0);
  // The ranges overlap, so memmove is needed; for i = 3, entries 0 to 2 move to 1 to 3 and the
  // kept entry goes to 0.
  std::memmove(first + 1, first, sizeof(AliasListEntry) * size_t(i));
  *first = kept;
}

bool EnsureEntries(AliasList* list) {
  if (list->entries) return true;
  // The block starts zeroed, so every entry begins with no alias and an empty, unresolved name.
  list->entries = NewHandleClearWithReserve(Size(sizeof(AliasListEntry)) * list->count);
  return bool(list->entries);
}

}  // namespace

AliasListEntry* AliasListEntryAt(AliasList* list, int32_t i) {
  return reinterpret_cast<AliasListEntry*>(*list->entries) + i;
}

// The list takes ownership of a non-null alias; otherwise the alias is disposed at the end. The
// block is locked because entry pointers are held across calls that can allocate, and its previous
// lock state is restored on every exit.
void AddFileToAliasList(AliasList* list, const FSSpec* fileSpec, Handle alias) {
  if (!EnsureEntries(list)) {
    DisposeHandleAndClear(&alias);
    return;
  }
  int8_t state = HGetState(list->entries);
  HLock(list->entries);
  int32_t i = 0;
  while (i < list->count && !EntryMatches(AliasListEntryAt(list, i), fileSpec)) ++i;
  // No match: the last slot is emptied and reused. For example, with count 5 and no match, entry 4
  // is cleared, filled with the new file, and moved to the front.
  if (i == list->count) {
    i = list->count - 1;
    RemoveAliasListEntry(list, i);
  }
  AliasListEntry* entry = AliasListEntryAt(list, i);
  entry->fileSpec = *fileSpec;
  bool taken = false;
  if (alias) {
    DisposeHandleAndClear(&entry->alias);
    entry->alias = alias;
    taken = true;
  } else if (!entry->alias) {
    Handle made;
    if (NewAlias(nullptr, fileSpec, &made) != noErr) {
      HSetState(list->entries, state);
      return;
    }
    entry->alias = made;
  }
  if (i > 0) MoveEntryToFront(list, i);
  HSetState(list->entries, state);
  if (!taken) DisposeHandleAndClear(&alias);
}

void RemoveAliasListEntry(AliasList* list, int32_t i) {
  if (!list->entries || i < 0 || i >= list->count) return;
  AliasListEntry* entry = AliasListEntryAt(list, i);
  entry->fileSpec.name[0] = 0;
  DisposeHandleAndClear(&entry->alias);
  // Later entries move up one place and the freed last slot is cleared. For count 5 and i = 1,
  // entries 2 to 4 become 1 to 3 and entry 4 is emptied.
  std::memmove(entry, entry + 1, sizeof(AliasListEntry) * size_t(list->count - 1 - i));
  ClearEntry(AliasListEntryAt(list, list->count - 1));
}

void InvalidateAliasList(AliasList* list) {
  if (!list->entries) return;
  // Only the cached names are cleared; the aliases stay, so the next ResolveAliasListEntry
  // resolves each entry again.
  for (int32_t i = 0; i < list->count; ++i) AliasListEntryAt(list, i)->fileSpec.name[0] = 0;
}

void InvalidateAllAliasLists() {
  for (AliasList* list : kAllLists) InvalidateAliasList(list);
}

const FSSpec* ResolveAliasListEntry(AliasListEntry* entry, OSErr* err, StringPtr displayName) {
  *err = noErr;
  // The alias is consulted only while the cached name is empty; a failed resolution leaves the
  // name empty, so the entry resolves again next time.
  if (entry->fileSpec.name[0] == 0 && entry->alias) {
    Boolean changed = false;
    *err = ResolveAliasNoUI(entry->alias, &entry->fileSpec, &changed);
    if (*err != noErr) entry->fileSpec.name[0] = 0;
  }
  if (entry->fileSpec.name[0] == 0) return nullptr;
  if (displayName) {
    Str255 path;
    // The menu shows the last component of the HFS path when that path can be had; otherwise
    // displayName is left as the caller set it.
    if (GetSpecHfsPath(&entry->fileSpec, path, 256) == noErr) SplitLastPathComponent(path, displayName);
  }
  return &entry->fileSpec;
}

void BuildRecentFileMenu(AliasList* list, MenuRef menu, int16_t fixedItems) {
  list->menu = menu;
  if (!list->entries) return;
  // Menu items after the fixed ones are rebuilt from scratch each time. Entries that fail to
  // resolve with an error are dropped from the list, and empty entries add no item.
  DeleteMenuItemsAfter(menu, fixedItems);
  int8_t state = HGetState(list->entries);
  HLock(list->entries);
  for (int32_t i = 0; i < list->count;) {
    Str255 name;
    name[0] = 0;
    OSErr err = noErr;
    const FSSpec* fileSpec = ResolveAliasListEntry(AliasListEntryAt(list, i), &err, name);
    if (fileSpec) {
      AppendMenuItemLiteral(menu, name[0] ? name : fileSpec->name);
    } else if (err != noErr) {
      RemoveAliasListEntry(list, i);
      continue;  // the next entry moved into this place
    }
    ++i;
  }
  HSetState(list->entries, state);
}

void RebuildRecentFileMenu(AliasList* list, MenuRef menu, int16_t fixedItems) {
  BuildRecentFileMenu(list, menu, fixedItems);
}

void RebuildRecentFileMenus() {
  const struct {
    AliasList* list;
    MenuID menu;
  } kMenus[] = {{&gSongFileList, kRecentSongsMenuId},
                {&gMediaFileList, kRecentAudioMenuId},
                {&gImportFileList, kRecentImportsMenuId}};
  for (const auto& m : kMenus)
    if (MenuRef menu = GetMenuHandle(m.menu)) RebuildRecentFileMenu(m.list, menu, kRecentMenuFixedItems);
}

// Item 1 runs the given File menu command, item 3 clears the list after the alert's second button,
// and items from 5 open entry item-5 (item 7 opens entry 2).
void HandleRecentFileMenu(AliasList* list, int16_t item, int16_t fileCommand, bool resetUndo) {
  BeginOpenBatch();
  if (item == 1) {
    DispatchMenuCommand(kFileMenuId, fileCommand);
  } else if (item == 3) {
    if (list->entries && ShowAlert(kClearRecentAlertId, kCautionAlert) == 2) {
      for (int32_t i = list->count - 1; i >= 0; --i) RemoveAliasListEntry(list, i);
      RebuildRecentFileMenu(list, list->menu, kRecentMenuFixedItems);
    }
  } else if (item >= 5 && list->entries && item - 5 < list->count) {
    FSSpec fileSpec = AliasListEntryAt(list, item - 5)->fileSpec;
    int16_t refNum = 0;
    // Opening the data fork for reading only checks that the file is still there. A file that
    // cannot be opened has its entry removed, and the user hears a beep.
    if (OpenDataFork(&fileSpec, fsRdPerm, &refNum) == noErr) {
      CloseFork(refNum);
      if (OpenDocumentSpec(&fileSpec, 0, 0) == noErr) {
        if (resetUndo) ResetUndoHistory();
        RefreshAfterSongSwitch(1);
      }
    } else {
      int8_t state = HGetState(list->entries);
      HLock(list->entries);
      RemoveAliasListEntry(list, item - 5);
      HSetState(list->entries, state);
      SysBeep(5);
    }
  }
}

void SaveAliasList(AliasList* list) {
  if (!list->entries) return;
  CheckPrefsResFileOpen();
  UsePrefsResFile();
  if (gPrefsResFile == -1) return;
  static const unsigned char kNoName[] = "";
  for (int32_t i = 0; i < list->count; ++i) {
    int16_t id = int16_t(list->resourceBase + i);
    // Each alias is taken out of its entry before being written and disposed, so after a save the
    // entries keep only their specs. A slot with no alias has its resource removed, so that a
    // stale file is not loaded later.
    Handle alias = AliasListEntryAt(list, i)->alias;
    AliasListEntryAt(list, i)->alias = Handle();
    if (alias) {
      WriteBMIDResource(&alias, id, kNoName, false);
      DisposeHandle(alias);
    } else {
      RemoveSettingsResource(id);
    }
  }
  UseAppResFile();
}

void SaveAllAliasLists() {
  for (AliasList* list : kAllLists) SaveAliasList(list);
}

void LoadAliasList(AliasList* list) {
  UsePrefsResFile();
  // Walks from the last slot to the first because each add moves its entry to the front. Resources
  // base+2, base+1 and base+0 are added in that order, which leaves slot 0 in front as it was
  // saved.
  for (int32_t i = list->count - 1; i >= 0; --i) {
    Handle saved = Get1Resource(kSettingsResType, int16_t(list->resourceBase + i));
    if (!saved) continue;
    FSSpec fileSpec;
    Boolean changed = false;
    if (ResolveAliasNoUI(saved, &fileSpec, &changed) == noErr) {
      Handle copy;
      // The stored alias is copied only if resolving did not change it. Otherwise null is passed,
      // and AddFileToAliasList makes a fresh alias from the resolved spec.
      if (!changed) DuplicateHandleWithReserve(saved, &copy);
      else copy = Handle();
      AddFileToAliasList(list, &fileSpec, copy);
    }
    ReleaseResource(saved);
  }
  UseAppResFile();
}

namespace {

void RememberInSongFiles(const FSSpec* fileSpec) { AddFileToAliasList(&gSongFileList, fileSpec, Handle()); }

void RememberInImports(const FSSpec* fileSpec) { AddFileToAliasList(&gImportFileList, fileSpec, Handle()); }

void RememberInJukeboxFiles(const FSSpec* fileSpec) { AddFileToAliasList(&gJukeboxFileList, fileSpec, Handle()); }

// Fills up to max specs in list order, skipping entries that do not resolve, and returns how many
// were written.
int32_t ResolvedJukeboxFiles(FSSpec* fileSpecs, int32_t max) {
  AliasList* list = &gJukeboxFileList;
  if (!list->entries) return 0;
  int32_t found = 0;
  for (int32_t i = 0; i < list->count && found < max; ++i) {
    OSErr err = noErr;
    if (const FSSpec* file = ResolveAliasListEntry(AliasListEntryAt(list, i), &err, nullptr)) fileSpecs[found++] = *file;
  }
  return found;
}

}  // namespace

// Connects the document code's recent-file hooks to the song, import and jukebox lists.
void InstallRecentFileHooks() {
  gRecentFileHooks.rememberSongFile = RememberInSongFiles;
  gRecentFileHooks.rememberImportFile = RememberInImports;
  gRecentFileHooks.rememberJukeboxFile = RememberInJukeboxFiles;
  gRecentFileHooks.recentJukeboxFiles = ResolvedJukeboxFiles;
}
