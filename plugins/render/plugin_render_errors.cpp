/*
 * Carries a plug-in render failure from the engine thread to the user. NotePluginRenderError
 * stores the first failing code on the instance and raises a shared flag.
 * ReportPluginRenderErrors, on the main thread, clears the flag and takes each instance's code. It
 * then shows an alert naming the plug-in and the reason, unless that slot was last told the same
 * code.
 */
#include "plugins/render/plugin_render_errors.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include "base/error_report.h"
#include "platform/audiounit/audio_unit.h"
#include "plugins/host/plugin_instance.h"
#include "plugins/library/plugin_table.h"

namespace {

// Set when any instance noted a failure, so that the idle pass looks only then.
std::atomic<uint32_t> gRenderErrorsNoted{0};

// What each instance was last told about, by instance id: told once, not every idle pass.
int32_t gToldErrors[kPluginInstanceSlots];

void PluginName(const PluginInstance* instance, char* name, size_t size) {
  const PluginInfo* info = PluginInfoAt(int32_t(instance->tableIndex));
  // The table name is length-prefixed; it is cut to leave room for the terminator, and an empty or
  // missing name reads as "a plug-in".
  size_t length = info ? info->name[0] : 0;
  if (length >= size) length = size - 1;
  if (length > 0) std::memcpy(name, info->name + 1, length);
  name[length] = 0;
  if (length == 0) std::snprintf(name, size, "%s", "a plug-in");
}

}  // namespace

void NotePluginRenderError(PluginInstance* instance, OSStatus err) {
  if (instance == nullptr || err == noErr || err == kAudioUnitErr_CannotDoInCurrentContext) return;
  int32_t none = 0;
  // Compare-exchange from zero keeps the first failure until a report clears it.
  if (std::atomic_ref<int32_t>(instance->renderError).compare_exchange_strong(none, int32_t(err)))
    gRenderErrorsNoted.store(1, std::memory_order_release);
}

const char* PluginRenderErrorReason(OSStatus err) {
  switch (err) {
    case kAudioUnitErr_NoConnection: return "its audio input was not connected";
    case kAudioUnitErr_Uninitialized: return "it was not ready to play";
    case kAudioUnitErr_TooManyFramesToProcess: return "it was handed more frames at once than it was prepared for";
    case kAudioUnitErr_InvalidElement: return "it was asked for an output it does not have";
    case paramErr: return "it refused the buffers it was given";
    case kPluginOutputUnusable: return "its output was not a number or far past full scale";
    default: return "it reported a failure";
  }
}

void FormatPluginRenderError(const PluginInstance* instance, OSStatus err, char* text, int32_t size) {
  char name[256];
  PluginName(instance, name, sizeof name);
  std::snprintf(text, size_t(size), "The plug-in \xE2\x80\x9C%s\xE2\x80\x9D could not play: %s (%d). It stays silent where it failed; playback goes on.",
                name, PluginRenderErrorReason(err), int(err));
}

void ReportPluginRenderErrors() {
  // The flag is cleared before the scan, so a failure noted during it raises the flag again for
  // the next pass.
  if (!gRenderErrorsNoted.exchange(0, std::memory_order_acquire)) return;
  for (int32_t slot = 0; slot < kPluginInstanceSlots; ++slot) {
    PluginInstance* instance = gPluginInstanceSlots[slot].load(std::memory_order_acquire);
    if (instance == nullptr) continue;
    int32_t err = std::atomic_ref<int32_t>(instance->renderError).exchange(0);
    // Taking the code resets it so the next failure can be noted; a repeat of the code last shown
    // for this slot stays silent.
    if (err == 0 || gToldErrors[slot] == err) continue;
    gToldErrors[slot] = err;
    char text[512];
    FormatPluginRenderError(instance, err, text, sizeof text);
    Str255 shown;
    size_t length = std::strlen(text);
    // The alert text takes a length byte, so text past 255 bytes is cut.
    shown[0] = uint8_t(length > 255 ? 255 : length);
    std::memcpy(shown + 1, text, shown[0]);
    ShowAlertText(shown);
  }
}
