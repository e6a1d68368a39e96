/*
 * Lets a test client learn when the program has handled its input. A _ZARIN_SETTLE ClientMessage
 * reaches the program as an SDL_SYSWMEVENT, and HostSettleRequestOf reads its serial and flags
 * from it. Later, AnswerHostSettleRequest writes that serial into the host window's _ZARIN_SETTLED
 * property. Both atoms are interned once against whichever display asks first.
 */
#include "platform/windows/host_settle.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xatom.h>
#endif

namespace {

#if defined(SDL_VIDEO_DRIVER_X11)
// The atom of that name on the display (looked up once: one display per program).
Atom SettleAtom(Display* display, bool answer) {
  static Atom request = None, settled = None;
  // The request and answer atoms are cached separately, and answer picks which one.
  Atom& atom = answer ? settled : request;
  if (atom == None) atom = XInternAtom(display, answer ? "_ZARIN_SETTLED" : "_ZARIN_SETTLE", False);
  return atom;
}
#endif

}  // namespace

void ListenForHostSettleRequests() { SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE); }

bool HostSettleRequestOf(const SDL_Event& event, uint32_t* serial, uint32_t* flags) {
#if defined(SDL_VIDEO_DRIVER_X11)
  if (event.type != SDL_SYSWMEVENT || !event.syswm.msg || event.syswm.msg->subsystem != SDL_SYSWM_X11)
    return false;
  const XEvent& x = event.syswm.msg->msg.x11.event;
  // Serial and flags are read from the long words, so only format-32 messages count.
  if (x.type != ClientMessage || x.xclient.format != 32) return false;
  if (x.xclient.message_type != SettleAtom(x.xclient.display, false)) return false;
  *serial = uint32_t(x.xclient.data.l[0]);
  *flags = uint32_t(x.xclient.data.l[1]);
  return true;
#else
  (void)event;
  (void)serial;
  (void)flags;
  return false;
#endif
}

void AnswerHostSettleRequest(void* sdlWindow, uint32_t serial) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  // Without an X host window, no answer is written, and the client gets none.
  if (!sdlWindow || !SDL_GetWindowWMInfo(static_cast<SDL_Window*>(sdlWindow), &info) ||
      info.subsystem != SDL_SYSWM_X11)
    return;
  Display* display = info.info.x11.display;
  long value = long(serial);  // format 32 properties are passed as longs
  XChangeProperty(display, info.info.x11.window, SettleAtom(display, true), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(&value), 1);
  // Flushing sends the property change at once, rather than leaving it buffered until SDL next
  // talks to the server.
  XFlush(display);
#else
  (void)sdlWindow;
  (void)serial;
#endif
}
