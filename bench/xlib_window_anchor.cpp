// The start-up bench's anchor: the cheapest program doing what zarin visibly does before it is
// usable. It maps a window of zarin's size on the display (1240 x 800 on the bench's
// 1280 x 1024 server: its default shrunk to leave room for a frame), fills it once the server
// says it is shown, then writes the file named by its argument (as zarin writes its state dump
// once its event loop is about to run) and waits for events until it is ended.
#include <X11/Xlib.h>

#include <cstdio>

int main(int argc, char** argv) {
  Display* display = argc >= 2 ? XOpenDisplay(nullptr) : nullptr;
  if (display == nullptr) return 1;
  const int screen = DefaultScreen(display);
  Window window = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, 1240, 800, 0,
                                      BlackPixel(display, screen), WhitePixel(display, screen));
  XSelectInput(display, window, ExposureMask | StructureNotifyMask | KeyPressMask | ButtonPressMask);
  XMapWindow(display, window);
  GC gc = XCreateGC(display, window, 0, nullptr);
  XSetForeground(display, gc, 0x5A6E82);
  for (XEvent event;;) {
    XNextEvent(display, &event);
    if (event.type == Expose) break;
  }
  XFillRectangle(display, window, gc, 0, 0, 1240, 800);
  XSync(display, False);
  if (FILE* ready = std::fopen(argv[1], "w")) {
    std::fputs("ready\n", ready);
    std::fclose(ready);
  }
  for (XEvent event;;) XNextEvent(display, &event);
}
