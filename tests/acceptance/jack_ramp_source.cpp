/*
 * Opens a JACK client whose single output port plays the ramp, or silence when muted, and counts
 * the overruns the server reports. The process callback reads the mute flag once per cycle, so a
 * cycle is never half muted.
 */
#include "tests/acceptance/jack_ramp_source.h"

#include <unistd.h>

#include <cerrno>

#include "tests/acceptance/user_session.h"

namespace acceptance {

JackRampSource::~JackRampSource() {
  if (client_) jack_client_close(client_);
}

bool JackRampSource::Open() {
  std::string name = "ramp" + std::to_string(getpid());
  client_ = jack_client_open(name.c_str(), JackNoStartServer, nullptr);
  if (!client_) return false;
  port_ = jack_port_register(client_, "out", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
  jack_set_process_callback(client_, Process, this);
  jack_set_xrun_callback(client_, OnXrun, this);
  return port_ && jack_activate(client_) == 0;
}

int JackRampSource::Process(jack_nframes_t frames, void* arg) {
  auto* self = static_cast<JackRampSource*>(arg);
  float* out = static_cast<float*>(jack_port_get_buffer(self->port_, frames));
  // Each sample is keyed to its own server frame, so consecutive cycles continue the ramp without
  // a seam.
  const uint64_t first = jack_last_frame_time(self->client_);
  const bool muted = self->muted_.load();
  for (jack_nframes_t f = 0; f < frames; ++f) out[f] = muted ? 0.0f : float(RampSample(first + f)) / 32768.0f;
  return 0;
}

int JackRampSource::OnXrun(void* arg) {
  static_cast<JackRampSource*>(arg)->overruns_.fetch_add(1);
  return 0;
}

int32_t JackRampSource::PortLatency(const std::string& name, bool capture) const {
  jack_port_t* port = client_ ? jack_port_by_name(client_, name.c_str()) : nullptr;
  // Without a client, or for a port name the server does not know, the latency is 0.
  if (!port) return 0;
  jack_latency_range_t range{0, 0};
  jack_port_get_latency_range(port, capture ? JackCaptureLatency : JackPlaybackLatency, &range);
  return int32_t(range.max);
}

bool JackRampSource::ConnectTo(const std::string& port, double seconds) {
  if (!client_) return false;
  return WaitUntil(
      [&] {
        int err = jack_connect(client_, jack_port_name(port_), port.c_str());
        // EEXIST counts as connected, so a retry after the connection has already formed still
        // ends the wait.
        return err == 0 || err == EEXIST;
      },
      seconds);
}

}  // namespace acceptance
