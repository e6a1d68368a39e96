// The title of the song's main window (the track window): "Song n: name", or "Sequence n:
// name" while a child sequence is current; a song without a name shows its document's name
// (the untitled name while the document has none). The program's host window is titled by
// the document: "name - Zarin".
#pragma once

#include "platform/memory/mac_types.h"

// The title the track window takes for the current song (empty without a song).
void GetSongWindowTitle(Str255 title);
// Sets it on the track window (nothing without the window).
void SetSongWindowTitle();
// Gives both titles the document's name when it changed (open, new, save as); from the idle
// pass, so that every way a document gets or loses its name is followed.
void FollowDocumentName();
