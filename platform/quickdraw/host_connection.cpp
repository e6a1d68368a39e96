// The descriptor a host window's input arrives on, kept apart from the drawing code: the
// window-system headers it needs define names (Cursor, Region, Status) that the Toolbox types
// use too.
#include <poll.h>

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>

namespace qd_internal {

int HostConnectionFd(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info)) return -1;
#if defined(SDL_VIDEO_DRIVER_X11)
  if (info.subsystem == SDL_SYSWM_X11) return ConnectionNumber(info.info.x11.display);
#endif
  return -1;  // another window system: the pump waits in slices instead
}

bool HostInputMayWait(SDL_Window* window, unsigned long sentBefore) {
  if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) return true;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info)) return true;
#if defined(SDL_VIDEO_DRIVER_X11)
  if (info.subsystem == SDL_SYSWM_X11) {
    Display* display = info.info.x11.display;
    if (QLength(display) > 0 || NextRequest(display) != sentBefore) return true;
    pollfd connection{ConnectionNumber(display), POLLIN, 0};
    return poll(&connection, 1, 0) != 0;
  }
#endif
  return true;
}

unsigned long HostNextRequest(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info)) return 0;
#if defined(SDL_VIDEO_DRIVER_X11)
  if (info.subsystem == SDL_SYSWM_X11) return NextRequest(info.info.x11.display);
#endif
  return 0;
}

}  // namespace qd_internal
