// The JACK backend: one device for the server the environment names. Our client has one
// port per physical port of the server; its process callback is the device thread. While the
// device has nothing to play and its ports are connected only to the server's physical ports,
// the client rests: it stays active (its ports can be connected) but without a process
// callback, so the server does not wake it each cycle. A wake, or another program connecting
// to its ports (which would otherwise wait on it), brings it back into the cycle. A client
// libjack will not activate again (on a loaded machine its thread may not start in time) is
// replaced by a fresh one, so that the device does not fall silent for the program's life.
#include "platform/coreaudio/jack_device.h"

#include <jack/jack.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/coreaudio/audio_internal.h"
#include "platform/jack/jack_client_lifetime.h"
#include "platform/jack/jack_client_open.h"
#include "platform/system/host_time.h"

namespace {

constexpr char kJackClientName[] = "Zarin";
constexpr UInt32 kJackCapacityFrames = 8192;

struct JackState {
  jack_client_t* client = nullptr;
  std::vector<jack_port_t*> ports[2];      // ours: outputs feed playback, inputs read capture
  std::vector<std::string> physical[2];    // the server's ports they connect to
  bool active = false;
  bool inCycle = false;  // active with its process callback set
  JackCycleGate gate;  // the process callback serves only the gate's client
  std::atomic<bool> dead{false};
  // A connections notice waits for the notification thread: the rest of a burst (a rest or a
  // wake connects every port again) is read by it, not by a notice each.
  std::atomic<bool> connectionsNoticePosted{false};
  std::atomic<int64_t> hostOffset{0};      // host nanoseconds minus JACK microseconds x 1000
  // Process-thread clock.
  UInt64 sampleTime = 0;
  jack_nframes_t lastFrameTime = 0;
  bool haveLastFrame = false;
};

AudioDeviceRecord* gJackDevice = nullptr;
JackState gJack;

std::string ServerName() { return NamedJackServer(); }

std::string ShortPortName(const std::string& full) {
  size_t colon = full.find(':');
  return colon == std::string::npos ? full : full.substr(colon + 1);
}

std::vector<std::string> PhysicalPorts(jack_client_t* client, unsigned long direction) {
  std::vector<std::string> names;
  const char** ports = jack_get_ports(client, nullptr, JACK_DEFAULT_AUDIO_TYPE, JackPortIsPhysical | direction);
  if (ports == nullptr) return names;
  for (const char** p = ports; *p != nullptr; ++p) names.push_back(*p);
  jack_free(ports);
  return names;
}

void MeasureHostOffset() {
  UInt64 before = HostTimeNanos();
  jack_time_t jackNow = jack_get_time();
  UInt64 after = HostTimeNanos();
  gJack.hostOffset.store(int64_t(before + (after - before) / 2) - int64_t(jackNow * 1000));
}

int JackProcess(jack_nframes_t frames, void* client);

struct JackConnection {
  bool output = false;  // our port is an output
  std::string ours, other;
};

std::vector<JackConnection> OurConnections() {
  std::vector<JackConnection> found;
  for (int side = 0; side < 2; ++side) {
    for (jack_port_t* port : gJack.ports[side]) {
      const char** others = jack_port_get_all_connections(gJack.client, port);
      if (others == nullptr) continue;
      for (const char** o = others; *o != nullptr; ++o) found.push_back({side == kSideOutput, jack_port_name(port), *o});
      jack_free(others);
    }
  }
  return found;
}

bool OnlyPhysical(const std::vector<JackConnection>& connections) {
  for (const JackConnection& c : connections) {
    jack_port_t* port = jack_port_by_name(gJack.client, c.other.c_str());
    if (port == nullptr || (jack_port_flags(port) & JackPortIsPhysical) == 0) return false;
  }
  return true;
}

void Reconnect(const std::vector<JackConnection>& connections) {
  for (const JackConnection& c : connections) {
    if (c.output) jack_connect(gJack.client, c.ours.c_str(), c.other.c_str());
    else jack_connect(gJack.client, c.other.c_str(), c.ours.c_str());
  }
}

bool SetUpClient(AudioDeviceRecord* device);

// Whether to fail this re-activation as libjack fails one that cannot start the client's
// thread in time on a loaded machine: ZARIN_JACK_AUDIO_REFUSE_ACTIVATIONS (a fault put in by
// tests) names how many to fail.
bool ActivationRefusedForTest() {
  static int refused = 0;
  const char* count = std::getenv("ZARIN_JACK_AUDIO_REFUSE_ACTIVATIONS");
  if (count == nullptr || refused >= std::atoi(count)) return false;
  ++refused;
  return true;
}

// The connections kept from the client before, with our ports named by the client now (a
// new client may be given another name).
std::vector<JackConnection> OnOurClient(std::vector<JackConnection> connections) {
  const std::string name = jack_get_client_name(gJack.client);
  for (JackConnection& c : connections) c.ours = name + ":" + ShortPortName(c.ours);
  return connections;
}

// Device mutex held. A client that could not be activated again is of no more use (libjack
// may have left its thread half started): it is closed, and a fresh one with the same ports
// takes its place, in the cycle or resting as asked, with the connections the old one had.
// False, the device silent, when no new client could be made active.
bool ReplaceClient(bool join, const std::vector<JackConnection>& kept) {
  CloseGatedJackClient(gJack.gate, gJack.client, "JACK audio");
  gJack.client = nullptr;
  gJack.active = false;
  gJack.inCycle = false;
  for (int side = 0; side < 2; ++side) gJack.ports[side].clear();
  gJack.client = OpenJackClient(kJackClientName);
  if (gJack.client == nullptr || !SetUpClient(gJackDevice)) return false;
  gJack.haveLastFrame = false;
  if (!join) jack_set_process_callback(gJack.client, nullptr, nullptr);
  if (jack_activate(gJack.client) != 0) {
    std::fprintf(stderr, "Zarin: the new JACK audio client could not be activated either\n");
    return false;
  }
  gJack.active = true;
  gJack.inCycle = join;
  if (join) MeasureHostOffset();
  Reconnect(OnOurClient(kept));
  return true;
}

// Device mutex held. Takes the active client out of the server's cycle (only while no other
// program is connected to it: a program reading our output would wait on us) or back into
// it. The process callback changes only while the client is deactivated, which drops its
// connections: they are made again.
bool SetInCycle(bool join) {
  if (!gJack.active || gJack.dead.load() || gJack.inCycle == join) return gJack.inCycle == join;
  std::vector<JackConnection> kept = OurConnections();
  if (!join && !OnlyPhysical(kept)) return false;
  jack_deactivate(gJack.client);
  jack_set_process_callback(gJack.client, join ? JackProcess : nullptr, join ? gJack.client : nullptr);
  if (ActivationRefusedForTest() || jack_activate(gJack.client) != 0) {
    std::fprintf(stderr, "Zarin: the JACK audio client could not be activated again; a new one takes its place\n");
    return ReplaceClient(join, kept);
  }
  gJack.inCycle = join;
  if (join) MeasureHostOffset();
  Reconnect(kept);
  return true;
}

// libjack's notification thread: a connection changed somewhere; ours are looked at from the
// layer's notification thread.
void JackPortsConnected(jack_port_id_t a, jack_port_id_t b, int, void*) {
  jack_client_t* client = gJack.client;
  if (client == nullptr || gJackDevice == nullptr) return;
  jack_port_t* pa = jack_port_by_id(client, a);
  jack_port_t* pb = jack_port_by_id(client, b);
  bool ours = (pa != nullptr && jack_port_is_mine(client, pa)) || (pb != nullptr && jack_port_is_mine(client, pb));
  if (!ours || gJack.connectionsNoticePosted.exchange(true)) return;
  // Dropped by a full queue: the next change posts again.
  if (!PostAudioNotice(kNoticeConnections, gJackDevice->id, 0, false, 0)) gJack.connectionsNoticePosted.store(false);
}

int JackProcess(jack_nframes_t frames, void* client) {
  if (gJack.gate.active.load() != client) return 0;  // a client on its way out
  JackCycleScope inside(gJack.gate);
  if (gJack.gate.active.load() != client) return 0;
  AudioDeviceRecord* device = gJackDevice;
  const UInt32 outs = UInt32(gJack.ports[kSideOutput].size());
  const UInt32 ins = UInt32(gJack.ports[kSideInput].size());
  if (frames > device->capacityFrames) {
    for (jack_port_t* port : gJack.ports[kSideOutput]) {
      std::memset(jack_port_get_buffer(port, frames), 0, frames * sizeof(float));
    }
    PostDevicePropertyNotice(device->id, kAudioDeviceProcessorOverload);
    return 0;
  }
  jack_nframes_t frameTime = 0;
  jack_time_t cycleUsecs = 0;
  jack_time_t nextUsecs = 0;
  float periodUsecs = 0;
  if (jack_get_cycle_times(gJack.client, &frameTime, &cycleUsecs, &nextUsecs, &periodUsecs) != 0) {
    frameTime = jack_last_frame_time(gJack.client);
    cycleUsecs = jack_get_time();
    nextUsecs = cycleUsecs + jack_time_t(frames * 1e6 / device->sampleRate.load());
  }
  if (gJack.haveLastFrame) gJack.sampleTime += UInt32(frameTime - gJack.lastFrameTime);
  gJack.lastFrameTime = frameTime;
  gJack.haveLastFrame = true;

  const int64_t offset = gJack.hostOffset.load(std::memory_order_relaxed);
  const UInt64 cycleStart = UInt64(int64_t(cycleUsecs * 1000) + offset);
  const UInt64 next = UInt64(int64_t(nextUsecs * 1000) + offset);
  const UInt64 now = HostTimeNanos();
  const Float64 rate = device->sampleRate.load();
  const Float64 sampleTime = Float64(gJack.sampleTime);

  float* input = device->inputBuffer.data();
  for (UInt32 c = 0; c < ins; ++c) {
    const float* source = static_cast<const float*>(jack_port_get_buffer(gJack.ports[kSideInput][c], frames));
    for (jack_nframes_t f = 0; f < frames; ++f) input[size_t(f) * ins + c] = source[f];
  }
  IOCycleTimes times;
  times.now = MakeTimeStamp(sampleTime + (now > cycleStart ? Float64(now - cycleStart) * rate / 1e9 : 0.0), now);
  times.input = MakeTimeStamp(sampleTime - frames, cycleStart - (next - cycleStart));
  times.output = MakeTimeStamp(sampleTime + frames, next);
  RunIOCycle(device, frames, times);
  const float* mix = device->outputMix.data();
  for (UInt32 c = 0; c < outs; ++c) {
    float* target = static_cast<float*>(jack_port_get_buffer(gJack.ports[kSideOutput][c], frames));
    for (jack_nframes_t f = 0; f < frames; ++f) target[f] = mix[size_t(f) * outs + c];
  }
  return 0;
}

int JackBufferSizeChanged(jack_nframes_t frames, void*) {
  gJackDevice->bufferFrames.store(frames);
  gJackDevice->minFrames.store(frames);
  gJackDevice->maxFrames.store(frames);
  PostDevicePropertyNotice(gJackDevice->id, kAudioDevicePropertyBufferFrameSize);
  return 0;
}

int JackSampleRateChanged(jack_nframes_t rate, void*) {
  if (gJackDevice->sampleRate.exchange(Float64(rate)) != Float64(rate)) {
    PostDevicePropertyNotice(gJackDevice->id, kAudioDevicePropertyNominalSampleRate);
  }
  return 0;
}

int JackXrun(void*) {
  PostDevicePropertyNotice(gJackDevice->id, kAudioDeviceProcessorOverload);
  return 0;
}

void JackShutdown(jack_status_t, const char*, void* client) {
  // A client left open by a close that hung may report its end late: not the device's.
  if (!NoteJackShutdownThread(gJack.gate, client)) return;
  gJack.dead.store(true);
  gJackDevice->alive.store(false);
  StopAllDeviceProcs(gJackDevice);
  PostDevicePropertyNotice(gJackDevice->id, kAudioDevicePropertyDeviceIsAlive);
  PostAudioNotice(kNoticeBackendDied, gJackDevice->id, 0, false, 0);
}

// Device mutex held. The callback lets go of our state first; the close (which deactivates
// the client) then runs with a bound, so that a stuck server or library cannot hang a quit.
void CloseClient() {
  if (gJack.client == nullptr) return;
  CloseGatedJackClient(gJack.gate, gJack.client, "JACK audio");
  gJack.client = nullptr;
  gJack.active = false;
  gJack.inCycle = false;
  for (int side = 0; side < 2; ++side) gJack.ports[side].clear();
  gJackDevice->listed.store(false);
  gJackDevice->hardwareRunning = false;
  // The mirror follows: a wake on the revived client must post its notice to start it again.
  gJackDevice->hardwareIdle.store(true);
}

void DescribeSide(AudioDeviceRecord* device, int side) {
  AudioDeviceSide& s = device->sides[side];
  const std::vector<std::string>& physical = gJack.physical[side];
  s.channels = UInt32(gJack.ports[side].size());
  s.channelNames.clear();
  for (UInt32 c = 0; c < s.channels; ++c) {
    std::string fallback = (side == kSideOutput ? "out " : "in ") + std::to_string(c + 1);
    s.channelNames.push_back(c < physical.size() ? ShortPortName(physical[c]) : fallback);
  }
  s.category = physical.empty() ? "JACK" : physical[0].substr(0, physical[0].find(':'));
}

bool RegisterPorts(int side, size_t count) {
  unsigned long flags = side == kSideOutput ? JackPortIsOutput : JackPortIsInput;
  const char* stem = side == kSideOutput ? "out_" : "in_";
  for (size_t i = 0; i < count; ++i) {
    std::string name = stem + std::to_string(i + 1);
    jack_port_t* port = jack_port_register(gJack.client, name.c_str(), JACK_DEFAULT_AUDIO_TYPE, flags, 0);
    if (port == nullptr) return false;
    gJack.ports[side].push_back(port);
  }
  return true;
}

OSStatus JackStartHardware(AudioDeviceRecord*) {
  if (gJack.client == nullptr || gJack.dead.load()) return kAudioHardwareBadDeviceError;
  if (gJack.active) return SetInCycle(true) ? kAudioHardwareNoError : kAudioHardwareBadDeviceError;
  gJack.haveLastFrame = false;
  jack_set_process_callback(gJack.client, JackProcess, gJack.client);
  if (jack_activate(gJack.client) != 0) return kAudioHardwareBadDeviceError;
  gJack.active = true;
  gJack.inCycle = true;
  MeasureHostOffset();
  for (size_t i = 0; i < gJack.ports[kSideOutput].size() && i < gJack.physical[kSideOutput].size(); ++i) {
    jack_connect(gJack.client, jack_port_name(gJack.ports[kSideOutput][i]), gJack.physical[kSideOutput][i].c_str());
  }
  for (size_t i = 0; i < gJack.ports[kSideInput].size() && i < gJack.physical[kSideInput].size(); ++i) {
    jack_connect(gJack.client, gJack.physical[kSideInput][i].c_str(), jack_port_name(gJack.ports[kSideInput][i]));
  }
  return kAudioHardwareNoError;
}

// The client stays active and rests out of the cycle when no other program is connected to it;
// otherwise its process callback plays silence.
void JackStopHardware(AudioDeviceRecord*) { SetInCycle(false); }

OSStatus JackSetSampleRate(AudioDeviceRecord* device, Float64 rate) {
  return rate == device->sampleRate.load() ? kAudioHardwareNoError : kAudioDeviceUnsupportedFormatError;
}

OSStatus JackSetBufferFrames(AudioDeviceRecord* device, UInt32 frames) {
  return frames == device->bufferFrames.load() ? kAudioHardwareNoError : kAudioHardwareIllegalOperationError;
}

// The latency beyond what the cycle's time stamps hold. JackProcess stamps the input one buffer
// before the cycle and the output one buffer after it; the server's port latencies count those
// two buffers too (in its capture latency and in the periods of its playback latency), so they
// come off the playback side, and a take recorded along to the output is placed by the
// server's latency, not by twice the buffering.
UInt32 JackLatency(AudioDeviceRecord* device, int side) {
  if (gJack.client == nullptr || gJack.physical[side].empty()) return 0;
  jack_port_t* port = jack_port_by_name(gJack.client, gJack.physical[side][0].c_str());
  if (port == nullptr) return 0;
  jack_latency_range_t range{0, 0};
  jack_port_get_latency_range(port, side == kSideOutput ? JackPlaybackLatency : JackCaptureLatency, &range);
  if (side != kSideOutput) return range.max;
  const UInt32 stamped = 2 * device->bufferFrames.load();
  return range.max > stamped ? range.max - stamped : 0;
}

const AudioBackendOps kJackOps = {JackStartHardware, JackStopHardware, JackSetSampleRate, JackSetBufferFrames,
                                  JackLatency};

// Describes the device from a freshly opened client and sets its callbacks.
bool SetUpClient(AudioDeviceRecord* device) {
  gJack.dead.store(false);
  gJack.physical[kSideOutput] = PhysicalPorts(gJack.client, JackPortIsInput);
  gJack.physical[kSideInput] = PhysicalPorts(gJack.client, JackPortIsOutput);
  size_t outs = gJack.physical[kSideOutput].empty() ? 2 : gJack.physical[kSideOutput].size();
  if (!RegisterPorts(kSideOutput, std::min<size_t>(outs, 64)) ||
      !RegisterPorts(kSideInput, std::min<size_t>(gJack.physical[kSideInput].size(), 64))) {
    CloseJackClientWithin(gJack.client, "JACK audio");
    gJack.client = nullptr;
    for (int side = 0; side < 2; ++side) gJack.ports[side].clear();
    return false;
  }
  DescribeSide(device, kSideOutput);
  DescribeSide(device, kSideInput);
  UInt32 frames = jack_get_buffer_size(gJack.client);
  device->sampleRate.store(Float64(jack_get_sample_rate(gJack.client)));
  device->bufferFrames.store(frames);
  device->minFrames.store(frames);
  device->maxFrames.store(frames);
  jack_set_process_callback(gJack.client, JackProcess, gJack.client);
  jack_set_port_connect_callback(gJack.client, JackPortsConnected, nullptr);
  gJack.gate.active.store(gJack.client);
  jack_set_buffer_size_callback(gJack.client, JackBufferSizeChanged, nullptr);
  jack_set_sample_rate_callback(gJack.client, JackSampleRateChanged, nullptr);
  jack_set_xrun_callback(gJack.client, JackXrun, nullptr);
  gJack.gate.owner.store(gJack.client);
  jack_on_info_shutdown(gJack.client, JackShutdown, gJack.client);
  return true;
}

AudioDeviceRecord* MakeJackDevice() {
  AudioDeviceRecord* device = ObtainAudioDevice("jack:" + ServerName(), kBackendJack);
  if (device == nullptr) return nullptr;
  device->ops = &kJackOps;
  device->name = "JACK (" + ServerName() + ")";
  device->transport = kAudioDeviceTransportTypeVirtual;
  device->rateFollowsServer = true;
  device->capacityFrames = kJackCapacityFrames;
  device->restsWhenQuiet = true;
  device->alive.store(false);
  return device;
}

}  // namespace

void DiscoverJackDevice() {
  if (gJackDevice != nullptr) {
    std::unique_lock<std::timed_mutex> hold;
    if (!TakeDeviceLock(gJackDevice, &hold)) return;  // busy with the server: looked at again next time
    if (gJack.client != nullptr && !gJack.dead.load()) return;
    CloseClient();
  }
  jack_client_t* client = OpenJackClient(kJackClientName);
  if (client == nullptr) return;
  // The record is made once a server first answers, so no JACK id exists without one.
  if (gJackDevice == nullptr) gJackDevice = MakeJackDevice();
  if (gJackDevice == nullptr) {
    CloseJackClientWithin(client, "JACK audio");
    return;
  }
  AudioDeviceRecord* device = gJackDevice;
  std::unique_lock<std::timed_mutex> hold;
  if (!TakeDeviceLock(device, &hold)) {
    CloseJackClientWithin(client, "JACK audio");
    return;
  }
  gJack.client = client;
  if (!SetUpClient(device)) return;
  AllocateCycleBuffers(device);
  bool wasDead = !device->alive.exchange(true);
  device->listed.store(true);
  if (wasDead) PostDevicePropertyNotice(device->id, kAudioDevicePropertyDeviceIsAlive);
}

void HandleJackDeviceDied(AudioDeviceRecord* device) {
  std::lock_guard<std::timed_mutex> hold(device->mutex);
  if (gJack.dead.load()) CloseClient();
}

void HandleJackConnectionsChanged(AudioDeviceRecord* device) {
  std::lock_guard<std::timed_mutex> hold(device->mutex);
  gJack.connectionsNoticePosted.store(false);  // a change after this posts again; those before are read now
  if (gJack.client == nullptr || gJack.dead.load() || !gJack.active) return;
  if (!gJack.inCycle) {
    if (!OnlyPhysical(OurConnections())) SetInCycle(true);
  } else if (!device->hardwareRunning) {
    SetInCycle(false);
  }
}

bool JackClientIsActive() { return gJack.client != nullptr && gJack.active && !gJack.dead.load(); }

void CloseJackDevice() {
  if (gJackDevice == nullptr) return;
  std::unique_lock<std::timed_mutex> hold;
  if (!TakeDeviceLock(gJackDevice, &hold)) return;  // at the end of the run: the client goes with it
  CloseClient();
}

OSStatus GetJackPortName(AudioDeviceID id, Boolean isInput, UInt32 channel, char* name, UInt32 size) {
  EnsureAudioHardware();
  AudioDeviceRecord* device = FindAudioDevice(id);
  if (device == nullptr || device != gJackDevice) return kAudioHardwareBadDeviceError;
  std::unique_lock<std::timed_mutex> hold;
  if (!TakeDeviceLock(device, &hold)) return kAudioHardwareUnspecifiedError;
  if (gJack.client == nullptr || gJack.dead.load()) return kAudioHardwareBadDeviceError;
  const std::vector<jack_port_t*>& ports = gJack.ports[SideIndex(isInput)];
  if (channel < 1 || channel > ports.size()) return kAudioHardwareUnknownPropertyError;
  const char* full = jack_port_name(ports[channel - 1]);
  size_t length = std::strlen(full);
  if (name == nullptr || length + 1 > size) return kAudioHardwareBadPropertySizeError;
  std::memcpy(name, full, length + 1);
  return kAudioHardwareNoError;
}
