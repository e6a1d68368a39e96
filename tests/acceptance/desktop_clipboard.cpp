/*
 * Holds the X clipboard for a test and reads it back the way another client would. Hold or
 * HoldData stores the text or typed data, then claims CLIPBOARD from a hidden 1 x 1 window on its
 * own connection. A background thread answers requests there until the destructor stops it,
 * counting each whole hand-out in handedOut_. Data above 64 KiB goes in INCR pieces, tracked per
 * requestor window and property. ReadDesktopClipboard converts the selection into its own window
 * and gathers pieces until an empty one; FocusThief maps a small window and takes the input focus.
 */
#include "tests/acceptance/desktop_clipboard.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <map>

#include "tests/shell/program/x_test_clients.h"

namespace acceptance {
namespace {

// A piece's size: 150000 bytes go as 65536, 65536 and 18928, then an empty piece ends the
// transfer.
constexpr size_t kPiece = 64 * 1024;  // data beyond this is handed out in pieces

struct Atoms {
  Atom clipboard, targets, utf8, text, plain, pieces;
  explicit Atoms(Display* d)
      : clipboard(XInternAtom(d, "CLIPBOARD", False)),
        targets(XInternAtom(d, "TARGETS", False)),
        utf8(XInternAtom(d, "UTF8_STRING", False)),
        text(XInternAtom(d, "TEXT", False)),
        plain(XInternAtom(d, "text/plain;charset=utf-8", False)),
        pieces(XInternAtom(d, "INCR", False)) {}
};

// A transfer in pieces: the next piece goes when the requestor deleted the last.
struct Transfer {
  // The type atom each piece is written with, and how many bytes have gone so far.
  Atom kind;
  size_t offset;
};
using Transfers = std::map<std::pair<Window, Atom>, Transfer>;

// The reply to one request: the list of targets, the text or the data, or a refusal. True
// when the text or data was handed out whole.
bool Answer(Display* d, const XSelectionRequestEvent& r, const Atoms& atoms, const std::string& kind,
            const std::string& bytes, Transfers* transfers) {
  // None marks text mode, where only the text targets are offered.
  const Atom dataKind = kind.empty() ? None : XInternAtom(d, kind.c_str(), False);
  // A TARGETS request hands out no content, so it never counts: text mode lists five targets, data
  // mode only TARGETS and the data's own kind.
  if (r.selection == atoms.clipboard && r.target == atoms.targets) {
    const Atom textList[] = {atoms.targets, atoms.utf8, XA_STRING, atoms.text, atoms.plain};
    const Atom dataList[] = {atoms.targets, dataKind};
    if (kind.empty()) program_test::ReplyToSelectionRequest(d, r, XA_ATOM, 32, textList, 5);
    else program_test::ReplyToSelectionRequest(d, r, XA_ATOM, 32, dataList, 2);
    return false;
  }
  if (!kind.empty() && r.selection == atoms.clipboard && r.target == dataKind) {
    if (bytes.size() <= kPiece) {
      program_test::ReplyToSelectionRequest(d, r, dataKind, 8, bytes.data(), int(bytes.size()));
      return true;
    }
    // A requestor may name no property; the target's atom then serves as the property's name.
    const Atom property = r.property != None ? r.property : r.target;
    // Deletions on the requestor's window must reach this connection as PropertyNotify to drive
    // the pieces.
    XSelectInput(d, r.requestor, PropertyChangeMask);
    const long size = long(bytes.size());
    // The INCR reply carries the total size as one 32-bit item; the first piece goes only after
    // the requestor deletes this property.
    program_test::ReplyToSelectionRequest(d, r, atoms.pieces, 32, &size, 1);
    (*transfers)[{r.requestor, property}] = Transfer{dataKind, 0};
    return false;
  }
  // In text mode the four text targets get the text, with TEXT answered as UTF8_STRING; any other
  // request gets a reply of type None.
  const bool give = kind.empty() && r.selection == atoms.clipboard &&
                    (r.target == atoms.utf8 || r.target == XA_STRING || r.target == atoms.text || r.target == atoms.plain);
  const Atom type = !give ? None : r.target == atoms.text ? atoms.utf8 : r.target;
  program_test::ReplyToSelectionRequest(d, r, type, 8, bytes.data(), int(bytes.size()));
  return give;
}

// True when the last, empty piece went.
bool NextPiece(Display* d, const XPropertyEvent& p, const std::string& bytes, Transfers* transfers) {
  // Only the deletion of a tracked property sends a piece; every other property event is passed
  // over.
  auto t = transfers->find({p.window, p.atom});
  if (p.state != PropertyDelete || t == transfers->end()) return false;
  // Once offset reaches the size, n is 0: the zero-length write tells the requestor the data is
  // complete, and the transfer is dropped and counted.
  const size_t n = std::min(kPiece, bytes.size() - t->second.offset);
  XChangeProperty(d, p.window, p.atom, t->second.kind, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(bytes.data() + t->second.offset), int(n));
  XFlush(d);
  t->second.offset += n;
  if (n > 0) return false;
  transfers->erase(t);
  return true;
}

// Checks for an event of this type on w, polling the connection for up to 20 ms between checks,
// until the deadline passes.
bool WaitFor(Display* d, Window w, int type, XEvent* e, std::chrono::steady_clock::time_point end) {
  while (!XCheckTypedWindowEvent(d, w, type, e)) {
    if (std::chrono::steady_clock::now() >= end) return false;
    pollfd fd{ConnectionNumber(d), POLLIN, 0};
    poll(&fd, 1, 20);
  }
  return true;
}

bool TakeProperty(Display* d, Window w, Atom property, Atom* type, std::string* bytes) {
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  // Deleting on read (True) tells an INCR owner to send its next piece; LONG_MAX / 4 asks for the
  // whole property in 32-bit units.
  if (XGetWindowProperty(d, w, property, 0, LONG_MAX / 4, True, AnyPropertyType, type, &format, &count, &after, &data) !=
      Success)
    return false;
  // Only 8-bit data is kept; any other format gives empty bytes but still succeeds.
  bytes->assign(reinterpret_cast<const char*>(data), data && format == 8 ? count : 0);
  if (data) XFree(data);
  return true;
}

bool Read(Display* d, Window w, const std::string& kind, std::string* data, double seconds, std::string* why) {
  const Atoms atoms(d);
  const Atom property = XInternAtom(d, "TEST_CLIPBOARD", False);
  const auto end = std::chrono::steady_clock::now() +
                   std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds));
  // The answer lands in this window's own TEST_CLIPBOARD property.
  XConvertSelection(d, atoms.clipboard, XInternAtom(d, kind.c_str(), False), property, w, CurrentTime);
  XFlush(d);
  XEvent e;
  if (!WaitFor(d, w, SelectionNotify, &e, end)) return *why = "no answer for " + kind, false;
  if (e.xselection.property == None) return *why = "the clipboard holds no " + kind, false;
  Atom type = None;
  if (!TakeProperty(d, w, property, &type, data)) return *why = "the answer cannot be read", false;
  // A plain answer is complete; for INCR, reading the size already deleted the property, which
  // asks the owner for the first piece.
  if (type != atoms.pieces) return true;
  data->clear();
  for (std::string piece;;) {
    if (!WaitFor(d, w, PropertyNotify, &e, end)) return *why = "a piece did not come", false;
    // Our own reads also produce deletion events; only a new value of our property is a piece.
    if (e.xproperty.atom != property || e.xproperty.state != PropertyNewValue) continue;
    if (!TakeProperty(d, w, property, &type, &piece)) return *why = "a piece cannot be read", false;
    if (type == None) continue;  // the note of a change read already
    // The empty piece ends the transfer.
    if (piece.empty()) return true;
    data->append(piece);
  }
}

}  // namespace

// The thread uses this object's members, so it must be joined before they go; Serve's 50 ms poll
// bounds the wait.
DesktopClipboard::~DesktopClipboard() {
  stop_ = true;
  if (server_.joinable()) server_.join();
}

bool DesktopClipboard::Hold(const std::string& display, const std::string& text, std::string* why) {
  text_ = text;
  kind_.clear();
  return Take(display, why);
}

bool DesktopClipboard::HoldData(const std::string& display, const std::string& kind, const std::string& data,
                                std::string* why) {
  text_ = data;
  kind_ = kind;
  return Take(display, why);
}

// On success the connection and window belong to the server thread, which closes them when it
// stops.
bool DesktopClipboard::Take(const std::string& display, std::string* why) {
  Display* d = XOpenDisplay(display.c_str());
  if (!d) return *why = "cannot open display " + display, false;
  const Atoms atoms(d);
  Window window = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
  XSetSelectionOwner(d, atoms.clipboard, window, CurrentTime);
  // Syncing first makes sure the ownership request was processed before it is checked.
  XSync(d, False);
  if (XGetSelectionOwner(d, atoms.clipboard) != window) {
    XDestroyWindow(d, window);
    XCloseDisplay(d);
    return *why = "the clipboard was not taken", false;
  }
  server_ = std::thread([this, d, window] { Serve(d, window); });
  return true;
}

void DesktopClipboard::Serve(void* display, unsigned long window) {
  Display* d = static_cast<Display*>(display);
  const Atoms atoms(d);
  Transfers transfers;
  while (!stop_) {
    while (XPending(d)) {
      XEvent e;
      XNextEvent(d, &e);
      // Counts a text reply, a data reply in one piece, or an INCR transfer's final empty piece.
      if (e.type == SelectionRequest && Answer(d, e.xselectionrequest, atoms, kind_, text_, &transfers)) ++handedOut_;
      if (e.type == PropertyNotify && NextPiece(d, e.xproperty, text_, &transfers)) ++handedOut_;
    }
    pollfd fd{ConnectionNumber(d), POLLIN, 0};
    poll(&fd, 1, 50);
  }
  XDestroyWindow(d, Window(window));
  XCloseDisplay(d);
}

bool ReadDesktopClipboard(const std::string& display, const std::string& kind, std::string* data, double seconds,
                          std::string* why) {
  Display* d = XOpenDisplay(display.c_str());
  if (!d) return *why = "cannot open display " + display, false;
  Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
  // Selected before the conversion so no PropertyNotify for an INCR piece is missed.
  XSelectInput(d, w, PropertyChangeMask);
  const bool read = Read(d, w, kind, data, seconds, why);
  XDestroyWindow(d, w);
  XCloseDisplay(d);
  return read;
}

FocusThief::~FocusThief() {
  // A failed open leaves display_ null; a later failure still leaves the window to be destroyed
  // here.
  if (!display_) return;
  Display* d = static_cast<Display*>(display_);
  XDestroyWindow(d, Window(window_));
  XCloseDisplay(d);
}

bool FocusThief::Take(const std::string& display, std::string* why) {
  Display* d = XOpenDisplay(display.c_str());
  if (!d) return *why = "cannot open display " + display, false;
  display_ = d;
  window_ = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 40, 40, 0, 0, 0);
  XSelectInput(d, Window(window_), StructureNotifyMask);
  XMapWindow(d, Window(window_));
  XEvent e;
  // The focus is set only after MapNotify shows the window is mapped, waiting at most 10 seconds.
  if (!WaitFor(d, Window(window_), MapNotify, &e, std::chrono::steady_clock::now() + std::chrono::seconds(10)))
    return *why = "the window was not shown", false;
  XSetInputFocus(d, Window(window_), RevertToParent, CurrentTime);
  XSync(d, False);
  return true;
}

}  // namespace acceptance
