// The answer to the host's settle request: "has everything sent before this been handled?".
// The request comes in the host's input stream, behind the input sent before it. It is
// answered when the main thread is about to sleep with nothing in the inbox or the queue that
// the running loop takes, what was drawn shown, and every timer due soon has begun a turn
// since the last event was taken from the queue (so that the redraws and other work the
// program leaves to its timers are done too), and the program says it has no work of its own
// left (SetSettleWorkPendingHook).
#include "platform/events/events_internal.h"
#include "platform/events/host_input.h"

namespace {

// Timers due later than this are not waited for.
constexpr EventTime kSettleTimerHorizon = 1.5;

HostSettledProcPtr gSettled = nullptr;
SettleWorkPendingProcPtr gWorkPending = nullptr;
bool gRequested = false;
UInt32 gSerial = 0;
UInt32 gFlags = 0;
uint64_t gStamp = 0;      // counts requests, events taken and timer turns, in order
uint64_t gBusyStamp = 0;  // the last request or event taken

}  // namespace

namespace events_internal {

uint64_t NextSettleStamp() { return ++gStamp; }

void NoteEventTaken() { gBusyStamp = ++gStamp; }

void AnswerHostSettleRequest() {
  if (!gRequested) return;
  PumpHost(0);  // shows what was drawn, takes input that came meanwhile
  // Events left in the queue here are ones the running loop does not take (a menu being
  // tracked takes only mouse and cancelling keys, say): they wait for that loop to end, which
  // only more input does, so they do not hold the answer back.
  if (InboxPending() || !TimersHadTurnSince(gBusyStamp, kSettleTimerHorizon)) return;
  if (gWorkPending && gWorkPending(gFlags)) return;
  gRequested = false;
  if (gSettled) gSettled(gSerial);
}

}  // namespace events_internal

void PostHostSettleRequest(UInt32 serial, UInt32 flags) {
  gRequested = true;
  gSerial = serial;
  gFlags = flags;
  gBusyStamp = ++gStamp;
}

void SetHostSettledHook(HostSettledProcPtr settled) { gSettled = settled; }

void SetSettleWorkPendingHook(SettleWorkPendingProcPtr pending) { gWorkPending = pending; }
