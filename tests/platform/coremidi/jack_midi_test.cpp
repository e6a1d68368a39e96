// JACK MIDI through the server the test command starts (jackd on its dummy backend): a client
// made here with plain libjack captures what the layer sends and plays into the layer.
// Skipped when no JACK server runs.
#include <gtest/gtest.h>
#include <jack/jack.h>
#include <fcntl.h>
#include <jack/midiport.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

#include "platform/coremidi/core_midi.h"
#include "platform/coremidi/midi_drivers.h"
#include "platform/jack/jack_client_lifetime.h"
#include "platform/system/host_time.h"
#include "tests/platform/coremidi/jack_test_support.h"
#include "tests/platform/coremidi/midi_test_support.h"
#include "tests/test_support.h"

namespace {

using midi_test::PacketList;
using midi_test::ReceivedPacket;
using midi_test::Recorder;

struct CapturedEvent {
  jack_nframes_t frame;
  jack_nframes_t expected;  // the frame of its note's stamp, by JACK's clock in the cycle it came in
  Byte bytes[3];
  size_t size;
};

// A JACK client with a MIDI input (records events with their frame) or a MIDI output (plays a
// note-on when asked, remembering its frame). Two clients, not one with both ports: the layer
// connects to both ports, and a loop through one client would delay one direction by a
// period.
struct CaptureClient : std::enable_shared_from_this<CaptureClient> {
  jack_client_t* client = nullptr;
  jack_client_t* self = nullptr;  // for the process callback, which may run until the close ends
  jack_nframes_t sampleRate = 48000;
  jack_port_t* in = nullptr;
  jack_port_t* out = nullptr;
  std::string name;
  CapturedEvent events[64];
  std::atomic<int> count{0};
  // Host time stamps by note number of the notes sent to the input, and host minus JACK time.
  std::atomic<MIDITimeStamp> stampOfNote[128] = {};
  std::atomic<int64_t> clockOffset{0};
  std::atomic<bool> playRequested{false};
  std::atomic<Byte> playNote{64};
  std::atomic<bool> played{false};
  jack_time_t playedTime = 0;  // JACK time of the played note's frame, taken in its cycle
  // Cycles that began well after they should have, and cycles the server reports as overrun
  // (an overloaded machine, or a non-real-time server falling behind): frame times are not to
  // be trusted across them, and events may be lost in them.
  std::atomic<int> stalls{0};
  uint64_t lastCycle = 0;
  // The first frame of the last cycle run: the server's time as this client has seen it.
  std::atomic<jack_nframes_t> lastFrame{0};
  // Numbered system-exclusive messages (F0 7D hi lo ...): how many came, the last number, and
  // whether one came after a higher one.
  std::atomic<int> numbered{0};
  std::atomic<int> lastNumber{-1};
  std::atomic<bool> numberOutOfOrder{false};
  jack_test::ClockWander wander;
  JackCycleGate gate;  // only for the thread that reports the server gone

  static int Process(jack_nframes_t frames, void* arg) {
    auto* c = static_cast<CaptureClient*>(arg);
    jack_nframes_t start = jack_last_frame_time(c->self);
    uint64_t now = HostTimeNanos();
    uint64_t period = uint64_t(frames) * 1000000000 / c->sampleRate;
    if (c->lastCycle != 0 && now - c->lastCycle > 3 * period) c->stalls.fetch_add(1);
    c->lastCycle = now;
    c->lastFrame.store(start);
    c->wander.Follow(c->self, start, c->sampleRate);
    void* inBuffer = c->in != nullptr ? jack_port_get_buffer(c->in, frames) : nullptr;
    for (uint32_t i = 0; inBuffer != nullptr && i < jack_midi_get_event_count(inBuffer); ++i) {
      jack_midi_event_t ev;
      int n = c->count.load();
      if (jack_midi_event_get(&ev, inBuffer, i) != 0) continue;
      if (ev.size >= 4 && ev.buffer[0] == 0xF0 && ev.buffer[1] == 0x7D) {
        const int number = ev.buffer[2] << 7 | ev.buffer[3];
        if (number <= c->lastNumber.load()) c->numberOutOfOrder.store(true);
        c->lastNumber.store(number);
        c->numbered.fetch_add(1);
        continue;
      }
      if (n >= 64) continue;
      c->events[n].frame = start + ev.time;
      c->events[n].size = std::min<size_t>(ev.size, 3);
      std::copy(ev.buffer, ev.buffer + c->events[n].size, c->events[n].bytes);
      MIDITimeStamp stamp = ev.size >= 2 ? c->stampOfNote[ev.buffer[1] & 127].load() : 0;
      c->events[n].expected = jack_time_to_frames(c->self, jack_time_t((int64_t(stamp) - c->clockOffset.load()) / 1000));
      c->count.store(n + 1);
    }
    if (c->out == nullptr) return 0;
    void* outBuffer = jack_port_get_buffer(c->out, frames);
    jack_midi_clear_buffer(outBuffer);
    if (c->playRequested.exchange(false)) {
      const Byte noteOn[3] = {0x91, c->playNote.load(), 99};
      jack_midi_event_write(outBuffer, 17, noteOn, 3);
      c->playedTime = jack_frames_to_time(c->self, start + 17);
      c->played.store(true);
    }
    return 0;
  }

  static int OnXrun(void* arg) {
    static_cast<CaptureClient*>(arg)->stalls.fetch_add(1);
    return 0;
  }

  // The index of the first captured event from index from with these bytes, or -1.
  int Find(int from, const std::vector<Byte>& bytes) const {
    for (int i = from; i < count.load(); ++i)
      if (std::vector<Byte>(events[i].bytes, events[i].bytes + events[i].size) == bytes) return i;
    return -1;
  }

  bool Open(const char* prefix, bool input) {
    name = prefix + std::to_string(getpid());
    client = jack_client_open(name.c_str(), JackNoStartServer, nullptr);
    if (client == nullptr) return false;
    self = client;
    sampleRate = jack_get_sample_rate(client);
    jack_port_t*& port = input ? in : out;
    port = jack_port_register(client, input ? "in" : "out", JACK_DEFAULT_MIDI_TYPE,
                              input ? JackPortIsInput : JackPortIsOutput, 0);
    jack_set_process_callback(client, Process, this);
    jack_set_xrun_callback(client, OnXrun, this);
    gate.owner.store(client);
    jack_on_shutdown(client, [](void* arg) {
      CaptureClient* c = static_cast<CaptureClient*>(arg);
      NoteJackShutdownThread(c->gate, c->self);
    }, this);
    return port != nullptr && jack_activate(client) == 0;
  }

  // The closing thread keeps this alive until the close ends (the callbacks use it).
  void Close() {
    AwaitJackShutdownThreadGone(gate, "capture");
    jack_test::CloseClientWithin(client, shared_from_this());
    client = nullptr;
  }

  // Host time minus JACK time in nanoseconds, the way the layer measures it.
  static int64_t ClockOffset() { return jack_test::HostMinusJackNanos(); }
};

// The shared wait for three seconds, delivering the MIDI layer's notifications meanwhile.
template <typename Predicate>
bool WaitUntil(Predicate done) {
  return midi_test::WaitDeliveringNotifications(done, 3.0);
}

// Waits until the client has run cycles spanning this many milliseconds of the server's
// frames from now (a server held up takes longer; a loaded test thread does not shorten
// it); false when they did not run within the wait's bound.
bool WaitForServerTime(const CaptureClient& client, int64_t millis) {
  const jack_nframes_t from = client.lastFrame.load();
  const jack_nframes_t span = jack_nframes_t(millis * int64_t(client.sampleRate) / 1000);
  return WaitUntil([&] { return jack_nframes_t(client.lastFrame.load() - from) >= span; });
}

void NoteAdded(const MIDINotification* message, void* refCon) {
  if (message->messageID == kMIDIMsgObjectAdded) static_cast<std::atomic<int>*>(refCon)->fetch_add(1);
}

class JackMidi : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(MIDIClientCreate(CFSTR("Tests"), NoteAdded, &added_, &client_), noErr);
    if (!capture_->Open("midicap-", true)) GTEST_SKIP() << "no JACK server runs (tools/services start starts one)";
    ASSERT_TRUE(player_->Open("midiplay-", false));
    ASSERT_EQ(MIDIOutputPortCreate(client_, CFSTR("Out"), &out_), noErr);
    ASSERT_EQ(MIDIInputPortCreate(client_, CFSTR("In"), Recorder::Proc, &recorder_, &in_), noErr);
    // The layer learns of the new clients from JACK and reports them.
    ASSERT_TRUE(WaitUntil([&] {
      return midi_test::FindDestination(capture_->name + " in") != 0 && midi_test::FindSource(player_->name + " out") != 0;
    }));
    MIDIDeliverPendingNotifications();
    EXPECT_GE(added_.load(), 6);  // two devices, two entities, two endpoints
    dest_ = midi_test::FindDestination(capture_->name + " in");
    source_ = midi_test::FindSource(player_->name + " out");
    // Connected to our layer's ports, and to no other program's layer.
    const std::string toCapture = layerName_ + ":to " + capture_->name + "/in";
    const std::string fromPlayer = layerName_ + ":from " + player_->name + "/out";
    ASSERT_TRUE(WaitUntil([&] {
      return jack_port_connected_to(capture_->in, toCapture.c_str()) && jack_port_connected_to(player_->out, fromPlayer.c_str());
    }));
    Isolate();
  }
  // Programs that started since connect to our clients too; cut them off again.
  void Isolate() { jack_test::IsolateClients(capture_->client, {layerName_, capture_->name, player_->name}); }
  void TearDown() override { ShutDownMidiServices(); }
  ~JackMidi() override {
    capture_->Close();
    player_->Close();
  }

  zarin_test::ScopedEnv drivers_{"ZARIN_MIDI_DRIVERS", "jack"};
  const std::string layerName_ = "Zarin-test-" + std::to_string(getpid());
  zarin_test::ScopedEnv clientName_{"ZARIN_JACK_CLIENT_NAME", layerName_};
  std::atomic<int> added_{0};
  Recorder recorder_;
  std::shared_ptr<CaptureClient> capture_ = std::make_shared<CaptureClient>();
  std::shared_ptr<CaptureClient> player_ = std::make_shared<CaptureClient>();
  MIDIClientRef client_ = 0;
  MIDIPortRef out_ = 0, in_ = 0;
  MIDIEndpointRef dest_ = 0, source_ = 0;
};

// Timing is checked on an attempt during which the server ran on time; on an attempt with an
// overrun (an overloaded machine) events may be late or lost, and another attempt is made. The tolerance is one period (when JACK runs the clients of a cycle
// in another order, an event is taken a period later), and a little for the jitter of JACK's
// clock.
constexpr int kAttempts = 10;
constexpr double kTolerancePeriods = 1.05;

// After an overrun the layer keeps its frame line (messages wait the time the server lost)
// while output goes on; a pause this long makes it lay a new one on the server's timing.
// The server's clock swings for a second or two after an overrun: the pause also waits (at
// most five seconds) until the capture's cycles have run on time for half a second.
void PauseOutput(const CaptureClient& capture) {
  WaitForServerTime(capture, 300);
  for (int i = 0; i < 500 && !capture.wander.OnTimeFor(500000); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

// A message reaches its frame only when it is queued before the cycle holding that frame
// begins: a period before its stamp, and earlier by as much as a cycle may run before its
// stated start without the test counting it. The test's thread can be held up between
// reading the clock and the send's return (a loaded machine): the message is then rightly
// late. sentNanos is the host time after the send.
bool SentInTime(int attempt, uint64_t sentNanos, uint64_t stamp, jack_client_t* client) {
  const uint64_t period = uint64_t(jack_get_buffer_size(client)) * 1000000000 / jack_get_sample_rate(client);
  const uint64_t early = uint64_t(jack_test::ClockWander::kEarlyDisturbedMicros * 1000);
  if (sentNanos + period + early <= stamp) return true;
  std::printf("attempt %d: the send ended only %.1f ms before its stamp\n", attempt + 1,
              (double(stamp) - double(sentNanos)) / 1e6);
  return false;
}

// Whether a cycle since the attempt's mark ran so far before the start time the server gave
// it that messages stamped ahead could miss their frames.
bool RanBeforeItsTime(int attempt, const CaptureClient& capture) {
  const double early = capture.wander.EarlyMicros();
  if (early <= jack_test::ClockWander::kEarlyDisturbedMicros) return false;
  std::printf("attempt %d: a cycle ran %.1f ms before its start (the server's clock swings after an overrun)\n",
              attempt + 1, early / 1000);
  return true;
}

TEST_F(JackMidi, FutureStampedNotesArriveAtTheirFrames) {
  const double tolerance = kTolerancePeriods * jack_get_buffer_size(capture_->client);
  capture_->clockOffset.store(CaptureClient::ClockOffset());
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    Isolate();
    const int first = capture_->count.load();
    const int stalls = capture_->stalls.load();
    capture_->wander.Mark();
    const Byte on = Byte(60 + 2 * attempt), off = Byte(on + 1);
    const std::vector<Byte> bytes[2] = {{0x90, on, 100}, {0x80, off, 0}};
    const uint64_t now = HostTimeNanos();
    capture_->stampOfNote[on].store(now + 20000000);
    capture_->stampOfNote[off].store(now + 35000000);
    PacketList list({{now + 20000000, bytes[0]}, {now + 35000000, bytes[1]}});
    ASSERT_EQ(MIDISend(out_, dest_, list.get()), noErr);
    const bool inTime = SentInTime(attempt, HostTimeNanos(), now + 20000000, capture_->client);
    bool arrived = WaitUntil([&] { return capture_->Find(first, bytes[1]) >= 0; });
    if (!inTime || RanBeforeItsTime(attempt, *capture_)) {
      PauseOutput(*capture_);
      continue;
    }
    if (capture_->stalls.load() != stalls) {  // overrun: events may be late or lost
      std::printf("attempt %d: the server overran (arrived %d)\n", attempt + 1, int(arrived));
      PauseOutput(*capture_);
      continue;
    }

    ASSERT_TRUE(arrived);
    const int at[2] = {capture_->Find(first, bytes[0]), capture_->Find(first, bytes[1])};
    ASSERT_GE(at[0], 0) << "the note-on is missing";
    EXPECT_LT(at[0], at[1]) << "the notes came out of order";
    // A server that ran late: its frames are off the host clock the stamps are on.
    if (capture_->wander.Micros() > jack_test::ClockWander::kDisturbedMicros) {
      PauseOutput(*capture_);
      continue;
    }
    for (int i = 0; i < 2; ++i) {
      const CapturedEvent& ev = capture_->events[at[i]];
      int64_t error = int32_t(ev.frame - ev.expected);
      EXPECT_LE(std::abs(double(error)), tolerance) << "event " << i << " is " << error << " frames off";
    }
    return;
  }
  GTEST_SKIP() << "the JACK server overran or the send was held up in every attempt (machine overloaded)";
}

TEST_F(JackMidi, MessagesSentAfterTheirTimeGoOutAtOnceAndAreCountedLate) {
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    Isolate();
    const uint64_t late = JackMidiLateCount();
    const int stalls = capture_->stalls.load();
    const int first = capture_->count.load();
    capture_->wander.Mark();
    const uint64_t now = HostTimeNanos();
    const std::vector<Byte> past = {0x92, Byte(20 + 2 * attempt), 1}, ahead = {0x92, Byte(21 + 2 * attempt), 1};
    // Due 10 s ago (further back than a server recovering from a stall lags behind the host
    // clock, so no cycle of it can still hold that time), then 30 ms ahead (beyond the
    // output's lead: on time).
    capture_->clockOffset.store(CaptureClient::ClockOffset());
    capture_->stampOfNote[ahead[1]].store(now + 30000000);
    PacketList list({{now - 10000000000ull, past}, {now + 30000000, ahead}});
    ASSERT_EQ(MIDISend(out_, dest_, list.get()), noErr);
    const bool inTime = SentInTime(attempt, HostTimeNanos(), now + 30000000, capture_->client);
    bool arrived = WaitUntil([&] { return capture_->Find(first, ahead) >= 0; });
    if (!inTime || RanBeforeItsTime(attempt, *capture_)) {
      PauseOutput(*capture_);
      continue;
    }
    // An overrun may lose messages, and a server or a layer held up for 30 ms makes both
    // late: the second then comes more than a period after its frame (the server's report
    // of the overrun may come later still).
    const int aheadAt = arrived ? capture_->Find(first, ahead) : -1;
    const bool aheadLate = aheadAt >= 0 && int32_t(capture_->events[aheadAt].frame - capture_->events[aheadAt].expected) >
                                               int32_t(jack_get_buffer_size(capture_->client));
    if (capture_->stalls.load() != stalls || aheadLate) {
      std::printf("attempt %d: the server overran (arrived %d)\n", attempt + 1, int(arrived));
      PauseOutput(*capture_);
      continue;
    }

    ASSERT_TRUE(arrived) << capture_->count.load() - first << " messages came, " << JackMidiDropCount() << " dropped, "
                         << JackMidiLateCount() - late << " late";
    const int at = capture_->Find(first, past);
    ASSERT_GE(at, 0) << "the late message was dropped";
    EXPECT_LT(at, capture_->Find(first, ahead));
    EXPECT_EQ(JackMidiLateCount() - late, 1u);
    return;
  }
  GTEST_SKIP() << "the JACK server overran or the send was held up in every attempt (machine overloaded)";
}

TEST_F(JackMidi, InputIsStampedWithTheHostTimeOfItsFrame) {
  int connection = 0;
  ASSERT_EQ(MIDIPortConnectSource(in_, source_, &connection), noErr);
  const double tolerance =
      kTolerancePeriods * jack_get_buffer_size(player_->client) * 1e9 / jack_get_sample_rate(player_->client);
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    Isolate();
    const int stalls = player_->stalls.load();
    const Byte note = Byte(64 + attempt);
    const std::vector<Byte> want = {0x91, note, 99};
    player_->playNote.store(note);
    player_->played.store(false);
    player_->playRequested.store(true);
    auto find = [&] {
      for (const ReceivedPacket& p : recorder_.Packets())
        if (p.bytes == want) return p;
      return ReceivedPacket{};
    };
    bool arrived = WaitUntil([&] { return !find().bytes.empty(); });
    if (player_->stalls.load() != stalls) {  // overrun: the note may be late or lost
      std::printf("attempt %d: the server overran (arrived %d)\n", attempt + 1, int(arrived));
      PauseOutput(*capture_);
      continue;
    }

    ASSERT_TRUE(arrived);
    ASSERT_TRUE(player_->played.load());
    ReceivedPacket got = find();
    EXPECT_EQ(got.connRefCon, &connection);
    const int64_t expected = int64_t(player_->playedTime) * 1000 + CaptureClient::ClockOffset();
    EXPECT_LE(std::abs(double(int64_t(got.stamp) - expected)), tolerance)
        << "stamp " << got.stamp << ", frame time " << expected;
    return;
  }
  GTEST_SKIP() << "the JACK server overran in every attempt (machine overloaded)";
}

// The layer takes part in the server's cycles only while it has ports. When the last other
// MIDI client goes, its ports go and it leaves the cycle; clients that come later are served
// again both ways: a note sent reaches the new input, a note played reaches the layer.
TEST_F(JackMidi, ClientsThatComeAfterTheLastOneWentAreServedBothWays) {
  const std::string oldCapture = capture_->name, oldPlayer = player_->name;
  capture_->Close();
  player_->Close();
  ASSERT_TRUE(WaitUntil([&] {
    return midi_test::FindDestination(oldCapture + " in") == 0 && midi_test::FindSource(oldPlayer + " out") == 0;
  }));
  capture_ = std::make_shared<CaptureClient>();
  player_ = std::make_shared<CaptureClient>();
  ASSERT_TRUE(capture_->Open("midicap2-", true));
  ASSERT_TRUE(player_->Open("midiplay2-", false));
  MIDIEndpointRef dest = 0, source = 0;
  ASSERT_TRUE(WaitUntil([&] {
    dest = midi_test::FindDestination(capture_->name + " in");
    source = midi_test::FindSource(player_->name + " out");
    return dest != 0 && source != 0;
  }));
  const std::string toCapture = layerName_ + ":to " + capture_->name + "/in";
  ASSERT_TRUE(WaitUntil([&] { return jack_port_connected_to(capture_->in, toCapture.c_str()) != 0; }));
  ASSERT_EQ(MIDIPortConnectSource(in_, source, nullptr), noErr);
  Isolate();
  // The server may lose a cycle's events on an overloaded machine: a note goes again until
  // one comes (bounded).
  const std::vector<Byte> sent = {0x90, 61, 80}, played = {0x91, 62, 99};
  auto cameToLayer = [&] {
    for (const ReceivedPacket& p : recorder_.Packets())
      if (p.bytes == played) return true;
    return false;
  };
  bool out = false, in = false;
  for (int attempt = 0; attempt < 5 && !(out && in); ++attempt) {
    if (!out) {
      PacketList list({{0, sent}});
      ASSERT_EQ(MIDISend(out_, dest, list.get()), noErr);
    }
    if (!in) {
      player_->playNote.store(62);
      player_->playRequested.store(true);
    }
    out = out || WaitUntil([&] { return capture_->Find(0, sent) >= 0; });
    in = in || WaitUntil(cameToLayer);
  }
  EXPECT_TRUE(out) << "the note sent never reached the new client";
  EXPECT_TRUE(in) << "the note played never reached the layer";
}

// Numbered system-exclusive messages of 200 bytes, each sent on its own, due at once.
void SendNumbered(MIDIPortRef out, MIDIEndpointRef dest, int from, int count) {
  for (int k = from; k < from + count; ++k) {
    std::vector<Byte> bytes(200, Byte(k % 128));
    bytes[0] = 0xF0;
    bytes[1] = 0x7D;
    bytes[2] = Byte(k >> 7 & 127);
    bytes[3] = Byte(k & 127);
    bytes.back() = 0xF7;
    PacketList list({{0, bytes}});
    MIDISend(out, dest, list.get());
  }
}

// 1200 messages of 200 bytes sent at once hold several times what one cycle's port buffer
// takes: the cycles after write the rest, in order, and none is lost or counted lost. What the
// layer wrote is counted by the layer itself; what arrived is judged only over a run without
// an overrun (a server that overruns may lose what was written).
TEST_F(JackMidi, MoreThanAPortBufferHoldsGoesOutOverTheNextCyclesInOrder) {
  constexpr uint64_t kMessages = 1200;
  Isolate();
  const int stalls = capture_->stalls.load();
  const uint64_t written = JackMidiWrittenCount(), dropped = JackMidiDropCount(), lost = MidiOutputLostCount();
  SendNumbered(out_, dest_, 0, int(kMessages));
  EXPECT_TRUE(WaitUntil([&] { return JackMidiWrittenCount() - written >= kMessages; }))
      << JackMidiWrittenCount() - written << " of " << kMessages << " written";
  EXPECT_EQ(JackMidiDropCount() - dropped, 0u);
  EXPECT_EQ(MidiOutputLostCount() - lost, 0u);
  const bool arrived = WaitUntil([&] { return uint64_t(capture_->numbered.load()) >= kMessages; });
  if (capture_->stalls.load() != stalls) return (void)std::printf("the server overran: what arrived is not judged\n");
  EXPECT_TRUE(arrived) << capture_->numbered.load() << " of " << kMessages << " came";
  EXPECT_FALSE(capture_->numberOutOfOrder.load());
}

// A client of the test's own that holds the server up: each cycle it is asked to stall takes
// three periods, which the server reports as an overrun (its clients' next cycles come late,
// or are skipped).
struct StallClient : std::enable_shared_from_this<StallClient> {
  jack_client_t* client = nullptr;
  useconds_t stallMicros = 0;
  std::atomic<int> toStall{0};
  static int Process(jack_nframes_t, void* arg) {
    auto* s = static_cast<StallClient*>(arg);
    if (s->toStall.load() > 0) {
      s->toStall.fetch_sub(1);
      usleep(s->stallMicros);
    }
    return 0;
  }
  bool Open() {
    client = jack_client_open(("midistall-" + std::to_string(getpid())).c_str(), JackNoStartServer, nullptr);
    if (client == nullptr) return false;
    stallMicros = useconds_t(3ull * jack_get_buffer_size(client) * 1000000 / jack_get_sample_rate(client));
    jack_set_process_callback(client, Process, this);
    return jack_activate(client) == 0;
  }
  void Close() {
    jack_test::CloseClientWithin(client, shared_from_this());
    client = nullptr;
  }
};

// Messages stamped over a second in which the server overruns again and again are each written
// once: a late cycle of the layer writes what fell due while it waited, and no later cycle
// writes it again (the layer counts what it writes); the capture hears none twice.
TEST_F(JackMidi, MessagesStampedAcrossOverrunsAreWrittenOnce) {
  constexpr int kMessages = 250;
  auto stall = std::make_shared<StallClient>();
  ASSERT_TRUE(stall->Open());
  Isolate();
  const int stalls = capture_->stalls.load();
  const uint64_t written = JackMidiWrittenCount();
  const MIDITimeStamp start = HostTimeNanos() + 50000000;
  for (int k = 0; k < kMessages; ++k) {
    const std::vector<Byte> bytes = {0xF0, 0x7D, Byte(k >> 7 & 127), Byte(k & 127), 0xF7};
    PacketList list({{start + MIDITimeStamp(k) * 4000000, bytes}});  // 4 ms apart
    MIDISend(out_, dest_, list.get());
  }
  // A stall every 100 ms of the server's time until the last has fallen due, each run by the
  // stall client before the next is asked for.
  const MIDITimeStamp lastDue = start + MIDITimeStamp(kMessages - 1) * 4000000;
  int asked = 0;
  while (HostTimeNanos() < lastDue + 50000000) {
    stall->toStall.store(2);
    ++asked;
    const bool ran = WaitUntil([&] { return stall->toStall.load() == 0; }) && WaitForServerTime(*capture_, 100);
    EXPECT_TRUE(ran) << "the server or the stall client does not run";
    if (!ran) break;
  }
  EXPECT_TRUE(WaitUntil([&] { return JackMidiWrittenCount() - written >= uint64_t(kMessages); }));
  WaitUntil([&] { return capture_->numbered.load() >= kMessages; });
  // A message written again would come within the server's next 200 ms.
  EXPECT_TRUE(WaitForServerTime(*capture_, 200)) << "the server does not run";
  stall->Close();
  const int overruns = capture_->stalls.load() - stalls;
  std::printf("the server overran %d times (%d stalls of two cycles asked for); %d of %d messages came\n", overruns, asked,
              capture_->numbered.load(), kMessages);
  EXPECT_EQ(JackMidiWrittenCount() - written, uint64_t(kMessages)) << "a message was written twice";
  EXPECT_LE(capture_->numbered.load(), kMessages);
  EXPECT_FALSE(capture_->numberOutOfOrder.load()) << "a message came twice, or out of order";
  if (overruns == 0) std::printf("the server did not overrun: only the plain path was shown\n");
}

// A quit's last messages (a control surface's farewell, the ends of the notes sounding) are
// sent just before the layer shuts down: the close waits for them to be written, those due
// at once and one stamped a little ahead, rather than taking them away unsent.
TEST_F(JackMidi, MessagesSentJustBeforeTheShutDownAreWrittenBeforeTheClientCloses) {
  Isolate();
  const int first = capture_->count.load();
  const int stalls = capture_->stalls.load();
  const std::vector<Byte> now = {0x91, 50, 90}, ahead = {0x81, 50, 0}, farewell = {0xB1, 7, 0};
  const uint64_t host = HostTimeNanos();
  PacketList list({{0, now}, {host + 60000000, ahead}, {0, farewell}});
  ASSERT_EQ(MIDISend(out_, dest_, list.get()), noErr);
  ShutDownMidiServices();
  const bool arrived = WaitUntil([&] {
    return capture_->Find(first, now) >= 0 && capture_->Find(first, ahead) >= 0 && capture_->Find(first, farewell) >= 0;
  });
  if (!arrived && capture_->stalls.load() != stalls) GTEST_SKIP() << "the server overran: a message may have been lost";
  EXPECT_TRUE(arrived) << "note-on " << capture_->Find(first, now) << ", note-off " << capture_->Find(first, ahead)
                       << ", controller " << capture_->Find(first, farewell);
}

// The queue cut to 8 messages (a fault put in): a burst loses messages at the send, and only
// there. Each is counted, what came is what was not counted, in order, and the layer says
// so once on standard error, with the count, however many are lost later.
class JackMidiWithATinyQueue : public JackMidi {
 protected:
  zarin_test::ScopedEnv tiny_{"ZARIN_JACK_MIDI_QUEUE", "8"};
};

// Standard error into a file for the object's lifetime.
class StderrToFile {
 public:
  explicit StderrToFile(const std::string& path) : path_(path) {
    std::fflush(stderr);
    saved_ = dup(STDERR_FILENO);
    const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    EXPECT_GE(file, 0);
    dup2(file, STDERR_FILENO);
    close(file);
  }
  ~StderrToFile() {
    std::fflush(stderr);
    dup2(saved_, STDERR_FILENO);
    close(saved_);
  }
  std::string Text() const {
    std::fflush(stderr);
    return zarin_test::ReadWholeFile(path_);
  }

 private:
  std::string path_;
  int saved_ = -1;
};

size_t Occurrences(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST_F(JackMidiWithATinyQueue, MessagesLostToAFullQueueAreCountedAndSaidOnce) {
  constexpr uint64_t kMessages = 300;
  zarin_test::TempFolder folder;
  StderrToFile errors(folder.File("stderr.txt"));
  const std::string said = "MIDI output fell behind";
  Isolate();
  const int stalls = capture_->stalls.load();
  const uint64_t written = JackMidiWrittenCount(), dropped = JackMidiDropCount(), lost = MidiOutputLostCount();
  auto accountedFor = [&](uint64_t sent) {
    return WaitUntil([&] { return JackMidiWrittenCount() - written + MidiOutputLostCount() - lost >= sent; });
  };
  SendNumbered(out_, dest_, 0, int(kMessages));
  EXPECT_TRUE(accountedFor(kMessages));
  EXPECT_GT(MidiOutputLostCount() - lost, 0u);
  EXPECT_TRUE(WaitUntil([&] { return Occurrences(errors.Text(), said) > 0; })) << errors.Text();
  SendNumbered(out_, dest_, int(kMessages), int(kMessages));  // lost again: not said again
  EXPECT_TRUE(accountedFor(2 * kMessages));
  const uint64_t lostNow = MidiOutputLostCount() - lost;
  EXPECT_EQ(JackMidiWrittenCount() - written + lostNow, 2 * kMessages);
  EXPECT_EQ(JackMidiDropCount() - dropped, lostNow);
  const std::string text = errors.Text();
  EXPECT_EQ(Occurrences(text, said), 1u) << text;
  EXPECT_NE(text.find(" could not be sent"), std::string::npos) << text;
  // What the layer wrote arrives, in order, unless the server overran meanwhile.
  const bool arrived = WaitUntil([&] { return uint64_t(capture_->numbered.load()) + lostNow >= 2 * kMessages; });
  if (capture_->stalls.load() != stalls) return (void)std::printf("the server overran: what arrived is not judged\n");
  EXPECT_TRUE(arrived) << capture_->numbered.load() << " came, " << lostNow << " lost, of " << 2 * kMessages;
  EXPECT_FALSE(capture_->numberOutOfOrder.load());
}

TEST_F(JackMidi, EndpointIDsAreTheSameAfterARestart) {
  SInt32 destID = 0, sourceID = 0;
  ASSERT_EQ(MIDIObjectGetIntegerProperty(dest_, kMIDIPropertyUniqueID, &destID), noErr);
  ASSERT_EQ(MIDIObjectGetIntegerProperty(source_, kMIDIPropertyUniqueID, &sourceID), noErr);
  EXPECT_EQ(midi_test::StringProperty(dest_, kMIDIPropertyName), "in");
  MIDIEntityRef entity = 0;
  MIDIDeviceRef device = 0;
  ASSERT_EQ(MIDIEndpointGetEntity(dest_, &entity), noErr);
  ASSERT_EQ(MIDIEntityGetDevice(entity, &device), noErr);
  EXPECT_EQ(midi_test::StringProperty(device, kMIDIPropertyName), capture_->name);

  ShutDownMidiServices();
  MIDIEndpointRef dest = midi_test::FindDestination(capture_->name + " in");
  MIDIEndpointRef source = midi_test::FindSource(player_->name + " out");
  ASSERT_NE(dest, 0u);
  SInt32 again = 0;
  ASSERT_EQ(MIDIObjectGetIntegerProperty(dest, kMIDIPropertyUniqueID, &again), noErr);
  EXPECT_EQ(again, destID);
  ASSERT_EQ(MIDIObjectGetIntegerProperty(source, kMIDIPropertyUniqueID, &again), noErr);
  EXPECT_EQ(again, sourceID);
}

TEST_F(JackMidi, ClosedClientsEndpointsAreRemoved) {
  capture_->Close();
  EXPECT_TRUE(WaitUntil([&] { return midi_test::FindDestination(capture_->name + " in") == 0; }));
  EXPECT_NE(midi_test::FindSource(player_->name + " out"), 0u);  // the other client stays
}


// The layer on a server of the test's own, which a stop from outside ends: the server shuts
// the layer's client down. Its endpoints go (nothing waits on the dead client, and the MIDI
// thread goes on serving), and once the server is back a restart of the MIDI services
// connects to it again and finds its clients.
TEST(JackMidiServerGone, TheClientShutDownByTheServerLeavesAndARestartConnectsAgain) {
  if (!jack_test::JackServerToolsInstalled()) GTEST_SKIP() << "jackd, jack_lsp or timeout is not installed";
  jack_test::PrivateJackServer server("zarin-midi-gone-" + std::to_string(getpid()));
  ASSERT_TRUE(server.Start()) << "jackd did not come up";
  ShutDownMidiServices();
  zarin_test::ScopedEnv serverName{"JACK_DEFAULT_SERVER", server.name()};
  zarin_test::ScopedEnv drivers{"ZARIN_MIDI_DRIVERS", "jack"};
  zarin_test::ScopedEnv clientName{"ZARIN_JACK_CLIENT_NAME", "Zarin-gone-" + std::to_string(getpid())};
  MIDIClientRef client = 0;
  ASSERT_EQ(MIDIClientCreate(CFSTR("Tests"), nullptr, nullptr, &client), noErr);
  auto capture = std::make_shared<CaptureClient>();
  ASSERT_TRUE(capture->Open("midigone-", true));
  const std::string endpoint = capture->name + " in";
  EXPECT_TRUE(WaitUntil([&] { return midi_test::FindDestination(endpoint) != 0; }));

  server.Stop();
  capture->Close();
  EXPECT_TRUE(WaitUntil([&] { return midi_test::FindDestination(endpoint) == 0 && !JackMidiIsOpen(); }))
      << "the shut-down client's endpoints stayed";

  ASSERT_TRUE(server.Start()) << "jackd did not come back";
  capture = std::make_shared<CaptureClient>();
  ASSERT_TRUE(capture->Open("midigone-", true));
  EXPECT_EQ(MIDIRestart(), noErr);
  EXPECT_TRUE(WaitUntil([&] { return midi_test::FindDestination(endpoint) != 0; })) << "no connection again";
  ShutDownMidiServices();
  capture->Close();
  MIDIClientDispose(client);
}

// The server goes and comes back again and again, the layer connecting each time: the
// close of a client the server shut down must never leave libjack stuck, which would keep
// every later connection of the program from being made.
TEST(JackMidiServerGone, RepeatedLossesOfTheServerLeaveTheLayerAbleToConnect) {
  if (!jack_test::JackServerToolsInstalled()) GTEST_SKIP() << "jackd, jack_lsp or timeout is not installed";
  jack_test::PrivateJackServer server("zarin-midi-lost-" + std::to_string(getpid()));
  ShutDownMidiServices();
  zarin_test::ScopedEnv serverName{"JACK_DEFAULT_SERVER", server.name()};
  zarin_test::ScopedEnv drivers{"ZARIN_MIDI_DRIVERS", "jack"};
  MIDIClientRef client = 0;
  ASSERT_EQ(MIDIClientCreate(CFSTR("Tests"), nullptr, nullptr, &client), noErr);
  for (int round = 0; round < 12; ++round) {
    ASSERT_TRUE(server.Start()) << "jackd did not come up, round " << round;
    // Until the close of the last round's client has been made, a restart finds it still there.
    ASSERT_TRUE(zarin_test::WaitUntil([] { return MIDIRestart() == noErr && JackMidiIsOpen(); }, 10.0, 50))
        << "the layer did not connect again, round " << round;
    server.Stop();
    ASSERT_TRUE(WaitUntil([] { return !JackMidiIsOpen(); })) << "the layer did not see the server go, round " << round;
  }
  ShutDownMidiServices();
  MIDIClientDispose(client);
}

}  // namespace
