// A JACK audio capture client of the test's own: two input ports that it connects to the
// program's audio outputs (those of the program's own client, among those that came after
// it: other tests' programs may start beside it on the same server), keeping every frame
// they carry from the moment it connects (or from the last ListenFromNow), as a mono sum
// placed by the host time of each cycle (the clock the program times its notes by: a cycle
// that a loaded server starts late leaves a gap, not a shift of all that follows), for the
// test to look at. Open it before the program starts.
#pragma once

#include <jack/jack.h>
#include <sys/types.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "tests/acceptance/sound_checks.h"

namespace acceptance {

class JackAudioRecorder {
 public:
  // seconds: the longest recording kept (later frames are dropped: a test that waits longer
  // than that before it listens calls ListenFromNow).
  explicit JackAudioRecorder(double seconds = 120);
  ~JackAudioRecorder();
  JackAudioRecorder(const JackAudioRecorder&) = delete;
  JackAudioRecorder& operator=(const JackAudioRecorder&) = delete;
  // A client on the server JACK_DEFAULT_SERVER names (else the default one); false when no
  // server runs. The clients with audio outputs that run already are not the program's.
  bool Open();
  double SampleRate() const;
  // Waits until a client of the program (the process `program`) that came after Open has
  // audio output ports, and connects the first
  // two to ours (the program's client must be active for that); false when none came or the
  // connection was refused.
  bool ConnectToProgram(pid_t program, double seconds);
  // The name of the program's client that ConnectToProgram found.
  const std::string& ProgramClient() const { return programClient_; }
  // What ConnectToProgram saw last: the program's JACK client sockets and the new audio clients.
  const std::string& Seen() const { return seen_; }
  // Drops what was recorded: the recording starts again, with its whole length, at the next
  // cycle. Waits (at most seconds) until the process callback did it; false when no cycle came.
  bool ListenFromNow(double seconds);
  // The frames recorded so far (the mono sum of both ports) on the host's timeline, from the
  // first recorded cycle on.
  std::vector<float> Frames() const;
  size_t FrameCount() const;
  // The frames recorded so far as the cycles brought them, one after the other (a cycle the
  // server skipped leaves no gap): what the program played, frame for frame.
  std::vector<float> RawFrames() const;
  size_t RawFrameCount() const;
  // The server's frame time of a frame of RawFrames(); 0 before anything was recorded.
  jack_nframes_t FrameTimeAt(size_t rawIndex) const;
  // Cycles the server reported as overrun while recording, and cycles the process callback
  // saw disturbed: run long after the one before, or far from the start time the server gave
  // them (its clock swings for a second or two after an overrun, and Frames() then places
  // them off their true spacing). The report of an overrun comes on a thread of its own and
  // can come late; the callback's own count does not.
  int Overruns() const;

 private:
  struct Shared;
  static int Process(jack_nframes_t frames, void* arg);
  static int OnXrun(void* arg);
  std::vector<std::string> AudioClients() const;
  bool ConnectPorts();
  std::unique_ptr<Shared> s_;
  std::string programClient_;
  std::string seen_;
  std::vector<std::string> before_;  // clients with audio outputs at Open
};

// The recording has grown by `seconds` since the frame `since` and is silent over its last
// `seconds` (an instrument's release included; between a click's beats a song is not).
inline bool FallenSilent(const JackAudioRecorder& recorder, size_t since, double seconds = 0.25) {
  size_t window = size_t(recorder.SampleRate() * seconds);
  size_t now = recorder.FrameCount();
  return now > since + window && !HasSound(recorder.Frames(), 0.01f, now - window);
}

}  // namespace acceptance
