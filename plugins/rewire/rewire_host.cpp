/*
 * Opens, selects and closes the ReWire host on the main thread, keeping its state in gReWireHost
 * and gReWireState. Opening loads the library, reads each device's information and opens all
 * devices. It then sizes the one event array the drive uses for input and output, rebuilds the
 * menu and picks the event device. The open flag is set only after all of this, so the engine's
 * drive never sees half-built arrays. Closing asks every device first and clears the open flag
 * before anything is freed. RunReWireCommand is the entry for menu, start-up and quit, and a busy
 * flag refuses nested commands.
 */
#include "plugins/rewire/rewire_host.h"

#include <algorithm>
#include <cstring>

#include "base/error_report.h"
#include "platform/menus/menus.h"
#include "platform/system/host_time.h"
#include "platform/system/sys_beep.h"
#include "plugins/rewire/rewire_bus.h"
#include "plugins/rewire/rewire_drive.h"
#include "plugins/rewire/rewire_host_state.h"
#include "plugins/rewire/rewire_library.h"
#include "audio/devices/audio_driver.h"
#include "audio/engine/engine_prepare.h"
#include "song/model/track_length.h"

uint32_t gReWireState = 0;
int16_t gReWireCurrentDevice = -1;
ReWireHostState gReWireHost;

namespace {

constexpr int16_t kReWireMenuId = 77;
constexpr int32_t kDeviceRefusesClose = 75;
constexpr int32_t kLibraryRefusesClose = 76;
constexpr int32_t kQuitWaitTicks = 180;
constexpr int32_t kDefaultReWireRate = 44100;     // without an output device
constexpr int32_t kDefaultReWireFrames = 512;

// The low byte of the state word, kept while no device is chosen so opening again selects the same
// device.
uint8_t LastDevice() { return uint8_t(gReWireState & 0xFF); }

void SetFlag(uint32_t flag, bool on) { gReWireState = on ? (gReWireState | flag) : (gReWireState & ~flag); }

// Every device's information record, each asked of the library; false when one fails.
bool ReadDeviceInfos(int32_t count) {
  // The record's size field is set before each call; a missing entry or any failed call fails the
  // whole read, and each name's last byte is forced to 0.
  gReWireHost.infos.assign(size_t(count), ReWireDeviceInfo{});
  auto info = ReWireEntry<ReWireDeviceInfoProc>(kRWGetDeviceInfo);
  for (int32_t n = 0; n < count; ++n) {
    gReWireHost.infos[size_t(n)].size = sizeof(ReWireDeviceInfo);
    if (!info || info(n, &gReWireHost.infos[size_t(n)]) != kReWireOk) return false;
    gReWireHost.infos[size_t(n)].name[sizeof(ReWireDeviceInfo::name) - 1] = 0;
  }
  return true;
}

// Opens every device; the largest maximum event count sizes the shared event array.
int32_t OpenDevices(int32_t selected) {
  int32_t count = gReWireHost.deviceCount;
  // Unopened slots stay 0, which CloseOpenDevices skips; only the selected device starts with
  // audio on.
  gReWireHost.handles.assign(size_t(count), 0);
  gReWireHost.audioOn.assign(size_t(count), 0);
  gReWireHost.audioOn[size_t(selected)] = 1;
  auto open = ReWireEntry<ReWireOpenDeviceProc>(kRWOpenDevice);
  int32_t most = 1;
  for (int32_t n = 0; n < count; ++n) {
    // Stops at the first failure, leaving the handles opened so far for the caller to close.
    int32_t result = open ? open(n, &gReWireHost.handles[size_t(n)]) : kReWireWrongVersion;
    if (result != kReWireOk) return result;
    // Each count is capped at 65536 and the array holds at least one entry: counts 0, 300 and
    // 100000 give 65536.
    most = std::max(most, std::min(gReWireHost.infos[size_t(n)].maxEventCount, 1 << 16));
  }
  gReWireHost.events.assign(size_t(most), ReWireEvent{});
  // Input and output point at the same storage, so the device's answer replaces the events sent.
  ReWireEventBuffer buffer{sizeof(ReWireEventBuffer), sizeof(ReWireEvent), uint32_t(most), gReWireHost.events.data()};
  gReWireHost.in.events = buffer;
  gReWireHost.out.events = buffer;
  gReWireHost.in.size = sizeof(ReWireDriveIn);
  gReWireHost.out.size = sizeof(ReWireDriveOut);
  return kReWireOk;
}

// The device's panel application runs.
void LaunchPanel(int32_t device) {
  uint32_t handle = gReWireHost.handles[size_t(device)];
  char launched = 0;
  auto asked = ReWireEntry<ReWireIsPanelLaunchedProc>(kRWIsPanelAppLaunched);
  auto launch = ReWireEntry<ReWirePanelProc>(kRWLaunchPanelApp);
  // Launches only when the device reports its panel is not running; a failed query launches
  // nothing.
  if (asked && asked(handle, &launched) == kReWireOk && !launched && launch) launch(handle);
}

// The ReWire menu: its fixed items, then one per device.
void RebuildDeviceMenu() {
  MenuRef menu = GetMenuHandle(kReWireMenuId);
  if (!menu) return;
  uint16_t items = CountMenuItems(menu);
  // Removes every item from the last down to index kReWireFirstDeviceCommand, keeping the items
  // before it.
  for (uint16_t item = items; item >= uint16_t(kReWireFirstDeviceCommand); --item) DeleteMenuItem(menu, MenuItemIndex(item));
  for (int32_t n = 0; n < gReWireHost.deviceCount; ++n) {
    Str255 name;
    // Menu text is a Pascal string: a length byte capped at 255, then the name's bytes.
    size_t length = std::min<size_t>(std::strlen(gReWireHost.infos[size_t(n)].name), 255);
    name[0] = uint8_t(length);
    std::memcpy(name + 1, gReWireHost.infos[size_t(n)].name, length);
    AppendMenuItemTextLiteral(menu, name);
  }
}

// The event device is the one driven with audio on.
void MakeEventDevice(int32_t device) {
  // At most one device has audio on; -1 turns it off for all.
  for (size_t n = 0; n < gReWireHost.audioOn.size(); ++n) gReWireHost.audioOn[n] = int32_t(n) == device ? 1 : 0;
  gReWireHost.eventDevice.store(device);
  gReWireCurrentDevice = int16_t(device);
  // For -1 the low byte stays, so the remembered device survives dropping the event device.
  if (device >= 0) gReWireState = (gReWireState & ~0xFFu) | uint8_t(device);
  // Choosing a device turns follow-transport on; dropping it turns follow off.
  SetFlag(kReWireFlagFollow, device >= 0);
}

// Every device that was opened is closed.
void CloseOpenDevices() {
  auto closeDevice = ReWireEntry<ReWireCloseDeviceProc>(kRWCloseDevice);
  for (uint32_t& handle : gReWireHost.handles) {
    if (closeDevice && handle) closeDevice(handle);
    // Every slot is zeroed, so a second call closes nothing twice.
    handle = 0;
  }
}

void FreeHost() {
  // Both the host's count and the shared count go to 0; the buffer descriptors are emptied as
  // their storage is freed.
  gReWireHost.deviceCount = gReWireDeviceCount = 0;
  gReWireHost.infos.clear();
  gReWireHost.handles.clear();
  gReWireHost.audioOn.clear();
  gReWireHost.events.clear();
  gReWireHost.in.events = gReWireHost.out.events = ReWireEventBuffer{};
  ForgetReWireChannels();
}

// Steps 2 to 4 of opening, with the library open.
int32_t OpenDevicesAndSelect(int32_t requested) {
  int32_t count = 0;
  auto countProc = ReWireEntry<ReWireDeviceCountProc>(kRWGetDeviceCount);
  int32_t result = countProc ? countProc(&count) : kReWireWrongVersion;
  if (result != kReWireOk) return result;
  // Clamped to 255 so a device index fits the state word's low byte; with no devices the host
  // opens with nothing to drive.
  gReWireHost.deviceCount = gReWireDeviceCount = std::clamp(count, 0, 255);
  if (gReWireHost.deviceCount == 0) return kReWireOk;
  if (!ReadDeviceInfos(gReWireHost.deviceCount)) return kReWireWrongVersion;
  // An out-of-range request falls back to device 0.
  int32_t selected = requested >= 0 && requested < gReWireHost.deviceCount ? requested : 0;
  if ((result = OpenDevices(selected)) != kReWireOk) return result;
  RebuildDeviceMenu();
  LaunchPanel(selected);
  ReadReWireEventChannels(selected);
  return kReWireOk;
}

int32_t Report(int32_t error) {
  if (error != 0) ReportError(error);
  return error;
}

// The on flag applied: opened and the remembered device chosen when on, the event device
// dropped when off.
int32_t ApplyOnFlag() {
  if (!(gReWireState & kReWireFlagOn)) {
    MakeEventDevice(-1);
    return 0;
  }
  // A device already chosen is kept.
  if (gReWireHost.eventDevice.load() >= 0) return 0;
  // Selecting opens the host when it is closed; a failure is mapped and reported.
  int32_t result = SelectReWireDevice(LastDevice());
  return result == kReWireOk ? 0 : Report(MapReWireResult(result));
}

// At quit: the panels quit, then the library is asked whether it may close, for up to three
// seconds; 75 when it does not say yes.
int32_t CloseForQuit() {
  if (!gReWireHost.open.load()) return 0;
  auto quitPanel = ReWireEntry<ReWirePanelProc>(kRWQuitPanelApp);
  // Panels quit from the last device down.
  for (int32_t n = gReWireHost.deviceCount - 1; n >= 0; --n)
    if (quitPanel && gReWireHost.handles[size_t(n)]) quitPanel(gReWireHost.handles[size_t(n)]);
  auto closeOk = ReWireEntry<ReWireIsCloseOkProc>(kRWIsCloseOK);
  char ok = 0;
  // Polls up to kQuitWaitTicks times, running the idle pass and waiting for one tick change
  // between polls, about three seconds at sixty ticks a second; a missing or failing query ends
  // the wait with ok still 0, giving 75.
  for (int32_t i = 0; i < kQuitWaitTicks && !ok; ++i) {
    if (!closeOk || closeOk(&ok) != kReWireOk) break;
    if (!ok) {
      ReWireIdle();
      UInt32 start = TickCount();
      while (TickCount() == start) {
      }
    }
  }
  if (!ok) return Report(kDeviceRefusesClose);
  return Report(CloseReWireHost());
}

}  // namespace

bool IsReWireHostOpen() { return gReWireHost.open.load(); }
int32_t CountReWireDevices() { return gReWireHost.deviceCount; }

const char* GetReWireDeviceName(int32_t device) {
  return device >= 0 && device < gReWireHost.deviceCount ? gReWireHost.infos[size_t(device)].name : "";
}

int32_t SetReWireAudioInfo(int32_t frames, double rate) {
  const int32_t newRate = int32_t(rate);
  // Nothing happens for a nonpositive size or when both values already match; the rate is
  // truncated, so 48000.5 counts as 48000.
  if (frames <= 0 || (newRate == gReWireHost.audio.sampleRate && frames == gReWireHost.audio.maxBufferFrames)) return 0;
  // No drive starts while the library takes the new values.
  const bool wasOpen = gReWireHost.open.exchange(false, std::memory_order_acq_rel);
  // The size is kept even when the library refuses, the rate only on success, so a refused rate
  // change is tried again on the next call.
  gReWireHost.audio.maxBufferFrames = frames;
  ReWireAudioInfo info{sizeof(ReWireAudioInfo), newRate, frames};
  auto set = ReWireEntry<ReWireSetAudioInfoProc>(kRWSetAudioInfo);
  // A missing entry counts as success.
  const int32_t result = set ? set(&info) : kReWireOk;
  gReWireHost.open.store(wasOpen, std::memory_order_release);
  if (result != kReWireOk) return MapReWireResult(result);
  gReWireHost.audio.sampleRate = newRate;
  return 0;
}

int32_t OpenReWireHost(int32_t device) {
  if (gReWireHost.open.load()) return kReWireOk;
  int32_t frames = gAudioBufferFrames.load();
  // Without a running output device the rate and size fall back to 44100 and 512 frames.
  int32_t rate = gAudioSampleRate > 0.0f ? int32_t(gAudioSampleRate) : kDefaultReWireRate;
  gReWireHost.audio = ReWireAudioInfo{sizeof(ReWireAudioInfo), rate, frames > 0 ? frames : kDefaultReWireFrames};
  ReWireOpenInfo info{sizeof(ReWireOpenInfo), gReWireHost.audio};
  int32_t result = OpenReWireLibrary(&info);
  // A library that is already open is accepted.
  bool libraryOpen = result == kReWireOk || result == kReWireAlreadyOpen;
  if (!libraryOpen) return result;
  result = OpenDevicesAndSelect(device);
  if (result != kReWireOk) {
    // A failure after the library opened undoes devices, arrays and library.
    CloseOpenDevices();
    FreeHost();
    CloseReWireLibrary(nullptr, nullptr, nullptr);
    return result;
  }
  // The release store pairs with the drive's acquire load of the flag.
  gReWireHost.open.store(true, std::memory_order_release);
  // The request is clamped to the device range; with no devices there is no event device.
  MakeEventDevice(gReWireHost.deviceCount > 0 ? std::clamp(device, 0, gReWireHost.deviceCount - 1) : -1);
  return kReWireOk;
}

int32_t SelectReWireDevice(int32_t device) {
  if (!gReWireHost.open.load()) return OpenReWireHost(device);
  // An out-of-range device is ignored and reported as success.
  if (device < 0 || device >= gReWireHost.deviceCount) return kReWireOk;
  // Panel launch and channel read happen only when the event device changes.
  if (device != gReWireHost.eventDevice.load()) {
    LaunchPanel(device);
    ReadReWireEventChannels(device);
  }
  MakeEventDevice(device);
  return kReWireOk;
}

int32_t CloseReWireHost() {
  if (!gReWireHost.open.load()) return 0;
  auto closeOk = ReWireEntry<ReWireIsCloseDeviceOkProc>(kRWIsCloseDeviceOK);
  for (int32_t n = 0; n < gReWireHost.deviceCount; ++n) {
    char ok = 0;
    // Every device is asked before anything closes, so one refusal leaves the host open; a missing
    // query counts as a refusal.
    if (!closeOk || closeOk(gReWireHost.handles[size_t(n)], &ok) != kReWireOk || !ok) return kDeviceRefusesClose;
  }
  // The flag goes down first so the drive stops reading the arrays before they are freed.
  gReWireHost.open.store(false, std::memory_order_release);
  MakeEventDevice(-1);
  CloseOpenDevices();
  FreeHost();
  RebuildDeviceMenu();
  int32_t result = CloseReWireLibrary(nullptr, nullptr, nullptr);
  ReleaseReWireAuxBus();
  // The library's refusal gives 76 although the devices are already closed.
  return result == kReWireOk || result == kReWireCloseAccepted ? 0 : kLibraryRefusesClose;
}

int32_t RunReWireCommand(int16_t command) {
  // A command while another runs is refused with a beep.
  if (gReWireState & kReWireFlagBusy) {
    SysBeep(5);
    return 0;
  }
  int32_t result = 0;
  SetFlag(kReWireFlagBusy, true);
  // Command 1 toggles the on flag; device commands force it on.
  if (command == 1 || command >= kReWireFirstDeviceCommand) SetFlag(kReWireFlagOn, command != 1 || !(gReWireState & kReWireFlagOn));
  if (command >= kReWireFirstDeviceCommand) {
    int32_t result = SelectReWireDevice(command - kReWireFirstDeviceCommand);
    if (result != kReWireOk) Report(MapReWireResult(result));
  } else if (command == 0 || command == 1) {
    ApplyOnFlag();
  } else if (command == 2) {
    SetFlag(kReWireFlagFollow, !(gReWireState & kReWireFlagFollow));
  } else if (command == 3) {
    SetFlag(kReWireFlagAllChannels, !(gReWireState & kReWireFlagAllChannels));
    // The event device's channels are read again under the new setting.
    if (gReWireHost.eventDevice.load() >= 0) ReadReWireEventChannels(gReWireHost.eventDevice.load());
  } else if (command == kReWireClose) {
    bool wasOpen = gReWireHost.open.load();
    result = CloseForQuit();
    // The on flag is cleared only after a successful close, so a refused quit leaves ReWire
    // switched on.
    if (result == 0) SetFlag(kReWireFlagOn, false);
    // The devices' part of the song is gone with them (at quit the song goes anyway).
    if (result == 0 && wasOpen) UpdateSongEnd();
  }
  SetFlag(kReWireFlagBusy, false);
  return result;
}
