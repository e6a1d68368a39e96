// The answer to the host's settle request: it never comes before the input sent ahead of the
// request has been handled and the work that handling left to the timers has been done.
#include <string>
#include <vector>

#include "tests/platform/events/events_test_support.h"

namespace {

using namespace events_test;

struct SettleState {
  std::vector<std::string> log;  // what happened, in order, "answer N" among it
  EventLoopTimerRef deferred = nullptr, idle = nullptr, distant = nullptr;
  int requests = 0;              // settle requests the fake host still sends, one a pump pass
};
SettleState* gState = nullptr;

void LogDeferred(EventLoopTimerRef, void*) { gState->log.push_back("deferred"); }
void LogIdle(EventLoopTimerRef, void*) {
  if (gState->log.empty() || gState->log.back() != "idle") gState->log.push_back("idle");
}
void LogDistant(EventLoopTimerRef, void*) { gState->log.push_back("distant"); }

// The input: handled now, with part of its work left to a one-shot timer (a redraw, say).
OSStatus HandleInput(EventHandlerCallRef, EventRef, void*) {
  gState->log.push_back("input");
  InstallEventLoopTimer(GetMainEventLoop(), 0.05, 0, LogDeferred, nullptr, &gState->deferred);
  return noErr;
}

// The host: input, then a settle request behind it, as the window system delivers them.
void HostSendsInputThenRequest(EventTime) {
  if (gState->requests == 0) return;
  --gState->requests;
  PostTestEvent(kTestClass, 1);
  PostHostSettleRequest(UInt32(gState->requests + 1));
}

void Answer(UInt32 serial) { gState->log.push_back("answer " + std::to_string(serial)); }

class SettleAnswerTest : public EventsTest {
 protected:
  void SetUp() override {
    EventsTest::SetUp();
    gState = &state_;
    SetManualEventClock(true, 100.0);
    SetHostSettledHook(Answer);
    InstallEventLoopTimer(GetMainEventLoop(), 0.1, 0.1, LogIdle, nullptr, &state_.idle);
    InstallEventLoopTimer(GetMainEventLoop(), 60, 0, LogDistant, nullptr, &state_.distant);
  }
  void TearDown() override {
    for (EventLoopTimerRef t : {state_.deferred, state_.idle, state_.distant})
      if (t) RemoveEventLoopTimer(t);
    SetHostSettledHook(nullptr);
    gState = nullptr;
    EventsTest::TearDown();
  }
  SettleState state_;
};

TEST_F(SettleAnswerTest, TheAnswerComesAfterTheInputAheadOfItAndTheWorkItLeftToTimers) {
  ScopedHandler handler(GetApplicationEventTarget(), HandleInput, {{kTestClass, 1}}, nullptr);
  state_.requests = 1;
  SetHostEventPump(HostSendsInputThenRequest);
  RunCurrentEventLoop(1.0);
  // The input, the work it left, a turn of the periodic timer after both, then the answer; the
  // timer a minute away is not waited for.
  EXPECT_EQ(state_.log, (std::vector<std::string>{"input", "deferred", "idle", "answer 1", "idle"}));
}

TEST_F(SettleAnswerTest, EachRequestIsAnsweredOnceAndANewerOneReplacesAnOlder) {
  ScopedHandler handler(GetApplicationEventTarget(), HandleInput, {{kTestClass, 1}}, nullptr);
  // No input: a request alone is answered after a turn of the timers.
  PostHostSettleRequest(5);
  RunCurrentEventLoop(0.25);
  EXPECT_EQ(state_.log, (std::vector<std::string>{"idle", "answer 5", "idle"}));
  // Two requests before the loop looks: only the newer one is answered.
  state_.log.clear();
  PostHostSettleRequest(6);
  PostHostSettleRequest(7);
  RunCurrentEventLoop(0.25);
  EXPECT_EQ(state_.log, (std::vector<std::string>{"idle", "answer 7", "idle"}));
}

// The program's own background work (plug-in examinations, say): pending until the test says
// it is done; a request waits for it only when it asks to.
bool gBackgroundBusy = false;
Boolean BackgroundWorkPending(UInt32 flags) { return (flags & kSettleAfterBackgroundWork) != 0 && gBackgroundBusy; }

TEST_F(SettleAnswerTest, OnlyARequestThatAsksForItWaitsForBackgroundWork) {
  SetSettleWorkPendingHook(BackgroundWorkPending);
  gBackgroundBusy = true;
  PostHostSettleRequest(1);
  RunCurrentEventLoop(0.25);
  EXPECT_EQ(state_.log, (std::vector<std::string>{"idle", "answer 1", "idle"}));
  state_.log.clear();
  PostHostSettleRequest(2, kSettleAfterBackgroundWork);
  RunCurrentEventLoop(0.25);
  EXPECT_EQ(state_.log, (std::vector<std::string>{"idle"}));  // turns of the timer, no answer
  gBackgroundBusy = false;
  state_.log.clear();
  RunCurrentEventLoop(0.15);
  EXPECT_EQ(state_.log, (std::vector<std::string>{"answer 2", "idle"}));
  SetSettleWorkPendingHook(nullptr);
}

}  // namespace
