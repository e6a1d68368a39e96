#include "audio/engine/engine_thread.h"

#include <algorithm>
#include <cstdio>

#include "audio/devices/audio_driver.h"
#include "audio/engine/engine_channels.h"
#include "audio/engine/engine_prepare.h"
#include "audio/render/mix_cycle.h"
#include "audio/streams/stream_reads.h"
#include "platform/coreaudio/audio_host_time.h"
#include "platform/threads/mach_semaphores.h"
#include "platform/threads/thread_pauses.h"
#include "platform/threads/thread_policy.h"

EngineWorker gEngineQueue;
EngineWorker gDiskQueue;
EngineWorker* gEngineWorkers = nullptr;
std::atomic<void*> gEngineRecordObject{nullptr};

double EngineBufferPeriodSeconds() {
  float rate = gAudioSampleRate > 0.0f ? gAudioSampleRate : 44100.0f;
  return double(gAudioBufferFrames.load()) / double(rate);
}

namespace {

// A full ring is retried: first by yielding, then with 20-microsecond sleeps, about 20 ms in
// all, before the message is refused.
constexpr int32_t kPostYields = 64;
constexpr int32_t kPostRetries = kPostYields + 1000;
EngineRequestHandler gRequestHandlers[10] = {};
std::atomic_flag gWorkerListLock = ATOMIC_FLAG_INIT;

void LockWorkerList() {
  while (gWorkerListLock.test_and_set(std::memory_order_acquire)) YieldProcessor();
}
void UnlockWorkerList() { gWorkerListLock.clear(std::memory_order_release); }

void UnlinkWorker(EngineWorker* worker) {
  LockWorkerList();
  for (EngineWorker** p = &gEngineWorkers; *p; p = &(*p)->next) {
    if (*p == worker) {
      *p = worker->next;
      break;
    }
  }
  worker->next = nullptr;
  UnlockWorkerList();
}

// While a thread defers its signals, posts only note which workers are owed one.
thread_local DeferredWorkerSignals* tDeferredSignals = nullptr;
// While set, the thread's deferred posts may wait for a polling worker's next look.
thread_local bool tPostsMayWaitForPoll = false;

// Between a post (its message appended) and the read of the worker's polling flag, and between
// the worker clearing that flag and its last look at the ring: with a full fence on both sides,
// either the poster sees the flag cleared and signals, or the worker finds the message.
bool WorkerFindsPostsByItself(EngineWorker* worker) {
  std::atomic_thread_fence(std::memory_order_seq_cst);
  if (!worker->polling.load(std::memory_order_relaxed)) return false;
  return CountEngineMessages(worker) < RingCapacity(worker->ring) / 2;
}

// How long a polling worker waits between looks at its ring: one buffer period (at least
// 1 ms, at most 50 ms).
uint32_t PollNanoseconds() { return uint32_t(std::clamp(EngineBufferPeriodSeconds() * 1e9, 1e6, 5e7)); }

// Between passes over the ring. A polling worker waits one poll interval while messages keep
// coming and for kQuietPolls empty looks after; then it clears its polling flag, looks at its
// ring once more (a post that saw the flag still set is found here) and sleeps until signalled
// or the idle time-out.
void WaitForNextPass(EngineWorker* worker, bool tookMessages, uint32_t* emptyLooks, mach_timespec_t idle) {
  semaphore_t s = worker->semaphore.load();
  if (worker->flags.load(std::memory_order_relaxed) & kWorkerFlagPollsRing) {
    if (tookMessages) *emptyLooks = 0;
    if (tookMessages || (worker->polling.load(std::memory_order_relaxed) && ++*emptyLooks < kQuietPolls)) {
      worker->polling.store(true, std::memory_order_relaxed);
      uint32_t nanos = PollNanoseconds();
      semaphore_timedwait(s, mach_timespec_t{nanos / 1000000000u, int32_t(nanos % 1000000000u)});
      return;
    }
    worker->polling.store(false, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (CountEngineMessages(worker) != 0) return;
  }
  semaphore_timedwait(s, idle);
}

int32_t RunMessage(EngineWorker* worker, const EngineMessage& m, bool* quit) {
  switch (m.code) {
    case kEngineMsgNone: return kEngineErrUnsupported;
    case kEngineMsgReaderHalf0:
    case kEngineMsgReaderHalf1:
      return m.object ? RunStreamDecode(static_cast<EngineChannel*>(m.object), m.code - 4) : 0;
    case kEngineMsgMixCycle: {
      if (m.object && m.object == gEngineRecordObject.load())
        AdvanceEngineSampleClock(static_cast<EngineChannel*>(m.object), gAudioBufferFrames.load());
      int32_t result = MixEngineCycle(static_cast<EngineChannel*>(m.object), nullptr, nullptr, worker,
                                      worker->mixChannelFilter);
      worker->cyclesMixed.fetch_add(1, std::memory_order_release);
      return result;
    }
    case kEngineMsgForwardRecord: return PostEngineMessage(m.object, kEngineMsgWriteRecord, &gDiskQueue);
    case kEngineMsgQuit: *quit = true; return 0;
    case kEngineMsgReadHalf0:
    case kEngineMsgReadHalf1:
    case kEngineMsgWriteRecord:
    case kEngineMsgRenderPlugin: {
      EngineRequestHandler h = gRequestHandlers[m.code];
      return h ? h(m.object, m.code, worker) : 0;
    }
    default: return 0;
  }
}

}  // namespace

int32_t RunStreamDecode(EngineChannel* channel, int32_t half) {
  half &= 1;
  int32_t result = DecodeStreamHalf(channel, half);
  channel->halfBusy[half] = 0;
  channel->halfCompleted[half].fetch_add(1, std::memory_order_release);
  return result;
}

void LinkEngineWorker(EngineWorker* worker) {
  LockWorkerList();
  worker->next = gEngineWorkers;
  gEngineWorkers = worker;
  UnlockWorkerList();
}

int32_t CopyEngineWorkers(EngineWorker** workers, int32_t capacity) {
  int32_t count = 0;
  LockWorkerList();
  for (EngineWorker* w = gEngineWorkers; w && count < capacity; w = w->next) workers[count++] = w;
  UnlockWorkerList();
  return count;
}

void SignalEngineWorker(EngineWorker* worker) {
  semaphore_t s = worker->semaphore.load(std::memory_order_acquire);
  if (s) semaphore_signal(s);
}

void SetEngineRequestHandler(int32_t code, EngineRequestHandler handler) {
  if (code >= 0 && code < 10) gRequestHandlers[code] = handler;
}

int32_t RunEngineWorker(EngineWorker* worker) {
  mach_timespec_t idle{worker->waitSeconds ? worker->waitSeconds : 8u, 0};
  if (!worker->semaphore.load()) {
    semaphore_t s = 0;
    kern_return_t kr = semaphore_create(mach_task_self(), &s, SYNC_POLICY_FIFO, 0);
    worker->status.store(kr);
    if (kr != KERN_SUCCESS || !s) {
      DisposeEngineWorker(worker);
      worker->running.store(false);
      return 0;
    }
    worker->semaphore.store(s, std::memory_order_release);
  }
  bool quit = false;
  EngineMessage pending;
  bool havePending = false;
  uint32_t emptyLooks = 0;
  while (!quit) {
    int32_t error = 0;
    bool took = false;
    worker->inPass.store(true);  // before the take: a wait that sees the ring empty sees this
    while (error == 0 && !quit) {
      if (!havePending && !TakeEngineMessage(worker->ring, &pending)) break;
      havePending = false;
      took = true;
      worker->messagesTaken.fetch_add(1, std::memory_order_relaxed);
      error = RunMessage(worker, pending, &quit);
    }
    worker->inPass.store(false);
    // After a failed message the pass starts again at once: the messages behind it do not
    // wait for the next signal.
    if (error != 0) LatchAudioEngineError(int16_t(error));
    else if (!quit) WaitForNextPass(worker, took, &emptyLooks, idle);
  }
  worker->polling.store(false);
  DisposeEngineWorker(worker);
  worker->running.store(false, std::memory_order_release);
  return 0;
}

thread_local bool tOnDeviceThread = false;

EngineDeviceThreadScope::EngineDeviceThreadScope() : previous_(tOnDeviceThread) { tOnDeviceThread = true; }

EngineDeviceThreadScope::~EngineDeviceThreadScope() { tOnDeviceThread = previous_; }

int32_t PostEngineMessage(void* object, int32_t code, EngineWorker* worker) {
  EngineMessageRing* ring = worker->ring;
  if (!ring) {
    worker->overflows.fetch_add(1);
    return kEngineErrRingFull;
  }
  bool selfPost = worker->hasThread.load() && IsCurrentHostThread(worker->thread);
  for (int32_t attempt = 0;; ++attempt) {
    if (TryAppendEngineMessage(ring, object, code)) {
      if (tDeferredSignals == nullptr || !tDeferredSignals->Owe(worker, !tPostsMayWaitForPoll))
        SignalEngineWorker(worker);
      return 0;
    }
    // Full: wake the worker and give it a moment, a bounded number of times. The worker
    // posting to its own ring cannot wait for itself.
    SignalEngineWorker(worker);
    if (tOnDeviceThread || selfPost || attempt >= kPostRetries || !worker->running.load()) break;
    if (attempt < kPostYields) YieldProcessor();
    else PauseThreadMicros(20);
  }
  worker->overflows.fetch_add(1);
  if (!(worker->flags.load() & kWorkerFlagQuietFullRing)) LatchAudioEngineError(kEngineErrRingFull);
  return kEngineErrRingFull;
}

int32_t CountEngineMessages(const EngineWorker* worker) { return CountRingMessages(worker->ring); }

void DisposeEngineWorker(EngineWorker* worker) {
  UnlinkWorker(worker);
  semaphore_t s = worker->semaphore.exchange(0);
  if (s) semaphore_destroy(mach_task_self(), s);
  worker->flags.fetch_and(~0x02u);
  EngineMessageRing* ring = worker->ring;
  worker->ring = nullptr;
  DisposeEngineMessageRing(ring);
}

int16_t SetThreadPolicy(int32_t mode, int32_t timeshare, int32_t importance, double periodSeconds) {
  if (mode < 2 || mode > 5) return -50;
  thread_act_t self = mach_thread_self();
  if (mode <= 3) {
    thread_extended_policy_data_t extended{timeshare != 0};
    kern_return_t kr = thread_policy_set(self, THREAD_EXTENDED_POLICY, reinterpret_cast<thread_policy_t>(&extended),
                                         THREAD_EXTENDED_POLICY_COUNT);
    if (kr != KERN_SUCCESS) return int16_t(kr);
    thread_precedence_policy_data_t precedence{importance};
    return int16_t(thread_policy_set(self, THREAD_PRECEDENCE_POLICY, reinterpret_cast<thread_policy_t>(&precedence),
                                     THREAD_PRECEDENCE_POLICY_COUNT));
  }
  double period = periodSeconds * AudioGetHostClockFrequency();
  thread_time_constraint_policy_data_t tc{};
  tc.period = uint32_t(period);
  tc.computation = uint32_t(period * (mode - 1) / 5.0);
  tc.constraint = uint32_t(period * 0.8);
  tc.preemptible = 1;
  return int16_t(thread_policy_set(self, THREAD_TIME_CONSTRAINT_POLICY, reinterpret_cast<thread_policy_t>(&tc),
                                   THREAD_TIME_CONSTRAINT_POLICY_COUNT));
}

void DrainSemaphore(semaphore_t semaphore) {
  if (!semaphore) return;
  mach_timespec_t none{0, 10};
  // Bounded: every pending signal is taken, and at most this many.
  for (int32_t i = 0; i < 1 << 20; ++i) {
    if (semaphore_timedwait(semaphore, none) != KERN_SUCCESS) return;
  }
}

void* EngineThreadEntry(void* arg) {
  EngineWorker* worker = static_cast<EngineWorker*>(arg);
  worker->flags.fetch_or(kWorkerFlagQuietFullRing);
  worker->periodNanoseconds = uint32_t(EngineBufferPeriodSeconds() * 1e9);
  int16_t r = SetEngineThreadPolicy();
  if (r != 0) std::fprintf(stderr, "engine thread: scheduling policy refused (%d), running normally\n", r);
  RunEngineWorker(worker);
  return nullptr;
}

int16_t SetEngineThreadPolicy() {
  int32_t mode = GetAudioMode();
  return SetThreadPolicy(mode, 0, mode == 2 ? 60 : 63, EngineBufferPeriodSeconds());
}

DeferredWorkerSignals::DeferredWorkerSignals() : outer_(tDeferredSignals) {
  if (outer_ == nullptr) tDeferredSignals = this;
}

DeferredWorkerSignals::~DeferredWorkerSignals() {
  if (outer_ != nullptr) return;
  tDeferredSignals = nullptr;
  for (int32_t i = 0; i < count_; ++i) {
    if (urgent_[i] || !WorkerFindsPostsByItself(owed_[i])) SignalEngineWorker(owed_[i]);
  }
}

bool DeferredWorkerSignals::Owe(EngineWorker* worker, bool urgent) {
  for (int32_t i = 0; i < count_; ++i) {
    if (owed_[i] != worker) continue;
    urgent_[i] = urgent_[i] || urgent;
    return true;
  }
  if (count_ == kMaxOwed) return false;  // the caller signals at once
  urgent_[count_] = urgent;
  owed_[count_++] = worker;
  return true;
}

PostsMayWaitForPoll::PostsMayWaitForPoll(bool mayWait) : previous_(tPostsMayWaitForPoll) {
  tPostsMayWaitForPoll = mayWait;
}

PostsMayWaitForPoll::~PostsMayWaitForPoll() { tPostsMayWaitForPoll = previous_; }
