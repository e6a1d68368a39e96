// A MIDI clock source of the test's own, as a drum machine or another sequencer on the JACK
// server is one: a client with one MIDI output port "out" that, once told to run, sends Start,
// then clocks (24 a quarter note) at each tempo of its plan in turn, then Stop; or, as a tape
// recorder sends its time code, quarter frames at 30 frames a second. Each byte is
// written at the frame its tempo puts it on, counted from the server's frame clock, so the
// clocks are as even as the server's timeline; a cycle the client ran late for writes what
// fell due meanwhile at the cycle's start, and the server's overruns are counted.
#pragma once

#include <jack/jack.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace acceptance {

class JackClockSource {
 public:
  // A stretch of the plan: quarter notes played at a tempo (beats a minute).
  struct Stretch {
    double beatsPerMinute;
    int32_t quarters;
  };

  JackClockSource();
  ~JackClockSource();
  JackClockSource(const JackClockSource&) = delete;
  JackClockSource& operator=(const JackClockSource&) = delete;
  // A client named prefix + this process's id; false when no JACK server runs.
  bool Open(const std::string& prefix);
  const std::string& Name() const { return name_; }
  // The client's port as the server names it ("client:out").
  std::string PortName() const { return name_ + ":out"; }
  // Starts the plan at the next cycle: Start, the clocks, Stop. Again once Done.
  void Run(const std::vector<Stretch>& plan);
  // Quarter frames of 30-frame time code (rate bits 3) from the frame firstFrame (counted
  // from 00:00:00:00) for that many frames (a whole number of pairs), then nothing: the
  // recorder stops. Again once Done.
  void RunTimeCode(int32_t firstFrame, int32_t frames);
  // True once Stop (the last quarter frame) has gone out.
  bool Done() const;
  // Cycles the server reported as overrun since the last plan started.
  int32_t OverrunsWhileRunning() const;
  // Cycles of the last plan this client ran later than the one before it ended (its clocks
  // went out late).
  int32_t LateCycles() const;

 private:
  struct Shared;
  // A new plan may be written (false while one runs); then armed for the next cycle.
  bool BeginPlan();
  void ArmPlan();
  static int Process(jack_nframes_t frames, void* arg);
  static int OnXrun(void* arg);
  std::shared_ptr<Shared> s_;
  std::string name_;
};

}  // namespace acceptance
