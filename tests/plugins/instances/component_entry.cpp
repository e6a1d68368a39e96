/*
 * Finds installed components by the name the component layer reports and turns one into a plug-in
 * table entry. Names come back as length-prefixed strings, so each is rebuilt from the byte after
 * the length and the length byte itself. Each lookup walks the whole component list from
 * FindNextComponent(0) until it returns 0.
 */
#include "tests/plugins/instances/component_entry.h"

#include "plugins/library/plugin_table.h"

namespace instances_test {

// out is written by every successful GetComponentInfo, so on a false result it holds the last
// component inspected.
bool DescriptionNamed(const std::string& name, ComponentDescription* out) {
  for (Component c = FindNextComponent(0, nullptr); c != 0; c = FindNextComponent(c, nullptr)) {
    unsigned char text[256];
    if (GetComponentInfo(c, out, text) == noErr &&
        name == std::string(reinterpret_cast<char*>(text + 1), text[0]))
      return true;
  }
  return false;
}

std::string ComponentNameEndingWith(const std::string& suffix) {
  for (Component c = FindNextComponent(0, nullptr); c != 0; c = FindNextComponent(c, nullptr)) {
    ComponentDescription d;
    unsigned char text[256];
    if (GetComponentInfo(c, &d, text) != noErr) continue;
    std::string name(reinterpret_cast<char*>(text + 1), text[0]);
    // The name must be strictly longer than the suffix, so a component named exactly ": VU Meter
    // (Mono)" is not returned.
    if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
      return name;
  }
  return std::string();
}

// Only the kind, the unique id and the component's type, subtype and manufacturer are set; the
// rest of the entry keeps PluginInfo's defaults.
int32_t AppendComponentEntry(const std::string& name, uint8_t kind, OSType uniqueId) {
  ComponentDescription d;
  if (!DescriptionNamed(name, &d)) return -1;
  PluginInfo info;
  info.kind = kind;
  info.uniqueId = uniqueId;
  info.componentType = d.componentType;
  info.componentSubType = d.componentSubType;
  info.componentManufacturer = d.componentManufacturer;
  return AppendPluginInfo(info);
}

}  // namespace instances_test
