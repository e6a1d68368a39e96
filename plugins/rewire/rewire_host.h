// The program as the ReWire mixer: with the library open (rewire_library.h) the devices are
// listed and opened, one is the event device (its panel application launched, its MIDI buses
// and channels read into up to 128 port channels), every open device with audio on is driven
// once per buffer (rewire_drive.h), and the library's idle runs on the idle pass, where the
// transport requests the devices made are carried out. Commands come from the ReWire menu, from
// start-up (0) and from quit (4). Main thread, except where rewire_drive.h says otherwise.
//
// The state word gReWireState: its upper 16 bits are flags (kReWireFlag...), its low byte the
// last selected device, which opening the host selects again.
#pragma once

#include <cstdint>

#include "platform/memory/mac_types.h"

extern uint32_t gReWireState;
constexpr uint32_t kReWireFlagBusy = 0x0004u << 16;        // a command is running
constexpr uint32_t kReWireFlagOn = 0x0008u << 16;          // switched on by the user
constexpr uint32_t kReWireFlagFollow = 0x0010u << 16;      // follow the devices' transport
constexpr uint32_t kReWireFlagAllChannels = 0x0020u << 16; // list channels without MIDI use
// The event device, -1 for none.
extern int16_t gReWireCurrentDevice;

// Commands: 0 apply the on flag (open and select the remembered device when on and none is
// chosen, drop the event device when off), 1 toggle on and apply, 2 toggle follow-transport,
// 3 toggle list-all-channels, 4 close the host (quit), 5 nothing, 6 and above switch on and
// select device (code - 6). A command during a command beeps. 0, or the error the command
// reported (75 or 76 when the host refused to close: a quit must not go on then).
constexpr int16_t kReWireOpen = 0;
constexpr int16_t kReWireClose = 4;
constexpr int16_t kReWireFirstDeviceCommand = 6;
int32_t RunReWireCommand(int16_t command);

// Opens the library and every device, the requested one (0 when out of range) with audio on
// and selected; 1 or the ReWire result.
int32_t OpenReWireHost(int32_t device);
// Opens the host when it is closed; else makes another device the event device (its panel
// application launched, its channels read).
int32_t SelectReWireDevice(int32_t device);
// 0, 75 when a device refuses to close (nothing is closed), 76 when the library refuses.
int32_t CloseReWireHost();
// The engine's rate or buffer size changed: passed to the library (nothing when both are as
// they were); the host counts as closed meanwhile. 0 or the mapped ReWire result.
int32_t SetReWireAudioInfo(int32_t frames, double rate);
bool IsReWireHostOpen();
int32_t CountReWireDevices();
// The device's name ("" out of range).
const char* GetReWireDeviceName(int32_t device);

// The idle pass: the library's idle, a reposition the devices asked for, their play and stop
// requests (with follow-transport), the channels read again when they changed, the ReWire aux
// bus made, the engine's output prepared for the ReWire kind when none is prepared yet, and a
// drive when the engine has not driven the devices for 15 ticks.
void ReWireIdle();

// Port channels (0..127): the records read from the event device, each a bus and channel.
int32_t CountReWireChannels();
// The port channel of record n; n itself when out of range.
int32_t GetReWirePortChannel(int32_t n);
// The bus and channel a port channel addresses; false when it addresses none.
bool GetReWirePortTarget(int32_t port, uint16_t* bus, uint16_t* channel);
// The name of a port channel as the device reports it, else "Bus n".
void GetReWirePortName(int32_t port, Str255 name);
