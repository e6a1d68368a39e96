/*
 * Runs cooperative threads as real detached pthreads, of which only one runs at a time. A single
 * mutex guards the manager, and the ID in `running` is the baton: each thread waits for it on its
 * own condition variable. NewThread adds a job to a ring that starts with the application thread,
 * and a yield hands the baton to a ready thread and blocks until the baton comes back. A thread's
 * body waits for its turn and runs its entry with the mutex released; FinishJob then passes the
 * baton on and returns premade threads to the pool. The calls that schedule accept only the
 * process's first thread or a cooperative thread and return threadProtocolErr to any other.
 */
#include "platform/threads/cooperative_threads.h"

#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <new>
#include <vector>

namespace {

using Lock = std::unique_lock<std::mutex>;

// Waits for the baton are taken in slices; the application thread says so on the console when
// a cooperative thread keeps the baton very long (it cannot take the baton back: the threads
// share data on the promise that nothing runs between their yields).
constexpr auto kBatonWaitSlice = std::chrono::seconds(1);
// Counted from when the application thread began waiting. The note is printed at most once per
// wait and may come up to one slice late.
constexpr auto kLongHoldNote = std::chrono::seconds(10);

// One job slot bound to one detached pthread. premade makes the thread go back to the pool after
// its job instead of exiting. started is set once the entry has been called, and from then on
// DisposeThread refuses the job. cancelled ends the thread's wait so that it deletes itself.
struct CoopThread {
  ThreadID id = kNoThreadID;  // kNoThreadID while idle in the pool
  ThreadState state = kReadyThreadState;
  ThreadEntryTPP entry = nullptr;
  void* param = nullptr;
  void** resultOut = nullptr;
  bool premade = false;
  bool started = false;
  bool cancelled = false;
  std::condition_variable baton;
};

struct ThreadManager {
  std::mutex lock;
  std::condition_variable appBaton;
  // The one ID allowed to run at present; it starts with the application thread.
  ThreadID running = kApplicationThreadID;
  // IDs are never reused: each job gets the next value, even when it runs on a recycled pthread.
  ThreadID nextId = kApplicationThreadID + 1;
  std::vector<CoopThread*> scheduled;  // threads with a job, in creation order
  std::vector<CoopThread*> pool;       // premade threads without a job
};

ThreadManager& Manager() {
  // The manager is never deleted, so detached threads still waiting on its mutex or condition
  // variables at exit do not touch destroyed objects.
  static ThreadManager* manager = new ThreadManager;  // pool threads outlive exit
  return *manager;
}

// Each cooperative pthread sets this to its own slot; it stays null on every other thread,
// including the application thread.
thread_local CoopThread* tSelf = nullptr;

// Whether this thread is the process's first one, asked of the system once a thread: a plug-in's
// own threads and the render thread ask at every host call.
// A child made by fork asks again: the thread that forked is its first.
thread_local int8_t tIsProcessThread = -1;
// The constant exists only so that the child handler is registered during static initialisation.
const int kForgetAfterFork = pthread_atfork(nullptr, nullptr, [] { tIsProcessThread = -1; });

// A cooperative thread answers with its job ID. Any other thread is the application thread only
// when its kernel thread ID equals the process ID; otherwise the answer is kNoThreadID.
ThreadID CallerID() {
  if (tSelf != nullptr) return tSelf->id;
  if (tIsProcessThread < 0) tIsProcessThread = gettid() == getpid() ? 1 : 0;
  return tIsProcessThread != 0 ? kApplicationThreadID : kNoThreadID;
}

CoopThread* FindScheduled(ThreadID id) {
  for (CoopThread* thread : Manager().scheduled) {
    if (thread->id == id) return thread;
  }
  return nullptr;
}

// The ring of turns: the application thread first, then the scheduled threads in order.
size_t RingSize() { return Manager().scheduled.size() + 1; }

// Position 0 is the application thread and position k is scheduled[k-1], so the ring changes as
// jobs are added and removed.
ThreadID RingID(size_t position) {
  return position == 0 ? kApplicationThreadID : Manager().scheduled[position - 1]->id;
}

// Returns 0 both for the application thread and for an ID that is not scheduled, so a walk from an
// unknown ID starts just after the application thread.
size_t RingPosition(ThreadID id) {
  for (size_t position = 1; position < RingSize(); ++position) {
    if (RingID(position) == id) return position;
  }
  return 0;
}

// The application thread is always ready; a job is ready only while it is scheduled and not
// stopped.
bool IsReady(ThreadID id) {
  if (id == kApplicationThreadID) return true;
  CoopThread* thread = FindScheduled(id);
  return thread != nullptr && thread->state == kReadyThreadState;
}

// The next ready thread after `after` in turn, never `skip`; kNoThreadID when there is none.
ThreadID NextReady(ThreadID after, ThreadID skip) {
  size_t size = RingSize();
  size_t from = RingPosition(after);
  // Steps 1..size visit each position once and end on `after` itself, so passing skip == after
  // covers every other thread. Example: with the ring [app, 5 stopped, 6 ready] and after == app,
  // step 1 finds 5 not ready and step 2 returns 6.
  for (size_t step = 1; step <= size; ++step) {
    ThreadID id = RingID((from + step) % size);
    if (id != skip && IsReady(id)) return id;
  }
  return kNoThreadID;
}

// Called with the mutex held. Only the receiver is woken; for an ID that is not scheduled, only
// `running` changes.
void HandBaton(ThreadID to) {
  ThreadManager& manager = Manager();
  manager.running = to;
  if (to == kApplicationThreadID) {
    manager.appBaton.notify_one();
  } else if (CoopThread* thread = FindScheduled(to)) {
    thread->baton.notify_one();
  }
}

void AwaitApplicationBaton(Lock& held) {
  ThreadManager& manager = Manager();
  auto since = std::chrono::steady_clock::now();
  bool noted = false;
  // The loop tests `running` rather than the wakeup, which also absorbs spurious wakeups. wait_for
  // releases the mutex while asleep, so other threads can call in.
  while (manager.running != kApplicationThreadID) {
    manager.appBaton.wait_for(held, kBatonWaitSlice);
    if (!noted && std::chrono::steady_clock::now() - since > kLongHoldNote) {
      noted = true;
      std::fprintf(stderr, "zarin: a cooperative thread has run for over 10 s without yielding\n");
    }
  }
}

void AwaitBaton(Lock& held, ThreadID me) {
  if (me == kApplicationThreadID) return AwaitApplicationBaton(held);
  CoopThread* self = tSelf;
  // The id test keeps an idle pool thread (id kNoThreadID) asleep whatever `running` holds.
  // cancelled ends the wait so that DisposeThread can retire a thread that never started.
  while (!(self->id != kNoThreadID && Manager().running == self->id) && !self->cancelled) {
    self->baton.wait_for(held, kBatonWaitSlice);
  }
}

// Returns only after another thread has handed the baton back to `me`, with the mutex held again.
void SwitchTo(Lock& held, ThreadID me, ThreadID to) {
  HandBaton(to);
  AwaitBaton(held, me);
}

void RemoveScheduled(CoopThread* thread) {
  auto& list = Manager().scheduled;
  list.erase(std::remove(list.begin(), list.end(), thread), list.end());
}

// premade and cancelled are left as they are, because they belong to the pthread rather than to
// the job.
void ClearJob(CoopThread* thread) {
  thread->id = kNoThreadID;
  thread->state = kReadyThreadState;
  thread->entry = nullptr;
  thread->param = nullptr;
  thread->resultOut = nullptr;
  thread->started = false;
}

// A job's entry has returned: store its result, pass the baton on, and park a premade thread.
void FinishJob(CoopThread* thread, void* result) {
  if (thread->resultOut != nullptr) *thread->resultOut = result;
  // The next holder is found before the removal, while the finished thread still has its ring
  // position. The turn therefore passes to the thread after it; finding it afterwards would
  // restart the walk after the application thread.
  ThreadID next = NextReady(thread->id, thread->id);
  RemoveScheduled(thread);
  ClearJob(thread);
  // A thread that is not premade is not parked: its body loop exits and it deletes itself.
  if (thread->premade) Manager().pool.push_back(thread);
  HandBaton(next);
}

void* RunCooperativeThread(void* argument) {
  CoopThread* self = static_cast<CoopThread*>(argument);
  tSelf = self;
  // A new thread blocks here until its creator, NewThread or CreateThreadPool, releases the mutex
  // after filling in the slot. It then waits until a yield hands it the baton.
  Lock held(Manager().lock);
  for (;;) {
    AwaitBaton(held, self->id);
    if (self->cancelled) break;
    self->started = true;
    held.unlock();
    // The entry runs unlocked so that it can call the yielding functions, which take the mutex
    // themselves.
    void* result = self->entry(self->param);
    held.lock();
    FinishJob(self, result);
    if (!self->premade) break;
  }
  held.unlock();
  // By this point the slot is in neither list, so its own pthread frees it.
  delete self;
  return nullptr;
}

// stackSize can only raise the stack above the default, never lower it. Returns null when
// allocation or pthread_create fails, leaving nothing behind.
CoopThread* StartThread(Size stackSize, bool premade) {
  CoopThread* thread = new (std::nothrow) CoopThread;
  if (thread == nullptr) return nullptr;
  thread->premade = premade;
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  size_t defaultSize = 0;
  pthread_attr_getstacksize(&attributes, &defaultSize);
  if (stackSize > 0 && size_t(stackSize) > defaultSize) {
    pthread_attr_setstacksize(&attributes, size_t(stackSize));
  }
  pthread_t handle;
  int error = pthread_create(&handle, &attributes, RunCooperativeThread, thread);
  pthread_attr_destroy(&attributes);
  if (error != 0) {
    delete thread;
    return nullptr;
  }
  pthread_setname_np(handle, "zarin-coop");
  return thread;
}

// A pool thread, or a new one; null with *error set when neither is possible.
CoopThread* TakeThread(ThreadOptions options, Size stackSize, OSErr* error) {
  ThreadManager& manager = Manager();
  // The pool is used only with kUsePremadeThread; without that option each job gets a new thread
  // that exits after the job.
  if ((options & kUsePremadeThread) != 0 && !manager.pool.empty()) {
    CoopThread* thread = manager.pool.back();
    manager.pool.pop_back();
    return thread;
  }
  // With an empty pool, a premade request fails unless kCreateIfNeeded allows a new thread.
  if ((options & kUsePremadeThread) != 0 && (options & kCreateIfNeeded) == 0) {
    *error = threadTooManyReqsErr;
    return nullptr;
  }
  CoopThread* thread = StartThread(stackSize, false);
  if (thread == nullptr) *error = memFullErr;
  return thread;
}

ThreadID Resolve(ThreadID id, ThreadID me) { return id == kCurrentThreadID ? me : id; }

}  // namespace

// Entry procedures are used directly, so there is nothing to allocate or to free.
ThreadEntryUPP NewThreadEntryUPP(ThreadEntryProcPtr entry) { return entry; }

void DisposeThreadEntryUPP(ThreadEntryUPP) {}

OSErr CreateThreadPool(ThreadStyle style, SInt16 numToCreate, Size stackSize) {
  if (style != kCooperativeThread || numToCreate < 0) return paramErr;
  Lock held(Manager().lock);
  for (SInt16 made = 0; made < numToCreate; ++made) {
    CoopThread* thread = StartThread(stackSize, true);
    // Threads made before a failure stay in the pool.
    if (thread == nullptr) return memFullErr;
    Manager().pool.push_back(thread);
  }
  return noErr;
}

OSErr GetFreeThreadCount(ThreadStyle style, SInt16* freeCount) {
  if (style != kCooperativeThread || freeCount == nullptr) return paramErr;
  Lock held(Manager().lock);
  *freeCount = SInt16(Manager().pool.size());
  return noErr;
}

OSErr NewThread(ThreadStyle style, ThreadEntryTPP entry, void* threadParam, Size stackSize,
                ThreadOptions options, void** threadResult, ThreadID* threadMade) {
  // Set first so that *threadMade is kNoThreadID after every failure.
  if (threadMade != nullptr) *threadMade = kNoThreadID;
  if (style != kCooperativeThread || entry == nullptr) return paramErr;
  if (CallerID() == kNoThreadID) return threadProtocolErr;
  Lock held(Manager().lock);
  OSErr error = noErr;
  CoopThread* thread = TakeThread(options, stackSize, &error);
  if (thread == nullptr) return error;
  thread->id = Manager().nextId++;
  // A suspended job stays out of turns until SetThreadState readies it.
  thread->state = (options & kNewSuspend) != 0 ? kStoppedThreadState : kReadyThreadState;
  thread->entry = entry;
  thread->param = threadParam;
  thread->resultOut = threadResult;
  // The job joins the end of the ring and does not run until a yield reaches it.
  Manager().scheduled.push_back(thread);
  if (threadMade != nullptr) *threadMade = thread->id;
  return noErr;
}

OSErr YieldToAnyThread() {
  ThreadID me = CallerID();
  if (me == kNoThreadID) return threadProtocolErr;
  Lock held(Manager().lock);
  // When the application thread finds no other ready thread, it returns at once. A cooperative
  // caller always switches, because the application thread is always ready; it returns when the
  // baton comes back.
  ThreadID next = NextReady(me, me);
  if (next != kNoThreadID) SwitchTo(held, me, next);
  return noErr;
}

OSErr YieldToThread(ThreadID suggestedThread) {
  ThreadID me = CallerID();
  if (me == kNoThreadID) return threadProtocolErr;
  ThreadID target = Resolve(suggestedThread, me);
  if (target == me) return noErr;
  Lock held(Manager().lock);
  // The application thread needs no lookup. Any other target must be a scheduled job, and a
  // stopped job is refused.
  if (target != kApplicationThreadID && FindScheduled(target) == nullptr) return threadNotFoundErr;
  if (!IsReady(target)) return threadProtocolErr;
  SwitchTo(held, me, target);
  return noErr;
}

OSErr GetCurrentThread(ThreadID* currentThreadID) {
  if (currentThreadID == nullptr) return paramErr;
  *currentThreadID = CallerID();
  if (*currentThreadID == kNoThreadID) return threadProtocolErr;
  return noErr;
}

OSErr GetThreadState(ThreadID threadToGet, ThreadState* threadState) {
  ThreadID me = CallerID();
  if (threadState == nullptr) return paramErr;
  ThreadID id = Resolve(threadToGet, me);
  Lock held(Manager().lock);
  // The baton holder reports running; otherwise the application thread is always ready, and a job
  // reports its stored state.
  if (id == Manager().running) {
    *threadState = kRunningThreadState;
  } else if (id == kApplicationThreadID) {
    *threadState = kReadyThreadState;
  } else if (CoopThread* thread = FindScheduled(id)) {
    *threadState = thread->state;
  } else {
    return threadNotFoundErr;
  }
  return noErr;
}

OSErr SetThreadState(ThreadID threadToSet, ThreadState newState, ThreadID suggestedThread) {
  ThreadID me = CallerID();
  if (me == kNoThreadID) return threadProtocolErr;
  if (newState > kRunningThreadState) return paramErr;
  ThreadID id = Resolve(threadToSet, me);
  Lock held(Manager().lock);
  CoopThread* thread = FindScheduled(id);
  // The application thread cannot be stopped; asking it to run only switches to it.
  if (id == kApplicationThreadID) {
    if (newState == kStoppedThreadState) return threadProtocolErr;
  } else if (thread == nullptr) {
    return threadNotFoundErr;
  } else {
    // A request to run is stored as ready, because `running` alone records who holds the baton.
    thread->state = newState == kStoppedThreadState ? kStoppedThreadState : kReadyThreadState;
  }
  // The caller gives the baton to the target at once and blocks while still ready.
  if (newState == kRunningThreadState && id != me) SwitchTo(held, me, id);
  if (newState == kStoppedThreadState && id == me) {
    ThreadID suggested = Resolve(suggestedThread, me);
    // A cooperative caller always finds a successor, because the application thread is always
    // ready. Once stopped, it waits until a later SetThreadState hands it the baton.
    ThreadID next = suggested != me && IsReady(suggested) ? suggested : NextReady(me, me);
    SwitchTo(held, me, next);
  }
  return noErr;
}

OSErr DisposeThread(ThreadID threadToDump, void* threadResult, Boolean recycleThread) {
  ThreadID me = CallerID();
  if (me == kNoThreadID) return threadProtocolErr;
  ThreadID id = Resolve(threadToDump, me);
  if (id == me || id == kApplicationThreadID) return threadProtocolErr;
  Lock held(Manager().lock);
  CoopThread* thread = FindScheduled(id);
  if (thread == nullptr) return threadNotFoundErr;
  // Only a job still waiting for its first turn can be disposed of; a job whose entry has begun
  // ends by returning from that entry.
  if (thread->started) return threadProtocolErr;
  // threadResult is stored as the result, since the entry never ran to produce one.
  if (thread->resultOut != nullptr) *thread->resultOut = threadResult;
  RemoveScheduled(thread);
  // Recycling parks the pthread in the pool as premade, so it loops for new jobs even if it was
  // made for a single job. Otherwise the cancellation wakes the thread and it deletes itself.
  if (recycleThread) {
    ClearJob(thread);
    thread->premade = true;
    Manager().pool.push_back(thread);
  } else {
    thread->cancelled = true;
    thread->baton.notify_one();
  }
  return noErr;
}
