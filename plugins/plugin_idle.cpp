#include "plugins/plugin_idle.h"

#include "platform/audiounit/audio_unit_listeners.h"
#include "plugins/host/plugin_editor_windows.h"
#include "plugins/host/vst_host_callback.h"

// Interim: ReWire does not exist on this system, so the pass delivers the component
// listeners' notifications, the idle plug-ins asked for inside their own calls and the editor
// windows' idle; no menus to refresh.
void PluginWindowsIdle() {
  DeliverAudioUnitListenerNotifications();
  RunDeferredPluginIdle();
  IdlePluginEditorWindows();
}
void ReWireIdle() {}
void UpdatePluginMenus() {}
