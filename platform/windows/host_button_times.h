// When the window system saw a mouse button go down or up. The toolkit below stamps its events
// with the time the program took them from the window system, which on a busy machine may come
// long after the click: a quick click whose release is taken only after the program drew the
// menu its press opened would look like a press held. The X server stamps each button event
// with its own clock; these map that clock onto the program's event clock. Kept apart from the
// window code: the window-system headers define names that the Toolbox types use too.
#pragma once

#include <cstdint>

union SDL_Event;

// The window system's clock (milliseconds, wrapping at 2^32) against the program's (seconds):
// the smallest difference seen between an event's stamp and the time the program took it,
// which is the clocks' offset plus the quickest hand-over.
struct HostServerClock {
  bool known = false;
  uint32_t lastMs = 0;
  double lastSeconds = 0;  // lastMs unwrapped, in seconds
  double offset = 0;
};

// The program's time (seconds) of an event the window system stamped serverMs, taken at now:
// never later than now, and now itself for a stamp that would put it more than a minute back.
double ServerTimeToEventTime(HostServerClock* clock, uint32_t serverMs, double now);

// The X server's stamp of a pointer event that an SDL window-system message carries. button is
// SDL's number of the button pressed or released (a wheel step or a move: 0). A button's
// event also says where it happened: the window it came to and the point in that window.
struct HostInputStamp {
  uint32_t serverMs = 0;
  uint8_t button = 0;
  bool press = false;
  unsigned long window = 0;
  int x = 0, y = 0;
};
// False when the message carries no pointer event.
bool HostInputStampOf(const SDL_Event& event, HostInputStamp* stamp);
// The stamped button's point in the SDL window, when it came to that window itself (not to a
// window inside it). SDL gives a button the pointer's last place it followed, which is stale
// when the pointer came back from another application's window without a move SDL took.
bool HostButtonPointIn(void* sdlWindow, const HostInputStamp& stamp, int* x, int* y);
