/*
 * Holds one script of steps in a file-level queue and feeds it through the host event pump. Once
 * StartInputScript installs ScriptPump, each pump call with a positive maxWait posts at most one
 * step, and only when no mouse-button, key or OS event is still queued. A hold step pauses feeding
 * until its real time has passed, then is dropped without posting anything. RunScript replaces the
 * queue and cancels a hold, and StopInputScript empties the queue and uninstalls the pump.
 */
#include "tests/shell/fields/input_script.h"

#include <unistd.h>

#include <deque>

#include "platform/events/classic_events.h"
#include "platform/events/host_input.h"

namespace fields_test {

namespace {

std::deque<Step> gScript;
bool gHolding = false;
EventTime gHoldEnd = 0;

bool InputPending() {
  EventRecord record;
  // EventAvail only peeks, so the event stays queued for the code under test.
  return EventAvail(mDownMask | mUpMask | keyDownMask | autoKeyMask | osMask, &record);
}

void Feed(const Step& step) {
  switch (step.kind) {
    case Step::kMove: PostHostMouseEvent(kEventMouseMoved, step.where, 0, 0); break;
    case Step::kDown: PostHostMouseEvent(kEventMouseDown, step.where, 1, 0); break;
    case Step::kUp: PostHostMouseEvent(kEventMouseUp, step.where, 1, 0); break;
    case Step::kKey:
      // A key step posts both the down and the up, so no key is left held.
      PostHostKeyEvent(kEventRawKeyDown, step.keyCode, step.modifiers, SInt16(step.ch));
      PostHostKeyEvent(kEventRawKeyUp, step.keyCode, step.modifiers, SInt16(step.ch));
      break;
    case Step::kHold: break;
  }
}

void ScriptPump(EventTime maxWait) {
  if (maxWait <= 0 || gScript.empty()) return;
  if (gHolding) {
    if (GetCurrentEventTime() < gHoldEnd) {
      // While the hold lasts, each call sleeps 1 ms and returns, so a caller looping on the pump
      // does not spin.
      usleep(1000);
      return;
    }
    gHolding = false;
    gScript.pop_front();
    if (gScript.empty()) return;
  }
  // Nothing is fed while an earlier input event waits, so each step is handled before the next one
  // changes the live mouse state.
  if (InputPending()) return;
  Step step = gScript.front();
  if (step.kind == Step::kHold) {
    gHolding = true;
    // Ticks are sixtieths of a second and event time is in seconds, so Hold(10) ends about 0.167 s
    // after the hold step is reached; the step stays at the front until then.
    gHoldEnd = GetCurrentEventTime() + step.ticks / 60.0;
    return;
  }
  gScript.pop_front();
  Feed(step);
}

}  // namespace

void RunScript(std::vector<Step> steps) {
  gScript.assign(steps.begin(), steps.end());
  // A hold from the previous script must not delay or pop the new script's first step.
  gHolding = false;
}

size_t StepsLeft() { return gScript.size(); }

void PressAt(Point p) { PostHostMouseEvent(kEventMouseDown, p, 1, 0); }

void StartInputScript() {
  RunScript({});
  SetHostEventPump(ScriptPump);
}

void StopInputScript() {
  RunScript({});
  SetHostEventPump(nullptr);
}

}  // namespace fields_test
