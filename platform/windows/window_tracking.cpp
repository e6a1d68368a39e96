// Following the mouse: the tracking step, grey outlines (DragGrayRgn), dragging and growing
// windows, and the close, zoom and collapse boxes.
#include <algorithm>

#include "platform/events/classic_events.h"
#include "platform/quickdraw/colors.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/geometry.h"
#include "platform/quickdraw/pens.h"
#include "platform/quickdraw/ports.h"
#include "platform/quickdraw/regions.h"
#include "platform/quickdraw/screen.h"
#include "platform/windows/mouse_tracking.h"
#include "platform/windows/windows_internal.h"

using namespace windows_internal;

namespace {

// Each pass of TrackMouseStep after the first waits at most this many seconds for an event, so the
// button state and the time limit are checked about every 20 ms while nothing arrives.
constexpr EventTimeout kTrackingSlice = 0.02;

// These are the only events that end a tracking wait: mouse buttons and motion, key presses (which
// may cancel) and modifier changes.
const EventTypeSpec kTrackedEvents[] = {
    {kEventClassMouse, kEventMouseDown},      {kEventClassMouse, kEventMouseUp},
    {kEventClassMouse, kEventMouseMoved},     {kEventClassMouse, kEventMouseDragged},
    {kEventClassKeyboard, kEventRawKeyDown},  {kEventClassKeyboard, kEventRawKeyModifiersChanged},
};

// Any key-down that reaches here is a cancel, because NextTrackedEvent drops every other key-down.
// Any other keyboard event is a modifier change, and a mouse kind not listed is reported as a
// move.
MouseTrackingResult ResultOf(EventRef event) {
  if (GetEventClass(event) == kEventClassKeyboard)
    return GetEventKind(event) == kEventRawKeyDown ? kMouseTrackingUserCancelled
                                                   : kMouseTrackingKeyModifiersChanged;
  switch (GetEventKind(event)) {
    case kEventMouseDown: return kMouseTrackingMouseDown;
    case kEventMouseUp: return kMouseTrackingMouseUp;
    case kEventMouseDragged: return kMouseTrackingMouseDragged;
    default: return kMouseTrackingMouseMoved;
  }
}

// The next tracked event, taken out of the queue (a mouse-up is left there when asked); keys
// other than the cancelling ones are dropped. Null when none came within wait.
EventRef NextTrackedEvent(EventTimeout wait, bool keepMouseUp) {
  // The loop repeats only after a dropped key, and each repeat waits the full wait again.
  for (;;) {
    EventRef event = nullptr;
    // The event is looked at without pulling it, so the code can decide whether to leave a
    // mouse-up in the queue.
    if (ReceiveNextEvent(GetEventTypeCount(kTrackedEvents), kTrackedEvents, wait, false, &event) != noErr)
      return nullptr;
    // The retain keeps the reference valid after RemoveEventFromQueue lets go of it; each returned
    // event must be released by the caller.
    RetainEvent(event);
    bool isUp = GetEventClass(event) == kEventClassMouse && GetEventKind(event) == kEventMouseUp;
    if (!(isUp && keepMouseUp)) RemoveEventFromQueue(GetMainEventQueue(), event);
    if (GetEventClass(event) == kEventClassKeyboard && GetEventKind(event) == kEventRawKeyDown &&
        !IsUserCancelEventRef(event)) {
      ReleaseEvent(event);
      continue;
    }
    return event;
  }
}

// Draws (or, drawn twice, removes) a grey outline of a global region on the screen.
void XorOutline(RgnHandle globalRgn) {
  // PortSaver gives the caller's current port back on return; pen, colour and clip are put back by
  // hand below.
  PortSaver saver;
  CGrafPtr screen = GetScreenPort();
  SetPort(screen);
  RgnHandle clip = NewRgn(), saved = NewRgn();
  GetClip(saved);
  // The clip is the main screen from the bottom of the menu bar down, so an outline never marks
  // the menu bar.
  Rect all = (*GetMainDevice())->gdRect;
  all.top = MenuBarHeightNow();
  RectRgn(clip, &all);
  SetClip(clip);
  PenState pen;
  GetPenState(&pen);
  RGBColor fore;
  GetForeColor(&fore);
  RGBColor black{0, 0, 0};
  RGBForeColor(&black);
  Pattern gray;
  GetQDGlobalsGray(&gray);
  PenNormal();
  PenPat(&gray);
  // In patXor mode the pattern's set bits invert the pixels, so framing the same region again
  // restores them exactly.
  PenMode(patXor);
  FrameRgn(globalRgn);
  SetPenState(&pen);
  RGBForeColor(&fore);
  SetClip(saved);
  DisposeRgn(clip);
  DisposeRgn(saved);
}

// Follows the mouse from start moving an outline of the region, all in global coordinates.
// Returns the offset as DragGrayRgn does.
SInt32 DragOutline(RgnHandle rgn, Point start, const Rect& limit, const Rect& slop, SInt16 axis) {
  // The outline moves a copy, so the caller's region is left untouched.
  RgnHandle moving = NewRgn();
  CopyRgn(rgn, moving);
  XorOutline(moving);
  Point offset{0, 0}, where = start;
  for (;;) {
    MouseTrackingResult result;
    TrackMouseLocation(GetScreenPort(), &where, &result);
    if (result == kMouseTrackingUserCancelled) {
      where = Point{SInt16(slop.top - 1), SInt16(slop.left - 1)};
      break;
    }
    // The max() keeps the clamp range valid for an empty limit: with top 20 and bottom 20 the
    // range is 20..20, so v is 20.
    Point pinned{std::clamp<SInt16>(where.v, limit.top, SInt16(std::max(limit.top, SInt16(limit.bottom - 1)))),
                 std::clamp<SInt16>(where.h, limit.left, SInt16(std::max(limit.left, SInt16(limit.right - 1))))};
    // Axis 1 zeroes the vertical offset and axis 2 the horizontal one. The offset comes from the
    // pinned point, so the outline stops at the limit edge while the mouse goes on.
    Point next{axis == 1 ? SInt16(0) : SInt16(pinned.v - start.v), axis == 2 ? SInt16(0) : SInt16(pinned.h - start.h)};
    // On a change, the old outline is erased, the region is moved by the difference only, and it
    // is drawn again.
    if (!(next == offset)) {
      XorOutline(moving);
      OffsetRgn(moving, SInt16(next.h - offset.h), SInt16(next.v - offset.v));
      offset = next;
      XorOutline(moving);
    }
    if (result == kMouseTrackingMouseUp) break;
  }
  XorOutline(moving);
  DisposeRgn(moving);
  // Slop is tested with the unpinned mouse point. Otherwise v and h are packed as 16-bit two's
  // complement: v = -3 and h = 5 give 0xFFFD0005.
  if (!PtInRect(where, &slop)) return SInt32(0x80008000);
  return SInt32((UInt32(UInt16(offset.v)) << 16) | UInt16(offset.h));
}

Rect ScreenBelowBar() {
  Rect r = (*GetMainDevice())->gdRect;
  r.top = MenuBarHeightNow();
  return r;
}

bool CommandDown() { return GetCurrentEventKeyModifiers() & cmdKey; }

}  // namespace

void XorScreenOutline(RgnHandle globalRgn) {
  if (globalRgn) XorOutline(globalRgn);
}

// --- Tracking step --------------------------------------------------------------------------

OSStatus TrackMouseStep(CGrafPtr inPort, OptionBits inOptions, EventTimeout inTimeout, Point* outPt,
                        UInt32* outModifiers, MouseTrackingResult* outResult, Boolean* outFromQueue,
                        EventTime* outWhen) {
  // outPt and outResult are required; every other output may be null.
  if (!outPt || !outResult) return paramErr;
  bool mayBeUp = inOptions & kTrackMouseLocationOptionButtonMayBeUp;
  bool keepUp = inOptions & kTrackMouseLocationOptionDontConsumeMouseUp;
  // A negative timeout means no limit (-1), except when the button may already be up; then
  // kMaxClickWait bounds the wait.
  EventTimeout limit = inTimeout >= 0 ? inTimeout : (mayBeUp ? kMaxClickWait : -1.0);
  EventTime start = GetCurrentEventTime();
  EventRef event = nullptr;
  MouseTrackingResult result = kMouseTrackingTimedOut;
  Point where;
  UInt32 modifiers = GetCurrentKeyModifiers();
  // The first pass polls with a zero wait, so an event already queued is returned at once.
  for (EventTimeout wait = 0;; wait = kTrackingSlice) {
    EventTime elapsed = GetCurrentEventTime() - start;
    // The slice is cut to the time left, so the wait does not run past the limit.
    if (limit >= 0) wait = std::min(wait, std::max(0.0, limit - elapsed));
    event = NextTrackedEvent(wait, keepUp);
    if (event) break;
    // With no event and button bit 0 clear, a release is reported without an event, unless the
    // caller said the button may be up.
    if (!mayBeUp && !(GetCurrentButtonState() & 1)) {
      result = kMouseTrackingMouseUp;
      break;
    }
    // When the limit runs out, result is still kMouseTrackingTimedOut.
    if (limit >= 0 && GetCurrentEventTime() - start >= limit) break;
  }
  // This is the current mouse position, used when no event came; an event's own location replaces
  // it.
  GetGlobalMouse(&where);
  if (outWhen) *outWhen = event ? GetEventTime(event) : GetCurrentEventTime();
  if (event) {
    result = ResultOf(event);
    GetEventParameter(event, kEventParamMouseLocation, typeQDPoint, nullptr, sizeof where, nullptr, &where);
    GetEventParameter(event, kEventParamKeyModifiers, typeUInt32, nullptr, sizeof modifiers, nullptr, &modifiers);
    ReleaseEvent(event);
  }
  CGrafPtr port = inPort;
  if (!port) GetPort(&port);
  // The point is made local to inPort, or to the current port when inPort is null.
  QDGlobalToLocalPoint(port, &where);
  *outPt = where;
  if (outModifiers) *outModifiers = modifiers;
  *outResult = result;
  // This tells the caller whether the result came from a queued event or from polling the button.
  if (outFromQueue) *outFromQueue = event != nullptr;
  return noErr;
}

OSStatus TrackMouseLocationWithOptions(CGrafPtr inPort, OptionBits inOptions, EventTimeout inTimeout,
                                       Point* outPt, UInt32* outModifiers,
                                       MouseTrackingResult* outResult) {
  return TrackMouseStep(inPort, inOptions, inTimeout, outPt, outModifiers, outResult, nullptr);
}

OSStatus TrackMouseLocation(CGrafPtr inPort, Point* outPt, MouseTrackingResult* outResult) {
  // No options and no timeout: the call waits until an event arrives or the button is released.
  return TrackMouseLocationWithOptions(inPort, 0, kEventDurationForever, outPt, nullptr, outResult);
}

// --- Outlines -------------------------------------------------------------------------------

SInt32 DragGrayRgn(RgnHandle theRgn, Point startPt, const Rect* limitRect, const Rect* slopRect,
                   SInt16 axis, void*) {
  if (!theRgn || !limitRect || !slopRect) return SInt32(0x80008000);
  CGrafPtr port = nullptr;
  GetPort(&port);
  Point origin{0, 0};
  // Converting the local origin to global gives the port's offset, which then shifts the region,
  // both rectangles and the start point.
  QDLocalToGlobalPoint(port, &origin);
  RgnHandle global = NewRgn();
  CopyRgn(theRgn, global);
  OffsetRgn(global, origin.h, origin.v);
  Rect limit = *limitRect, slop = *slopRect;
  OffsetRect(&limit, origin.h, origin.v);
  OffsetRect(&slop, origin.h, origin.v);
  QDLocalToGlobalPoint(port, &startPt);
  // The result is a difference of two points, so it needs no conversion back to local coordinates.
  SInt32 result = DragOutline(global, startPt, limit, slop, axis);
  DisposeRgn(global);
  return result;
}

// --- Windows --------------------------------------------------------------------------------

void DragWindow(WindowRef window, Point startPt, const Rect* boundsRect) {
  if (!IsLiveWindow(window)) return;
  // With the command key down, the window is dragged without being brought forward.
  if (!CommandDown() && FrontWindow() != window) SelectWindow(window);
  Rect limit = boundsRect ? *boundsRect : ScreenBelowBar();
  Rect slop = limit;
  // Slop is the limit grown by 4 pixels on each side: releasing further out returns 0x80008000 and
  // the window stays put.
  InsetRect(&slop, -4, -4);
  RgnHandle outline = NewRgn();
  Rect s = StructureOf(window);
  RectRgn(outline, &s);
  SInt32 offset = DragOutline(outline, startPt, limit, slop, 0);
  DisposeRgn(outline);
  // A cancelled drag, a release outside slop or no movement leaves the window where it is.
  if (offset == SInt32(0x80008000) || offset == 0) return;
  // The high half is the vertical offset and the low half the horizontal one; the SInt16 casts
  // restore the signs.
  SInt16 dv = SInt16(UInt32(offset) >> 16), dh = SInt16(offset & 0xFFFF);
  // Keep the title bar below the menu bar.
  SInt16 minTop = SInt16(MenuBarHeightNow() + (window->content.top - s.top));
  SInt16 top = std::max<SInt16>(SInt16(window->content.top + dv), minTop);
  // front is false because any selecting was already done before the drag.
  MoveWindow(window, SInt16(window->content.left + dh), top, false);
}

SInt32 GrowWindow(WindowRef window, Point startPt, const Rect* sizeRect) {
  if (!IsLiveWindow(window)) return 0;
  Rect screen = (*GetMainDevice())->gdRect;
  // Without sizeRect the least size is 64 x 64. A right or bottom of 0 or less means the screen's
  // right or bottom edge.
  SInt16 minW = sizeRect ? sizeRect->left : 64, minH = sizeRect ? sizeRect->top : 64;
  SInt16 maxW = sizeRect && sizeRect->right > 0 ? sizeRect->right : screen.right;
  SInt16 maxH = sizeRect && sizeRect->bottom > 0 ? sizeRect->bottom : screen.bottom;
  // The greatest size is raised to the least, so the clamps below always get a valid range.
  maxW = std::max(maxW, minW);
  maxH = std::max(maxH, minH);
  const Rect content = window->content;
  SInt16 oldW = SInt16(content.right - content.left), oldH = SInt16(content.bottom - content.top);
  Rect s = StructureOf(window);
  // These are the frame's thickness right of and below the content, so the outline matches the
  // whole structure.
  SInt16 padRight = SInt16(s.right - content.right), padBottom = SInt16(s.bottom - content.bottom);
  auto outlineFor = [&](SInt16 w, SInt16 h, RgnHandle rgn) {
    // The structure's top left stays fixed, and only the bottom right follows the new size.
    Rect r{s.top, s.left, SInt16(content.top + h + padBottom), SInt16(content.left + w + padRight)};
    RectRgn(rgn, &r);
  };
  SInt16 w = oldW, h = oldH;
  RgnHandle outline = NewRgn();
  outlineFor(w, h, outline);
  XorOutline(outline);
  for (;;) {
    Point where;
    MouseTrackingResult result;
    TrackMouseLocation(GetScreenPort(), &where, &result);
    // A cancel restores the old size, so the call returns 0.
    if (result == kMouseTrackingUserCancelled) {
      w = oldW;
      h = oldH;
      break;
    }
    // The size follows the mouse's travel since startPt: old width 300 and 50 pixels to the right
    // give 350, then the clamp to minW..maxW applies.
    SInt16 nw = std::clamp<SInt16>(SInt16(oldW + where.h - startPt.h), minW, maxW);
    SInt16 nh = std::clamp<SInt16>(SInt16(oldH + where.v - startPt.v), minH, maxH);
    if (nw != w || nh != h) {
      XorOutline(outline);
      w = nw;
      h = nh;
      outlineFor(w, h, outline);
      XorOutline(outline);
    }
    if (result == kMouseTrackingMouseUp) break;
  }
  XorOutline(outline);
  DisposeRgn(outline);
  if (w == oldW && h == oldH) return 0;
  // The height goes in the high half and the width in the low half.
  return SInt32((UInt32(UInt16(h)) << 16) | UInt16(w));
}

Boolean ResizeWindow(WindowRef window, Point startPt, const Rect* sizeConstraints, Rect* newContentRect) {
  if (!IsLiveWindow(window)) return false;
  SInt32 size = GrowWindow(window, startPt, sizeConstraints);
  // The width is the low half and the height the high half. fUpdate true invalidates the new
  // content.
  if (size != 0) SizeWindow(window, SInt16(size & 0xFFFF), SInt16(UInt32(size) >> 16), true);
  // The content rect is written even when the size did not change.
  if (newContentRect) *newContentRect = window->content;
  return size != 0;
}

namespace {

Boolean TrackPart(WindowRef window, Point thePt, WindowPartCode part) {
  if (!IsLiveWindow(window)) return false;
  // Zoom-in and zoom-out share one box, looked up as inZoomOut.
  Rect box = PartRectOf(window, part == inZoomIn ? WindowPartCode(inZoomOut) : part);
  // A window without that box returns false without tracking.
  if (EmptyRect(&box)) return false;
  bool inside = PtInRect(thePt, &box);
  // pressedPart 0 means no part is drawn pressed; each change repaints the whole frame.
  auto show = [&](bool pressed) {
    window->pressedPart = pressed ? part : 0;
    PaintFrame(window);
  };
  show(inside);
  for (;;) {
    Point where;
    MouseTrackingResult result;
    TrackMouseLocation(GetScreenPort(), &where, &result);
    if (result == kMouseTrackingUserCancelled) {
      inside = false;
      break;
    }
    bool now = PtInRect(where, &box);
    // The frame is repainted only when the mouse crosses the box edge.
    if (now != inside) show(now);
    inside = now;
    if (result == kMouseTrackingMouseUp) break;
  }
  // The window is checked again before its pressed look is cleared.
  if (IsLiveWindow(window)) show(false);
  return inside;
}

}  // namespace

Boolean TrackGoAway(WindowRef window, Point thePt) { return TrackPart(window, thePt, inGoAway); }

// partCode is passed through as given, for the zoom and collapse boxes among others.
Boolean TrackBox(WindowRef window, Point thePt, WindowPartCode partCode) {
  return TrackPart(window, thePt, partCode);
}
