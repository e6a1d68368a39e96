/*
 * Forwards the plug-in host's requests to the functions the program's windows and tools install in
 * gPluginHostHooks, so the host can call them without depending on those layers. Each wrapper
 * reads its entry once into a local and calls it only when it is set. An entry that is not
 * installed does nothing, or answers false, noErr or an empty Handle.
 */
#include "plugins/host/plugin_host_hooks.h"

#include "plugins/host/audio_unit_listeners.h"

// Zero-initialised, so every entry is null and every wrapper does nothing until its hook is
// installed.
PluginHostHooks gPluginHostHooks = {};

void RequestPluginWindowRefresh(uint32_t bits) {
  if (auto request = gPluginHostHooks.requestWindowRefresh) request(bits);
}

void RedrawPluginMixerRange() {
  if (auto redraw = gPluginHostHooks.redrawMixerRange) redraw();
}

void ResetPluginMixerRange() {
  // The only wrapper here that reads its entry from the audio-unit listener hooks instead of
  // gPluginHostHooks.
  if (auto reset = gAudioUnitListenerHooks.resetMixerRedrawRange) reset();
}

void SendPluginMidiOutput(uint8_t status, uint8_t data1, int32_t data2, int32_t tick,
                          uint32_t routing, double afterSeconds) {
  if (auto send = gPluginHostHooks.sendPluginMidiOutput) send(status, data1, data2, tick, routing, afterSeconds);
}

bool IsAutomationReading() {
  auto reading = gPluginHostHooks.isAutomationReading;
  // With no hook installed, automation counts as off.
  return reading ? reading() : false;
}

void RecordParameterPoint(Handle rack, int32_t tick, float value, int32_t chainPosition,
                          int32_t parameter, bool noPoint, bool firstPoint) {
  if (auto record = gPluginHostHooks.recordParameterPoint)
    record(rack, tick, value, chainPosition, parameter, noPoint, firstPoint);
}

OSErr HoldParameterPoint(Handle rack, int32_t tick, float value, int32_t chainPosition, int32_t parameter) {
  auto hold = gPluginHostHooks.holdParameterPoint;
  // With no hook installed, the hold reports noErr, so the caller sees success even though no
  // point is changed.
  return hold ? hold(rack, tick, value, chainPosition, parameter) : OSErr(noErr);
}

void OpenPluginInsertSlot(PluginInstance* instance, int32_t index, const PluginSettings* settings) {
  if (auto open = gPluginHostHooks.openInsertInstance) open(instance, index, settings);
}

void ForgetPluginInstance(uint32_t instance) {
  if (auto forget = gPluginHostHooks.forgetPluginInstance) forget(instance);
}

void RedrawPluginLists() {
  if (auto redraw = gPluginHostHooks.redrawPluginLists) redraw();
}

bool BuildDestinationLabel(uint32_t kind, uint32_t number, const uint8_t* name, char* label,
                           int32_t capacity) {
  auto build = gPluginHostHooks.buildDestinationLabel;
  return build ? build(kind, number, name, label, capacity) : false;
}

void RegisterPluginMidiOutput(uint32_t instance, uint32_t routing) {
  if (auto tell = gPluginHostHooks.registerPluginMidiOutput) tell(instance, routing);
}

void ReopenPluginInsert(uint32_t instance, const uint8_t* settings, int32_t length) {
  if (auto reopen = gPluginHostHooks.reopenInsert) reopen(instance, settings, length);
}

void RegisterPluginPatchNames(uint32_t instance) {
  if (auto names = gPluginHostHooks.registerPatchNames) names(instance);
}

void InstallPluginWindowHandlers(WindowRef window) {
  if (auto install = gPluginHostHooks.installWindowHandlers) install(window);
}

Handle GetFocusedPluginRack() {
  auto focused = gPluginHostHooks.focusedPluginRack;
  // A default Handle stands for 0, meaning no rack is in focus.
  return focused ? focused() : Handle();
}
