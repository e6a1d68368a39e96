// The parameter records the host and a ReWire library hand each other, in the library's own
// layout (memory only, the machine's byte order, 4-byte packing). Every record starts with its
// own size. The library fills the device, event, bus and channel records; the host fills the
// open, audio and drive records. Events are 24 bytes: a type, a value at 4 (sample offset of
// a MIDI event, position or value of a transport event), a second value at 8 and a flag byte
// at 12 for loop events, and bus, channel, status, data 1 and data 2 for MIDI events. A list
// of events ends at the first event of type 0 or at its capacity.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int32_t kReWireMaxAudioChannels = 128;
constexpr int32_t kReWireMaxBuses = 255;
constexpr int32_t kReWireBusChannels = 16;
constexpr int32_t kReWirePortChannels = 128;
constexpr int32_t kReWirePpq = 15360;  // positions: 15360 per quarter note

// Event types.
enum : uint16_t {
  kReWireEventNone = 0,
  kReWireEventMidi = 10,
  kReWireEventReposition = 11,
  kReWireEventLoop = 14,
  kReWireEventTempo = 13,
  kReWireEventPlay = 15,
  kReWireEventStop = 16,
  kReWireEventSetPosition = 100,   // the host's reposition (sent) and its acknowledgement
  kReWireEventChannelsChanged = 101,
};
// Play modes of the drive record.
enum : uint32_t { kReWireModeStopped = 0, kReWireModePlaying = 1, kReWireModeRepositioned = 2 };

#pragma pack(push, 4)
struct ReWireEvent {
  uint16_t type;
  uint16_t unused;
  uint32_t value;     // sample offset (MIDI), position or value (transport)
  uint32_t value2;    // loop end (loop events)
  uint16_t bus;       // MIDI; the loop-on byte is the first byte here (loop events)
  uint16_t channel;
  uint16_t status;    // high nibble only
  int16_t data1;
  int16_t data2;
  uint16_t unused2;
};
struct ReWireAudioInfo {
  uint32_t size;
  int32_t sampleRate;
  int32_t maxBufferFrames;
};
struct ReWireOpenInfo {
  uint32_t size;
  ReWireAudioInfo audio;
};
struct ReWireDeviceInfo {
  uint32_t size;
  char name[32];            // zero-terminated
  int32_t channelCount;     // audio channels
  int32_t maxEventCount;
  uint8_t reserved[8288 - 44];
};
struct ReWireEventInfo {
  uint32_t size;
  uint32_t busMask[8];      // bit n: bus n is used
};
struct ReWireEventBusInfo {
  uint32_t size;
  uint32_t bus;
  uint32_t channelMask[8];  // bit n: channel n of the bus is used
};
struct ReWireEventChannelInfo {
  uint32_t size;
  uint32_t usage[4];        // all zero: the channel reports no MIDI use
  char name[48];            // zero-terminated, UTF-8
};
struct ReWireEventBuffer {
  uint32_t size;
  uint32_t eventSize;       // 24
  uint32_t capacity;
  ReWireEvent* events;
};
struct ReWireDriveIn {
  uint32_t size;
  ReWireEventBuffer events;
  uint32_t requestedChannels[8];        // bit n: audio channel n is wanted
  float* buffers[kReWireMaxAudioChannels];
  uint32_t frames;
  uint32_t playMode;
  uint32_t tempo;                       // thousandths of a beat per minute
  int32_t position;                     // PPQ 15360
  int32_t loopStart, loopEnd;
  uint32_t loopOn;
  uint16_t numerator, denominator;
  uint32_t reserved;
};
struct ReWireDriveOut {
  uint32_t size;
  ReWireEventBuffer events;
  uint32_t servedChannels[8];
};
#pragma pack(pop)

static_assert(sizeof(ReWireEvent) == 24);
static_assert(sizeof(ReWireAudioInfo) == 12);
static_assert(sizeof(ReWireOpenInfo) == 16);
static_assert(sizeof(ReWireDeviceInfo) == 8288);
static_assert(sizeof(ReWireEventInfo) == 36);
static_assert(sizeof(ReWireEventBusInfo) == 40);
static_assert(sizeof(ReWireEventChannelInfo) == 68);
static_assert(sizeof(ReWireEventBuffer) == 20);
static_assert(sizeof(ReWireDriveIn) == 1116);
static_assert(sizeof(ReWireDriveOut) == 56);

// The library's entry points as the host calls them.
extern "C" {
using ReWireOpenProc = int32_t (*)(int32_t version, ReWireOpenInfo* info);
using ReWireIsCloseOkProc = int32_t (*)(char* ok);
using ReWireCloseProc = int32_t (*)(void*, void*, void*);
using ReWireDeviceCountProc = int32_t (*)(int32_t* count);
using ReWireDeviceInfoProc = int32_t (*)(int32_t index, ReWireDeviceInfo* info);
using ReWireOpenDeviceProc = int32_t (*)(int32_t index, uint32_t* handle);
using ReWireIsCloseDeviceOkProc = int32_t (*)(uint32_t handle, char* ok);
using ReWireCloseDeviceProc = int32_t (*)(uint32_t handle);
using ReWireDriveProc = int32_t (*)(uint32_t handle, ReWireDriveIn* in, ReWireDriveOut* out);
using ReWireIdleProc = int32_t (*)();
using ReWirePanelProc = int32_t (*)(uint32_t handle);
using ReWireIsPanelLaunchedProc = int32_t (*)(uint32_t handle, char* launched);
using ReWireEventInfoProc = int32_t (*)(uint32_t handle, ReWireEventInfo* info);
using ReWireBusInfoProc = int32_t (*)(uint32_t handle, uint16_t bus, ReWireEventBusInfo* info);
using ReWireChannelInfoProc = int32_t (*)(uint32_t handle, uint16_t bus, uint16_t channel, ReWireEventChannelInfo* info);
using ReWireSetAudioInfoProc = int32_t (*)(ReWireAudioInfo* info);
}

// Bit fields of the 256-bit masks: n bits cleared (whole words), bit n set, bit n tested.
inline void ClearReWireBits(uint32_t* mask, int32_t n) {
  for (int32_t i = 0; i < (n + 31) / 32; ++i) mask[i] = 0;
}
inline void SetReWireBit(uint32_t* mask, int32_t n) { mask[n / 32] |= 1u << (n % 32); }
inline bool TestReWireBit(const uint32_t* mask, int32_t n) { return (mask[n / 32] >> (n % 32)) & 1u; }
