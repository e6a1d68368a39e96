#include "tests/performance/remote/lock_counter.h"

#include <dlfcn.h>
#include <pthread.h>

#include <atomic>

namespace {

thread_local bool tCounting = false;
std::atomic<uint32_t> gLocks{0};

void Note() {
  if (tCounting) gLocks.fetch_add(1);
}

}  // namespace

// The C library's own entries, found once before any thread counts (dlsym may lock).
using MutexCall = int (*)(pthread_mutex_t*);
using RwCall = int (*)(pthread_rwlock_t*);
// Resolved at the first call (static initialisers lock before this file's would run).
template <typename Call>
Call Next(Call* slot, const char* name) {
  if (!*slot) *slot = reinterpret_cast<Call>(dlsym(RTLD_NEXT, name));
  return *slot;
}
MutexCall gLock, gTryLock;
RwCall gReadLock, gWriteLock;

extern "C" {
int pthread_mutex_lock(pthread_mutex_t* mutex) {
  Note();
  return Next(&gLock, "pthread_mutex_lock")(mutex);
}
int pthread_mutex_trylock(pthread_mutex_t* mutex) {
  Note();
  return Next(&gTryLock, "pthread_mutex_trylock")(mutex);
}
int pthread_rwlock_rdlock(pthread_rwlock_t* lock) {
  Note();
  return Next(&gReadLock, "pthread_rwlock_rdlock")(lock);
}
int pthread_rwlock_wrlock(pthread_rwlock_t* lock) {
  Note();
  return Next(&gWriteLock, "pthread_rwlock_wrlock")(lock);
}
}

namespace remote_test {

CountedLocks::CountedLocks() {
  gLocks.store(0);
  tCounting = true;
}

CountedLocks::~CountedLocks() { tCounting = false; }

uint32_t CountedLocks::Count() const { return gLocks.load(); }

}  // namespace remote_test
