#include <pthread.h>

#include "platform/system/host_time.h"
#include "platform/threads/thread_policy.h"
#include "platform/threads/word_waits.h"
#include "platform/timing/timer_slots.h"

namespace {

// A thread waits on its slot's wake word, an armed one until its deadline (an absolute wait
// on the monotonic clock, as precise as a sleep), so that a removal or a new deadline from
// outside wakes it at once; one wake-up a fire, which keeps an idle program asleep. An unarmed
// task's thread looks again once a second (every change wakes it; this only bounds the wait).
constexpr uint64_t kIdleWaitNanos = 1000000000;

// One turn of the timer loop; false when the task was removed and the thread should end.
bool RunTimerTurn(TimerSlot& slot) {
  if (slot.state.load() == kSlotRemoved) return false;
  uint32_t seen = slot.wakeWord.load();
  AdoptRequestedDeadline(slot);
  uint64_t now = HostTimeNanos();
  if (!slot.armed) {
    WaitOnWordUntil(slot.wakeWord, seen, now + kIdleWaitNanos);
    return true;
  }
  if (now < slot.deadline) {
    WaitOnWordUntil(slot.wakeWord, seen, slot.deadline);
    return true;
  }
  uint32_t expected = kSlotIdle;
  if (!slot.state.compare_exchange_strong(expected, kSlotFiring)) return true;
  return FireTimerSlot(slot);
}

void* RunTimerThread(void* argument) {
  TimerSlot& slot = *static_cast<TimerSlot*>(argument);
  SetThreadFifoPriority(pthread_self(), kTimerTaskFifoPriority);
  while (RunTimerTurn(slot)) {
  }
  ReleaseTimerSlot(slot);
  return nullptr;
}

}  // namespace

bool StartTimerThread(TimerSlot& slot) {
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  pthread_t thread;
  // Real-time from its start: a task primed at once (the clock's at Play) fires on time however
  // busy the processors are.
  int error = CreateFifoThread(&thread, &attributes, RunTimerThread, &slot, kTimerTaskFifoPriority);
  pthread_attr_destroy(&attributes);
  if (error != 0) return false;
  pthread_setname_np(thread, "zarin-timer");
  return true;
}
