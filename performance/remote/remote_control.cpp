#include "performance/remote/remote_control.h"

#include "performance/remote/remote_actions.h"
#include "performance/remote/remote_assignments.h"
#include "performance/remote/remote_feedback.h"
#include "performance/remote/remote_files.h"
#include "performance/remote/remote_matching.h"
#include "performance/remote/remote_window.h"
#include "platform/events/carbon_events.h"
#include "sequencer/midi/midi_input.h"
#include "sequencer/midi/realtime_processors.h"

namespace {

constexpr EventTimerInterval kKeyPollInterval = kEventDurationSecond / 60;  // a tick
EventLoopTimerRef gKeyPollTimer = nullptr;

// Without assignments there is nothing to poll for: the timer sleeps until a list gains one
// (WakeRemoteKeyPoll), so that an idle program is not woken every tick.
void RunKeyPoll(EventLoopTimerRef timer, void*) {
  if (!HasRemoteAssignments()) {
    SetEventLoopTimerNextFireTime(timer, kEventDurationForever);
    return;
  }
  PollRemoteKeyActions(gRealtimeProcessors);
}

}  // namespace

void WakeRemoteKeyPoll() {
  if (gKeyPollTimer) SetEventLoopTimerNextFireTime(gKeyPollTimer, kKeyPollInterval);
}

void InstallRemoteControl() {
  InstallRemoteMatching();
  InstallRemoteActions();
  InstallRemoteWindow();
}

void StartRemoteControl() {
  LoadRemotePreferences(true);
  if (!gKeyPollTimer)
    InstallEventLoopTimer(GetMainEventLoop(), kKeyPollInterval, kKeyPollInterval, RunKeyPoll, nullptr, &gKeyPollTimer);
}

void QuitRemoteControl() {
  if (gKeyPollTimer) RemoveEventLoopTimer(gKeyPollTimer);
  gKeyPollTimer = nullptr;
  SetRemoteQuitting(true);
  RunRemoteIdle();
  LoadRemotePreferences(false);
  gRemoteMidiHandler = nullptr;
  DisposeRemoteLists();
}
