// Files dropped on the host window from the desktop. SDL hands over the dropped files' names
// (SDL_DROPBEGIN, SDL_DROPFILE..., SDL_DROPCOMPLETE) but not where they were dropped; on the
// X window system the drag source tells the target window the pointer's place in each
// XdndPosition message, which this file reads from the window system's messages. Kept apart
// from the window code: the window-system headers define names the Toolbox types use too.
#pragma once

#include <string>
#include <vector>

union SDL_Event;

// Asks SDL for the drop events and the window system's messages.
void ListenForHostDrops();

// One drop being collected, from its first file to its completion.
struct HostDropCollector {
  std::vector<std::string> paths;
  bool havePoint = false;
  int x = 0, y = 0;  // the last position the source gave, in the window's pixels
  bool moved = false;  // a position came since the caller last looked (the drag hovers)
  bool left = false;   // the source said the drag left the window without a drop
};

// Takes the event into the collector: a position message notes the point (and sets moved), a
// leave message sets left, a dropped file
// adds its path (text drops are passed over). True when the event completes a drop that holds
// files: the collector then holds them and where they fell (the pointer's last place the host
// reported when no source gave one), and the caller empties it once it has handed them on.
bool CollectHostDrop(const SDL_Event& event, HostDropCollector* drop);
