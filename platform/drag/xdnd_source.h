// A drag of the program's leaving it for another application of the X desktop, through the
// desktop's drag-and-drop protocol (XDND): the program's own connection to the display and a
// window of its own as the drag's source; enter, position and leave messages to the window
// under the pointer that takes drops (never the program's host window), its status answers
// read as the pointer moves, and at the drop the files offered as "text/uri-list" through the
// XdndSelection selection until the target says it finished, within a bound. Main thread.
#pragma once

#include <string>
#include <vector>

// Opens the connection for a drag from the host window (an SDL window): false without one on
// an X display.
bool BeginXdndSource(void* hostWindow);
// One step of the pointer while no window of the program lies under it: follows the
// application window there, asking it to move the files (else to copy them), waiting up to
// answerSeconds for its answer. True while that window said it takes the drop.
bool FollowXdndTarget(double answerSeconds, bool move);
// The pointer went back over a window of the program: the target is left.
void LeaveXdndTarget();
// Drops the files (absolute paths) on the target that said it takes them; true once it said
// it finished and took them, within seconds. *moved: it took them with the move asked for,
// so the files are no longer the source's to keep.
bool DropOnXdndTarget(const std::vector<std::string>& paths, double seconds, bool* moved);
void EndXdndSource();
