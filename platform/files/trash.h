// The desktop's trash, laid out as the freedesktop trash: an item moved there goes into the
// trash's "files" folder under a name free there, and a "<name>.trashinfo" beside it in "info"
// says where it came from and when it was deleted, so that the desktop can put it back. The
// home trash is $XDG_DATA_HOME/Trash (default ~/.local/share/Trash); an item on another file
// system goes to the top folder's ".Trash-<uid>" of that file system.
#pragma once

#include <string>

#include "platform/files/file_types.h"

// Moves the item to the trash; target (optional) names it there. fnfErr for a missing item,
// badMovErr for the root or an item already in the trash, the host's error otherwise;
// nothing is left behind on a failure.
OSStatus FSMoveObjectToTrashSync(const FSRef* source, FSRef* target, UInt32 options);
// The trash folder that takes the item at path (its "files" and "info" live below it).
std::string TrashFolderForPath(const std::string& path);
