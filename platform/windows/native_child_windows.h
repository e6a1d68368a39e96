// Windows of the window system inside the host window, for plug-ins that draw their own
// editors there (a VST 2 editor given its parent window, an LV2 X11 interface): a child
// window of the host window, placed over a program window's content. Main thread only.
//
// A child is made hidden; PlaceNativeChildWindow moves and sizes it to a rectangle of the
// screen (global coordinates, turned into the host window's pixels when the host window shows
// the screen scaled) and shows or hides it. Children stay above everything the program draws
// in the host window. Without a host window on X11 (headless, another window system) nothing
// is made: CreateNativeChildWindow answers 0 and the program shows its own view instead.
#pragma once

#include <cstdint>

// The window system's id of a child window (an X11 Window), 0 for none.
using NativeChildWindow = uintptr_t;

// A rectangle of the screen (global coordinates) and the screen's whole size, which the host
// window shows stretched to its own size. Plain numbers: this file is compiled beside the
// window system's headers, whose names clash with the Mac ones.
// host is the host window (GetScreenHostWindow's SDL window).
struct NativePlace {
  void* host = nullptr;
  int top = 0, left = 0, bottom = 0, right = 0;
  int screenWidth = 0, screenHeight = 0;
};

// True when children can be made (an X11 host window shows the screen).
bool CanMakeNativeChildWindows(void* host);
// A hidden child window over the global rectangle; 0 when none can be made.
NativeChildWindow CreateNativeChildWindow(const NativePlace& place);
// Moves and sizes the child to the global rectangle and shows or hides it.
void PlaceNativeChildWindow(NativeChildWindow child, const NativePlace& place, bool shown);
// The size the child's first sub-window (what a plug-in put into it) asks for: false when it
// has none.
bool GetNativeChildContentSize(void* host, NativeChildWindow child, int16_t* width, int16_t* height);
void DisposeNativeChildWindow(void* host, NativeChildWindow child);
// While child windows exist, gives the host window the keyboard focus again when a child (a
// plug-in's editor) took it; nothing otherwise.
void TakeBackKeyboardFocus(void* host);
// A button's point (x, y in the host window's pixels) that lies over a child window cannot be
// where the button went down: the press would have gone to the child. The window system then
// gave the host window the pointer's place from before it went over the child, whose moves
// the host window does not see; this puts the pointer's true place in x and y and answers
// true. False, leaving x and y, when the point lies over no child.
bool CorrectPointOverChild(void* host, int* x, int* y);
// The host window's own id (its X11 Window), 0 without one.
NativeChildWindow GetHostNativeWindow(void* host);

// Keys typed into a plug-in's editor. The program takes its own copy of the keys that reach
// the windows a plug-in put into a child: on each of them where the plug-in itself takes key
// presses (or releases) the program asks for them as well, so both hear the key: the plug-in's
// own fields still get their typing, and the program's key commands work while its editor has
// the keyboard. Windows where the plug-in takes no keys are left alone, so that the keys still
// travel up to the plug-in's window that takes them. sdlEvent is one of the host window's
// (host's) events: the window system's own events of the children (a window made or shown inside one)
// extend the watch to the new windows; a key of one of them answers true with the key's USB
// usage, whether it went down, and the modifiers held as the host window's key modifiers.
struct NativeChildKey {
  uint32_t usage = 0;
  bool down = false;
  uint32_t keymod = 0;
};
bool NativeChildKeyOf(void* host, const void* sdlEvent, NativeChildKey* key);
