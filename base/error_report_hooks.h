// What the error reporter asks of the dialog toolkit: showing its message alert. Installed by
// the dialog toolkit at start-up (InstallErrorReportHooks in toolkit/dialogs/dialog_alerts.h);
// an entry not installed does nothing, and the alert's text goes to the console instead.
#pragma once

#include <cstdint>

struct ErrorReportHooks {
  // Shows caution alert alertId with the ParamText strings and returns the item hit. Main
  // thread only.
  int16_t (*showCautionAlert)(int16_t alertId);
  // Draws now what waits to be drawn in the program's windows (the place of a dialog that
  // just closed, say), so that they are whole behind a message alert; and again while the
  // alert is up, for windows moved or sized under it (DrawWindowsBehindAlert). Main thread only. Installed by InstallEventDispatchHooks
  // (application/app/app_events.cpp).
  void (*drawWaitingWindows)();
};
extern ErrorReportHooks gErrorReportHooks;
