/*
 * Defines the shared event list state and reads items of the list's string resource.
 */
#include "editing/event_list/event_list_state.h"

#include "platform/resources/resource_manager.h"

EventListState gEventListState;

ConstStringPtr GetEventListText(int16_t n) {
  static Str255 text;
  text[0] = 0;
  GetIndString(text, kEventListTextsId, n);
  return text;
}
