// The components: the LV2 plug-ins found, described as effects, instruments, music effects and
// generators with stable codes and a "Maker: Plug-in" name; opening and closing instances.
#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <cstdio>
#include <cstring>
#include <set>
#include <tuple>

#include "platform/audiounit/audio_unit.h"
#include "platform/audiounit/audio_unit_component_table.h"
#include "platform/audiounit/audio_unit_instance.h"
#include "platform/audiounit/lv2_description_cache.h"
#include "platform/audiounit/lv2_world.h"

#include <lv2/core/lv2.h>

namespace {

// Set true by each call of TheComponents once the table exists; the release store pairs with the
// acquire load in ComponentsLoaded, so a thread that sees true also sees the finished table.
std::atomic<bool> gComponentsLoaded{false};

// 62 letters and digits (the terminating null is not counted); StableFourCC picks each character
// of a code with h % 62.
constexpr char kCodeLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

bool HasAudioPort(const Lv2Uris& u, const LilvPlugin* plugin, const LilvNode* direction) {
  return lilv_plugin_get_num_ports_of_class(plugin, u.audioPort, direction, nullptr) > 0;
}

// True only for a port that is at the same time an atom port, an input and one that supports MIDI
// events; the first such port ends the scan.
bool HasMidiInput(const Lv2Uris& u, const LilvPlugin* plugin) {
  uint32_t ports = lilv_plugin_get_num_ports(plugin);
  for (uint32_t i = 0; i < ports; ++i) {
    const LilvPort* port = lilv_plugin_get_port_by_index(plugin, i);
    if (port != nullptr && lilv_port_is_a(plugin, port, u.atomPort) &&
        lilv_port_is_a(plugin, port, u.inputPort) && lilv_port_supports_event(plugin, port, u.midiEvent))
      return true;
  }
  return false;
}

// Instruments (and plug-ins that make sound from MIDI alone) are music devices; generators and
// oscillators without an audio input are generators; effects that take MIDI are music effects.
OSType ComponentTypeOf(const Lv2Scan& scan, const LilvPlugin* plugin) {
  const Lv2Uris& u = scan.uris;
  bool audioIn = HasAudioPort(u, plugin, u.inputPort);
  bool midiIn = HasMidiInput(u, plugin);
  // Checked first, so a plug-in that takes MIDI but no audio is a music device even when its class
  // says generator or oscillator.
  if (Lv2PluginIsA(scan.world, plugin, u.instrumentClass) || (midiIn && !audioIn)) return kAudioUnitType_MusicDevice;
  if (!audioIn && (Lv2PluginIsA(scan.world, plugin, u.generatorClass) || Lv2PluginIsA(scan.world, plugin, u.oscillatorClass)))
    return kAudioUnitType_Generator;
  // Any remaining plug-in with no audio input, whatever its class, is a generator; only plug-ins
  // with an audio input reach the effect choice.
  if (!audioIn) return kAudioUnitType_Generator;
  return midiIn ? kAudioUnitType_MusicEffect : kAudioUnitType_Effect;
}

std::string UriHost(const std::string& uri) {
  size_t start = uri.find("://");
  start = start == std::string::npos ? 0 : start + 3;
  size_t end = uri.find_first_of("/#", start);
  return uri.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// The maker: the plug-in's author, else its project's name, else the host of its URI.
std::string MakerOf(const Lv2Scan& scan, const LilvPlugin* plugin, const std::string& uri) {
  LilvNode* author = lilv_plugin_get_author_name(plugin);
  std::string maker = Lv2NodeText(author);
  lilv_node_free(author);
  if (!maker.empty()) return maker;
  LilvNode* project = lilv_plugin_get_project(plugin);
  if (project != nullptr) {
    LilvNode* name = lilv_world_get(scan.world, project, scan.uris.doapName, nullptr);
    maker = Lv2NodeText(name);
    lilv_node_free(name);
    lilv_node_free(project);
  }
  return maker.empty() ? UriHost(uri) : maker;
}

// A missing value counts as 0 and each part is clamped to 0..255, then packed as minor << 8 |
// micro: minor 2, micro 14 gives 0x020E (526).
int32_t VersionOf(const Lv2Uris& u, const LilvPlugin* plugin) {
  auto number = [&](const LilvNode* predicate) {
    LilvNodes* values = lilv_plugin_get_value(plugin, predicate);
    int v = values != nullptr && lilv_nodes_size(values) > 0 ? lilv_node_as_int(lilv_nodes_get_first(values)) : 0;
    lilv_nodes_free(values);
    return std::clamp(v, 0, 255);
  };
  return (number(u.minorVersion) << 8) | number(u.microVersion);
}

// The plug-in's class below lv2:Plugin as its own description names it (read from its types,
// so that the core LV2 bundle need not be on the path), or "" when it names none.
std::string ClassOf(const Lv2Uris& u, const LilvPlugin* plugin) {
  // Only URIs under the core prefix count, and the first one other than "Plugin" wins: types
  // lv2:Plugin and lv2:ReverbPlugin give "ReverbPlugin"; literals and other vocabularies are
  // skipped.
  static const std::string kCore = LV2_CORE_PREFIX;
  std::string kind;
  LilvNodes* types = lilv_plugin_get_value(plugin, u.rdfType);
  LILV_FOREACH(nodes, it, types) {
    const LilvNode* type = lilv_nodes_get(types, it);
    if (!lilv_node_is_uri(type)) continue;
    std::string uri = lilv_node_as_uri(type);
    if (uri.compare(0, kCore.size(), kCore) != 0) continue;
    std::string name = uri.substr(kCore.size());
    if (name != "Plugin" && kind.empty()) kind = name;
  }
  lilv_nodes_free(types);
  return kind;
}

// Leaves the subtype unset (AssignSubtypes gives it once the table is sorted), and bundleUri and
// present at their defaults; a plug-in without a name is named by its URI.
Lv2Component DescribePlugin(const Lv2Scan& scan, const LilvPlugin* plugin) {
  Lv2Component c;
  c.uri = Lv2NodeText(lilv_plugin_get_uri(plugin));
  c.codePath = Lv2PluginCodePath(plugin);
  LilvNode* nameNode = lilv_plugin_get_name(plugin);
  std::string name = Lv2NodeText(nameNode);
  lilv_node_free(nameNode);
  std::string maker = MakerOf(scan, plugin, c.uri);
  c.name = maker + ": " + (name.empty() ? c.uri : name);
  c.description.componentType = ComponentTypeOf(scan, plugin);
  // Salt 0, so every plug-in of the same maker text shares one manufacturer code.
  c.description.componentManufacturer = StableFourCC(maker, 0);
  c.version = VersionOf(scan.uris, plugin);
  c.kind = ClassOf(scan.uris, plugin);
  return c;
}

// Subtypes from the URI; a code already taken by an earlier component of the same type and
// manufacturer (in `taken`) steps on with a salt, so that every component can be found by its codes.
using TakenCodes = std::set<std::tuple<OSType, OSType, OSType>>;
// emplace both tests and reserves the (type, subtype, manufacturer) triple; on a clash salt 1, 2
// and so on are tried until one is free.
void AssignSubtype(Lv2Component* c, TakenCodes* taken) {
  for (uint32_t salt = 0;; ++salt) {
    OSType code = StableFourCC(c->uri, salt);
    if (taken->emplace(c->description.componentType, code, c->description.componentManufacturer).second) {
      c->description.componentSubType = code;
      return;
    }
  }
}

// Run in table order, which is URI order, so for the same set of plug-ins the same URI gets the
// unsalted code on every run.
void AssignSubtypes(std::vector<Lv2Component>* table) {
  TakenCodes taken;
  for (Lv2Component& c : *table) AssignSubtype(&c, &taken);
}

// Only the bundles' manifests are read for the list of plug-ins; a plug-in's description
// (its data files) only when the files it was read from last time changed. In the order of
// their URIs; the subtypes are not assigned yet.
std::vector<Lv2Component> ReadComponents() {
  // Plug-ins without an audio output are remembered too (component false), so an unchanged one is
  // not read again next time only to be left out.
  std::vector<Lv2Component> table;
  const Lv2RememberedPlugins remembered = ReadLv2DescriptionCache();
  Lv2RememberedPlugins now;
  Lv2Scan* scan = NewLv2Scan();
  const LilvPlugins* plugins = lilv_world_get_all_plugins(scan->world);
  LILV_FOREACH(plugins, it, plugins) {
    const LilvPlugin* plugin = lilv_plugins_get(plugins, it);
    const std::string uri = Lv2NodeText(lilv_plugin_get_uri(plugin));
    auto known = remembered.find(uri);
    Lv2RememberedPlugin entry;
    // The remembered entry is reused only when the files its description came from are still
    // exactly the same; otherwise the plug-in is described afresh.
    if (known != remembered.end() &&
        known->second.files == Lv2DescriptionFiles(plugin, known->second.described.codePath)) {
      entry = known->second;
    } else {
      entry.component = HasAudioPort(scan->uris, plugin, scan->uris.outputPort);
      if (entry.component) entry.described = DescribePlugin(*scan, plugin);
      entry.files = Lv2DescriptionFiles(plugin, entry.described.codePath);
    }
    if (entry.component) {
      table.push_back(entry.described);
      // Taken from lilv on every read, remembered entry or not.
      table.back().bundleUri = Lv2NodeText(lilv_plugin_get_bundle_uri(plugin));
    }
    now.emplace(uri, std::move(entry));
  }
  DisposeLv2Scan(scan);
  // The cache is rewritten only when the set of URIs differs or some plug-in's files changed, so
  // an unchanged start writes nothing.
  bool same = now.size() == remembered.size();
  for (auto n = now.begin(); same && n != now.end(); ++n) {
    auto r = remembered.find(n->first);
    same = r != remembered.end() && r->second.files == n->second.files;
  }
  if (!same) WriteLv2DescriptionCache(now);
  std::sort(table.begin(), table.end(), [](const Lv2Component& a, const Lv2Component& b) { return a.uri < b.uri; });
  return table;
}

std::vector<Lv2Component> BuildTable() {
  std::vector<Lv2Component> table = ReadComponents();
  AssignSubtypes(&table);
  return table;
}

std::vector<Lv2Component>& TheComponents() {
  // A function-local static is built once even when the loading thread and another caller arrive
  // together; the later caller waits for BuildTable to finish. The table is never deleted.
  static std::vector<Lv2Component>* table = new std::vector<Lv2Component>(BuildTable());
  gComponentsLoaded.store(true, std::memory_order_release);
  return *table;
}

// An absent component never matches, even with no description to look for; a zero field in looking
// matches any value.
bool Matches(const Lv2Component& c, const ComponentDescription* looking) {
  if (!c.present) return false;
  const ComponentDescription& have = c.description;
  if (looking == nullptr) return true;
  return (looking->componentType == 0 || looking->componentType == have.componentType) &&
         (looking->componentSubType == 0 || looking->componentSubType == have.componentSubType) &&
         (looking->componentManufacturer == 0 || looking->componentManufacturer == have.componentManufacturer);
}

}  // namespace

OSType StableFourCC(const std::string& text, uint32_t salt) {
  // The salt is multiplied before it is xored into the starting value, so each salt gives a
  // different hash of the same text.
  uint32_t h = 2166136261u ^ salt * 16777619u;
  for (unsigned char ch : text) h = (h ^ ch) * 16777619u;
  OSType code = 0;
  for (int i = 0; i < 4; ++i) {
    code = (code << 8) | uint8_t(kCodeLetters[h % 62]);
    // Mixes the remaining quotient with bits shifted up from h, so the four characters do not come
    // from one shrinking number; all arithmetic wraps at 32 bits and the first character ends up
    // in the top byte.
    h = h / 62 + (h << 27);
  }
  return code;
}

const std::vector<Lv2Component>& Lv2Components() { return TheComponents(); }

void StartLoadingComponents() {
  static std::once_flag started;
  // call_once keeps a second call from starting another thread; the detached thread only builds
  // the table through TheComponents.
  std::call_once(started, [] { std::thread([] { TheComponents(); }).detach(); });
}

void RescanComponents() {
  std::vector<Lv2Component>& table = TheComponents();
  const std::vector<Lv2Component> now = ReadComponents();
  std::set<std::string> found;
  for (const Lv2Component& c : now) found.insert(c.uri);
  std::set<std::string> listed;
  TakenCodes taken;
  // Existing entries keep their place, description and codes; only present changes, and a plug-in
  // found again after being absent becomes present at its old id.
  for (Lv2Component& c : table) {
    c.present = found.count(c.uri) != 0;
    listed.insert(c.uri);
    // Codes of absent components stay taken, so a new plug-in never reuses the codes of one that
    // is gone.
    taken.emplace(c.description.componentType, c.description.componentSubType, c.description.componentManufacturer);
  }
  // New plug-ins are appended in URI order and get subtypes against every code already in the
  // table.
  for (const Lv2Component& c : now) {
    if (listed.count(c.uri) != 0) continue;
    table.push_back(c);
    AssignSubtype(&table.back(), &taken);
  }
}

bool ComponentsLoaded() { return gComponentsLoaded.load(std::memory_order_acquire); }

const Lv2Component* Lv2ComponentFor(Component component) {
  const std::vector<Lv2Component>& table = Lv2Components();
  // Ids are positions + 1, so 0 and anything past the end have no component; absent ones are still
  // returned.
  if (component == 0 || component > table.size()) return nullptr;
  return &table[component - 1];
}

Component FindNextComponent(Component after, const ComponentDescription* looking) {
  const std::vector<Lv2Component>& table = Lv2Components();
  // after is an id, one more than its position, so starting at index after begins just past it; 0
  // starts at the first component.
  for (size_t i = after; i < table.size(); ++i)
    if (Matches(table[i], looking)) return Component(i + 1);
  return 0;
}

int32_t CountComponents(const ComponentDescription* looking) {
  int32_t count = 0;
  for (const Lv2Component& c : Lv2Components()) count += Matches(c, looking) ? 1 : 0;
  return count;
}

OSErr GetComponentInfo(Component component, ComponentDescription* description, unsigned char* name) {
  const Lv2Component* c = Lv2ComponentFor(component);
  // Cleared first so that a failed call still leaves an empty Pascal string; name must hold 256
  // bytes.
  if (name != nullptr) name[0] = 0;
  if (c == nullptr) return invalidComponentID;
  if (description != nullptr) *description = c->description;
  if (name != nullptr) {
    size_t n = std::min<size_t>(c->name.size(), 255);
    while (n > 0 && n < c->name.size() && (uint8_t(c->name[n]) & 0xC0) == 0x80) --n;  // whole characters
    name[0] = uint8_t(n);
    std::memcpy(name + 1, c->name.data(), n);
  }
  return noErr;
}

int32_t GetComponentVersion(Component component) {
  const Lv2Component* c = Lv2ComponentFor(component);
  return c != nullptr ? c->version : 0;
}

OSErr OpenAComponent(Component component, ComponentInstance* instance) {
  if (instance == nullptr) return paramErr;
  *instance = 0;
  const Lv2Component* c = Lv2ComponentFor(component);
  if (c == nullptr) return invalidComponentID;
  return OSErr(OpenAudioUnitInstance(component, instance));
}

ComponentInstance OpenComponent(Component component) {
  ComponentInstance instance = 0;
  // The error is dropped; the caller sees 0 when the open failed.
  OpenAComponent(component, &instance);
  return instance;
}

OSErr CloseComponent(ComponentInstance instance) {
  return CloseAudioUnitInstance(instance) ? noErr : paramErr;
}
