// The song's file-references dialog (DLOG 552): the media files the current song refers to
// (the user's own files marked with a padlock, the selected row highlighted), the details of
// the selected one, pointing an audio file's reference at another file, and showing the file's
// folder on the desktop. Tools menu item 12.
#pragma once

#include "platform/files/files.h"

// Shows the folder that holds file through the desktop's opener; its result.
OSErr RevealInFinder(const FSSpec* file);
void RunFileReferencesDialog();
