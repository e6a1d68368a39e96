// The LV2 world: lilv loaded once, the URIs the layer uses, and the URID map.
#include "platform/audiounit/lv2_world.h"

#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/midi/midi.h>
#include <lv2/port-props/port-props.h>
#include <lv2/presets/presets.h>
#include <lv2/resize-port/resize-port.h>
#include <lv2/time/time.h>

#include <malloc.h>

#include <cstdlib>
#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>

namespace {

constexpr const char* kRdfsLabel = "http://www.w3.org/2000/01/rdf-schema#label";
constexpr const char* kDoap = "http://usefulinc.com/ns/doap#";
constexpr const char* kFoafName = "http://xmlns.com/foaf/0.1/name";
constexpr const char* kUnitsUnit = "http://lv2plug.in/ns/extensions/units#unit";

// The process-wide table from URI to URID, shared by the map and unmap features. Ids start at 1,
// so 0 is free: MapUri returns it for a null URI and UnmapUrid rejects it.
struct UridTable {
  std::mutex lock;
  std::unordered_map<std::string, LV2_URID> ids;
  std::deque<std::string> uris;  // URID n is uris[n - 1]; a deque never moves its strings
};

// Allocated once and never deleted, so the strings UnmapUrid hands out stay valid for the rest of
// the run, static destruction included.
UridTable& Urids() {
  static UridTable* table = new UridTable();
  return *table;
}

// Returns the id of a URI already mapped. Otherwise it appends the URI and uses the new count as
// its id, so the third distinct URI gets 3. The lock makes threads mapping the same URI at once
// agree on a single id.
LV2_URID MapUri(LV2_URID_Map_Handle, const char* uri) {
  if (uri == nullptr) return 0;
  UridTable& t = Urids();
  std::lock_guard<std::mutex> hold(t.lock);
  auto found = t.ids.find(uri);
  if (found != t.ids.end()) return found->second;
  t.uris.emplace_back(uri);
  LV2_URID id = LV2_URID(t.uris.size());
  t.ids.emplace(uri, id);
  return id;
}

// Returns the stored text for an id from 1 to the count, and null otherwise. The pointer stays
// valid after the lock is released because a deque's push_back never moves existing elements.
const char* UnmapUrid(LV2_URID_Unmap_Handle, LV2_URID urid) {
  UridTable& t = Urids();
  std::lock_guard<std::mutex> hold(t.lock);
  if (urid == 0 || urid > t.uris.size()) return nullptr;
  return t.uris[urid - 1].c_str();
}

// lilv_new_uri gives a node the caller owns; the nodes made here are released by FreeUris, or by
// nothing for the program's world.
LilvNode* Uri(LilvWorld* w, const char* uri) { return lilv_new_uri(w, uri); }
LilvNode* Uri(LilvWorld* w, const std::string& uri) { return lilv_new_uri(w, uri.c_str()); }

// Every field of Lv2Uris must be assigned here, because FreeUris frees the struct as a flat array
// of nodes.
Lv2Uris MakeUris(LilvWorld* w) {
  Lv2Uris u{};
  u.audioPort = Uri(w, LV2_CORE__AudioPort);
  u.controlPort = Uri(w, LV2_CORE__ControlPort);
  u.cvPort = Uri(w, LV2_CORE__CVPort);
  u.atomPort = Uri(w, LV2_ATOM__AtomPort);
  u.inputPort = Uri(w, LV2_CORE__InputPort);
  u.outputPort = Uri(w, LV2_CORE__OutputPort);
  u.connectionOptional = Uri(w, LV2_CORE__connectionOptional);
  u.midiEvent = Uri(w, LV2_MIDI__MidiEvent);
  u.timePosition = Uri(w, LV2_TIME__Position);
  u.instrumentClass = Uri(w, LV2_CORE__InstrumentPlugin);
  u.generatorClass = Uri(w, LV2_CORE__GeneratorPlugin);
  u.oscillatorClass = Uri(w, LV2_CORE__OscillatorPlugin);
  u.toggled = Uri(w, LV2_CORE__toggled);
  u.integer = Uri(w, LV2_CORE__integer);
  u.enumeration = Uri(w, LV2_CORE__enumeration);
  u.logarithmic = Uri(w, LV2_PORT_PROPS__logarithmic);
  u.sampleRate = Uri(w, LV2_CORE__sampleRate);
  u.designation = Uri(w, LV2_CORE__designation);
  u.enabled = Uri(w, LV2_CORE__enabled);
  u.reportsLatency = Uri(w, LV2_CORE__reportsLatency);
  u.unit = Uri(w, kUnitsUnit);
  u.minimumSize = Uri(w, LV2_RESIZE_PORT__minimumSize);
  u.minorVersion = Uri(w, LV2_CORE__minorVersion);
  u.microVersion = Uri(w, LV2_CORE__microVersion);
  u.preset = Uri(w, LV2_PRESETS__Preset);
  u.label = Uri(w, kRdfsLabel);
  u.doapName = Uri(w, std::string(kDoap) + "name");
  u.doapMaintainer = Uri(w, std::string(kDoap) + "maintainer");
  u.foafName = Uri(w, kFoafName);
  u.rdfType = Uri(w, LILV_NS_RDF "type");
  return u;
}

void FreeUris(Lv2Uris* u) {
  // Treats Lv2Uris as an array of LilvNode pointers, so the struct must hold nothing but such
  // pointers; their order does not matter.
  LilvNode** nodes = reinterpret_cast<LilvNode**>(u);
  for (size_t i = 0; i < sizeof(Lv2Uris) / sizeof(LilvNode*); ++i) lilv_node_free(nodes[i]);
}

struct World {
  LilvWorld* world = nullptr;
  Lv2Uris uris{};
};

// The program's world, made on the first call by a function-local static, whose initialization C++
// runs once even with concurrent callers, and never freed.
World& TheWorld() {
  static World* w = [] {
    auto* made = new World();
    made->world = lilv_world_new();
    made->uris = MakeUris(made->world);
    lilv_world_load_all(made->world);
    return made;
  }();
  return *w;
}

}  // namespace

LilvWorld* Lv2World() { return TheWorld().world; }
const Lv2Uris& Lv2Nodes() { return TheWorld().uris; }

// Makes a world separate from the program's, with its own nodes. The caller owns it and releases
// it with DisposeLv2Scan, which frees the nodes before the world.
Lv2Scan* NewLv2Scan() {
  auto* scan = new Lv2Scan();
  scan->world = lilv_world_new();
  scan->uris = MakeUris(scan->world);
  lilv_world_load_all(scan->world);
  return scan;
}

void DisposeLv2Scan(Lv2Scan* scan) {
  if (scan == nullptr) return;
  FreeUris(&scan->uris);
  lilv_world_free(scan->world);
  delete scan;
  // malloc_trim is a glibc call.
  malloc_trim(0);  // the descriptions' many small blocks, back to the system
}

LV2_URID_Map* Lv2UridMap() {
  static LV2_URID_Map map = {nullptr, MapUri};
  return &map;
}

LV2_URID_Unmap* Lv2UridUnmap() {
  static LV2_URID_Unmap unmap = {nullptr, UnmapUrid};
  return &unmap;
}

LV2_URID Lv2Map(const char* uri) { return MapUri(nullptr, uri); }

// Copies the node's text, so the result outlives the node.
std::string Lv2NodeText(const LilvNode* node) {
  if (node == nullptr) return std::string();
  const char* text = lilv_node_as_string(node);
  return text != nullptr ? std::string(text) : std::string();
}

// Converts the library's file URI to a path. The result is empty when there is no library, it is
// not a URI, or parsing fails. lilv_file_uri_parse allocates the path, which is freed with
// lilv_free after copying.
std::string Lv2PluginCodePath(const LilvPlugin* plugin) {
  const LilvNode* library = lilv_plugin_get_library_uri(plugin);
  if (library == nullptr || !lilv_node_is_uri(library)) return std::string();
  char* path = lilv_file_uri_parse(lilv_node_as_uri(library), nullptr);
  std::string text = path != nullptr ? std::string(path) : std::string();
  lilv_free(path);
  return text;
}

const LilvPlugin* Lv2PluginForUri(const char* uri, const char* bundleUri) {
  LilvWorld* world = Lv2World();
  LilvNode* node = lilv_new_uri(world, uri);
  if (node == nullptr) return nullptr;
  const LilvPlugin* plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), node);
  // Loading happens only when a non-empty bundle URI is given and the first lookup missed.
  if (plugin == nullptr && bundleUri != nullptr && bundleUri[0] != '\0') {
    // A bundle added since the world read the manifests.
    LilvNode* bundle = lilv_new_uri(world, bundleUri);
    if (bundle != nullptr) lilv_world_load_bundle(world, bundle);
    lilv_node_free(bundle);
    plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), node);
  }
  lilv_node_free(node);
  return plugin;
}

// Walks up from the plug-in's class until a class matches, a class has no parent, or the parent is
// not among the world's classes. The cap of 16 steps ends the walk on a cyclic chain.
bool Lv2PluginIsA(LilvWorld* world, const LilvPlugin* plugin, const LilvNode* classUri) {
  const LilvPluginClasses* classes = lilv_world_get_plugin_classes(world);
  const LilvPluginClass* cls = lilv_plugin_get_class(plugin);
  for (int depth = 0; cls != nullptr && depth < 16; ++depth) {
    if (lilv_node_equals(lilv_plugin_class_get_uri(cls), classUri)) return true;
    const LilvNode* parent = lilv_plugin_class_get_parent_uri(cls);
    if (parent == nullptr) return false;
    cls = lilv_plugin_classes_get_by_uri(classes, parent);
  }
  return false;
}
