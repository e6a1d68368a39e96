// A JACK audio source of the test's own: one output port that plays a ramp counted from the
// server's frame clock, sample n of the server's timeline holding ((n mod 65536) - 32768) /
// 32768, exact in Float32 and in 16-bit samples. A recording of it tells, sample by sample,
// the server frame each sample came from: a lost, repeated or shifted frame shows, and so
// does silence or another channel's signal.
#pragma once

#include <jack/jack.h>

#include <atomic>
#include <cstdint>
#include <string>

namespace acceptance {

constexpr int32_t kRampPeriod = 65536;

// The ramp's 16-bit sample at server frame n.
inline int16_t RampSample(uint64_t frame) { return int16_t(int32_t(frame % kRampPeriod) - 32768); }
// The frame (modulo the period) that a ramp sample came from.
inline int32_t RampFrame(int16_t sample) { return int32_t(sample) + 32768; }
// a - b as the shortest way round the ramp's period (-32768..32767).
inline int32_t RampDistance(int32_t a, int32_t b) { return int16_t(uint16_t(uint32_t(a - b))); }

class JackRampSource {
 public:
  JackRampSource() = default;
  ~JackRampSource();
  JackRampSource(const JackRampSource&) = delete;
  JackRampSource& operator=(const JackRampSource&) = delete;
  // A client on the server JACK_DEFAULT_SERVER names; false when no server runs.
  bool Open();
  // Connects the ramp to the named input port (a client's "name:port"), waiting up to the
  // time for the port to appear; false when it did not.
  bool ConnectTo(const std::string& port, double seconds);
  // From the next cycle on the port plays silence (the player stops), or the ramp again.
  void Mute(bool mute) { muted_.store(mute); }
  // The frames of one server cycle.
  int32_t CycleFrames() const { return client_ ? int32_t(jack_get_buffer_size(client_)) : 0; }
  // The latency the server gives the named port ("client:port") on the side (capture: from
  // the capture ports to it; else from it to the playback ports), in frames; 0 for no port.
  int32_t PortLatency(const std::string& port, bool capture) const;
  // Cycles the server reported as overrun since the client opened.
  int Overruns() const { return overruns_.load(); }

 private:
  static int Process(jack_nframes_t frames, void* arg);
  static int OnXrun(void* arg);
  jack_client_t* client_ = nullptr;
  jack_port_t* port_ = nullptr;
  std::atomic<int> overruns_{0};
  std::atomic<bool> muted_{false};
};

}  // namespace acceptance
