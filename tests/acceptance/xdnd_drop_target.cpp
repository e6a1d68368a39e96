/*
 * Runs a drop target on its own X connection. Show creates an override-redirect window that
 * declares XDND version 5, then hands the connection and window to a thread running Serve, which
 * answers drag messages until the destructor sets stop_ and joins it. Serve remembers the source
 * window from enter or drop and answers each position with an accepting status that carries the
 * chosen action. At a drop it asks for the selection as a URI list in a property on its own
 * window; on the SelectionNotify it stores the list under lock_ for Dropped and sends finished.
 * The serving thread closes the window and the connection.
 */
#include "tests/acceptance/xdnd_drop_target.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include "tests/shell/program/x_test_clients.h"

namespace acceptance {
namespace {

// Builds an XDND reply: l[0] is this window, l1 and l2 follow it, slot 3 stays 0, and l4 carries
// the action.
void Reply(Display* d, Window source, Window self, Atom type, long l1, long l2, long l4) {
  program_test::SendClientMessage(d, source, type, {long(self), l1, l2, 0, l4});
}

}  // namespace

// Serve checks stop_ at least every 50 ms, so the join waits about that long; the window and
// display are closed on that thread. Without a Show there is no thread to join.
XdndDropTarget::~XdndDropTarget() {
  stop_ = true;
  if (server_.joinable()) server_.join();
}

bool XdndDropTarget::Show(const std::string& display, int x, int y, int width, int height, std::string* why) {
  Display* d = XOpenDisplay(display.c_str());
  // The comma operator sets the reason and returns false.
  if (!d) return *why = "cannot open display " + display, false;
  const program_test::XdndAtoms atoms(d);
  XSetWindowAttributes attributes{};
  attributes.override_redirect = True;
  attributes.background_pixel = WhitePixel(d, DefaultScreen(d));
  Window w = XCreateWindow(d, DefaultRootWindow(d), x, y, unsigned(width), unsigned(height), 0, CopyFromParent,
                           InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
  const long version = 5;
  XChangeProperty(d, w, atoms.aware, XA_ATOM, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(&version), 1);
  XMapRaised(d, w);
  // Syncing makes the window mapped and drop-aware before Show returns, so a drag that starts
  // afterwards finds it.
  XSync(d, False);
  // From here on only the thread uses the connection.
  server_ = std::thread([this, d, w] { Serve(d, w); });
  return true;
}

std::string XdndDropTarget::Dropped() {
  std::lock_guard<std::mutex> hold(lock_);
  return dropped_;
}

void XdndDropTarget::Serve(void* display, unsigned long window) {
  Display* d = static_cast<Display*>(display);
  const Window self = Window(window);
  const program_test::XdndAtoms atoms(d);
  const Atom data = XInternAtom(d, "XDND_TEST_DATA", False);
  Window source = None;
  Atom action = atoms.copy;
  while (!stop_) {
    while (XPending(d)) {
      XEvent e;
      XNextEvent(d, &e);
      if (e.type == ClientMessage && e.xclient.message_type == atoms.enter) source = Window(e.xclient.data.l[0]);
      if (e.type == ClientMessage && e.xclient.message_type == atoms.position) {
        // A move is taken only when the source asks for one and TakeAsCopy(true) is not in force;
        // any other request, link for example, becomes copy.
        action = !onlyCopy_ && Atom(e.xclient.data.l[4]) == atoms.move ? atoms.move : atoms.copy;
        // A status of 1 accepts the drop; the 0 in l2 gives an empty rectangle, so the source
        // keeps sending positions.
        Reply(d, Window(e.xclient.data.l[0]), self, atoms.status, 1, 0, long(action));
      }
      if (e.type == ClientMessage && e.xclient.message_type == atoms.leave) source = None;
      if (e.type == ClientMessage && e.xclient.message_type == atoms.drop) {
        source = Window(e.xclient.data.l[0]);
        // The conversion uses the drop's own timestamp from l[2].
        XConvertSelection(d, atoms.selection, atoms.uriList, data, self, Time(e.xclient.data.l[2]));
        XFlush(d);
      }
      // A property of None means the conversion was refused, and no finished is sent then.
      if (e.type == SelectionNotify && e.xselection.property != None) {
        std::string list = program_test::TakeTextProperty(d, self, data);
        {
          std::lock_guard<std::mutex> hold(lock_);
          dropped_ = list;
        }
        Reply(d, source, self, atoms.finished, 1, long(action), 0);
      }
    }
    pollfd fd{ConnectionNumber(d), POLLIN, 0};
    // Waits up to 50 ms for input on the socket, so stop_ is seen soon after it is set.
    poll(&fd, 1, 50);
  }
  XDestroyWindow(d, self);
  XCloseDisplay(d);
}

}  // namespace acceptance
