// The Drag Manager on the screen's own drag: a drag holds items, each with flavours of data
// and bounds; TrackDrag follows the mouse over the program's windows, telling their tracking
// handlers as the pointer enters, moves in and leaves them, and hands the drop to the receive
// handler of the window under the release. Outside the program's windows only another
// application of the desktop takes a drag of files (TrackDrag); elsewhere a release is not
// accepted (dragNotAcceptedErr). Files the desktop drops on the host
// window come in as a drag of 'hfs ' items, delivered the same way at the drop's point
// (ReceiveHostFileDrop). Main thread only.
#pragma once

#include <string>
#include <vector>

#include "platform/files/files.h"

#include "platform/events/classic_events.h"
#include "platform/files/file_types.h"
#include "platform/quickdraw/quickdraw_types.h"
#include "platform/windows/windows.h"

struct OpaqueDragRef;
using DragRef = OpaqueDragRef*;
using DragItemRef = UInt32;
using FlavorType = OSType;
using FlavorFlags = UInt32;
using DragAttributes = UInt32;
using DragTrackingMessage = SInt16;
using DragActions = UInt32;

enum : DragTrackingMessage {
  kDragTrackingEnterHandler = 1,
  kDragTrackingEnterWindow = 2,
  kDragTrackingInWindow = 3,
  kDragTrackingLeaveWindow = 4,
  kDragTrackingLeaveHandler = 5,
};
enum : DragAttributes {
  kDragHasLeftSenderWindow = 1u << 0,
  kDragInsideSenderApplication = 1u << 1,
  kDragInsideSenderWindow = 1u << 2,
};
enum : OSErr {
  badDragRefErr = -1850,
  badDragItemErr = -1851,
  badDragFlavorErr = -1852,
  duplicateFlavorErr = -1853,
  cantGetFlavorErr = -1854,
  duplicateHandlerErr = -1855,
  handlerNotFoundErr = -1856,
  dragNotAcceptedErr = -1857,
};
enum : DragActions {
  kDragActionNothing = 0,
  kDragActionCopy = 1u << 0,
  kDragActionMove = 1u << 4,
};
// A file: the flavour's data is an HFSFlavor (in memory only, never stored).
constexpr FlavorType kDragFlavorTypeHFS = 0x68667320;         // 'hfs '
constexpr FlavorType kDragFlavorTypePromiseHFS = 0x70686673;  // 'phfs'
struct HFSFlavor {
  OSType fileType = 0;
  OSType fileCreator = 0;
  UInt16 fdFlags = 0;
  FSSpec fileSpec;
};
// Bounds on what one drag holds.
constexpr UInt16 kMaxDragItems = 256;
constexpr UInt16 kMaxDragFlavors = 32;
constexpr Size kMaxFlavorBytes = 1 << 20;

using DragTrackingHandlerUPP = OSErr (*)(DragTrackingMessage message, WindowRef window, void* refCon, DragRef drag);
using DragReceiveHandlerUPP = OSErr (*)(WindowRef window, void* refCon, DragRef drag);

OSErr NewDrag(DragRef* drag);
OSErr DisposeDrag(DragRef drag);
// The item is made by its first flavour. data may be null for an empty flavour.
OSErr AddDragItemFlavor(DragRef drag, DragItemRef item, FlavorType type, const void* data, Size size, FlavorFlags flags);
OSErr SetDragItemBounds(DragRef drag, DragItemRef item, const Rect* bounds);
OSErr GetDragItemBounds(DragRef drag, DragItemRef item, Rect* bounds);
OSErr CountDragItems(DragRef drag, UInt16* count);
// index from 1.
OSErr GetDragItemReferenceNumber(DragRef drag, UInt16 index, DragItemRef* item);
OSErr CountDragItemFlavors(DragRef drag, DragItemRef item, UInt16* count);
OSErr GetFlavorType(DragRef drag, DragItemRef item, UInt16 index, FlavorType* type);
OSErr GetFlavorDataSize(DragRef drag, DragItemRef item, FlavorType type, Size* size);
// Up to *size bytes from offset; *size becomes the number copied.
OSErr GetFlavorData(DragRef drag, DragItemRef item, FlavorType type, void* data, Size* size, UInt32 offset);
// Global points: where the mouse is, and where the drag shows it (a tracking handler may move
// the latter with SetDragMouse).
OSErr GetDragMouse(DragRef drag, Point* mouse, Point* globalPinnedMouse);
OSErr SetDragMouse(DragRef drag, Point globalPinnedMouse);
OSErr GetDragOrigMouse(DragRef drag, Point* mouse, Point* globalPinnedMouse);
OSErr GetDragModifiers(DragRef drag, SInt16* modifiers, SInt16* mouseDownModifiers, SInt16* mouseUpModifiers);
OSErr GetDragAttributes(DragRef drag, DragAttributes* flags);
// The drop highlight of the window the drag is in: a two-pixel frame inside the region
// (window coordinates), drawn at once; hiding it (or disposing of the drag) has the window
// draw the region again.
OSErr ShowDragHilite(DragRef drag, RgnHandle hiliteFrame, Boolean inside);
OSErr HideDragHilite(DragRef drag);
Boolean IsDragHiliteShown(DragRef drag);

// The picture that follows the pointer instead of a bare outline: the pixels of imagePixMap
// (copied now; the caller may dispose of its own), shown where the region imageRgn (the pixel
// map's coordinates, null: the whole map) falls, offset from the pointer by imageOffsetPt.
// With a translucency flag it is blended half into what lies under it, else drawn opaque.
// Like the outline it is taken away while the windows' handlers run and at the drop. A null
// pixel map removes the image.
using DragImageFlags = UInt32;
enum : DragImageFlags {
  kDragRegionAndImage = 1u << 4,
  kDragStandardTranslucency = 0,
  kDragDarkTranslucency = 1,
  kDragDarkerTranslucency = 2,
  kDragOpaqueTranslucency = 3,
};
OSErr SetDragImage(DragRef drag, PixMapHandle imagePixMap, RgnHandle imageRgn, Point imageOffsetPt, DragImageFlags flags);

// A promised flavour's data is asked of the drag's sender when the drop lands where no window
// of the program is: the sender writes what it promised (where the drop names no folder, it
// asks the user for one) and sets the flavour's data (SetDragItemFlavorData).
using DragSendDataUPP = OSErr (*)(FlavorType type, void* refCon, DragItemRef item, DragRef drag);
OSErr SetDragSendProc(DragRef drag, DragSendDataUPP proc, void* refCon);
// Replaces the data of a flavour the item holds (a promise kept).
OSErr SetDragItemFlavorData(DragRef drag, DragItemRef item, FlavorType type, const void* data, Size size, UInt32 offset);
// Where promised files go while a drop on another application runs (a folder of their own,
// which the application copies them from); false otherwise: the sender asks the user. A kept
// promise of a file sets its flavour to the written file's FSSpec.
bool GetDropFolder(DragRef drag, FSSpec* folder);

// window null: every window. One handler may serve several windows; the same pair twice is
// duplicateHandlerErr. The tracking handlers of a window and those of every window are all
// told, each message in the order they were installed: enter-handler and enter-window when
// the pointer comes into the window, in-window at each step, leave-window and leave-handler
// when it goes. The drop goes to the first receive handler installed for the window itself,
// else to the first of those for every window, and its answer is the drag's.
OSErr InstallTrackingHandler(DragTrackingHandlerUPP handler, WindowRef window, void* refCon);
OSErr InstallReceiveHandler(DragReceiveHandlerUPP handler, WindowRef window, void* refCon);
OSErr RemoveTrackingHandler(DragTrackingHandlerUPP handler, WindowRef window);
OSErr RemoveReceiveHandler(DragReceiveHandlerUPP handler, WindowRef window);

// What an application of the desktop may do with the drag's files (the program's own windows
// are told nothing of it): copy at first; with move allowed, the drop asks for a move.
OSErr SetDragAllowableActions(DragRef drag, DragActions actions, Boolean isLocal);
// What the drop did with the files: kDragActionMove once an application of the desktop took
// them with the move asked for (they are no longer the drag's to keep), kDragActionCopy when
// it took them otherwise, kDragActionNothing for a drop on the program's windows or none.
OSErr GetDragDropAction(DragRef drag, DragActions* action);

// Follows the mouse from the event's point until the button is released: the receive
// handler's answer, dragNotAcceptedErr where no window takes the drop, userCanceledErr on
// Escape. The region (global) is the drag's outline: a grey outline of it follows the point
// the drag shows on the screen (taken away while the windows' handlers run). Released where no window of the program
// is (the screen's bare desktop), a drag that promises files ('phfs' items whose promise names
// the flavour to ask for) and has a send procedure is taken there: each promise is asked of the
// sender, in item order, and the first error is the answer. Released over a window of another
// application that takes drops of the desktop (XDND), the promised files are written into a
// folder of their own (GetDropFolder) and offered to it, or, for a drag of files ('hfs ' items)
// that promises none, the files themselves: taken, noErr; refused, or no answer within 10 s,
// dragNotAcceptedErr.
OSErr TrackDrag(DragRef drag, const EventRecord* event, RgnHandle dragRegion);

// Files dropped on the host window at a global point: a drag of one 'hfs ' item per file
// that can be named (a path that names no place in a folder is left out; a missing file is
// kept, opening it says so), up to kMaxDragItems, told to the tracking handlers of the window
// under the point as a drag that enters it, rests there and leaves, then received there.
// The receive handler's answer; dragNotAcceptedErr where no window is, or no file is left.
OSErr ReceiveHostFileDrop(Point globalWhere, const std::vector<std::string>& paths, UInt32 modifiers);
// Files of the desktop dragged over the host window, not yet dropped, at a global point: a drag
// of one unnamed 'hfs ' item moves over the program's windows (their tracking handlers are
// told as for TrackDrag), until the drop or until the desktop says the drag left.
OSErr HoverHostFiles(Point globalWhere);
// The drops and hovers the host queues (kEventClassHostDrop) reach ReceiveHostFileDrop and
// HoverHostFiles through a handler on the application's event target.
OSStatus InstallHostDropReceiver();
