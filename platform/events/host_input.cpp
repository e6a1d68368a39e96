// Host input: the live mouse and keyboard state, and the events that host input queues.
#include <cstdlib>
#include <cstring>

#include "platform/events/classic_events.h"
#include "platform/events/events_internal.h"
#include "platform/events/host_input.h"

using events_internal::InboxItem;

namespace {

// The mouse position is one atomic word, so a reader on any thread gets h and v from the same
// post.
std::atomic<uint32_t> gMouse{0};  // v in the high half, h in the low half
// Bit b-1 is set while button b is held, as kept by PostHostMouseEvent.
std::atomic<uint32_t> gButtons{0};
std::atomic<uint32_t> gModifiers{0};
// 128 key codes in 16 bytes: word i holds bytes 4i to 4i+3, and GetKeys copies them out in that
// order.
std::atomic<uint32_t> gKeyWords[4] = {};  // the key map's bytes, four to a word

// Atomic because CallHostWake reads it from whichever thread posts.
std::atomic<HostWakeProcPtr> gWake{nullptr};
HostEventPumpProcPtr gPump = nullptr;
// Above zero while the pump runs, so a PumpHost reached from inside the pump returns at once
// instead of re-entering it.
int gPumpDepth = 0;
int gHostInputFd = -1;

// Double-click tracking (main thread, in the order events are queued).
struct ClickState {
  // Far in the past, so the first mouse-down's gap exceeds any double-click time and its count
  // starts at 1.
  EventTime lastDownTime = -1e9;
  Point lastDownWhere;
  UInt16 lastButton = 0;
  UInt32 count = 0;
} gClicks;

// Each coordinate goes through uint16_t first, so a negative h does not sign-extend into v's half;
// v = -1, h = 2 packs as 0xFFFF0002 and unpacks back to -1 and 2.
uint32_t PackPoint(Point p) { return (uint32_t(uint16_t(p.v)) << 16) | uint16_t(p.h); }
Point UnpackPoint(uint32_t packed) { return Point{int16_t(packed >> 16), int16_t(packed & 0xFFFF)}; }

// Bit of key k in the word that holds it (the word keeps the map's bytes in memory order).
uint32_t KeyWordBit(UInt16 keyCode) {
  UInt8 bytes[4] = {0, 0, 0, 0};
  // For key 10: byte (10 >> 3) & 3 = 1 gets bit 1 << 2 = 0x04, so bytes {0, 4, 0, 0} become the
  // word; memcpy keeps that memory layout on any byte order, matching what GetKeys copies out.
  bytes[(keyCode >> 3) & 3] = UInt8(1u << (keyCode & 7));
  uint32_t word;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

void SetKey(UInt16 keyCode, bool down) {
  // Codes above 127 lie outside the 128-key map and are ignored.
  if (keyCode > 127) return;
  std::atomic<uint32_t>& word = gKeyWords[keyCode >> 5];
  // fetch_or and fetch_and keep a concurrent change to another key in the same word from being
  // lost.
  if (down)
    word.fetch_or(KeyWordBit(keyCode));
  else
    word.fetch_and(~KeyWordBit(keyCode));
}

bool KeyDown(UInt16 keyCode) { return gKeyWords[keyCode >> 5].load() & KeyWordBit(keyCode); }

// Makes the modifier keys in the key map agree with a modifier state: a held modifier with
// neither of its keys down gets its left key; a released one loses both.
void SyncModifierKeys(UInt32 modifiers) {
  struct Pair {
    UInt32 bit;
    UInt16 left;
    UInt16 right;  // 0xFFFF: none
    // Zero when the modifier state has no separate right-side bit, so the right key is not set
    // from the state.
    UInt32 rightBit;
  };
  static const Pair kPairs[] = {
      {cmdKey, kVK_Command, kVK_RightCommand, 0},
      {shiftKey, kVK_Shift, kVK_RightShift, rightShiftKey},
      {optionKey, kVK_Option, kVK_RightOption, rightOptionKey},
      {controlKey, kVK_Control, kVK_RightControl, rightControlKey},
      {kEventKeyModifierFnMask, kVK_Function, 0xFFFF, 0},
  };
  for (const Pair& p : kPairs) {
    // Where a right-side bit exists, the right key follows it directly before the left key is
    // considered.
    if (p.rightBit) SetKey(p.right, modifiers & p.rightBit);
    if (!(modifiers & p.bit)) {
      SetKey(p.left, false);
      if (p.right != 0xFFFF) SetKey(p.right, false);
    } else if (!KeyDown(p.left) && (p.right == 0xFFFF || !KeyDown(p.right))) {
      SetKey(p.left, true);
    }
  }
  // Caps lock follows the alphaLock bit rather than a held-key count.
  SetKey(kVK_CapsLock, modifiers & alphaLock);
}

// The held-modifier bits that the modifier keys in the key map give.
UInt32 HeldModifiersFromKeys() {
  UInt32 held = 0;
  // Caps lock is skipped here; PostHostKeyEvent takes its state from the caller's modifiers
  // instead.
  for (UInt16 code = kVK_RightCommand; code <= kVK_Function; ++code)
    if (code != kVK_CapsLock && KeyDown(code)) held |= ModifierBitsForKeyCode(code);
  return held;
}

// A full inbox becomes memFullErr; PushInbox has already counted the drop.
OSStatus Push(const InboxItem& item) {
  return events_internal::PushInbox(item) ? OSStatus(noErr) : OSStatus(memFullErr);
}

OSStatus PushModifiersChanged(UInt32 modifiers) {
  InboxItem item;
  item.kind = InboxItem::kModifiers;
  item.modifiers = modifiers;
  item.time = GetCurrentEventTime();
  return Push(item);
}

// Keeps the stored modifiers and the modifier keys of the key map in agreement.
void SetModifiers(UInt32 modifiers) {
  gModifiers.store(modifiers);
  SyncModifierKeys(modifiers);
}

// The event is marked as user input and stamped with the time the post recorded, not the time it
// is built.
EventRef NewHostEvent(UInt32 eventClass, UInt32 kind, const InboxItem& item) {
  EventRef event = nullptr;
  CreateEvent(nullptr, eventClass, kind, item.time, kEventAttributeUserEvent, &event);
  return event;
}

void SetCommonMouseParams(EventRef event, const InboxItem& item) {
  SetEventParameter(event, kEventParamMouseLocation, typeQDPoint, sizeof(Point), &item.where);
  SetEventParameter(event, kEventParamKeyModifiers, typeUInt32, sizeof(UInt32), &item.modifiers);
}

// Merges a move into a move of the same kind at the end of the queue.
bool MergeMove(const InboxItem& item) {
  // Runs on the main thread inside DrainInbox, so the queue can be touched without locking.
  auto& queue = events_internal::MainQueue();
  if (queue.empty()) return false;
  EventRef last = queue.back().event;
  // Only the last entry is checked, so moves merge only while nothing else was queued after them,
  // and a drag never merges into a plain move.
  if (last->eventClass != kEventClassMouse || last->kind != item.eventKind) return false;
  SetCommonMouseParams(last, item);
  last->time = item.time;
  return true;
}

UInt32 CountClick(const InboxItem& item) {
  // A gap of at most GetDblTime() ticks counts: with 30 ticks (0.5 s), downs of one button at 10.0
  // and 10.3 within 2 * kDragSlop on each axis give count 2; a third down at 10.9 restarts at 1. A
  // negative gap also restarts.
  EventTime gap = item.time - gClicks.lastDownTime;
  int slop = 2 * kDragSlop;
  bool again = item.button == gClicks.lastButton && gap >= 0 && gap <= GetDblTime() / 60.0 &&
               std::abs(item.where.h - gClicks.lastDownWhere.h) <= slop &&
               std::abs(item.where.v - gClicks.lastDownWhere.v) <= slop;
  gClicks.count = again ? gClicks.count + 1 : 1;
  gClicks.lastDownTime = item.time;
  gClicks.lastDownWhere = item.where;
  gClicks.lastButton = item.button;
  return gClicks.count;
}

EventRef MakeMouseEvent(const InboxItem& item) {
  bool move = item.eventKind == kEventMouseMoved || item.eventKind == kEventMouseDragged;
  // A merged move returns null, which DrainInbox takes as nothing to queue.
  if (move && MergeMove(item)) return nullptr;
  EventRef event = NewHostEvent(kEventClassMouse, item.eventKind, item);
  SetCommonMouseParams(event, item);
  SetEventParameter(event, kEventParamMouseButton, typeMouseButton, sizeof(UInt16), &item.button);
  if (!move) {
    // An up reports the count of the down before it.
    UInt32 clicks = item.eventKind == kEventMouseDown ? CountClick(item) : gClicks.count;
    // An up with no down before it still reports 1.
    if (clicks == 0) clicks = 1;
    SetEventParameter(event, kEventParamClickCount, typeUInt32, sizeof clicks, &clicks);
  }
  return event;
}

EventRef MakeWheelEvent(const InboxItem& item) {
  EventRef event = NewHostEvent(kEventClassMouse, kEventMouseWheelMoved, item);
  SetCommonMouseParams(event, item);
  SetEventParameter(event, kEventParamMouseWheelAxis, typeMouseWheelAxis, sizeof(UInt16), &item.axis);
  SetEventParameter(event, kEventParamMouseWheelDelta, typeSInt32, sizeof(SInt32), &item.delta);
  return event;
}

EventRef MakeKeyEvent(const InboxItem& item) {
  EventRef event = NewHostEvent(kEventClassKeyboard, item.eventKind, item);
  UInt32 keyCode = item.keyCode;
  // A charCode of -1 means none was given, so one is derived from the key code and modifiers.
  UInt8 ch = item.charCode >= 0 ? UInt8(item.charCode) : CharCodeForKeyCode(item.keyCode, item.modifiers);
  UInt32 keyboardType = 40;  // an extended keyboard
  SetEventParameter(event, kEventParamKeyCode, typeUInt32, sizeof keyCode, &keyCode);
  SetEventParameter(event, kEventParamKeyMacCharCodes, typeChar, 1, &ch);
  SetEventParameter(event, kEventParamKeyModifiers, typeUInt32, sizeof(UInt32), &item.modifiers);
  SetEventParameter(event, kEventParamKeyboardType, typeUInt32, sizeof keyboardType, &keyboardType);
  return event;
}

}  // namespace

namespace events_internal {

EventRef MakeEventForInboxItem(const InboxItem& item) {
  switch (item.kind) {
    case InboxItem::kMouse: return MakeMouseEvent(item);
    case InboxItem::kWheel: return MakeWheelEvent(item);
    case InboxItem::kKey: return MakeKeyEvent(item);
    case InboxItem::kModifiers: {
      EventRef event = NewHostEvent(kEventClassKeyboard, kEventRawKeyModifiersChanged, item);
      SetEventParameter(event, kEventParamKeyModifiers, typeUInt32, sizeof(UInt32), &item.modifiers);
      return event;
    }
    case InboxItem::kActivation: return NewHostEvent(kEventClassApplication, item.eventKind, item);
    // Ready events are queued by DrainInbox itself and never reach here.
    case InboxItem::kEvent: break;
  }
  return nullptr;
}

void PumpHost(EventTime maxWait) {
  if (!gPump || gPumpDepth > 0 || !IsMainThread()) return;
  ++gPumpDepth;
  gPump(maxWait);
  --gPumpDepth;
}

bool HasHostPump() { return gPump != nullptr; }

// The descriptor is reported only while a pump is set.
int HostInputFd() { return gPump ? gHostInputFd : -1; }

void CallHostWake() {
  HostWakeProcPtr wake = gWake.load();
  if (wake) wake();
}

Point CurrentMouse() { return UnpackPoint(gMouse.load()); }
UInt32 CurrentModifiers() { return gModifiers.load(); }
UInt32 CurrentButtons() { return gButtons.load(); }
EventTime LastMouseDownTime() { return gClicks.lastDownTime; }

}  // namespace events_internal

OSStatus PostHostMouseEvent(UInt32 kind, Point globalWhere, UInt16 button, UInt32 modifiers, EventTime when) {
  bool press = kind == kEventMouseDown || kind == kEventMouseUp;
  if (!press && kind != kEventMouseMoved && kind != kEventMouseDragged) return paramErr;
  // Buttons 1 to 32 map to bits 0 to 31 of gButtons.
  if (press && (button < 1 || button > 32)) return paramErr;
  // The live state is updated at once, before the event is queued, so state queries see the post
  // even while the inbox is full.
  gMouse.store(PackPoint(globalWhere));
  SetModifiers(modifiers);
  if (kind == kEventMouseDown) gButtons.fetch_or(1u << (button - 1));
  if (kind == kEventMouseUp) gButtons.fetch_and(~(1u << (button - 1)));
  InboxItem item;
  item.kind = InboxItem::kMouse;
  item.eventKind = kind;
  if (!press) {
    uint32_t held = gButtons.load();
    // Moves are classified again from the held buttons: with held = 0b110, the event is a drag
    // reporting button ctz + 1 = 2.
    item.eventKind = held ? kEventMouseDragged : kEventMouseMoved;
    button = held ? UInt16(__builtin_ctz(held) + 1) : 0;
  }
  item.where = globalWhere;
  item.button = button;
  item.modifiers = modifiers;
  EventTime now = GetCurrentEventTime();
  // A timestamp that is not positive or not earlier than now is replaced by now.
  item.time = when > 0 && when < now ? when : now;
  return Push(item);
}

OSStatus PostHostWheelEvent(Point globalWhere, UInt16 axis, SInt32 delta, UInt32 modifiers) {
  if (axis != kEventMouseWheelAxisX && axis != kEventMouseWheelAxisY) return paramErr;
  gMouse.store(PackPoint(globalWhere));
  SetModifiers(modifiers);
  InboxItem item;
  item.kind = InboxItem::kWheel;
  item.where = globalWhere;
  item.axis = axis;
  item.delta = delta;
  item.modifiers = modifiers;
  item.time = GetCurrentEventTime();
  return Push(item);
}

OSStatus PostHostKeyEvent(UInt32 kind, UInt16 keyCode, UInt32 modifiers, SInt16 charCode) {
  if (keyCode > 127 || kind < kEventRawKeyDown || kind > kEventRawKeyUp) return paramErr;
  UInt32 old = gModifiers.load();
  // A modifier key queues only a modifiers-changed event, and only when the state differs.
  if (IsModifierKeyCode(keyCode)) {
    if (keyCode != kVK_CapsLock) SetKey(keyCode, kind != kEventRawKeyUp);
    // Held bits come from the modifier keys now down; the caller supplies only the other bits.
    UInt32 now = (modifiers & ~kHeldModifierMask) | HeldModifiersFromKeys();
    if (keyCode == kVK_CapsLock) now = modifiers;
    SetModifiers(now);
    return now == old ? OSStatus(noErr) : PushModifiersChanged(now);
  }
  SetModifiers(modifiers);
  SetKey(keyCode, kind != kEventRawKeyUp);
  // Queued before the key event, so handlers see the new modifiers first; a failure here is not
  // returned.
  if (modifiers != old) PushModifiersChanged(modifiers);
  InboxItem item;
  item.kind = InboxItem::kKey;
  item.eventKind = kind;
  item.keyCode = keyCode;
  item.charCode = charCode;
  item.modifiers = modifiers;
  item.time = GetCurrentEventTime();
  return Push(item);
}

OSStatus PostHostModifiersEvent(UInt32 modifiers) {
  UInt32 old = gModifiers.load();
  SetModifiers(modifiers);
  return modifiers == old ? OSStatus(noErr) : PushModifiersChanged(modifiers);
}

OSStatus PostHostActivation(Boolean active) {
  InboxItem item;
  item.kind = InboxItem::kActivation;
  item.eventKind = active ? kEventAppActivated : kEventAppDeactivated;
  item.time = GetCurrentEventTime();
  return Push(item);
}

OSStatus PostHostFileDrop(Point globalWhere, const std::vector<std::string>& paths, UInt32 modifiers) {
  std::string joined;
  for (const std::string& path : paths)
    if (!path.empty() && path.find('\0') == std::string::npos) joined += path + '\0';
  if (joined.empty()) return paramErr;
  EventRef event = nullptr;
  OSStatus err = CreateEvent(nullptr, kEventClassHostDrop, kEventHostDropFiles, 0, kEventAttributeUserEvent, &event);
  if (err != noErr) return err;
  SetEventParameter(event, kEventParamMouseLocation, typeQDPoint, sizeof(Point), &globalWhere);
  SetEventParameter(event, kEventParamKeyModifiers, typeUInt32, sizeof(UInt32), &modifiers);
  SetEventParameter(event, kEventParamHostDropPaths, typeUTF8Text, joined.size(), joined.data());
  // Goes through PostEventToQueue, which takes its own reference, so this reference is released on
  // success and failure alike.
  err = PostEventToQueue(GetMainEventQueue(), event, kEventPriorityStandard);
  ReleaseEvent(event);
  return err;
}

OSStatus PostHostDragHover(Point globalWhere, bool leave) {
  EventRef event = nullptr;
  UInt32 kind = leave ? kEventHostDragLeave : kEventHostDragHover;
  OSStatus err = CreateEvent(nullptr, kEventClassHostDrop, kind, 0, kEventAttributeUserEvent, &event);
  if (err != noErr) return err;
  SetEventParameter(event, kEventParamMouseLocation, typeQDPoint, sizeof(Point), &globalWhere);
  err = PostEventToQueue(GetMainEventQueue(), event, kEventPriorityStandard);
  ReleaseEvent(event);
  return err;
}

std::vector<std::string> GetHostDropPaths(EventRef event) {
  std::vector<std::string> paths;
  ByteCount size = 0;
  // The first read passes no buffer and learns only the size.
  if (!event || GetEventClass(event) != kEventClassHostDrop ||
      GetEventParameter(event, kEventParamHostDropPaths, typeUTF8Text, nullptr, 0, &size, nullptr) != noErr)
    return paths;
  std::string joined(size, '\0');
  GetEventParameter(event, kEventParamHostDropPaths, typeUTF8Text, nullptr, size, nullptr, joined.data());
  for (size_t at = 0; at < joined.size();) {
    size_t end = joined.find('\0', at);
    if (end == std::string::npos) end = joined.size();
    // Empty pieces between NULs are skipped.
    if (end > at) paths.push_back(joined.substr(at, end - at));
    at = end + 1;
  }
  return paths;
}

void ResetHostInputState() {
  for (auto& word : gKeyWords) word.store(0);
  gButtons.store(0);
  // Only caps lock survives; SetModifiers brings the key map into line with it. No events are
  // queued.
  SetModifiers(gModifiers.load() & alphaLock);
}

void SetHostEventPump(HostEventPumpProcPtr pump) { gPump = pump; }
void SetHostWakeHook(HostWakeProcPtr wake) { gWake.store(wake); }
void SetHostInputFd(int fd) { gHostInputFd = fd; }

void GetKeys(UInt8* theKeys) {
  if (!theKeys) return;
  // Host input read ahead is taken first, so the map includes it.
  if (events_internal::IsMainThread()) events_internal::PumpHost(0);
  for (int i = 0; i < 4; ++i) {
    uint32_t word = gKeyWords[i].load();
    std::memcpy(theKeys + 4 * i, &word, sizeof word);
  }
}

UInt32 GetCurrentKeyModifiers() { return gModifiers.load(); }
UInt32 GetCurrentButtonState() { return gButtons.load(); }
