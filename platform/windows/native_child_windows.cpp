#include "platform/windows/native_child_windows.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>

#include <algorithm>

namespace {

int gChildWindows = 0;  // children made and not disposed of

#if defined(SDL_VIDEO_DRIVER_X11)
struct HostX11 {
  Display* display = nullptr;
  Window window = 0;
};

bool GetHostX11(void* window, HostX11* host) {
  auto* sdl = static_cast<SDL_Window*>(window);
  if (!sdl) return false;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(sdl, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  host->display = info.info.x11.display;
  host->window = info.info.x11.window;
  return host->display != nullptr && host->window != 0;
}

// The global rectangle in the host window's pixels: the screen fills the window.
void ToHostPixels(const HostX11& host, const NativePlace& r, int* x, int* y, unsigned* w, unsigned* h) {
  XWindowAttributes attributes;
  double sx = 1.0, sy = 1.0;
  if (XGetWindowAttributes(host.display, host.window, &attributes) && r.screenWidth > 0 && r.screenHeight > 0) {
    sx = double(attributes.width) / double(r.screenWidth);
    sy = double(attributes.height) / double(r.screenHeight);
  }
  *x = int(r.left * sx);
  *y = int(r.top * sy);
  *w = unsigned(std::max(1, int((r.right - r.left) * sx)));
  *h = unsigned(std::max(1, int((r.bottom - r.top) * sy)));
}
#endif

}  // namespace

bool CanMakeNativeChildWindows(void* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  HostX11 host;
  return GetHostX11(window, &host);
#else
  (void)window;
  return false;
#endif
}

NativeChildWindow GetHostNativeWindow(void* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  HostX11 host;
  return GetHostX11(window, &host) ? NativeChildWindow(host.window) : 0;
#else
  (void)window;
  return 0;
#endif
}

NativeChildWindow CreateNativeChildWindow(const NativePlace& globalBounds) {
#if defined(SDL_VIDEO_DRIVER_X11)
  HostX11 host;
  if (!GetHostX11(globalBounds.host, &host)) return 0;
  int x = 0, y = 0;
  unsigned w = 1, h = 1;
  ToHostPixels(host, globalBounds, &x, &y, &w, &h);
  XSetWindowAttributes attributes{};
  attributes.background_pixel = BlackPixel(host.display, DefaultScreen(host.display));
  attributes.event_mask = StructureNotifyMask | SubstructureNotifyMask;
  Window child = XCreateWindow(host.display, host.window, x, y, w, h, 0, CopyFromParent, InputOutput, CopyFromParent,
                               CWBackPixel | CWEventMask, &attributes);
  XFlush(host.display);
  if (child) ++gChildWindows;
  return NativeChildWindow(child);
#else
  (void)globalBounds;
  return 0;
#endif
}

void PlaceNativeChildWindow(NativeChildWindow child, const NativePlace& globalBounds, bool shown) {
#if defined(SDL_VIDEO_DRIVER_X11)
  HostX11 host;
  if (!child || !GetHostX11(globalBounds.host, &host)) return;
  int x = 0, y = 0;
  unsigned w = 1, h = 1;
  ToHostPixels(host, globalBounds, &x, &y, &w, &h);
  XMoveResizeWindow(host.display, Window(child), x, y, w, h);
  if (shown) XMapRaised(host.display, Window(child));
  else XUnmapWindow(host.display, Window(child));
  XFlush(host.display);
#else
  (void)child;
  (void)globalBounds;
  (void)shown;
#endif
}

bool GetNativeChildContentSize(void* window, NativeChildWindow child, int16_t* width, int16_t* height) {
#if defined(SDL_VIDEO_DRIVER_X11)
  HostX11 host;
  if (!child || !GetHostX11(window, &host)) return false;
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  bool found = false;
  if (XQueryTree(host.display, Window(child), &root, &parent, &children, &count) && count > 0) {
    XWindowAttributes attributes;
    if (XGetWindowAttributes(host.display, children[0], &attributes) && attributes.width > 1 && attributes.height > 1) {
      *width = int16_t(std::min(attributes.width, 32000));
      *height = int16_t(std::min(attributes.height, 32000));
      found = true;
    }
  }
  if (children) XFree(children);
  return found;
#else
  (void)window;
  (void)child;
  (void)width;
  (void)height;
  return false;
#endif
}

void DisposeNativeChildWindow(void* window, NativeChildWindow child) {
#if defined(SDL_VIDEO_DRIVER_X11)
  HostX11 host;
  if (!child || !GetHostX11(window, &host)) return;
  XDestroyWindow(host.display, Window(child));
  XFlush(host.display);
  if (gChildWindows > 0) --gChildWindows;
#else
  (void)window;
  (void)child;
#endif
}

bool CorrectPointOverChild(void* window, int* x, int* y) {
#if defined(SDL_VIDEO_DRIVER_X11)
  HostX11 host;
  if (gChildWindows == 0 || !GetHostX11(window, &host)) return false;
  int atX = 0, atY = 0;
  Window child = 0;
  if (!XTranslateCoordinates(host.display, host.window, host.window, *x, *y, &atX, &atY, &child) || child == 0)
    return false;
  Window root = 0, under = 0;
  int rootX = 0, rootY = 0, pointerX = 0, pointerY = 0;
  unsigned buttons = 0;
  if (!XQueryPointer(host.display, host.window, &root, &under, &rootX, &rootY, &pointerX, &pointerY, &buttons))
    return false;
  *x = pointerX;
  *y = pointerY;
  return true;
#else
  (void)window;
  (void)x;
  (void)y;
  return false;
#endif
}

void TakeBackKeyboardFocus(void* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  HostX11 host;
  if (gChildWindows == 0 || !GetHostX11(window, &host)) return;
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(host.display, &focus, &revert);
  if (focus == host.window) return;
  XSetInputFocus(host.display, host.window, RevertToParent, CurrentTime);
  XFlush(host.display);
#else
  (void)window;
#endif
}
