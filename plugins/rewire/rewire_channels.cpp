// The event device's MIDI buses and channels as port channels, and the idle pass.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/system/host_time.h"
#include "plugins/rewire/rewire_bus.h"
#include "plugins/rewire/rewire_drive.h"
#include "plugins/rewire/rewire_host.h"
#include "plugins/rewire/rewire_host_state.h"
#include "plugins/rewire/rewire_library.h"
#include "sequencer/midi/midi_input.h"
#include "sequencer/transport/transport_engine.h"
#include "sequencer/transport/transport_start_tasks.h"
#include "song/instruments/instrument_record.h"
#include "song/conductor/timebase.h"

namespace {

constexpr uint32_t kIdleDriveTicks = 15;
constexpr uint16_t kNoPort = 0xFFFF;

std::vector<float> gIdleLeft, gIdleRight;

bool UsesMidi(const ReWireEventChannelInfo& info) {
  return info.usage[0] || info.usage[1] || info.usage[2] || info.usage[3];
}

// A channel read now takes the port of a record of the same bus, channel and name, else the
// next port while there is one.
void AddChannel(std::vector<ReWireChannelRecord>* records, int32_t device, uint16_t bus, uint16_t channel,
                const ReWireEventChannelInfo& info) {
  ReWireChannelRecord record;
  record.device = uint32_t(device);
  record.bus = bus;
  record.channel = channel;
  record.inUse = 1;
  std::memcpy(record.name, info.name, sizeof record.name);
  record.name[sizeof record.name - 1] = 0;
  for (const ReWireChannelRecord& old : gReWireHost.channels)
    if (old.bus == bus && old.channel == channel && std::strcmp(old.name, record.name) == 0) record.port = old.port;
  if (record.port == kNoPort && gReWireHost.nextPort < kReWirePortChannels) record.port = gReWireHost.nextPort++;
  records->push_back(record);
}

// Records without a port take the lowest port no other record uses; the tables follow.
void AssignPorts(std::vector<ReWireChannelRecord>* records) {
  for (ReWireChannelRecord& record : *records) {
    if (record.port != kNoPort) continue;
    for (uint16_t port = 0; port < kReWirePortChannels && record.port == kNoPort; ++port)
      if (std::none_of(records->begin(), records->end(), [port](const ReWireChannelRecord& r) { return r.port == port; }))
        record.port = port;
  }
  std::memset(gReWireHost.portBus, 0, sizeof gReWireHost.portBus);
  std::memset(gReWireHost.portChannel, 0, sizeof gReWireHost.portChannel);
  for (const ReWireChannelRecord& record : *records) {
    if (record.port >= kReWirePortChannels) continue;
    gReWireHost.portBus[record.port] = uint8_t(record.bus);
    gReWireHost.portChannel[record.port] = uint8_t(record.channel);
  }
}

// A reposition the devices asked for: the song is located there (the loop with it) and the
// devices are told at their next drive.
void FollowReposition() {
  if (gReWireRequests.reposition.load() != 1) return;
  int32_t perQuarter = gTicksPerQuarter > 0 ? gTicksPerQuarter : kDefaultTicksPerQuarter;
  int64_t position = gReWireRequests.position.load();
  uint32_t tick = uint32_t(std::max<int64_t>(0, position * perQuarter / kReWirePpq)) + 1;
  if (gReWireRequests.loopOn.load()) {
    SetCycleStart(uint32_t(int64_t(gReWireRequests.loopStart.load()) * perQuarter / kReWirePpq) + 1);
    SetCycleStop(uint32_t(int64_t(gReWireRequests.loopEnd.load()) * perQuarter / kReWirePpq) + 1);
  }
  SetLocatePoint(tick);
  if (!gTransportRunning) StoreClockLocatePosition(tick);
  gReWireRequests.positionToSend.store(uint32_t(position));
  gReWireRequests.reposition.store(2);
}

// A request taken before the reposition is followed (see ReWireIdle).
void FollowPlayRequest(int32_t request) {
  if (request == 1 && !gTransportRunning) Play(gLocatePoint.tick);
  if (request == 0 && gTransportRunning) StopTransport(false);
}

// Devices keep running while the engine does not drive them.
void DriveWhenIdle() {
  uint32_t now = TickCount();
  if (now - gReWireHost.idleTick < kIdleDriveTicks) return;
  gReWireHost.idleTick = now;
  uint32_t drives = gReWireRequests.drives.load();
  if (drives == gReWireHost.idleDrives) {
    size_t frames = size_t(std::max(1, gReWireHost.audio.maxBufferFrames));
    if (gIdleLeft.size() < frames) gIdleLeft.resize(frames), gIdleRight.resize(frames);
    RenderReWireBus(gIdleLeft.data(), gIdleRight.data(), int32_t(frames));
  }
  gReWireHost.idleDrives = gReWireRequests.drives.load();
}

}  // namespace

bool ReadReWireEventChannels(int32_t device) {
  if (device < 0 || device >= gReWireHost.deviceCount) return false;
  uint32_t handle = gReWireHost.handles[size_t(device)];
  if (gReWireHost.channels.empty()) gReWireHost.nextPort = 0;
  for (ReWireChannelRecord& record : gReWireHost.channels) record.inUse = 0;
  ReWireEventInfo info{sizeof(ReWireEventInfo), {}};
  auto eventInfo = ReWireEntry<ReWireEventInfoProc>(kRWGetEventInfo);
  auto busInfo = ReWireEntry<ReWireBusInfoProc>(kRWGetEventBusInfo);
  auto channelInfo = ReWireEntry<ReWireChannelInfoProc>(kRWGetEventChannelInfo);
  if (!eventInfo || !busInfo || !channelInfo || eventInfo(handle, &info) != kReWireOk) return false;
  bool all = (gReWireState & kReWireFlagAllChannels) != 0;
  std::vector<ReWireChannelRecord> records;
  int32_t buses = 0;
  for (uint16_t bus = 0; bus < kReWireMaxBuses; ++bus) {
    if (!TestReWireBit(info.busMask, bus)) continue;
    ReWireEventBusInfo b{sizeof(ReWireEventBusInfo), bus, {}};
    if (busInfo(handle, bus, &b) != kReWireOk) continue;
    ++buses;
    for (uint16_t channel = 0; channel < kReWireBusChannels; ++channel) {
      ReWireEventChannelInfo c{sizeof(ReWireEventChannelInfo), {}, {}};
      if (!TestReWireBit(b.channelMask, channel) || channelInfo(handle, bus, channel, &c) != kReWireOk) continue;
      if (UsesMidi(c) || all) AddChannel(&records, device, bus, channel, c);
    }
  }
  AssignPorts(&records);
  gReWireHost.channels.swap(records);
  return buses > 0 && device == gReWireHost.eventDevice.load();
}

void ForgetReWireChannels() {
  gReWireHost.channels.clear();
  std::memset(gReWireHost.portBus, 0, sizeof gReWireHost.portBus);
  std::memset(gReWireHost.portChannel, 0, sizeof gReWireHost.portChannel);
  gReWireHost.nextPort = 0;
}

int32_t CountReWireChannels() { return int32_t(gReWireHost.channels.size()); }

int32_t GetReWirePortChannel(int32_t n) {
  return n >= 0 && n < CountReWireChannels() ? gReWireHost.channels[size_t(n)].port : n;
}

bool GetReWirePortTarget(int32_t port, uint16_t* bus, uint16_t* channel) {
  for (const ReWireChannelRecord& record : gReWireHost.channels) {
    if (record.port != port) continue;
    *bus = uint16_t(record.bus);
    *channel = uint16_t(record.channel);
    return true;
  }
  return false;
}

void GetReWirePortName(int32_t port, Str255 name) {
  const char* text = nullptr;
  for (const ReWireChannelRecord& record : gReWireHost.channels)
    if (record.port == port && record.name[0]) text = record.name;
  char fallback[16];
  if (!text) {
    std::snprintf(fallback, sizeof fallback, "Bus %d", int(port) + 1);
    text = fallback;
  }
  name[0] = uint8_t(std::min<size_t>(std::strlen(text), 255));
  std::memcpy(name + 1, text, name[0]);
}

namespace {

// The event device's MIDI goes into the MIDI input as if played on an input; without an event
// device it is dropped.
void ForwardDeviceMidi(bool eventDevice) {
  ReWireDeviceMidi m;
  while (TakeReWireDeviceMidi(&m)) {
    if (!eventDevice) continue;
    uint8_t bytes[3] = {m.status, m.data1, m.data2};
    uint8_t kind = uint8_t(m.status & 0xF0);
    MidiInputDispatch(bytes, kind == 0xC0 || kind == 0xD0 ? 2 : 3, nullptr, m.tick, 0);
  }
}

}  // namespace

void ReWireIdle() {
  if (!gReWireHost.open.load()) return;
  if (auto idle = ReWireEntry<ReWireIdleProc>(kRWIdle)) idle();
  // A device may ask to move and play in one answer; the engine's thread stores the move
  // first and the play last. The play request is taken before the move is looked at, so that
  // a play seen always comes with its move (read the other way round, an answer stored
  // between the two reads played from the old place and then jumped).
  const bool follow = (gReWireState & kReWireFlagFollow) != 0;
  const int32_t request = follow ? gReWireRequests.playRequest.exchange(-1) : -1;
  FollowReposition();
  if (follow) FollowPlayRequest(request);
  int32_t device = gReWireHost.eventDevice.load();
  ForwardDeviceMidi(device >= 0);
  if (device >= 0 && gReWireRequests.channelsChanged.exchange(false)) ReadReWireEventChannels(device);
  // The devices' audio needs its bus in the mixer: without one the host closes.
  if (device >= 0 && !EnsureReWireAuxBus()) {
    CloseReWireHost();
    return;
  }
  // The bus is heard once the engine's output is prepared: a song without audio tracks or
  // plug-in instruments has none prepared yet.
  if (device >= 0 && gReWireHost.deviceCount > 0 && !gClickOutputPrepared) PrepareOutputForDeviceKind(kDeviceKindReWire);
  DriveWhenIdle();
}
