#include "tests/shell/app/app_fixture.h"

#include <cstdlib>

#include "platform/events/classic_events.h"
#include "application/app/app_entry.h"
#include "application/app/idle_tasks.h"
#include "application/app/shutdown.h"
#include "application/app/startup.h"
#include "audio/devices/builtin_synth_output.h"
#include "base/app_state.h"
#include "base/idle_flag.h"
#include "base/preferences_file.h"
#include "song/prefs/window_layout.h"
#include "tests/platform/controls/ui_test_support.h"

namespace app_test {

namespace {
constexpr EventTimerInterval kQuitWatchInterval = 0.005;
constexpr EventTimerInterval kActionRetryInterval = 0.01;
bool gLoopTimedOut = false;

void EndStuckLoop(EventLoopTimerRef, void*) {
  gLoopTimedOut = true;
  QuitApplicationEventLoop();
}

// The program serves a quit at the idle timer's next firing, which right after start-up is a
// second away: once the quit flag is up and the queue is drained (the updates an open asked for
// are served first, as they are in the second the program would wait), the idle timer is made
// due now, so that the program's own timer procedure ends the loop without the wait.
void BringQuitForward(EventLoopTimerRef, void*) {
  if (gQuitFlag == 0 || !gIdleTimer.timer) return;
  if (GetNumEventsInQueue(GetMainEventQueue()) != 0) return;
  SetEventLoopTimerNextFireTime(gIdleTimer.timer, 0);
}

void RunAction(EventLoopTimerRef timer, void* action) {
  if (!ui_test::PostedInputHandled()) return;
  RemoveEventLoopTimer(timer);
  reinterpret_cast<void (*)()>(action)();
}
}  // namespace

void AppTest::SetUp() {
  headless_ = std::make_unique<zarin_test::ScopedEnv>("ZARIN_HEADLESS", "1");
  resources_ = std::make_unique<zarin_test::ScopedEnv>("ZARIN_APP_RESOURCES", ZARIN_TEST_APP_RESOURCES);
  preferences_ = std::make_unique<zarin_test::TempFolder>();
  preferencesFolder_ = std::make_unique<zarin_test::ScopedEnv>("XDG_CONFIG_HOME", preferences_->File("config"));
  ForgetPrefsFileSpec();
  // Keep the tests to in-process MIDI endpoints and the built-in synth: no JACK or ALSA client.
  if (!std::getenv("ZARIN_MIDI_DRIVERS")) setenv("ZARIN_MIDI_DRIVERS", "virtual,synth", 1);
  gQuitFlag = 0;
  gAppState[1] = 0;
  gAppState[4] = 0;
  SetIdleFlag(0);
  FlushEventQueue(GetMainEventQueue());
}

void AppTest::TearDown() {
  // The start-up connects the built-in synth to the output device once a process, and the
  // process ends with the program; the next case's start-up connects it again.
  MoveBuiltInSynthToOutput(kAudioDeviceUnknown);
  RemoveIdleTimer();
  FlushEventQueue(GetMainEventQueue());
  gQuitFlag = 0;
}

bool AppTest::RunUntilQuit(double limitSeconds) {
  gLoopTimedOut = false;
  EventLoopTimerRef guard = nullptr;
  InstallEventLoopTimer(GetMainEventLoop(), limitSeconds, limitSeconds, EndStuckLoop, nullptr, &guard);
  EventLoopTimerRef quitWatch = nullptr;
  InstallEventLoopTimer(GetMainEventLoop(), 0, kQuitWatchInterval, BringQuitForward, nullptr, &quitWatch);
  RunEventLoopUntilQuit();
  RemoveEventLoopTimer(quitWatch);
  RemoveEventLoopTimer(guard);
  return !gLoopTimedOut;
}

void AppTest::PostKey(char ch, UInt32 keyCode, UInt32 modifiers) {
  EventRef event = nullptr;
  ASSERT_EQ(noErr, CreateEvent(nullptr, kEventClassKeyboard, kEventRawKeyDown, 0, 0, &event));
  SetEventParameter(event, kEventParamKeyMacCharCodes, typeChar, 1, &ch);
  SetEventParameter(event, kEventParamKeyCode, typeUInt32, sizeof keyCode, &keyCode);
  SetEventParameter(event, kEventParamKeyModifiers, typeUInt32, sizeof modifiers, &modifiers);
  ASSERT_EQ(noErr, PostEventToQueue(GetMainEventQueue(), event, kEventPriorityStandard));
  ReleaseEvent(event);
}

void AppTest::After(double seconds, void (*action)()) {
  EventLoopTimerRef timer = nullptr;
  InstallEventLoopTimer(GetMainEventLoop(), seconds, kActionRetryInterval, RunAction, reinterpret_cast<void*>(action),
                        &timer);
}

}  // namespace app_test
