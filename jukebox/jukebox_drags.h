// Dragging into, out of and within the jukebox's list (the window's own drag handlers, which
// come before the program's general ones). Main thread.
#pragma once

#include <cstdint>

#include "platform/drag/drag_manager.h"
#include "platform/events/classic_events.h"
#include "platform/quickdraw/quickdraw_types.h"

// The drop row under the mouse (global), its marker drawn; mode -2 erases the marker.
void SetJukeboxDropRow(Point globalMouse, int32_t mode);
// Takes a drop: files and folders from outside go in at the drop row, one after another; the
// list's own marked rows (internal) move there. -1857 while a drop is handled or without a
// drop row; else the last add's result.
OSErr ReceiveJukeboxDrop(DragRef drag, bool internal);
// While a drag is held just above or below the list (3 to 18 pixels), the list scrolls one row
// that way each time the drag reports.
void ScrollJukeboxStep();
// The item's 'hfs ' flavour for the entry's file (its type, creator and Finder flags read from
// the file, and its file record; 80 bytes). paramErr for an entry outside the list.
OSErr AddJukeboxDragFlavors(DragRef drag, DragItemRef item, int32_t entry, FlavorFlags flags);
// Drags the marked rows (each an 'hfs ' item of its file); true when the drag was completed.
// Another application of the desktop that takes them with a move (a file manager's trash, a
// folder) takes them out of the list: the files it left in place go to the desktop's trash.
bool DragMarkedJukeboxFiles(const EventRecord* event);
// Moves every marked file to the desktop's trash (at most count of them, in row order); a file
// that cannot be moved is unmarked, so that removing the marked rows keeps it listed. 0 or
// the first error.
OSErr TrashMarkedJukeboxFiles(int32_t count);
void InstallJukeboxDragHandlers(WindowRef window);
