// The desktop's clipboard beyond text, on an X display: which program holds it, the kinds of
// data it offers, reading one kind (in pieces too, as large data comes), and offering data of
// our own, served from a thread of its own until another program (or the host window's own
// text) takes the clipboard. Connections of their own to the display; nothing here without
// one. Main thread, but for the serving thread it starts itself.
#pragma once

#include <string>

// The window holding the desktop's clipboard; 0 for none, or without an X display.
unsigned long HostClipboardOwner();
// Whether the holder is our own: our offer, or the host window (an SDL_Window*) holding our
// text.
bool HostClipboardIsOurs(unsigned long owner, void* hostWindow);
// The first kind the holder offers whose name begins with prefix (a MIME type's "video/"),
// asked within seconds; false when none is offered or no answer came.
bool HostClipboardOffers(const std::string& prefix, std::string* kind, double seconds);
// The data of that kind, within seconds for each piece; false when it did not come whole or
// would pass 1 GiB.
bool ReadHostClipboard(const std::string& kind, std::string* data, double seconds);
// Takes the desktop's clipboard and serves the data as that kind (and the list of kinds);
// false without an X display or when the clipboard was not taken.
bool OfferHostClipboard(const std::string& kind, std::string data);
// Stops serving (the clipboard stays with whoever holds it).
void EndHostClipboardOffer();
