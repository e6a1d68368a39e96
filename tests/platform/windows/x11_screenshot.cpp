/*
 * Copies the whole root window of the default X display into a row-major vector of 24-bit pixels.
 * It also moves an SDL window's X11 window through a second, separate display connection, and can
 * then sync the window's own connection.
 */
#include "tests/platform/windows/x11_screenshot.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

bool GrabX11Root(int* width, int* height, std::vector<uint32_t>* pixels) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return false;
  Window root = DefaultRootWindow(display);
  XWindowAttributes attributes;
  XGetWindowAttributes(display, root, &attributes);
  XImage* image = XGetImage(display, root, 0, 0, unsigned(attributes.width), unsigned(attributes.height),
                            AllPlanes, ZPixmap);
  if (!image) {
    XCloseDisplay(display);
    return false;
  }
  *width = attributes.width;
  *height = attributes.height;
  pixels->resize(size_t(*width) * *height);
  for (int v = 0; v < *height; ++v)
    for (int h = 0; h < *width; ++h) (*pixels)[size_t(v) * *width + h] = XGetPixel(image, h, v) & 0xFFFFFF;
  XDestroyImage(image);
  XCloseDisplay(display);
  return true;
}

bool MoveX11WindowFromOutside(void* sdlWindow, int x, int y, bool readAhead) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(static_cast<SDL_Window*>(sdlWindow), &info) || info.subsystem != SDL_SYSWM_X11) return false;
  Display* other = XOpenDisplay(nullptr);
  if (!other) return false;
  XMoveWindow(other, info.info.x11.window, x, y);
  // XSync returns only after the server has processed the move, before this second connection is
  // closed.
  XSync(other, False);
  XCloseDisplay(other);
  if (readAhead) XSync(info.info.x11.display, False);
  return true;
}
