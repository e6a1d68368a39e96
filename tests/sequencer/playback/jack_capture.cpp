/*
 * Runs a JACK client that records MIDI arriving on one input port, starts the sequencer's MIDI
 * layer on JACK, builds and imports songs, and scores arrival times against the song's conductor.
 * JackCapture keeps everything its real-time callback touches in a Shared block. The callback
 * appends events to a preallocated array and publishes the count with a release store. Readers
 * load that count with acquire and copy only the published entries. MakeSmf builds file bytes and
 * OpenSmfAsSong turns them into the transport song. ExpectedFromNotes and CompareTiming then match
 * the captured frames to conductor times, and WaitForPassEnd drives idle tasks until the transport
 * stops.
 */
#include "tests/sequencer/playback/jack_capture.h"

#include <jack/midiport.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <thread>

#include "platform/coremidi/midi_services.h"
#include "platform/files/file_locations.h"
#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "platform/system/host_time.h"
#include "sequencer/clock/sequencer_clock.h"
#include "sequencer/clock/tick_scheduler.h"
#include "sequencer/midi/coremidi_driver.h"
#include "sequencer/midi/midi_port_build.h"
#include "sequencer/midi/midi_port_layout.h"
#include "song/instruments/instrument_record.h"
#include "sequencer/transport/transport_engine.h"
#include "song/conductor/conductor_time.h"
#include "song/conductor/tempo_tables.h"
#include "song/instruments/driver_procs.h"
#include "song/instruments/midi_port_table.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/smf/smf_import.h"
#include "tests/platform/coremidi/jack_test_support.h"
#include "tests/song/smf/smf_bytes.h"
#include "tests/song/smf/smf_test_setup.h"

// ---- the capture client

JackCapture::JackCapture(size_t capacity) : s_(std::make_shared<Shared>()) {
  // The array is sized once here; Process stops keeping events at capacity, so anything past it is
  // dropped.
  s_->events.reset(new CapturedMidi[capacity]);
  s_->capacity = capacity;
}

JackCapture::~JackCapture() { Close(); }

bool JackCapture::Open(const std::string& prefix) {
  // The process id in the name keeps clients of test processes running side by side apart.
  name_ = prefix + std::to_string(getpid());
  Shared& s = *s_;
  // With JackNoStartServer the open fails when no server runs, and Open answers false, which
  // callers treat as a skip.
  s.client = jack_client_open(name_.c_str(), JackNoStartServer, nullptr);
  if (s.client == nullptr) return false;
  // open_ is set before the port and activation steps, so Close still closes the client when
  // either of those fails.
  open_ = true;
  s.sampleRate = jack_get_sample_rate(s.client);
  s.in = jack_port_register(s.client, "in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
  // Both callbacks get the Shared block rather than this, so they depend only on memory the shared
  // pointer keeps alive.
  jack_set_process_callback(s.client, Process, &s);
  jack_set_xrun_callback(s.client, OnXrun, &s);
  // The offset is measured once here; Process adds it to every event's JACK time to put it on the
  // host clock.
  s.hostMinusJack = jack_test::HostMinusJackNanos();
  return s.in != nullptr && jack_activate(s.client) == 0;
}

void JackCapture::Close() {
  if (!open_) return;
  open_ = false;
  jack_test::CloseClientWithin(s_->client, s_);
}

uint32_t JackCapture::Period() const { return open_ ? jack_get_buffer_size(s_->client) : 0; }

bool JackCapture::Connected() const {
  if (!open_ || s_->in == nullptr) return false;
  // Layers of other programs on the server connect to the port too.
  const std::string ours = SequencerJackClientName() + ":";
  // The answer is a null-terminated array or null, and is released with jack_free below.
  const char** ports = jack_port_get_all_connections(s_->client, s_->in);
  bool found = false;
  for (size_t i = 0; ports != nullptr && ports[i] != nullptr; ++i)
    if (std::string(ports[i]).compare(0, ours.size(), ours) == 0) found = true;
  if (ports != nullptr) jack_free(ports);
  return found;
}

void JackCapture::KeepOnlyOurLayer(const std::vector<std::string>& others) {
  std::vector<std::string> names{SequencerJackClientName(), name_};
  names.insert(names.end(), others.begin(), others.end());
  if (open_) jack_test::IsolateClients(s_->client, names);
}

std::vector<CapturedMidi> JackCapture::Events(size_t from) const {
  // Count is read once with acquire, so the copy covers only slots whose contents the callback had
  // published; a from at or past it gives an empty vector.
  size_t n = Count();
  if (from >= n) return {};
  return std::vector<CapturedMidi>(s_->events.get() + from, s_->events.get() + n);
}

int JackCapture::Process(jack_nframes_t frames, void* arg) {
  auto* c = static_cast<Shared*>(arg);
  jack_nframes_t start = jack_last_frame_time(c->client);
  uint64_t now = HostTimeNanos();
  // The period in nanoseconds: 256 frames at 48000 Hz gives 5333333 ns.
  uint64_t period = uint64_t(frames) * 1000000000 / c->sampleRate;
  // A cycle starting more than three periods after the previous one counts as a stall (over 16 ms
  // in the example above). The first cycle, with lastCycle still zero, is never counted.
  if (c->lastCycle != 0 && now - c->lastCycle > 3 * period) c->stalls.fetch_add(1);
  c->lastCycle = now;
  c->lastFrame.store(start);
  c->wander.Follow(c->client, start, c->sampleRate);
  void* buffer = jack_port_get_buffer(c->in, frames);
  uint32_t count = jack_midi_get_event_count(buffer);
  // A relaxed load is enough because only this callback writes count.
  size_t n = c->count.load(std::memory_order_relaxed);
  for (uint32_t i = 0; i < count && n < c->capacity; ++i) {
    jack_midi_event_t ev;
    // Failed reads and empty events are skipped without taking a slot.
    if (jack_midi_event_get(&ev, buffer, i) != 0 || ev.size == 0) continue;
    CapturedMidi& out = c->events[n++];
    out.frame = start + ev.time;
    // jack_frames_to_time answers microseconds, hence the factor 1000 before adding the host
    // offset.
    out.hostNanos = uint64_t(int64_t(jack_frames_to_time(c->client, start + ev.time)) * 1000 + c->hostMinusJack);
    // Longer events are cut to kCapturedMidiBytes, and size records the kept length.
    out.size = uint16_t(std::min<size_t>(ev.size, kCapturedMidiBytes));
    std::copy(ev.buffer, ev.buffer + out.size, out.bytes);
  }
  // The release store makes the slot contents visible before the count that Count loads.
  c->count.store(n, std::memory_order_release);
  return 0;
}

int JackCapture::OnXrun(void* arg) {
  // Server-reported overruns and late cycles share the one stalls counter.
  static_cast<Shared*>(arg)->stalls.fetch_add(1);
  return 0;
}

bool JackCapture::WaitForServerTime(double seconds, double bound) const {
  const jack_nframes_t from = s_->lastFrame.load();
  // For example, 0.5 s at 48000 Hz is a span of 24000 frames.
  const jack_nframes_t span = jack_nframes_t(seconds * s_->sampleRate);
  // The difference is taken in jack_nframes_t, so it stays correct when the frame counter wraps.
  return WaitUntil(bound, [&] { return jack_nframes_t(s_->lastFrame.load() - from) >= span; });
}

// ---- the sequencer on JACK

std::string SequencerJackClientName() { return "Zarin-seq-" + std::to_string(getpid()); }

int32_t StartSequencerMidiOnJack(const std::string& captureName) {
  // These variables are set before MidiInit runs, so they are in place when the MIDI layer
  // initialises.
  setenv("JACK_NO_START_SERVER", "1", 1);
  setenv("ZARIN_MIDI_DRIVERS", "jack", 1);
  setenv("ZARIN_JACK_CLIENT_NAME", SequencerJackClientName().c_str(), 1);
  gTempoTableResolution = 480;
  gSmpteRateCode = 3;
  BuildTempoTables();
  InitSequencerClock();
  OSStatus s = MidiInit();
  // A status of -1 from MidiInit is let through like noErr; any other error answers -1.
  if (s != noErr && s != -1) return -1;
  return FindSequencerPort(captureName, 10);
}

int32_t FindSequencerPort(const std::string& clientName, double seconds) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < until) {
    // Notifications are delivered and the table rebuilt on each round, so an endpoint that appears
    // late is found.
    MIDIDeliverPendingNotifications();
    BuildPortTable(true);
    for (int32_t i = 0; gPortTable && i < gPortCount; ++i) {
      MIDIEndpointRef dest = ReadU32BE(*gPortTable + i * kPortEntrySize + kPortEndpoint);
      uint8_t name[64] = {};
      if (dest) GetEndpointDisplayName(dest, name, sizeof name);
      // The display name is length-prefixed: byte 0 is the length. The buffer starts zeroed, so a
      // missing endpoint gives empty text.
      std::string text(reinterpret_cast<char*>(name + 1), name[0]);
      if (text.find(clientName) != std::string::npos) return i;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return -1;
}

void StopSequencerMidi() {
  StopTransport(false);
  RemoveClockTimer();
  ReleasePlayback();
  MidiShutDown();
  ShutDownMidiServices();
}

// ---- songs

namespace {

struct TimedBytes {
  uint32_t tick;
  // Note-offs take 0 and everything else 1, so at one tick a note that ends sorts before one that
  // starts.
  int order;  // note-offs before note-ons at one tick
  Bytes bytes;
};

// The upper median of the offsets (the second of each pair).
double MedianOffset(const std::vector<std::pair<size_t, double>>& matched) {
  // nth_element works on a copy and picks index size/2, the upper of the two middles: 4 offsets
  // give index 2. It needs a non-empty input, which CompareTiming ensures by returning early.
  std::vector<double> offsets;
  for (auto& m : matched) offsets.push_back(m.second);
  std::nth_element(offsets.begin(), offsets.begin() + offsets.size() / 2, offsets.end());
  return offsets[offsets.size() / 2];
}

Bytes TrackBody(std::vector<TimedBytes> events) {
  // The stable sort keeps insertion order among events with equal tick and order, and the tick
  // order keeps every delta below non-negative.
  std::stable_sort(events.begin(), events.end(), [](const TimedBytes& a, const TimedBytes& b) {
    return a.tick != b.tick ? a.tick < b.tick : a.order < b.order;
  });
  Bytes body;
  uint32_t at = 0;
  for (const TimedBytes& e : events) {
    Append(&body, Vlq(e.tick - at));
    at = e.tick;
    Append(&body, e.bytes);
  }
  // The end-of-track meta follows the last event at delta 0.
  Append(&body, Vlq(0));
  Append(&body, EndOfTrack());
  return body;
}

}  // namespace

std::vector<uint8_t> MakeSmf(uint16_t division, const std::vector<SmfTempo>& tempos,
                             const std::vector<std::vector<SmfNote>>& tracks, SmfMeter meter) {
  // One more track than tracks holds, for the conductor track.
  Bytes file = Header(1, uint16_t(tracks.size() + 1), int16_t(division));
  uint8_t unitPower = 0;
  while ((1u << unitPower) < meter.unit) ++unitPower;
  // The 0x58 meta takes the denominator as a power of two, then 24 clocks a click and 8
  // thirty-seconds a quarter. It has order 0, so it leads the tempos at tick 0.
  std::vector<TimedBytes> conductor{{0, 0, Meta(0x58, {meter.beats, unitPower, 0x18, 0x08})}};
  for (const SmfTempo& t : tempos) conductor.push_back({t.tick, 1, Tempo(t.microsecondsPerQuarter)});
  Append(&file, Chunk("MTrk", TrackBody(conductor)));
  for (const std::vector<SmfNote>& notes : tracks) {
    std::vector<TimedBytes> events;
    for (const SmfNote& n : notes) {
      events.push_back({n.tick, 1, {uint8_t(0x90 | n.channel), n.key, n.velocity}});
      // The note-off goes at tick plus length with release velocity 64, so a repeated key's off
      // precedes its next on at the same tick.
      events.push_back({n.tick + n.length, 0, {uint8_t(0x80 | n.channel), n.key, 64}});
    }
    Append(&file, Chunk("MTrk", TrackBody(events)));
  }
  return file;
}

Handle OpenSmfAsSong(const std::vector<uint8_t>& file, int32_t port) {
  const char* tmp = std::getenv("TMPDIR");
  std::string path = std::string(tmp && *tmp ? tmp : "/tmp") + "/zarin_playback_" + std::to_string(getpid()) + ".mid";
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return Handle();
  std::fwrite(file.data(), 1, file.size(), f);
  std::fclose(f);
  // The import state is set up for 480 ticks a quarter before the import.
  SetUpSmfImportState(480);
  FSSpec fileSpec;
  OSErr err = PathToSpec(path, &fileSpec);
  if (err == noErr) err = ImportStandardMidiFile(&fileSpec, 0);
  // The temporary file is removed whether or not the import succeeded.
  std::remove(path.c_str());
  if (err != noErr || !gCurrentSongHandle) return Handle();
  Handle song = gCurrentSongHandle;
  uint8_t* s = reinterpret_cast<uint8_t*>(*song);
  uint8_t* e = s + kSongHeaderSize;
  // The walk steps through the track records after the header by each record's own length field.
  // The port is stored as one byte.
  for (uint16_t t = 0; t < ReadU16BE(s + kSongTrackCount); ++t) {
    // A MIDI-port track, as a document keeps it: the kind and port with their procedure.
    e[kTrackType] = kDeviceKindMidiPort;
    WriteU32BE(e + kTrackDriverProc, kMidiPortDriverProc);
    e[kTrackMidiOutput] = uint8_t(port);
    e[kTrackFlags] |= kTrackSounds;
    e += ReadU16BE(e + kTrackLength);
  }
  gTransportSong = song;
  return song;
}

std::vector<ExpectedMidi> ExpectedFromNotes(const std::vector<std::vector<SmfNote>>& tracks) {
  std::vector<ExpectedMidi> out;
  for (const auto& notes : tracks)
    for (const SmfNote& n : notes) {
      // Song ticks are file ticks plus one: a note at tick 0 of length 240 expects its on at 1 and
      // its off at 241.
      out.push_back({n.tick + 1, true, n.channel, n.key});
      out.push_back({n.tick + n.length + 1, false, n.channel, n.key});
    }
  std::stable_sort(out.begin(), out.end(), [](const ExpectedMidi& a, const ExpectedMidi& b) { return a.tick < b.tick; });
  return out;
}

double ConductorMicros(Handle song, uint32_t tick) {
  uint8_t* s = reinterpret_cast<uint8_t*>(*song);
  // Times count from tick 1, so tick 1 gives 0. At 500000 µs a quarter and 480 ticks, tick 481
  // gives 500000 µs.
  return (TickToSubframesExact(s, tick) - TickToSubframesExact(s, 1)) * gMicrosecondsPerSubframe;
}

TimingResult CompareTiming(const JackCapture& capture, const std::vector<CapturedMidi>& events,
                           const std::vector<ExpectedMidi>& expected, Handle song) {
  TimingResult r;
  r.expected = expected.size();
  // Expected messages by key {on, channel, key}, in tick order, with their conductor times.
  std::map<uint32_t, std::deque<size_t>> byKey;
  // on goes in bit 16, the channel in bits 8-15 and the key in bits 0-7: a note-on on channel 0,
  // key 60 is 0x1003C.
  auto keyOf = [](bool on, uint8_t channel, uint8_t key) { return uint32_t(on) << 16 | uint32_t(channel) << 8 | key; };
  std::vector<double> when(expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    byKey[keyOf(expected[i].on, expected[i].channel, expected[i].key)].push_back(i);
    when[i] = ConductorMicros(song, expected[i].tick);
  }
  // Each arrival is matched with the first unmatched expected message of its key that lies
  // within kWindow of it (after the latency of the first arrival is taken off), so that a lost
  // message does not shift every later match; expected messages it passes are missing.
  constexpr double kWindowMicros = 50000;
  bool haveOffset = false;
  double offset = 0;
  std::vector<std::pair<size_t, double>> matched;  // expected index, arrival - conductor time
  std::vector<std::pair<size_t, double>> hostMatched;
  uint32_t lastTick = 0;
  r.ordered = true;
  for (const CapturedMidi& m : events) {
    uint8_t kind = m.bytes[0] & 0xF0;
    if (m.size < 3 || (kind != 0x80 && kind != 0x90)) continue;
    // A note-on with velocity 0 is matched as a note-off.
    bool on = kind == 0x90 && m.bytes[2] > 0;
    auto& queue = byKey[keyOf(on, m.bytes[0] & 0x0F, m.bytes[1])];
    double arrival = double(m.frame) * 1e6 / capture.SampleRate();
    // The offset is fixed by the first arrival whose key has any expected message left, taken as
    // matching the front of that queue.
    if (!haveOffset && !queue.empty()) {
      offset = arrival - when[queue.front()];
      r.firstArrivalHostNanos = double(m.hostNanos);
      haveOffset = true;
    }
    while (!queue.empty() && when[queue.front()] + offset < arrival - kWindowMicros) queue.pop_front();
    if (queue.empty() || when[queue.front()] + offset > arrival + kWindowMicros) {
      if (r.firstProblem.empty()) {
        char text[160];
        std::snprintf(text, sizeof text, "unexpected message %02X %02X %02X at frame %u (%.0f us after the first match%s)",
                      m.bytes[0], m.bytes[1], m.bytes[2], unsigned(m.frame), haveOffset ? arrival - offset : 0.0,
                      queue.empty() ? ", none of its kind left" : "");
        r.firstProblem = text;
      }
      ++r.unexpected;
      continue;
    }
    size_t i = queue.front();
    queue.pop_front();
    // An out-of-order match replaces any earlier problem text, but only the first such ordering
    // problem is recorded.
    if (expected[i].tick < lastTick) {
      if (r.ordered) r.firstProblem = "tick " + std::to_string(expected[i].tick) + " arrived after tick " + std::to_string(lastTick);
      r.ordered = false;
    }
    lastTick = std::max(lastTick, expected[i].tick);
    matched.push_back({i, arrival - when[i]});
    // The same match is also measured on the host clock, in microseconds, for hostErrorsMicros.
    hostMatched.push_back({i, double(m.hostNanos) / 1000 - when[i]});
  }
  r.matched = matched.size();
  r.complete = r.matched == r.expected && r.unexpected == 0;
  if (!r.complete && r.firstProblem.empty()) r.firstProblem = std::to_string(r.expected - r.matched) + " messages did not arrive";
  if (matched.empty()) return r;
  // The median is taken before sorting; the errors are relative to it, so a constant latency
  // cancels.
  r.medianOffsetMicros = MedianOffset(matched);
  // Sorting the pairs orders them by expected index, which follows tick order when the expected
  // list came from ExpectedFromNotes.
  std::sort(matched.begin(), matched.end());
  for (auto& m : matched) {
    r.errorIndex.push_back(m.first);
    r.errorsMicros.push_back(m.second - r.medianOffsetMicros);
  }
  double hostMedian = MedianOffset(hostMatched);
  std::sort(hostMatched.begin(), hostMatched.end());
  for (auto& m : hostMatched) r.hostErrorsMicros.push_back(m.second - hostMedian);
  return r;
}

bool WaitForPassEnd(double seconds) {
  auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (gTransportRunning) {
    if (std::chrono::steady_clock::now() > until) return false;
    // Idle tasks run every 2 ms while the transport runs; the function answers false if it still
    // runs at the deadline.
    RunIdleTask(false);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}
