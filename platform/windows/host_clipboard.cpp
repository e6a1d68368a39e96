/*
 * Reads and offers the X CLIPBOARD selection over connections of its own, apart from SDL's. The
 * reader lives on the main thread: a 1x1 window that is never mapped asks the holder to convert
 * the selection into its property, then takes the property, or a run of INCR pieces. Offering
 * opens a second connection whose thread answers SelectionRequest events and feeds large data
 * piece by piece on PropertyDelete. OfferHostClipboard always ends any earlier offer first, so at
 * most one server runs, and gServerWindow tells the main thread which window is ours.
 */
#include "platform/windows/host_clipboard.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace {

// For example, 600 KiB goes out as pieces of 262144, 262144 and 90112 bytes, followed by an empty
// piece.
constexpr size_t kPieceBytes = 256 * 1024;       // larger data is handed out in pieces
constexpr size_t kLongestData = size_t(1) << 30;  // data read beyond this is refused
// Bounds how long a stop or a newly queued request waits on the serving thread.
constexpr int kServePollMilliseconds = 50;

// Atoms belong to a display connection, so the reader and the serving thread each intern their
// own.
struct Atoms {
  Atom clipboard, targets, pieces, property;
  explicit Atoms(Display* d)
      : clipboard(XInternAtom(d, "CLIPBOARD", False)),
        targets(XInternAtom(d, "TARGETS", False)),
        pieces(XInternAtom(d, "INCR", False)),
        property(XInternAtom(d, "ZARIN_CLIPBOARD", False)) {}
};

// Under any other SDL video driver no connection is opened, and every public call gives its empty
// or false result.
bool OnX11() {
  const char* driver = SDL_GetCurrentVideoDriver();
  return driver && std::strcmp(driver, "x11") == 0;
}

// Our connections' errors (a requestor's window gone) are answered by results; the others go
// to the handler that was there before.
std::atomic<Display*> gReaderDisplay{nullptr};
std::atomic<Display*> gServerDisplay{nullptr};
XErrorHandler gPreviousHandler = nullptr;

// Returning 0 lets Xlib carry on after errors on our two connections, such as a requestor window
// that has vanished mid-transfer. Errors on any other connection go to the earlier handler.
int IgnoreOurErrors(Display* d, XErrorEvent* e) {
  if (d == gReaderDisplay.load() || d == gServerDisplay.load()) return 0;
  return gPreviousHandler ? gPreviousHandler(d, e) : 0;
}

Display* OpenConnection() {
  // The handler is process-wide, so it is installed only once, by whichever connection opens
  // first, and it chains to whatever handler was there.
  static bool handlerSet = false;
  if (!OnX11()) return nullptr;
  Display* d = XOpenDisplay(nullptr);
  if (d && !handlerSet) {
    gPreviousHandler = XSetErrorHandler(IgnoreOurErrors);
    handlerSet = true;
  }
  return d;
}

// ----- reading: the main thread's connection and its window, which receives the data

struct Reader {
  Display* display = nullptr;
  Window window = 0;
  std::unique_ptr<Atoms> atoms;
} gReader;

// Opened lazily and kept for the whole program. PropertyChangeMask is what lets TakePieces see
// each new piece as a PropertyNotify.
Reader* OpenReader() {
  if (gReader.display) return &gReader;
  Display* d = OpenConnection();
  if (!d) return nullptr;
  gReader.display = d;
  gReaderDisplay = d;
  gReader.atoms = std::make_unique<Atoms>(d);
  gReader.window = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
  XSelectInput(d, gReader.window, PropertyChangeMask);
  return &gReader;
}

// Checks the queue, then sleeps in poll until the connection has data, at most 101 ms at a time.
// After each wake it checks again, until the deadline passes.
bool WaitForEvent(Reader* r, int type, XEvent* e, double seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  for (;;) {
    if (XCheckTypedWindowEvent(r->display, r->window, type, e)) return true;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd fd{ConnectionNumber(r->display), POLLIN, 0};
    poll(&fd, 1, int(std::min<int64_t>(left.count(), 100)) + 1);
  }
}

// Reads and deletes the window's property.
bool TakeProperty(Reader* r, Atom* type, std::string* bytes) {
  unsigned char* data = nullptr;
  unsigned long items = 0, after = 0;
  int format = 0;
  // Reading with delete set to True both empties the property and, during an INCR transfer, tells
  // the owner to send the next piece. The length LONG_MAX / 4 asks for all of it.
  if (XGetWindowProperty(r->display, r->window, r->atoms->property, 0, LONG_MAX / 4, True, AnyPropertyType, type,
                         &format, &items, &after, &data) != Success)
    return false;
  // Xlib hands format-32 data back as longs. So three atoms come to 24 bytes on a 64-bit build,
  // and TARGETS lists are read in steps of sizeof(long).
  const size_t unit = format == 32 ? sizeof(long) : format == 16 ? sizeof(short) : 1;
  bytes->assign(reinterpret_cast<const char*>(data), data ? items * unit : 0);
  if (data) XFree(data);
  return true;
}

// The data that comes in pieces: each new value of the property is the next, an empty one
// the end. Notes of a change may come after the change was read (the kind of data's own
// value set the property too): a property no longer there is no piece.
bool TakePieces(Reader* r, Atom* type, std::string* bytes, double seconds) {
  // Each piece gets the full timeout anew, so a long transfer has no overall limit while pieces
  // keep arriving.
  bytes->clear();
  for (;;) {
    XEvent e;
    if (!WaitForEvent(r, PropertyNotify, &e, seconds)) return false;
    if (e.xproperty.atom != r->atoms->property || e.xproperty.state != PropertyNewValue) continue;
    std::string piece;
    if (!TakeProperty(r, type, &piece)) return false;
    if (*type == None) continue;  // an earlier change's note: the piece is not there yet
    if (piece.empty()) return true;
    // Exceeding the cap gives false and abandons the transfer, leaving the partial bytes in
    // *bytes.
    if (bytes->size() + piece.size() > kLongestData) return false;
    bytes->append(piece);
  }
}

// Events still queued from an earlier ask that timed out are dropped first. The property is also
// deleted first, so a stale SelectionNotify or leftover value is not taken for this answer.
bool Convert(Reader* r, Atom target, Atom* type, std::string* bytes, double seconds) {
  XEvent e;
  while (XPending(r->display)) XNextEvent(r->display, &e);  // what earlier asks left behind
  XDeleteProperty(r->display, r->window, r->atoms->property);
  XConvertSelection(r->display, r->atoms->clipboard, target, r->atoms->property, r->window, CurrentTime);
  XFlush(r->display);
  // A property of None in the notify means the holder refused this target.
  if (!WaitForEvent(r, SelectionNotify, &e, seconds) || e.xselection.property == None) return false;
  if (!TakeProperty(r, type, bytes)) return false;
  // With INCR, the first property held only the size. Taking it deleted it, which starts the owner
  // sending pieces.
  return *type != r->atoms->pieces || TakePieces(r, type, bytes, seconds);
}

// ----- serving: a thread with its own connection and window

struct Transfer {
  // One INCR transfer in progress: where its pieces are written, and how many bytes of data have
  // already gone out.
  Window requestor;
  Atom property;
  size_t offset;
};

// Built on the main thread and then handed to the serving thread, which alone touches display,
// data and transfers until the destructor's join. The destructor stops and joins the thread but
// leaves the display for EndHostClipboardOffer to close.
struct Server {
  Display* display = nullptr;
  Window window = 0;
  Atom kind = 0;
  std::string data;
  std::vector<Transfer> transfers;
  std::thread thread;
  std::atomic<bool> stop{false};
  ~Server() {
    stop = true;
    if (thread.joinable()) thread.join();
  }
};

std::unique_ptr<Server> gServer;
// Written by the serving thread when it ends and read by HostClipboardIsOurs on the main thread,
// hence atomic.
std::atomic<unsigned long> gServerWindow{0};

// A property of None tells the requestor the request was refused.
void Notify(Display* d, const XSelectionRequestEvent& request, Atom property) {
  XEvent e{};
  e.xselection.type = SelectionNotify;
  e.xselection.display = d;
  e.xselection.requestor = request.requestor;
  e.xselection.selection = request.selection;
  e.xselection.target = request.target;
  e.xselection.property = property;
  e.xselection.time = request.time;
  XSendEvent(d, request.requestor, False, 0, &e);
}

void Answer(Server* s, const Atoms& a, const XSelectionRequestEvent& request) {
  Display* d = s->display;
  // A requestor that named no property gets the data in a property named after the target.
  const Atom property = request.property != None ? request.property : request.target;
  // Only CLIPBOARD is served, and only TARGETS or the single kind on offer.
  if (request.selection != a.clipboard || (request.target != a.targets && request.target != s->kind))
    return Notify(d, request, None);
  if (request.target == a.targets) {
    // TARGETS lists exactly two atoms: TARGETS itself and the offered kind.
    const Atom kinds[] = {a.targets, s->kind};
    XChangeProperty(d, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(kinds), 2);
  } else if (s->data.size() <= kPieceBytes) {
    XChangeProperty(d, request.requestor, property, s->kind, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(s->data.data()), int(s->data.size()));
  } else {
    // PropertyChangeMask on the requestor's own window is how its deletions reach this connection.
    // The INCR property carries the total size as a single 32-bit item.
    XSelectInput(d, request.requestor, PropertyChangeMask);
    const long size = long(s->data.size());
    XChangeProperty(d, request.requestor, property, a.pieces, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&size), 1);
    s->transfers.push_back({request.requestor, property, 0});
  }
  Notify(d, request, property);
}

// The requestor took a piece (deleted the property): the next one, or an empty one at the end.
void ContinueTransfer(Server* s, const XPropertyEvent& p) {
  // Only a deletion means the requestor took the last piece. The new values we write ourselves
  // also arrive here and are passed over.
  if (p.state != PropertyDelete) return;
  auto t = std::find_if(s->transfers.begin(), s->transfers.end(),
                        [&](const Transfer& x) { return x.requestor == p.window && x.property == p.atom; });
  if (t == s->transfers.end()) return;
  // Once the offset reaches the end, n is 0. That writes the empty closing piece and erases the
  // transfer, so a 600 KiB offer ends on the fourth deletion.
  const size_t n = std::min(kPieceBytes, s->data.size() - t->offset);
  XChangeProperty(s->display, t->requestor, t->property, s->kind, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(s->data.data() + t->offset), int(n));
  t->offset += n;
  if (n == 0) s->transfers.erase(t);
}

// Serves until told to stop, or until the clipboard was taken and every transfer begun ended.
void Serve(Server* s) {
  Display* d = s->display;
  const Atoms a(d);
  bool lost = false;
  // After the clipboard is lost, serving goes on only until every transfer already begun has sent
  // its closing piece.
  while (!s->stop && !(lost && s->transfers.empty())) {
    while (XPending(d)) {
      XEvent e;
      XNextEvent(d, &e);
      if (e.type == SelectionRequest) Answer(s, a, e.xselectionrequest);
      else if (e.type == PropertyNotify) ContinueTransfer(s, e.xproperty);
      else if (e.type == SelectionClear && e.xselectionclear.selection == a.clipboard) lost = true;
    }
    // Flushes the answers written above before sleeping. Otherwise they could sit in Xlib's buffer
    // until the next wake.
    XFlush(d);
    pollfd fd{ConnectionNumber(d), POLLIN, 0};
    poll(&fd, 1, kServePollMilliseconds);
  }
  // Cleared before the window goes, so HostClipboardIsOurs stops matching a window that no longer
  // exists.
  gServerWindow = 0;
  XDestroyWindow(d, s->window);
  XSync(d, False);
}

}  // namespace

unsigned long HostClipboardOwner() {
  Reader* r = OpenReader();
  return r ? XGetSelectionOwner(r->display, r->atoms->clipboard) : 0;
}

// Owner 0 means no holder. Our own offer is matched through gServerWindow, and the host window
// through its X window id from SDL.
bool HostClipboardIsOurs(unsigned long owner, void* hostWindow) {
  if (owner == 0) return false;
  if (owner == gServerWindow.load()) return true;
  // The host window holds it for our text.
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  auto* host = static_cast<SDL_Window*>(hostWindow);
  return host && SDL_GetWindowWMInfo(host, &info) && info.subsystem == SDL_SYSWM_X11 && owner == info.info.x11.window;
}

bool HostClipboardOffers(const std::string& prefix, std::string* kind, double seconds) {
  Reader* r = OpenReader();
  Atom type = None;
  std::string list;
  if (!r || !Convert(r, r->atoms->targets, &type, &list, seconds) || type != XA_ATOM) return false;
  // Holders answer TARGETS as format-32 atoms, which TakeProperty stored as longs, one per
  // sizeof(long) bytes.
  const size_t count = list.size() / sizeof(long);
  for (size_t i = 0; i < count; ++i) {
    long atom = 0;
    std::memcpy(&atom, list.data() + i * sizeof(long), sizeof atom);
    char* name = atom != 0 ? XGetAtomName(r->display, Atom(atom)) : nullptr;
    // The first match in the holder's own order wins. For example, prefix "video/" finds
    // "video/mp4", and atom 0 is skipped.
    const bool found = name && std::strncmp(name, prefix.c_str(), prefix.size()) == 0;
    if (found) *kind = name;
    if (name) XFree(name);
    if (found) return true;
  }
  return false;
}

bool ReadHostClipboard(const std::string& kind, std::string* data, double seconds) {
  Reader* r = OpenReader();
  Atom type = None;
  // The kind is interned on the reader's connection. The type the holder reports is not checked
  // against it.
  return r && Convert(r, XInternAtom(r->display, kind.c_str(), False), &type, data, seconds);
}

bool OfferHostClipboard(const std::string& kind, std::string data) {
  // Always ends the earlier offer, even when this one then fails to take the clipboard.
  EndHostClipboardOffer();
  Display* d = OpenConnection();
  if (!d) return false;
  auto s = std::make_unique<Server>();
  s->display = d;
  gServerDisplay = d;
  s->window = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
  s->kind = XInternAtom(d, kind.c_str(), False);
  s->data = std::move(data);
  const Atom clipboard = XInternAtom(d, "CLIPBOARD", False);
  XSetSelectionOwner(d, clipboard, s->window, CurrentTime);
  XSync(d, False);
  // XSync makes the ownership change reach the server before it is read back. If another holder
  // remains, everything opened here is undone and the function returns false.
  if (XGetSelectionOwner(d, clipboard) != s->window) {
    XDestroyWindow(d, s->window);
    gServerDisplay = nullptr;
    XCloseDisplay(d);
    return false;
  }
  gServerWindow = s->window;
  // The thread gets the raw pointer before the unique_ptr moves into gServer. The move leaves the
  // object at the same address.
  s->thread = std::thread(Serve, s.get());
  gServer = std::move(s);
  return true;
}

void EndHostClipboardOffer() {
  if (!gServer) return;
  Display* d = gServer->display;
  // The thread must be joined before the display it uses is closed below, so this order must stay.
  gServer.reset();  // stops and joins the thread
  gServerDisplay = nullptr;
  XCloseDisplay(d);
}
