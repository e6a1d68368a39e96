#include "application/app/app_entry.h"

#include <cstdio>

#include "platform/events/apple_events.h"
#include "platform/quickdraw/cursors.h"
#include "platform/quickdraw/screen.h"
#include "application/app/power_notifications.h"
#include "application/app/shutdown.h"
#include "application/app/startup.h"
#include "application/state_dump/state_dump.h"
#include "plugins/plugin_host_commands.h"
#include "toolkit/dialogs/dialog_alerts.h"
#include "song/model/song_context.h"

uint8_t gQuitFlag = 0;

void RunEventLoopUntilQuit() {
  if (gQuitFlag != 0) return;
  for (;;) {
    RunApplicationEventLoop();
    gQuitFlag = (gQuitFlag == 2) ? 0 : 1;
    if (gQuitFlag != 0) {
      // A ReWire device or library that refuses to close (it said why) keeps the program
      // running, as a quit the user cancelled.
      if (RunReWireCommand(kReWireClose) == 0) break;
      gQuitFlag = 0;
    }
  }
}

namespace {

// A program without a window is of no use unless it was asked to run headless: says what is
// missing instead of running unseen.
bool HasDisplayOrSaysWhy() {
  const char* problem = GetHostWindowProblem();
  if (!problem) return true;
  std::fprintf(stderr, "zarin: %s\nzarin: set DISPLAY to the X display to show the program on, "
               "or ZARIN_HEADLESS=1 to run it without a window\n", problem);
  return false;
}

}  // namespace

int RunZarin(const std::vector<std::string>& documents) {
  if (!HasDisplayOrSaysWhy()) return 1;
  if (IsScreenUnseen()) AnswerUnseenAlertsOnConsole();  // a headless run never waits on an alert
  PowerRegistration power;
  StartUpApplication(40);
  InstallQuitSignalHandlers();
  if (!documents.empty()) PostOpenDocumentsEventForPaths(documents);
  else PostOpenApplicationEvent();
  RegisterSystemPower(&power);
  InitCursor();
  InstallStateDump();
  RunEventLoopUntilQuit();
  WriteStateDumpIfAsked();
  DeregisterSystemPower(&power);
  QuitApplication(0);
  return 0;
}
