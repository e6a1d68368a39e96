/*
 * Drives a private Xvfb server and the program under test, each as a forked child. XServer starts
 * Xvfb, learns its display number through a pipe, finds the program's top-level window and fakes
 * pointer and key input with XTest; most actions end with Settle, a handshake in which a numbered
 * client message is sent to the window and a property is polled until the program writes that
 * number back. Grabs of the window's pixels are compared to tell when a menu, pop-up, dialog or
 * plug-in editor has been drawn. Program forks the program with a chosen environment and stderr
 * file and asks it for a state dump with SIGUSR1; the free functions read that dump's lines by
 * their first word. FindProgramWindow must succeed before input or Settle, since both use the
 * window it stores and its origin.
 */
#include "tests/shell/program/program_session.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/keysym.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <signal.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>

#include "tests/test_support.h"

namespace program_test {

namespace {

// Checks only these three folders for an executable Xvfb, while the later execlp searches PATH
// instead.
bool XvfbInstalled() {
  for (const char* dir : {"/usr/bin/", "/usr/local/bin/", "/bin/"})
    if (access((std::string(dir) + "Xvfb").c_str(), X_OK) == 0) return true;
  return false;
}

// usleep takes microseconds, so 0.05 seconds becomes 50000.
void Pause(double seconds) { usleep(useconds_t(seconds * 1e6)); }

// Ends a child: SIGTERM, then SIGKILL after the time.
void EndChild(pid_t pid, double seconds) {
  // A pid of 0 or -1 given to kill would signal a process group or every process, so a child that
  // was never started or was already reaped (-1) is skipped.
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  // Polls every 10 ms, so five seconds allows about 500 looks; the WNOHANG reap ends the wait as
  // soon as the child has exited.
  for (double waited = 0; waited < seconds; waited += 0.01) {
    if (waitpid(pid, nullptr, WNOHANG) == pid) return;
    Pause(0.01);
  }
  // The blocking waitpid after SIGKILL reaps the child, so no zombie is left behind.
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

// A window the program closes between the test's query and its request is no reason to end
// the test: the request fails and the caller finds nothing.
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

}  // namespace

// ---- XServer ----------------------------------------------------------------------------------

XServer::~XServer() {
  // The connection is closed first, and then the server gets five seconds after SIGTERM before
  // SIGKILL.
  if (display_) XCloseDisplay(display_);
  EndChild(pid_, 5);
}

bool XServer::Start(std::string* why) {
  if (!XvfbInstalled()) {
    *why = "Xvfb is not installed (Debian package xvfb)";
    return false;
  }
  // The server picks a free display itself and writes its number to the pipe, so that
  // programs starting servers at the same time never share one.
  int fds[2];
  // The comma expression sets the reason and returns false in one statement.
  if (pipe(fds) != 0) return *why = "no pipe", false;
  pid_ = fork();
  if (pid_ == 0) {
    prctl(PR_SET_PDEATHSIG, SIGTERM);  // never outlives a test that was killed
    close(fds[0]);
    // Xvfb's stdout and stderr go to /dev/null, while the pipe's write end, which pipe() leaves
    // open across exec, is the descriptor whose number -displayfd receives.
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    std::string fd = std::to_string(fds[1]);
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x800x24", "-nolisten", "tcp", nullptr);
    // Reached only when exec fails; _exit skips the atexit handlers and the stdio buffers the
    // child inherited from the test.
    _exit(127);
  }
  // The parent closes its write end so that a read sees end of file if Xvfb exits without writing
  // a number.
  close(fds[1]);
  std::string number;
  pollfd p{fds[0], POLLIN, 0};
  // Reads one character at a time up to the newline, each read waiting at most ten seconds for
  // data; the text "1\n" gives the display name ":1".
  char c = 0;
  while (poll(&p, 1, 10000) == 1 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  if (!number.empty()) {
    name_ = ":" + number;
    // Connects every 50 ms for up to ten seconds; an empty number from a server that died or
    // stayed silent leaves display_ null, and the call fails.
    for (double waited = 0; waited < 10 && !display_; waited += 0.05) {
      display_ = XOpenDisplay(name_.c_str());
      if (!display_) Pause(0.05);
    }
  }
  // The handler is set for the whole process; without it Xlib's default handler would exit the
  // test on the first X error.
  if (display_) XSetErrorHandler(IgnoreXError);
  if (!display_) *why = "Xvfb did not start";
  return display_ != nullptr;
}

namespace {

// A window's property holding one number (0 when it holds none); false when the window is gone.
bool ReadCardinal(Display* display, Window window, Atom property, long* value) {
  // Reads at most one 32-bit item of type CARDINAL; a property that is missing or of another type
  // still returns true with *value left at 0.
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  *value = 0;
  if (XGetWindowProperty(display, window, property, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                         &data) != Success)
    return false;
  if (data) {
    // Xlib hands format-32 items back as an array of long, so one long is read here even where
    // long is 64 bits wide.
    if (format == 32 && count == 1) *value = *reinterpret_cast<long*>(data);
    XFree(data);
  }
  return true;
}

// The process that made a window, as it says (_NET_WM_PID); 0 when it does not say.
pid_t WindowProcess(Display* display, Window window) {
  long pid = 0;
  // False for only_if_exists creates the atom when it is missing, so the lookup never fails and an
  // absent property reads as 0.
  ReadCardinal(display, window, XInternAtom(display, "_NET_WM_PID", False), &pid);
  return pid_t(pid);
}

}  // namespace

bool XServer::FindProgramWindow(int width, int height, pid_t pid) {
  // With a pid the search starts from nothing; without one, a window found earlier stays, and with
  // a size given it is returned again at once.
  if (pid > 0) window_ = 0, width_ = height_ = 0;
  for (double waited = 0; waited < 10; waited += 0.1) {
    Window root = DefaultRootWindow(display_), parent = 0, *children = nullptr;
    unsigned count = 0;
    XQueryTree(display_, root, &root, &parent, &children, &count);
    for (unsigned i = 0; i < count; ++i) {
      XWindowAttributes a;
      if (!XGetWindowAttributes(display_, children[i], &a) || a.map_state != IsViewable) continue;
      // With a size given, only a window of exactly that size qualifies; with width 0, the largest
      // viewable top-level window wins, e.g. 800x600 found first loses to 1024x768 because 786432
      // exceeds 480000.
      bool wanted = width > 0 ? a.width == width && a.height == height : a.width * a.height > width_ * height_;
      // With a size given, the first match is kept and later windows of that size are passed over.
      if (!wanted || (width > 0 && window_)) continue;
      if (pid > 0 && WindowProcess(display_, children[i]) != pid) continue;
      window_ = children[i];
      originX_ = a.x;
      originY_ = a.y;
      width_ = a.width;
      height_ = a.height;
    }
    if (children) XFree(children);
    if (window_) {
      // Focus goes to the program's window so that faked keys reach it, and the pointer rests in
      // its middle before the first settle.
      XSetInputFocus(display_, window_, RevertToPointerRoot, CurrentTime);
      MoveTo(width_ / 2, height_ / 2);
      return Settle();
    }
    Pause(0.1);
  }
  return false;
}

bool XServer::Settle(double seconds, bool afterBackgroundWork) {
  if (!window_) return false;
  // Both atoms are created when missing, so the property reads 0 until the program first answers.
  const Atom request = XInternAtom(display_, "_ZARIN_SETTLE", False);
  const Atom answer = XInternAtom(display_, "_ZARIN_SETTLED", False);
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = window_;
  e.xclient.message_type = request;
  e.xclient.format = 32;
  // The serial grows on every call, so an answer left from an earlier request never passes for
  // this one.
  e.xclient.data.l[0] = ++settleSerial_;
  e.xclient.data.l[1] = afterBackgroundWork ? 1 : 0;  // the program's kSettleAfterBackgroundWork
  // An empty event mask delivers the message to the client that created the window, and XSync
  // pushes it out before the polling begins.
  XSendEvent(display_, window_, False, NoEventMask, &e);
  XSync(display_, False);
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  do {
    long answered = 0;
    // Polls every 5 ms until the program writes back this serial or the time runs out.
    if (!ReadCardinal(display_, window_, answer, &answered)) return false;  // the window is gone: the program quit
    if (answered == settleSerial_) return true;
    Pause(0.005);
  } while (std::chrono::steady_clock::now() < end);
  std::fprintf(stderr, "the program did not settle within %.0f s (request %ld)\n", seconds, settleSerial_);
  return false;
}

void XServer::MoveTo(int x, int y) {
  // Points are relative to the program window's origin as read when it was found, so callers pass
  // window-local coordinates.
  XTestFakeMotionEvent(display_, DefaultScreen(display_), originX_ + x, originY_ + y, CurrentTime);
  XSync(display_, False);
}

void XServer::Chord(const std::vector<std::string>& modifiers, const std::string& key) {
  // Key names are X keysym names such as "Control_L", "space" or "Return"; an unknown name maps to
  // keycode 0.
  auto code = [this](const std::string& name) { return XKeysymToKeycode(display_, XStringToKeysym(name.c_str())); };
  for (const std::string& m : modifiers) XTestFakeKeyEvent(display_, code(m), True, CurrentTime);
  XTestFakeKeyEvent(display_, code(key), True, CurrentTime);
  XTestFakeKeyEvent(display_, code(key), False, CurrentTime);
  // Modifiers are released in the reverse of the order in which they were pressed.
  for (auto m = modifiers.rbegin(); m != modifiers.rend(); ++m) XTestFakeKeyEvent(display_, code(*m), False, CurrentTime);
  XSync(display_, False);
  Settle();
}

void XServer::KeyState(const std::string& key, bool down) {
  XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, XStringToKeysym(key.c_str())), down ? True : False, CurrentTime);
  XSync(display_, False);
  Settle();
}

void XServer::Type(const std::string& text) {
  const KeyCode shift = XKeysymToKeycode(display_, XK_Shift_L);
  for (char c : text) {
    // A character with no key on the server's keymap gets keycode 0 and is skipped without a word.
    KeySym sym = KeySym(static_cast<unsigned char>(c));  // printable ASCII keysyms are the codes
    KeyCode code = XKeysymToKeycode(display_, sym);
    if (code == 0) continue;
    // Shift is held when the key's unshifted keysym is not the character's: 'A' lies on the key
    // whose first keysym is 'a', so it is typed with Shift.
    bool shifted = XkbKeycodeToKeysym(display_, code, 0, 0) != sym;
    if (shifted) XTestFakeKeyEvent(display_, shift, True, CurrentTime);
    XTestFakeKeyEvent(display_, code, True, CurrentTime);
    XTestFakeKeyEvent(display_, code, False, CurrentTime);
    if (shifted) XTestFakeKeyEvent(display_, shift, False, CurrentTime);
    XSync(display_, False);
    Pause(0.02);  // a typist's pace
  }
  Settle();
}

// X buttons 4 and 5 are the vertical wheel up and down, 6 and 7 the horizontal wheel left and
// right.
void XServer::Wheel(int x, int y, bool up, int steps) { WheelButton(x, y, up ? 4 : 5, steps); }

void XServer::SidewaysWheel(int x, int y, bool right, int steps) { WheelButton(x, y, right ? 7 : 6, steps); }

void XServer::WheelButton(int x, int y, unsigned button, int steps) {
  MoveTo(x, y);
  Pause(0.1);
  // Each step is one press and release of the wheel button, 50 ms apart, with a single settle at
  // the end.
  for (int i = 0; i < steps; ++i) {
    XTestFakeButtonEvent(display_, button, True, CurrentTime);
    XTestFakeButtonEvent(display_, button, False, CurrentTime);
    XSync(display_, False);
    Pause(0.05);
  }
  Settle();
}

void XServer::Click(int x, int y) {
  MoveTo(x, y);
  Pause(0.1);
  // Press and release go out together after the pointer has rested for 0.1 s at the point.
  XTestFakeButtonEvent(display_, 1, True, CurrentTime);
  XTestFakeButtonEvent(display_, 1, False, CurrentTime);
  XSync(display_, False);
  Settle();
}

// Moves the held pointer from one point to the other in steps and lets the button go there.
void XServer::MoveAndRelease(int fromX, int fromY, int toX, int toY, int button) {
  // Integer steps: from x 100 to 200 the pointer visits 110, 120 and so on, and the tenth step
  // lands exactly on the target; there is no settle here, so callers settle themselves.
  constexpr int kSteps = 10;
  for (int i = 1; i <= kSteps; ++i) {
    Pause(0.03);
    MoveTo(fromX + (toX - fromX) * i / kSteps, fromY + (toY - fromY) * i / kSteps);
  }
  Pause(0.1);
  XTestFakeButtonEvent(display_, unsigned(button), False, CurrentTime);
  XSync(display_, False);
}

void XServer::Drag(int fromX, int fromY, int toX, int toY, const std::vector<std::string>& modifiers,
                   double holdSeconds, int button) {
  auto code = [this](const std::string& name) { return XKeysymToKeycode(display_, XStringToKeysym(name.c_str())); };
  MoveTo(fromX, fromY);
  // Modifiers are held from before the press until after the release, so the whole gesture is made
  // with them down.
  for (const std::string& m : modifiers) XTestFakeKeyEvent(display_, code(m), True, CurrentTime);
  Pause(0.1);
  XTestFakeButtonEvent(display_, unsigned(button), True, CurrentTime);
  XSync(display_, False);
  // holdSeconds keeps the button down in place before any motion; a drag that starts and ends at
  // the same point is a plain press and release on that spot.
  Pause(holdSeconds);
  MoveAndRelease(fromX, fromY, toX, toY, button);
  Pause(0.1);
  for (auto m = modifiers.rbegin(); m != modifiers.rend(); ++m) XTestFakeKeyEvent(display_, code(*m), False, CurrentTime);
  XSync(display_, False);
  Settle();
}

void XServer::DragWithKeyOnTheWay(int fromX, int fromY, int midX, int midY, const std::string& key, int toX,
                                  int toY) {
  constexpr int kSteps = 10;
  MoveTo(fromX, fromY);
  Pause(0.1);
  XTestFakeButtonEvent(display_, 1, True, CurrentTime);
  XSync(display_, False);
  for (int i = 1; i <= kSteps; ++i) {
    Pause(0.03);
    MoveTo(fromX + (midX - fromX) * i / kSteps, fromY + (midY - fromY) * i / kSteps);
  }
  Pause(0.1);
  // The key is pressed and released while button 1 is still held at the middle point, before the
  // pointer goes on to the end.
  const KeyCode code = XKeysymToKeycode(display_, XStringToKeysym(key.c_str()));
  XTestFakeKeyEvent(display_, code, True, CurrentTime);
  XTestFakeKeyEvent(display_, code, False, CurrentTime);
  XSync(display_, False);
  Pause(0.1);
  MoveAndRelease(midX, midY, toX, toY, 1);
  Pause(0.1);
  Settle();
}

size_t ChangedPixels(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  // Grabs of unequal size start from the larger size, so they count as wholly changed: 3 pixels
  // against 5, with 2 of the first 3 differing, gives 5 + 2 = 7.
  size_t n = a.size() == b.size() ? 0 : std::max(a.size(), b.size());
  for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) n += a[i] != b[i];
  return n;
}

bool XServer::WaitUntilChanged(int left, int top, int right, int bottom, const std::vector<uint32_t>& before,
                               size_t pixels, double seconds) {
  // Only a grab of the same size as `before` counts, and it needs strictly more than `pixels`
  // changed pixels.
  return ScreenUntil([&] {
    const std::vector<uint32_t> now = Grab(left, top, right, bottom);
    return now.size() == before.size() && ChangedPixels(now, before) > pixels;
  }, seconds);
}

bool XServer::PressUntilDrawn(int x, int y, int left, int top, int right, int bottom, double seconds,
                              size_t minChanged, std::vector<uint32_t>* before, std::vector<uint32_t>* shown,
                              int button) {
  // Leaves the button down for the caller to release; the threshold is at least 1, so minChanged 0
  // means any changed pixel.
  MoveTo(x, y);
  Pause(0.1);
  *before = Grab(left, top, right, bottom);
  // The picture before is taken after the pointer's 0.1 s rest, so that the press alone separates
  // it from the pictures that follow.
  XTestFakeButtonEvent(display_, unsigned(button), True, CurrentTime);
  XSync(display_, False);
  bool drawn = false;
  for (auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
       !drawn && std::chrono::steady_clock::now() < end; Pause(0.05))
    drawn = ChangedPixels(*shown = Grab(left, top, right, bottom), *before) >= std::max<size_t>(minChanged, 1);
  Pause(0.2);
  return drawn;
}

bool XServer::PopUpDrag(int fromX, int fromY, int toX, int toY, double seconds, size_t minChanged, int button) {
  constexpr int kReach = 120;  // a pop-up menu covers some of this box around its field
  // The box is 240 pixels square around the press, clipped to the window: a field at (50, 300)
  // looks at 0..170 by 180..420.
  const int left = std::max(0, fromX - kReach), top = std::max(0, fromY - kReach);
  const int right = std::min(width_, fromX + kReach), bottom = std::min(height_, fromY + kReach);
  std::vector<uint32_t> before, shown;
  const bool drawn =
      PressUntilDrawn(fromX, fromY, left, top, right, bottom, seconds, minChanged, &before, &shown, button);
  // The button is released even when no menu was seen; the result only says whether one was drawn.
  MoveAndRelease(fromX, fromY, toX, toY, button);
  Settle();
  return drawn;
}

bool XServer::PopUpDragTo(int fromX, int fromY, const PopUpPlace& place, double seconds) {
  MoveTo(fromX, fromY);
  Pause(0.1);
  const std::vector<uint32_t> before = Grab(0, 0, width_, height_);
  XTestFakeButtonEvent(display_, 1, True, CurrentTime);
  XSync(display_, False);
  // Drawn: changed, and the same in two grabs one after the other.
  std::vector<uint32_t> drawn, last = before;
  for (auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
       drawn.empty() && std::chrono::steady_clock::now() < end; Pause(0.05)) {
    std::vector<uint32_t> now = Grab(0, 0, width_, height_);
    // A picture counts only when it differs from the one before the press and equals the grab just
    // before it, so a menu still being painted is not judged.
    if (now != before && now == last) drawn = now;
    last = std::move(now);
  }
  int toX = fromX, toY = fromY;
  // place picks the release point from the pictures before and after; when it declines or nothing
  // was drawn, the release falls on the press point and chooses nothing.
  if (!drawn.empty() && !place(before, drawn, &toX, &toY)) toX = fromX, toY = fromY;
  MoveAndRelease(fromX, fromY, toX, toY, 1);
  Settle();
  return !drawn.empty();
}

bool XServer::PopUpDragThroughSubmenu(int fromX, int fromY, int itemX, int itemY, const PopUpPlace& place,
                                      double seconds) {
  // Drawn: changed from `from`, and the same in two grabs one after the other.
  auto drawnAfter = [&](const std::vector<uint32_t>& from) {
    std::vector<uint32_t> drawn, last = from;
    for (auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
         drawn.empty() && std::chrono::steady_clock::now() < end; Pause(0.05)) {
      std::vector<uint32_t> now = Grab(0, 0, width_, height_);
      if (now != from && now == last) drawn = now;
      last = std::move(now);
    }
    return drawn;
  };
  MoveTo(fromX, fromY);
  Pause(0.1);
  const std::vector<uint32_t> before = Grab(0, 0, width_, height_);
  XTestFakeButtonEvent(display_, 1, True, CurrentTime);
  XSync(display_, False);
  const std::vector<uint32_t> menu = drawnAfter(before);
  if (menu.empty()) {
    // Without a pop-up the button is let go where it was pressed, and the result is false.
    MoveAndRelease(fromX, fromY, fromX, fromY, 1);
    Settle();
    return false;
  }
  constexpr int kSteps = 10;
  for (int i = 1; i <= kSteps; ++i) {
    Pause(0.03);
    MoveTo(fromX + (itemX - fromX) * i / kSteps, fromY + (itemY - fromY) * i / kSteps);
  }
  // The submenu is drawn once place finds its item in a picture that stopped changing. The
  // item's highlight alone changes the picture too, and on a loaded machine the submenu may
  // come before or after the first look: every settled picture is judged against the
  // pop-up's.
  std::vector<uint32_t> submenu, last = menu;
  int toX = itemX, toY = itemY;
  for (auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
       submenu.empty() && std::chrono::steady_clock::now() < end; Pause(0.05)) {
    std::vector<uint32_t> now = Grab(0, 0, width_, height_);
    if (now == last && now != menu && place(menu, now, &toX, &toY)) submenu = now;
    last = std::move(now);
  }
  // Without a found submenu the release falls on the parent item itself.
  if (submenu.empty()) toX = itemX, toY = itemY;
  MoveAndRelease(itemX, itemY, toX, toY, 1);
  Settle();
  return !submenu.empty();
}

bool XServer::ChooseFirstInSubmenu(int fromX, int fromY, int itemX, int itemY, double seconds) {
  // Scans the parent item's row for the right-most pixel that differs between the menu and the
  // submenu picture, taken as the submenu's right edge.
  auto firstItem = [&](const std::vector<uint32_t>& menu, const std::vector<uint32_t>& submenu, int* toX, int* toY) {
    int right = -1;
    for (int px = 0; px < width_; ++px) {
      const size_t i = size_t(itemY) * size_t(width_) + size_t(px);
      if (i < std::min(menu.size(), submenu.size()) && menu[i] != submenu[i]) right = px;
    }
    // An edge fewer than 20 pixels right of the item counts as no submenu; otherwise the release
    // goes 15 pixels inside that edge on the same row, e.g. an edge at 400 gives x 385.
    if (right < itemX + 20) return false;
    *toX = right - 15, *toY = itemY;
    return true;
  };
  return PopUpDragThroughSubmenu(fromX, fromY, itemX, itemY, firstItem, seconds);
}

void XServer::DoubleClick(int x, int y) {
  MoveTo(x, y);
  Pause(0.1);
  // Two clicks at the same point, the second 50 ms after the first, with a single settle at the
  // end.
  for (int press = 0; press < 2; ++press) {
    XTestFakeButtonEvent(display_, 1, True, CurrentTime);
    XTestFakeButtonEvent(display_, 1, False, CurrentTime);
    XSync(display_, False);
    if (press == 0) Pause(0.05);
  }
  Settle();
}

void XServer::ResizeProgramWindow(int width, int height) {
  // The resize goes to the X server directly, and Settle lets the program handle the new size
  // before the caller goes on.
  XResizeWindow(display_, window_, unsigned(width), unsigned(height));
  XSync(display_, False);
  Settle();
}

std::vector<uint32_t> XServer::Grab(int left, int top, int right, int bottom) {
  // Coordinates are window-local with right and bottom excluded, and the result is row-major: the
  // pixel (x, y) lies at y * (right - left) + x.
  if (right <= left || bottom <= top) return {};
  XImage* image = XGetImage(display_, DefaultRootWindow(display_), originX_ + left, originY_ + top,
                            unsigned(right - left), unsigned(bottom - top), AllPlanes, ZPixmap);
  // A failed XGetImage, for example for an area off the screen, yields an empty picture, since the
  // error handler lets the request fail quietly.
  if (!image) return {};
  std::vector<uint32_t> pixels;
  for (int y = 0; y < bottom - top; ++y)
    for (int x = 0; x < right - left; ++x) pixels.push_back(uint32_t(XGetPixel(image, x, y) & 0xFFFFFF));
  XDestroyImage(image);
  return pixels;
}

std::string XServer::WindowTitle() {
  if (!window_) return "";
  Atom name = XInternAtom(display_, "_NET_WM_NAME", False), utf8 = XInternAtom(display_, "UTF8_STRING", False);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::string title;
  // Reads up to 1024 longs of the UTF-8 _NET_WM_NAME; no window or no such property gives an empty
  // title.
  if (XGetWindowProperty(display_, window_, name, 0, 1024, False, utf8, &type, &format, &count, &after, &data) ==
          Success && data) {
    title.assign(reinterpret_cast<char*>(data), count);
    XFree(data);
  }
  return title;
}

std::vector<uint32_t> XServer::WaitUntilStill(int left, int top, int right, int bottom,
                                               const std::function<bool(const std::vector<uint32_t>&)>& drawn,
                                               int stillGrabs, double seconds) {
  std::vector<uint32_t> last;
  int same = 0;
  const bool still = zarin_test::WaitUntil(
      [&] {
        std::vector<uint32_t> now = Grab(left, top, right, bottom);
        // `same` counts consecutive equal non-empty grabs, so stillGrabs 3 needs the latest grab
        // and the two before it to be alike, and drawn must accept that picture too.
        same = !now.empty() && now == last ? same + 1 : 0;
        last = std::move(now);
        return same + 1 >= stillGrabs && drawn(last);
      },
      seconds, 50);
  return still ? last : std::vector<uint32_t>();
}

bool XServer::WaitUntilPluginEditorDrawn(PluginEditorPlace* place, double seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  // One deadline serves both waits: the time spent finding a window is taken from the time left
  // for its drawing, and left() is clamped at 0.
  auto left = [&] { return std::chrono::duration<double>(end - std::chrono::steady_clock::now()).count(); };
  std::vector<PluginEditorPlace> places;
  if (!zarin_test::WaitUntil([&] { return !(places = PluginEditorWindows(name_)).empty(); }, seconds, 50))
    return false;
  *place = places.front();
  // Its own drawing, not one flat background or the window's first few strokes.
  auto painted = [](const std::vector<uint32_t>& pixels) {
    std::set<uint32_t> colours;
    for (uint32_t p : pixels)
      if (colours.insert(p).second && colours.size() > 8) return true;
    return false;
  };
  return !WaitUntilStill(place->x, place->y, place->x + place->width, place->y + place->height, painted, 3,
                         std::max(0.0, left()))
              .empty();
}

std::vector<PluginEditorPlace> PluginEditorWindows(const std::string& display) {
  std::vector<PluginEditorPlace> places;
  // Opens its own connection from the display name, so it needs no XServer; each call connects and
  // disconnects.
  Display* d = XOpenDisplay(display.c_str());
  if (!d) return places;
  Window root = DefaultRootWindow(d), parent = 0, unused = 0;
  Window* tops = nullptr;
  unsigned topCount = 0;
  if (XQueryTree(d, root, &unused, &parent, &tops, &topCount)) {
    for (unsigned t = 0; t < topCount; ++t) {
      Window* children = nullptr;
      unsigned count = 0;
      if (!XQueryTree(d, tops[t], &unused, &parent, &children, &count)) continue;
      for (unsigned c = 0; c < count; ++c) {
        XWindowAttributes a;
        Window* inner = nullptr;
        unsigned innerCount = 0;
        if (!XGetWindowAttributes(d, children[c], &a) || a.map_state != IsViewable) continue;
        // Counts only viewable windows one level under a top-level window that are larger than 20
        // by 20 and themselves have children, with their position relative to that top-level
        // parent.
        if (XQueryTree(d, children[c], &unused, &parent, &inner, &innerCount) && innerCount > 0 && a.width > 20 &&
            a.height > 20)
          places.push_back(PluginEditorPlace{a.x, a.y, a.width, a.height});
        if (inner) XFree(inner);
      }
      if (children) XFree(children);
    }
  }
  if (tops) XFree(tops);
  XCloseDisplay(d);
  return places;
}

// ---- Program ----------------------------------------------------------------------------------

Program::~Program() { EndChild(pid_, 10); }

bool Program::Start(const std::vector<std::string>& args, const std::map<std::string, std::string>& env,
                    const std::string& errorsFile, const std::string& workingFolder, bool onlyThese) {
  // An old dump file is removed before the fork, so WaitReady sees only a file written by this
  // run.
  auto dump = env.find("ZARIN_STATE_DUMP");
  if (dump != env.end()) std::remove(dump->second.c_str());
  pid_ = fork();
  if (pid_ == 0) {
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // onlyThese drops the whole inherited environment; ZARIN_HEADLESS is removed either way,
    // before `env` is applied, so `env` can still set it.
    if (onlyThese) clearenv();
    unsetenv("ZARIN_HEADLESS");
    for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
    // 126 when the errors file or working folder cannot be used, 127 when exec fails, so the
    // parent can tell these from the program's own exit codes.
    if (!freopen(errorsFile.c_str(), "w", stderr)) _exit(126);
    if (!workingFolder.empty() && chdir(workingFolder.c_str()) != 0) _exit(126);
    std::vector<char*> argv{const_cast<char*>(ZARIN_TEST_PROGRAM)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(ZARIN_TEST_PROGRAM, argv.data());
    _exit(127);
  }
  // A failed fork leaves pid_ at -1 and the start fails.
  if (pid_ <= 0) return false;
  // Without ZARIN_STATE_DUMP in `env` the start returns at once; otherwise it waits for the first
  // non-empty dump.
  return dump == env.end() || WaitReady(dump->second, kProgramWait);
}

bool Program::Alive() {
  int status = 0;
  // Reaps the child without blocking, at most once; afterwards pid_ is -1 and exitCode_ holds the
  // result.
  if (pid_ > 0 && waitpid(pid_, &status, WNOHANG) == pid_) Ended(status);
  return pid_ > 0;
}

void Program::Ended(int status) {
  pid_ = -1;
  // A death by signal is reported the way shells do, as 128 plus the signal: SIGKILL (9) gives
  // 137.
  exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

bool Program::WaitReady(const std::string& dumpFile, double seconds) {
  // Stops early when the program dies, so a crash at start does not cost the whole wait.
  for (double waited = 0; waited < seconds && Alive(); waited += 0.05) {
    if (!zarin_test::ReadWholeFile(dumpFile).empty()) return true;
    Pause(0.05);
  }
  return false;
}

std::string Program::Dump(const std::string& dumpFile, double seconds) {
  // The file is deleted before the signal, so only a dump written in answer to this SIGUSR1 is
  // returned; a dead program or a timeout gives an empty string.
  std::remove(dumpFile.c_str());
  if (!Alive() || kill(pid_, SIGUSR1) != 0) return "";
  for (double waited = 0; waited < seconds && Alive(); waited += 0.05) {
    std::string text = zarin_test::ReadWholeFile(dumpFile);
    if (!text.empty()) return text;
    Pause(0.05);
  }
  return "";
}

int Program::Wait(double seconds) {
  for (double waited = 0; waited < seconds; waited += 0.01) {
    if (!Alive()) return exitCode_;
    Pause(0.01);
  }
  // -1 means the program was still running when the time ran out.
  return Alive() ? -1 : exitCode_;
}

void Program::Signal(int signal) {
  if (Alive()) kill(pid_, signal);
}

void Program::Terminate() {
  // pid_ is set to -1 afterwards, so the destructor's EndChild returns at once.
  EndChild(pid_, 10);
  pid_ = -1;
}

std::vector<std::string> DumpLines(const std::string& dump, const std::string& word) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < dump.size()) {
    size_t end = dump.find('\n', start);
    if (end == std::string::npos) end = dump.size();
    std::string line = dump.substr(start, end - start);
    // A line matches only when it starts with the word and a space; the rest is returned, so
    // "window 14 1 0 0 10 10" gives "14 1 0 0 10 10", and a last line without a newline counts
    // too.
    if (line.compare(0, word.size() + 1, word + " ") == 0) lines.push_back(line.substr(word.size() + 1));
    start = end + 1;
  }
  return lines;
}

bool TransportPlaying(const std::string& dump) {
  std::vector<std::string> lines = DumpLines(dump, "transport");
  // Playing means the first transport line's first field is exactly 1.
  return !lines.empty() && lines.front().rfind("1 ", 0) == 0;
}

bool HasLine(const std::string& dump, const std::string& word, const std::string& text) {
  for (const std::string& line : DumpLines(dump, word))
    if (line.find(text) != std::string::npos) return true;
  return false;
}

// Untitled means exactly one document line, and that line reads "-".
bool SongUntitled(const std::string& dump) { return DumpLines(dump, "document") == std::vector<std::string>{"-"}; }

bool NibDialogUp(const std::string& dump) { return !DumpLines(dump, "nibdialog").empty(); }

std::string DialogItemText(const std::string& dump, int item) {
  for (const std::string& line : DumpLines(dump, "ditem")) {
    std::istringstream in(line);
    int n = 0, skip = 0;
    in >> n >> skip >> skip >> skip >> skip >> skip;
    std::string text;
    if (in && n == item) return std::getline(in >> std::ws, text) ? text : "";
  }
  return "";
}

int AlertsShown(const std::string& dump) {
  std::vector<std::string> lines = DumpLines(dump, "alerts");
  int count = -1;
  // -1 when the dump has no alerts line.
  if (!lines.empty()) std::istringstream(lines[0]) >> count;
  return count;
}

std::vector<WindowLine> Windows(const std::string& dump) {
  std::vector<WindowLine> out;
  for (const std::string& line : DumpLines(dump, "window")) {
    WindowLine w;
    std::istringstream in(line);
    // Fields are kind, visible, left, top, right and bottom; a line that does not parse is
    // dropped.
    if (in >> w.kind >> w.visible >> w.left >> w.top >> w.right >> w.bottom) out.push_back(w);
  }
  return out;
}

WindowLine WindowOfKind(const std::string& dump, int kind) {
  for (const WindowLine& w : Windows(dump))
    if (w.kind == kind) return w;
  // The first window of that kind; a default WindowLine when none is listed.
  return WindowLine();
}

UncoveredPoint PointOnlyIn(const std::string& dump, int kind) {
  WindowLine w = WindowOfKind(dump, kind);
  std::vector<WindowLine> all = Windows(dump);
  // Walks a 6-pixel grid from 20 pixels inside the left, right and top and 4 inside the bottom: a
  // window at left 100 is tried first at x 120.
  for (int v = w.top + 20; v < w.bottom - 4; v += 6)
    for (int h = w.left + 20; h < w.right - 20; h += 6) {
      bool covered = false;
      for (const WindowLine& o : all)
        covered |= o.kind != kind && o.visible && h >= o.left && h < o.right && v >= o.top && v < o.bottom;
      if (!covered) return UncoveredPoint{h, v};
    }
  return UncoveredPoint{};
}

std::vector<int> Rectangle(const std::string& dump, const std::string& start) {
  // The prefix is matched only after a newline, so a dump's very first line never matches; the
  // four numbers after the prefix are returned, or nothing if one is missing.
  size_t at = dump.find("\n" + start);
  std::vector<int> numbers(4);
  if (at == std::string::npos) return {};
  std::istringstream in(dump.substr(at + 1 + start.size()));
  for (int& n : numbers)
    if (!(in >> n)) return {};
  return numbers;
}

bool ChooseMenuItem(XServer& x, const std::string& dump, int menuId, int item) {
  std::vector<int> title = Rectangle(dump, "menu " + std::to_string(menuId) + " ");
  std::vector<int> at = Rectangle(dump, "item " + std::to_string(menuId) + " " + std::to_string(item) + " ");
  if (title.size() != 4 || at.size() != 4) return false;
  // Presses in the middle of the menu title and releases in the middle of the item; Drag settles
  // afterwards.
  x.Drag((title[0] + title[2]) / 2, (title[1] + title[3]) / 2, (at[0] + at[2]) / 2, (at[1] + at[3]) / 2);
  return true;
}

bool ChooseWindowMenuItem(XServer& x, const std::string& dump, int item) {
  constexpr int kWindowMenuId = 435;
  return ChooseMenuItem(x, dump, kWindowMenuId, item);
}

std::map<std::string, std::string> SessionEnvironment(const XServer& x, const zarin_test::TempFolder& home,
                                                      const std::string& dumpFile) {
  return {{"DISPLAY", x.name()},
          {"XDG_CONFIG_HOME", home.File("config")},
          {"XDG_DATA_HOME", home.File("data")},
          // No plug-ins of the machine: the start-up scan is quick and examines nothing.
          {"LV2_PATH", home.File("lv2")},
          {"VST_PATH", ""},
          {"ZARIN_STATE_DUMP", dumpFile},
          {"ZARIN_SCREEN", std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight)}};
}

void ProgramCase::SetUp() {
  std::string why;
  // Every test of this fixture is skipped when no Xvfb can be started.
  if (!x.Start(&why)) GTEST_SKIP() << why;
  env = SessionEnvironment(x, home, dumpFile);
}

bool ProgramCase::StartProgram(const std::vector<std::string>& args, std::string* dump, const std::string& tracks) {
  *dump = "";
  if (!program.Start(args, env, errors)) {
    *dump = "the program did not start\n" + Errors();
    return false;
  }
  *dump = DumpUntil(program, dumpFile, [&](const std::string& d) { return HasLine(d, "tracks", tracks); });
  if (!HasLine(*dump, "tracks", tracks) || !x.FindProgramWindow(kScreenWidth, kScreenHeight)) {
    *dump += Errors();
    return false;
  }
  return true;
}

std::string ProgramCase::Errors() const { return zarin_test::ReadWholeFile(errors); }

std::vector<uint32_t> ProgramScreen(XServer& x) { return x.Grab(0, 0, x.windowWidth(), x.windowHeight()); }

bool WaitUntilDialogUp(XServer& x, const std::vector<uint32_t>& before, double seconds) {
  // Needs more than kDialogPixels changed pixels across the whole window, then a settle.
  return ScreenUntil([&] { return ChangedPixels(ProgramScreen(x), before) > kDialogPixels; }, seconds) &&
         x.Settle();
}

bool TypeIntoFileDialog(XServer& x, const std::string& path, bool eraseProposal) {
  // One BackSpace erases the proposed name before the path is typed and confirmed with Return.
  if (eraseProposal) x.Chord({}, "BackSpace");
  x.Type(path);
  x.Chord({}, "Return");
  return x.Settle();
}

bool AnswerFileDialog(XServer& x, const std::vector<std::string>& modifiers, const std::string& key,
                      const std::string& path, bool eraseProposal) {
  // The picture before is taken after a settle, so that only the dialog's drawing changes it.
  if (!x.Settle()) return false;
  const std::vector<uint32_t> before = ProgramScreen(x);
  x.Chord(modifiers, key);
  return WaitUntilDialogUp(x, before) && TypeIntoFileDialog(x, path, eraseProposal);
}

int QuitDiscardingChanges(Program& program, XServer& x, const std::string& dumpFile) {
  const std::string before = program.Dump(dumpFile);
  const std::vector<std::string> alertsBefore = DumpLines(before, "alerts");
  x.FindProgramWindow(kScreenWidth, kScreenHeight);
  // The alerts line before the key is kept, so that the question is told apart from alerts already
  // counted.
  x.Chord({"Control_L"}, "q");
  // The question is the alert shown after the ones counted before the key.
  std::string asked = DumpUntil(program, dumpFile, [&](const std::string& d) {
    std::vector<std::string> alerts = DumpLines(d, "alerts");
    return !alerts.empty() && alerts != alertsBefore && alerts[0].find(" 511") != std::string::npos;
  });
  // The d key answers the question only when the program is still running after the dump wait.
  if (program.Alive()) x.Chord({}, "d");
  int code = program.Wait(kProgramWait);
  // A program still running after kProgramWait is ended by force, and -1 is returned.
  if (code < 0) program.Terminate();
  return code;
}

}  // namespace program_test
