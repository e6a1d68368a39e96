// Opens and closes of JACK clients while a close holds the program's turn for good.
#include <gtest/gtest.h>
#include <jack/jack.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <string>

#include "platform/jack/jack_client_lifetime.h"
#include "platform/jack/jack_client_open.h"
#include "tests/test_support.h"

namespace {

// "At once": well inside the 2 s a turn is waited for, with room for a loaded machine.
constexpr double kAtOnceSeconds = 1.0;

double SecondsOf(const std::function<void()>& step) {
  const auto start = std::chrono::steady_clock::now();
  step();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The turn held here stands for a close that hangs with it: the first open waits its bound
// and gives up; those after it answer at once until the turn is found free again.
TEST(JackClientTurn, OpensBehindAStuckCloseAnswerAtOnceUntilTheTurnIsFree) {
  zarin_test::ScopedEnv server{"JACK_DEFAULT_SERVER", "zarin-no-server-" + std::to_string(getpid())};
  // A close an earlier case left stuck may have marked the turn: found free, the mark goes.
  {
    std::unique_lock<std::timed_mutex> free;
    ASSERT_TRUE(TakeJackClientTurnToOpen(&free)) << "the turn is still held by an earlier case";
  }
  std::unique_lock<std::timed_mutex> stuck;
  ASSERT_TRUE(TakeJackClientTurn(&stuck, 1000));
  EXPECT_GE(SecondsOf([] { EXPECT_EQ(OpenJackClient("turn-test"), nullptr); }), 1.5);
  for (int i = 0; i < 3; ++i)
    EXPECT_LT(SecondsOf([] { EXPECT_EQ(OpenJackClient("turn-test"), nullptr); }), kAtOnceSeconds) << "open " << i;
  stuck.unlock();

  std::unique_lock<std::timed_mutex> turn;
  EXPECT_TRUE(TakeJackClientTurnToOpen(&turn)) << "the free turn was not taken";
  turn = {};
  // Found free, the turn is waited for again.
  ASSERT_TRUE(TakeJackClientTurn(&stuck, 1000));
  EXPECT_GE(SecondsOf([&] { EXPECT_FALSE(TakeJackClientTurnToOpen(&turn)); }), 1.5);
  stuck.unlock();
  EXPECT_TRUE(TakeJackClientTurnToOpen(&turn));
}

TEST(JackClientTurn, OnlyTheOwnersShutDownIsHeeded) {
  JackCycleGate gate;
  int clients[2];
  gate.owner.store(reinterpret_cast<jack_client_t*>(&clients[0]));
  EXPECT_FALSE(NoteJackShutdownThread(gate, nullptr));
  EXPECT_FALSE(NoteJackShutdownThread(gate, &clients[1]));
  EXPECT_EQ(gate.shutdownThread.load(), 0);
  EXPECT_TRUE(NoteJackShutdownThread(gate, &clients[0]));
  EXPECT_EQ(gate.shutdownThread.load(), gettid());
}

// A close handed off does not wait for a turn held by a close that hangs, and the client
// goes once the turn is let go.
TEST(JackClientTurn, AHandedOffCloseReturnsAtOnceAndClosesLater) {
  const std::string name = "turn-close-" + std::to_string(getpid());
  jack_client_t* client = jack_client_open(name.c_str(), JackNoStartServer, nullptr);
  if (client == nullptr) GTEST_SKIP() << "no JACK server runs (tools/services start starts one)";
  jack_client_t* probe = jack_client_open(("turn-probe-" + std::to_string(getpid())).c_str(), JackNoStartServer, nullptr);
  ASSERT_NE(probe, nullptr);
  ASSERT_NE(jack_port_register(client, "p", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0), nullptr);
  ASSERT_EQ(jack_activate(client), 0);
  const std::string port = name + ":p";
  JackCycleGate gate;
  gate.owner.store(client);
  gate.active.store(client);

  std::unique_lock<std::timed_mutex> stuck;
  ASSERT_TRUE(TakeJackClientTurn(&stuck, 1000));
  EXPECT_LT(SecondsOf([&] { EXPECT_TRUE(CloseGatedJackClient(gate, client, "turn test", false)); }), kAtOnceSeconds);
  EXPECT_EQ(gate.owner.load(), nullptr);
  EXPECT_EQ(gate.active.load(), nullptr);
  EXPECT_NE(jack_port_by_name(probe, port.c_str()), nullptr) << "closed while the turn was held";
  stuck.unlock();
  EXPECT_TRUE(zarin_test::WaitUntil([&] { return jack_port_by_name(probe, port.c_str()) == nullptr; }, 5.0, 10))
      << "the client was not closed";
  jack_client_close(probe);
}

}  // namespace
