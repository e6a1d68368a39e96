/*
 * Makes X11 child windows inside the SDL host window for plug-in editors, and keeps keys and the
 * pointer working while they exist. Each entry point turns the SDL window into its X11 display and
 * window through GetHostX11, and answers false or 0, or does nothing, when that fails or the build
 * has no X11 video driver. gChildWindows counts children made by CreateNativeChildWindow and not
 * yet disposed of; NativeChildKeyOf, CorrectPointOverChild and TakeBackKeyboardFocus do nothing
 * while it is zero. NativeChildKeyOf is fed the host's SDL system events: create and map notices
 * widen the watch to new windows, and key events on windows other than the host become
 * NativeChildKey values.
 */
#include "platform/windows/native_child_windows.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>

#include <algorithm>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xutil.h>
#include <X11/keysym.h>
#endif

namespace {

// Raised only for a non-zero child id and lowered only while positive, so an extra dispose cannot
// push it below zero.
int gChildWindows = 0;  // children made and not disposed of

#if defined(SDL_VIDEO_DRIVER_X11)
// The X11 handles behind an SDL window, filled by GetHostX11.
struct HostX11 {
  Display* display = nullptr;
  Window window = 0;
};

// SDL_VERSION must fill info.version before SDL_GetWindowWMInfo, which checks it. True only for
// the X11 subsystem with a non-null display and a non-zero window.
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
  // The scale stays 1 when the attributes cannot be read or the screen size is zero. Example: a
  // 640x480 screen in a 1280x960 window gives sx = sy = 2, so left 10, top 20, right 110, bottom
  // 70 becomes x 20, y 40, w 200, h 100. Width and height are kept at least 1 because X11 refuses
  // zero-sized windows.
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

// A window that went away meanwhile answers an error: it is no fault of the program's.
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

// Only these key bits, and only where some client already selected them, are copied into our own
// mask.
constexpr long kKeyMasks = KeyPressMask | KeyReleaseMask;
// Bounds the recursion on deep window trees.
constexpr int kWatchDepth = 16;

// Hears the windows made inside w and, where a plug-in takes keys on w or below, the keys.
void WatchWindowTree(Display* d, Window w, int depth) {
  // all_event_masks is the union of every client's masks on w. Key events are therefore asked for
  // only where another client, the plug-in, takes them. SubstructureNotify is always asked for, so
  // windows created below w later reach us as CreateNotify. XSelectInput runs only when the mask
  // would change.
  XWindowAttributes attributes;
  if (depth > kWatchDepth || !XGetWindowAttributes(d, w, &attributes)) return;
  long wanted = SubstructureNotifyMask | (attributes.all_event_masks & kKeyMasks);
  if ((attributes.your_event_mask | wanted) != attributes.your_event_mask)
    XSelectInput(d, w, attributes.your_event_mask | wanted);
  // Walks every current child down to kWatchDepth levels; XQueryTree allocates the list, hence the
  // XFree.
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  if (XQueryTree(d, w, &root, &parent, &children, &count))
    for (unsigned i = 0; i < count; ++i) WatchWindowTree(d, children[i], depth + 1);
  if (children) XFree(children);
}

// A window can be destroyed between its notice and this walk. Errors are ignored for that span.
// XSync makes pending errors arrive while IgnoreXError is installed; restoring the old handler
// before the sync would hand those errors to it.
void WatchNewWindow(Display* d, Window w) {
  XErrorHandler previous = XSetErrorHandler(IgnoreXError);
  WatchWindowTree(d, w, 0);
  XSync(d, False);
  XSetErrorHandler(previous);
}

// The host window's keycode (SDL's) for a key symbol, 0 for one the program has no key for.
SDL_Keycode KeycodeOfSymbol(KeySym symbol) {
  // SDL keycodes for printable ASCII are the lowercase characters, so 'A' (0x41) becomes 'a'
  // (0x61).
  if (symbol >= 0x20 && symbol <= 0x7E) return SDL_Keycode(symbol >= 'A' && symbol <= 'Z' ? symbol + 32 : symbol);
  // F1 to F12 are contiguous in both sets, so an offset maps them.
  if (symbol >= XK_F1 && symbol <= XK_F12) return SDL_Keycode(SDLK_F1 + (symbol - XK_F1));
  static const struct {
    KeySym symbol;
    SDL_Keycode key;
  } kKeys[] = {{XK_Return, SDLK_RETURN},     {XK_KP_Enter, SDLK_KP_ENTER}, {XK_Escape, SDLK_ESCAPE},
               {XK_Tab, SDLK_TAB},           {XK_BackSpace, SDLK_BACKSPACE}, {XK_Delete, SDLK_DELETE},
               {XK_Left, SDLK_LEFT},         {XK_Right, SDLK_RIGHT},       {XK_Up, SDLK_UP},
               {XK_Down, SDLK_DOWN},         {XK_Home, SDLK_HOME},         {XK_End, SDLK_END},
               {XK_Page_Up, SDLK_PAGEUP},    {XK_Page_Down, SDLK_PAGEDOWN}, {XK_KP_0, SDLK_KP_0},
               {XK_KP_1, SDLK_KP_1},         {XK_KP_2, SDLK_KP_2},         {XK_KP_3, SDLK_KP_3},
               {XK_KP_4, SDLK_KP_4},         {XK_KP_5, SDLK_KP_5},         {XK_KP_6, SDLK_KP_6},
               {XK_KP_7, SDLK_KP_7},         {XK_KP_8, SDLK_KP_8},         {XK_KP_9, SDLK_KP_9}};
  // Any symbol not in the table answers 0, which turns into SDL_SCANCODE_UNKNOWN below, so the key
  // is dropped.
  for (const auto& k : kKeys)
    if (k.symbol == symbol) return k.key;
  return 0;
}

// Mod1 is taken as Alt and Mod2 as Num Lock; other modifier bits are dropped. Each maps to SDL's
// left-hand bit.
uint32_t KeymodOfState(unsigned state) {
  uint32_t m = 0;
  if (state & ShiftMask) m |= KMOD_LSHIFT;
  if (state & ControlMask) m |= KMOD_LCTRL;
  if (state & Mod1Mask) m |= KMOD_LALT;
  if (state & LockMask) m |= KMOD_CAPS;
  if (state & Mod2Mask) m |= KMOD_NUM;
  return m;
}
#endif

}  // namespace

bool NativeChildKeyOf(void* host, const void* sdlEvent, NativeChildKey* key) {
#if defined(SDL_VIDEO_DRIVER_X11)
  const auto* event = static_cast<const SDL_Event*>(sdlEvent);
  // Does nothing while no child exists, or for any event that is not an X11 window-manager
  // message.
  if (gChildWindows == 0 || event->type != SDL_SYSWMEVENT || !event->syswm.msg ||
      event->syswm.msg->subsystem != SDL_SYSWM_X11)
    return false;
  XEvent x = event->syswm.msg->msg.x11.event;
  // New and newly mapped windows are watched and then answer false, since they are not keys.
  if (x.type == CreateNotify) {
    WatchNewWindow(x.xcreatewindow.display, x.xcreatewindow.window);
    return false;
  }
  if (x.type == MapNotify) {
    WatchNewWindow(x.xmap.display, x.xmap.window);
    return false;
  }
  HostX11 own;
  if ((x.type != KeyPress && x.type != KeyRelease) || !GetHostX11(host, &own) || x.xkey.window == own.window)
    return false;  // the host window's own keys come as its key events
  // Index 0 gives the keysym without Shift. It goes to an SDL keycode and then a scancode, whose
  // number follows USB usage numbering, which becomes usage.
  SDL_Scancode scancode = SDL_GetScancodeFromKey(KeycodeOfSymbol(XLookupKeysym(&x.xkey, 0)));
  if (scancode == SDL_SCANCODE_UNKNOWN) return false;
  key->usage = uint32_t(scancode);
  key->down = x.type == KeyPress;
  key->keymod = KeymodOfState(x.xkey.state);
  return true;
#else
  (void)host;
  (void)sdlEvent;
  (void)key;
  return false;
#endif
}

// True exactly when the window resolves to X11 handles.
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

// The child gets a black background and StructureNotify and SubstructureNotify, so windows a
// plug-in creates inside it reach this connection as CreateNotify. It is never mapped here, so it
// starts hidden. XFlush sends the request at once.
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

// Geometry is set before mapping. XMapRaised also raises the child above its siblings.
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

// Only the first child that XQueryTree lists is measured. A size of 1 or less counts as not sized
// yet and answers false. Sizes are capped at 32000 to fit int16_t: a width of 40000 gives 32000.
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

// The count drops only after the destroy request is flushed.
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

// Translating the point from the host to itself yields in child the host's direct child under the
// point; 0 means none and answers false. Otherwise XQueryPointer's position in host coordinates
// replaces x and y.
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

// Returns early when the host already has the focus. Otherwise it takes the focus back with
// RevertToParent at CurrentTime and flushes.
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
