/*
 * Drives every open ReWire device once per audio buffer and carries MIDI both ways through two
 * single-producer, single-consumer rings. RenderReWireBus clears the output and queues the events
 * the track walk collected. It then calls DriveDevice for each device, which fills the shared
 * input record with transport data from the clock; for the event device only, it also drains the
 * outgoing ring into the shared event array. After the device's call the same array holds its
 * answer, which TakeEvents turns into stored requests and into incoming MIDI for the main thread.
 * Both rings use free-running 32-bit counters: write minus read is the fill level, and the slot is
 * the counter modulo the size.
 */
#include "plugins/rewire/rewire_drive.h"

#include <algorithm>
#include <cstring>

#include "audio/engine/engine_channels.h"
#include "audio/engine/engine_play_state.h"
#include "plugins/render/rewire_collector.h"
#include "plugins/rewire/rewire_host.h"
#include "plugins/rewire/rewire_host_state.h"
#include "plugins/rewire/rewire_library.h"
#include "sequencer/clock/transport_clock.h"
#include "song/conductor/timebase.h"

ReWireRequests gReWireRequests;

namespace {

// Outgoing MIDI ring, filled by QueueReWireMidi and drained by FillEvents for the event device; a
// power-of-two size keeps the counter modulo the size consistent when the 32-bit counters wrap.
constexpr uint32_t kMidiQueueSize = 1024;
ReWireMidiEvent gMidiQueue[kMidiQueueSize];
std::atomic<uint32_t> gMidiWrite{0}, gMidiRead{0};
// The event device's MIDI on its way to the main thread (engine thread writes, main reads).
constexpr uint32_t kDeviceMidiSize = 256;
ReWireDeviceMidi gDeviceMidi[kDeviceMidiSize];
std::atomic<uint32_t> gDeviceMidiWrite{0}, gDeviceMidiRead{0};

// A channel message of the device; one that finds the queue full is lost.
void KeepDeviceMidi(const ReWireEvent& e) {
  // Only channel messages pass, status kinds 0x80 through 0xE0; system messages (0xF0) are
  // dropped.
  uint8_t kind = uint8_t(e.status & 0xF0);
  if (kind < 0x80 || kind > 0xE0) return;
  uint32_t write = gDeviceMidiWrite.load(std::memory_order_relaxed);
  // The unsigned difference is the fill level even after the counters wrap; with 256 waiting the
  // message is dropped.
  if (write - gDeviceMidiRead.load(std::memory_order_acquire) >= kDeviceMidiSize) return;
  // The slot is written before the release store publishes it, so a reader that acquires the new
  // write count sees the whole record.
  gDeviceMidi[write % kDeviceMidiSize] = ReWireDeviceMidi{gTransportClock.songTick.load(std::memory_order_relaxed),
                                                          uint8_t(kind | (e.channel & 0x0F)), uint8_t(e.data1 & 0x7F),
                                                          uint8_t(e.data2 & 0x7F)};
  gDeviceMidiWrite.store(write + 1, std::memory_order_release);
}

int32_t SongPositionPpq() {
  // One tick earlier, scaled from the sequencer's ticks per quarter to kReWirePpq per quarter:
  // with 480 ticks per quarter, tick 481 gives 480 * kReWirePpq / 480, one quarter; tick 0 gives
  // -1, clamped to 0. A nonpositive tick rate is taken as 1 so nothing divides by zero.
  int64_t tick = int64_t(gTransportClock.songTick.load(std::memory_order_relaxed)) - 1;
  int32_t perQuarter = gTicksPerQuarter > 0 ? gTicksPerQuarter : 1;
  return int32_t(std::max<int64_t>(0, tick * kReWirePpq / perQuarter));
}

// The meter's denominator from the clock's ticks per beat, computed again only when it changes.
uint16_t Denominator() {
  // With 480 ticks per quarter and 240 per beat this gives 4 * 480 / 240 = 8; a beat longer than a
  // whole note would give 0, raised to 1; a zero tick count keeps the cached value.
  uint16_t perBeat = gTransportClock.ticksPerBeat;
  if (perBeat != 0 && perBeat != gReWireHost.cachedTicksPerBeat) {
    gReWireHost.cachedTicksPerBeat = perBeat;
    gReWireHost.denominator = uint16_t(std::max(1, 4 * gTicksPerQuarter / perBeat));
  }
  return gReWireHost.denominator;
}

void FillTransport(ReWireDriveIn* in, uint32_t frames, bool follow) {
  in->frames = frames;
  in->position = SongPositionPpq();
  // The clock's tempo times 100 while the engine plays, else the last tempo a device asked for.
  in->tempo = gAudioEnginePlayState != 0 ? uint32_t(gTransportClock.tempo) * 100u
                                         : gReWireRequests.tempo.load(std::memory_order_relaxed);
  in->numerator = gTransportClock.beatsPerBar;
  in->denominator = Denominator();
  // Without follow the devices are told the play state they asked for themselves; no loop or
  // reposition goes out.
  if (!follow) {
    in->playMode = gReWireRequests.playWanted.load(std::memory_order_relaxed);
    return;
  }
  in->playMode = gAudioEnginePlayState != 0 ? kReWireModePlaying : kReWireModeStopped;
  // The loop state goes out only while stopped.
  if (in->playMode == kReWireModeStopped) in->loopOn = gReWireRequests.loopOn.load(std::memory_order_relaxed);
  // Only a reposition marked done (2) is reported, and once: the exchange resets it to 0; a
  // pending request (1) is left alone.
  int32_t performed = 2;
  if (gReWireRequests.reposition.compare_exchange_strong(performed, 0)) {
    in->loopStart = gReWireRequests.loopStart.load(std::memory_order_relaxed);
    in->loopEnd = gReWireRequests.loopEnd.load(std::memory_order_relaxed);
    in->playMode = kReWireModeRepositioned;
  }
}

// The queued MIDI, then a waiting reposition value, into the event list (type 0 ends it).
void FillEvents(uint32_t frames) {
  // The array is shared with the drive's output, so what is written here is replaced by the
  // device's answer.
  ReWireEvent* events = gReWireHost.events.data();
  uint32_t capacity = uint32_t(gReWireHost.events.size()), n = 0;
  uint32_t read = gMidiRead.load(std::memory_order_relaxed), write = gMidiWrite.load(std::memory_order_acquire);
  // Stops when the ring is empty or the array is full; the rest stays queued for the next buffer.
  for (; read != write && n < capacity; ++read) {
    const ReWireMidiEvent& m = gMidiQueue[read % kMidiQueueSize];
    ReWireEvent& e = events[n++];
    std::memset(&e, 0, sizeof e);
    e.type = kReWireEventMidi;
    // Offsets are clamped into the buffer: with 256 frames an offset of 300 becomes 255; zero
    // frames gives 0.
    e.value = std::min(m.sampleOffset, frames ? frames - 1 : 0);
    // The port channel picks the bus and channel read from the event device; the modulo keeps any
    // port byte inside the tables.
    e.bus = gReWireHost.portBus[m.port % kReWirePortChannels];
    e.channel = gReWireHost.portChannel[m.port % kReWirePortChannels];
    // A note-on with velocity 0 goes out as a note-off; the channel nibble is dropped since the
    // channel travels in its own field.
    bool silentOn = (m.status & 0xF0) == 0x90 && m.data2 == 0;
    e.status = uint16_t(silentOn ? 0x80 : (m.status & 0xF0));
    e.data1 = m.data1;
    e.data2 = m.data2;
  }
  // The release store hands the consumed slots back to the producer only after they were copied.
  gMidiRead.store(read, std::memory_order_release);
  uint32_t send = gReWireRequests.positionToSend.load(std::memory_order_relaxed);
  // The position goes out every buffer until the device echoes it in a SetPosition answer, which
  // TakeEvents stores in lastSent.
  if (n < capacity && send != gReWireRequests.lastSent.load(std::memory_order_relaxed)) {
    ReWireEvent& e = events[n++];
    std::memset(&e, 0, sizeof e);
    e.type = kReWireEventSetPosition;
    e.value = send;
  }
  // Zeroed entries have type 0, which ends the list for the device and, after the drive, for
  // TakeEvents.
  if (n < capacity) std::memset(&events[n], 0, sizeof(ReWireEvent) * (capacity - n));
}

// The requests in the device's answer.
void TakeEvents(bool follow) {
  ReWireRequests& r = gReWireRequests;
  for (const ReWireEvent& e : gReWireHost.events) {
    if (e.type == kReWireEventNone) break;
    switch (e.type) {
      case kReWireEventLoop: {
        uint8_t on = 0;
        // The loop's on flag travels in the first byte of the bus field; the end is kept only when
        // the loop is on.
        std::memcpy(&on, &e.bus, 1);
        r.loopStart.store(int32_t(e.value));
        r.loopOn.store(on);
        if (on) r.loopEnd.store(int32_t(e.value2));
        // With follow a 1 marks the reposition pending for the idle pass.
        if (follow) r.reposition.store(1);
        break;
      }
      case kReWireEventReposition:
        r.position.store(int32_t(e.value));
        if (follow) r.reposition.store(1);
        break;
      case kReWireEventTempo: r.tempo.store(e.value); break;
      case kReWireEventStop:
        r.playWanted.store(0);
        // playWanted is recorded in every case; playRequest, which the idle pass acts on, only
        // with follow.
        if (follow) r.playRequest.store(0);
        break;
      case kReWireEventPlay:
        r.playWanted.store(1);
        if (follow) r.playRequest.store(1);
        break;
      case kReWireEventSetPosition: r.lastSent.store(e.value); break;
      case kReWireEventChannelsChanged: r.channelsChanged.store(true); break;
      case kReWireEventMidi: KeepDeviceMidi(e); break;
      default: break;  // the others are not taken
    }
  }
}

int32_t DriveDevice(int32_t device, float* left, float* right, uint32_t frames, bool follow) {
  ReWireDriveIn* in = &gReWireHost.in;
  // At most two channels, and only for a device with audio on; other devices are driven with no
  // channel requested.
  int32_t channels = std::min(gReWireHost.infos[size_t(device)].channelCount, 2);
  ClearReWireBits(in->requestedChannels, 256);
  if (gReWireHost.audioOn[size_t(device)])
    for (int32_t c = 0; c < channels; ++c) SetReWireBit(in->requestedChannels, c);
  // Every device gets the same two buffers.
  in->buffers[0] = left;
  in->buffers[1] = right;
  FillTransport(in, frames, follow);
  bool events = device == gReWireHost.eventDevice.load(std::memory_order_relaxed);
  if (events) FillEvents(frames);
  else if (!gReWireHost.events.empty()) gReWireHost.events[0].type = kReWireEventNone;
  auto drive = ReWireEntry<ReWireDriveProc>(kRWDriveAudio);
  int32_t result = drive ? drive(gReWireHost.handles[size_t(device)], in, &gReWireHost.out) : 0;
  // Counted whether the drive succeeded or not.
  gReWireRequests.drives.fetch_add(1, std::memory_order_relaxed);
  if (result != kReWireOk) return result;
  // The answer is read only for the event device and only after a successful drive.
  if (events) TakeEvents(follow);
  return kReWireOk;
}

// An event the walk of the ReWire tracks collected for this buffer, for the event device.
void QueueCollected(const PluginMidiEvent& e) {
  // The fourth MIDI byte carries the port; data bytes are masked to 7 bits.
  QueueReWireMidi(ReWireMidiEvent{uint32_t(e.deltaFrames), uint8_t(e.midiData[3]), uint8_t(e.midiData[0]),
                                  uint8_t(e.midiData[1] & 0x7F), uint8_t(e.midiData[2] & 0x7F)});
}

}  // namespace

bool TakeReWireDeviceMidi(ReWireDeviceMidi* out) {
  uint32_t read = gDeviceMidiRead.load(std::memory_order_relaxed);
  // Empty when the counters are equal; the main thread is the only consumer.
  if (read == gDeviceMidiWrite.load(std::memory_order_acquire)) return false;
  *out = gDeviceMidi[read % kDeviceMidiSize];
  gDeviceMidiRead.store(read + 1, std::memory_order_release);
  return true;
}

bool QueueReWireMidi(const ReWireMidiEvent& event) {
  uint32_t write = gMidiWrite.load(std::memory_order_relaxed);
  // Full at 1024 waiting events; the new event is refused, nothing is overwritten.
  if (write - gMidiRead.load(std::memory_order_acquire) >= kMidiQueueSize) return false;
  gMidiQueue[write % kMidiQueueSize] = event;
  gMidiWrite.store(write + 1, std::memory_order_release);
  return true;
}

int32_t RenderReWireBus(float* left, float* right, int32_t frames) {
  // The buffers are zeroed first, so a closed host leaves silence.
  if (frames <= 0) return 0;
  std::memset(left, 0, sizeof(float) * size_t(frames));
  std::memset(right, 0, sizeof(float) * size_t(frames));
  if (!gReWireHost.open.load(std::memory_order_acquire)) return 0;
  // Never more frames than the library was last told at open or in SetReWireAudioInfo.
  frames = std::min(frames, gReWireHost.audio.maxBufferFrames);
  // Collected events are queued before any drive so the event device gets them in this same
  // buffer.
  CollectReWireEvents(frames, QueueCollected);
  bool follow = (gReWireState & kReWireFlagFollow) != 0;
  for (int32_t device = 0; device < gReWireHost.deviceCount; ++device) {
    if (!gReWireHost.handles[size_t(device)]) continue;
    int32_t result = DriveDevice(device, left, right, uint32_t(frames), follow);
    // The first failing device ends the pass; later devices are not driven this buffer.
    if (result != kReWireOk) {
      int32_t error = MapReWireResult(result);
      LatchAudioEngineError(int16_t(error));
      return error;
    }
  }
  return 0;
}
