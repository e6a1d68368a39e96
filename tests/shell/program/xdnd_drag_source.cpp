/*
 * Plays a file manager's part in an XDND drag. It finds the first window that advertises XdndAware
 * on the path down from the root under a point, and owns XdndSelection with a hidden 1x1 window.
 * It then sends enter, position and drop messages, serving the target's conversion requests with
 * the uri-list while it waits for replies. Drop runs these steps in order against one deadline and
 * stops at the first refusal or timeout. DropFilesWithXdnd opens its own display connection around
 * Drop and closes it afterwards.
 */
#include "tests/shell/program/xdnd_drag_source.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <chrono>
#include <cstdio>
#include <functional>

#include "tests/shell/program/x_test_clients.h"

namespace program_test {
namespace {

// Highest protocol version this source speaks; the version used is the lower of this and the
// target's.
constexpr long kXdndVersion = 5;

using Atoms = XdndAtoms;

// "file://" and the path, each byte outside the unreserved characters and "/" as %XX.
std::string FileUri(const std::string& path) {
  std::string uri = "file://";
  for (unsigned char c : path) {
    bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
                 c == '.' || c == '~' || c == '/';
    if (plain) {
      uri += char(c);
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      uri += hex;
    }
  }
  return uri;
}

// The XDND version the window takes drops with (0: none).
long AwareVersion(Display* d, Window w, const Atoms& atoms) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  long version = 0;
  if (XGetWindowProperty(d, w, atoms.aware, 0, 1, False, AnyPropertyType, &type, &format, &count, &after, &data) ==
          Success &&
      data) {
    // XdndAware holds a single 32-bit item, the version, which Xlib hands back as a long.
    if (format == 32 && count == 1) version = *reinterpret_cast<long*>(data);
    XFree(data);
  }
  return version;
}

// The window under the point that takes drops, looked for from the top-level one down.
Window TargetAt(Display* d, int x, int y, const Atoms& atoms, long* version) {
  Window root = DefaultRootWindow(d), from = root, child = None;
  int wx = 0, wy = 0;
  // Descends one child at a time, and the first window on the path that advertises XdndAware wins,
  // so an outer window takes precedence over its inner ones. The result is None when no child
  // contains the point.
  while (XTranslateCoordinates(d, root, from, x, y, &wx, &wy, &child) && child != None) {
    if ((*version = AwareVersion(d, child, atoms)) > 0) return child;
    from = child;
  }
  return None;
}

void Send(Display* d, Window target, Atom type, long l0, long l1, long l2, long l3, long l4) {
  SendClientMessage(d, target, type, {l0, l1, l2, l3, l4});
}

// Hands the file list to a conversion request of the selection.
void AnswerRequest(Display* d, const XSelectionRequestEvent& r, const Atoms& atoms, const std::string& list) {
  // Only a request for XdndSelection as text/uri-list that names a property gets the list; any
  // other request is refused.
  const bool give = r.selection == atoms.selection && r.target == atoms.uriList && r.property != None;
  ReplyToSelectionRequest(d, r, give ? atoms.uriList : None, 8, list.data(), int(list.size()));
}

class Source {
 public:
  Source(Display* d, const Atoms& atoms, std::string list) : d_(d), atoms_(atoms), list_(std::move(list)) {
    window_ = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    // Owning XdndSelection lets the target fetch the list through conversion requests, which
    // WaitFor serves.
    XSetSelectionOwner(d, atoms.selection, window_, CurrentTime);
  }
  ~Source() { XDestroyWindow(d_, window_); }
  Window window() const { return window_; }
  // Serves conversion requests until the target's message of that type comes for this
  // source, or the time is up: its event, or false.
  bool WaitFor(Atom type, std::chrono::steady_clock::time_point end, XClientMessageEvent* out) {
    for (;;) {
      // Requests are answered during the wait so the target can read the list before it replies.
      // Client messages of other types are consumed and dropped.
      while (XPending(d_)) {
        XEvent e;
        XNextEvent(d_, &e);
        if (e.type == SelectionRequest) AnswerRequest(d_, e.xselectionrequest, atoms_, list_);
        if (e.type == ClientMessage && e.xclient.message_type == type && e.xclient.window == window_) {
          *out = e.xclient;
          return true;
        }
      }
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      pollfd fd{ConnectionNumber(d_), POLLIN, 0};
      // Sleeps on the connection's socket for at most 100 ms, or for the time left, then checks
      // again.
      poll(&fd, 1, int(std::min<long>(left.count(), 100)));
    }
  }

 private:
  Display* d_;
  // Held by reference, so the atoms must outlive the Source. In Drop both are locals, with the
  // atoms declared first.
  const Atoms& atoms_;
  std::string list_;
  Window window_ = None;
};

bool Drop(Display* d, int x, int y, const std::vector<std::string>& paths, double seconds,
          const std::function<void()>& whileOver, std::string* why) {
  const Atoms atoms(d);
  long version = 0;
  Window target = TargetAt(d, x, y, atoms, &version);
  // The comma expression stores the reason and then returns false.
  if (target == None) return *why = "no window under the point takes drops", false;
  std::string list;
  // Each URI ends in CRLF, as text/uri-list lines do.
  for (const std::string& path : paths) list += FileUri(path) + "\r\n";
  Source source(d, atoms, list);
  const long v = std::min(version, kXdndVersion);
  const auto end = std::chrono::steady_clock::now() +
                   std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds));
  XClientMessageEvent answer{};
  // Enter carries the version in bits 24 and up of l[1]. Bit 0 of l[1] is clear, so the types in
  // l[2..4] are the whole list, here only uri-list.
  Send(d, target, atoms.enter, long(source.window()), v << 24, long(atoms.uriList), 0, 0);
  // Position packs root x into the high 16 bits and y into the low: x = 100 and y = 50 give
  // 6553650.
  Send(d, target, atoms.position, long(source.window()), 0, (long(x) << 16) | long(y), CurrentTime, long(atoms.copy));
  if (!source.WaitFor(atoms.status, end, &answer)) return *why = "the target never answered the position", false;
  // Bit 0 of l[1] in the status message says whether the target accepts. A refused drag is closed
  // with a leave message.
  if (!(answer.data.l[1] & 1)) {
    Send(d, target, atoms.leave, long(source.window()), 0, 0, 0, 0);
    return *why = "the target does not take the files", false;
  }
  if (whileOver) whileOver();
  Send(d, target, atoms.drop, long(source.window()), 0, CurrentTime, 0, 0);
  if (!source.WaitFor(atoms.finished, end, &answer)) return *why = "the target never finished the drop", false;
  // Finished reports acceptance only from version 5 on, so from an older target any finished
  // message counts as success.
  if (v >= 5 && !(answer.data.l[1] & 1)) return *why = "the target did not take the drop", false;
  return true;
}

}  // namespace

bool DropFilesWithXdnd(const std::string& display, int screenX, int screenY, const std::vector<std::string>& paths,
                       double seconds, std::string* why, const std::function<void()>& whileOver) {
  Display* d = XOpenDisplay(display.c_str());
  if (!d) return *why = "cannot open display " + display, false;
  bool done = Drop(d, screenX, screenY, paths, seconds, whileOver, why);
  XCloseDisplay(d);
  return done;
}

}  // namespace program_test
