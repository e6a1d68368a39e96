/*
 * Provides two test JACK MIDI clients: MidiCapture records what reaches its input port, and
 * MidiKeyboard queues three-byte messages that its process callback writes to its output port.
 * Each keeps its state in a Shared block that is passed as the callback argument, written on
 * JACK's threads and read by the test thread through atomics with release/acquire pairs. Free
 * helpers find the JACK clients a process owns by matching its socket inodes in /proc against
 * /dev/shm/jack_ paths. A test can then check, cut or keep connections to a program it started.
 * Open must succeed before the other methods reach the server.
 */
#include "tests/shell/program/jack_midi_clients.h"

#include <dirent.h>
#include <jack/midiport.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>

#include "tests/platform/coremidi/jack_test_support.h"

namespace program_test {

namespace {

// Once this many events are captured, later ones are dropped, not wrapped.
constexpr size_t kCaptureCapacity = 4096;
// Size of the send ring; Send drops messages while this many are queued and not yet written out.
constexpr size_t kSendCapacity = 256;
// Beyond this many overruns, StalledBetween can no longer rule any range out.
constexpr size_t kStallCapacity = 4096;

// Makes act and waits (up to the time) until done holds. A server that overran meanwhile (its
// stall count moved) may have lost what act sent, so act is made again then, three times at
// most. True when done held.
bool ActAgainAfterOverrun(const std::function<void()>& act, const std::function<bool()>& done,
                          const std::function<int32_t()>& stalls, double seconds) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    const int32_t before = stalls();
    act();
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done() && std::chrono::steady_clock::now() < end) usleep(20000);
    // Checked again because the wait may have ended on the timeout.
    if (done()) return true;
    // No overrun during the wait means the loss cannot be blamed on the server, so trying again
    // would not help.
    if (stalls() == before) return false;
  }
  return false;
}

// True when a port of client is connected to port.
bool ConnectedTo(jack_client_t* client, jack_port_t* port, const std::string& other) {
  if (!client || !port) return false;
  // The colon keeps a client named "ab" from matching ports of "abc".
  const std::string prefix = other + ":";
  const char** ports = jack_port_get_all_connections(client, port);
  bool found = false;
  for (size_t i = 0; ports && ports[i]; ++i)
    if (std::string(ports[i]).compare(0, prefix.size(), prefix) == 0) found = true;
  // The list is null-terminated, null when there are no connections, and must be freed with
  // jack_free.
  if (ports) jack_free(ports);
  return found;
}

// True when a port of one of the process's clients is connected to port.
bool ConnectedToProcess(jack_client_t* client, jack_port_t* port, pid_t pid) {
  if (!client || !port) return false;
  const std::vector<std::string> sockets = JackClientSockets(pid);
  const char** ports = jack_port_get_all_connections(client, port);
  bool found = false;
  for (size_t i = 0; ports && ports[i]; ++i) {
    std::string name = ports[i];
    // Port names are "client:port", so the text before the first colon is the client name; with no
    // colon, substr takes the whole name.
    if (IsClientSocket(name.substr(0, name.find(':')), sockets)) found = true;
  }
  if (ports) jack_free(ports);
  return found;
}

// A client of the name with one MIDI port, running the callback; false when no JACK server
// runs (or the port could not be made). *client is set before the callback first runs, which
// reads it.
bool OpenMidiClient(const std::string& name, bool output, JackProcessCallback process, void* arg,
                    jack_client_t** client, jack_port_t** port, JackXRunCallback xrun = nullptr,
                    JackPortRegistrationCallback registration = nullptr) {
  *client = jack_client_open(name.c_str(), JackNoStartServer, nullptr);
  // JackNoStartServer makes the open fail instead of launching a server.
  if (!*client) return false;
  *port = jack_port_register(*client, output ? "out" : "in", JACK_DEFAULT_MIDI_TYPE,
                             output ? JackPortIsOutput : JackPortIsInput, 0);
  // Callbacks are set before jack_activate, which starts the process callback.
  jack_set_process_callback(*client, process, arg);
  if (xrun) jack_set_xrun_callback(*client, xrun, arg);
  if (registration) jack_set_port_registration_callback(*client, registration, arg);
  // A failed port registration still leaves an open client, so both failures close it below.
  if (*port && jack_activate(*client) == 0) return true;
  jack_test::CloseClientWithin(*client);
  *client = nullptr;
  return false;
}

// Undoes every connection of port but those with a port of the other client.
void KeepOnlyConnectionsWith(jack_client_t* client, jack_port_t* port, const std::string& other) {
  if (!client || !port) return;
  const std::string prefix = other + ":";
  const char** ports = jack_port_get_all_connections(client, port);
  // jack_disconnect takes the source first, so the argument order depends on which way the port
  // points.
  const bool output = (jack_port_flags(port) & JackPortIsOutput) != 0;
  for (size_t i = 0; ports && ports[i]; ++i) {
    if (std::string(ports[i]).compare(0, prefix.size(), prefix) == 0) continue;
    if (output) jack_disconnect(client, jack_port_name(port), ports[i]);
    else jack_disconnect(client, ports[i], jack_port_name(port));
  }
  if (ports) jack_free(ports);
}

}  // namespace

// Gets the socket inodes the process holds by reading its /proc fd links, then the /dev/shm/jack_
// paths of those inodes listed in /proc/net/unix; empty when the process cannot be read.
std::vector<std::string> JackClientSockets(pid_t pid) {
  std::vector<std::string> inodes;
  std::string fdFolder = "/proc/" + std::to_string(pid) + "/fd";
  if (DIR* fds = opendir(fdFolder.c_str())) {
    while (const dirent* fd = readdir(fds)) {
      char target[64] = {};
      std::string link = fdFolder + "/" + fd->d_name;
      // readlink does not terminate the string; the buffer is zeroed and one byte is kept free.
      ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
      // For "socket:[12345]", n is 14, so the inode is taken from offset 8 with length 14 - 9 = 5,
      // which drops the prefix and the closing bracket; n > 9 requires at least one digit.
      if (n > 9 && std::strncmp(target, "socket:[", 8) == 0) inodes.emplace_back(target + 8, size_t(n - 9));
    }
    closedir(fds);
  }
  std::vector<std::string> paths;
  std::ifstream unix("/proc/net/unix");
  std::string line;
  while (std::getline(unix, line)) {
    std::istringstream fields(line);
    std::string field, inode, path;
    // Skips the first six columns, so the inode and path come next; the header line and unnamed
    // sockets then fail the path test.
    for (int i = 0; i < 6 && fields >> field; ++i) {
    }
    if (fields >> inode >> path && path.rfind("/dev/shm/jack_", 0) == 0 &&
        std::find(inodes.begin(), inodes.end(), inode) != inodes.end())
      paths.push_back(path);
  }
  return paths;
}

// True when a path is exactly "/dev/shm/jack_<client>_" followed only by digits and underscores,
// so client "a" does not match "/dev/shm/jack_a_b_1000_0".
bool IsClientSocket(const std::string& client, const std::vector<std::string>& sockets) {
  const std::string prefix = "/dev/shm/jack_" + client + "_";
  return std::any_of(sockets.begin(), sockets.end(), [&](const std::string& path) {
    return path.rfind(prefix, 0) == 0 && path.find_first_not_of("0123456789_", prefix.size()) == std::string::npos;
  });
}

// Gives each client name once, in the order its sockets were found.
std::vector<std::string> JackClientsOf(pid_t pid) {
  std::vector<std::string> clients;
  const std::string prefix = "/dev/shm/jack_";
  // A program the test started holds the sockets of the test's clients opened before it (it
  // inherited them): those are not the program's.
  std::vector<std::string> sockets = JackClientSockets(pid);
  if (pid != getpid()) {
    const std::vector<std::string> own = JackClientSockets(getpid());
    sockets.erase(std::remove_if(sockets.begin(), sockets.end(),
                                 [&](const std::string& s) { return std::find(own.begin(), own.end(), s) != own.end(); }),
                  sockets.end());
  }
  for (const std::string& path : sockets) {
    // "/dev/shm/jack_<client>_<uid>_<n>": the client's name before the last two fields.
    size_t last = path.rfind('_');
    // For "/dev/shm/jack_my_synth_1000_0", last is the underscore before "0" and uid the one
    // before "1000", so the client is "my_synth".
    size_t uid = last == std::string::npos || last == 0 ? std::string::npos : path.rfind('_', last - 1);
    // Skips paths with fewer than two underscores after the prefix, and paths with an empty client
    // name.
    if (uid == std::string::npos || uid <= prefix.size()) continue;
    std::string client = path.substr(prefix.size(), uid - prefix.size());
    if (std::find(clients.begin(), clients.end(), client) == clients.end()) clients.push_back(client);
  }
  return clients;
}

// Events are written only by Process and are made visible by the release store to count.
struct MidiCapture::Shared {
  jack_client_t* client = nullptr;
  jack_port_t* in = nullptr;
  std::array<CapturedEvent, kCaptureCapacity> events;
  std::atomic<size_t> count{0};
  std::atomic<int32_t> stalls{0};
  // The server's frame time when each of the first kStallCapacity overruns was reported.
  std::array<std::atomic<uint32_t>, kStallCapacity> stallFrames{};
  // Completed process callbacks, counted even when no event arrived.
  std::atomic<uint64_t> cycles{0};
};

MidiCapture::MidiCapture() : s_(std::make_shared<Shared>()) {}

MidiCapture::~MidiCapture() {
  if (s_->client) jack_test::CloseClientWithin(s_->client, s_);
}

bool MidiCapture::Open(const std::string& prefix) {
  // The pid suffix gives test processes running at once different client names.
  name_ = prefix + std::to_string(getpid());
  return OpenMidiClient(name_, false, Process, s_.get(), &s_->client, &s_->in, OnXrun);
}

bool MidiCapture::RenamePort(const std::string& port) {
  return s_->client && jack_port_rename(s_->client, s_->in, port.c_str()) == 0;
}

int MidiCapture::OnXrun(void* arg) {
  Shared& s = *static_cast<Shared*>(arg);
  const uint32_t frame = jack_frame_time(s.client);
  // The frame is stored before the count is raised, so StalledBetween, which reads the count
  // first, reads only filled slots.
  const int32_t at = s.stalls.load();
  if (size_t(at) < kStallCapacity) s.stallFrames[size_t(at)].store(frame);
  s.stalls.store(at + 1);
  return 0;
}

int32_t MidiCapture::Stalls() const { return s_->stalls.load(); }

bool MidiCapture::StalledBetween(uint32_t from, uint32_t to) const {
  const size_t count = std::min(size_t(s_->stalls.load()), kStallCapacity);
  for (size_t i = 0; i < count; ++i)
    if (int32_t(s_->stallFrames[i].load() - from) >= 0 && int32_t(to - s_->stallFrames[i].load()) >= 0) return true;
  // Overruns beyond those kept may have been anywhere.
  return size_t(s_->stalls.load()) > kStallCapacity;
}

int MidiCapture::Process(jack_nframes_t frames, void* arg) {
  Shared& s = *static_cast<Shared*>(arg);
  void* buffer = jack_port_get_buffer(s.in, frames);
  // e.time is an offset within this cycle, so the absolute frame is the cycle start plus that
  // offset.
  jack_nframes_t start = jack_last_frame_time(s.client);
  const jack_time_t now = jack_get_time();
  // At 48000 Hz an offset of 480 frames adds 10000 us to the time of this call.
  const double usecsPerFrame = 1e6 / double(jack_get_sample_rate(s.client));
  for (uint32_t i = 0, n = jack_midi_get_event_count(buffer); i < n; ++i) {
    jack_midi_event_t e;
    size_t at = s.count.load(std::memory_order_relaxed);
    // Once full, the loop goes on but stores nothing, and count stays at capacity.
    if (jack_midi_event_get(&e, buffer, i) != 0 || at >= kCaptureCapacity) continue;
    CapturedEvent& out = s.events[at];
    out.frame = uint64_t(start) + e.time;
    out.usecs = now + uint64_t(double(e.time) * usecsPerFrame);
    out.size = uint8_t(std::min<size_t>(e.size, 3));
    std::memcpy(out.bytes, e.buffer, out.size);
    // bytes keeps at most three bytes; whole is filled only for longer messages, cut to
    // kWholeBytes, and is otherwise empty.
    out.wholeSize = uint8_t(e.size > 3 ? std::min(e.size, CapturedEvent::kWholeBytes) : 0);
    std::memcpy(out.whole, e.buffer, out.wholeSize);
    s.count.store(at + 1, std::memory_order_release);
  }
  s.cycles.fetch_add(1, std::memory_order_release);
  return 0;
}

bool MidiCapture::WaitForCycles(int cycles, double seconds) {
  // Waits for this many more cycles than have run now, polling every 2 ms; false on timeout.
  const uint64_t until = s_->cycles.load(std::memory_order_acquire) + uint64_t(cycles);
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (s_->cycles.load(std::memory_order_acquire) < until) {
    if (std::chrono::steady_clock::now() >= end) return false;
    usleep(2000);
  }
  return true;
}

long MidiCapture::ActUntilHeard(const std::function<void()>& act, const std::function<bool(size_t from)>& heard,
                                double seconds) const {
  size_t from = 0;
  const bool done = ActAgainAfterOverrun(
      [&] {
        // Read again on each attempt, so heard looks only at events after the latest act; the
        // index is returned, or -1 when nothing was heard.
        from = s_->count.load(std::memory_order_acquire);
        act();
      },
      [&] { return heard(from); }, [this] { return Stalls(); }, seconds);
  return done ? long(from) : -1;
}

// Fixed values stand in when no client is open.
uint32_t MidiCapture::SampleRate() const { return s_->client ? jack_get_sample_rate(s_->client) : 48000; }

uint32_t MidiCapture::BufferSize() const { return s_->client ? jack_get_buffer_size(s_->client) : 256; }

bool MidiCapture::FedBy(const std::string& client) const { return ConnectedTo(s_->client, s_->in, client); }

bool MidiCapture::FedByProcess(pid_t pid) const { return ConnectedToProcess(s_->client, s_->in, pid); }

void MidiCapture::KeepOnly(const std::string& client) { KeepOnlyConnectionsWith(s_->client, s_->in, client); }

std::vector<CapturedEvent> MidiCapture::Events() const {
  size_t n = s_->count.load(std::memory_order_acquire);
  // Copies only events whose count store has been seen.
  return std::vector<CapturedEvent>(s_->events.begin(), s_->events.begin() + long(n));
}

struct MidiKeyboard::Shared {
  jack_client_t* client = nullptr;
  jack_port_t* out = nullptr;
  // A ring indexed by written and sent modulo its size; both counters only grow, with Send the
  // only writer of written and Process the only writer of sent.
  std::array<std::array<uint8_t, 3>, kSendCapacity> queue;
  // The start time of the cycle, in microseconds, in which each slot's message went out.
  std::array<jack_time_t, kSendCapacity> sentAt{};
  std::atomic<size_t> written{0}, sent{0};
  std::atomic<int32_t> stalls{0};
  // The clients of the process the keyboard keeps to itself, and the MIDI inputs they
  // registered since (the server's notification thread counts them).
  std::mutex watchLock;
  std::vector<std::string> watched;
  // Guarded by watchLock because OnRegistration runs on the server's notification thread.
  int32_t watchedInputs = 0;
};

MidiKeyboard::MidiKeyboard() : s_(std::make_shared<Shared>()) {}

MidiKeyboard::~MidiKeyboard() {
  if (s_->client) jack_test::CloseClientWithin(s_->client, s_);
}

bool MidiKeyboard::Open(const std::string& prefix) {
  name_ = prefix + std::to_string(getpid());
  return OpenMidiClient(name_, true, Process, s_.get(), &s_->client, &s_->out, OnXrun, OnRegistration);
}

void MidiKeyboard::OnRegistration(jack_port_id_t id, int registered, void* arg) {
  Shared& s = *static_cast<Shared*>(arg);
  // Unregistrations and ports other than MIDI inputs are ignored.
  jack_port_t* port = registered && s.client ? jack_port_by_id(s.client, id) : nullptr;
  if (!port || !(jack_port_flags(port) & JackPortIsInput) || std::strcmp(jack_port_type(port), JACK_DEFAULT_MIDI_TYPE) != 0) return;
  const std::string name = jack_port_name(port);
  std::lock_guard<std::mutex> hold(s.watchLock);
  for (const std::string& client : s.watched)
    if (name.compare(0, client.size() + 1, client + ":") == 0) ++s.watchedInputs;
}

// Disconnects every link into the given clients' MIDI inputs that does not come from this
// keyboard, and returns how many were cut.
int32_t MidiKeyboard::CutOthersFromProcess(const std::vector<std::string>& clients) {
  int32_t cut = 0;
  const std::string own = name_ + ":";
  const char** ins = jack_get_ports(s_->client, nullptr, JACK_DEFAULT_MIDI_TYPE, JackPortIsInput);
  for (size_t i = 0; ins && ins[i]; ++i) {
    const std::string in = ins[i];
    if (std::none_of(clients.begin(), clients.end(), [&](const std::string& c) { return in.compare(0, c.size() + 1, c + ":") == 0; }))
      continue;
    const char** from = jack_port_get_all_connections(s_->client, jack_port_by_name(s_->client, ins[i]));
    for (size_t j = 0; from && from[j]; ++j)
      if (std::string(from[j]).compare(0, own.size(), own) != 0 && jack_disconnect(s_->client, from[j], ins[i]) == 0) ++cut;
    if (from) jack_free(from);
  }
  if (ins) jack_free(ins);
  return cut;
}

bool MidiKeyboard::KeepProcessToItself(pid_t pid) {
  const std::vector<std::string> clients = JackClientsOf(pid);
  {
    std::lock_guard<std::mutex> hold(s_->watchLock);
    // The count is reset before cutting, so inputs registered from here on are seen by
    // KeptProcessToItself.
    s_->watched = clients;
    s_->watchedInputs = 0;
  }
  const bool cut = CutOthersFromProcess(clients) > 0;
  // What they may have left held is let go: every key (the thru plays them on the track's
  // channel), and all notes off on every channel.
  for (int key = 0; key < 128; ++key) Send(0x80, uint8_t(key), 0);
  for (uint8_t channel = 0; channel < 16; ++channel) Send(uint8_t(0xB0 | channel), 123, 0);
  return cut;
}

bool MidiKeyboard::KeptProcessToItself(pid_t pid) {
  int32_t registered = 0;
  {
    std::lock_guard<std::mutex> hold(s_->watchLock);
    registered = s_->watchedInputs;
  }
  // Holds only when nothing had to be cut just now and no watched client registered a MIDI input;
  // calling it also cuts any such link.
  return CutOthersFromProcess(JackClientsOf(pid)) == 0 && registered == 0;
}

int MidiKeyboard::OnXrun(void* arg) {
  static_cast<Shared*>(arg)->stalls.fetch_add(1);
  return 0;
}

int32_t MidiKeyboard::Stalls() const { return s_->stalls.load(); }

std::vector<double> MidiKeyboard::SentAt() const {
  // After more than kSendCapacity sends, the slots hold the latest times in ring order; values are
  // converted to seconds.
  size_t sent = std::min(s_->sent.load(std::memory_order_acquire), kSendCapacity);
  std::vector<double> at;
  for (size_t i = 0; i < sent; ++i) at.push_back(double(s_->sentAt[i]) / 1e6);
  return at;
}

int MidiKeyboard::Process(jack_nframes_t frames, void* arg) {
  Shared& s = *static_cast<Shared*>(arg);
  void* buffer = jack_port_get_buffer(s.out, frames);
  // The output buffer must be cleared every cycle, or earlier events would stay in it.
  jack_midi_clear_buffer(buffer);
  size_t sent = s.sent.load(std::memory_order_relaxed);
  size_t written = s.written.load(std::memory_order_acquire);
  // Every message of a cycle is written at offset 0 and stamped with the cycle's start; the time
  // is looked up only when something is queued.
  const jack_time_t cycle = sent < written ? jack_frames_to_time(s.client, jack_last_frame_time(s.client)) : 0;
  for (; sent < written; ++sent) {
    jack_midi_event_write(buffer, 0, s.queue[sent % kSendCapacity].data(), 3);
    s.sentAt[sent % kSendCapacity] = cycle;
  }
  // The release store frees the slots for Send.
  s.sent.store(sent, std::memory_order_release);
  return 0;
}

bool MidiKeyboard::Feeds(const std::string& client) const { return ConnectedTo(s_->client, s_->out, client); }

bool MidiKeyboard::FeedsProcess(pid_t pid) const { return ConnectedToProcess(s_->client, s_->out, pid); }

void MidiKeyboard::KeepOnly(const std::string& client) { KeepOnlyConnectionsWith(s_->client, s_->out, client); }

void MidiKeyboard::Send(uint8_t status, uint8_t data1, uint8_t data2) {
  size_t at = s_->written.load(std::memory_order_relaxed);
  // at minus sent is the number queued; the message is dropped when the ring is full.
  if (at - s_->sent.load(std::memory_order_acquire) >= kSendCapacity) return;
  s_->queue[at % kSendCapacity] = {status, data1, data2};
  s_->written.store(at + 1, std::memory_order_release);
}

bool MidiKeyboard::SendUntil(uint8_t status, uint8_t data1, uint8_t data2, const std::function<bool()>& done,
                             double seconds) {
  // Sends again only after an overrun; otherwise one send and a wait.
  return ActAgainAfterOverrun([&] { Send(status, data1, data2); }, done, [this] { return Stalls(); }, seconds);
}

}  // namespace program_test
