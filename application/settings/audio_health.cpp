/*
 * Decides whether to warn about a small audio buffer after overloads, and posts the glitch
 * command. When playback stops with the host driver in use, CheckAudioAfterStop posts the command
 * if enough overloads were counted. It then runs the health check once for each time the trouble
 * flag was set. The check shows dialog 607 when the warning is wanted and always resets the
 * overload count; the warning's quiet box is kept in bit 0 of the preferences' audio warnings
 * setting.
 */
#include "application/settings/audio_health.h"

#include "application/app/command_events.h"
#include "application/settings/device_settings_dialog.h"
#include "audio/devices/audio_driver.h"
#include "audio/devices/coreaudio_devices.h"
#include "audio/devices/coreaudio_io.h"
#include "audio/engine/engine_run_state.h"
#include "platform/dialogs/param_text.h"
#include "platform/text/pascal_strings.h"
#include "song/prefs/startup_settings.h"
#include "toolkit/dialogs/dialog_controls.h"
#include "toolkit/dialogs/dialog_toolkit.h"

namespace {

constexpr int16_t kWarningDialogId = 607;
enum : int16_t { kContinueItem = 1, kSettingsItem = 4, kQuietBox = 5 };
constexpr int32_t kSmallBuffer = 512;
constexpr uint8_t kNoBufferWarning = 0x01;

bool WarningWanted() { return !(GetSetting(&gPrefsSettings, kSetAudioWarnings) & kNoBufferWarning); }

void KeepWarningChoice(bool quiet) {
  uint32_t byte = GetSetting(&gPrefsSettings, kSetAudioWarnings);
  // Only bit 0 changes; the setting's other bits are kept.
  SetSetting(&gPrefsSettings, kSetAudioWarnings, quiet ? (byte | kNoBufferWarning) : (byte & ~kNoBufferWarning));
}

// The warning with the count; the item that ended it, 0 when it could not be shown.
int16_t RunWarning(uint32_t overloads) {
  Str255 count;
  NumToString(int32_t(overloads), count);
  // The second to fourth parameter texts are empty Pascal strings, so only the count is
  // substituted.
  const auto* empty = reinterpret_cast<ConstStr255Param>("\0");
  ParamText(count, empty, empty, empty);
  if (!OpenDialogById(kWarningDialogId)) return 0;
  // The box starts unchecked each time, so the kept choice is whatever the user leaves it at when
  // the dialog ends, including when it ends with item 0.
  SetDialogCheckbox(kQuietBox, false);
  ShowCurrentDialog();
  int16_t item = 0;
  do {
    item = RunModalDialog();
    if (item == kQuietBox) ToggleDialogControl(kQuietBox);
  } while (item != kContinueItem && item != kSettingsItem && item != 0);
  KeepWarningChoice(GetDialogControlValue(kQuietBox) != 0);
  CloseCurrentDialog();
  return item;
}

}  // namespace

int32_t CheckAudioDeviceHealth(AudioHealthRequest* request) {
  // Done for any request, even a null or quiet one.
  if (IsAggregateInputDevice()) MarkAudioSuspend();
  int16_t item = 0;
  if (request && request->quiet == 0 && WarningWanted() && gAudioBufferFrames.load() < kSmallBuffer) {
    item = RunWarning(gAudioOverloads.load());
    // Opened only after the warning has closed, so the two dialogs are never up together.
    if (item == kSettingsItem) RunCoreAudioSettingsDialog(nullptr);
  }
  // Reset whether or not a warning was shown.
  gAudioOverloads.store(0);
  return item;
}

void PostGlitchCommand() {
  if (GetSetting(&gPrefsSettings, kSetGlitchQuietA) || GetSetting(&gPrefsSettings, kSetGlitchQuietB)) return;
  if (gAudioOverloads.load() >= kGlitchOverloads) PostCommandEvent(FourCC("GltD"));
}

namespace {

bool HostDriverInUse() {
  for (AudioDriverOps* d = gOutputDevices; d; d = d->next)
    if (d->driverId == kDriverIdCoreAudio) return true;
  return false;
}

}  // namespace

void CheckAudioAfterStop() {
  if (!HostDriverInUse()) return;
  PostGlitchCommand();
  // exchange reads and clears the flag in one step, so one episode of trouble leads to one check.
  if (!gAudioOverloadTrouble.exchange(false)) return;
  AudioHealthRequest request;
  CheckAudioDeviceHealth(&request);
}
