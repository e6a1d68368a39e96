// The full path of a media file as text, for showing where a region's file lies: the file's
// folders from the volume's root in the program's colon-separated form, or as the system
// writes it (slash-separated). Main thread.
#pragma once

#include "platform/files/files.h"
#include "platform/memory/mac_types.h"

// The path of the file, cut to 255 characters; posix: slash-separated, else colon-separated
// (the root's folders first, no leading separator, a colon inside a name written as a
// slash). The file's own result code when it has no path.
OSErr GetFileSpecPath(const FSSpec* file, Str255 path, bool posix);
// The colon-separated path of the file an alias names (an empty text for no alias, result
// 0); the file itself in *file when asked for. The alias's result when it names no file.
OSErr GetAliasPath(Handle alias, Str255 path, FSSpec* file);
