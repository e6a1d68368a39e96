// The Sound Input Manager over ALSA: the capture devices of the system's sound cards (and the
// PCMs named in ZARIN_ALSA_PCMS that open for capture, as the CoreAudio stand-in lists them),
// opened by name, with the device settings the program reads and writes. It configures input
// devices and reads back what they offer; it records nothing. Main thread only.
#pragma once

#include <cstdint>

#include "platform/memory/mac_types.h"

// Results as on the Mac.
constexpr OSErr siBadSoundInDevice = -221;
constexpr OSErr siInvalidSampleRate = -225;
constexpr OSErr siInvalidSampleSize = -226;
constexpr OSErr siBadDeviceName = -228;
constexpr OSErr siBadRefNum = -229;
constexpr OSErr siUnknownInfoType = -231;

// Device settings (SPBGetDeviceInfo, SPBSetDeviceInfo). Numbers travel as a long (int32) at
// the info pointer, except 'name' (a Str255 out), 'ssav' (SoundRatesAvailable out), 'srat',
// 'gain' and 'sgai' (16.16 values in a long) and 'ssiz' and 'chan' (a short).
constexpr OSType siDeviceName = FourCC("name");
constexpr OSType siSampleRateAvailable = FourCC("ssav");
constexpr OSType siSampleRate = FourCC("srat");
constexpr OSType siSampleSize = FourCC("ssiz");
constexpr OSType siNumberChannels = FourCC("chan");
constexpr OSType siDeviceBufferInfo = FourCC("dbin");
constexpr OSType siAGCOnOff = FourCC("agc ");
constexpr OSType siLevelMeterOnOff = FourCC("lmet");
constexpr OSType siPlayThruOnOff = FourCC("plth");
constexpr OSType siInputGain = FourCC("gain");
constexpr OSType siStereoInputGain = FourCC("sgai");
constexpr OSType siContinuous = FourCC("cont");
constexpr OSType siCompressionType = FourCC("comp");
constexpr OSType siQuality = FourCC("qual");

// 'ssav': the rates the device takes, each an unsigned 16.16 value in the handle (u32 each,
// native order); the caller disposes the handle.
struct SoundRatesAvailable {
  int16_t count = 0;
  Handle rates;
};

// The name of device n (from 1) and an icon handle the caller disposes (0 here); siBadSoundInDevice
// when there is no such device.
OSErr SPBGetIndexedDevice(int16_t count, Str255 deviceName, Handle* deviceIconHandle);
// Opens the device of that name (the first device for an empty or null name) and answers its
// reference (never 0); siBadDeviceName when no device has the name.
OSErr SPBOpenDevice(ConstStr255Param deviceName, int16_t permission, long* inRefNum);
OSErr SPBCloseDevice(long inRefNum);
OSErr SPBGetDeviceInfo(long inRefNum, OSType infoType, void* infoData);
OSErr SPBSetDeviceInfo(long inRefNum, OSType infoType, void* infoData);
