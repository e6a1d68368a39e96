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

}  // namespace

void NoteJackShutdownThread(JackCycleGate& gate) { gate.shutdownThread.store(pid_t(gettid())); }

void AwaitJackShutdownThreadGone(JackCycleGate& gate, const char* who) {
  const pid_t thread = gate.shutdownThread.exchange(0);
  if (thread == 0) return;
  const std::string task = "/proc/self/task/" + std::to_string(thread);
  for (int i = 0; i < 2000; ++i) {
    if (access(task.c_str(), F_OK) != 0) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  std::fprintf(stderr, "%s: the JACK thread that reported the server gone is still busy after 2 s\n", who);
}

bool TakeJackClientTurn(std::unique_lock<std::timed_mutex>* turn, int milliseconds) {
  *turn = std::unique_lock<std::timed_mutex>(gJackClientTurn, std::defer_lock);
  return turn->try_lock_for(std::chrono::milliseconds(milliseconds));
}

bool CloseJackClientWithin(jack_client_t* client, const char* who) {
  struct Closing {
    std::mutex lock;
    std::condition_variable done;
    bool finished = false;
  };
  auto closing = std::make_shared<Closing>();
  std::string name = who;
  std::thread([client, closing, name] {
    // Behind a close that hangs for good this one would hang too: the client is left then.
    std::unique_lock<std::timed_mutex> turn;
    if (TakeJackClientTurn(&turn, 60000)) jack_client_close(client);
    else std::fprintf(stderr, "%s: an earlier JACK client never closed; this one is left open\n", name.c_str());
    turn = {};
    std::lock_guard<std::mutex> guard(closing->lock);
    closing->finished = true;
    closing->done.notify_all();
  }).detach();
  std::unique_lock<std::mutex> guard(closing->lock);
  if (closing->done.wait_for(guard, std::chrono::seconds(2), [&] { return closing->finished; })) return true;
  std::fprintf(stderr, "%s: the JACK client did not close within 2 s; going on without it\n", who);
  return false;
}

bool CloseGatedJackClient(JackCycleGate& gate, jack_client_t* client, const char* who) {
  gate.active.store(nullptr);
  AwaitJackCycleEnd(gate, who);
  AwaitJackShutdownThreadGone(gate, who);
  return CloseJackClientWithin(client, who);
}
