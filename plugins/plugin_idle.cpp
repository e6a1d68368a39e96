#include "plugins/plugin_idle.h"

#include "platform/audiounit/audio_unit_listeners.h"
#include "plugins/host/plugin_editor_windows.h"
#include "plugins/host/vst_host_callback.h"
#include "plugins/render/plugin_render_errors.h"

// The pass delivers the component listeners' notifications, the idle plug-ins asked for inside
// their own calls, the plug-ins' failed renders (told in words) and the editor windows' idle.
// The program keeps no plug-in menus in the menu bar (the insert pop-ups are built afresh each
// time they open), so UpdatePluginMenus has nothing to bring up to date.
void PluginWindowsIdle() {
  DeliverAudioUnitListenerNotifications();
  RunDeferredPluginIdle();
  ReportPluginRenderErrors();
  IdlePluginEditorWindows();
}
void UpdatePluginMenus() {}
