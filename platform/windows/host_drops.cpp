/*
 * Finds where on the host window files were dropped. SDL's drop events only name the files, while
 * the X drag source reports the pointer in XdndPosition messages and a leave in XdndLeave. The
 * caller hands every SDL event to CollectHostDrop in order, and each one updates a single
 * HostDropCollector. Position and leave messages only note state and return false.
 * SDL_DROPCOMPLETE returns true when the drop held files, and the caller then uses the collector
 * and empties it.
 */
#include "platform/windows/host_drops.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>

namespace {

#if defined(SDL_VIDEO_DRIVER_X11)
// Interned once and cached for the process, so it assumes every call passes the same display.
Atom PositionAtom(Display* display) {
  static Atom atom = None;  // one display per program
  if (atom == None) atom = XInternAtom(display, "XdndPosition", False);
  return atom;
}

Atom LeaveAtom(Display* display) {
  static Atom atom = None;
  if (atom == None) atom = XInternAtom(display, "XdndLeave", False);
  return atom;
}
#endif

// The pointer's place in an XdndPosition message sent to the window, in the window's pixels.
bool DropPositionOf(const SDL_Event& event, int* x, int* y) {
#if defined(SDL_VIDEO_DRIVER_X11)
  if (event.type != SDL_SYSWMEVENT || !event.syswm.msg || event.syswm.msg->subsystem != SDL_SYSWM_X11)
    return false;
  const XEvent& e = event.syswm.msg->msg.x11.event;
  // The position is read from the long words of the message, so only format-32 messages qualify.
  if (e.type != ClientMessage || e.xclient.format != 32) return false;
  Display* display = e.xclient.display;
  if (e.xclient.message_type != PositionAtom(display)) return false;
  // The root window's coordinates, x in the high half of the third word.
  unsigned long packed = static_cast<unsigned long>(e.xclient.data.l[2]);
  // For example, a packed value of 0x01F40064 gives root x 500 and root y 100.
  int rootX = int((packed >> 16) & 0xFFFF), rootY = int(packed & 0xFFFF);
  Window child = None;
  XWindowAttributes attributes;
  // The window's attributes give its root, from which the point is translated into the window's
  // own pixels. If the window is gone, the message is treated as no position.
  if (!XGetWindowAttributes(display, e.xclient.window, &attributes)) return false;
  return XTranslateCoordinates(display, attributes.root, e.xclient.window, rootX, rootY, x, y, &child) != 0;
#else
  (void)event;
  (void)x;
  (void)y;
  return false;
#endif
}

// Whether the event is the source's message that the drag left the window.
bool IsDropLeave(const SDL_Event& event) {
#if defined(SDL_VIDEO_DRIVER_X11)
  if (event.type != SDL_SYSWMEVENT || !event.syswm.msg || event.syswm.msg->subsystem != SDL_SYSWM_X11)
    return false;
  const XEvent& e = event.syswm.msg->msg.x11.event;
  return e.type == ClientMessage && e.xclient.message_type == LeaveAtom(e.xclient.display);
#else
  (void)event;
  return false;
#endif
}

}  // namespace

void ListenForHostDrops() {
  // SDL leaves SDL_SYSWMEVENT off by default, and the Xdnd messages only arrive through it.
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
  for (Uint32 type : {SDL_DROPBEGIN, SDL_DROPFILE, SDL_DROPTEXT, SDL_DROPCOMPLETE}) SDL_EventState(type, SDL_ENABLE);
}

bool CollectHostDrop(const SDL_Event& event, HostDropCollector* drop) {
  int x = 0, y = 0;
  if (DropPositionOf(event, &x, &y)) {
    drop->havePoint = drop->moved = true;
    drop->x = x;
    drop->y = y;
    return false;
  }
  if (IsDropLeave(event)) {
    drop->left = true;
    return false;
  }
  switch (event.type) {
    // A new drop starts with an empty list. The point and flags are left as they are.
    case SDL_DROPBEGIN: drop->paths.clear(); return false;
    case SDL_DROPFILE:
      if (event.drop.file) drop->paths.emplace_back(event.drop.file);
      // The path string belongs to the event's receiver and is freed here after being copied. When
      // SDL gave no string, the free call gets a null pointer.
      SDL_free(event.drop.file);
      return false;
    case SDL_DROPTEXT: SDL_free(event.drop.file); return false;
    case SDL_DROPCOMPLETE:
      // Without a position message, SDL's last pointer place, relative to the window, stands in.
      if (!drop->havePoint) SDL_GetMouseState(&drop->x, &drop->y);
      // A completed drop with no files returns false, and the collector keeps its state.
      return !drop->paths.empty();
    default: return false;
  }
}
