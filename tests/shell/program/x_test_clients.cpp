/*
 * Xlib helpers shared by the tests' X clients. They intern the XDND atoms for a display, send a
 * 32-bit client message, answer a selection request by setting the requestor's property and
 * sending SelectionNotify, and take an 8-bit property. Each sender flushes, so its event leaves at
 * once.
 */
#include "tests/shell/program/x_test_clients.h"

namespace program_test {

// The atoms are interned with only_if_exists False, so each name gets an atom even when no client
// has created it yet.
XdndAtoms::XdndAtoms(Display* d)
    : aware(XInternAtom(d, "XdndAware", False)),
      enter(XInternAtom(d, "XdndEnter", False)),
      position(XInternAtom(d, "XdndPosition", False)),
      status(XInternAtom(d, "XdndStatus", False)),
      leave(XInternAtom(d, "XdndLeave", False)),
      drop(XInternAtom(d, "XdndDrop", False)),
      finished(XInternAtom(d, "XdndFinished", False)),
      selection(XInternAtom(d, "XdndSelection", False)),
      copy(XInternAtom(d, "XdndActionCopy", False)),
      move(XInternAtom(d, "XdndActionMove", False)),
      uriList(XInternAtom(d, "text/uri-list", False)) {}

void SendClientMessage(Display* d, Window to, Atom type, const long (&l)[5]) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.display = d;
  e.xclient.window = to;
  e.xclient.message_type = type;
  e.xclient.format = 32;
  for (int i = 0; i < 5; ++i) e.xclient.data.l[i] = l[i];
  // Sent with an empty event mask, so X delivers it to the client that created the window.
  XSendEvent(d, to, False, NoEventMask, &e);
  XFlush(d);
}

void ReplyToSelectionRequest(Display* d, const XSelectionRequestEvent& r, Atom type, int format, const void* data,
                             int count) {
  XEvent reply{};
  reply.xselection.type = SelectionNotify;
  reply.xselection.display = d;
  reply.xselection.requestor = r.requestor;
  reply.xselection.selection = r.selection;
  reply.xselection.target = r.target;
  reply.xselection.time = r.time;
  // A reply whose property is None tells the requestor the conversion was refused. The property is
  // set only after data has been written.
  reply.xselection.property = None;
  // A requestor that gives no property gets the data on the target atom instead.
  const Atom property = r.property != None ? r.property : r.target;
  if (type != None) {
    XChangeProperty(d, r.requestor, property, type, format, PropModeReplace, static_cast<const unsigned char*>(data),
                    count);
    reply.xselection.property = property;
  }
  XSendEvent(d, r.requestor, False, NoEventMask, &reply);
  XFlush(d);
}

std::string TakeTextProperty(Display* d, Window w, Atom property) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::string text;
  // Reads up to 1<<20 32-bit units and deletes the property once it is read. Data of any format
  // other than 8 is freed and gives "".
  if (XGetWindowProperty(d, w, property, 0, 1 << 20, True, AnyPropertyType, &type, &format, &count, &after, &data) ==
          Success &&
      data) {
    if (format == 8) text.assign(reinterpret_cast<char*>(data), count);
    XFree(data);
  }
  return text;
}

}  // namespace program_test
