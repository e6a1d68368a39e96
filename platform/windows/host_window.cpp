#include "platform/windows/host_window.h"
#include "platform/windows/native_child_windows.h"

#include <SDL2/SDL.h>

#include <cmath>

#include "platform/events/apple_events.h"
#include "platform/events/host_input.h"
#include "platform/events/key_codes.h"
#include "platform/quickdraw/screen.h"
#include "platform/windows/host_button_times.h"
#include "platform/windows/host_drops.h"
#include "platform/windows/host_settle.h"
#include "platform/windows/windows.h"

namespace {

EventTime gLastQuitRequest = -1e9;
HostDropCollector gDrop;
HostServerClock gServerClock;
// The window system's time of the button event SDL reports next (its message comes first).
struct {
  bool pending = false;
  HostInputStamp stamp;
  EventTime when = 0;
} gButtonStamp;

void RequestQuit() {
  EventTime now = GetCurrentEventTime();
  if (now - gLastQuitRequest < 0.5) return;  // the close and the SDL quit that follows it
  gLastQuitRequest = now;
  PostQuitAppleEvent();
}

UInt16 MacButton(Uint8 sdlButton) {
  switch (sdlButton) {
    case SDL_BUTTON_LEFT: return 1;
    case SDL_BUTTON_RIGHT: return 2;
    case SDL_BUTTON_MIDDLE: return 3;
    default: return UInt16(sdlButton);
  }
}

UInt32 CurrentModifiers() { return MacModifiersForHostKeymod(UInt32(SDL_GetModState())); }

void TranslateWindowEvent(const SDL_WindowEvent& e) {
  switch (e.event) {
    case SDL_WINDOWEVENT_CLOSE: RequestQuit(); break;
    case SDL_WINDOWEVENT_EXPOSED: MarkScreenDirty(nullptr); break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      if (ResizeScreen(e.data1, e.data2)) KeepWindowsOnResizedScreen();
      break;
    case SDL_WINDOWEVENT_FOCUS_GAINED: PostHostActivation(true); break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      ResetHostInputState();
      PostHostActivation(false);
      break;
  }
}

void TranslateKey(const SDL_KeyboardEvent& e) {
  UInt16 code = MacKeyCodeForUsbUsage(UInt32(e.keysym.scancode));
  if (code == kNoMacKeyCode) return;
  UInt32 kind = e.type == SDL_KEYUP ? kEventRawKeyUp : (e.repeat ? kEventRawKeyRepeat : kEventRawKeyDown);
  PostHostKeyEvent(kind, code, MacModifiersForHostKeymod(e.keysym.mod), -1);
}

// When the window system handed the event over: the program may take it from the queue much
// later on a busy machine.
EventTime CameAt(uint32_t timestamp) {
  EventTime now = GetCurrentEventTime();
  if (IsManualEventClockOn()) return now;
  uint32_t age = SDL_GetTicks() - timestamp;
  return age < 60000 ? now - age / 1000.0 : now;
}

// Learns the window system's clock from each pointer event's stamp and keeps a button's.
void NoteInputStamp(const SDL_Event& e) {
  HostInputStamp stamp;
  if (IsManualEventClockOn() || !HostInputStampOf(e, &stamp)) return;
  EventTime when = ServerTimeToEventTime(&gServerClock, stamp.serverMs, GetCurrentEventTime());
  if (stamp.button) gButtonStamp = {true, stamp, when};
}

// When the button went down or up: as the window system stamped it, so that a quick click stays
// quick however late a busy program takes its release; else when the program took it. *stamp:
// the window system's own message of the button, when it came.
EventTime ButtonCameAt(const SDL_MouseButtonEvent& b, UInt32 kind, const HostInputStamp** stamp) {
  bool stamped = gButtonStamp.pending && gButtonStamp.stamp.button == b.button &&
                 gButtonStamp.stamp.press == (kind == kEventMouseDown);
  gButtonStamp.pending = false;
  *stamp = stamped ? &gButtonStamp.stamp : nullptr;
  return stamped ? gButtonStamp.when : CameAt(b.timestamp);
}

// A button's point; for a press, the pointer's true place when the one given is stale, with
// the move to it first: the window system's own point of the press (SDL's lags when the
// pointer came back from another application's window, as after a drag there), or the
// pointer's place when it lies over a plug-in's editor window, from before the pointer went
// over it. A release may lie over one: the press's window holds the pointer until then.
void PostButtonEvent(const SDL_MouseButtonEvent& b, UInt32 kind) {
  int x = b.x, y = b.y;
  const HostInputStamp* stamp = nullptr;
  const EventTime when = ButtonCameAt(b, kind, &stamp);
  bool moved = false;
  if (kind == kEventMouseDown && stamp && HostButtonPointIn(GetScreenHostWindow(), *stamp, &x, &y))
    moved = x != b.x || y != b.y;
  else if (kind == kEventMouseDown)
    moved = CorrectPointOverChild(GetScreenHostWindow(), &x, &y);
  if (moved) PostHostMouseEvent(kEventMouseMoved, Point{SInt16(y), SInt16(x)}, 0, CurrentModifiers(), when);
  PostHostMouseEvent(kind, Point{SInt16(y), SInt16(x)}, MacButton(b.button), CurrentModifiers(), when);
}

void Translate(const SDL_Event& e) {
  uint32_t serial = 0, flags = 0;
  if (HostSettleRequestOf(e, &serial, &flags)) PostHostSettleRequest(serial, flags);
  NoteInputStamp(e);
  if (CollectHostDrop(e, &gDrop)) {
    PostHostFileDrop(Point{SInt16(gDrop.y), SInt16(gDrop.x)}, gDrop.paths, CurrentModifiers());
    gDrop = HostDropCollector();
  } else if (gDrop.left) {
    PostHostDragHover(Point{SInt16(gDrop.y), SInt16(gDrop.x)}, true);
    gDrop = HostDropCollector();
  } else if (gDrop.moved) {
    PostHostDragHover(Point{SInt16(gDrop.y), SInt16(gDrop.x)}, false);
    gDrop.moved = false;
  }
  NativeChildKey typed;
  if (NativeChildKeyOf(GetScreenHostWindow(), &e, &typed)) {
    // A key typed into a plug-in's editor: the program's key commands hear it too.
    UInt16 code = MacKeyCodeForUsbUsage(typed.usage);
    if (code != kNoMacKeyCode)
      PostHostKeyEvent(typed.down ? kEventRawKeyDown : kEventRawKeyUp, code, MacModifiersForHostKeymod(typed.keymod), -1);
  }
  switch (e.type) {
    case SDL_QUIT: RequestQuit(); break;
    case SDL_WINDOWEVENT: TranslateWindowEvent(e.window); break;
    case SDL_MOUSEMOTION:
      PostHostMouseEvent(kEventMouseMoved, Point{SInt16(e.motion.y), SInt16(e.motion.x)}, 0, CurrentModifiers(),
                         CameAt(e.motion.timestamp));
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      // A click in the program's own part of the window gives it the keys back from a
      // plug-in's editor window that took them.
      if (e.type == SDL_MOUSEBUTTONDOWN) TakeBackKeyboardFocus(GetScreenHostWindow());
      PostButtonEvent(e.button, e.type == SDL_MOUSEBUTTONDOWN ? kEventMouseDown : kEventMouseUp);
      break;
    case SDL_MOUSEWHEEL: {
      int x = 0, y = 0;
      SDL_GetMouseState(&x, &y);
      Point where{SInt16(y), SInt16(x)};
      int flip = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1 : 1;
      if (e.wheel.y) PostHostWheelEvent(where, kEventMouseWheelAxisY, flip * e.wheel.y, CurrentModifiers());
      if (e.wheel.x) PostHostWheelEvent(where, kEventMouseWheelAxisX, flip * e.wheel.x, CurrentModifiers());
      break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: TranslateKey(e.key); break;
  }
}

void Pump(EventTime maxWait) { PumpHostWindow(maxWait); }

void AnswerSettled(UInt32 serial) { AnswerHostSettleRequest(GetScreenHostWindow(), serial); }

}  // namespace

UInt32 MacModifiersForHostKeymod(UInt32 keymod) {
  UInt32 m = 0;
  if (keymod & (KMOD_GUI | KMOD_CTRL)) m |= cmdKey;
  if (keymod & KMOD_SHIFT) m |= shiftKey;
  if (keymod & KMOD_RSHIFT) m |= rightShiftKey;
  if (keymod & KMOD_ALT) m |= optionKey;
  if (keymod & KMOD_RALT) m |= rightOptionKey;
  if (keymod & KMOD_CAPS) m |= alphaLock;
  if (keymod & KMOD_NUM) m |= kEventKeyModifierNumLockMask;
  return m;
}

void PumpHostWindow(EventTime maxWait) {
  if (!ScreenHasHostWindow()) return;
  PresentScreen();
  SDL_Event e;
  gButtonStamp.pending = false;  // a button's message and its event come in one pass
  int ms = maxWait > 0 ? int(std::ceil(maxWait * 1000)) : 0;
  if (ms == 0 && !HostInputMayBeWaiting()) return;
  bool got = ms > 0 ? SDL_WaitEventTimeout(&e, ms) : SDL_PollEvent(&e);
  while (got) {
    Translate(e);
    got = SDL_PollEvent(&e);
  }
  NoteHostInputTaken();
}

Boolean InstallHostWindowPump() {
  if (!ScreenHasHostWindow()) return false;
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  SetHostEventPump(Pump);
  SetHostInputFd(GetHostInputFd());
  ListenForHostSettleRequests();
  ListenForHostDrops();
  SetHostSettledHook(AnswerSettled);
  return true;
}
