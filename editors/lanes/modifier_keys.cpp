/*
 * Says whether a modifier key is held, from the live key map or, while gKeyboardCapture is set,
 * from gCapturedKeyMap.
 */
#include "editors/lanes/modifier_keys.h"

#include "performance/performance_tools.h"
#include "platform/events/classic_events.h"
#include "platform/events/key_codes.h"

bool IsKeyDown(uint16_t keyCode) {
  if (gKeyboardCapture) return IsKeyCodeInKeyMap(gCapturedKeyMap, keyCode);
  KeyMap keys{};
  GetKeys(keys);
  return IsKeyCodeInKeyMap(keys, keyCode);
}

bool IsOptionKeyDown() { return IsKeyDown(kVK_Option); }
bool IsControlKeyDown() { return IsKeyDown(kVK_Control); }
bool IsShiftKeyDown() { return IsKeyDown(kVK_Shift); }
bool IsCommandKeyDown() { return IsKeyDown(kVK_Command); }
