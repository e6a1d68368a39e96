// Dragging into, out of and within the jukebox's list: files and folders dropped on the list
// go in at the drop row (a folder walked, an alias resolved); the marked rows dragged within
// the list move to the drop row in their list order; dragged out, the marked rows go as
// files, and leave the list when another application takes them with a move. The drop row is
// shown by a 3-pixel band drawn in exclusive-or.
#include "jukebox/jukebox_drags.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/error_report.h"

#include "jukebox/jukebox_list_display.h"
#include "jukebox/jukebox_window.h"
#include "platform/quickdraw/gworlds.h"
#include "toolkit/drawing/offscreen_images.h"
#include "jukebox/jukebox_window_items.h"
#include "media/jukebox/jukebox_files.h"
#include "media/jukebox/jukebox_list.h"
#include "media/jukebox/jukebox_player.h"
#include "platform/drag/drag_manager.h"
#include "platform/files/aliases.h"
#include "platform/files/sidecars.h"
#include "platform/files/file_locations.h"
#include "platform/files/trash.h"
#include "platform/memory/memory.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/geometry.h"
#include "platform/quickdraw/pens.h"
#include "platform/quickdraw/ports.h"
#include "platform/quickdraw/regions.h"
#include "toolkit/drawing/text_drawing.h"

namespace {

constexpr OSErr kDragNotAccepted = -1857;
// A drag held 3 to 18 pixels (both included) below the list's bottom or above its top
// scrolls the list.
constexpr int16_t kAutoscrollBand = 18;
constexpr int16_t kAutoscrollGap = 3;

int32_t gDropRow = -1;         // the row the marker stands at, -1 none
int32_t gPendingDropRow = -1;  // where the next item of a drop goes, -1 none
bool gDraggingOut = false;     // the list's own marked rows are being dragged
int32_t gAutoscroll = 0;       // -1 up, 1 down, 0 none

void DrawDropMarker(int32_t row) {
  if (row < 0) return;
  Rect list = GetJukeboxListRect();
  int32_t y = list.top + (row - GetJukeboxItemValue(kJukeboxScrollBarItem)) * GetJukeboxRowHeight();
  if (y < list.top - 1 || y > list.bottom + 1) return;
  Rect band{int16_t(y - 1), list.left, int16_t(y + 2), list.right};
  InvertRect(&band);
}

// Moves the marked entries, in list order, to the drop row of both play orders.
void MoveMarkedRows(int32_t dropRow) {
  for (Handle order : {gJukeboxOrder, gJukeboxSavedOrder}) {
    if (!order) continue;
    int32_t count = int32_t(GetHandleSize(order) / 2);
    std::vector<int32_t> values, moved;
    int32_t insertAt = dropRow;
    for (int32_t i = 0; i < count; ++i) {
      int32_t entry = JukeboxOrderAt(order, i);
      JukeboxEntryView e = JukeboxEntryAt(entry);
      if (e && (e.Flags() & kJukeboxMarked)) {
        if (i < dropRow) --insertAt;
        continue;
      }
      values.push_back(entry);
    }
    for (int32_t entry = 0; entry < gJukeboxEntryCount; ++entry)
      if (JukeboxEntryView e = JukeboxEntryAt(entry); e && (e.Flags() & kJukeboxMarked)) moved.push_back(entry);
    insertAt = std::clamp<int32_t>(insertAt, 0, int32_t(values.size()));
    values.insert(values.begin() + insertAt, moved.begin(), moved.end());
    for (int32_t i = 0; i < count && i < int32_t(values.size()); ++i) SetJukeboxOrderAt(order, i, values[size_t(i)]);
  }
}

// One file or folder from outside, added at the pending row.
OSErr AddDroppedItem(const FSSpec& dropped) {
  FSSpec item = dropped;
  Boolean folder = false, aliased = false;
  if (ResolveAliasFile(&item, true, &folder, &aliased) != noErr) return noErr;
  int32_t before = gJukeboxEntryCount;
  OSErr err = OpenIntoJukebox(&item, false, gPendingDropRow, 0);
  if (gPendingDropRow >= 0) gPendingDropRow += gJukeboxEntryCount - before;
  return err;
}

OSErr TrackJukeboxDrag(DragTrackingMessage message, WindowRef, void*, DragRef drag) {
  Point mouse{}, pinned{};
  GetDragMouse(drag, &mouse, &pinned);
  switch (message) {
    case kDragTrackingInWindow:
      SetJukeboxDropRow(mouse, 0);
      ScrollJukeboxStep();
      break;
    case kDragTrackingLeaveWindow: SetJukeboxDropRow(mouse, -2); break;
    default: break;
  }
  return noErr;
}

OSErr ReceiveJukeboxDropHandler(WindowRef, void*, DragRef drag) { return ReceiveJukeboxDrop(drag, gDraggingOut); }

}  // namespace

void SetJukeboxDropRow(Point globalMouse, int32_t mode) {
  SetJukeboxDialogPort();
  PenMode(patXor);
  DrawDropMarker(gDropRow);
  PenMode(patCopy);
  if (mode == -2) {
    gDropRow = -1;
    return;
  }
  Point local = globalMouse;
  GlobalToLocal(&local);
  Rect list = GetJukeboxListRect();
  gAutoscroll = 0;
  if (local.v >= list.bottom + kAutoscrollGap && local.v <= list.bottom + kAutoscrollBand) gAutoscroll = 1;
  if (local.v <= list.top - kAutoscrollGap && local.v >= list.top - kAutoscrollBand) gAutoscroll = -1;
  if (local.v < list.top || local.v > list.bottom || local.h < list.left || local.h > list.right) {
    gDropRow = -1;
    return;
  }
  gDropRow = std::min<int32_t>(GetJukeboxItemValue(kJukeboxScrollBarItem) + (local.v - list.top) / GetJukeboxRowHeight(),
                               gJukeboxRowCount);
  DrawDropMarker(gDropRow);
}

OSErr ReceiveJukeboxDrop(DragRef drag, bool internal) {
  int32_t dropRow = gPendingDropRow >= 0 ? gPendingDropRow : gDropRow;
  if (IsJukeboxListBusy() || dropRow < 0) return kDragNotAccepted;
  SetJukeboxDropRow(Point{0, 0}, -2);
  DeactivateJukeboxList();
  OSErr result = noErr;
  if (internal && gJukeboxOrder) {
    MoveMarkedRows(dropRow);
    if (gJukebox.playState == kJukeboxPlaying) SelectJukeboxEntryRow(gJukeboxCurrentRow, false, false, nullptr);
  } else {
    gPendingDropRow = dropRow;
    UInt16 count = 0;
    CountDragItems(drag, &count);
    for (UInt16 i = 1; i <= count && result == noErr; ++i) {
      DragItemRef item = 0;
      HFSFlavor file;
      Size size = sizeof file;
      if (GetDragItemReferenceNumber(drag, i, &item) != noErr ||
          GetFlavorData(drag, item, kDragFlavorTypeHFS, &file, &size, 0) != noErr || size != Size(sizeof file))
        continue;
      file.fileSpec.name[0] = std::min<uint8_t>(file.fileSpec.name[0], 63);
      result = AddDroppedItem(file.fileSpec);
    }
    gPendingDropRow = -1;
  }
  ActivateJukeboxList();
  ClearJukeboxPrefetch();
  RefreshJukeboxTimeDisplay();
  DrawJukeboxList();
  return result == userCanceledErr ? OSErr(noErr) : result;
}

OSErr AddJukeboxDragFlavors(DragRef drag, DragItemRef item, int32_t entry, FlavorFlags flags) {
  JukeboxEntryView e = JukeboxEntryAt(entry);
  if (!e) return paramErr;
  HFSFlavor flavor;
  e.GetSpec(&flavor.fileSpec);
  FInfo info;
  if (FSpGetFInfo(&flavor.fileSpec, &info) == noErr) {
    flavor.fileType = info.fdType;
    flavor.fileCreator = info.fdCreator;
    flavor.fdFlags = info.fdFlags;
  }
  return AddDragItemFlavor(drag, item, kDragFlavorTypeHFS, &flavor, sizeof flavor, flags);
}

namespace {

// Moves every marked file (at most count, in row order) to the desktop's trash. A file that
// cannot go is unmarked, except a missing one when missingIsGone (another application took
// it away), which keeps its mark. 0 or the first error.
OSErr TrashMarked(int32_t count, bool missingIsGone) {
  OSErr first = noErr;
  for (int32_t row = 0; row < gJukeboxRowCount && count > 0; ++row) {
    JukeboxEntryView e = JukeboxEntryAt(GetJukeboxRowEntry(row));
    if (!e || !(e.Flags() & kJukeboxMarked)) continue;
    --count;
    FSSpec file;
    e.GetSpec(&file);
    FSRef ref;
    OSErr err = FSpMakeFSRef(&file, &ref);
    if (err == fnfErr && missingIsGone) continue;
    if (err == noErr) err = OSErr(FSMoveObjectToTrashSync(&ref, nullptr, 0));
    if (err == noErr) continue;
    e.SetFlags(uint8_t(e.Flags() & ~kJukeboxMarked));
    if (first == noErr) first = err;
  }
  return first;
}

// The marked files were moved out to another application of the desktop: what is still in
// its place goes to the trash, as a move's source gives up its copy, and the rows leave the
// list.
void FinishMoveOut() {
  OSErr err = TrashMarked(gJukeboxEntryCount, true);
  HandleJukeboxDialogItem(nullptr, kJukeboxRemoveMarkedItem, 0);
  if (err != noErr) ReportError(err);
}

}  // namespace

bool DragMarkedJukeboxFiles(const EventRecord* event) {
  DragRef drag = nullptr;
  if (NewDrag(&drag) != noErr) return false;
  RgnHandle region = NewRgn();
  int32_t items = 0;
  for (int32_t row = 0; row < gJukeboxRowCount; ++row) {
    JukeboxEntryView e = JukeboxEntryAt(GetJukeboxRowEntry(row));
    if (!e || !(e.Flags() & kJukeboxMarked)) continue;
    DragItemRef item = DragItemRef(++items);
    AddJukeboxDragFlavors(drag, item, GetJukeboxRowEntry(row), 0);
    Rect r;
    GetJukeboxRowRect(row, &r);
    Point corner{r.top, r.left};
    LocalToGlobal(&corner);
    OffsetRect(&r, int16_t(corner.h - r.left), int16_t(corner.v - r.top));
    SetDragItemBounds(drag, item, &r);
    RgnHandle one = NewRgn();
    RectRgn(one, &r);
    UnionRgn(region, one, region);
    DisposeRgn(one);
  }
  OSErr err = items > 0 ? OSErr(noErr) : OSErr(kDragNotAccepted);
  // Another application of the desktop may take the files away (its trash among them).
  if (err == noErr) SetDragAllowableActions(drag, kDragActionCopy | kDragActionMove, false);
  gDraggingOut = true;
  // The rows' pixels follow the pointer (the list's window is the current port).
  GWorldPtr image = err == noErr ? AttachDragImage(drag, GetWindowFromPort(GetQDGlobalsThePort()), region, event->where) : nullptr;
  if (err == noErr) err = TrackDrag(drag, event, region);
  gDraggingOut = false;
  DragActions action = kDragActionNothing;
  if (err == noErr && GetDragDropAction(drag, &action) == noErr && action == kDragActionMove) FinishMoveOut();
  DisposeRgn(region);
  DisposeDrag(drag);
  if (image) DisposeGWorld(image);
  return err == noErr;
}

void ScrollJukeboxStep() {
  ControlRef bar = JukeboxItemControl(kJukeboxScrollBarItem);
  if (!bar || gAutoscroll == 0) return;
  int32_t before = GetControl32BitValue(bar);
  SetControl32BitValue(bar, before + gAutoscroll);
  if (GetControl32BitValue(bar) != before) JukeboxScrollAction(bar, kControlIndicatorPart);
}

OSErr TrashMarkedJukeboxFiles(int32_t count) { return TrashMarked(count, false); }

void InstallJukeboxDragHandlers(WindowRef window) {
  InstallTrackingHandler(TrackJukeboxDrag, window, nullptr);
  InstallReceiveHandler(ReceiveJukeboxDropHandler, window, nullptr);
}
