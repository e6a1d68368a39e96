/*
 * Builds a plan as a list of timed MIDI messages on the test thread, then lets the JACK process
 * callback write them out against the server's frame clock. BeginPlan clears the shared list, Run
 * or RunTimeCode fills it with frame offsets counted from the start, and ArmPlan releases it. The
 * callback fixes the start at its first armed cycle, writes each message that falls due within a
 * cycle, and marks the plan done after the last one.
 */
#include "tests/acceptance/jack_clock_source.h"

#include <jack/midiport.h>
#include <unistd.h>

#include "tests/platform/coremidi/jack_test_support.h"

namespace acceptance {

struct JackClockSource::Shared {
  jack_client_t* client = nullptr;
  jack_port_t* port = nullptr;
  // The plan as messages and their frames after the start; written before `armed`, read-only
  // after.
  struct Message {
    uint64_t at;
    uint8_t bytes[2];
    uint8_t size;
  };
  std::vector<Message> bytes;
  std::atomic<bool> armed{false}, done{false};
  // The process thread's own: the start frame, the next byte, the end of the last cycle.
  uint64_t start = 0, lastEnd = 0;
  size_t next = 0;
  std::atomic<int32_t> overruns{0}, overrunsAtStart{-1}, late{0};
};

JackClockSource::JackClockSource() : s_(std::make_shared<Shared>()) {}

JackClockSource::~JackClockSource() {
  if (s_->client) jack_test::CloseClientWithin(s_->client);
}

bool JackClockSource::Open(const std::string& prefix) {
  name_ = prefix + std::to_string(getpid());
  s_->client = jack_client_open(name_.c_str(), JackNoStartServer, nullptr);
  if (!s_->client) return false;
  s_->port = jack_port_register(s_->client, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
  jack_set_process_callback(s_->client, Process, s_.get());
  jack_set_xrun_callback(s_->client, OnXrun, s_.get());
  return s_->port && jack_activate(s_->client) == 0;
}

bool JackClockSource::BeginPlan() {
  // A plan that is armed and not yet done is still being read by the process thread, so a new one
  // is refused rather than rewritten under it.
  if (!s_->client || (s_->armed.load() && !s_->done.load())) return false;
  // The process thread leaves the plan alone until it is armed again.
  s_->armed.store(false);
  s_->bytes.clear();
  s_->next = 0;
  s_->overrunsAtStart.store(-1);
  s_->late.store(0);
  return true;
}

void JackClockSource::ArmPlan() {
  s_->done.store(false);
  s_->armed.store(true);
}

void JackClockSource::Run(const std::vector<Stretch>& plan) {
  if (!BeginPlan()) return;
  const double rate = jack_get_sample_rate(s_->client);
  double at = 0;
  // Start goes at frame 0 of the plan, and the first clock follows one interval later.
  s_->bytes.push_back({0, {0xFA, 0}, 1});
  double interval = 0;
  for (const Stretch& stretch : plan) {
    // Frames per clock at this stretch's tempo: at 48000 Hz and 120 beats a minute, 48000 × 60 /
    // 120 / 24 = 1000 frames.
    interval = rate * 60.0 / stretch.beatsPerMinute / 24.0;
    for (int32_t k = 0; k < stretch.quarters * 24; ++k) {
      at += interval;
      s_->bytes.push_back({uint64_t(at + 0.5), {0xF8, 0}, 1});
    }
  }
  // Stop comes one interval of the last stretch after the last clock; an empty plan leaves
  // interval at 0, so Stop lands at frame 0 right after Start.
  s_->bytes.push_back({uint64_t(at + interval + 0.5), {0xFC, 0}, 1});
  ArmPlan();
}

void JackClockSource::RunTimeCode(int32_t firstFrame, int32_t frames) {
  if (!BeginPlan()) return;
  const double interval = jack_get_sample_rate(s_->client) / 120.0;  // 30 frames, 4 pieces each
  int32_t piece = 0;
  // Each pass covers two frames with eight quarter frames, and piece keeps counting across pairs
  // to set each message's time.
  for (int32_t frame = firstFrame; frame < firstFrame + frames; frame += 2) {
    // The time code of the pair's first frame, in eight pieces over the two frames.
    const int32_t ff = frame % 30, ss = frame / 30 % 60, mm = frame / 1800 % 60, hh = frame / 108000 % 24;
    const uint8_t values[8] = {uint8_t(ff & 15), uint8_t(ff >> 4), uint8_t(ss & 15), uint8_t(ss >> 4),
                               uint8_t(mm & 15), uint8_t(mm >> 4), uint8_t(hh & 15), uint8_t((hh >> 4) | 3 << 1)};
    for (int32_t k = 0; k < 8; ++k, ++piece)
      s_->bytes.push_back({uint64_t(piece * interval + 0.5), {0xF1, uint8_t(k << 4 | values[k])}, 2});
  }
  ArmPlan();
}

bool JackClockSource::Done() const { return s_->done.load(); }

int32_t JackClockSource::OverrunsWhileRunning() const {
  const int32_t from = s_->overrunsAtStart.load();
  return from < 0 ? 0 : s_->overruns.load() - from;
}

int32_t JackClockSource::LateCycles() const { return s_->late.load(); }

int JackClockSource::Process(jack_nframes_t frames, void* arg) {
  Shared& s = *static_cast<Shared*>(arg);
  void* buffer = jack_port_get_buffer(s.port, frames);
  jack_midi_clear_buffer(buffer);
  if (!s.armed.load() || s.done.load()) return 0;
  const uint64_t first = jack_last_frame_time(s.client);
  // The first armed cycle sets the plan's start frame and the overrun baseline that
  // OverrunsWhileRunning counts from.
  if (s.overrunsAtStart.load() < 0) {
    s.overrunsAtStart.store(s.overruns.load());
    s.start = first;
  } else if (first != s.lastEnd) {
    s.late.fetch_add(1);
  }
  s.lastEnd = first + frames;
  while (s.next < s.bytes.size()) {
    const Shared::Message& m = s.bytes[s.next];
    const uint64_t due = s.start + m.at;
    if (due >= first + frames) break;
    // A message that fell due before this cycle goes out at the cycle's first frame.
    const jack_nframes_t offset = due > first ? jack_nframes_t(due - first) : 0;
    if (jack_midi_event_write(buffer, offset, m.bytes, m.size) != 0) break;  // the rest next cycle
    ++s.next;
  }
  if (s.next == s.bytes.size()) s.done.store(true);
  return 0;
}

int JackClockSource::OnXrun(void* arg) {
  static_cast<Shared*>(arg)->overruns.fetch_add(1);
  return 0;
}

}  // namespace acceptance
