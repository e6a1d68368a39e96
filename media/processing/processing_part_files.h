// Files that processing writes lie under a temporary name in their folder until they are
// whole: ".zarin-tmp-part-<process id>-<name>", hidden from the user (and from the program's
// own folder lists), its sidecar beside it. Only
// the finished file is renamed to its own name (the sidecar after it), so a run that is
// killed never leaves a half-written file under a name the user sees; the part it leaves is
// removed, once the process that wrote it has ended, by the next processing in that folder and
// when a document that refers to an audio file in that folder is opened.
#pragma once

#include <string>
#include <sys/types.h>

#include "platform/files/files.h"

// The part name of the file (same folder); bdNamErr when the name would be too long.
OSErr ProcessingPartSpec(const FSSpec* file, FSSpec* part);
// Whether a name on the disk (a sidecar's too) is a part name, and the process that wrote it.
bool IsProcessingPartName(const std::string& diskName, pid_t* writer);
// Renames the whole part to the file's own name.
OSErr PlaceProcessingPart(const FSSpec* file);
// Removes from the file's folder the parts (and their sidecars) of processes that have ended.
void RemoveProcessingLeftovers(const FSSpec* file);
// Installs the removal for the folders of an opened document's audio files (gDocumentHooks).
void InstallProcessingLeftoverHooks();
