/*
 * Turns an Audio Unit's change reports into host work. A factory-preset change refreshes the
 * preset cache and program names, then saves the instance's settings into its rack through the
 * applyPluginState hook. An instance flagged no-refresh only gets its display marked instead. Both
 * preset properties then mark the display dirty. Gesture begin and end clear and redraw the
 * mixer's strip range, and parameter changes are dropped.
 */
#include "plugins/host/audio_unit_listeners.h"

#include "plugins/host/plugin_host_hooks.h"
#include "plugins/host/plugin_instance.h"
#include "plugins/host/plugin_instances.h"
#include "plugins/host/plugin_settings.h"
#include "plugins/host/vst_host_callback.h"

// Zero-initialised, so every hook is null until the mixer installs it, and each call site tests
// its entry first.
AudioUnitListenerHooks gAudioUnitListenerHooks{};

namespace {

// A factory-preset change: the rack keeps the instance's new settings, unless the instance
// never marks its display (then only its program display is refreshed).
void KeepFactoryPresetChange(PluginInstance* instance) {
  if (instance->stateFlags & kPluginStateNoRefresh) {
    MarkPluginDisplayDirtyAlways(instance, 2);
    return;
  }
  // The settings are taken after RefreshFactoryPresets has run, so the copy handed to the rack
  // reflects the unit's new presets; the hook's flag argument is always 0 here.
  PluginSettings settings;
  SavePluginSettings(instance, &settings);
  if (gAudioUnitListenerHooks.applyPluginState)
    gAudioUnitListenerHooks.applyPluginState(&settings, instance, 0);
}

}  // namespace

void HandleAudioUnitPropertyChange(void* refCon, AudioUnit, AudioUnitPropertyID property,
                                   AudioUnitScope, AudioUnitElement) {
  auto* instance = static_cast<PluginInstance*>(refCon);
  // A listener registered without an instance record does nothing.
  if (instance == nullptr) return;
  if (property == kAudioUnitProperty_FactoryPresets) {
    RefreshFactoryPresets(instance);  // the cache and the program count follow the unit
    if (gAudioUnitListenerHooks.refreshProgramNames) gAudioUnitListenerHooks.refreshProgramNames(instance);
    KeepFactoryPresetChange(instance);
  }
  // A factory-preset change reaches this test too, so its display is marked after the preset work
  // above.
  if (property == kAudioUnitProperty_FactoryPresets || property == kAudioUnitProperty_PresentPreset)
    MarkPluginDisplayDirty(instance, 0);
}

void HandleAudioUnitEvent(void*, void*, const AudioUnitEvent* event, uint64_t,
                          AudioUnitParameterValue) {
  if (event == nullptr) return;
  // Only the two gesture events act; any other event type is ignored.
  if (event->mEventType == kAudioUnitEvent_BeginParameterChangeGesture) {
    ResetPluginMixerRange();
  } else if (event->mEventType == kAudioUnitEvent_EndParameterChangeGesture) {
    RedrawPluginMixerRange();
  }
}

// Takes no action; every argument is ignored.
void HandleAudioUnitParameterChange(void*, void*, const AudioUnitParameter*,
                                    AudioUnitParameterValue) {}
