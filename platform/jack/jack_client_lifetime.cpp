#include "platform/jack/jack_client_lifetime.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

bool AwaitJackCycleEnd(JackCycleGate& gate, const char* who) {
  const uint64_t now = gate.cycle.load();
  if ((now & 1) == 0) return true;
  for (int i = 0; i < 2000; ++i) {
    if (gate.cycle.load() != now) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  std::fprintf(stderr, "%s: a process cycle has run for over 2 s\n", who);
  return false;
}

namespace {

std::timed_mutex gJackClientTurn;
// Set once a turn could not be had: a close holds it and may never let go.
std::atomic<bool> gJackCloseStuck{false};

void AwaitThreadGone(pid_t thread, const char* who) {
  if (thread == 0) return;
  const std::string task = "/proc/self/task/" + std::to_string(thread);
  for (int i = 0; i < 2000; ++i) {
    if (access(task.c_str(), F_OK) != 0) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  std::fprintf(stderr, "%s: the JACK thread that reported the server gone is still busy after 2 s\n", who);
}

struct Closing {
  std::mutex lock;
  std::condition_variable done;
  bool finished = false;
};

// Closes the client on a thread of its own, once it has the turn and `shutdownThread` (0:
// none) has left libjack.
std::shared_ptr<Closing> StartJackClientClose(jack_client_t* client, const char* who, pid_t shutdownThread) {
  auto closing = std::make_shared<Closing>();
  std::string name = who;
  std::thread([client, closing, name, shutdownThread] {
    // Behind a close that hangs for good this one would hang too: the client is left then.
    std::unique_lock<std::timed_mutex> turn;
    const bool had = TakeJackClientTurn(&turn, 60000);
    if (had) {
      AwaitThreadGone(shutdownThread, name.c_str());
      jack_client_close(client);
    } else {
      std::fprintf(stderr, "%s: an earlier JACK client never closed; this one is left open\n", name.c_str());
    }
    turn = {};
    std::lock_guard<std::mutex> guard(closing->lock);
    if (had) gJackCloseStuck.store(false);
    closing->finished = true;
    closing->done.notify_all();
  }).detach();
  return closing;
}

}  // namespace

bool NoteJackShutdownThread(JackCycleGate& gate, void* client) {
  if (client == nullptr || gate.owner.load() != client) return false;
  gate.shutdownThread.store(pid_t(gettid()));
  return true;
}

void AwaitJackShutdownThreadGone(JackCycleGate& gate, const char* who) { AwaitThreadGone(gate.shutdownThread.exchange(0), who); }

bool TakeJackClientTurn(std::unique_lock<std::timed_mutex>* turn, int milliseconds) {
  *turn = std::unique_lock<std::timed_mutex>(gJackClientTurn, std::defer_lock);
  return turn->try_lock_for(std::chrono::milliseconds(milliseconds));
}

bool TakeJackClientTurnToOpen(std::unique_lock<std::timed_mutex>* turn) {
  *turn = std::unique_lock<std::timed_mutex>(gJackClientTurn, std::defer_lock);
  if (gJackCloseStuck.load() ? turn->try_lock() : turn->try_lock_for(std::chrono::seconds(2))) {
    gJackCloseStuck.store(false);
    return true;
  }
  gJackCloseStuck.store(true);
  // A close that let go just now has cleared the mark already: the turn is free then.
  if (!turn->try_lock()) return false;
  gJackCloseStuck.store(false);
  return true;
}

bool CloseJackClientWithin(jack_client_t* client, const char* who) {
  std::shared_ptr<Closing> closing = StartJackClientClose(client, who, 0);
  std::unique_lock<std::mutex> guard(closing->lock);
  if (closing->done.wait_for(guard, std::chrono::seconds(2), [&] { return closing->finished; })) return true;
  // Its thread clears the mark under the same lock once it lets go of the turn.
  gJackCloseStuck.store(true);
  std::fprintf(stderr, "%s: the JACK client did not close within 2 s; going on without it\n", who);
  return false;
}

bool CloseGatedJackClient(JackCycleGate& gate, jack_client_t* client, const char* who, bool wait) {
  gate.active.store(nullptr);
  AwaitJackCycleEnd(gate, who);
  if (!wait) {
    StartJackClientClose(client, who, gate.shutdownThread.exchange(0));
    gate.owner.compare_exchange_strong(client, nullptr);
    return true;
  }
  AwaitJackShutdownThreadGone(gate, who);
  const bool closed = CloseJackClientWithin(client, who);
  gate.owner.compare_exchange_strong(client, nullptr);
  return closed;
}
