// Two small JACK clients of the test's own, with plain libjack, that stand for the MIDI devices
// around the program: a capture client whose input port keeps every MIDI event with its frame
// time, and a keyboard client whose output port plays what the test hands it.
#pragma once

#include <jack/jack.h>
#include <sys/types.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace program_test {

// The paths of the unix sockets the process has bound: the JACK library binds one for each
// client it opens, named for the client ("/dev/shm/jack_<client>_<uid>_0"), which tells a
// program's clients from those of other programs with the same name on the server (a second
// program's client is renamed, and one that is quitting may still hold the name).
std::vector<std::string> JackClientSockets(pid_t pid);
// True when one of the sockets is the named client's.
bool IsClientSocket(const std::string& client, const std::vector<std::string>& sockets);
// The names of the JACK clients a process opened (found by the sockets it bound): a program
// has an audio and a MIDI client, each named after it (the server numbers names in use).
std::vector<std::string> JackClientsOf(pid_t pid);

struct CapturedEvent {
  uint64_t frame = 0;  // JACK frame time
  uint8_t bytes[3] = {};
  uint8_t size = 0;  // at most 3: a longer message's first three bytes
  // A longer message (system exclusive) whole, up to its first kWholeBytes bytes.
  static constexpr size_t kWholeBytes = 64;
  uint8_t whole[kWholeBytes] = {};
  uint8_t wholeSize = 0;
  // The test's clock (jack_get_time) when the cycle that brought it ran, plus its place in the
  // cycle: unlike the frame time, it goes on through the cycles an overrunning server skips.
  uint64_t usecs = 0;
};

class MidiCapture {
 public:
  MidiCapture();
  ~MidiCapture();
  // A client named prefix + this process's id with one MIDI input port "in"; false when no
  // JACK server runs.
  bool Open(const std::string& prefix);
  const std::string& Name() const { return name_; }
  // Renames the input port (the client keeps its name), as a device whose port a user
  // renamed; false when the server refused.
  bool RenamePort(const std::string& port);
  uint32_t SampleRate() const;
  // Frames of one server cycle.
  uint32_t BufferSize() const;
  // True when a port of the named client feeds the input port.
  bool FedBy(const std::string& client) const;
  // True when a port of a client of that process feeds the input port.
  bool FedByProcess(pid_t pid) const;
  // Undoes every connection of the port but those with the named client (other programs of
  // ours on the server connect to every MIDI port).
  void KeepOnly(const std::string& client);
  std::vector<CapturedEvent> Events() const;
  // Cycles the server reported as overrun so far: events of such a cycle may be lost.
  int32_t Stalls() const;
  // True when the server reported an overrun while its frame time lay between the two frame
  // times (32 bits that wrap; told within a few cycles, as the report comes late).
  bool StalledBetween(uint32_t from, uint32_t to) const;
  // Waits (up to the time) until the client has run that many more cycles: every client
  // feeding it has run them too. False when it did not.
  bool WaitForCycles(int cycles, double seconds);
  // Makes a user's action that sends to this port and waits (up to the time) until heard says
  // the events from the index it is given are there. A server that overran meanwhile may have
  // lost them (the cycle of a late client is dropped), so the action is made again then, as a
  // user would, three times at most. The index the heard events start at, or -1.
  long ActUntilHeard(const std::function<void()>& act, const std::function<bool(size_t from)>& heard,
                     double seconds) const;

 private:
  struct Shared;
  static int Process(jack_nframes_t frames, void* arg);
  static int OnXrun(void* arg);
  std::shared_ptr<Shared> s_;
  std::string name_;
};

class MidiKeyboard {
 public:
  MidiKeyboard();
  ~MidiKeyboard();
  // A client named prefix + this process's id with one MIDI output port "out".
  bool Open(const std::string& prefix);
  const std::string& Name() const { return name_; }
  bool Feeds(const std::string& client) const;
  // True when the output port feeds a port of a client of that process.
  bool FeedsProcess(pid_t pid) const;
  void KeepOnly(const std::string& client);
  // A program connects to every MIDI port of the server: on a shared server another test's
  // keyboard plays into it too. Cuts every connection into the MIDI inputs of the process's
  // clients but this keyboard's (and lets go of the notes they may have left held), and
  // watches for inputs those clients register from now on. True when another client was
  // connected (what it played may still sound).
  bool KeepProcessToItself(pid_t pid);
  // True when, since KeepProcessToItself, no other client could have played into the process:
  // no connection of another client into its MIDI inputs (those found now are cut) and no
  // input of its registered (one for a client that came and went).
  bool KeptProcessToItself(pid_t pid);
  // A three-byte message, written in the next cycle.
  void Send(uint8_t status, uint8_t data1, uint8_t data2);
  // Sends the message, as a user presses a controller's button or moves its knob, and waits (up
  // to the time) until done says what it does is there. A server that overran meanwhile may
  // have lost it, so it is sent again then, as a user would, three times at most (done must see
  // the message's own effect, so that one that came is never sent again). False when done
  // never held.
  bool SendUntil(uint8_t status, uint8_t data1, uint8_t data2, const std::function<bool()>& done, double seconds);
  // Cycles the server reported as overrun so far: events sent in such a cycle may be lost.
  int32_t Stalls() const;
  // When each message sent so far went out, in seconds on the server's clock: the start of the
  // cycle it was written in, which is when a reader of the port has it. A loaded server may run
  // that cycle well after Send.
  std::vector<double> SentAt() const;

 private:
  struct Shared;
  static int Process(jack_nframes_t frames, void* arg);
  static int OnXrun(void* arg);
  static void OnRegistration(jack_port_id_t id, int registered, void* arg);
  // Cuts the other clients' connections into the clients' MIDI inputs: how many.
  int32_t CutOthersFromProcess(const std::vector<std::string>& clients);
  std::shared_ptr<Shared> s_;
  std::string name_;
};

}  // namespace program_test
