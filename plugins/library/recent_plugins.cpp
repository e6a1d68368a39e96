/*
 * Keeps an in-memory, most-recent-first list of up to 20 chosen plug-ins and mirrors it into the
 * preferences file. Each item holds a unique id, a kind and the current table index.
 * LoadRecentPlugins must run first: until then RememberRecentPlugin refuses to act. Loading
 * rebuilds each index from the table by id and kind. Remembering and removing items rewrite the
 * whole resource through SaveRecentPlugins. AddRecentPluginItems turns the list into menu items
 * and looks up again any item marked missing.
 */
#include "plugins/library/recent_plugins.h"

#include <cstring>
#include <string>
#include <vector>

#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "platform/menus/menus.h"
#include "platform/resources/resources.h"
#include "plugins/host/insert_chains.h"
#include "plugins/library/plugin_chooser_order.h"
#include "plugins/library/plugin_name_split.h"
#include "plugins/library/plugin_table.h"
#include "base/bmid_resources.h"
#include "base/resource_files.h"

namespace {

RecentPlugin gRecentPlugins[kRecentPluginCount];
int32_t gRecentCount = 0;
// Set only by LoadRecentPlugins and cleared by ResetRecentPlugins; without it, a remember before
// loading would save a one-item list over the stored one.
bool gChooserSettingsLoaded = false;

// Pascal string (length byte 3) used as the resource's name.
const unsigned char kRecentName[] = "\003Rec";

// Walks the chain's plug-ins in order, skipping null records, and matches on the table index each
// instance keeps.
bool IsInChain(uint32_t head, uint32_t index) {
  for (int32_t n = 0; n < CountChainPlugins(head); ++n) {
    PluginInstance* record = GetChainPlugin(head, n);
    if (record != nullptr && record->tableIndex == index) return true;
  }
  return false;
}

}  // namespace

OSErr RememberRecentPlugin(int32_t index) {
  if (!gChooserSettingsLoaded) return kChooserSettingsNotLoaded;
  const PluginInfo* entry = PluginInfoAt(index);
  if (entry == nullptr) return paramErr;
  RecentPlugin chosen{entry->uniqueId, entry->kind, uint32_t(index)};
  // Duplicates are matched by id and kind, not index, so a plug-in chosen again moves to the front
  // instead of appearing twice.
  for (int32_t i = 0; i < gRecentCount; ++i) {
    if (gRecentPlugins[i].uniqueId == chosen.uniqueId && gRecentPlugins[i].kind == chosen.kind) {
      std::memmove(&gRecentPlugins[i], &gRecentPlugins[i + 1],
                   size_t(gRecentCount - i - 1) * sizeof(RecentPlugin));
      --gRecentCount;
      break;
    }
  }
  // With 20 items the oldest is dropped by shrinking the count first, so the shift moves items
  // 0..18 to 1..19 and overwrites item 19.
  if (gRecentCount == kRecentPluginCount) --gRecentCount;
  // Example: with 3 items, items 0..2 move to 1..3, the new one takes 0 and the count becomes 4.
  std::memmove(&gRecentPlugins[1], &gRecentPlugins[0], size_t(gRecentCount) * sizeof(RecentPlugin));
  gRecentPlugins[0] = chosen;
  ++gRecentCount;
  // The in-memory list has already changed even when saving fails.
  return SaveRecentPlugins();
}

OSErr SaveRecentPlugins() {
  // Always writes all 20 slots (200 bytes), zero-filled, so unused slots carry unique id 0, which
  // loading skips.
  Handle h = NewHandleClear(Size(kRecentPluginCount * kRecentPluginItemSize));
  if (!h) return memFullErr;
  for (int32_t i = 0; i < gRecentCount; ++i) {
    uint8_t* item = reinterpret_cast<uint8_t*>(*h) + i * kRecentPluginItemSize;
    WriteU32BE(item, gRecentPlugins[i].uniqueId);
    item[4] = gRecentPlugins[i].kind;
    // Byte 5 stays 0 from the clearing; a missing item is written with index kRecentPluginMissing.
    WriteU32BE(item + 6, gRecentPlugins[i].index);
  }
  OSErr err = WriteBMIDResource(&h, kRecentPluginsResId, kRecentName, true);
  DisposeHandle(h);
  return err;
}

void RemoveRecentPlugin(int32_t n) {
  // An out-of-range n changes nothing and saves nothing.
  if (n < 0 || n >= gRecentCount) return;
  std::memmove(&gRecentPlugins[n], &gRecentPlugins[n + 1],
               size_t(gRecentCount - n - 1) * sizeof(RecentPlugin));
  --gRecentCount;
  SaveRecentPlugins();
}

void AddRecentPluginItems(MenuRef menu, uint32_t chainHead, bool check, const std::vector<std::string>* given) {
  // Names are built only when the caller gave none and there is something to list.
  const std::vector<std::string> made =
      given == nullptr && gRecentCount > 0 ? PluginMenuNames() : std::vector<std::string>();
  const std::vector<std::string>& names = given != nullptr ? *given : made;
  for (int32_t i = 0; i < gRecentCount; ++i) {
    int32_t found = -1;  // a missing plug-in the table has gained since
    // The index found is kept in memory only; it reaches the file at the next save.
    if (gRecentPlugins[i].index == kRecentPluginMissing &&
        FindPluginById(gRecentPlugins[i].uniqueId, &found, gRecentPlugins[i].kind))
      gRecentPlugins[i].index = uint32_t(found);
    const PluginInfo* entry = PluginInfoAt(int32_t(gRecentPlugins[i].index));
    // Items whose index PluginInfoAt rejects, such as one still missing, are left out of the menu.
    if (entry == nullptr) continue;
    Str255 name;
    // names is indexed by table index, so it must cover every index the list holds.
    TextToPascal(names[gRecentPlugins[i].index], name, 255);
    AppendMenuItemTextLiteral(menu, name);
    // The item just appended is the last one, so its number is the item count.
    MenuItemIndex item = MenuItemIndex(CountMenuItems(menu));
    SetMenuItemRefCon(menu, item, gRecentPlugins[i].index);
    if (check && IsInChain(chainHead, gRecentPlugins[i].index)) CheckMenuItem(menu, item, true);
  }
}

int32_t CountRecentPlugins() { return gRecentCount; }

RecentPlugin GetRecentPlugin(int32_t n) {
  // Out of range gives a default item: id 0, kind 0, index 0.
  return n >= 0 && n < gRecentCount ? gRecentPlugins[n] : RecentPlugin();
}

void LoadRecentPlugins() {
  gRecentCount = 0;
  // Marked loaded even when the file or resource is absent, so remembering works from an empty
  // list.
  gChooserSettingsLoaded = true;
  if (UsePrefsResFile() != noErr) return;
  Handle h = Get1Resource(kSettingsResType, kRecentPluginsResId);
  // The application's resource file is made current again before the handle is checked.
  UseAppResFile();
  if (!h) return;
  // Example: a 200-byte resource gives 20 items; a trailing partial item is ignored.
  int32_t n = GetHandleSize(h) / kRecentPluginItemSize;
  for (int32_t i = 0; i < n && gRecentCount < kRecentPluginCount; ++i) {
    const uint8_t* item = reinterpret_cast<const uint8_t*>(*h) + i * kRecentPluginItemSize;
    RecentPlugin recent{ReadU32BE(item), item[4], ReadU32BE(item + 6)};
    if (recent.uniqueId == 0) continue;  // an empty place of the 20
    // The table is new in each run: the item takes the index its plug-in has now; one whose
    // plug-in is not found is kept as missing (written back, found again when it returns).
    int32_t index = -1;
    recent.index = FindPluginById(recent.uniqueId, &index, recent.kind) ? uint32_t(index) : kRecentPluginMissing;
    gRecentPlugins[gRecentCount++] = recent;
  }
}

void ResetRecentPlugins() {
  // Does not touch the stored resource.
  gRecentCount = 0;
  gChooserSettingsLoaded = false;
}
