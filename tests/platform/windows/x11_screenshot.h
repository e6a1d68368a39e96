// A screenshot of the whole X display ($DISPLAY), kept apart from the toolbox headers (the X
// headers name types such as Cursor and Window too).
#pragma once

#include <cstdint>
#include <vector>

// Pixels 0xRRGGBB row by row; false without a display.
bool GrabX11Root(int* width, int* height, std::vector<uint32_t>* pixels);

// Moves the SDL window to (x, y) from a second connection and waits until the server has
// done it; with readAhead, then makes the window's own connection wait for a reply, which
// reads the move's notice ahead into its queue. False without a display or an X11 window.
bool MoveX11WindowFromOutside(void* sdlWindow, int x, int y, bool readAhead);
