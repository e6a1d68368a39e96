// The drag handlers of every window: which drags a window kind takes, the drop target shown
// while a drag is over it (a track row in the track window, a pane in the main editor), and
// the drop. Files dropped on the main editor, the track window, the jukebox or the keyboard
// window go to the open-document queue (open_document_queue.h), which opens them by kind:
// song documents open, MIDI files become songs, audio files are imported. The program's own
// objects dragged between windows (sections, regions, plug-ins) are taken by the handlers the
// target windows install for themselves, which come before these. Main thread.
#pragma once

#include <cstdint>

#include "platform/drag/drag_manager.h"
#include "platform/events/carbon_events.h"
#include "platform/quickdraw/quickdraw_types.h"

// A region of a track's audio (the sections are the editor's 'DSeC', plug-ins the mixer's 'DPlU').
constexpr FlavorType kRegionDragFlavor = 0x4452674E;  // 'DRgN'

// The scrolling while a drag rests near a window's edge: a timer of the main event loop and
// the window's scrolling step, which it calls with the drag's last point in the window.
using DragScrollStep = void (*)(WindowRef window, Point local);
struct DragScrollTimer {
  EventLoopTimerRef timer = nullptr;
  DragScrollStep step = nullptr;
  WindowRef window = nullptr;
  Point mouse{};  // the drag's last point, in the window's coordinates
};

// The drag state, owned by the handlers while a drag runs.
struct WindowDragState {
  int16_t kind = 0;        // the window kind under the mouse
  int16_t target = 0;      // the target's index + 1 (0: none)
  FlavorType flavor = 0;   // the flavour the window takes
  RgnHandle hilite = nullptr;
  uint8_t flags = 0;
  DragScrollTimer scroll;
};
enum : uint8_t {
  kDragAcceptable = 0x1,
  kDragTargetHilited = 0x2,
  kDragPromiseWritten = 0x4,
  kDragInsideWindow = 0x8,
};
extern WindowDragState gWindowDragState;

// The flavour a window of that kind takes from the drag (0: none) and whether it takes files
// too: the main editor the drag's own flavour when it is a section, region, plug-in or
// promised file, else files; the track window plug-ins when offered, else files; the
// instrument window, plug-in chooser and mixer plug-ins only; the jukebox files; the keyboard
// window promised files when offered, else files.
FlavorType GetAcceptedDragFlavor(int16_t kind, DragRef drag, bool* files);
// True when every item carries the accepted flavour, or (where files are taken) is a file or
// a promised one; the state keeps the flavour and the acceptable bit.
bool CanAcceptDrag(WindowDragState* state, int16_t kind, DragRef drag);
// Installs the timer (once) for the window with its step: it fires first after 0.001 s, then
// every 0.1 s; StopDragScrollTimer removes it.
void StartDragScrollTimer(DragScrollTimer* timer, WindowRef window, DragScrollStep step);
void StopDragScrollTimer(DragScrollTimer* timer);
// The scrolling steps: a track list row up or down with the point within a row's height of
// the rows' top or bottom; the main editor's time axis a step left of the panes or right near
// the window's right edge. Nothing elsewhere.
void ScrollTrackWindowAtEdge(WindowRef window, Point local);
void ScrollEditorAtEdge(WindowRef window, Point local);
// The tracking handler (refCon: the state); a drag the window takes scrolls the track window
// and the main editor at their edges.
OSErr TrackDragInWindow(DragTrackingMessage message, WindowRef window, void* refCon, DragRef drag);
// The receive handler (refCon: the state): each file item, its alias resolved, is queued to
// be opened; the target's highlight goes and the window is redrawn. dragNotAcceptedErr when
// no file was queued.
OSErr ReceiveDragInWindow(WindowRef window, void* refCon, DragRef drag);
// Installs both for every window, and the receiver of the desktop's drops.
void InstallWindowDragHandlers();
