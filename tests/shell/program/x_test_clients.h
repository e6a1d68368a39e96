// What the tests' own X clients share (the XDND drag source and drop target, the clipboard
// holder): the atoms of the desktop's drag-and-drop, a client message, and the reply to a
// request for a selection's contents.
#pragma once

#include <X11/Xlib.h>

#include <string>

namespace program_test {

struct XdndAtoms {
  Atom aware, enter, position, status, leave, drop, finished, selection, copy, move, uriList;
  explicit XdndAtoms(Display* d);
};

// A 32-bit client message of the type to the window, its five words l.
void SendClientMessage(Display* d, Window to, Atom type, const long (&l)[5]);
// Answers a request for a selection with count items of format bits (8 or 32) of that type set
// on the requestor's property; type None refuses it.
void ReplyToSelectionRequest(Display* d, const XSelectionRequestEvent& r, Atom type, int format, const void* data,
                             int count);
// The bytes of an 8-bit property of the window (deleted once read); "" when there are none.
std::string TakeTextProperty(Display* d, Window w, Atom property);

}  // namespace program_test
