// The audio device set-up (Options > Audio Device Set-up…, DLOG 140): the device pop-up (19)
// lists every device of every audio driver by the driver's name procedure, the rate pop-up
// (17) the chosen device's sample rates, the buffer pop-up (18) the buffer sizes it takes; a choice
// applies at once (the audio is marked suspended, so that the next start opens the device
// again as chosen; a new buffer size stops the jukebox first). The sound input group holds
// five switches (check boxes 3..7), the input level (field 10, 0..100, stepped by the arrows
// 9; OK refuses any other text with the range in an alert and stays open) and the input choice (radio buttons 23 and 24);
// Advanced… (8) edits the device's own record in a nested dialog. OK keeps everything in
// the preferences (the driver's settings, the sound input's settings and, with the check box
// 25 on, the device's own record); Cancel puts back the device, rate, buffer size and sound
// input settings that were current when the dialog opened. With the Sound Manager's driver,
// the saved sound input device is opened again as the dialog opens and after a device is
// chosen. After trouble with the device at start-up, the dialog first says once what was
// wrong and that the settings want checking (error text 70).
#include "application/settings/audio_setup_dialog.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "application/app/general_settings.h"
#include "application/settings/advanced_audio_dialog.h"
#include "application/settings/audio_device_settings.h"
#include "application/settings/device_settings_dialog.h"
#include "audio/devices/audio_driver.h"
#include "audio/devices/coreaudio_devices.h"
#include "audio/devices/coreaudio_io.h"
#include "audio/devices/coreaudio_settings.h"
#include "audio/devices/device_setting_lists.h"
#include "audio/devices/sound_input_settings.h"
#include "audio/devices/sound_manager_driver.h"
#include "audio/engine/engine_run_state.h"
#include "audio/render/render_profile.h"
#include "base/app_state.h"
#include "base/app_strings.h"
#include "base/error_report.h"
#include "editors/lanes/modifier_keys.h"
#include "media/jukebox/jukebox_player.h"
#include "platform/controls/controls.h"
#include "platform/coreaudio/null_device.h"
#include "platform/menus/menus.h"
#include "platform/text/pascal_strings.h"
#include "sequencer/transport/sync_source.h"
#include "song/documents/playback_reset.h"
#include "song/model/window_redraw.h"
#include "toolkit/dialogs/dialog_arrows.h"
#include "toolkit/dialogs/dialog_controls.h"
#include "toolkit/dialogs/dialog_toolkit.h"
#include "toolkit/dialogs/field_ranges.h"
#include "toolkit/dialogs/nib_dialog.h"

namespace {

constexpr int16_t kAudioSetupDialogId = 140;
constexpr int16_t kOkItem = 1, kCancelItem = 2;
constexpr int16_t kFirstSwitchBox = 3, kAdvancedButton = 8, kLevelArrows = 9, kLevelField = 10;
constexpr int16_t kRatePopUp = 17, kBufferPopUp = 18, kDevicePopUp = 19;
constexpr int16_t kOwnInputRadio = 23, kPluginInputRadio = 24;
constexpr int16_t kRememberBox = 25, kRefreshButton = 28;
constexpr int16_t kProfileBox = 27, kDeviceSettingsButton = 26;
// The driver kind whose input comes through the plug-in device.
constexpr uint8_t kPluginInputDriverKind = 17;
// The sound input group: the switches, the level with its arrows, the input choice.
constexpr uint8_t kInputGroup[] = {3, 4, 5, 6, 7, 9, 10, 23, 24};

// One entry of the device pop-up: the driver and the device's index in it.
struct DeviceEntry {
  AudioDriverOps* driver = nullptr;
  int32_t index = 0;
  Str255 name = {0};
};

// What Cancel puts back.
struct Kept {
  CoreAudioSettings settings;
  float preferredRate = 0.0f;
  float rate = 0.0f;
  int32_t bufferFrames = 0;
  Str255 inputName = {0};
  SoundInputSettings soundInput;
};

std::vector<DeviceEntry> gDeviceEntries;
AudioDeviceRecord gDeviceRecord;
int32_t gCurrentEntry = -1;

bool SameName(ConstStr255Param a, ConstStr255Param b) { return a[0] == b[0] && std::memcmp(a + 1, b + 1, a[0]) == 0; }

// Every device of every driver, named by the driver's name procedure; the current one is the
// chosen output device's name.
void FillDevicePopUp() {
  gDeviceEntries.clear();
  gCurrentEntry = -1;
  std::vector<std::string> texts;
  for (AudioDriverOps* d = gOutputDevices; d; d = d->next) {
    if (!d->CountInputDevices || !d->SelectInputDevice) continue;
    int32_t count = d->CountInputDevices();
    for (int32_t i = 0; i < count; ++i) {
      DeviceEntry e{d, i, {0}};
      d->SelectInputDevice(i, reinterpret_cast<char*>(e.name), 0);
      if (SameName(e.name, gCoreAudioSettings.outputName)) gCurrentEntry = int32_t(gDeviceEntries.size());
      texts.emplace_back(reinterpret_cast<const char*>(e.name + 1), e.name[0]);
      gDeviceEntries.push_back(e);
    }
  }
  FillDialogPopUp(kDevicePopUp, texts, gCurrentEntry + 1);
}

void FillRatePopUp() {
  std::vector<std::string> texts;
  int32_t value = 0;
  AudioRateRecord rates;
  GetSampleRates(&rates);
  if (rates.rates && *rates.rates) {
    const auto* p = reinterpret_cast<const float*>(*rates.rates);
    for (uint16_t k = 0; k < rates.count; ++k) {
      texts.push_back(FormatSampleRate(p[k]));
      if (p[k] == gAudioSampleRate) value = k + 1;
    }
  }
  if (rates.rates) DisposeHandle(rates.rates);
  if (value == 0) {  // the rate the engine runs at is listed even when the device offers others
    texts.push_back(FormatSampleRate(gAudioSampleRate));
    value = int32_t(texts.size());
  }
  FillDialogPopUp(kRatePopUp, texts, value);
}

// The buffer sizes the chosen output device takes: the program's list ('BMID' 191) within the
// device's frame range, as its device settings offer them. A JACK device takes only its
// server's period, so no size it would refuse is offered.
void FillBufferPopUp() {
  std::vector<uint16_t> sizes = LoadBufferSizeList();
  FilterBufferSizes(gCoreAudioDevices.outputDevice, &sizes);
  std::vector<std::string> texts;
  int32_t value = 0;
  for (uint16_t frames : sizes) {
    texts.push_back(std::to_string(frames));
    if (frames == gAudioBufferFrames.load()) value = int32_t(texts.size());
  }
  if (value == 0) {  // the size the engine runs at is listed even when the device offers others
    texts.push_back(std::to_string(gAudioBufferFrames.load()));
    value = int32_t(texts.size());
  }
  FillDialogPopUp(kBufferPopUp, texts, value);
}

void FillPopUps() {
  FillDevicePopUp();
  FillRatePopUp();
  FillBufferPopUp();
}

// The audio starts again with what was chosen, the next time it starts.
void SuspendAudio() {
  MarkAudioSuspend();
  ResetPlaybackState(1);
}

AudioDriverOps* CurrentDriver() {
  return gCurrentEntry >= 0 && gCurrentEntry < int32_t(gDeviceEntries.size()) ? gDeviceEntries[size_t(gCurrentEntry)].driver
                                                                              : nullptr;
}

void LoadCurrentDeviceRecord() {
  LoadAudioDeviceSettings(gCoreAudioSettings.outputName, &gDeviceRecord, gAudioBufferFrames.load(), gAudioSampleRate);
  AudioDriverOps* driver = CurrentDriver();
  if (driver && driver->driverId == kDriverIdCoreAudio) LoadDeviceChannelNames(&gDeviceRecord, IsOptionKeyDown());
}

// The sound input group as the settings have it: active when the device has inputs; the input
// choice of a driver whose input comes through the plug-in device is that one.
void ShowInputGroup() {
  for (int16_t k = 0; k < kSoundInputSwitches; ++k)
    SetDialogCheckbox(int16_t(kFirstSwitchBox + k), (gSoundInputSettings.switches >> k) & 1);
  SetDialogItemNumber(gSoundInputSettings.inputLevel, kLevelField);
  AudioDriverOps* driver = CurrentDriver();
  bool plugin = gSoundInputSettings.inputChoice != 0 || (driver && driver->driverId == kPluginInputDriverKind);
  SetRadioPair(kOwnInputRadio, kPluginInputRadio, !plugin);
  bool hasInput = driver && driver->CountInputChannels && driver->CountInputChannels() > 0;
  SetDialogItemsActive(kInputGroup, int32_t(sizeof kInputGroup), hasInput);
}

// The level typed, when it is a number within 0..100; anything else is refused with the range
// in an alert and the dialog stays open.
bool ReadInputLevel(int32_t* level) {
  gDialogInputValid = 1;
  return GetDialogItemNumberInRange(kLevelField, 0, kMaxInputLevel, level) != 0;
}

// The group's items into the settings, with the level read by ReadInputLevel.
void StoreInputGroup(int32_t level) {
  uint8_t switches = 0;
  for (int16_t k = 0; k < kSoundInputSwitches; ++k)
    if (GetDialogControlValue(int16_t(kFirstSwitchBox + k))) switches |= uint8_t(1u << k);
  gSoundInputSettings.switches = switches;
  gSoundInputSettings.inputLevel = int16_t(level);
  gSoundInputSettings.inputChoice = GetDialogControlValue(kPluginInputRadio) ? 1 : 0;
  gSoundInputSettings.bufferFrames = uint32_t(gAudioBufferFrames.load());
}

// The Sound Manager driver's sound input, once start-up's system checks are done: its saved
// device opened again for reading (a failure is reported, and the first device taken), its
// name and play-through setting read.
void OpenSoundInput() {
  constexpr uint16_t kSystemChecksDone = 0x2000;  // of word 1's start-up flags
  AudioDriverOps* driver = CurrentDriver() ? CurrentDriver() : gOutputDevices;
  if (!driver || driver->driverId != kDriverIdSoundManager || !(gAppState[1] & kSystemChecksDone)) return;
  bool opened = false;
  if (OSErr err = ReopenSoundInputDevice(&opened); err != noErr) ReportError(err);
}

void RunAdvanced(void*) {
  RunAdvancedAudioDialog(&gDeviceRecord, gCoreAudioSettings.outputName, gAudioBufferFrames.load(), gAudioSampleRate);
}

// A device chosen in the pop-up: the driver selects it (and keeps it as the chosen one), its
// record is loaded and the pop-ups show its rates.
void ChooseDevice(int32_t entry) {
  if (entry < 0 || entry >= int32_t(gDeviceEntries.size()) || entry == gCurrentEntry) return;
  DeviceEntry& e = gDeviceEntries[size_t(entry)];
  Str255 name = {0};
  if (int16_t err = e.driver->SelectInputDevice(e.index, reinterpret_cast<char*>(name), 1); err != 0) {
    ReportError(err);
    FillDevicePopUp();
    return;
  }
  std::memcpy(gCoreAudioSettings.outputName, name, size_t(name[0]) + 1);
  SuspendAudio();
  FillPopUps();
  LoadCurrentDeviceRecord();
  SetSyncSource(GetSyncSource());  // a sync source may follow the output device
  OpenSoundInput();
  ShowInputGroup();
}

void ChooseRate() {
  float rate = float(std::atof(GetDialogPopUpText(kRatePopUp).c_str()));
  if (!(rate > 0.0f)) return;
  gPreferredSampleRate = rate;
  gAudioSampleRate = rate;
  SuspendAudio();
}

// A buffer size chosen: the jukebox, which plays in buffers of the old size, stops first.
void ChooseBufferSize() {
  int32_t frames = std::atoi(GetDialogPopUpText(kBufferPopUp).c_str());
  if (frames <= 0) return;
  StopJukebox();
  gAudioBufferFrames.store(frames);
  gCoreAudioSettings.bufferFrames = uint32_t(frames);
  SuspendAudio();
}

Kept TakeKept() {
  Kept k;
  k.settings = gCoreAudioSettings;
  k.preferredRate = gPreferredSampleRate;
  k.rate = gAudioSampleRate;
  k.bufferFrames = gAudioBufferFrames.load();
  std::memcpy(k.inputName, gCoreAudioDevices.inputName, sizeof k.inputName);
  k.soundInput = gSoundInputSettings;
  return k;
}

// Cancel: the device of the dialog's start chosen again with its rate and buffer size.
void PutBack(const Kept& k) {
  bool deviceChanged = !SameName(k.settings.outputName, gCoreAudioSettings.outputName);
  bool changed = deviceChanged || k.rate != gAudioSampleRate || k.bufferFrames != gAudioBufferFrames.load();
  gCoreAudioSettings = k.settings;
  gPreferredSampleRate = k.preferredRate;
  gAudioSampleRate = k.rate;
  gAudioBufferFrames.store(k.bufferFrames);
  gSoundInputSettings = k.soundInput;
  if (deviceChanged) {
    std::memcpy(gCoreAudioDevices.inputName, k.inputName, sizeof k.inputName);
    SelectSavedAudioDevices(gCoreAudioDevices.inputName);
    SaveCoreAudioDeviceChoice(nullptr);
  }
  if (changed) SuspendAudio();
  if (deviceChanged) {
    FillDevicePopUp();
    LoadCurrentDeviceRecord();
  }
}

void Confirm(int32_t level) {
  SetRenderProfile(GetDialogControlValue(kProfileBox) != 0);
  StoreInputGroup(level);
  if (OSErr err = SaveCoreAudioSettings(); err != noErr) ReportError(err);
  if (OSErr err = SaveSoundInputSettings(); err != noErr) ReportError(err);
  SaveSetupResource();
  if (!GetDialogControlValue(kRememberBox)) return;
  if (OSErr err = SaveAudioDeviceSettings(gCoreAudioSettings.outputName, &gDeviceRecord, gAudioBufferFrames.load(),
                                          gAudioSampleRate);
      err != noErr)
    ReportError(err);
}

// The driver's own device settings (dialog 569) over this one; what they saved is what Cancel
// here keeps.
void RunDriverSettings(Kept* kept) {
  static int32_t accepted = 0;
  accepted = 0;
  RunNestedDialogCall(
      [](void*) {
        DeviceSettingsRequest request;
        if (gCoreAudioDriver.RunSettingsDialog) accepted = gCoreAudioDriver.RunSettingsDialog(&request);
      },
      nullptr);
  // The channel names are saved with the record at once, also when the settings are cancelled.
  LoadCurrentDeviceRecord();
  if (!accepted) return;
  *kept = TakeKept();
  FillPopUps();
}

// The modal loop; true for OK (with the level typed, checked).
bool RunSetupLoop(Kept* kept, int32_t* level) {
  for (;;) {
    int16_t item = RunModalDialog();
    if (item == kOkItem && ReadInputLevel(level)) return true;
    if (item == kOkItem) continue;
    if (item == kCancelItem || item == 0) return false;
    switch (item) {
      case kDevicePopUp: {
        ControlRef control = GetCurrentDialogControl(kDevicePopUp);
        if (control) ChooseDevice(GetControlValue(control) - 1);
        break;
      }
      case kRatePopUp: ChooseRate(); break;
      case kBufferPopUp: ChooseBufferSize(); break;
      case kRememberBox: ToggleDialogControl(kRememberBox); break;
      case kProfileBox: ToggleDialogControl(kProfileBox); break;
      case kDeviceSettingsButton: RunDriverSettings(kept); break;
      case kRefreshButton: FillDevicePopUp(); break;
      case kAdvancedButton: RunNestedDialogCall(RunAdvanced, nullptr); break;
      case kLevelArrows: RunRepeatButton(0, kMaxInputLevel, kLevelField); break;
      case kLevelField: gDialogFocusItem = kLevelField; break;
      case kOwnInputRadio:
      case kPluginInputRadio: SetRadioPair(kOwnInputRadio, kPluginInputRadio, item == kOwnInputRadio); break;
      default:
        if (item >= kFirstSwitchBox && item < kFirstSwitchBox + kSoundInputSwitches) ToggleDialogControl(item);
        break;
    }
  }
}

constexpr int32_t kCheckSettingsText = 70;

// What the start found wrong with the audio devices, in words (nullptr: nothing): the notice
// says it before the set-up opens, or stderr when nobody could answer.
const char* gAudioTrouble = nullptr;

// What the start says when only the null device took the sound: what was looked for, that
// nothing will sound, and where another device is chosen.
std::string NullDeviceNoticeText() {
  std::string looked;
  Str255 missing;
  GetMissingSavedOutputName(missing);
  // A long name is shortened, so that the alert's one text keeps the way to the set-up.
  constexpr size_t kNameShown = 40;
  std::string name(reinterpret_cast<const char*>(missing + 1), missing[0]);
  if (name.size() > kNameShown) name = name.substr(0, kNameShown) + "...";
  if (!name.empty()) looked = "the audio device '" + name + "' is not here, ";
  return "Nothing will sound: " + looked + DevicesLookedForBeforeNullDevice() +
         ", so sound goes to the null device. Choose another device in Options > Audio Device Set-up.";
}

// The null device's notice that waits for the first idle pass (empty: none).
std::string gNullDeviceNotice;

// The notice after trouble at start-up: what was wrong, then that the settings want checking
// (text 70), so that a user who hears nothing is told why.
void ShowAudioTroubleNotice() {
  gStringBuffer[0] = 0;
  if (gAudioTrouble) {
    Str255 said;
    CopyCStringToPascal(gAudioTrouble, said);
    if (said[0] > 0 && said[1] >= 'a' && said[1] <= 'z') said[1] = uint8_t(said[1] - 'a' + 'A');
    AppendPString(gStringBuffer, said);
    AppendPChar(gStringBuffer, '.');
    AppendPChar(gStringBuffer, ' ');
  }
  AppendIndString(kAppMessagesStrList, int16_t(kCheckSettingsText));
  ShowAlertText(gStringBuffer);
}

}  // namespace

uint16_t gAudioStateWord = 0;

bool RunAudioSetupDialog() {
  if ((gAudioStateWord & kAudioDeviceTrouble) && !(gAudioStateWord & kAudioNoticeShown)) {
    gAudioStateWord |= kAudioNoticeShown;
    ShowAudioTroubleNotice();
  }
  if (!OpenDialogById(kAudioSetupDialogId)) return false;
  LoadSoundInputSettings();
  Kept kept = TakeKept();
  FillPopUps();
  OpenSoundInput();
  LoadCurrentDeviceRecord();
  InstallDialogUserItem(kLevelArrows);
  ShowInputGroup();
  SetDialogCheckbox(kRememberBox, true);
  SetDialogCheckbox(kProfileBox, IsRenderProfileOn());
  ShowCurrentDialog();
  SelectDialogItemAllText(kLevelField);
  gDialogFocusItem = kLevelField;
  int32_t level = 0;
  bool ok = RunSetupLoop(&kept, &level);
  if (ok) Confirm(level);
  else PutBack(kept);
  CloseCurrentDialog();
  RedrawAll(1);  // the editors draw audio at the rate now chosen
  return ok && (kept.rate != gAudioSampleRate || kept.bufferFrames != gAudioBufferFrames.load());
}

bool RunAudioSetupAtStartup(bool canAsk) {
  // Sound that only the null device takes, by no choice of the user's, is heard nowhere: the
  // user is told once, in words, and the start goes on (the set-up stays the user's to open).
  if (!NoOutputDeviceAvailable() && OutputFellBackToNullDevice()) {
    gAudioStateWord |= kAudioDeviceTrouble | kAudioNoticeShown;
    const std::string words = NullDeviceNoticeText();
    if (canAsk) {
      gNullDeviceNotice = words;
    } else {
      std::fprintf(stderr, "Zarin: %s\n", words.c_str());
      std::fflush(stderr);
    }
    return false;
  }
  const char* trouble = nullptr;
  if (NoOutputDeviceAvailable())
    trouble = "no audio output device is ready";
  else if (gLastAudioDriverOpen == kNoInputDeviceFound)
    trouble = "the audio driver found no input device";
  if (trouble == nullptr) return false;
  gAudioStateWord |= kAudioDeviceTrouble;
  gAudioTrouble = trouble;
  if (!canAsk) {
    // Nobody could answer the set-up: the words go to the console and the program runs on.
    gAudioStateWord |= kAudioNoticeShown;
    std::fprintf(stderr, "Zarin: %s; check the audio device settings (Options > Audio Device Set-up…)\n", trouble);
    std::fflush(stderr);
    return false;
  }
  return RunAudioSetupDialog();
}

void ShowDueAudioNotice() {
  if (gNullDeviceNotice.empty()) return;
  std::string words;
  words.swap(gNullDeviceNotice);  // once, also when the alert cannot be shown
  Str255 text;
  CopyCStringToPascal(words.c_str(), text);
  ShowAlertText(text);
}
