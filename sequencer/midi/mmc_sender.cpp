/*
 * Builds MIDI Machine Control SysEx messages in one module-wide buffer and sends each one through
 * the MMC output's driver procedure. A message is always made by MmcBegin, then MmcPutByte,
 * MmcPutCommand or MmcPutTime, then MmcEnd; MmcBegin resets the buffer, so assembly must not
 * interleave. Song ticks become SMPTE time through the playing song, or the current song while
 * stopped. MmcEnd can enforce a minimum gap between messages by busy-waiting. gMmcRecording keeps
 * the record state last sent, so MmcUpdatePunch sends strobe or exit only when that state changes.
 */
#include "sequencer/midi/mmc_sender.h"

#include <cmath>
#include <cstring>

#include "platform/system/host_time.h"
#include "sequencer/clock/time_code_format.h"
#include "sequencer/clock/transport_clock.h"
#include "sequencer/midi/midi_input.h"
#include "sequencer/midi/recording/record_buffers.h"
#include "song/conductor/conductor_time.h"
#include "song/conductor/tempo_tables.h"
#include "song/model/song_context.h"

uint8_t gMmcDeviceId = kMmcAllDevices;
uint8_t gMachineControl = 0;
int16_t gMmcEnabled = 0;
uint8_t gMmcResetSent = 0;
uint8_t gMmcRecording = 0;
uint32_t gMmcMinGapMilliseconds = 0;
uint64_t gMmcLastMessageMilliseconds = 0;
int32_t gMmcOffsetFrames = 0;
DriverProcId gMmcOutputSend = kNoDriverProc;
uint8_t gMmcOutputPort = 0;
uint32_t gPunchInTick = 0, gPunchOutTick = 0;
uint8_t gPunchEnabled = 0;
uint16_t gPunchOptions = 0;

namespace {

// Holds the message being assembled; gLength counts its bytes and never exceeds kMmcBufferSize.
uint8_t gBuffer[kMmcBufferSize];
int32_t gLength = 0;

// Both the enable flag and the machine-control byte must be set for any command to go out.
bool MaySend() { return gMmcEnabled != 0 && gMachineControl != 0; }

void PutTimeRegister(uint8_t reg, uint32_t tick) {
  MmcPutByte(reg);
  MmcPutTime(tick, false, true);
}

void SendCommand(uint8_t command) {
  MmcBegin(true);
  MmcPutCommand(command);
  MmcEnd();
}

// The subframes of a tick in the playing song, or while stopped the current song (0 without
// one): a locate before Play is timed by the song that is about to play.
uint32_t TickToSubframes(uint32_t tick) {
  Handle song = gTransportClock.playingSong;
  if (!song || !*song) song = gCurrentSongHandle;
  if (!song || !*song) return 0;
  double s = TickToSubframesExact(reinterpret_cast<uint8_t*>(*song), tick);
  // Zero, negative and NaN results (NaN fails every comparison) all map to 0.
  if (!(s > 0.0)) return 0;
  // Saturates at 0xFFFFFFFF rather than wrapping.
  return s >= 4294967295.0 ? 0xFFFFFFFFu : uint32_t(std::llround(s));
}

}  // namespace

void MmcBegin(bool broadcast) {
  gLength = 0;
  // Device IDs above 126 are sent as all devices (127).
  uint8_t dev = (broadcast || gMmcDeviceId > 126) ? kMmcAllDevices : gMmcDeviceId;
  // Universal real-time SysEx header, with sub-ID 06 for MMC commands.
  MmcPutByte(0xF0);
  MmcPutByte(0x7F);
  MmcPutByte(dev);
  MmcPutByte(0x06);
}

int32_t MmcPutByte(uint8_t byte) {
  if (gLength < kMmcBufferSize) gBuffer[gLength++] = byte;
  return gLength;
}

int32_t MmcPutCommand(uint8_t command) { return MmcPutByte(command); }

int32_t MmcPutTime(uint32_t tick, bool timeOnly, bool withOffset) {
  int64_t subframes = TickToSubframes(tick);
  // The offset is in frames at 80 subframes each: an offset of 2 takes 160 subframes off, and
  // results below zero are held at 0.
  if (withOffset) subframes -= int64_t(gMmcOffsetFrames) * 80;
  if (subframes < 0) subframes = 0;
  TimeCodeFields f;
  FormatTimeCode(uint32_t(subframes), &f);
  if (!timeOnly) {
    // The hours byte carries the frame-rate bits above its five hour bits, e.g. hours 1 at 25 fps
    // gives 0x21.
    MmcPutByte(uint8_t((f.hours & 0x1F) | GetMmcRateIndex()));
    MmcPutByte(f.minutes);
    MmcPutByte(f.seconds);
  }
  MmcPutByte(f.frames);
  // The subframe byte is always 0; timeOnly sends only the frames and this byte.
  return MmcPutByte(0);
}

void MmcEnd() {
  MmcPutByte(0xF7);
  if (gMmcMinGapMilliseconds != 0) {
    // Gaps above kMmcMaxGapMilliseconds are clamped, so a wait never lasts longer than one second
    // after the last message.
    uint32_t gap = gMmcMinGapMilliseconds > kMmcMaxGapMilliseconds ? kMmcMaxGapMilliseconds
                                                                    : gMmcMinGapMilliseconds;
    // Bounded by the gap: the clock is monotonic.
    while (GetMillisecondClock() < gMmcLastMessageMilliseconds + gap) {
    }
  }
  MmcSendBuffer(gBuffer, gLength);
  // The gap runs from the moment the last message was handed on, so a send delayed by a busy
  // machine still leaves the receiver the whole gap before the next one.
  if (gMmcMinGapMilliseconds != 0) gMmcLastMessageMilliseconds = GetMillisecondClock();
}

void MmcSendBuffer(const uint8_t* bytes, int32_t count) {
  if (count < 0) return;
  if (count > kMmcBufferSize) count = kMmcBufferSize;
  // The record starts with 0x80 and a length that counts its own 6-byte header: a 64-byte message
  // gives 70.
  uint8_t record[6 + kMmcBufferSize] = {0x80, uint8_t(count + 6), 0, 0, 0, 0};
  std::memcpy(record + 6, bytes, size_t(count));
  InvokeSendCallback(gMmcOutputSend, record, gMmcOutputPort);
}

const uint8_t* MmcBufferBytes(int32_t* length) {
  *length = gLength;
  return gBuffer;
}

void MmcResetOnce() {
  // Sent at most once, until something clears gMmcResetSent.
  if (!MaySend() || gMmcResetSent) return;
  SendCommand(kMmcReset);
  gMmcResetSent = 1;
}

void MmcSetup() {
  if (!MaySend()) return;
  uint8_t id = GetMmcDeviceId();
  MmcBegin(true);
  // The update-rate request is always broadcast; the addressed messages follow only for a specific
  // device.
  for (uint8_t b : {kMmcUpdateRate, uint8_t(0x01), id}) MmcPutByte(b);
  MmcEnd();
  if (id == kMmcAllDevices) return;
  MmcBegin(false);
  for (uint8_t b : {uint8_t(kMmcWrite), uint8_t(0x04), uint8_t(0x5F), uint8_t(0x02), uint8_t(0x00), uint8_t(0x01)})
    MmcPutByte(b);
  MmcEnd();
  MmcBegin(false);
  for (uint8_t b : {kMmcTimecodeCommand, uint8_t(0x01), uint8_t(0x02)}) MmcPutByte(b);
  MmcEnd();
}

void MmcLocate(uint32_t tick) {
  if (!MaySend()) return;
  MmcBegin(true);
  for (uint8_t b : {kMmcLocate, uint8_t(0x06), uint8_t(0x01)}) MmcPutByte(b);
  MmcPutTime(tick, false, true);
  MmcEnd();
}

void MmcLocateAndPlay(uint32_t tick) {
  if (!MaySend()) return;
  MmcLocate(tick);
  // The punch points are sent between locate and deferred play, so the recorder has them before it
  // starts.
  uint32_t in = 0, out = 0;
  if (GetPunchRange(&in, &out)) MmcSetPunch(in, out);
  SendCommand(kMmcDeferredPlay);
}

void MmcSetPunch(uint32_t in, uint32_t out) {
  if (!MaySend()) return;
  // With both points at zero, two event messages (for 0x01 and 0x02) are sent first; the register
  // write and event definitions below still follow.
  if (in == 0 && out == 0) {
    for (uint8_t which : {uint8_t(0x01), uint8_t(0x02)}) {
      MmcBegin(true);
      for (uint8_t b : {kMmcEvent, uint8_t(0x02), uint8_t(0x01), which}) MmcPutByte(b);
      MmcEnd();
    }
  }
  MmcBegin(true);
  MmcPutByte(kMmcWrite);
  MmcPutByte(0x0C);
  // Registers 0x09 and 0x0A hold the punch-in and punch-out times, with the offset applied.
  PutTimeRegister(0x09, in);
  PutTimeRegister(0x0A, out);
  MmcEnd();
  MmcBegin(true);
  // These two event definitions point at registers 0x09 and 0x0A; the first definition is for 0x01
  // and the second for 0x02.
  for (uint8_t b : {0x51, 0x06, 0x00, 0x01, 0x00, 0x01, 0x09, 0x06}) MmcPutByte(uint8_t(b));
  MmcEnd();
  MmcBegin(true);
  for (uint8_t b : {0x51, 0x06, 0x00, 0x02, 0x00, 0x01, 0x0A, 0x07}) MmcPutByte(uint8_t(b));
  MmcEnd();
}

void MmcRecord(bool on, bool force) {
  if (!MaySend()) return;
  // With punching armed only forced calls send, so MmcUpdatePunch alone drives recording during a
  // punch pass.
  if ((gPunchEnabled & kPunchEnable) && !force) return;
  SendCommand(on ? kMmcRecordStrobe : kMmcRecordExit);
  gMmcRecording = on ? 1 : 0;
}

// A stopped recorder leaves recording: the next pass strobes it again.
void MmcStop() {
  gMmcRecording = 0;
  if (!MaySend()) return;
  SendCommand(kMmcStop);
}

// A pass that punched out takes the recorder out of recording too.
void MmcUpdatePunch() {
  if (!MaySend()) return;
  uint32_t in = 0, out = 0;
  bool want = IsPunchedIn();
  if (want && GetPunchRange(&in, &out)) {
    uint32_t tick = GetSongTickNow();
    // The range is half-open: with in 960 and out 1920, tick 1920 is outside, so recording exits.
    want = tick >= in && tick < out;
  }
  // Sends only when the wanted state differs from the state last sent.
  if (want != (gMmcRecording != 0)) MmcRecord(want, true);
}

// The record pump punches a pass in and out (record_pump.cpp).
bool IsPunchedIn() { return (gMidiInputFlags & kRecordPunchedIn) != 0; }

bool GetPunchRange(uint32_t* in, uint32_t* out) {
  *in = gPunchInTick;
  *out = gPunchOutTick;
  // Both ticks are always written; true only when punching is enabled and out lies after in.
  return (gPunchEnabled & kPunchEnable) != 0 && gPunchOutTick > gPunchInTick;
}

uint8_t GetMmcDeviceId() { return gMmcDeviceId > 126 ? kMmcAllDevices : gMmcDeviceId; }
bool IsMachineControlOn() { return gMachineControl != 0; }

uint8_t GetMmcRateIndex() {
  static const uint8_t kBits[4] = {0x00, 0x20, 0x40, 0x60};
  // Rate codes above 3 are treated as 3.
  return kBits[gSmpteRateCode > 3 ? 3 : gSmpteRateCode];
}

uint32_t GetSongTickNow() { return gTransportClock.songTick; }

uint64_t GetMillisecondClock() { return HostTimeNanos() / 1000000u; }
