/*
 * Hosts a unit's plug-in X11 interface. FindX11Ui picks the first interface whose required
 * features are all offered, and FindDescriptor loads its code and returns its descriptor.
 * OpenAudioUnitX11View then instantiates it with the features built by OfferFeatures and keeps the
 * resulting Lv2View in gViews, keyed by unit. Control writes from the interface pass through
 * WriteFromUi to the caller's write procedure, and each idle call pushes the values the interface
 * has not yet heard and runs its idle interface. The heard vector is shared by both directions, so
 * a value reaches the interface only when it differs from the last one either side exchanged.
 */
#include "platform/audiounit/audio_unit_views.h"

#include <dlfcn.h>
#include <lilv/lilv.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/audiounit/audio_unit_instance.h"
#include "platform/audiounit/lv2_world.h"

namespace {

// One open interface. Its address is both the controller handed to instantiate and the handle of
// the resize feature, so it must outlive the interface handle. features points at the member
// features and ends with a null entry.
struct Lv2View {
  AudioUnit unit = 0;
  const LV2UI_Descriptor* descriptor = nullptr;
  LV2UI_Handle handle = nullptr;
  const LV2UI_Idle_Interface* idle = nullptr;
  AudioUnitViewWriteProc write = nullptr;
  void* refCon = nullptr;
  // Zero until the interface asks for a size through ResizeRequested; the open and size calls
  // treat a width of zero as no size.
  int16_t width = 0, height = 0;
  std::vector<float> heard;      // the value the interface last heard, by port (NaN: never)
  LV2UI_Resize resize{};
  LV2_Feature parentFeature{}, mapFeature{}, unmapFeature{}, resizeFeature{}, idleFeature{};
  const LV2_Feature* features[6] = {};
};

// At most one view per unit, because opening a view replaces any earlier view of the same unit.
std::map<AudioUnit, std::unique_ptr<Lv2View>> gViews;
std::map<std::string, void*> gUiLibraries;  // interface code stays loaded once used

// Features the host can satisfy. CanHost rules out an interface that requires anything outside
// this list. The last two are accepted as required, but OfferFeatures passes no data for them.
const char* const kOfferedFeatures[] = {LV2_URID__map, LV2_URID__unmap, LV2_UI__parent, LV2_UI__resize,
                                        LV2_UI__idleInterface, LV2_UI__noUserResize, LV2_UI__fixedSize};

bool Offered(const std::string& uri) {
  for (const char* offered : kOfferedFeatures)
    if (uri == offered) return true;
  return false;
}

// The interface's required features all offered.
bool CanHost(const LilvUI* ui) {
  LilvWorld* world = Lv2World();
  LilvNode* required = lilv_new_uri(world, LV2_CORE__requiredFeature);
  LilvNodes* features = lilv_world_find_nodes(world, lilv_ui_get_uri(ui), required, nullptr);
  bool ok = true;
  if (features) {
    // An interface that declares no required features yields no nodes, so ok stays true and the
    // interface counts as hostable.
    LILV_FOREACH(nodes, i, features) ok = ok && Offered(Lv2NodeText(lilv_nodes_get(features, i)));
    lilv_nodes_free(features);
  }
  lilv_node_free(required);
  return ok;
}

// The plug-in's first X11 interface the host can show, or null.
const LilvUI* FindX11Ui(const LilvPlugin* plugin, LilvUIs** uis) {
  *uis = plugin ? lilv_plugin_get_uis(plugin) : nullptr;
  // The caller owns *uis whenever it is non-null and must free it, even when no interface was
  // found. The returned pointer lives inside that collection.
  if (!*uis) return nullptr;
  LilvNode* x11 = lilv_new_uri(Lv2World(), LV2_UI__X11UI);
  const LilvUI* found = nullptr;
  LILV_FOREACH(uis, i, *uis) {
    const LilvUI* ui = lilv_uis_get(*uis, i);
    // The first matching interface in the collection's order wins; later ones are still walked but
    // ignored.
    if (!found && lilv_ui_is_a(ui, x11) && CanHost(ui)) found = ui;
  }
  lilv_node_free(x11);
  return found;
}

std::string FilePath(const LilvNode* node) {
  // Gives an empty string for a null node or a URI that does not parse as a local file.
  char* path = node ? lilv_file_uri_parse(lilv_node_as_uri(node), nullptr) : nullptr;
  std::string text = path ? path : "";
  lilv_free(path);
  return text;
}

const LV2UI_Descriptor* FindDescriptor(const std::string& binary, const std::string& uri) {
  // operator[] inserts a null entry on first use, and a failed dlopen leaves it null, so the next
  // open tries to load the library again. Loaded libraries are never closed, which keeps the
  // returned descriptor pointers valid.
  void*& library = gUiLibraries[binary];
  if (!library) library = dlopen(binary.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    std::fprintf(stderr, "Plug-in interface %s: %s\n", binary.c_str(), dlerror());
    return nullptr;
  }
  // Descriptors are asked for by index 0, 1, 2 and so on until one comes back null. A library
  // without the entry point gives no descriptor at all.
  auto entry = reinterpret_cast<LV2UI_DescriptorFunction>(dlsym(library, "lv2ui_descriptor"));
  for (uint32_t i = 0; entry; ++i) {
    const LV2UI_Descriptor* d = entry(i);
    if (!d) break;
    if (uri == d->URI) return d;
  }
  return nullptr;
}

int ResizeRequested(LV2UI_Feature_Handle handle, int width, int height) {
  auto* view = static_cast<Lv2View*>(handle);
  // Sizes outside 1 to 8000 are refused with a nonzero result and leave the stored size unchanged.
  // The bound also keeps the value within int16_t.
  if (width <= 0 || height <= 0 || width > 8000 || height > 8000) return 1;
  view->width = int16_t(width);
  view->height = int16_t(height);
  return 0;
}

void WriteFromUi(LV2UI_Controller controller, uint32_t port, uint32_t size, uint32_t protocol, const void* buffer) {
  auto* view = static_cast<Lv2View*>(controller);
  // Only protocol 0 writes of exactly one float to a known port are passed on; anything else is
  // dropped silently.
  if (protocol != 0 || size != sizeof(float) || !buffer || port >= view->heard.size()) return;
  float value = *static_cast<const float*>(buffer);
  // Recording the value as heard keeps the next SendChangedValues from echoing the interface's own
  // change back to it.
  view->heard[port] = value;
  if (view->write) view->write(view->refCon, port, value);
}

void OfferFeatures(Lv2View* view, uintptr_t parent) {
  view->resize = LV2UI_Resize{view, ResizeRequested};
  view->parentFeature = LV2_Feature{LV2_UI__parent, reinterpret_cast<void*>(parent)};
  view->mapFeature = LV2_Feature{LV2_URID__map, Lv2UridMap()};
  view->unmapFeature = LV2_Feature{LV2_URID__unmap, Lv2UridUnmap()};
  view->resizeFeature = LV2_Feature{LV2_UI__resize, &view->resize};
  // Carries no data; the idle interface itself is fetched through extension_data after
  // instantiation.
  view->idleFeature = LV2_Feature{LV2_UI__idleInterface, nullptr};
  const LV2_Feature* list[] = {&view->parentFeature, &view->mapFeature, &view->unmapFeature, &view->resizeFeature,
                               &view->idleFeature, nullptr};
  // Six slots: the five features plus the null entry that ends the list.
  for (size_t i = 0; i < 6; ++i) view->features[i] = list[i];
}

// Control values the interface has not heard yet go to it.
void SendChangedValues(Lv2View* view) {
  AudioUnitInstance* u = FindAudioUnit(view->unit);
  // Nothing to do when the unit is gone or the interface takes no port events.
  if (!u || !view->descriptor->port_event) return;
  for (const Lv2Port& port : u->ports) {
    if (port.kind != Lv2PortKind::kControl || port.index >= view->heard.size()) continue;
    float value = u->values[port.index].load(std::memory_order_relaxed);
    float& heard = view->heard[port.index];
    // heard starts as NaN, and NaN compares unequal to every value, so the first pass after
    // opening sends every control port.
    if (heard == value) continue;
    heard = value;
    view->descriptor->port_event(view->handle, port.index, sizeof(float), 0, &value);
  }
}

}  // namespace

bool AudioUnitHasX11View(AudioUnit unit) {
  AudioUnitInstance* u = FindAudioUnit(unit);
  LilvUIs* uis = nullptr;
  bool has = u && FindX11Ui(u->plugin, &uis) != nullptr;
  if (uis) lilv_uis_free(uis);
  return has;
}

OSStatus OpenAudioUnitX11View(AudioUnit unit, uintptr_t parent, AudioUnitViewWriteProc write, void* refCon,
                              int16_t* width, int16_t* height) {
  AudioUnitInstance* u = FindAudioUnit(unit);
  if (!u || !parent) return -1;
  // Any earlier view of this unit is closed first, so only one exists per unit.
  CloseAudioUnitX11View(unit);
  LilvUIs* uis = nullptr;
  const LilvUI* ui = FindX11Ui(u->plugin, &uis);
  // The URI and paths are copied into strings before the collection is freed, because ui points
  // into it.
  std::string uri = ui ? Lv2NodeText(lilv_ui_get_uri(ui)) : "";
  std::string binary = ui ? FilePath(lilv_ui_get_binary_uri(ui)) : "";
  std::string bundle = ui ? FilePath(lilv_ui_get_bundle_uri(ui)) : "";
  if (uis) lilv_uis_free(uis);
  const LV2UI_Descriptor* descriptor = binary.empty() ? nullptr : FindDescriptor(binary, uri);
  if (!descriptor || !descriptor->instantiate) return -1;
  auto view = std::make_unique<Lv2View>();
  view->unit = unit;
  view->descriptor = descriptor;
  view->write = write;
  view->refCon = refCon;
  view->heard.assign(u->ports.size(), NAN);
  OfferFeatures(view.get(), parent);
  // For example, /x/y.lv2 becomes /x/y.lv2/.
  if (!bundle.empty() && bundle.back() != '/') bundle += '/';
  LV2UI_Widget widget = nullptr;
  // ResizeRequested may run during instantiate, and that is how an initial size reaches the width
  // and height outputs below.
  view->handle = descriptor->instantiate(descriptor, u->uri.c_str(), bundle.c_str(), WriteFromUi, view.get(), &widget,
                                         view->features);
  if (!view->handle) {
    std::fprintf(stderr, "Plug-in interface %s could not be opened\n", uri.c_str());
    // On failure the view is destroyed when this function returns, and nothing is kept in gViews.
    return -1;
  }
  if (descriptor->extension_data)
    view->idle = static_cast<const LV2UI_Idle_Interface*>(descriptor->extension_data(LV2_UI__idleInterface));
  // Hands over every current control value at once, since every heard entry is still NaN.
  SendChangedValues(view.get());
  // The outputs are written only when the interface asked for a size; otherwise they keep whatever
  // the caller put there.
  if (view->width > 0 && width && height) {
    *width = view->width;
    *height = view->height;
  }
  gViews[unit] = std::move(view);
  return noErr;
}

bool IdleAudioUnitX11View(AudioUnit unit) {
  auto found = gViews.find(unit);
  if (found == gViews.end()) return false;
  Lv2View* view = found->second.get();
  SendChangedValues(view);
  // True when the interface has no idle interface. False only when its idle returns nonzero.
  return !(view->idle && view->idle->idle(view->handle) != 0);
}

bool GetAudioUnitX11ViewSize(AudioUnit unit, int16_t* width, int16_t* height) {
  auto found = gViews.find(unit);
  if (found == gViews.end() || found->second->width <= 0) return false;
  *width = found->second->width;
  *height = found->second->height;
  return true;
}

void CloseAudioUnitX11View(AudioUnit unit) {
  auto found = gViews.find(unit);
  if (found == gViews.end()) return;
  // The entry leaves gViews before cleanup runs. The Lv2View itself is destroyed only when view
  // goes out of scope after cleanup, so the controller and features the interface holds stay valid
  // throughout.
  std::unique_ptr<Lv2View> view = std::move(found->second);
  gViews.erase(found);
  if (view->descriptor->cleanup) view->descriptor->cleanup(view->handle);
}
