// What every JACK client of ours needs to end safely: a gate that lets a process callback
// know whether it may still touch our state, a wait for the cycle under way, and a close
// that cannot hang the program.
#pragma once

#include <jack/jack.h>

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <mutex>

// The callback serves only while `active` names its client. `cycle` is odd while a callback
// is inside its cycle. Both are sequentially consistent: whatever is taken away after the
// gate closes is either seen gone by a cycle or waited for.
struct JackCycleGate {
  std::atomic<jack_client_t*> active{nullptr};
  std::atomic<uint64_t> cycle{0};
  // The libjack thread that told us the server shut the client down (0: none did).
  std::atomic<pid_t> shutdownThread{0};
  // The client whose shut-down callback is ours to heed, from its set-up until its close (a
  // client left open by a close that hung may still call back later, and is ignored).
  std::atomic<jack_client_t*> owner{nullptr};
};

// Marks a callback inside its cycle for as long as it lives.
class JackCycleScope {
 public:
  explicit JackCycleScope(JackCycleGate& gate) : gate_(gate) { gate_.cycle.fetch_add(1); }
  ~JackCycleScope() { gate_.cycle.fetch_add(1); }
  JackCycleScope(const JackCycleScope&) = delete;
  JackCycleScope& operator=(const JackCycleScope&) = delete;

 private:
  JackCycleGate& gate_;
};

// Waits until no process callback is inside a cycle that began before now: one that begins
// later sees what was taken away before the call. Waits at most two seconds; false (with a
// line on the console naming `who`) when a cycle ran on past that.
bool AwaitJackCycleEnd(JackCycleGate& gate, const char* who);

// Called first in a client's shut-down callback, with the client the callback was registered
// with: false when that is not the gate's owner (the callback is then to do nothing). Else
// the close waits (at most two seconds) for the thread that called it to leave libjack.
// libjack stops that thread when the client closes; stopped while it still ends the client's
// link to the server, it keeps a lock of libjack's for good, and every later open or close in
// the program waits on it.
bool NoteJackShutdownThread(JackCycleGate& gate, void* client);
// That wait, for a client closed otherwise than below.
void AwaitJackShutdownThreadGone(JackCycleGate& gate, const char* who);

// Deactivates and closes the client on a thread of its own and waits at most two seconds:
// libjack's close can hang for good when its notification thread is stopped while holding a
// lock, and a quit must not hang with it. A close that does not finish is left behind; false
// then.
bool CloseJackClientWithin(jack_client_t* client, const char* who);

// The end of a client whose callback serves through the gate: the gate closes, the cycle
// under way is waited for, and the client is closed as above. False when the close did not
// finish in time. With `wait` false the close (and the wait for the shut-down thread before
// it) is only handed to its thread, for a caller that must not stall on it: true then.
bool CloseGatedJackClient(JackCycleGate& gate, jack_client_t* client, const char* who, bool wait = true);

// Every open and close of the program's JACK clients takes this turn first, so libjack never
// serves two of them at once (the audio device and the MIDI driver both lose their clients
// when the server goes). A close left behind keeps the turn until it ends. False, `turn`
// left empty, when the turn was not had within that long: no client is to be opened then,
// as the open would wait on the lock a hanging close holds.
bool TakeJackClientTurn(std::unique_lock<std::timed_mutex>* turn, int milliseconds);
// The turn for an open. Once a turn could not be had within two seconds, a close is taken
// to be stuck with it: until a close lets go of the turn, or the turn is found free, an open
// only tries it and answers at once.
bool TakeJackClientTurnToOpen(std::unique_lock<std::timed_mutex>* turn);
