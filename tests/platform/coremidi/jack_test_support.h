// Helpers for tests that make JACK clients of their own with plain libjack.
#pragma once

#include <errno.h>
#include <fcntl.h>
#include <jack/jack.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/system/host_time.h"
#include "tests/test_support.h"

extern char** environ;

namespace jack_test {

// Host time minus JACK time in nanoseconds, from the closest pair of a few readings.
inline int64_t HostMinusJackNanos() {
  int64_t best = 0;
  uint64_t bestSpan = UINT64_MAX;
  for (int i = 0; i < 7; ++i) {
    uint64_t before = HostTimeNanos();
    jack_time_t jack = jack_get_time();
    uint64_t after = HostTimeNanos();
    if (after - before < bestSpan) {
      bestSpan = after - before;
      best = int64_t((before + after) / 2) - int64_t(jack) * 1000;
    }
  }
  return best;
}

// Closes a client on a thread of its own, waiting at most 10 s (libjack's close can hang).
// keepAlive is what the client's callbacks use: the closing thread holds it until the close
// has ended, so callbacks of a close that outlasts the wait never see it freed. False when
// the close did not end in time.
inline bool CloseClientWithin(jack_client_t* client, std::shared_ptr<void> keepAlive = nullptr) {
  if (client == nullptr) return true;
  auto done = std::make_shared<std::atomic<bool>>(false);
  std::thread([client, done, keepAlive] {
    jack_client_close(client);
    done->store(true);
  }).detach();
  for (int i = 0; i < 1000 && !done->load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return done->load();
}

// Undoes every connection between a port of the named clients and a port of a client not
// named. Layers of other programs on the server connect to every MIDI port, and a client that
// runs slowly (a sanitizer build) or is stopped holds up each client it feeds; a layer leaves
// a connection that was undone alone.
inline void IsolateClients(jack_client_t* client, const std::vector<std::string>& names) {
  auto named = [&](const std::string& port) {
    for (const std::string& name : names)
      if (port.compare(0, name.size() + 1, name + ":") == 0) return true;
    return false;
  };
  for (const std::string& name : names) {
    const char** ports = jack_get_ports(client, ("^" + name + ":").c_str(), nullptr, 0);
    for (size_t i = 0; ports != nullptr && ports[i] != nullptr; ++i) {
      jack_port_t* port = jack_port_by_name(client, ports[i]);
      const char** others = port != nullptr ? jack_port_get_all_connections(client, port) : nullptr;
      const bool output = port != nullptr && (jack_port_flags(port) & JackPortIsOutput) != 0;
      for (size_t k = 0; others != nullptr && others[k] != nullptr; ++k) {
        if (named(others[k])) continue;
        if (output) jack_disconnect(client, ports[i], others[k]);
        else jack_disconnect(client, others[k], ports[i]);
      }
      if (others != nullptr) jack_free(others);
    }
    if (ports != nullptr) jack_free(ports);
  }
}

// How far a server's frame clock wanders against the host clock: the cycle start time JACK
// reports less the nominal time of the cycle's first frame (counted from the first cycle
// seen), its spread since Mark. A server kept from running on time (an overloaded machine)
// wanders, and frame times then do not match host times. Follow runs in the process callback.
//
// Also how far a cycle ran before the start time JACK gave it, at most since Mark. A healthy
// cycle runs at or after its start; after an overrun the server's estimate of its cycle times
// swings for a second or two, and cycles then run up to tens of milliseconds before their
// stated start: a message stamped that little ahead finds its frame already gone, though
// the spread above stays small.
class ClockWander {
 public:
  static constexpr double kDisturbedMicros = 500;  // a wander past this spoils a timing check
  static constexpr double kEarlyDisturbedMicros = 1000;  // a cycle this early spoils output timing

  void Follow(jack_client_t* client, jack_nframes_t start, jack_nframes_t sampleRate) {
    jack_nframes_t frame = 0;
    jack_time_t startUs = 0, nextUs = 0;
    float periodUs = 0;
    if (jack_get_cycle_times(client, &frame, &startUs, &nextUs, &periodUs) != 0 || frame != start) return;
    if (!haveFirst_) {
      firstFrame_ = start;
      haveFirst_ = true;
    }
    int64_t nominal = int64_t(uint64_t(start - firstFrame_) * 1000000000 / sampleRate);
    int64_t wander = int64_t(startUs) * 1000 - nominal;
    int64_t early = int64_t(startUs) - int64_t(jack_get_time());
    if (mark_.exchange(false)) {
      min_.store(wander);
      max_.store(wander);
      early_.store(early);
      late_.store(-early);
    }
    if (wander < min_.load()) min_.store(wander);
    if (wander > max_.load()) max_.store(wander);
    if (early > early_.load()) early_.store(early);
    if (-early > late_.load()) late_.store(-early);
    if (double(early) > kEarlyDisturbedMicros) lastEarly_.store(jack_get_time());
  }
  void Mark() { mark_.store(true); }
  double Micros() const { return double(max_.load() - min_.load()) / 1000; }
  double EarlyMicros() const { return double(early_.load()); }
  // How far the start times JACK gave the cycles since Mark lay from when they ran, either
  // way, at most: frame times (and stamps taken from them) are off the host clock by that.
  double OffMicros() const { return double(std::max(early_.load(), late_.load())); }
  // Whether no cycle has run too early for this long.
  bool OnTimeFor(double micros) const { return double(jack_get_time() - lastEarly_.load()) > micros; }

 private:
  jack_nframes_t firstFrame_ = 0;
  bool haveFirst_ = false;
  std::atomic<bool> mark_{false};
  std::atomic<int64_t> min_{0}, max_{0};
  std::atomic<int64_t> early_{0}, late_{0};  // microseconds
  std::atomic<jack_time_t> lastEarly_{0};
};

// A jackd on its dummy backend under a name of the test's own: stopping it does not disturb
// the shared server other tests use.
class PrivateJackServer {
 public:
  explicit PrivateJackServer(std::string name) : name_(std::move(name)) {}
  ~PrivateJackServer() { Stop(); }
  const std::string& name() const { return name_; }
  // The server's own playback ports (the dummy backend's two unless set before Start).
  void SetPlaybackPorts(int ports) { playbackPorts_ = ports; }

  // Answers true once the server answers (at most ten seconds).
  bool Start() {
    std::vector<std::string> words{"jackd", "-n", name_, "--no-realtime", "-d", "dummy", "-r", "48000", "-p", "256"};
    if (playbackPorts_ > 0) {
      words.push_back("-P");
      words.push_back(std::to_string(playbackPorts_));
    }
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    int spawned = posix_spawnp(&pid_, "jackd", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) pid_ = 0;
    return pid_ != 0 && zarin_test::WaitUntil([&] { return Answers(); }, 10.0, 10);
  }

  // Holds the server still (it answers nobody) and lets it go on, as a starved machine would.
  void Pause() { kill(pid_, SIGSTOP); }
  void Resume() { kill(pid_, SIGCONT); }

  // Ends the server as a stop from outside would; killed when it does not end in ten seconds.
  void Stop() {
    if (pid_ == 0) return;
    kill(pid_, SIGTERM);
    int status = 0;
    if (!zarin_test::WaitUntil([&] { return waitpid(pid_, &status, WNOHANG) != 0; }, 10.0, 10)) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
    }
    pid_ = 0;
  }

 private:
  // Asks from a process of its own (jack_lsp, ended after five seconds): a look made with
  // this process's libjack could wait for good on a lock a hung close of ours holds.
  bool Answers() const {
    std::vector<std::string> words{"timeout", "-s", "KILL", "5", "jack_lsp", "-s", name_};
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t probe = 0;
    const int spawned = posix_spawnp(&probe, "timeout", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return false;
    int status = 0;
    while (waitpid(probe, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  std::string name_;
  pid_t pid_ = 0;
  int playbackPorts_ = 0;
};

// True when the programs a PrivateJackServer runs are installed: jackd, and jack_lsp and
// timeout, which it asks whether the server answers with.
inline bool JackServerToolsInstalled() {
  return std::system("{ command -v jackd && command -v jack_lsp && command -v timeout; } >/dev/null 2>&1") == 0;
}

}  // namespace jack_test
