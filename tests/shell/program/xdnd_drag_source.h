// A drag source of the test's own on the X display, as a file manager is one: it drops files
// on the window under a point of the screen through the drag-and-drop protocol of the X
// desktop (XDND): enter, position and drop messages to the window that says it takes drops,
// the file list offered as "text/uri-list" through the XdndSelection selection, and the
// target's finished message awaited.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace program_test {

// Drops the files (absolute paths) at the point of the X screen of display `display`. True
// once the target said it took the drop; false (with the reason) when no window there takes
// drops, the target refused, or it did not answer within the time. whileOver, when given,
// runs once the target has said it would take the files, before they are dropped (the drag
// hovers there meanwhile).
bool DropFilesWithXdnd(const std::string& display, int screenX, int screenY, const std::vector<std::string>& paths,
                       double seconds, std::string* why, const std::function<void()>& whileOver = {});

}  // namespace program_test
