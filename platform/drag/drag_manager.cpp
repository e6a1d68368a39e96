/*
 * Keeps drags in memory and carries them from the pointer to whoever takes the drop. A DragRef
 * holds the caller's items and their typed flavour bytes, the pointer positions and modifiers, the
 * drop highlight and an optional image. Each public call first looks the drag up in gLiveDrags, so
 * a disposed or unknown pointer gets badDragRefErr and is never dereferenced. TrackDrag runs
 * FollowDrag's mouse loop, which draws the feedback, sends tracking messages to the handlers of
 * the window under the pointer, and at the release hands the drag to a receive handler, to another
 * desktop application through the XDND source, or to the sender's send procedure for promised
 * files. Files dragged in from the desktop arrive as host drop events and become short-lived drags
 * that go to the same handlers.
 */
#include "platform/drag/drag_manager.h"

#include <stdlib.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/drag/xdnd_source.h"
#include "platform/events/host_input.h"
#include "platform/events/key_codes.h"
#include "platform/files/file_locations.h"
#include "platform/files/sidecars.h"
#include "platform/quickdraw/colors.h"
#include "platform/quickdraw/copy_bits.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/geometry.h"
#include "platform/quickdraw/gworlds.h"
#include "platform/quickdraw/pens.h"
#include "platform/quickdraw/ports.h"
#include "platform/quickdraw/regions.h"
#include "platform/quickdraw/screen.h"
#include "platform/windows/mouse_tracking.h"

// Items keep the order they were added in and are found by the caller's reference number. Within
// one item, flavour types are unique.
struct OpaqueDragRef {
  struct Flavor {
    FlavorType type;
    FlavorFlags flags;
    std::vector<UInt8> data;
  };
  struct Item {
    DragItemRef ref;
    Rect bounds{};
    std::vector<Flavor> flavors;
  };
  std::vector<Item> items;
  // origMouse is where the drag began. mouse and pinned are set together on each move.
  // SetDragMouse changes only pinned, and pinned is where the feedback is drawn next.
  Point origMouse{}, mouse{}, pinned{};
  // The modifiers at the press, during the drag, and at the release.
  SInt16 downModifiers = 0, modifiers = 0, upModifiers = 0;
  DragAttributes attributes = 0;
  WindowRef sender = nullptr;
  WindowRef over = nullptr;     // the window the drag is in
  // Owned copy of the region, which HideDragHilite invalidates in shownIn and disposes of.
  RgnHandle shown = nullptr;    // the region whose frame shows there (window coordinates)
  WindowRef shownIn = nullptr;
  bool hilite = false;
  DragSendDataUPP sendProc = nullptr;
  void* sendRefCon = nullptr;
  // Set only while DropPromisesOnApplication calls the send procedure. GetDropFolder answers only
  // then.
  std::string dropFolder;  // where promised files go while a drop on an application runs
  GWorldPtr image = nullptr;   // the picture that follows the pointer (its own copy)
  RgnHandle imageMask = nullptr;
  Point imageOffset{};
  DragImageFlags imageFlags = 0;
  // Only SetDragAllowableActions with isLocal false changes this field.
  DragActions remoteActions = kDragActionCopy;  // what a desktop application may do
  // TrackDrag resets this, and OfferToApplication sets it to move or copy once a desktop
  // application took the files.
  DragActions dropAction = kDragActionNothing;
};

namespace {

template <typename Proc>
struct Handler {
  Proc proc;
  WindowRef window;
  void* refCon;
};
std::vector<Handler<DragTrackingHandlerUPP>> gTrackingHandlers;
std::vector<Handler<DragReceiveHandlerUPP>> gReceiveHandlers;
// Holds each drag from NewDrag until DisposeDrag. Every check is a linear search of it.
std::vector<DragRef> gLiveDrags;

bool IsLive(DragRef drag) { return drag && std::find(gLiveDrags.begin(), gLiveDrags.end(), drag) != gLiveDrags.end(); }

OpaqueDragRef::Item* FindItem(DragRef drag, DragItemRef ref) {
  for (auto& item : drag->items)
    if (item.ref == ref) return &item;
  return nullptr;
}

OpaqueDragRef::Flavor* FindFlavor(OpaqueDragRef::Item* item, FlavorType type) {
  for (auto& flavor : item->flavors)
    if (flavor.type == type) return &flavor;
  return nullptr;
}

template <typename Proc>
OSErr Install(std::vector<Handler<Proc>>& list, Proc proc, WindowRef window, void* refCon) {
  if (!proc) return paramErr;
  for (const auto& h : list)
    if (h.proc == proc && h.window == window) return duplicateHandlerErr;
  list.push_back({proc, window, refCon});
  return noErr;
}

template <typename Proc>
OSErr Remove(std::vector<Handler<Proc>>& list, Proc proc, WindowRef window) {
  // Install keeps pairs unique, so erasing the first match removes the only one.
  for (auto it = list.begin(); it != list.end(); ++it)
    if (it->proc == proc && it->window == window) {
      list.erase(it);
      return noErr;
    }
  return handlerNotFoundErr;
}

// The tracking handlers of window (and those of every window), on a copy: a handler may
// install or remove handlers.
void SendTracking(DragTrackingMessage message, WindowRef window, DragRef drag) {
  if (!window) return;
  auto handlers = gTrackingHandlers;
  for (const auto& h : handlers)
    if (!h.window || h.window == window) h.proc(message, window, h.refCon, drag);
}

OSErr Receive(WindowRef window, DragRef drag) {
  if (!window) return dragNotAcceptedErr;
  auto handlers = gReceiveHandlers;
  // A handler for this window takes precedence over a handler for every window. Only the first
  // match runs, and its result is the drop's result.
  for (const auto& h : handlers)
    if (h.window == window) return h.proc(window, h.refCon, drag);
  for (const auto& h : handlers)
    if (!h.window) return h.proc(window, h.refCon, drag);
  return dragNotAcceptedErr;
}

// The promise of a 'phfs' flavour names the flavour that receives the file (its bytes 10..13).
FlavorType PromisedFlavor(const OpaqueDragRef::Flavor& promise) {
  // Bytes 10–13 are read big-endian. A flavour shorter than 14 bytes gives 0, which KeepPromises
  // skips.
  if (promise.data.size() < 14) return 0;
  const UInt8* b = promise.data.data() + 10;
  return FlavorType(b[0]) << 24 | FlavorType(b[1]) << 16 | FlavorType(b[2]) << 8 | FlavorType(b[3]);
}

// A drop where no window is: the promised files asked of the sender.
OSErr KeepPromises(DragRef drag) {
  // The pairs are gathered before any send procedure runs, because a send procedure may add
  // flavours to the drag's vectors while they would otherwise be iterated. The first error stops
  // the remaining promises.
  std::vector<std::pair<DragItemRef, FlavorType>> promises;
  for (const auto& item : drag->items)
    for (const auto& flavor : item.flavors)
      if (flavor.type == kDragFlavorTypePromiseHFS && PromisedFlavor(flavor) != 0)
        promises.emplace_back(item.ref, PromisedFlavor(flavor));
  if (!drag->sendProc || promises.empty()) return dragNotAcceptedErr;
  for (const auto& [item, type] : promises)
    if (OSErr err = drag->sendProc(type, drag->sendRefCon, item, drag)) return err;
  return noErr;
}

bool HasFiles(DragRef drag) {
  for (const auto& item : drag->items)
    if (FindFlavor(const_cast<OpaqueDragRef::Item*>(&item), kDragFlavorTypeHFS)) return true;
  return false;
}

// Offers the files to the application under the pointer: noErr once it took them, with the
// drop's action noted.
OSErr OfferToApplication(DragRef drag, const std::vector<std::string>& paths) {
  constexpr double kDropAnswerSeconds = 10;
  bool moved = false;
  // Waits up to 10 seconds for the target's answer. A refusal or no answer gives
  // dragNotAcceptedErr.
  if (!DropOnXdndTarget(paths, kDropAnswerSeconds, &moved)) return dragNotAcceptedErr;
  drag->dropAction = moved ? kDragActionMove : kDragActionCopy;
  return noErr;
}

// A drop of the drag's own files on another application's window.
OSErr DropFilesOnApplication(DragRef drag) {
  std::vector<std::string> paths;
  for (auto& item : drag->items) {
    const OpaqueDragRef::Flavor* file = FindFlavor(&item, kDragFlavorTypeHFS);
    HFSFlavor flavor;
    // Only a flavour exactly the size of HFSFlavor is read. Files whose spec gives no path are
    // left out.
    if (!file || file->data.size() != sizeof flavor) continue;
    std::memcpy(&flavor, file->data.data(), sizeof flavor);
    std::string path = SpecToPath(&flavor.fileSpec);
    if (!path.empty()) paths.push_back(path);
  }
  return OfferToApplication(drag, paths);
}

bool HasPromises(DragRef drag) {
  if (!drag->sendProc) return false;
  for (const auto& item : drag->items)
    if (FindFlavor(const_cast<OpaqueDragRef::Item*>(&item), kDragFlavorTypePromiseHFS)) return true;
  return false;
}

// A drop on another application's window: the promised files are written into a folder of
// their own and offered to it; the target copies them from there.
OSErr DropPromisesOnApplication(DragRef drag) {
  // Uses TMPDIR when it is set and not empty, and /tmp otherwise. mkdtemp replaces the XXXXXX in
  // place, so the folder name is unique.
  std::string folder = (getenv("TMPDIR") && *getenv("TMPDIR") ? std::string(getenv("TMPDIR")) : std::string("/tmp")) +
                       "/zarin-drag-XXXXXX";
  if (!mkdtemp(folder.data())) return dragNotAcceptedErr;
  // dropFolder is set only around KeepPromises, so the send procedure can ask GetDropFolder where
  // to write.
  drag->dropFolder = folder;
  OSErr err = KeepPromises(drag);
  drag->dropFolder.clear();
  std::vector<std::string> paths;
  for (auto& item : drag->items)
    for (const auto& flavor : item.flavors) {
      if (flavor.type != kDragFlavorTypePromiseHFS) continue;
      // After the send procedures run, each promise's receiving flavour is expected to hold an
      // FSSpec of the written file. Only flavours of exactly that size give a path.
      const OpaqueDragRef::Flavor* kept = FindFlavor(&item, PromisedFlavor(flavor));
      FSSpec file;
      if (kept && kept->data.size() == sizeof file) {
        std::memcpy(&file, kept->data.data(), sizeof file);
        paths.push_back(SpecToPath(&file));
      }
    }
  // Paths are gathered even when a send procedure failed, but a failure is returned without
  // offering anything.
  if (err != noErr) return err;
  return OfferToApplication(drag, paths);
}

// The frame of the drop highlight: two pixels wide, inside the region, in the highlight blue.
constexpr RGBColor kHiliteFrameColor = {0x3800, 0x7400, 0xD800};
// The pen size makes the frame two pixels wide.
constexpr short kHiliteFrameWidth = 2;

void DrawHiliteFrame(WindowRef window, RgnHandle region) {
  // Saves and restores the port, the pen and the foreground colour, so the window's drawing state
  // is as it was.
  GrafPtr saved = nullptr;
  GetPort(&saved);
  SetPortWindowPort(window);
  PenState pen;
  GetPenState(&pen);
  RGBColor fore;
  GetForeColor(&fore);
  PenNormal();
  PenSize(kHiliteFrameWidth, kHiliteFrameWidth);
  RGBForeColor(&kHiliteFrameColor);
  FrameRgn(region);
  RGBForeColor(&fore);
  SetPenState(&pen);
  SetPort(saved);
}

void Enter(WindowRef window, DragRef drag) {
  // over is updated before the messages go out, so ShowDragHilite called from an enter handler
  // draws in this window. Entering with a null window clears over and sends nothing.
  drag->over = window;
  SendTracking(kDragTrackingEnterHandler, window, drag);
  SendTracking(kDragTrackingEnterWindow, window, drag);
}

void Leave(WindowRef window, DragRef drag) {
  // Leaving sends the messages in the reverse order of Enter. A null window sends nothing.
  SendTracking(kDragTrackingLeaveWindow, window, drag);
  SendTracking(kDragTrackingLeaveHandler, window, drag);
}

WindowRef WindowUnder(Point global) {
  WindowRef window = nullptr;
  WindowPartCode part = FindWindow(global, &window);
  // Only the content area and the grow box count. A title bar or the desktop gives null.
  return part == inContent || part == inGrow ? window : nullptr;
}

void MoveOver(DragRef drag, WindowRef* current, WindowRef under) {
  // For example, moving from window A to window B leaves A, enters B, and then sends in-window to
  // B. Moving onto the desktop leaves A, and the messages to the null window are dropped.
  if (under != *current) {
    Leave(*current, drag);
    // kDragHasLeftSenderWindow is set once and stays set for the rest of the drag.
    if (*current == drag->sender) drag->attributes |= kDragHasLeftSenderWindow;
    *current = under;
    Enter(under, drag);
  }
  if (under == drag->sender)
    drag->attributes |= kDragInsideSenderWindow;
  else
    drag->attributes &= ~DragAttributes(kDragInsideSenderWindow);
  SendTracking(kDragTrackingInWindow, under, drag);
}

}  // namespace

OSErr NewDrag(DragRef* drag) {
  if (!drag) return paramErr;
  *drag = new OpaqueDragRef;
  gLiveDrags.push_back(*drag);
  return noErr;
}

OSErr DisposeDrag(DragRef drag) {
  if (!IsLive(drag)) return badDragRefErr;
  // Hiding the highlight invalidates what it covered. Clearing the image frees its GWorld and
  // mask.
  HideDragHilite(drag);
  SetDragImage(drag, nullptr, nullptr, Point{0, 0}, 0);
  gLiveDrags.erase(std::find(gLiveDrags.begin(), gLiveDrags.end(), drag));
  delete drag;
  return noErr;
}

OSErr AddDragItemFlavor(DragRef drag, DragItemRef item, FlavorType type, const void* data, Size size,
                        FlavorFlags flags) {
  if (!IsLive(drag)) return badDragRefErr;
  // A size of 0 with null data gives an empty flavour. A negative size, a size over
  // kMaxFlavorBytes, or data missing for a positive size is refused.
  if (size < 0 || size > kMaxFlavorBytes || (size > 0 && !data)) return paramErr;
  OpaqueDragRef::Item* entry = FindItem(drag, item);
  // An item is made by its first flavour, up to kMaxDragItems items.
  if (!entry) {
    if (drag->items.size() >= kMaxDragItems) return memFullErr;
    drag->items.push_back({item, Rect{}, {}});
    entry = &drag->items.back();
  }
  if (FindFlavor(entry, type)) return duplicateFlavorErr;
  if (entry->flavors.size() >= kMaxDragFlavors) return memFullErr;
  const UInt8* bytes = static_cast<const UInt8*>(data);
  entry->flavors.push_back({type, flags, std::vector<UInt8>(bytes, bytes + (data ? size : 0))});
  return noErr;
}

OSErr SetDragSendProc(DragRef drag, DragSendDataUPP proc, void* refCon) {
  if (!IsLive(drag)) return badDragRefErr;
  drag->sendProc = proc;
  drag->sendRefCon = refCon;
  return noErr;
}

// Example: a 4-byte flavour written with offset 10 and size 2 becomes 12 bytes, and resize
// zero-fills bytes 4 to 9. A flavour never shrinks here.
OSErr SetDragItemFlavorData(DragRef drag, DragItemRef item, FlavorType type, const void* data, Size size, UInt32 offset) {
  if (!IsLive(drag)) return badDragRefErr;
  OpaqueDragRef::Item* entry = FindItem(drag, item);
  if (!entry) return badDragItemErr;
  OpaqueDragRef::Flavor* flavor = FindFlavor(entry, type);
  if (!flavor) return badDragFlavorErr;
  // The end, offset plus size, must not pass kMaxFlavorBytes.
  if (size < 0 || (size > 0 && !data) || Size(offset) + size > kMaxFlavorBytes) return paramErr;
  if (flavor->data.size() < size_t(offset) + size_t(size)) flavor->data.resize(size_t(offset) + size_t(size));
  if (size > 0) std::memcpy(flavor->data.data() + offset, data, size_t(size));
  return noErr;
}

bool GetDropFolder(DragRef drag, FSSpec* folder) {
  if (!IsLive(drag) || drag->dropFolder.empty() || !folder) return false;
  return PathToSpec(drag->dropFolder, folder) == noErr;
}

OSErr SetDragItemBounds(DragRef drag, DragItemRef item, const Rect* bounds) {
  if (!IsLive(drag)) return badDragRefErr;
  OpaqueDragRef::Item* entry = FindItem(drag, item);
  if (!entry) return badDragItemErr;
  if (!bounds) return paramErr;
  entry->bounds = *bounds;
  return noErr;
}

OSErr GetDragItemBounds(DragRef drag, DragItemRef item, Rect* bounds) {
  if (!IsLive(drag)) return badDragRefErr;
  OpaqueDragRef::Item* entry = FindItem(drag, item);
  if (!entry) return badDragItemErr;
  if (bounds) *bounds = entry->bounds;
  return noErr;
}

OSErr CountDragItems(DragRef drag, UInt16* count) {
  if (!IsLive(drag)) return badDragRefErr;
  if (count) *count = UInt16(drag->items.size());
  return noErr;
}

OSErr GetDragItemReferenceNumber(DragRef drag, UInt16 index, DragItemRef* item) {
  if (!IsLive(drag)) return badDragRefErr;
  // Items are numbered from 1 in the order they were added.
  if (index < 1 || index > drag->items.size()) return badDragItemErr;
  if (item) *item = drag->items[index - 1].ref;
  return noErr;
}

OSErr CountDragItemFlavors(DragRef drag, DragItemRef item, UInt16* count) {
  if (!IsLive(drag)) return badDragRefErr;
  OpaqueDragRef::Item* entry = FindItem(drag, item);
  if (!entry) return badDragItemErr;
  if (count) *count = UInt16(entry->flavors.size());
  return noErr;
}

OSErr GetFlavorType(DragRef drag, DragItemRef item, UInt16 index, FlavorType* type) {
  if (!IsLive(drag)) return badDragRefErr;
  OpaqueDragRef::Item* entry = FindItem(drag, item);
  if (!entry) return badDragItemErr;
  if (index < 1 || index > entry->flavors.size()) return badDragFlavorErr;
  if (type) *type = entry->flavors[index - 1].type;
  return noErr;
}

OSErr GetFlavorDataSize(DragRef drag, DragItemRef item, FlavorType type, Size* size) {
  if (!IsLive(drag)) return badDragRefErr;
  OpaqueDragRef::Item* entry = FindItem(drag, item);
  if (!entry) return badDragItemErr;
  OpaqueDragRef::Flavor* flavor = FindFlavor(entry, type);
  if (!flavor) return badDragFlavorErr;
  if (size) *size = Size(flavor->data.size());
  return noErr;
}

// *size is the buffer's capacity on entry and the bytes copied on return. For example, with 10
// bytes, offset 6 and size 8, 4 bytes are copied. An offset equal to the length copies none with
// noErr, and a larger offset gives cantGetFlavorErr.
OSErr GetFlavorData(DragRef drag, DragItemRef item, FlavorType type, void* data, Size* size, UInt32 offset) {
  if (!IsLive(drag)) return badDragRefErr;
  OpaqueDragRef::Item* entry = FindItem(drag, item);
  if (!entry) return badDragItemErr;
  OpaqueDragRef::Flavor* flavor = FindFlavor(entry, type);
  if (!flavor) return badDragFlavorErr;
  if (!size || *size < 0 || (*size > 0 && !data)) return paramErr;
  if (offset > flavor->data.size()) return cantGetFlavorErr;
  Size n = std::min<Size>(*size, Size(flavor->data.size() - offset));
  if (n > 0) std::memcpy(data, flavor->data.data() + offset, size_t(n));
  *size = n;
  return noErr;
}

OSErr GetDragMouse(DragRef drag, Point* mouse, Point* globalPinnedMouse) {
  if (!IsLive(drag)) return badDragRefErr;
  if (mouse) *mouse = drag->mouse;
  if (globalPinnedMouse) *globalPinnedMouse = drag->pinned;
  return noErr;
}

OSErr SetDragMouse(DragRef drag, Point globalPinnedMouse) {
  if (!IsLive(drag)) return badDragRefErr;
  drag->pinned = globalPinnedMouse;
  return noErr;
}

OSErr GetDragOrigMouse(DragRef drag, Point* mouse, Point* globalPinnedMouse) {
  if (!IsLive(drag)) return badDragRefErr;
  if (mouse) *mouse = drag->origMouse;
  // Both outputs give the same point: where the drag began.
  if (globalPinnedMouse) *globalPinnedMouse = drag->origMouse;
  return noErr;
}

OSErr GetDragModifiers(DragRef drag, SInt16* modifiers, SInt16* mouseDownModifiers, SInt16* mouseUpModifiers) {
  if (!IsLive(drag)) return badDragRefErr;
  if (modifiers) *modifiers = drag->modifiers;
  if (mouseDownModifiers) *mouseDownModifiers = drag->downModifiers;
  if (mouseUpModifiers) *mouseUpModifiers = drag->upModifiers;
  return noErr;
}

OSErr GetDragAttributes(DragRef drag, DragAttributes* flags) {
  if (!IsLive(drag)) return badDragRefErr;
  if (flags) *flags = drag->attributes;
  return noErr;
}

// Any earlier highlight goes first. hilite is set even when nothing can be drawn (no region, or
// the pointer is over no window). The region is copied, in the coordinates of the window the drag
// is over. The third argument is ignored.
OSErr ShowDragHilite(DragRef drag, RgnHandle hiliteFrame, Boolean) {
  if (!IsLive(drag)) return badDragRefErr;
  HideDragHilite(drag);
  drag->hilite = true;
  if (!hiliteFrame || !drag->over) return noErr;
  drag->shown = NewRgn();
  CopyRgn(hiliteFrame, drag->shown);
  drag->shownIn = drag->over;
  DrawHiliteFrame(drag->shownIn, drag->shown);
  return noErr;
}

OSErr HideDragHilite(DragRef drag) {
  if (!IsLive(drag)) return badDragRefErr;
  drag->hilite = false;
  if (drag->shown) {
    // The window draws what the frame covered again.
    InvalWindowRgn(drag->shownIn, drag->shown);
    DisposeRgn(drag->shown);
  }
  drag->shown = nullptr;
  drag->shownIn = nullptr;
  return noErr;
}

Boolean IsDragHiliteShown(DragRef drag) { return IsLive(drag) && drag->hilite; }

namespace {

// CopyBits into a port's pixels with the port current, its colours black on white for the copy
// so that the pixels come through untinted; mode blend weighs the source by half.
void CopyIntoPort(const BitMap* from, CGrafPtr port, const Rect& fromRect, const Rect& toRect, short mode, RgnHandle mask) {
  // The port is restored only when one was current. The foreground and background colours are
  // restored, but the op colour stays at half grey.
  CGrafPtr saved = nullptr;
  GetPort(&saved);
  SetPort(port);
  const RGBColor half{0x8000, 0x8000, 0x8000}, black{0, 0, 0}, white{0xFFFF, 0xFFFF, 0xFFFF};
  RGBColor fore, back;
  GetForeColor(&fore);
  GetBackColor(&back);
  RGBForeColor(&black);
  RGBBackColor(&white);
  OpColor(&half);
  CopyBits(from, GetPortBitMapForCopyBits(port), &fromRect, &toRect, mode, mask);
  RGBForeColor(&fore);
  RGBBackColor(&back);
  if (saved) SetPort(saved);
}

}  // namespace

OSErr SetDragImage(DragRef drag, PixMapHandle imagePixMap, RgnHandle imageRgn, Point imageOffsetPt, DragImageFlags flags) {
  if (!IsLive(drag)) return badDragRefErr;
  // The previous image is always freed first, so a null pixmap just clears the image. An
  // empty-bounds pixmap gives paramErr after the old image is already gone.
  if (drag->image) DisposeGWorld(drag->image);
  if (drag->imageMask) DisposeRgn(drag->imageMask);
  drag->image = nullptr;
  drag->imageMask = nullptr;
  if (!imagePixMap || !*imagePixMap) return noErr;
  const Rect bounds = (*imagePixMap)->bounds;
  if (bounds.right <= bounds.left || bounds.bottom <= bounds.top) return paramErr;
  GWorldPtr copy = nullptr;
  // A GWorld failure that reports noErr but gives no world becomes memFullErr.
  if (QDErr err = NewGWorld(&copy, 0, &bounds, nullptr, nullptr, 0); err != noErr || !copy) return err ? err : QDErr(memFullErr);
  // The caller's pixels are copied, so the caller may dispose of its pixmap after this call.
  CopyIntoPort(reinterpret_cast<const BitMap*>(*imagePixMap), copy, bounds, bounds, srcCopy, nullptr);
  drag->image = copy;
  drag->imageMask = NewRgn();
  // Without a region, the whole rectangle of the image is the mask.
  if (imageRgn) CopyRgn(imageRgn, drag->imageMask);
  else RectRgn(drag->imageMask, &bounds);
  drag->imageOffset = imageOffsetPt;
  drag->imageFlags = flags;
  return noErr;
}

OSErr InstallTrackingHandler(DragTrackingHandlerUPP handler, WindowRef window, void* refCon) {
  return Install(gTrackingHandlers, handler, window, refCon);
}

OSErr InstallReceiveHandler(DragReceiveHandlerUPP handler, WindowRef window, void* refCon) {
  return Install(gReceiveHandlers, handler, window, refCon);
}

OSErr RemoveTrackingHandler(DragTrackingHandlerUPP handler, WindowRef window) {
  return Remove(gTrackingHandlers, handler, window);
}

OSErr RemoveReceiveHandler(DragReceiveHandlerUPP handler, WindowRef window) {
  return Remove(gReceiveHandlers, handler, window);
}

namespace {

// The drag's outline on the screen: the caller's region (global) moved with the point the
// drag shows, drawn by exclusive-or. It is taken away while the windows' handlers run and at
// the drop, so that nothing they draw is crossed by it.
struct DragOutline {
  RgnHandle region = nullptr;
  Point at{};  // the drag's shown point it was drawn for
  // Drawn by exclusive-or: drawing twice puts the screen back. This flag keeps a second show from
  // erasing it, or a second hide from drawing it.
  bool shown = false;
};

void StartDragOutline(DragOutline* o, RgnHandle dragRegion, Point at) {
  if (!dragRegion || EmptyRgn(dragRegion)) return;
  o->region = NewRgn();
  CopyRgn(dragRegion, o->region);
  o->at = at;
}

// The drag's image on the screen: what lay under it is kept and put back when it goes.
struct ShownImage {
  // The screen pixels the image covers, kept so HideDragImage can put them back. While it is set,
  // the image counts as shown.
  GWorldPtr under = nullptr;
  Rect place{};  // global
};

Rect ImagePlace(DragRef drag, Point at) {
  // Example: a portRect of 0,0,32,32 with offset (-16, -16), shown at (100, 200), is placed with
  // its left at 84 and its top at 184.
  Rect r = drag->image->portRect;
  OffsetRect(&r, SInt16(at.h + drag->imageOffset.h), SInt16(at.v + drag->imageOffset.v));
  return r;
}

void ShowDragImage(DragRef drag, ShownImage* shown, Point at) {
  if (!drag->image || shown->under) return;
  shown->place = ImagePlace(drag, at);
  Rect local = shown->place;
  OffsetRect(&local, SInt16(-local.left), SInt16(-local.top));
  // If the GWorld cannot be made, nothing is drawn, since nothing could be put back afterwards.
  if (NewGWorld(&shown->under, 0, &local, nullptr, nullptr, 0) != noErr || !shown->under) return;
  CGrafPtr screen = GetScreenPort();
  CopyIntoPort(GetPortBitMapForCopyBits(screen), shown->under, shown->place, local, srcCopy, nullptr);
  RgnHandle mask = NewRgn();
  CopyRgn(drag->imageMask, mask);
  const Rect from = drag->image->portRect;
  // Moves the mask from image coordinates to the screen place.
  OffsetRgn(mask, SInt16(shown->place.left - from.left), SInt16(shown->place.top - from.top));
  // The low four bits of the flags hold the translucency. Opaque copies the image, and any other
  // value blends it half and half with the screen.
  const bool opaque = (drag->imageFlags & 0xF) == kDragOpaqueTranslucency;
  CopyIntoPort(GetPortBitMapForCopyBits(drag->image), screen, from, shown->place, opaque ? srcCopy : blend, mask);
  DisposeRgn(mask);
}

void HideDragImage(ShownImage* shown) {
  if (!shown->under) return;
  Rect local = shown->under->portRect;
  // Puts back the pixels saved under the image and frees the saved copy.
  CopyIntoPort(GetPortBitMapForCopyBits(shown->under), GetScreenPort(), local, shown->place, srcCopy, nullptr);
  DisposeGWorld(shown->under);
  shown->under = nullptr;
}

void ShowDragOutline(DragOutline* o, Point at) {
  if (!o->region || o->shown) return;
  // Moves the region by the distance since it was last drawn. For example, from (10, 10) to (15,
  // 12) is an offset of (5, 2).
  OffsetRgn(o->region, SInt16(at.h - o->at.h), SInt16(at.v - o->at.v));
  o->at = at;
  XorScreenOutline(o->region);
  o->shown = true;
}

void HideDragOutline(DragOutline* o) {
  if (!o->region || !o->shown) return;
  XorScreenOutline(o->region);
  o->shown = false;
}

void EndDragOutline(DragOutline* o) {
  HideDragOutline(o);
  if (o->region) DisposeRgn(o->region);
  o->region = nullptr;
}

// What follows the pointer: the image when the drag has one (with the outline too when its
// flags ask for both), else the outline.
struct DragFeedback {
  DragOutline outline;
  ShownImage image;
};

void ShowDragFeedback(DragRef drag, DragFeedback* f, Point at) {
  if (drag->image) ShowDragImage(drag, &f->image, at);
  // The outline is drawn when there is no image, or when the flags ask for both.
  if (!drag->image || (drag->imageFlags & kDragRegionAndImage)) ShowDragOutline(&f->outline, at);
}

void HideDragFeedback(DragFeedback* f) {
  HideDragOutline(&f->outline);
  HideDragImage(&f->image);
}

// Each turn draws the feedback at the pinned point, waits for a move or the release, and hides the
// feedback before any handler runs.
OSErr FollowDrag(DragRef drag, DragFeedback* feedback) {
  WindowRef current = nullptr;
  // Promised files, or the drag's own, may go to another application of the desktop.
  const bool promises = HasPromises(drag);
  // The desktop takes part only for promised files, or for the drag's own files when remote
  // actions are allowed, and only if the XDND source could begin.
  const bool desktop = (promises || (HasFiles(drag) && drag->remoteActions != kDragActionNothing)) &&
                       BeginXdndSource(GetScreenHostWindow());
  // Only the drag's own files may be moved; promised files are always offered as a copy.
  const bool move = !promises && (drag->remoteActions & kDragActionMove);
  bool overApplication = false;
  for (;;) {
    ShowDragFeedback(drag, feedback, drag->pinned);
    Point where;
    UInt32 modifiers = 0;
    MouseTrackingResult result = kMouseTrackingMouseUp;
    TrackMouseLocationWithOptions(GetScreenPort(), 0, kEventDurationForever, &where, &modifiers, &result);
    HideDragFeedback(feedback);
    // A cancel leaves the current window and ends the XDND source without sending the drag to any
    // receiver.
    if (result == kMouseTrackingUserCancelled) {
      Leave(current, drag);
      if (desktop) EndXdndSource();
      return userCanceledErr;
    }
    drag->mouse = drag->pinned = where;
    drag->modifiers = SInt16(modifiers);
    MoveOver(drag, &current, WindowUnder(where));
    // Over one of the program's own windows, any desktop target is left.
    if (desktop && current) LeaveXdndTarget();
    // The release waits a little for the answer to its last position.
    constexpr double kReleaseAnswerSeconds = 1;
    // While moving, the desktop target is polled without waiting. At the release it gets up to a
    // second to answer.
    overApplication = desktop && !current && FollowXdndTarget(result == kMouseTrackingMouseUp ? kReleaseAnswerSeconds : 0, move);
    if (result == kMouseTrackingMouseUp) {
      drag->upModifiers = SInt16(modifiers);
      Leave(current, drag);
      // The drop goes to the receive handlers of the window under the pointer, to the desktop
      // application under it, or else to the sender's send procedure for its promises, with no
      // drop folder set.
      OSErr taken = current ? Receive(current, drag)
                            : overApplication ? (promises ? DropPromisesOnApplication(drag) : DropFilesOnApplication(drag))
                                              : KeepPromises(drag);
      if (desktop) EndXdndSource();
      return taken;
    }
  }
}

}  // namespace

OSErr SetDragAllowableActions(DragRef drag, DragActions actions, Boolean isLocal) {
  if (!IsLive(drag)) return badDragRefErr;
  // Local actions are not kept; only the actions allowed for desktop applications are.
  if (!isLocal) drag->remoteActions = actions;
  return noErr;
}

OSErr GetDragDropAction(DragRef drag, DragActions* action) {
  if (!IsLive(drag)) return badDragRefErr;
  if (!action) return paramErr;
  *action = drag->dropAction;
  return noErr;
}

OSErr TrackDrag(DragRef drag, const EventRecord* event, RgnHandle dragRegion) {
  if (!IsLive(drag)) return badDragRefErr;
  if (!event) return paramErr;
  // The drop action is reset here, so GetDragDropAction after this drag reflects only this drag.
  drag->dropAction = kDragActionNothing;
  drag->origMouse = drag->mouse = drag->pinned = event->where;
  drag->downModifiers = drag->modifiers = SInt16(event->modifiers);
  // The sender is the window under the press, or null when the press was not in a content area.
  drag->sender = WindowUnder(event->where);
  drag->attributes = kDragInsideSenderApplication;
  DragFeedback feedback;
  StartDragOutline(&feedback.outline, dragRegion, event->where);
  OSErr err = FollowDrag(drag, &feedback);
  // The feedback is hidden and the outline region freed whatever FollowDrag returned.
  HideDragFeedback(&feedback);
  EndDragOutline(&feedback.outline);
  return err;
}

namespace {

// One 'hfs ' item per file that can be named; the number of items made.
UInt16 AddFileItems(DragRef drag, const std::vector<std::string>& paths) {
  // Items are numbered 1 to n in path order, up to kMaxDragItems. fnfErr is accepted, so a path to
  // a file that does not exist yet still gives an item. When the file's info cannot be read, the
  // type, creator and flags are left unset.
  UInt16 count = 0;
  for (const std::string& path : paths) {
    if (count >= kMaxDragItems) break;
    HFSFlavor file;
    OSErr err = PathToSpec(path, &file.fileSpec);
    if (err != noErr && err != fnfErr) continue;
    FInfo info{};
    if (FSpGetFInfo(&file.fileSpec, &info) == noErr) {
      file.fileType = info.fdType;
      file.fileCreator = info.fdCreator;
      file.fdFlags = info.fdFlags;
    }
    ++count;
    AddDragItemFlavor(drag, count, kDragFlavorTypeHFS, &file, sizeof file, 0);
  }
  return count;
}

// Files of the desktop dragged over the program before their drop: one item that says
// "files" (their names come with the drop), told to the windows as it moves.
DragRef gHostHover = nullptr;
// The hover drag exists from the first hover until a leave or a drop. gHostHoverWindow is the
// window it was last reported over.
WindowRef gHostHoverWindow = nullptr;

void EndHostHover() {
  if (!gHostHover) return;
  Leave(gHostHoverWindow, gHostHover);
  DisposeDrag(gHostHover);
  gHostHover = nullptr;
  gHostHoverWindow = nullptr;
}

OSStatus HandleHostDrop(EventHandlerCallRef, EventRef event, void*) {
  Point where{};
  UInt32 modifiers = 0;
  GetEventParameter(event, kEventParamMouseLocation, typeQDPoint, nullptr, sizeof where, nullptr, &where);
  // The location is read for every kind. A hover moves the hover drag, and a leave ends it.
  if (GetEventKind(event) == kEventHostDragHover) return HoverHostFiles(where), noErr;
  if (GetEventKind(event) == kEventHostDragLeave) return EndHostHover(), noErr;
  GetEventParameter(event, kEventParamKeyModifiers, typeUInt32, nullptr, sizeof modifiers, nullptr, &modifiers);
  ReceiveHostFileDrop(where, GetHostDropPaths(event), modifiers);
  return noErr;  // a drop nobody takes is over all the same
}

}  // namespace

OSErr HoverHostFiles(Point globalWhere) {
  if (!gHostHover) {
    // The hover drag is made at the first hover, with one unnamed file flavour. Later hovers only
    // move it.
    OSErr err = NewDrag(&gHostHover);
    if (err != noErr) return err;
    HFSFlavor unnamed;
    AddDragItemFlavor(gHostHover, 1, kDragFlavorTypeHFS, &unnamed, sizeof unnamed, 0);
    gHostHover->origMouse = globalWhere;
  }
  gHostHover->mouse = gHostHover->pinned = globalWhere;
  MoveOver(gHostHover, &gHostHoverWindow, WindowUnder(globalWhere));
  return noErr;
}

OSErr ReceiveHostFileDrop(Point globalWhere, const std::vector<std::string>& paths, UInt32 modifiers) {
  // The hover drag leaves and is disposed of first, so the handlers see its leave before the real
  // drop's enter.
  EndHostHover();
  WindowRef window = WindowUnder(globalWhere);
  if (!window) return dragNotAcceptedErr;
  DragRef drag = nullptr;
  OSErr err = NewDrag(&drag);
  if (err != noErr) return err;
  // A drop with no nameable file is not sent to the handlers.
  if (AddFileItems(drag, paths) == 0) {
    DisposeDrag(drag);
    return dragNotAcceptedErr;
  }
  drag->origMouse = drag->mouse = drag->pinned = globalWhere;
  drag->downModifiers = drag->modifiers = drag->upModifiers = SInt16(modifiers);
  // The handlers get one enter, in-window and leave sequence, as a tracked drag would send, before
  // the receive. The drag is disposed of whatever the receive returns.
  Enter(window, drag);
  SendTracking(kDragTrackingInWindow, window, drag);
  Leave(window, drag);
  err = Receive(window, drag);
  DisposeDrag(drag);
  return err;
}

OSStatus InstallHostDropReceiver() {
  // The handler is installed only once. Later calls return noErr at once.
  static EventHandlerRef installed = nullptr;
  if (installed) return noErr;
  const EventTypeSpec types[] = {{kEventClassHostDrop, kEventHostDropFiles},
                                 {kEventClassHostDrop, kEventHostDragHover},
                                 {kEventClassHostDrop, kEventHostDragLeave}};
  return InstallApplicationEventHandler(HandleHostDrop, GetEventTypeCount(types), types, nullptr, &installed);
}
