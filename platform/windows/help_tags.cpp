// Help tags: the callbacks of the windows, the rest watch (an event-loop timer that polls the
// mouse while it may come to rest, and sleeps from the answer to the next mouse move), and the
// tag's own window in the help layer, drawn by us.
#include "platform/windows/help_tags.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/events/classic_events.h"
#include "platform/quickdraw/quickdraw.h"
#include "platform/resources/resource_manager.h"
#include "platform/windows/windows_internal.h"

namespace {

// While watching, the timer polls the mouse every 0.1 seconds.
constexpr EventTimerInterval kWatchInterval = 0.1;
constexpr SInt16 kTagFontSize = 11;
constexpr SInt16 kTagPadding = 4;
constexpr SInt16 kTagMaxTextWidth = 260;
constexpr SInt16 kTagMouseGap = 18;  // below the pointer's hot spot, clear of the arrow
// WrapText drops text beyond this many lines.
constexpr int kMaxTagLines = 16;

// A wrapped line as an offset and length into the text's characters after the length byte; a
// Pascal string holds at most 255, so UInt8 fits.
struct TagLine {
  UInt8 start = 0;
  UInt8 count = 0;
};

// All help tag state, in the single global gTags, used only from the main thread.
struct TagState {
  std::vector<std::pair<WindowRef, HMWindowContentUPP>> callbacks;
  Boolean displayed = true;
  SInt32 delayMs = 750;
  EventLoopTimerRef watch = nullptr;
  // An impossible start point, so the first poll always counts as a move and begins a rest.
  Point lastMouse{-32768, -32768};
  EventTime restStart = 0;
  bool asked = false;  // this rest has had its answer
  WindowRef tagWindow = nullptr;
  bool shown = false;
  Str255 title{};
  Str255 text{};
  TagLine lines[kMaxTagLines];
  int lineCount = 0;
  SInt16 lineHeight = 0;
  SInt16 ascent = 0;
};

TagState gTags;

// Registered as the window dispose hook: drops the disposed window's callbacks and, when it was
// the tag window, forgets it so no stale WindowRef is used again.
void ForgetDisposedWindow(WindowRef window) {
  auto& list = gTags.callbacks;
  list.erase(std::remove_if(list.begin(), list.end(), [window](auto& e) { return e.first == window; }), list.end());
  if (window == gTags.tagWindow) {
    gTags.tagWindow = nullptr;
    gTags.shown = false;
  }
}

// A linear search; null when the window has no callback.
HMWindowContentUPP CallbackOf(WindowRef window) {
  for (auto& e : gTags.callbacks)
    if (e.first == window) return e.second;
  return nullptr;
}

// Clears shown even when the tag window is gone, so HMGetShownTag reports no tag.
void HideShownTag() {
  if (!gTags.shown) return;
  gTags.shown = false;
  if (gTags.tagWindow) HideWindow(gTags.tagWindow);
}

// The text of one content: its Pascal string, its string-list item, or empty.
void ResolveContent(const HMHelpContent& content, Str255 out) {
  // Starts empty, so kHMNoContent and any other type give an empty string.
  out[0] = 0;
  if (content.contentType == kHMPascalStrContent) {
    // Copies the length byte plus that many characters, at most 256 bytes, which fits Str255.
    std::memcpy(out, content.u.tagString, size_t(content.u.tagString[0]) + 1);
  } else if (content.contentType == kHMStringResContent) {
    GetIndString(out, content.u.tagStringRes.hmmResID, content.u.tagStringRes.hmmIndex);
  }
}

void UseTagFont(Style face) {
  TextFont(0);
  TextSize(kTagFontSize);
  TextFace(face);
}

// Breaks the text into lines no wider than the limit, at spaces where it can.
void WrapText() {
  // Greedy wrapping: end grows while the characters from at to end fit kTagMaxTextWidth,
  // remembering the last space. TextWidth uses the current port's font, so MeasureTag sets the
  // plain face first.
  gTags.lineCount = 0;
  const UInt8* s = gTags.text + 1;
  int n = gTags.text[0], at = 0;
  while (at < n && gTags.lineCount < kMaxTagLines) {
    int end = at, lastBreak = -1;
    while (end < n && TextWidth(s, SInt16(at), SInt16(end + 1 - at)) <= kTagMaxTextWidth) {
      if (s[end] == ' ') lastBreak = end;
      ++end;
    }
    // Backs up to the last space only when text remains beyond this line and the space is past the
    // line's start, so a line never comes out empty.
    if (end < n && lastBreak > at) end = lastBreak;
    // A single character wider than the limit still takes a line of its own, so the loop always
    // advances.
    if (end == at) end = at + 1;
    gTags.lines[gTags.lineCount++] = TagLine{UInt8(at), UInt8(end - at)};
    at = end;
    while (at < n && s[at] == ' ') ++at;
  }
}

// The box's size for the title and the wrapped text.
Point MeasureTag() {
  // Line metrics come from the bold font and serve every row; the title is measured bold, the text
  // plain.
  UseTagFont(bold);
  FontInfo info;
  GetFontInfo(&info);
  gTags.ascent = info.ascent;
  gTags.lineHeight = SInt16(info.ascent + info.descent + info.leading);
  SInt16 width = StringWidth(gTags.title);
  UseTagFont(normal);
  WrapText();
  for (int i = 0; i < gTags.lineCount; ++i)
    width = std::max(width, TextWidth(gTags.text + 1, gTags.lines[i].start, gTags.lines[i].count));
  // Point holds height in v and width in h: a title and two lines at a line height of 14 give 3 *
  // 14 + 8 = 50 high.
  int rows = (gTags.title[0] ? 1 : 0) + gTags.lineCount;
  return Point{SInt16(rows * gTags.lineHeight + 2 * kTagPadding), SInt16(width + 2 * kTagPadding)};
}

void DrawTag() {
  if (!gTags.tagWindow) return;
  GrafPtr saved;
  GetPort(&saved);
  SetPortWindowPort(gTags.tagWindow);
  Rect box;
  GetWindowPortBounds(gTags.tagWindow, &box);
  const RGBColor paper{0xFFFF, 0xFFFF, 0xC8C8}, ink{0x0000, 0x0000, 0x0000}, edge{0x6666, 0x6666, 0x6666};
  RGBForeColor(&paper);
  PaintRect(&box);
  RGBForeColor(&edge);
  FrameRect(&box);
  RGBForeColor(&ink);
  // y is the first row's baseline: the box top plus the padding plus the ascent.
  SInt16 y = SInt16(box.top + kTagPadding + gTags.ascent);
  if (gTags.title[0]) {
    UseTagFont(bold);
    MoveTo(SInt16(box.left + kTagPadding), y);
    DrawString(gTags.title);
    y = SInt16(y + gTags.lineHeight);
  }
  UseTagFont(normal);
  for (int i = 0; i < gTags.lineCount; ++i, y = SInt16(y + gTags.lineHeight)) {
    MoveTo(SInt16(box.left + kTagPadding), y);
    DrawText(gTags.text + 1, gTags.lines[i].start, gTags.lines[i].count);
  }
  SetPort(saved);
}

// Redraws the tag whenever the window system asks its window for content.
OSStatus DrawTagHandler(EventHandlerCallRef, EventRef, void*) {
  DrawTag();
  return noErr;
}

// Created once at 10 by 10; ShowTag resizes it for each tag.
bool EnsureTagWindow() {
  if (gTags.tagWindow) return true;
  Rect r{0, 0, 10, 10};
  if (CreateNewWindow(kHelpWindowClass, kWindowNoAttributes, &r, &gTags.tagWindow) != noErr) return false;
  EventTypeSpec draw{kEventClassWindow, kEventWindowDrawContent};
  InstallEventHandler(GetWindowEventTarget(gTags.tagWindow), DrawTagHandler, 1, &draw, nullptr, nullptr);
  return true;
}

// Below the mouse, kept on the screen (above the mouse when there is no room below).
Point PlaceTag(Point mouse, Point size) {
  Rect screen;
  GetAvailableWindowPositioningBounds(GetMainDevice(), &screen);
  // The left edge moves left so the box's right edge stays on the screen; the final max keeps it
  // from passing the screen's left.
  SInt16 left = std::min<SInt16>(mouse.h, SInt16(screen.right - size.h));
  SInt16 top = SInt16(mouse.v + kTagMouseGap);
  // Flips above the mouse with a 4-pixel gap: mouse v 700, height 50, screen bottom 720 gives 718
  // + 50 > 720, so top becomes 646.
  if (top + size.v > screen.bottom) top = SInt16(mouse.v - 4 - size.v);
  return Point{std::max(top, screen.top), std::max(left, screen.left)};
}

void ShowTag(Point mouse, const HMHelpContentRec& rec) {
  // The minimum content is the title and the maximum content the text.
  ResolveContent(rec.content[kHMMinimumContentIndex], gTags.title);
  ResolveContent(rec.content[kHMMaximumContentIndex], gTags.text);
  // With both empty no window is shown and shown stays false.
  if (!gTags.title[0] && !gTags.text[0]) return;
  if (!EnsureTagWindow()) return;
  GrafPtr saved;
  GetPort(&saved);
  // Measuring in the tag window's port keeps the font settings off the caller's port.
  SetPortWindowPort(gTags.tagWindow);
  Point size = MeasureTag();
  SetPort(saved);
  Point at = PlaceTag(mouse, size);
  SizeWindow(gTags.tagWindow, size.h, size.v, false);
  MoveWindow(gTags.tagWindow, at.h, at.v, false);
  ShowWindow(gTags.tagWindow);
  gTags.shown = true;
  DrawTag();
}

// Asks the callback of the window whose content lies under the mouse.
void AskForTag(Point mouse) {
  WindowRef window = nullptr;
  // Only the content region of a window asks for a tag.
  if (FindWindow(mouse, &window) != inContent || !window) return;
  HMWindowContentUPP proc = CallbackOf(window);
  if (!proc) return;
  HMHelpContentRec rec{};
  rec.version = kMacHelpVersion;
  // Both contents start as none, so a callback that fills only one leaves the other empty.
  rec.content[0].contentType = rec.content[1].contentType = kHMNoContent;
  SInt16 provided = kHMContentNotProvided;
  if (proc(mouse, window, kHMSupplyContent, &provided, &rec) == noErr && provided == kHMContentProvided)
    ShowTag(mouse, rec);
  // The dispose request follows every supply request, whether or not content was provided.
  proc(mouse, window, kHMDisposeContent, &provided, &rec);
}

// A changed mouse position starts a new rest and hides any tag; a held button keeps waiting. Once
// the rest reaches the delay (750 ms is 0.75 seconds of EventTime) the callback is asked once,
// then the timer sleeps until a mouse move event rearms it through EnsureWatch.
void WatchRest(EventLoopTimerRef, void*) {
  Point mouse;
  GetGlobalMouse(&mouse);
  EventTime now = GetCurrentEventTime();
  if (mouse != gTags.lastMouse) {
    gTags.lastMouse = mouse;
    gTags.restStart = now;
    gTags.asked = false;
    HideShownTag();
    return;
  }
  if (Button()) return;
  // When tags are off or this rest was already answered, no waiting is needed and the timer goes
  // straight to sleep.
  if (!gTags.asked && gTags.displayed && now - gTags.restStart < gTags.delayMs / 1000.0) return;
  if (!gTags.asked && gTags.displayed) AskForTag(mouse);
  gTags.asked = true;
  // Nothing to watch until the mouse moves again: the watch sleeps, a mouse move wakes it.
  SetEventLoopTimerNextFireTime(gTags.watch, kEventDurationForever);
}

// Starts the watch, or restarts it from now.
void EnsureWatch() {
  // An existing watch is rescheduled to fire 0.1 seconds from now.
  if (gTags.watch) {
    SetEventLoopTimerNextFireTime(gTags.watch, kWatchInterval);
    return;
  }
  // The dispose hook is registered once, together with the first timer.
  AddWindowDisposeHook(ForgetDisposedWindow);
  InstallEventLoopTimer(GetMainEventLoop(), kWatchInterval, kWatchInterval, WatchRest, nullptr, &gTags.watch);
}

}  // namespace

namespace windows_internal {

void NoteEventForHelpTags(EventRef event) {
  UInt32 eventClass = GetEventClass(event), kind = GetEventKind(event);
  // Mouse moves only rearm a watch that exists; the watch itself is started by
  // HMInstallWindowContentCallback.
  if (eventClass == kEventClassMouse && kind == kEventMouseMoved && gTags.watch) EnsureWatch();
  // Keys and every mouse event other than a move count as input.
  bool input = eventClass == kEventClassKeyboard ||
               (eventClass == kEventClassMouse && kind != kEventMouseMoved);
  if (!input) return;
  gTags.asked = true;  // no tag again until the mouse moves
  HideShownTag();
}

}  // namespace windows_internal

OSStatus HMInstallWindowContentCallback(WindowRef window, HMWindowContentUPP proc) {
  if (!windows_internal::IsLiveWindow(window)) return paramErr;
  // Any earlier entry for the window is dropped first, so a window has at most one callback and a
  // null proc removes it.
  ForgetDisposedWindow(window);
  if (window == gTags.tagWindow) return paramErr;
  if (proc) gTags.callbacks.emplace_back(window, proc);
  // The watch starts even when proc is null.
  EnsureWatch();
  return noErr;
}

OSStatus HMGetWindowContentCallback(WindowRef window, HMWindowContentUPP* proc) {
  if (!proc || !windows_internal::IsLiveWindow(window)) return paramErr;
  *proc = CallbackOf(window);
  return noErr;
}

OSStatus HMSetHelpTagsDisplayed(Boolean displayTags) {
  gTags.displayed = displayTags;
  if (!displayTags) HideShownTag();
  return noErr;
}

Boolean HMAreHelpTagsDisplayed() { return gTags.displayed; }

OSStatus HMSetTagDelay(SInt32 delayMs) {
  // Negative delays are refused; 0 asks at the first poll that finds the mouse still.
  if (delayMs < 0) return paramErr;
  gTags.delayMs = delayMs;
  return noErr;
}

OSStatus HMGetTagDelay(SInt32* delayMs) {
  if (!delayMs) return paramErr;
  *delayMs = gTags.delayMs;
  return noErr;
}

OSStatus HMHideTag() {
  HideShownTag();
  return noErr;
}

Boolean HMGetShownTag(Rect* bounds, Str255 title, Str255 text) {
  if (!gTags.shown || !gTags.tagWindow) return false;
  // The content region's bounds, in global coordinates.
  if (bounds) GetWindowBounds(gTags.tagWindow, kWindowContentRgn, bounds);
  // Copies the length byte plus the characters, so the caller's buffers must hold a full Str255.
  if (title) std::memcpy(title, gTags.title, size_t(gTags.title[0]) + 1);
  if (text) std::memcpy(text, gTags.text, size_t(gTags.text[0]) + 1);
  return true;
}
