#include "tests/acceptance/jack_audio_recorder.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/jack/jack_client_lifetime.h"
#include "tests/acceptance/user_session.h"
#include "tests/shell/program/jack_midi_clients.h"

namespace acceptance {

struct JackAudioRecorder::Shared {
  jack_client_t* client = nullptr;
  jack_port_t* ports[2] = {nullptr, nullptr};
  std::vector<float> buffer;  // allocated before the client runs
  std::atomic<size_t> written{0};
  struct Cycle {
    jack_time_t usecs = 0;       // the host time of the cycle's start, as the server estimates it
    size_t at = 0;               // where its frames begin in buffer
    jack_nframes_t frameTime = 0;  // the server's frame time of its first frame
  };
  std::vector<Cycle> cycles;  // allocated before the client runs
  std::atomic<size_t> cycleCount{0};
  std::atomic<bool> recording{false};
  std::atomic<bool> startOver{false};  // set by ListenFromNow, cleared by the callback that obeyed it
  std::atomic<int> overruns{0};
  jack_time_t lastRun = 0;  // when the callback last ran (process thread)
};

namespace {

// A cycle whose callback ran this far from the start time the server gave it, or this long
// after the one before (in periods), was disturbed.
constexpr int64_t kCycleOffMicros = 5000;
constexpr int64_t kStallPeriods = 3;

}  // namespace

JackAudioRecorder::JackAudioRecorder(double seconds) : s_(std::make_unique<Shared>()) {
  s_->buffer.resize(size_t(seconds * 192000));  // room enough at any rate the server runs
}

JackAudioRecorder::~JackAudioRecorder() {
  // A server that stopped answering (seen once on a loaded machine: the close waited for
  // seventeen minutes) must not hold the case's end: the close is waited for a while, and one
  // that did not finish is left behind with what its callbacks use.
  if (s_->client && !CloseJackClientWithin(s_->client, "the test's recorder")) (void)s_.release();
}

bool JackAudioRecorder::Open() {
  std::string name = "hear" + std::to_string(getpid());
  s_->client = jack_client_open(name.c_str(), JackNoStartServer, nullptr);
  if (!s_->client) return false;
  for (int i = 0; i < 2; ++i) {
    std::string port = "in_" + std::to_string(i + 1);
    s_->ports[i] = jack_port_register(s_->client, port.c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
  }
  size_t seconds = s_->buffer.size() / 192000;
  s_->buffer.resize(seconds * jack_get_sample_rate(s_->client));
  s_->cycles.resize(s_->buffer.size() / 16 + 1);
  jack_set_process_callback(s_->client, Process, s_.get());
  jack_set_xrun_callback(s_->client, OnXrun, s_.get());
  before_ = AudioClients();
  return s_->ports[0] && s_->ports[1] && jack_activate(s_->client) == 0;
}

double JackAudioRecorder::SampleRate() const { return s_->client ? jack_get_sample_rate(s_->client) : 0; }

int JackAudioRecorder::Process(jack_nframes_t frames, void* arg) {
  auto* s = static_cast<Shared*>(arg);
  if (s->startOver.load(std::memory_order_acquire)) {
    s->written.store(0, std::memory_order_relaxed);
    s->cycleCount.store(0, std::memory_order_relaxed);
    s->lastRun = 0;
    s->startOver.store(false, std::memory_order_release);
  }
  if (!s->recording.load(std::memory_order_acquire)) return 0;
  const float* left = static_cast<const float*>(jack_port_get_buffer(s->ports[0], frames));
  const float* right = static_cast<const float*>(jack_port_get_buffer(s->ports[1], frames));
  size_t at = s->written.load(std::memory_order_relaxed);
  size_t cycle = s->cycleCount.load(std::memory_order_relaxed);
  size_t n = std::min<size_t>(frames, s->buffer.size() - at);
  if (n == 0 || cycle >= s->cycles.size()) return 0;
  for (size_t f = 0; f < n; ++f) s->buffer[at + f] = left[f] + right[f];
  jack_nframes_t frameTime = 0;
  jack_time_t usecs = 0, next = 0;
  float period = 0;
  const jack_time_t now = jack_get_time();
  if (jack_get_cycle_times(s->client, &frameTime, &usecs, &next, &period) != 0) {
    usecs = now;
    frameTime = jack_last_frame_time(s->client);
  }
  const int64_t periodMicros = int64_t(frames) * 1000000 / int64_t(jack_get_sample_rate(s->client));
  const bool stalled = s->lastRun != 0 && int64_t(now - s->lastRun) > kStallPeriods * periodMicros;
  if (stalled || std::llabs(int64_t(usecs) - int64_t(now)) > kCycleOffMicros) s->overruns.fetch_add(1);
  s->lastRun = now;
  s->cycles[cycle] = {usecs, at, frameTime};
  s->written.store(at + n, std::memory_order_release);
  s->cycleCount.store(cycle + 1, std::memory_order_release);
  return 0;
}

int JackAudioRecorder::OnXrun(void* arg) {
  auto* s = static_cast<Shared*>(arg);
  if (s->recording.load()) s->overruns.fetch_add(1);
  return 0;
}

std::vector<std::string> JackAudioRecorder::AudioClients() const {
  std::vector<std::string> clients;
  const char** ports = jack_get_ports(s_->client, nullptr, JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput);
  for (const char** p = ports; p && *p; ++p) {
    std::string client = std::string(*p).substr(0, std::string(*p).find(':'));
    if (std::find(clients.begin(), clients.end(), client) == clients.end()) clients.push_back(client);
  }
  if (ports) jack_free(ports);
  return clients;
}

bool JackAudioRecorder::ConnectToProgram(pid_t program, double seconds) {
  if (!s_->client) return false;
  auto findNew = [&] {
    std::vector<std::string> owned = program_test::JackClientSockets(program);
    seen_ = "the program's JACK sockets:";
    for (const std::string& path : owned) seen_ += " " + path;
    seen_ += "; new audio clients:";
    for (const std::string& client : AudioClients()) {
      if (std::find(before_.begin(), before_.end(), client) == before_.end()) seen_ += " " + client;
      bool isNew = std::find(before_.begin(), before_.end(), client) == before_.end();
      if (isNew && program_test::IsClientSocket(client, owned)) programClient_ = client;
    }
    return !programClient_.empty();
  };
  if (!WaitUntil(findNew, seconds)) return false;
  s_->recording.store(true, std::memory_order_release);
  // The program registers its ports before it activates its client: the connections are
  // refused until then.
  return WaitUntil([&] { return ConnectPorts(); }, seconds);
}

bool JackAudioRecorder::ListenFromNow(double seconds) {
  if (!s_->client) return false;
  s_->startOver.store(true, std::memory_order_release);
  return WaitUntil([&] { return !s_->startOver.load(std::memory_order_acquire); }, seconds);
}

bool JackAudioRecorder::ConnectPorts() {
  std::string pattern = "^" + programClient_ + ":";
  const char** outs = jack_get_ports(s_->client, pattern.c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput);
  bool connected = outs && outs[0];
  for (int i = 0; connected && i < 2; ++i) {
    const char* source = outs[outs[1] ? i : 0];
    int err = jack_connect(s_->client, source, jack_port_name(s_->ports[i]));
    connected = err == 0 || err == EEXIST;
  }
  if (outs) jack_free(outs);
  return connected;
}

std::vector<float> JackAudioRecorder::Frames() const {
  size_t cycles = s_->cycleCount.load(std::memory_order_acquire);
  size_t written = s_->written.load(std::memory_order_acquire);
  std::vector<float> placed;
  if (cycles == 0) return placed;
  const double rate = SampleRate();
  const jack_time_t first = s_->cycles[0].usecs;
  for (size_t c = 0; c < cycles; ++c) {
    const Shared::Cycle& cycle = s_->cycles[c];
    size_t end = c + 1 < cycles ? s_->cycles[c + 1].at : written;
    // A loaded server may estimate a cycle's start before the first one's: it goes first.
    size_t to = cycle.usecs > first ? size_t(std::llround(double(cycle.usecs - first) * rate / 1e6)) : 0;
    if (to + (end - cycle.at) > s_->buffer.size()) break;  // the clock jumped: keep what fits
    if (placed.size() < to + (end - cycle.at)) placed.resize(to + (end - cycle.at), 0.0f);
    std::copy(s_->buffer.begin() + long(cycle.at), s_->buffer.begin() + long(end), placed.begin() + long(to));
  }
  return placed;
}

std::vector<float> JackAudioRecorder::RawFrames() const {
  size_t written = s_->written.load(std::memory_order_acquire);
  return std::vector<float>(s_->buffer.begin(), s_->buffer.begin() + long(written));
}

size_t JackAudioRecorder::RawFrameCount() const { return s_->written.load(std::memory_order_acquire); }

jack_nframes_t JackAudioRecorder::FrameTimeAt(size_t rawIndex) const {
  size_t cycles = s_->cycleCount.load(std::memory_order_acquire);
  jack_nframes_t found = 0;
  for (size_t c = 0; c < cycles && s_->cycles[c].at <= rawIndex; ++c)
    found = s_->cycles[c].frameTime + jack_nframes_t(rawIndex - s_->cycles[c].at);
  return found;
}

size_t JackAudioRecorder::FrameCount() const { return Frames().size(); }

int JackAudioRecorder::Overruns() const { return s_->overruns.load(); }

}  // namespace acceptance
