/*
 * Drives the source side of an XDND drag from the program's windows to another X application. It
 * uses its own display connection and a hidden 1x1 source window, all held in one global state.
 * BeginXdndSource sets it up, FollowXdndTarget runs on each pointer step to enter or leave targets
 * and wait for their status, and DropOnXdndTarget ends the drag. While the drop waits for the
 * target to finish, ServeEvents serves the target's selection requests with the file list.
 * EndXdndSource closes everything and resets the state, so a null display means no drag is open.
 */
#include "platform/drag/xdnd_source.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <poll.h>

#include <algorithm>
#include <chrono>

namespace {

// Highest protocol version this source speaks; a target's advertised version is capped to it.
constexpr long kXdndVersion = 5;

struct Atoms {
  Atom aware, enter, position, status, leave, drop, finished, selection, copy, move, uriList;
  explicit Atoms(Display* d)
      : aware(XInternAtom(d, "XdndAware", False)),
        enter(XInternAtom(d, "XdndEnter", False)),
        position(XInternAtom(d, "XdndPosition", False)),
        status(XInternAtom(d, "XdndStatus", False)),
        leave(XInternAtom(d, "XdndLeave", False)),
        drop(XInternAtom(d, "XdndDrop", False)),
        finished(XInternAtom(d, "XdndFinished", False)),
        selection(XInternAtom(d, "XdndSelection", False)),
        copy(XInternAtom(d, "XdndActionCopy", False)),
        move(XInternAtom(d, "XdndActionMove", False)),
        uriList(XInternAtom(d, "text/uri-list", False)) {}
};

// Only one drag exists at a time, in gSource; every field goes back to its default through
// EndXdndSource's reset.
struct Source {
  Display* display = nullptr;
  Atoms* atoms = nullptr;
  Window window = None;     // the drag's source
  Window host = None;       // the program's own window, never a target
  Window target = None;
  // The version both sides use: the smaller of the target's XdndAware value and kXdndVersion.
  long version = 0;
  bool accepted = false;
  Atom asked = None;        // the action the positions ask for
  Atom answered = None;     // the action the target's last status named
  std::string offered;      // the file list while the drop runs
};
Source gSource;

// Gives None for a null window or a non-X11 backend, so BeginXdndSource fails on other platforms.
Window HostWindow(void* hostWindow) {
  auto* sdl = static_cast<SDL_Window*>(hostWindow);
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!sdl || !SDL_GetWindowWMInfo(sdl, &info) || info.subsystem != SDL_SYSWM_X11) return None;
  return info.info.x11.window;
}

// The XDND version the window takes drops with (0: none).
long AwareVersion(Window w) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  long version = 0;
  // Reads one 32-bit item; with format 32, Xlib hands the data back as C longs, so the long cast
  // reads it whole.
  if (XGetWindowProperty(gSource.display, w, gSource.atoms->aware, 0, 1, False, AnyPropertyType, &type, &format, &count,
                         &after, &data) == Success &&
      data) {
    if (format == 32 && count == 1) version = *reinterpret_cast<long*>(data);
    XFree(data);
  }
  return version;
}

// The window under the pointer that takes drops, walking down from the root; its root point.
Window TargetUnderPointer(int* rootX, int* rootY, long* version) {
  Display* d = gSource.display;
  Window root = DefaultRootWindow(d), at = root, child = None, ignored = None;
  int x = 0, y = 0;
  unsigned int mask = 0;
  if (!XQueryPointer(d, root, &ignored, &child, rootX, rootY, &x, &y, &mask)) return None;
  Window found = None;
  for (int depth = 0; child != None && depth < 32; ++depth) {
    if (child == gSource.host) return None;  // over the program itself
    if (long v = AwareVersion(child); v > 0) {
      found = child;
      *version = v;
    }
    at = child;
    // Converting the root point into the current window yields the child under the pointer at the
    // next level, or None at a leaf.
    if (!XTranslateCoordinates(d, root, at, *rootX, *rootY, &x, &y, &child)) break;
  }
  return found;
}

// Every XDND client message carries the source window in l[0]; the target uses it to address its
// replies. Flushing puts the message on the wire at once instead of waiting in Xlib's buffer.
void Send(Window to, Atom type, long l1, long l2, long l3, long l4) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.display = gSource.display;
  e.xclient.window = to;
  e.xclient.message_type = type;
  e.xclient.format = 32;
  e.xclient.data.l[0] = long(gSource.window);
  e.xclient.data.l[1] = l1;
  e.xclient.data.l[2] = l2;
  e.xclient.data.l[3] = l3;
  e.xclient.data.l[4] = l4;
  XSendEvent(gSource.display, to, False, NoEventMask, &e);
  XFlush(gSource.display);
}

// Hands the file list to a request for the selection.
void Answer(const XSelectionRequestEvent& r) {
  XEvent reply{};
  reply.xselection.type = SelectionNotify;
  reply.xselection.display = gSource.display;
  reply.xselection.requestor = r.requestor;
  reply.xselection.selection = r.selection;
  reply.xselection.target = r.target;
  reply.xselection.time = r.time;
  reply.xselection.property = None;
  // Refuses any other selection, any other format, or a requestor with no property by replying
  // with property None.
  if (r.selection == gSource.atoms->selection && r.target == gSource.atoms->uriList && r.property != None) {
    XChangeProperty(gSource.display, r.requestor, r.property, gSource.atoms->uriList, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(gSource.offered.data()), int(gSource.offered.size()));
    reply.xselection.property = r.property;
  }
  XSendEvent(gSource.display, r.requestor, False, NoEventMask, &reply);
  XFlush(gSource.display);
}

// Reads what came: status answers and selection requests. The finished message of the
// target, when wanted and it came: true.
bool ServeEvents(bool* finished, bool* taken) {
  bool got = false;
  while (XPending(gSource.display)) {
    XEvent e;
    XNextEvent(gSource.display, &e);
    if (e.type == SelectionRequest) Answer(e.xselectionrequest);
    if (e.type != ClientMessage || Window(e.xclient.data.l[0]) != gSource.target) continue;
    if (e.xclient.message_type == gSource.atoms->status) {
      // Bit 0 of l[1] is the accept flag; l[4] names the action the target agrees to, kept only
      // while it accepts.
      gSource.accepted = (e.xclient.data.l[1] & 1) != 0;
      gSource.answered = gSource.accepted ? Atom(e.xclient.data.l[4]) : None;
    }
    if (e.xclient.message_type == gSource.atoms->finished && finished) {
      *finished = got = true;
      *taken = gSource.version < 5 || (e.xclient.data.l[1] & 1) != 0;
      // From version 5 the finish names the action performed; before, the last status did.
      if (gSource.version >= 5 && *taken) gSource.answered = Atom(e.xclient.data.l[2]);
    }
  }
  return got;
}

// "file://" and the path, each byte outside the unreserved characters and "/" as %XX.
std::string FileUri(const std::string& path) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string uri = "file://";
  for (unsigned char c : path) {
    bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
                 c == '.' || c == '~' || c == '/';
    if (plain) {
      uri += char(c);
    } else {
      uri += '%';
      uri += kHex[c >> 4];
      uri += kHex[c & 15];
    }
  }
  return uri;
}

}  // namespace

bool BeginXdndSource(void* hostWindow) {
  // Ending any earlier session first means a second Begin does not leak the previous connection or
  // window.
  EndXdndSource();
  const Window host = HostWindow(hostWindow);
  if (host == None) return false;
  Display* d = XOpenDisplay(nullptr);
  if (!d) return false;
  gSource.display = d;
  gSource.atoms = new Atoms(d);
  gSource.host = host;
  gSource.window = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
  return true;
}

bool FollowXdndTarget(double answerSeconds, bool move) {
  if (!gSource.display) return false;
  gSource.asked = move ? gSource.atoms->move : gSource.atoms->copy;
  int rootX = 0, rootY = 0;
  long version = 0;
  const Window target = TargetUnderPointer(&rootX, &rootY, &version);
  // When the pointer reaches a new target, the old one gets Leave and the new one gets Enter.
  // Enter carries the negotiated version in the top byte of l[1] and offers text/uri-list as the
  // only type.
  if (target != gSource.target) {
    LeaveXdndTarget();
    gSource.target = target;
    gSource.version = std::min(version, kXdndVersion);
    if (target != None)
      Send(target, gSource.atoms->enter, gSource.version << 24, long(gSource.atoms->uriList), 0, 0);
  }
  if (gSource.target == None) return false;
  // Root coordinates are packed as x<<16 | y, e.g. x 300, y 200 gives 19661000.
  Send(gSource.target, gSource.atoms->position, 0, (long(rootX) << 16) | long(rootY), CurrentTime, long(gSource.asked));
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(answerSeconds);
  // Waits in slices of at most 50 ms until a status accepts or the time runs out. An acceptance
  // kept from an earlier status ends the wait after the first pass.
  for (;;) {
    ServeEvents(nullptr, nullptr);
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    if (gSource.accepted || left.count() <= 0) break;
    pollfd fd{ConnectionNumber(gSource.display), POLLIN, 0};
    poll(&fd, 1, int(std::min<long>(left.count(), 50)));
  }
  return gSource.accepted;
}

void LeaveXdndTarget() {
  if (!gSource.display || gSource.target == None) return;
  Send(gSource.target, gSource.atoms->leave, 0, 0, 0, 0);
  gSource.target = None;
  gSource.accepted = false;
  gSource.answered = None;
}

bool DropOnXdndTarget(const std::vector<std::string>& paths, double seconds, bool* moved) {
  *moved = false;
  // The drop needs a target that was entered through FollowXdndTarget.
  if (!gSource.display || gSource.target == None || paths.empty()) return false;
  gSource.offered.clear();
  for (const std::string& path : paths) gSource.offered += FileUri(path) + "\r\n";
  // The selection must be owned before XdndDrop goes out, because the target may request the data
  // as soon as it sees the drop.
  XSetSelectionOwner(gSource.display, gSource.atoms->selection, gSource.window, CurrentTime);
  Send(gSource.target, gSource.atoms->drop, 0, CurrentTime, 0, 0);
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  bool finished = false, taken = false;
  // ServeEvents returns true only on XdndFinished; until then, selection requests keep being
  // answered between polls of at most 100 ms.
  while (!ServeEvents(&finished, &taken)) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd fd{ConnectionNumber(gSource.display), POLLIN, 0};
    poll(&fd, 1, int(std::min<long>(left.count(), 100)));
  }
  // A move counts only when it was asked for: a target may not turn a copy into one.
  *moved = finished && taken && gSource.asked == gSource.atoms->move && gSource.answered == gSource.atoms->move;
  // The target is cleared without sending Leave, since the drop ends the exchange with it.
  gSource.target = None;
  gSource.accepted = false;
  gSource.answered = None;
  return finished && taken;
}

void EndXdndSource() {
  if (!gSource.display) return;
  LeaveXdndTarget();
  XDestroyWindow(gSource.display, gSource.window);
  XCloseDisplay(gSource.display);
  delete gSource.atoms;
  // Resetting to a default Source nulls the display, which every entry point checks.
  gSource = Source();
}
