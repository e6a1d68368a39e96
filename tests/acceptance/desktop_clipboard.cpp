#include "tests/acceptance/desktop_clipboard.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include "tests/shell/program/x_test_clients.h"

namespace acceptance {
namespace {

struct Atoms {
  Atom clipboard, targets, utf8, text, plain;
  explicit Atoms(Display* d)
      : clipboard(XInternAtom(d, "CLIPBOARD", False)),
        targets(XInternAtom(d, "TARGETS", False)),
        utf8(XInternAtom(d, "UTF8_STRING", False)),
        text(XInternAtom(d, "TEXT", False)),
        plain(XInternAtom(d, "text/plain;charset=utf-8", False)) {}
};

// The reply to one request: the list of targets, the text, or a refusal. True when the text
// was handed out.
bool Answer(Display* d, const XSelectionRequestEvent& r, const Atoms& atoms, const std::string& text) {
  if (r.selection == atoms.clipboard && r.target == atoms.targets) {
    const Atom list[] = {atoms.targets, atoms.utf8, XA_STRING, atoms.text, atoms.plain};
    program_test::ReplyToSelectionRequest(d, r, XA_ATOM, 32, list, int(sizeof list / sizeof list[0]));
    return false;
  }
  const bool give = r.selection == atoms.clipboard &&
                    (r.target == atoms.utf8 || r.target == XA_STRING || r.target == atoms.text || r.target == atoms.plain);
  const Atom type = !give ? None : r.target == atoms.text ? atoms.utf8 : r.target;
  program_test::ReplyToSelectionRequest(d, r, type, 8, text.data(), int(text.size()));
  return give;
}

}  // namespace

DesktopClipboard::~DesktopClipboard() {
  stop_ = true;
  if (server_.joinable()) server_.join();
}

bool DesktopClipboard::Hold(const std::string& display, const std::string& text, std::string* why) {
  Display* d = XOpenDisplay(display.c_str());
  if (!d) return *why = "cannot open display " + display, false;
  const Atoms atoms(d);
  Window window = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
  XSetSelectionOwner(d, atoms.clipboard, window, CurrentTime);
  XSync(d, False);
  if (XGetSelectionOwner(d, atoms.clipboard) != window) {
    XDestroyWindow(d, window);
    XCloseDisplay(d);
    return *why = "the clipboard was not taken", false;
  }
  text_ = text;
  server_ = std::thread([this, d, window] { Serve(d, window); });
  return true;
}

void DesktopClipboard::Serve(void* display, unsigned long window) {
  Display* d = static_cast<Display*>(display);
  const Atoms atoms(d);
  while (!stop_) {
    while (XPending(d)) {
      XEvent e;
      XNextEvent(d, &e);
      if (e.type == SelectionRequest && Answer(d, e.xselectionrequest, atoms, text_)) ++handedOut_;
    }
    pollfd fd{ConnectionNumber(d), POLLIN, 0};
    poll(&fd, 1, 50);
  }
  XDestroyWindow(d, Window(window));
  XCloseDisplay(d);
}

}  // namespace acceptance
