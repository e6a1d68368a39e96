/*
 * Finds where the mouse is by making a local point global and asking FindWindow, then compares the
 * result with an application window's own window.
 */
#include "toolkit/windows/mouse_location.h"

#include "platform/quickdraw/ports.h"
#include "base/event_records.h"

WindowRef FindWindowAtLocalPoint(Point local, int16_t* part) {
  LocalToGlobal(&local);
  WindowRef found = nullptr;
  WindowPartCode code = FindWindow(local, &found);
  if (part) *part = int16_t(code);
  return found;
}

bool IsMouseInWindowContent(const AppWindow* w) {
  WindowRef own = GetAppWindowRef(w);
  if (!own) return false;
  int16_t part = 0;
  // Both the window and the content part must match, so a point on that window's title bar gives
  // false.
  return FindWindowAtLocalPoint(gLastMousePoint, &part) == own && part == inContent;
}

void GlobalToLocalEventMouse() {
  gLastMousePoint = gLastEvent.where;
  GlobalToLocal(&gLastMousePoint);
}
