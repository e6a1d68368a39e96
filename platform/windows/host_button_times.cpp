/*
 * Works out when the X server saw a pointer event, on the program's own event clock.
 * HostInputStampOf pulls the server's millisecond stamp, and for a button its number, window and
 * point, out of an SDL window-system message. ServerTimeToEventTime feeds each stamp through one
 * HostServerClock, which carries the unwrapped last stamp and the least offset seen from call to
 * call. HostButtonPointIn then gives a press's point when it came to the SDL window itself.
 */
#include "platform/windows/host_button_times.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>

namespace {

constexpr double kLongestHandOver = 60;  // seconds: an older stamp is not trusted

}  // namespace

double ServerTimeToEventTime(HostServerClock* clock, uint32_t serverMs, double now) {
  double seconds = serverMs / 1000.0;
  // The signed cast of the difference unwraps the 32-bit counter. For example, lastMs 4294967000
  // followed by serverMs 200 adds 496 ms rather than about 49 days.
  if (clock->known) seconds = clock->lastSeconds + int32_t(serverMs - clock->lastMs) / 1000.0;
  // First call: serverMs 5000 at now 100 gives offset 95 and returns 100. Next, serverMs 5500 at
  // now 100.8 gives 95.3, which is not below 95, so the result is 100.5.
  if (!clock->known || now - seconds < clock->offset) clock->offset = now - seconds;
  clock->known = true;
  clock->lastMs = serverMs;
  clock->lastSeconds = seconds;
  const double when = seconds + clock->offset;
  return now - when > kLongestHandOver ? now : when;  // never later than now: the offset is the least
}

bool HostInputStampOf(const SDL_Event& event, HostInputStamp* stamp) {
#if defined(SDL_VIDEO_DRIVER_X11)
  if (event.type != SDL_SYSWMEVENT || !event.syswm.msg || event.syswm.msg->subsystem != SDL_SYSWM_X11)
    return false;
  const XEvent& x = event.syswm.msg->msg.x11.event;
  *stamp = HostInputStamp();
  if (x.type == MotionNotify) {
    stamp->serverMs = uint32_t(x.xmotion.time);
    return true;
  }
  if (x.type != ButtonPress && x.type != ButtonRelease) return false;
  stamp->serverMs = uint32_t(x.xbutton.time);
  stamp->press = x.type == ButtonPress;
  // X buttons 4 to 7 are wheel steps; SDL numbers the side buttons 8 and 9 as its 4 and 5.
  const unsigned b = x.xbutton.button;
  // For example, X button 8 becomes 4, and buttons 4 to 7 give 0, the same as a move.
  stamp->button = b <= 3 ? uint8_t(b) : b >= 8 ? uint8_t(b - 4) : uint8_t(0);
  stamp->window = x.xbutton.window;
  stamp->x = x.xbutton.x;
  stamp->y = x.xbutton.y;
  return true;
#else
  (void)event;
  (void)stamp;
  return false;
#endif
}

bool HostButtonPointIn(void* sdlWindow, const HostInputStamp& stamp, int* x, int* y) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  // Only a press delivered to the SDL window's own X window counts. A stamp whose window is 0 (a
  // motion) or a child window gives false, and x and y are left untouched.
  if (!sdlWindow || stamp.window == 0 || !SDL_GetWindowWMInfo(static_cast<SDL_Window*>(sdlWindow), &info) ||
      info.subsystem != SDL_SYSWM_X11 || info.info.x11.window != stamp.window)
    return false;
  *x = stamp.x;
  *y = stamp.y;
  return true;
#else
  (void)sdlWindow;
  (void)stamp;
  (void)x;
  (void)y;
  return false;
#endif
}
