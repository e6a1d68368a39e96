/*
 * Runs the Core Audio device settings dialog modally. ShowFields fills every pop-up, box and
 * number from the shared device and settings globals, HandleItem applies each pop-up or box change
 * as it is clicked, and the loop ends on OK, Cancel or item 0. Some choices act before OK: the
 * channels, the clock and data sources written to the device, and input off, which forgets or
 * takes back the input device. DialogState holds what Cancel restores and the lists that map
 * pop-up rows back to ids. On OK, Confirm restarts only when the buffer size, mode or option byte
 * changed, then applies the output device and saves.
 */
#include "application/settings/device_settings_dialog.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "application/settings/channel_names_dialog.h"
#include "audio/devices/audio_driver.h"
#include "audio/devices/coreaudio_devices.h"
#include "audio/devices/coreaudio_io.h"
#include "audio/devices/coreaudio_settings.h"
#include "audio/devices/device_setting_lists.h"
#include "audio/devices/device_settings_hooks.h"
#include "audio/engine/engine_channels.h"
#include "audio/engine/engine_run_state.h"
#include "audio/engine/engine_thread.h"
#include "base/error_report.h"
#include "editors/lanes/modifier_keys.h"
#include "platform/coreaudio/audio_hardware.h"
#include "platform/controls/controls.h"
#include "platform/menus/menus.h"
#include "platform/text/pascal_strings.h"
#include "sequencer/clock/transport_clock.h"
#include "song/documents/playback_reset.h"
#include "toolkit/dialogs/dialog_controls.h"
#include "toolkit/dialogs/dialog_toolkit.h"
#include "toolkit/dialogs/field_ranges.h"
#include "toolkit/dialogs/nib_dialog.h"

namespace {

constexpr int16_t kDeviceSettingsDialogId = 569;
enum : int16_t {
  kOkItem = 1, kCancelItem = 2, kClockPopUp = 3, kFirstChannelPopUp = 4, kSecondChannelPopUp = 5,
  kBufferPopUp = 6, kSourcePopUp = 7, kOutputPopUp = 8, kInputOffBox = 9, kSkipField = 11, kNamesButton = 12,
  kStopDelayField = 13, kOverloadText = 21, kModeField = 22, kOptionBox = 23,
};
constexpr int32_t kMaxSkipFrames = 100000;
constexpr int32_t kMaxStopDelay = 60;
constexpr int32_t kFirstAudioMode = 1, kLastAudioMode = 5;
constexpr uint32_t kEngineQuitWaitMillis = 2000;
constexpr uint32_t kTransportRunningBit = 0x80000000u;
constexpr uint32_t kFewestProcessorsForOption = 2;

// Holds the values found at opening (buffer frames, both channels, input off) so OK can compare
// them and Cancel can restore them. It also keeps the buffer sizes and source lists in pop-up
// order, so row k+1 maps to entry k.
struct DialogState {
  int32_t frames = 0;
  int32_t first = 0, second = 0;
  uint8_t inputOff = 0;
  std::vector<uint16_t> sizes;
  std::vector<DeviceSource> clocks, sources;
};

// Builds the text from the Pascal string's length byte, so no terminator is needed.
std::string Text(ConstStr255Param s) { return std::string(reinterpret_cast<const char*>(s + 1), s[0]); }

// The pop-up's value is the 1-based row whose id equals saved. With no match it stays 0 and no row
// is chosen; with duplicate ids the last match wins.
void FillSourcePopUp(int16_t item, const std::vector<DeviceSource>& list, uint32_t saved) {
  std::vector<std::string> texts;
  int32_t value = 0;
  for (const DeviceSource& s : list) {
    texts.push_back(Text(s.name));
    if (s.id == saved) value = int32_t(texts.size());
  }
  FillDialogPopUp(item, texts, value);
}

// The input device's clock sources, the saved one chosen; the list is kept for the choice.
void FillClockSourceMenu(DialogState* st) {
  st->clocks = ListDeviceSources(gCoreAudioDevices.inputDevice, true, kAudioDevicePropertyClockSources,
                                 kAudioDevicePropertyClockSourceNameForIDCFString);
  FillSourcePopUp(kClockPopUp, st->clocks, gCoreAudioSettings.clockSource);
}

// The input device's data sources, the saved one chosen; the list is kept for the choice.
void FillInputSourceMenu(DialogState* st) {
  st->sources = ListDeviceSources(gCoreAudioDevices.inputDevice, true, kAudioDevicePropertyDataSources,
                                  kAudioDevicePropertyDataSourceNameForIDCFString);
  FillSourcePopUp(kSourcePopUp, st->sources, gCoreAudioSettings.inputSource);
}

void FillSources(DialogState* st) {
  FillClockSourceMenu(st);
  FillInputSourceMenu(st);
}

// Lists one row per input channel by its pair name; selected is 0-based, so channel 0 shows as row
// 1.
void FillChannelMenu(int16_t item, int32_t selected) {
  std::vector<std::string> texts;
  for (int32_t c = 0, n = CountInputChannels(); c < n; ++c) {
    Str255 name;
    GetInputPairName(c, 0, name);
    texts.push_back(Text(name));
  }
  FillDialogPopUp(item, texts, selected + 1);
}

// The sizes are filtered for the output device and kept in st so that Confirm can map the chosen
// row back. The current buffer frames pick the row, and a size not in the list leaves no row
// chosen.
void FillBufferSizeMenu(DialogState* st) {
  st->sizes = LoadBufferSizeList();
  FilterBufferSizes(gCoreAudioDevices.outputDevice, &st->sizes);
  std::vector<std::string> texts;
  int32_t value = 0;
  for (uint16_t frames : st->sizes) {
    Str255 text;
    BufferSizeItemText(frames, gAudioSampleRate, text);
    texts.push_back(Text(text));
    if (frames == gAudioBufferFrames.load()) value = int32_t(texts.size());
  }
  FillDialogPopUp(kBufferPopUp, texts, value);
}

// One item per output device; the saved device is chosen, or appended disabled when no device
// has its name.
void FillOutputDeviceMenu() {
  std::vector<std::string> texts;
  int32_t value = 0;
  for (AudioDeviceID device : gCoreAudioDevices.outputList) {
    Str255 name;
    // A failed name lookup ends the list there, so the rows still line up with outputList from its
    // start.
    if (GetDevicePascalString(device, 0, kSideOut, kAudioDevicePropertyDeviceNameCFString, 256, name) != 0) break;
    texts.push_back(Text(name));
    // Compares the length byte and the text together, so only a name of equal length matches.
    if (std::memcmp(name, gCoreAudioSettings.outputName, size_t(name[0]) + 1) == 0) value = int32_t(texts.size());
  }
  bool missing = value == 0;
  if (missing) {
    texts.push_back(Text(gCoreAudioSettings.outputName));
    value = int32_t(texts.size());
  }
  FillDialogPopUp(kOutputPopUp, texts, value);
  ControlRef control = GetCurrentDialogControl(kOutputPopUp);
  // The appended row stands for a saved device that was not found. It is disabled so it cannot be
  // chosen, and ApplyOutputDevice ignores any row past outputList.
  if (missing && control) DisableMenuItem(GetControlPopupMenuHandle(control), MenuItemIndex(value));
}

void SetItemActive(int16_t n, bool active) {
  if (ControlRef c = GetCurrentDialogControl(n)) active ? ActivateItemControl(c) : DeactivateItemControl(c);
}

void ActivateInputItems() {
  const bool on = !gCoreAudioDevices.inputOff;
  for (int16_t n : {kClockPopUp, kFirstChannelPopUp, kSecondChannelPopUp, kSourcePopUp}) SetItemActive(n, on);
}

// Puts the input device's name aside before clearing the device, so TakeInputDeviceBack can look
// it up again by that name.
void ForgetInputDevice() {
  std::memcpy(gCoreAudioDevices.inputNameAside, gCoreAudioDevices.inputName, sizeof gCoreAudioDevices.inputName);
  gCoreAudioDevices.inputDevice = kAudioDeviceUnknown;
  gCoreAudioDevices.inputChannels = 0;
  gCoreAudioDriver.flags = uint8_t(gCoreAudioDriver.flags & ~kDriverFlagInputAvailable);
  gCoreAudioDevices.inputOff = 1;
}

// Input-available is set again only when the saved name selects a device (result 0); otherwise
// input is on but has no device.
void TakeInputDeviceBack() {
  gCoreAudioDevices.inputOff = 0;
  if (SelectSavedInputDevice(gCoreAudioDevices.inputNameAside) == 0) gCoreAudioDriver.flags |= kDriverFlagInputAvailable;
}

void SetInputOff(DialogState* st, bool off) {
  // Returns when the state already matches, so the pop-ups are rebuilt only on a real change, for
  // the new input device and greyed while input is off.
  if (off == (gCoreAudioDevices.inputOff != 0)) return;
  if (off) ForgetInputDevice();
  else TakeInputDeviceBack();
  FillChannelMenu(kFirstChannelPopUp, gCoreAudioSettings.firstChannel);
  FillChannelMenu(kSecondChannelPopUp, gCoreAudioSettings.secondChannel);
  FillSources(st);
  ActivateInputItems();
}

// Row 0, or a row beyond the list, is ignored. Otherwise the id goes into the setting and is
// written to the input device at once; PutBack does not undo it.
void WriteSource(const std::vector<DeviceSource>& list, int16_t item, AudioDevicePropertyID property, uint32_t* kept) {
  int32_t k = GetDialogControlValue(item) - 1;
  if (k < 0 || k >= int32_t(list.size())) return;
  *kept = list[size_t(k)].id;
  AudioDeviceSetProperty(gCoreAudioDevices.inputDevice, nullptr, 0, true, property, sizeof(UInt32), kept);
}

void ShowFields(DialogState* st) {
  Str255 overloads = {0};
  // The overload count shows only while the option key is down at opening, and reading it resets
  // the counter to 0.
  if (IsOptionKeyDown()) {
    NumToString(int32_t(gAudioOverloads.exchange(0)), overloads);
  }
  SetDialogItemString(overloads, kOverloadText);
  FillBufferSizeMenu(st);
  SetDialogItemNumber(gCoreAudioSettings.skipFrames, kSkipField);
  SetDialogItemNumber(gCoreAudioSettings.stopDelay, kStopDelayField);
  FillSources(st);
  FillChannelMenu(kFirstChannelPopUp, gCoreAudioSettings.firstChannel);
  FillChannelMenu(kSecondChannelPopUp, gCoreAudioSettings.secondChannel);
  FillOutputDeviceMenu();
  // An input device that was never found counts as input off, so the check box and the greyed
  // items agree.
  if (gCoreAudioDevices.inputDevice == kAudioDeviceUnknown && !gCoreAudioDevices.inputOff) ForgetInputDevice();
  ActivateInputItems();
  SetDialogCheckbox(kInputOffBox, gCoreAudioDevices.inputOff != 0);
  // The option box is offered only with two or more processors. hardware_concurrency answers 0
  // when unknown, which also withholds it, and the box then shows unchecked whatever the saved
  // byte.
  const bool optionOffered = std::thread::hardware_concurrency() >= kFewestProcessorsForOption;
  SetDialogCheckbox(kOptionBox, optionOffered && gCoreAudioSettings.optionByte != 0);
  SetItemActive(kOptionBox, optionOffered);
  SetDialogItemNumber(GetAudioMode(), kModeField);
}

// The user's channel names over this dialog; the input channel pop-ups show them afterwards.
void EditChannelNames() {
  // The lambda captures nothing, so its result comes back through a static. The static is reset
  // first so that a value from an earlier call cannot cause a refill.
  static int32_t stored = 0;
  stored = 0;
  RunNestedDialogCall([](void*) { stored = RunChannelNamesDialog(); }, nullptr);
  if (!stored) return;
  FillChannelMenu(kFirstChannelPopUp, gCoreAudioSettings.firstChannel);
  FillChannelMenu(kSecondChannelPopUp, gCoreAudioSettings.secondChannel);
  ActivateInputItems();
}

void HandleItem(DialogState* st, int16_t item) {
  switch (item) {
    case kFirstChannelPopUp:
      // Pop-up rows are 1-based and the setting is 0-based; while input is off the choice is not
      // stored.
      if (!gCoreAudioDevices.inputOff) gCoreAudioSettings.firstChannel = GetDialogControlValue(item) - 1;
      break;
    case kSecondChannelPopUp:
      if (!gCoreAudioDevices.inputOff) gCoreAudioSettings.secondChannel = GetDialogControlValue(item) - 1;
      break;
    case kClockPopUp: WriteSource(st->clocks, item, kAudioDevicePropertyClockSource, &gCoreAudioSettings.clockSource); break;
    case kSourcePopUp: WriteSource(st->sources, item, kAudioDevicePropertyDataSource, &gCoreAudioSettings.inputSource); break;
    // The toggle's answer is taken as the box's new checked state.
    case kInputOffBox: SetInputOff(st, ToggleDialogControl(kInputOffBox) != 0); break;
    case kOptionBox: ToggleDialogControl(kOptionBox); break;
    case kNamesButton: EditChannelNames(); break;
    default: break;
  }
}

void StopForRestart() {
  ResetPlaybackState(1);
  StopAudioDevices(0, 1);
}

// The buffer size, audio mode or option byte changed: the devices and the engine thread stop,
// and the next start takes the new values.
void RestartWith(int32_t frames, int32_t mode, uint8_t option) {
  // Playback and the devices stop, then the engine thread (waiting up to kEngineQuitWaitMillis),
  // before the new frames and mode are stored. The transport clock's running bit is then cleared
  // and the overload count restarts at 0.
  StopForRestart();
  gAudioBufferFrames.store(frames);
  gCoreAudioSettings.bufferFrames = uint32_t(frames);
  if (gEngineQueue.running.load()) StopRealtimeThread(&gEngineQueue, kEngineQuitWaitMillis);
  SetAudioMode(mode);
  gCoreAudioSettings.audioMode = mode;
  MarkAudioSuspend();
  LatchAudioEngineError(-128);
  gTransportClock.flags.fetch_and(~kTransportRunningBit);
  gAudioOverloads.store(0);
  gCoreAudioSettings.optionByte = option;
}

void ApplyOutputDevice() {
  int32_t k = GetDialogControlValue(kOutputPopUp) - 1;
  if (k < 0 || k >= int32_t(gCoreAudioDevices.outputList.size())) return;
  AudioDeviceID device = gCoreAudioDevices.outputList[size_t(k)];
  const bool changed = device != gCoreAudioDevices.outputDevice;
  // Input off or a different device stops playback and the devices; the same device with input on
  // is updated in place.
  if (gCoreAudioDevices.inputOff || changed) StopForRestart();
  gCoreAudioDevices.outputDevice = device;
  GetDevicePascalString(device, 0, kSideOut, kAudioDevicePropertyDeviceNameCFString, 256, gCoreAudioSettings.outputName);
  // The channel count is capped at 255 to fit the byte.
  gCoreAudioDevices.outputChannels = uint8_t(std::min<uint32_t>(CountDeviceChannels(device, kSideOut, nullptr), 255));
  // Each pair is two channels: with 6 output channels the valid pairs are 0..2, so a pair of 3 or
  // more falls back to 0.
  if (gCoreAudioDriver.outputPair >= gCoreAudioDevices.outputChannels / 2) gCoreAudioDriver.outputPair = 0;
  MarkAudioSuspend();
  if (changed) ApplyDeviceFormat(0);
}

// The typed numbers, read when each is within its range; the first one out of range (or no
// number) is refused with its range in an alert, the dialog left open.
struct TypedNumbers {
  int32_t skipFrames = 0, stopDelay = 0, mode = 0;
};

// The flag is set to 1 before the three reads, and its value afterwards decides the answer, so any
// read that clears it refuses the OK.
bool ReadTypedNumbers(TypedNumbers* n) {
  gDialogInputValid = 1;
  GetDialogItemNumberInRange(kSkipField, 0, kMaxSkipFrames, &n->skipFrames);
  GetDialogItemNumberInRange(kStopDelayField, 0, kMaxStopDelay, &n->stopDelay);
  GetDialogItemNumberInRange(kModeField, kFirstAudioMode, kLastAudioMode, &n->mode);
  return gDialogInputValid != 0;
}

void Confirm(DialogState* st, const TypedNumbers& typed) {
  // The output pair follows the first input channel: channel 5 gives pair 2.
  gCoreAudioDriver.outputPair = uint8_t(gCoreAudioSettings.firstChannel / 2);
  int32_t frames = st->frames;
  int32_t k = GetDialogControlValue(kBufferPopUp) - 1;
  // A row outside the list keeps the opening frame count, so the buffer pop-up then causes no
  // restart.
  if (k >= 0 && k < int32_t(st->sizes.size())) frames = ChosenBufferFrames(st->sizes[size_t(k)]);
  const int32_t mode = typed.mode;
  uint8_t option = GetDialogControlValue(kOptionBox) ? 1 : 0;
  // Restarts only when the frames differ from the opening count, or the mode or option byte
  // differs from the current one.
  if (frames != st->frames || mode != GetAudioMode() || option != gCoreAudioSettings.optionByte)
    RestartWith(frames, mode, option);
  ApplyOutputDevice();
  gCoreAudioSettings.inputOff = gCoreAudioDevices.inputOff;
  gCoreAudioSettings.skipFrames = typed.skipFrames;
  gCoreAudioSettings.stopDelay = typed.stopDelay;
  if (OSErr err = SaveCoreAudioSettings(); err != noErr) ReportError(err);
}

void PutBack(DialogState* st) {
  // Cancel restores the channels and reverses any forgetting or taking back of the input device;
  // sources already written to the device stay.
  gCoreAudioSettings.firstChannel = st->first;
  gCoreAudioSettings.secondChannel = st->second;
  if (st->inputOff != gCoreAudioDevices.inputOff) st->inputOff ? ForgetInputDevice() : TakeInputDeviceBack();
}

}  // namespace

int32_t RunCoreAudioSettingsDialog(void* dialogRecord) {
  if (!OpenDialogById(kDeviceSettingsDialogId)) return 0;
  DialogState st;
  st.frames = gAudioBufferFrames.load();
  st.first = gCoreAudioSettings.firstChannel;
  st.second = gCoreAudioSettings.secondChannel;
  st.inputOff = gCoreAudioDevices.inputOff;
  ShowFields(&st);
  ShowCurrentDialog();
  bool ok = false;
  TypedNumbers typed;
  for (;;) {
    int16_t item = RunModalDialog();
    // An OK with a refused number continues the loop, so the dialog stays open.
    if (item == kOkItem && !ReadTypedNumbers(&typed)) continue;
    // Item 0 ends the dialog the way Cancel does.
    if (item == kOkItem || item == kCancelItem || item == 0) {
      ok = item == kOkItem;
      break;
    }
    HandleItem(&st, item);
  }
  if (ok) Confirm(&st, typed);
  else PutBack(&st);
  CloseCurrentDialog();
  // The request's done word is set after the dialog closes, whether it ended with OK or not.
  if (dialogRecord) static_cast<DeviceSettingsRequest*>(dialogRecord)->done = 1;
  return ok ? 1 : 0;
}

void InstallDeviceSettingsDialog() { gDeviceSettingsHooks.runDeviceSettingsDialog = RunCoreAudioSettingsDialog; }
