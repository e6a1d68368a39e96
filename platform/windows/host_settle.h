// Settle requests on the X window system, kept apart from the window code: the window-system
// headers define names (Cursor, Window, Region) that the Toolbox types use too. A client (a
// test driving the program) sends the host window a ClientMessage of type _ZARIN_SETTLE with
// a serial in its first word (and the request's flags, host_input.h, in its second), after
// the input it sent; the program sets the window's
// _ZARIN_SETTLED property (CARDINAL, 32 bits) to that serial once it has handled that input
// and waits for more (host_input.h). Another window system has no requests.
#pragma once

#include <cstdint>

union SDL_Event;

// Asks SDL for the window system's messages (SDL_SYSWMEVENT), where the requests arrive.
void ListenForHostSettleRequests();
// The serial and flags of the settle request an SDL event carries; false when it carries none.
bool HostSettleRequestOf(const SDL_Event& event, uint32_t* serial, uint32_t* flags);
// Sets the property on the host window (an SDL_Window*) and sends it on its way.
void AnswerHostSettleRequest(void* sdlWindow, uint32_t serial);
