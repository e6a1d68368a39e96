/*
 * Runs drags over the program's windows through one tracking handler and one receive handler, both
 * installed with gWindowDragState as their refCon. Entering the handler resets that state (keeping
 * its highlight region) and hides a visible conductor list. While the drag is in a window,
 * CanAcceptDrag picks the flavour for the window's kind, the target under the mouse is
 * highlighted, and a timer scrolls the track window or main editor at their edges. A drop sends
 * plug-in flavours to ReceivePluginDrop and queues every other item as a file to open; the scroll
 * timer is stopped on leaving a window and before any drop.
 */
#include "application/app/window_drags.h"

#include <algorithm>

#include "application/app/app_events.h"
#include "song/model/window_redraw.h"
#include "toolkit/windows/window_scroll_bars.h"
#include "application/app/open_document_queue.h"
#include "editors/selection/selection_drag.h"
#include "editors/selection/selection_tracker.h"
#include "editors/timeline/timeline_axis.h"
#include "editors/tracklist/track_list_keys.h"
#include "editors/track_window_drawing.h"
#include "editors/tracklist/track_list_cells.h"
#include "editors/tracklist/track_overview_geometry.h"
#include "mixer/menus/plugin_moves.h"
#include "mixer/instrument_window/strip_menus.h"
#include "mixer/window/plugin_chooser.h"
#include "platform/files/aliases.h"
#include "platform/quickdraw/ports.h"
#include "platform/quickdraw/regions.h"
#include "song/documents/file_kinds.h"
#include "song/instruments/rack_sharing.h"
#include "song/model/track_entries.h"
#include "song/model/utility_track_access.h"
#include "toolkit/drawing/drawing_ports.h"
#include "toolkit/windows/app_windows.h"
#include "toolkit/windows/editor_panes.h"

// The only drag state: both handlers get it as their refCon, so it spans every window a drag
// passes over.
WindowDragState gWindowDragState;

namespace {

// The song's row cap: rows at or past it are never a drop target, however many the window shows.
constexpr int32_t kMaxTrackRows = 48;
// Seconds: the first scroll step comes almost at once, then one every tenth of a second while the
// drag rests.
constexpr EventTimerInterval kDragScrollFirst = 0.001, kDragScrollEvery = 0.1;
// The part codes handed to ScrollTrackListByPart for one row up and one row down.
constexpr int16_t kScrollUpRow = 20, kScrollDownRow = 21;
// The width at the main window's right edge within which a drag scrolls the time axis right.
constexpr int16_t kEditorRightInset = 15;

// userData is the DragScrollTimer itself; after StopDragScrollTimer has cleared step and window, a
// late firing does nothing.
void FireDragScroll(EventLoopTimerRef, void* userData) {
  auto* t = static_cast<DragScrollTimer*>(userData);
  if (t->step && t->window) t->step(t->window, t->mouse);
}

// A null step makes StartDragScrollTimer install no timer, so windows of other kinds never scroll
// during a drag.
DragScrollStep ScrollStepForKind(int16_t kind) {
  if (kind == kTrackWindowKind) return ScrollTrackWindowAtEdge;
  if (kind == kMainEditorWindowKind) return ScrollEditorAtEdge;
  return nullptr;
}

// Asks only for the flavour's size; the data is not read.
bool ItemHasFlavor(DragRef drag, DragItemRef item, FlavorType type) {
  Size size = 0;
  return GetFlavorDataSize(drag, item, type, &size) == noErr;
}

// Items are numbered from 1; if counting fails, count stays 0 and the answer is false.
bool DragOffers(DragRef drag, FlavorType type) {
  UInt16 count = 0;
  CountDragItems(drag, &count);
  for (UInt16 i = 1; i <= count; ++i) {
    DragItemRef item = 0;
    if (GetDragItemReferenceNumber(drag, i, &item) == noErr && ItemHasFlavor(drag, item, type)) return true;
  }
  return false;
}

// The mouse of the drag in the window's coordinates.
Point GetDragLocalMouse(DragRef drag, WindowRef window) {
  Point mouse{};
  GetDragMouse(drag, &mouse, nullptr);
  QDGlobalToLocalPoint(GetWindowPort(window), &mouse);
  return mouse;
}

// The track row under the point (within the rows shown and the song's 48): its rectangle,
// the row's index + 1, or 0.
int16_t TrackRowTarget(WindowRef window, Point local, Rect* r) {
  // Example: firstRow 10 with 8 full rows shown matches rows 10 to 17, and row 12 returns 13 with
  // its top two row heights below kTrackListTop; with firstRow 45 the 48-row cap leaves only rows
  // 45 to 47.
  OverviewFrame f = GetOverviewFrame();
  int32_t row = TrackListRowAt(local.v, f.firstRow, f.rowHeight);
  Rect port;
  GetWindowPortBounds(window, &port);
  // A row height of 0 shows no rows, so no point is a target and nothing is divided by zero.
  int32_t shown = f.rowHeight > 0 ? (port.bottom - kTrackListTop) / f.rowHeight : 0;
  if (row < f.firstRow || row >= std::min<int32_t>(f.firstRow + shown, kMaxTrackRows)) return 0;
  r->top = int16_t(kTrackListTop + (row - f.firstRow) * f.rowHeight);
  r->bottom = int16_t(r->top + f.rowHeight);
  r->left = port.left;
  r->right = port.right;
  return int16_t(row + 1);
}

// The pane under the point: its rectangle, the pane's index + 1, or 0.
int16_t PaneTarget(Point local, Rect* r) {
  int16_t pane = FindEditorPaneAt(local.v);
  if (pane < 0) return 0;
  GetPaneContentRect(pane, r);
  return int16_t(pane + 1);
}

// The song's entry (its index) of the track that the main editor's pane under the point shows,
// or -1 for no pane or a pane of the tempo, master or an instrument (those have no track rack
// to take a plug-in). A pane knows its track by number, which need not be the entry's place.
int32_t PaneTrackTarget(Point local) {
  int16_t pane = FindEditorPaneAt(local.v);
  // A pane of kind 0 is a track's pane; its stored track number is mapped to the entry's index by
  // FindTrackWithNumber.
  if (pane < 0 || pane >= gEditorPaneCount || gEditorPanes[pane].kind != 0) return -1;
  int32_t index = -1;
  return FindTrackWithNumber(gEditorPanes[pane].track, &index) ? index : -1;
}

// A plug-in from the chooser or a rack's plug-ins: only a track takes them.
bool IsPluginFlavor(FlavorType flavor) { return flavor == kPluginDragFlavor || flavor == kChooserDragFlavor; }

// The flag keeps HideDragHilite from running when no highlight is shown.
void RemoveTargetHilite(WindowDragState* state, DragRef drag) {
  if (!(state->flags & kDragTargetHilited)) return;
  HideDragHilite(drag);
  state->flags &= uint8_t(~kDragTargetHilited);
}

// The drop target under the mouse, shown with the drag's highlight of its rectangle.
void ShowDropTarget(WindowDragState* state, WindowRef window, DragRef drag) {
  // In the main editor a plug-in flavour needs a track's pane, and IsEditorDropRefused can refuse
  // any drop; the track window needs only a row.
  Point local = GetDragLocalMouse(drag, window);
  Rect r{};
  int16_t target = 0;
  if (state->kind == kTrackWindowKind) target = TrackRowTarget(window, local, &r);
  else if (state->kind == kMainEditorWindowKind && (!IsPluginFlavor(state->flavor) || PaneTrackTarget(local) >= 0) &&
           !IsEditorDropRefused(drag, local))
    target = PaneTarget(local, &r);
  // An unchanged target leaves the highlight as it is instead of hiding and showing it again at
  // every tracking message.
  if (target == state->target) return;
  RemoveTargetHilite(state, drag);
  state->target = target;
  if (target == 0) return;
  // The region is made once and reused: BeginDrag carries it over from one drag to the next.
  if (!state->hilite) state->hilite = NewRgn();
  RectRgn(state->hilite, &r);
  ShowDragHilite(drag, state->hilite, true);
  state->flags |= kDragTargetHilited;
}

// A plug-in from the chooser dropped on a track row or on the main editor's pane of a track
// goes into that track's strip, one dropped on a strip of the instrument window into that
// strip's rack; plug-ins dragged from the mixer bring the whole chain of their rack there, onto
// a track row or onto the main editor's pane of a track.
OSErr ReceivePluginDrop(WindowDragState* state, WindowRef window, DragRef drag) {
  const bool chooser = state->flavor == kChooserDragFlavor;
  AppWindow* w = FindAppWindow(window);
  // Over the instrument window only the mouse's horizontal position picks the strip.
  if (w && w->kind == kInstrumentWindowKindId) {
    const int16_t h = GetDragLocalMouse(drag, window).h;
    return chooser ? DropChooserPluginOnStrip(drag, h) : DropRackChainOnStrip(drag, h);
  }
  Rect r{};
  const Point local = GetDragLocalMouse(drag, window);
  int16_t target = 0;
  // PaneTrackTarget's -1 becomes 0 here, so a pane without a track leaves no target.
  if (w && w->kind == kMainEditorWindowKind) target = int16_t(PaneTrackTarget(local) + 1);
  else target = TrackRowTarget(window, local, &r);
  RemoveTargetHilite(state, drag);
  state->target = 0;
  // target - 1 is the entry's index; a missing entry refuses the drop before any plug-in is moved.
  uint8_t* entry = target > 0 ? GetTrackEntryAt(target - 1) : nullptr;
  if (!entry) return dragNotAcceptedErr;
  // A rack's plug-ins are received into the track entry's insert rack, found at kTrackInsertRack
  // within the entry.
  OSErr err = chooser ? DropChooserPluginOnTrack(drag, target - 1)
                      : ReceivePluginDrag(drag, entry + kTrackInsertRack, kRackOwnerTrack, target - 1);
  // The window is redrawn whether the drop succeeded or failed.
  InvalAppWindowPort(FindAppWindow(window));
  return err;
}

void BeginDrag(WindowDragState* state) {
  RgnHandle hilite = state->hilite;
  // The timer is stopped before the state is reset, since the reset clears its reference without
  // removing it.
  StopDragScrollTimer(&state->scroll);
  *state = WindowDragState();
  state->hilite = hilite;
  AppWindow* conductor = GetWindowForKind(kConductorListKind);
  // A visible conductor list is hidden when each drag begins.
  if (IsAppWindowVisible(conductor)) HideAppWindow(conductor->window, false);
}

// A file item's file record (FSSpec), its alias resolved; false for no file, or a folder.
bool DroppedFile(DragRef drag, DragItemRef item, HFSFlavor* file) {
  Size size = sizeof *file;
  // Anything but a whole file record (the size must match exactly) counts as no file.
  if (GetFlavorData(drag, item, kDragFlavorTypeHFS, file, &size, 0) != noErr || size != Size(sizeof *file)) return false;
  // The length byte of the name is held to 63, the most an FSSpec name field holds.
  file->fileSpec.name[0] = std::min<uint8_t>(file->fileSpec.name[0], 63);
  Boolean folder = false, aliased = false;
  // true resolves alias chains to their end; a folder is refused.
  return ResolveAliasFile(&file->fileSpec, true, &folder, &aliased) == noErr && !folder;
}

}  // namespace

// Window and step are refreshed on each call so the running timer uses them; a timer is installed
// only when none runs and a step exists.
void StartDragScrollTimer(DragScrollTimer* timer, WindowRef window, DragScrollStep step) {
  timer->window = window;
  timer->step = step;
  if (timer->timer || !step) return;
  InstallEventLoopTimer(GetMainEventLoop(), kDragScrollFirst, kDragScrollEvery, FireDragScroll, timer, &timer->timer);
}

// Clearing step and window also covers a timer callback that arrives after removal.
void StopDragScrollTimer(DragScrollTimer* timer) {
  if (timer->timer) RemoveEventLoopTimer(timer->timer);
  timer->timer = nullptr;
  timer->window = nullptr;
  timer->step = nullptr;
}

void ScrollTrackWindowAtEdge(WindowRef window, Point local) {
  OverviewFrame f = GetOverviewFrame();
  Rect port;
  GetWindowPortBounds(window, &port);
  // The rows end above the horizontal scroll bar, so the lower scroll band is the row height just
  // above it.
  int16_t bottom = int16_t(port.bottom - kOverviewScrollBarWidth);
  const int32_t first = f.firstRow;
  if (local.v >= kTrackListTop && local.v < kTrackListTop + f.rowHeight) ScrollTrackListByPart(kScrollUpRow);
  else if (local.v < bottom && local.v >= bottom - f.rowHeight) ScrollTrackListByPart(kScrollDownRow);
  // The rows' pixels moved with the drop highlight on them: drawn again whole.
  if (GetTrackWindowVScroll() != first) InvalidateTrackWindow();
}

void ScrollEditorAtEdge(WindowRef, Point local) {
  // -1 when the point is left of the timeline's origin, +1 within 15 pixels of the right edge, 0
  // elsewhere; the editor is redrawn only when ScrollTimelineBySteps reports a move.
  int32_t step = local.h < gTimelineFrame.originX ? -1 : (local.h > GetMainWindowRight() - kEditorRightInset ? 1 : 0);
  if (step != 0 && ScrollTimelineBySteps(step) != 0) InvalAppWindowPort(&gMainEditorRecord);
}

FlavorType GetAcceptedDragFlavor(int16_t kind, DragRef drag, bool* files) {
  *files = true;
  switch (kind) {
    case kMainEditorWindowKind: {
      // A plug-in from the chooser goes to the track of the pane it is dropped on.
      if (DragOffers(drag, kChooserDragFlavor)) return kChooserDragFlavor;
      // Apart from the chooser check, only the first flavour offered decides; CanAcceptDrag then
      // checks every item against the answer.
      FlavorType offered = FirstDragFlavor(drag);
      bool own = offered == kEditorSelectionFlavor || offered == kRegionDragFlavor || offered == kPluginDragFlavor ||
                 offered == kDragFlavorTypePromiseHFS;
      return own ? offered : kDragFlavorTypeHFS;
    }
    case kTrackWindowKind:
      if (DragOffers(drag, kChooserDragFlavor)) return kChooserDragFlavor;
      return DragOffers(drag, kPluginDragFlavor) ? kPluginDragFlavor : kDragFlavorTypeHFS;
    case kMixerKind:
      *files = false;
      return DragOffers(drag, kChooserDragFlavor) ? kChooserDragFlavor : kPluginDragFlavor;
    case kInstrumentWindowKindId:
      *files = false;
      return DragOffers(drag, kChooserDragFlavor) ? kChooserDragFlavor : kPluginDragFlavor;
    case kPluginChooserKind: *files = false; return kPluginDragFlavor;
    case kJukeboxKind: return kDragFlavorTypeHFS;
    case kKeyboardWindowKind:
      return DragOffers(drag, kDragFlavorTypePromiseHFS) ? kDragFlavorTypePromiseHFS : kDragFlavorTypeHFS;
    default: *files = false; return 0;
  }
}

bool CanAcceptDrag(WindowDragState* state, int16_t kind, DragRef drag) {
  // Cleared first, so a refused drag leaves the bit off.
  state->flags &= uint8_t(~kDragAcceptable);
  bool files = false;
  FlavorType flavor = GetAcceptedDragFlavor(kind, drag, &files);
  UInt16 count = 0;
  // A kind that takes nothing, a failed count or an empty drag is refused.
  if (flavor == 0 || CountDragItems(drag, &count) != noErr || count == 0) return false;
  for (UInt16 i = 1; i <= count; ++i) {
    DragItemRef item = 0;
    GetDragItemReferenceNumber(drag, i, &item);
    if (ItemHasFlavor(drag, item, flavor)) continue;
    if (files && (ItemHasFlavor(drag, item, kDragFlavorTypeHFS) || ItemHasFlavor(drag, item, kDragFlavorTypePromiseHFS)))
      continue;
    return false;
  }
  state->flavor = flavor;
  state->flags |= kDragAcceptable;
  return true;
}

OSErr TrackDragInWindow(DragTrackingMessage message, WindowRef window, void* refCon, DragRef drag) {
  auto* state = static_cast<WindowDragState*>(refCon);
  AppWindow* w = FindAppWindow(window);
  switch (message) {
    case kDragTrackingEnterHandler: BeginDrag(state); break;
    case kDragTrackingEnterWindow:
      state->target = 0;
      state->kind = w ? w->kind : 0;
      state->flags |= kDragInsideWindow;
      break;
    case kDragTrackingInWindow:
      if (!w || !CanAcceptDrag(state, w->kind, drag)) break;
      ShowDropTarget(state, window, drag);
      // The point is stored before the timer starts so that each step sees the latest mouse.
      state->scroll.mouse = GetDragLocalMouse(drag, window);
      StartDragScrollTimer(&state->scroll, window, ScrollStepForKind(w->kind));
      break;
    case kDragTrackingLeaveWindow:
      StopDragScrollTimer(&state->scroll);
      RemoveTargetHilite(state, drag);
      state->target = 0;
      state->flags &= uint8_t(~kDragInsideWindow);
      break;
    case kDragTrackingLeaveHandler:
      // The track window is drawn again when the drag leaves the handler, removing any trace of
      // the highlight.
      if (gTrackWindowRecord.window) InvalAppWindowPort(&gTrackWindowRecord);
      break;
  }
  return noErr;
}

OSErr ReceiveDragInWindow(WindowRef window, void* refCon, DragRef drag) {
  auto* state = static_cast<WindowDragState*>(refCon);
  AppWindow* w = FindAppWindow(window);
  // Stopped first so that no edge scroll runs while the drop is handled.
  StopDragScrollTimer(&state->scroll);
  if (!w || !CanAcceptDrag(state, w->kind, drag)) return dragNotAcceptedErr;
  // A chooser plug-in, or a rack's plug-ins over the track, instrument or main editor window, is a
  // plug-in drop; every other accepted drag is taken item by item as files.
  if (state->flavor == kChooserDragFlavor ||
      (state->flavor == kPluginDragFlavor &&
       (w->kind == kTrackWindowKind || w->kind == kInstrumentWindowKindId || w->kind == kMainEditorWindowKind)))
    return ReceivePluginDrop(state, window, drag);
  UInt16 count = 0, queued = 0;
  CountDragItems(drag, &count);
  for (UInt16 i = 1; i <= count; ++i) {
    DragItemRef item = 0;
    HFSFlavor file;
    // Items that cannot be looked up, are not files or are folders are skipped without failing the
    // drop.
    if (GetDragItemReferenceNumber(drag, i, &item) != noErr || !DroppedFile(drag, item, &file)) continue;
    uint8_t request[kOpenDocumentRequestBytes];
    MakeOpenDocumentRequest(&file.fileSpec, w->kind, file.fileType, file.fileCreator, request);
    OSType type = 0;
    // The file kind is widened through its 16-bit value to the queue's UInt32 kind.
    if (QueueOpenDocument(UInt32(uint16_t(GetFileKind(&file.fileSpec, &type))), request) == noErr) ++queued;
  }
  RemoveTargetHilite(state, drag);
  state->target = 0;
  InvalAppWindowPort(w);
  // A drop of folders only queues nothing and so reports not accepted.
  return queued > 0 ? OSErr(noErr) : OSErr(dragNotAcceptedErr);
}

void InstallWindowDragHandlers() {
  // A null window installs the handlers for all of the program's windows.
  InstallTrackingHandler(TrackDragInWindow, nullptr, &gWindowDragState);
  InstallReceiveHandler(ReceiveDragInWindow, nullptr, &gWindowDragState);
  InstallHostDropReceiver();
}
