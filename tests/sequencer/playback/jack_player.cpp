/*
 * Plays the MIDI messages a test hands over, one per JACK cycle, from a client with one MIDI
 * output port. Each Send packs its message into the shared pending word, but only while that word
 * is zero. The process callback writes the message at offset 0 of the cycle's buffer, stores the
 * cycle's frame and its server time, and then clears the word so the next Send can succeed.
 */
#include "tests/sequencer/playback/jack_player.h"

#include <jack/midiport.h>
#include <unistd.h>

#include <cerrno>

#include "tests/platform/coremidi/jack_test_support.h"

namespace {

// Flag bits sit above the packed bytes (status in bits 16..23). kWaiting keeps a pending message
// nonzero even for a lone 0x00 byte, and the other two flags choose a length of two bytes or one.
constexpr uint32_t kWaiting = 1u << 24;
constexpr uint32_t kTwoBytes = 1u << 25;
constexpr uint32_t kOneByte = 1u << 26;

}  // namespace

JackPlayer::JackPlayer() : s_(std::make_shared<Shared>()) {}

JackPlayer::~JackPlayer() { Close(); }

bool JackPlayer::Open(const std::string& prefix) {
  name_ = prefix + std::to_string(getpid());
  Shared& s = *s_;
  // JackNoStartServer makes Open fail, rather than start a server, when none runs.
  s.client = jack_client_open(name_.c_str(), JackNoStartServer, nullptr);
  if (s.client == nullptr) return false;
  // open_ is set before the port is registered, so Close still closes the client when a later step
  // fails.
  open_ = true;
  s.out = jack_port_register(s.client, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
  jack_set_process_callback(s.client, Process, &s);
  return s.out != nullptr && jack_activate(s.client) == 0;
}

void JackPlayer::Close() {
  if (!open_) return;
  open_ = false;
  jack_test::CloseClientWithin(s_->client, s_);
}

bool JackPlayer::Connected(const std::string& layerName) const {
  if (!open_ || s_->out == nullptr) return false;
  const std::string ours = layerName + ":";
  const char** ports = jack_port_get_all_connections(s_->client, s_->out);
  bool found = false;
  // A connection is the layer's when its full port name starts with "layerName:"; for example,
  // layer "seq" matches "seq:in 1".
  for (size_t i = 0; ports != nullptr && ports[i] != nullptr; ++i)
    if (std::string(ports[i]).compare(0, ours.size(), ours) == 0) found = true;
  if (ports != nullptr) jack_free(ports);
  return found;
}

bool JackPlayer::ConnectTo(const std::string& port) const {
  if (!open_ || s_->out == nullptr) return false;
  int result = jack_connect(s_->client, jack_port_name(s_->out), port.c_str());
  // EEXIST means the ports are already connected, which also counts as success.
  return result == 0 || result == EEXIST;
}

bool JackPlayer::Send(uint8_t status, uint8_t data1, uint8_t data2) {
  uint32_t expected = 0;
  // The compare-exchange from zero refuses a new message while the last one waits; for example,
  // Send(0x90, 60, 100) stores kWaiting | 0x903C64.
  uint32_t message = kWaiting | uint32_t(status) << 16 | uint32_t(data1) << 8 | data2;
  return s_->pending.compare_exchange_strong(expected, message);
}

bool JackPlayer::SendTwo(uint8_t status, uint8_t data1) {
  uint32_t expected = 0;
  uint32_t message = kWaiting | kTwoBytes | uint32_t(status) << 16 | uint32_t(data1) << 8;
  return s_->pending.compare_exchange_strong(expected, message);
}

bool JackPlayer::SendOne(uint8_t status) {
  uint32_t expected = 0;
  uint32_t message = kWaiting | kOneByte | uint32_t(status) << 16;
  return s_->pending.compare_exchange_strong(expected, message);
}

int JackPlayer::Process(jack_nframes_t frames, void* arg) {
  auto* s = static_cast<Shared*>(arg);
  void* buffer = jack_port_get_buffer(s->out, frames);
  // The buffer is cleared every cycle, so a message goes out only in the cycle that takes it.
  jack_midi_clear_buffer(buffer);
  uint32_t message = s->pending.load();
  if (message == 0) return 0;
  const jack_midi_data_t bytes[3] = {jack_midi_data_t(message >> 16), jack_midi_data_t(message >> 8),
                                     jack_midi_data_t(message)};
  // The one-byte flag is tested before the two-byte flag, and three bytes are written when neither
  // is set.
  jack_midi_event_write(buffer, 0, bytes, (message & kOneByte) ? 1 : (message & kTwoBytes) ? 2 : 3);
  jack_nframes_t frame = jack_last_frame_time(s->client);
  s->sentFrame.store(frame);
  s->sentMicros.store(jack_frames_to_time(s->client, frame));
  // The word is cleared only after the frame and time are stored, so a caller that sees Idle reads
  // this message's LastSentFrame and LastSentMicros.
  s->pending.store(0);
  return 0;
}
