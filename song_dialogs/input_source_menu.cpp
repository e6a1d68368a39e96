/*
 * Builds the input source pop-up item by item, keeping beside each shown item a record of the
 * unique ID it stands for and, for a driver input, its slot in the driver's input table. The
 * menu's returned index therefore maps straight back to a source. GetInputSourceName turns a
 * unique ID back into the text its item shows. After the menu closes, the choice is checked again
 * against the driver's table, since that slot may have changed while the menu was up.
 */
#include "song_dialogs/input_source_menu.h"

#include <vector>

#include "base/app_strings.h"
#include "platform/text/pascal_strings.h"
#include "plugins/devices/plugin_devices.h"
#include "sequencer/midi/coremidi_driver.h"
#include "toolkit/dialogs/drawn_popups.h"
#include "toolkit/windows/app_windows.h"

namespace {

constexpr int16_t kNoneText = 23, kAllInputsText = 103, kKeyboardText = 110;  // application texts

// The menu's items in order: what each stands for.
struct SourceItem {
  uint32_t uniqueId;
  // For a driver input this is its index in gMidiDriver.inputs, so the choice can be checked again
  // after the menu closes.
  int32_t input;  // the driver's input entry, -1 for the other items
};

bool KeyboardWindowIsOpen() { return GetAppWindowRef(GetWindowForKind(kKeyboardWindowKind)) != nullptr; }

struct PluginSources {
  std::vector<uint32_t> routings;
};

// Callback for ForEachMidiOutputPlugin that keeps at most kMaxPluginSourceItems (4) routings;
// later plug-in outputs are dropped, and the info and byte arguments are ignored.
void CollectPluginSource(const PluginInfo*, uint8_t*, uint32_t routing, void* context) {
  auto* sources = static_cast<PluginSources*>(context);
  if (int32_t(sources->routings.size()) < kMaxPluginSourceItems) sources->routings.push_back(routing);
}

// The pop-up item and its record are added together so that menu item i always describes items[i];
// every item must be added through here.
void AddItem(std::vector<SourceItem>* items, uint32_t uniqueId, int32_t input, ConstStr255Param name) {
  AddPopUpItem(name);
  items->push_back({uniqueId, input});
}

}  // namespace

void GetInputSourceName(uint32_t uniqueId, Str255 name) {
  name[0] = 0;
  if (uniqueId == kAllInputsSourceId) {
    PLstrcpy(name, GetAppString(kAllInputsText));
  } else if (uniqueId == kKeyboardSourceId) {
    PLstrcpy(name, GetAppString(kKeyboardText));
  } else if (uniqueId == kNoInputSourceId) {
    PLstrcpy(name, GetAppString(kNoneText));
  } else {
    // An endpoint's name is tried first, then a plug-in output's; when neither knows the ID the
    // name stays empty.
    GetEndpointNameByUniqueID(uniqueId, name, 256);
    if (name[0] == 0) GetPluginOutputName(name, uniqueId);
  }
}

int32_t ShowInputSourceMenu(uint32_t current, bool withNone, Point where, uint32_t* result) {
  BeginPopUpMenu();
  std::vector<SourceItem> items;
  if (withNone) AddItem(&items, kNoInputSourceId, -1, GetAppString(kNoneText));
  for (int32_t k = 0; k < kMidiInputCount; ++k) {
    const MidiEndpointEntry& in = gMidiDriver.inputs[k];
    // Unused driver slots have a zero ID or endpoint.
    if (in.uniqueId == 0 || in.endpoint == 0) continue;
    Str255 name;
    GetEndpointNameByUniqueID(in.uniqueId, name, 256);
    if (name[0] == 0) continue;  // its source has gone since it was chosen
    AddItem(&items, in.uniqueId, k, name);
  }
  if (KeyboardWindowIsOpen()) AddItem(&items, kKeyboardSourceId, -1, GetAppString(kKeyboardText));
  PluginSources plugins;
  ForEachMidiOutputPlugin(CollectPluginSource, &plugins);
  for (uint32_t routing : plugins.routings) {
    Str255 name;
    GetPluginOutputName(name, routing);
    AddItem(&items, routing, -1, name);
  }
  AddItem(&items, kAllInputsSourceId, -1, GetAppString(kAllInputsText));
  // Every item matching current gets a check mark and the last match is the one shown under the
  // pointer; with no match, item 0 is shown.
  int32_t shown = 0;
  for (size_t i = 0; i < items.size(); ++i)
    if (items[i].uniqueId == current) {
      MarkPopUpItem(int32_t(i));
      shown = int32_t(i);
    }
  if (PopUpMenuAtPoint(where.v, where.h, shown) == 0 || gPopUpChoice < 0) return userCanceledErr;
  // An index past the recorded items cannot be mapped back to a source.
  if (size_t(gPopUpChoice) >= items.size()) return kInputMenuStaleItem;
  const SourceItem& chosen = items[size_t(gPopUpChoice)];
  // The driver slot now holds a different source, so the choice is stale and *result is left
  // untouched.
  if (chosen.input >= 0 && gMidiDriver.inputs[chosen.input].uniqueId != chosen.uniqueId) return kInputMenuStaleItem;
  *result = chosen.uniqueId;
  return kInputSourceChosen;
}
