// Classic events: records, conversion from Carbon events, and the classic queue calls.
#include <cmath>
#include <cstdlib>

#include "platform/events/classic_events.h"
#include "platform/events/events_internal.h"
#include "platform/memory/byte_order.h"
#include "platform/system/host_time.h"

using namespace events_internal;

namespace {

// Pairs a window with the nonzero 32-bit id that classic window events carry as their message;
// lookups in both directions scan the list linearly.
struct WindowMessage {
  WindowRef window;
  UInt32 id;
};

// An entry is added the first time a window needs an id and stays until ForgetEventMessageWindow
// removes it.
std::vector<WindowMessage> gWindowMessages;
// The last id handed out. Ids count up from 1 and skip 0 on wraparound, because 0 means no window.
UInt32 gLastWindowMessage = 0;
// Stored as atomics and read or written only with load and store; the defaults are 30 ticks for
// the double-click time and 32 for the caret.
std::atomic<UInt32> gDblTime{30};
std::atomic<UInt32> gCaretTime{32};
// Set by SetGlobalToLocalHook and used only by GetMouse; while it is null, GetMouse returns global
// coordinates.
GlobalToLocalHookProcPtr gGlobalToLocal = nullptr;

// A zero, negative, NaN or infinite time gives 0. Any other time is taken as seconds, becomes
// nanoseconds (2.5 becomes 2,500,000,000) and is then turned into ticks by TicksAtNanos.
UInt32 TicksOfEventTime(EventTime time) {
  if (!(time > 0) || !std::isfinite(time)) return 0;
  return UInt32(TicksAtNanos(uint64_t(time * 1e9)));
}

// kHighLevelEvent gets highLevelEventMask. Codes 0 to 15 get bit 1 << what, so code 3 gets 0x0008.
// Higher codes get 0, so no mask ever selects them.
EventMask MaskBitFor(EventKind what) {
  if (what == kHighLevelEvent) return highLevelEventMask;
  return what < 16 ? EventMask(1u << what) : 0;
}

// The classic code of a queued event that the classic calls hand out, false for the events
// that only Carbon handlers take (those are dispatched on the way).
bool QueueClassicKind(EventRef event, EventKind* what) {
  // Moved, dragged, entered, exited and wheel events, and every class not listed here, return
  // false. The classic class passes its kind through unchanged as the classic code.
  switch (event->eventClass) {
    case kEventClassMouse:
      if (event->kind != kEventMouseDown && event->kind != kEventMouseUp) return false;
      *what = event->kind == kEventMouseDown ? mouseDown : mouseUp;
      return true;
    case kEventClassKeyboard:
      if (event->kind == kEventRawKeyDown) *what = keyDown;
      else if (event->kind == kEventRawKeyRepeat) *what = autoKey;
      else if (event->kind == kEventRawKeyUp) *what = keyUp;
      else return false;
      return true;
    case kEventClassWindow:
      if (event->kind == kEventWindowUpdate) *what = updateEvt;
      else if (event->kind == kEventWindowActivated || event->kind == kEventWindowDeactivated)
        *what = activateEvt;
      else return false;
      return true;
    case kEventClassApplication:
      if (event->kind != kEventAppActivated && event->kind != kEventAppDeactivated) return false;
      *what = osEvt;
      return true;
    case kEventClassAppleEvent:
      *what = kHighLevelEvent;
      return event->kind == kEventAppleEvent;
    case kEventClassClassicEvent:
      *what = EventKind(event->kind);
      return true;
    default:
      return false;
  }
}

// Builds a null event from live state. The high byte of the current modifiers is kept, and
// btnState is set when bit 0 of CurrentButtons is clear.
void FillNullRecord(EventRecord* record) {
  *record = EventRecord{};
  record->when = TickCount();
  record->where = CurrentMouse();
  record->modifiers = EventModifiers(CurrentModifiers() & 0xFF00);
  if (!(CurrentButtons() & 1)) record->modifiers |= btnState;
}

// Returns 0 when the event has no window as its direct object. Otherwise it returns the window's
// id, which is created on first use.
UInt32 WindowMessageOf(EventRef event) {
  WindowRef window = nullptr;
  if (GetEventParameter(event, kEventParamDirectObject, typeWindowRef, nullptr, sizeof window,
                        nullptr, &window) != noErr)
    return 0;
  return EventMessageForWindow(window);
}

// The classic form of the event's own fields; false when it has none.
bool ClassicFields(EventRef event, EventRecord* r, bool* buttonDown) {
  switch (event->eventClass) {
    case kEventClassMouse:
      switch (event->kind) {
        case kEventMouseDown: {
          r->what = mouseDown;
          *buttonDown = true;
          // The classic record has no button: a secondary-button press is a control-click,
          // the contextual-menu click every window recognises.
          UInt16 button = kEventMouseButtonPrimary;
          // The lookup's result is ignored, so an event without a button parameter keeps the
          // primary default.
          GetEventParameter(event, kEventParamMouseButton, typeMouseButton, nullptr, sizeof button, nullptr, &button);
          if (button == kEventMouseButtonSecondary) r->modifiers |= controlKey;
          return true;
        }
        case kEventMouseUp: r->what = mouseUp; *buttonDown = false; return true;
        case kEventMouseMoved:
        case kEventMouseDragged:
          // Moved and dragged events become osEvt, with mouseMovedMessage in the top byte of the
          // message.
          r->what = osEvt;
          r->message = UInt32(mouseMovedMessage) << 24;
          return true;
      }
      return false;
    case kEventClassKeyboard: {
      EventKind what;
      if (!QueueClassicKind(event, &what)) return false;
      UInt8 ch = 0;
      // Only the first character byte is read; when the parameter is missing, the character stays
      // 0.
      GetEventParameter(event, kEventParamKeyMacCharCodes, typeChar, nullptr, 1, nullptr, &ch);
      r->what = what;
      // The character goes in bits 0 to 7 and the key code in bits 8 to 15. For example, key code
      // 0x24 with character 0x0D gives 0x0000240D.
      r->message = ch | ((ParamUInt32(event, kEventParamKeyCode, 0) & 0xFF) << 8);
      return true;
    }
    case kEventClassWindow:
      // Draw-content events convert to updateEvt here even though QueueClassicKind never hands
      // them out from the queue.
      if (event->kind == kEventWindowDrawContent) {
        r->what = updateEvt;
      } else {
        EventKind what;
        if (!QueueClassicKind(event, &what)) return false;
        r->what = what;
        // Only activation sets activeFlag; a deactivate event leaves it clear.
        if (event->kind == kEventWindowActivated) r->modifiers |= activeFlag;
      }
      r->message = WindowMessageOf(event);
      return true;
    case kEventClassApplication:
      if (event->kind != kEventAppActivated && event->kind != kEventAppDeactivated) return false;
      r->what = osEvt;
      r->message = (UInt32(suspendResumeMessage) << 24) |
                   (event->kind == kEventAppActivated ? UInt32(resumeFlag) : 0u);
      return true;
    case kEventClassAppleEvent: {
      if (event->kind != kEventAppleEvent) return false;
      // The event ID is split into where, with the high half in v and the low half in h. For
      // example, 0x12345678 gives v 0x1234 and h 0x5678; a half of 0x8000 or more becomes
      // negative.
      UInt32 id = ParamUInt32(event, kEventParamAEEventID, 0);
      r->what = kHighLevelEvent;
      r->message = ParamUInt32(event, kEventParamAEEventClass, 0);
      r->where = Point{int16_t(id >> 16), int16_t(id & 0xFFFF)};
      return true;
    }
    // The message stays as it was set before this call; ConvertEventRefToEventRecord then writes
    // the posted classic message into it.
    case kEventClassClassicEvent:
      r->what = EventKind(event->kind);
      return true;
  }
  return false;
}

// Mouse and key codes become Carbon mouse and keyboard events; every other code becomes the
// classic class with the code as its kind. The event always carries the current modifiers and the
// exact message. Mouse events also get the live location, the primary button and one click; key
// events split the message into a key code (bits 8 to 15) and a character (low byte).
EventRef NewClassicCarbonEvent(EventKind what, UInt32 message) {
  UInt32 eventClass = kEventClassClassicEvent;
  UInt32 kind = what;
  if (what == mouseDown || what == mouseUp) {
    eventClass = kEventClassMouse;
    kind = what == mouseDown ? kEventMouseDown : kEventMouseUp;
  } else if (what == keyDown || what == keyUp || what == autoKey) {
    eventClass = kEventClassKeyboard;
    kind = what == keyDown ? kEventRawKeyDown : what == keyUp ? kEventRawKeyUp : kEventRawKeyRepeat;
  }
  EventRef event = nullptr;
  CreateEvent(nullptr, eventClass, kind, 0, kEventAttributeNone, &event);
  UInt32 modifiers = CurrentModifiers();
  SetEventParameter(event, kEventParamKeyModifiers, typeUInt32, sizeof modifiers, &modifiers);
  SetEventParameter(event, kEventParamClassicMessage, typeUInt32, sizeof message, &message);
  if (eventClass == kEventClassMouse) {
    Point where = CurrentMouse();
    UInt16 button = kEventMouseButtonPrimary;
    UInt32 clicks = 1;
    SetEventParameter(event, kEventParamMouseLocation, typeQDPoint, sizeof where, &where);
    SetEventParameter(event, kEventParamMouseButton, typeMouseButton, sizeof button, &button);
    SetEventParameter(event, kEventParamClickCount, typeUInt32, sizeof clicks, &clicks);
  } else if (eventClass == kEventClassKeyboard) {
    UInt32 keyCode = (message >> 8) & 0xFF;
    UInt8 ch = UInt8(message & 0xFF);
    SetEventParameter(event, kEventParamKeyCode, typeUInt32, sizeof keyCode, &keyCode);
    SetEventParameter(event, kEventParamKeyMacCharCodes, typeChar, 1, &ch);
  }
  return event;
}

// Index of the first queued event with a classic form in the mask; with dispatchOthers,
// events that only Carbon handlers take are sent on their way first.
bool FindClassicEvent(EventMask mask, bool dispatchOthers, size_t* index) {
  auto& queue = MainQueue();
  for (size_t i = 0; i < queue.size();) {
    EventKind what;
    // Without dispatchOthers, Carbon-only events are stepped over and stay queued. With it, each
    // one is taken out, dispatched and released before the scan goes on.
    if (!QueueClassicKind(queue[i].event, &what)) {
      if (!dispatchOthers) {
        ++i;
        continue;
      }
      EventRef event = TakeQueuedAt(i);
      DispatchQueuedEvent(event);
      ReleaseEvent(event);
      i = 0;  // the handler may have changed the queue
      continue;
    }
    // A classic event outside the mask is left where it is; only the first match is reported.
    if (mask & MaskBitFor(what)) {
      *index = i;
      return true;
    }
    ++i;
  }
  return false;
}

// Returns false off the main thread. The inbox is drained first so that mouse-ups posted from
// other threads count; index may be null.
bool MouseUpQueued(size_t* index) {
  if (!IsMainThread()) return false;
  DrainInbox();
  auto& queue = MainQueue();
  for (size_t i = 0; i < queue.size(); ++i) {
    EventRef e = queue[i].event;
    if (e->eventClass == kEventClassMouse && e->kind == kEventMouseUp) {
      if (index) *index = i;
      return true;
    }
  }
  return false;
}

}  // namespace

// Writes a 16-byte big-endian image in this order: what (2 bytes), message (4), when (4), where.v,
// where.h and modifiers (2 each). The buffer must hold 16 bytes.
void EventRecordToBytes(const EventRecord& record, UInt8* image) {
  WriteU16BE(image, record.what);
  WriteU32BE(image + 2, record.message);
  WriteU32BE(image + 6, record.when);
  WriteI16BE(image + 10, record.where.v);
  WriteI16BE(image + 12, record.where.h);
  WriteU16BE(image + 14, record.modifiers);
}

// Reads back the same 16-byte layout that EventRecordToBytes writes.
void EventRecordFromBytes(const UInt8* image, EventRecord* record) {
  record->what = ReadU16BE(image);
  record->message = ReadU32BE(image + 2);
  record->when = ReadU32BE(image + 6);
  record->where.v = ReadI16BE(image + 10);
  record->where.h = ReadI16BE(image + 12);
  record->modifiers = ReadU16BE(image + 14);
}

// Starts from a null record, so a null event or one with no classic form still yields a filled
// record whose what is nullEvent. The live button state is the default, and ClassicFields can
// replace it.
Boolean ConvertEventRefToEventRecord(EventRef event, EventRecord* record) {
  if (!record) return false;
  FillNullRecord(record);
  if (!event) return false;
  record->when = TicksOfEventTime(event->time);
  ParamPoint(event, kEventParamMouseLocation, &record->where);
  UInt32 modifiers = ParamUInt32(event, kEventParamKeyModifiers, CurrentModifiers());
  record->modifiers = EventModifiers(modifiers & 0xFF00);
  bool buttonDown = CurrentButtons() & 1;
  bool converted = ClassicFields(event, record, &buttonDown);
  if (!converted) record->what = nullEvent;
  const EventParam* posted = FindParam(event, kEventParamClassicMessage);
  // A message posted with PostEvent wins over the derived one, so the exact posted value comes
  // back out.
  if (converted && posted) record->message = ParamUInt32(event, kEventParamClassicMessage, 0);
  // Set when the button is up, either live or as the event says.
  if (!buttonDown) record->modifiers |= btnState;
  return converted;
}

UInt32 EventMessageForWindow(WindowRef window) {
  if (!window) return 0;
  for (const WindowMessage& m : gWindowMessages)
    if (m.window == window) return m.id;
  // Skips 0 when the counter wraps, because WindowForEventMessage treats 0 as no window.
  if (++gLastWindowMessage == 0) ++gLastWindowMessage;
  gWindowMessages.push_back(WindowMessage{window, gLastWindowMessage});
  return gLastWindowMessage;
}

// Returns null for message 0 and for any id with no entry.
WindowRef WindowForEventMessage(UInt32 message) {
  if (message == 0) return nullptr;
  for (const WindowMessage& m : gWindowMessages)
    if (m.id == message) return m.window;
  return nullptr;
}

// After this, the same window gets a fresh id the next time one is asked for.
void ForgetEventMessageWindow(WindowRef window) {
  std::erase_if(gWindowMessages, [&](const WindowMessage& m) { return m.window == window; });
}

// Off the main thread, it returns false with a null record. Otherwise it waits until a classic
// event in the mask is queued, dispatching Carbon-only events while it scans. It takes the event
// out, converts it and releases its reference.
Boolean WaitNextEvent(EventMask eventMask, EventRecord* theEvent, UInt32 sleep, const void*) {
  if (!theEvent) return false;
  if (!IsMainThread()) {
    FillNullRecord(theEvent);
    return false;
  }
  // Sleep is in ticks, clamped and then divided by 60, so a sleep of 30 waits at most half a
  // second.
  sleep = std::min(sleep, kMaxWaitNextEventSleep);
  size_t index = 0;
  auto ready = [&] { return FindClassicEvent(eventMask, true, &index); };
  if (WaitUntil(DeadlineAfter(sleep / 60.0), false, ready) != WaitEnd::kReady) {
    FillNullRecord(theEvent);
    return false;
  }
  EventRef event = TakeQueuedAt(index);
  ConvertEventRefToEventRecord(event, theEvent);
  // Apple events go to KeepAppleEventForProcessing before this reference is released.
  if (event->eventClass == kEventClassAppleEvent) KeepAppleEventForProcessing(event);
  ReleaseEvent(event);
  return true;
}

// Asks for a zero sleep; Carbon-only events queued ahead are still dispatched during the scan.
Boolean GetNextEvent(EventMask eventMask, EventRecord* theEvent) {
  return WaitNextEvent(eventMask, theEvent, 0, nullptr);
}

// Peeks without dispatching or removing anything: the matching event stays queued. The host is
// pumped once between inbox drains so that fresh input is seen.
Boolean EventAvail(EventMask eventMask, EventRecord* theEvent) {
  if (!theEvent) return false;
  FillNullRecord(theEvent);
  if (!IsMainThread()) return false;
  DrainInbox();
  PumpHost(0);
  DrainInbox();
  size_t index = 0;
  if (!FindClassicEvent(eventMask, false, &index)) return false;
  return ConvertEventRefToEventRecord(MainQueue()[index].event, theEvent);
}

// Rejects nullEvent and any code above osEvt with evtNotEnb. Any posting failure becomes
// memFullErr, and this function's own reference is released because the queue holds its own.
OSErr PostEvent(EventKind eventNum, UInt32 eventMsg) {
  if (eventNum == nullEvent || eventNum > osEvt) return evtNotEnb;
  EventRef event = NewClassicCarbonEvent(eventNum, eventMsg);
  OSStatus err = PostEventToQueue(GetMainEventQueue(), event, kEventPriorityStandard);
  ReleaseEvent(event);
  return err == noErr ? OSErr(noErr) : OSErr(memFullErr);
}

// Does nothing off the main thread. Carbon-only events are left queued. The walk stops at the
// first classic event whose bit is in stopMask, even when whichMask selects it too.
void FlushEvents(EventMask whichMask, EventMask stopMask) {
  if (!IsMainThread()) return;
  DrainInbox();
  auto& queue = MainQueue();
  for (size_t i = 0; i < queue.size();) {
    EventKind what;
    if (!QueueClassicKind(queue[i].event, &what)) {
      ++i;
      continue;
    }
    EventMask bit = MaskBitFor(what);
    if (stopMask & bit) break;
    if (whichMask & bit)
      ReleaseEvent(TakeQueuedAt(i));
    else
      ++i;
  }
}

// Pumps the host first so that bit 0 of the buttons is up to date.
Boolean Button() {
  PumpHost(0);
  return CurrentButtons() & 1;
}

// Reports false as soon as a mouse-up is queued, even while the host still shows the button down.
Boolean StillDown() { return Button() && !MouseUpQueued(nullptr); }

// Once the button is up, it removes the queued mouse-up so that a later event call does not report
// it.
Boolean WaitMouseUp() {
  if (StillDown()) return true;
  size_t index = 0;
  if (IsMainThread() && MouseUpQueued(&index)) ReleaseEvent(TakeQueuedAt(index));
  return false;
}

// Polls the host until the mouse moves more than kDragSlop on either axis, the button is released
// or the time limit runs out. It returns true only for the move: a move of exactly kDragSlop is
// not enough.
Boolean WaitMouseMoved(Point initialGlobal) {
  if (!IsMainThread()) return false;
  bool moved = false;
  auto ready = [&] {
    PumpHost(0);
    Point now = CurrentMouse();
    moved = std::abs(now.h - initialGlobal.h) > kDragSlop ||
            std::abs(now.v - initialGlobal.v) > kDragSlop;
    return moved || !(CurrentButtons() & 1);
  };
  WaitUntil(DeadlineAfter(kMaxWaitMouseMovedSeconds), false, ready);
  return moved;
}

void GetGlobalMouse(Point* globalMouse) {
  if (!globalMouse) return;
  PumpHost(0);
  *globalMouse = CurrentMouse();
}

// Stays global when no hook is set.
void GetMouse(Point* mouseLoc) {
  if (!mouseLoc) return;
  GetGlobalMouse(mouseLoc);
  if (gGlobalToLocal) gGlobalToLocal(mouseLoc);
}

void SetGlobalToLocalHook(GlobalToLocalHookProcPtr hook) { gGlobalToLocal = hook; }

// Uses the modifiers of the event being dispatched, falling back to the live modifiers when there
// is no such event or the event lacks the parameter.
UInt32 GetCurrentEventKeyModifiers() {
  EventRef event = GetCurrentEvent();
  return event ? ParamUInt32(event, kEventParamKeyModifiers, CurrentModifiers())
               : CurrentModifiers();
}

UInt32 GetDblTime() { return gDblTime.load(); }
UInt32 GetCaretTime() { return gCaretTime.load(); }
void SetDblTime(UInt32 ticks) { gDblTime.store(ticks); }
void SetCaretTime(UInt32 ticks) { gCaretTime.store(ticks); }
