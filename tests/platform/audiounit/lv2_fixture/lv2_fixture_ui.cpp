// The X11 interface of the test bundle's Pulse, without a window of its own: it keeps the
// parent it was given and the values it hears, asks for a size, and lets a test move a
// control as a user would (FixtureUiMove).
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <cstdint>
#include <cstring>

namespace {

// Keeps the host's write function and controller so that FixtureUiMove can reach the host.
struct FixtureUi {
  LV2UI_Write_Function write = nullptr;
  LV2UI_Controller controller = nullptr;
};

// The latest instance opened; FixtureUiMove writes through it, and nothing is written while it is
// null.
FixtureUi* gOpen = nullptr;

}  // namespace

extern "C" {
// Exported so that tests can read and check them through dlsym.
__attribute__((visibility("default"))) uintptr_t gFixtureUiParent = 0;
__attribute__((visibility("default"))) float gFixtureUiHeard[8] = {};
__attribute__((visibility("default"))) int32_t gFixtureUiEvents = 0;
__attribute__((visibility("default"))) int32_t gFixtureUiIdles = 0;
__attribute__((visibility("default"))) int32_t gFixtureUiOpen = 0;

// Sends a float-sized value with protocol 0 to the host, as a moved control would.
__attribute__((visibility("default"))) void FixtureUiMove(uint32_t port, float value) {
  if (gOpen) gOpen->write(gOpen->controller, port, sizeof value, 0, &value);
}
}

namespace {

// Refuses to open, answering null, unless it gets both a URID map and a parent. It then records
// the parent and asks for 321 by 123 when a resize feature is offered.
LV2UI_Handle Instantiate(const LV2UI_Descriptor*, const char*, const char*, LV2UI_Write_Function write,
                         LV2UI_Controller controller, LV2UI_Widget* widget, const LV2_Feature* const* features) {
  const LV2UI_Resize* resize = nullptr;
  bool mapped = false;
  gFixtureUiParent = 0;
  for (int i = 0; features && features[i]; ++i) {
    if (std::strcmp(features[i]->URI, LV2_UI__parent) == 0) gFixtureUiParent = uintptr_t(features[i]->data);
    if (std::strcmp(features[i]->URI, LV2_UI__resize) == 0) resize = static_cast<const LV2UI_Resize*>(features[i]->data);
    if (std::strcmp(features[i]->URI, LV2_URID__map) == 0) mapped = features[i]->data != nullptr;
  }
  if (!mapped || !gFixtureUiParent) return nullptr;
  auto* ui = new FixtureUi{write, controller};
  gOpen = ui;
  *widget = nullptr;
  if (resize) resize->ui_resize(resize->handle, 321, 123);
  ++gFixtureUiOpen;
  return ui;
}

// gOpen is cleared only when it is this handle, so closing an older instance leaves the current
// one reachable.
void Cleanup(LV2UI_Handle handle) {
  if (gOpen == handle) gOpen = nullptr;
  delete static_cast<FixtureUi*>(handle);
  --gFixtureUiOpen;
}

void PortEvent(LV2UI_Handle, uint32_t port, uint32_t size, uint32_t protocol, const void* buffer) {
  // Stores only float values with protocol 0 for ports below 8, but every call is counted.
  if (port < 8 && size == sizeof(float) && protocol == 0) gFixtureUiHeard[port] = *static_cast<const float*>(buffer);
  ++gFixtureUiEvents;
}

int Idle(LV2UI_Handle) {
  ++gFixtureUiIdles;
  return 0;
}

const LV2UI_Idle_Interface kIdle = {Idle};

// The idle interface is the only extension it answers.
const void* ExtensionData(const char* uri) { return std::strcmp(uri, LV2_UI__idleInterface) == 0 ? &kIdle : nullptr; }

const LV2UI_Descriptor kDescriptor = {"http://zarin.invalid/lv2/pulse#ui", Instantiate, Cleanup, PortEvent, ExtensionData};

}  // namespace

// The bundle holds one interface, at index 0.
extern "C" __attribute__((visibility("default"))) const LV2UI_Descriptor* lv2ui_descriptor(uint32_t index) {
  return index == 0 ? &kDescriptor : nullptr;
}
