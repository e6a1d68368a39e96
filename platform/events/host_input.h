// What the host window (or a test) feeds into the event queue: mouse, wheel, keyboard and
// activation, in Mac terms (global points, virtual key codes, modifier bits). Each call
// updates the live state that Button, GetMouse, GetKeys and GetCurrentKeyModifiers read at
// once, then queues the matching Carbon event. Any thread, never blocking: the queued part
// goes through the bounded inbox (dropped and counted when full, memFullErr).
//
// The screen layer pumps host input on the main thread through SetHostEventPump; the loops
// call the pump whenever they would wait, and Button/GetMouse/StillDown call it without
// waiting, so that polling code sees fresh input.
#pragma once

#include <string>
#include <vector>

#include "platform/events/carbon_events.h"

// kind: kEventMouseDown, kEventMouseUp or kEventMouseMoved (a move with a button down is
// queued as kEventMouseDragged). button: 1 primary, 2 secondary, 3 middle. modifiers: the
// modifier keys held, as the host reports them. Consecutive moves waiting in the queue are
// merged into the last one. Mouse-downs get a click count ('ccnt'): 2 for a second click
// within GetDblTime ticks and kDragSlop * 2 pixels of the first, and so on. when: the time
// the host saw the event (0: now); a busy program may take events from the host long after
// they came, and the time between a press and its release must be the user's.
OSStatus PostHostMouseEvent(UInt32 kind, Point globalWhere, UInt16 button, UInt32 modifiers, EventTime when = 0);
// A wheel step: axis kEventMouseWheelAxisY (positive: away from the user, scroll up) or X.
OSStatus PostHostWheelEvent(Point globalWhere, UInt16 axis, SInt32 delta, UInt32 modifiers);
// kind: kEventRawKeyDown, kEventRawKeyRepeat or kEventRawKeyUp. charCode: the Mac Roman
// character typed, or -1 to take it from the US layout (CharCodeForKeyCode). A modifier key
// (IsModifierKeyCode) queues kEventRawKeyModifiersChanged instead, with the modifiers that
// follow from the keys now held. Key codes above 127 are refused (paramErr).
OSStatus PostHostKeyEvent(UInt32 kind, UInt16 keyCode, UInt32 modifiers, SInt16 charCode);
// The host's modifier state changed without a key event (focus came back with keys held):
// the key map follows, and kEventRawKeyModifiersChanged is queued when anything changed.
OSStatus PostHostModifiersEvent(UInt32 modifiers);
// The host window gained (kEventAppActivated) or lost (kEventAppDeactivated) the focus.
OSStatus PostHostActivation(Boolean active);
// Files the desktop dropped on the host window at a global point (main thread): queues one
// kEventClassHostDrop / kEventHostDropFiles event with the point (kEventParamMouseLocation),
// the modifiers and the paths in order (kEventParamHostDropPaths). Nothing is queued for
// no paths (paramErr).
OSStatus PostHostFileDrop(Point globalWhere, const std::vector<std::string>& paths, UInt32 modifiers);
// Files of the desktop dragged over the host window (not yet dropped), and the drag gone again
// without a drop: the kinds of kEventClassHostDrop beside kEventHostDropFiles.
enum : UInt32 { kEventHostDragHover = 2, kEventHostDragLeave = 3 };
// Files of the desktop dragged over the host window at a global point, or (leave) gone from
// it without a drop: queues kEventHostDragHover or kEventHostDragLeave with the point.
OSStatus PostHostDragHover(Point globalWhere, bool leave);
// The paths of such an event, in order; empty for any other event.
std::vector<std::string> GetHostDropPaths(EventRef event);
// Forgets held keys and buttons (after the host window lost the focus); queues nothing.
// Caps Lock's toggle state stays.
void ResetHostInputState();

// A settle request the pump read from the host's input stream (main thread), behind the input
// sent before it. The settled hook is called with its serial, on the main thread, once that
// input has been handled and the program waits for more: nothing in the queue, what was drawn
// shown, and each timer due within 1.5 s has begun a turn since the last event left the queue
// (settle_answer.cpp). A newer request replaces one not answered yet. The flags say what
// else the answer waits for (kSettleAfterBackgroundWork: the program's background work too,
// the examination of new plug-ins, say, which can take a minute on a first start).
enum : UInt32 { kSettleAfterBackgroundWork = 1 };
void PostHostSettleRequest(UInt32 serial, UInt32 flags = 0);
using HostSettledProcPtr = void (*)(UInt32 serial);
void SetHostSettledHook(HostSettledProcPtr settled);
// Installed by the program: true while it still has work it does without further input (in
// its idle passes, say); no settle request is answered then. It is given the request's flags.
using SettleWorkPendingProcPtr = Boolean (*)(UInt32 flags);
void SetSettleWorkPendingHook(SettleWorkPendingProcPtr pending);

// The pump: called on the main thread with the longest time it may wait for host input
// (0: do not wait). It posts what came with the calls above. Null: no host (tests).
using HostEventPumpProcPtr = void (*)(EventTime maxWait);
void SetHostEventPump(HostEventPumpProcPtr pump);
// Called (from any thread, must not block) after an event was queued from another thread, so
// that a pump waiting in the host can return at once. Pump waits are cut to slices of at
// most 10 ms in any case, so such events (and the quit signal) are seen soon without it.
using HostWakeProcPtr = void (*)();
void SetHostWakeHook(HostWakeProcPtr wake);
// The file descriptor the host's input arrives on (-1: none, the default). With one, a wait
// with nothing to do is one poll on it and on the posts of other threads, as long as the next
// timer or deadline allows, instead of pump slices: an idle program sleeps.
void SetHostInputFd(int fd);
