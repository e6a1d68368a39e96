/*
 * Maps thread policy requests in the Mach style onto POSIX scheduling. Extended requests and
 * precedence requests of 0 or below go to SCHED_OTHER; positive precedence requests and
 * time-constraint requests go to SCHED_FIFO at fixed priorities. SetThreadFifoPriority checks a
 * switch that is read from the environment on first use. It records the system's answer in shared
 * atomics and prints a single note for the whole program when it falls back.
 */
#include "platform/threads/thread_policy.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Means that neither the environment nor SetRealtimeSchedulingEnabled has decided the switch yet.
constexpr int kEnabledUnread = -1;

std::atomic<int> gRealtimeEnabled{kEnabledUnread};
// Holds the answer to the latest SetThreadFifoPriority request, so a later refusal replaces an
// earlier grant.
std::atomic<int> gRealtimeGrant{kRealtimeUntried};
std::atomic<bool> gFallbackNoted{false};

void NoteFallbackOnce(const char* reason) {
  // exchange lets exactly one caller, across all threads, see false and print the note.
  if (gFallbackNoted.exchange(true)) return;
  std::fprintf(stderr,
               "zarin: real-time scheduling is not available (%s); timer, engine and disk threads "
               "run under normal scheduling\n",
               reason);
}

kern_return_t SetExtendedPolicy(pthread_t thread, const integer_t* info,
                                mach_msg_type_number_t count) {
  // A non-zero timeshare drops the thread to normal scheduling; zero leaves its policy unchanged.
  if (count < THREAD_EXTENDED_POLICY_COUNT) return KERN_INVALID_ARGUMENT;
  if (info[0] != 0) SetThreadNormalScheduling(thread);
  return KERN_SUCCESS;
}

kern_return_t SetPrecedencePolicy(pthread_t thread, const integer_t* info,
                                  mach_msg_type_number_t count) {
  if (count < THREAD_PRECEDENCE_POLICY_COUNT) return KERN_INVALID_ARGUMENT;
  // Positive importances map to FIFO priorities, for example 63 -> 70.
  if (info[0] <= 0) {
    SetThreadNormalScheduling(thread);
  } else {
    SetThreadFifoPriority(thread, FifoPriorityForImportance(info[0]));
  }
  return KERN_SUCCESS;
}

kern_return_t SetTimeConstraintPolicy(pthread_t thread, const integer_t* info,
                                      mach_msg_type_number_t count) {
  if (count < THREAD_TIME_CONSTRAINT_POLICY_COUNT) return KERN_INVALID_ARGUMENT;
  // Words 1 and 2 are computation and constraint. Period and preemptible are not read, and every
  // valid request gets the same priority.
  uint32_t computation = uint32_t(info[1]);
  uint32_t constraint = uint32_t(info[2]);
  if (computation == 0 || computation > constraint) return KERN_INVALID_ARGUMENT;
  SetThreadFifoPriority(thread, kTimeConstraintFifoPriority);
  return KERN_SUCCESS;
}

// Keeps a requested priority within the range the system reports for SCHED_FIFO.
int ClampFifoPriority(int priority) {
  return std::clamp(priority, sched_get_priority_min(SCHED_FIFO), sched_get_priority_max(SCHED_FIFO));
}

}  // namespace

// The importance is clamped to 1..63 and then raised by 7, giving 8..70, which stays below the
// time-constraint and timer priorities. Importance 100 -> 70, and 1 -> 8.
int FifoPriorityForImportance(integer_t importance) { return std::clamp(importance, 1, 63) + 7; }

kern_return_t thread_policy_set(thread_act_t thread, thread_policy_flavor_t flavor,
                                thread_policy_t policyInfo, mach_msg_type_number_t count) {
  pthread_t target;
  // The port must name a known thread before the flavour is looked at.
  if (policyInfo == nullptr || !PthreadOfThreadPort(thread, &target)) return KERN_INVALID_ARGUMENT;
  switch (flavor) {
    case THREAD_EXTENDED_POLICY:
      return SetExtendedPolicy(target, policyInfo, count);
    case THREAD_PRECEDENCE_POLICY:
      return SetPrecedencePolicy(target, policyInfo, count);
    case THREAD_TIME_CONSTRAINT_POLICY:
      return SetTimeConstraintPolicy(target, policyInfo, count);
    default:
      return KERN_INVALID_ARGUMENT;
  }
}

Boolean SetThreadFifoPriority(pthread_t thread, int priority) {
  // When switched off, nothing is asked of the system and the grant keeps its last value.
  if (!RealtimeSchedulingEnabled()) {
    NoteFallbackOnce("switched off");
    return false;
  }
  sched_param param{};
  param.sched_priority = ClampFifoPriority(priority);
  int error = pthread_setschedparam(thread, SCHED_FIFO, &param);
  if (error == 0) {
    gRealtimeGrant.store(kRealtimeGranted, std::memory_order_relaxed);
    return true;
  }
  gRealtimeGrant.store(kRealtimeRefused, std::memory_order_relaxed);
  NoteFallbackOnce(std::strerror(error));
  return false;
}

int CreateFifoThread(pthread_t* thread, pthread_attr_t* attributes, void* (*start)(void*), void* argument,
                     int priority) {
  if (RealtimeSchedulingEnabled()) {
    sched_param param{};
    param.sched_priority = ClampFifoPriority(priority);
    // Every attribute must be accepted and the thread must start; any failure falls through to a
    // plain create.
    if (pthread_attr_setinheritsched(attributes, PTHREAD_EXPLICIT_SCHED) == 0 &&
        pthread_attr_setschedpolicy(attributes, SCHED_FIFO) == 0 && pthread_attr_setschedparam(attributes, &param) == 0 &&
        pthread_create(thread, attributes, start, argument) == 0)
      return 0;
    // Switching back to inheritance makes the second pthread_create ignore the FIFO settings left
    // in the attributes, so the thread gets its creator's scheduling.
    pthread_attr_setinheritsched(attributes, PTHREAD_INHERIT_SCHED);
  }
  return pthread_create(thread, attributes, start, argument);
}

void SetThreadNormalScheduling(pthread_t thread) {
  sched_param param{};
  param.sched_priority = 0;
  // The result is not checked, because there is no weaker setting to fall back on.
  pthread_setschedparam(thread, SCHED_OTHER, &param);
}

void SetRealtimeSchedulingEnabled(Boolean enabled) {
  // Setting the switch before the first read means the environment is never consulted.
  gRealtimeEnabled.store(enabled ? 1 : 0, std::memory_order_relaxed);
}

Boolean RealtimeSchedulingEnabled() {
  int enabled = gRealtimeEnabled.load(std::memory_order_relaxed);
  if (enabled == kEnabledUnread) {
    const char* off = std::getenv("ZARIN_NO_REALTIME");
    enabled = (off == nullptr || std::strcmp(off, "0") == 0) ? 1 : 0;
    int expected = kEnabledUnread;
    // A value stored meanwhile by SetRealtimeSchedulingEnabled wins over the environment, and the
    // reload returns whichever value was stored.
    gRealtimeEnabled.compare_exchange_strong(expected, enabled, std::memory_order_relaxed);
    enabled = gRealtimeEnabled.load(std::memory_order_relaxed);
  }
  return enabled != 0;
}

RealtimeGrant RealtimeSchedulingGrant() {
  return RealtimeGrant(gRealtimeGrant.load(std::memory_order_relaxed));
}
