// Movies between the program's clipboard and the desktop's: Paste of a movie another program
// put on the desktop's clipboard (the movie itself, or a file manager's copy of a movie file:
// its path or "file://" address as text), scaled to the time selection when there is one; and
// the song movie's part that a Copy or Cut takes along, handed to the desktop as a movie when
// the program goes to the background. Main thread.
#pragma once

// When the clipboard does not hold the program's own copy and holds a movie, or its text names
// a movie file, the movie becomes the song's movie with its sound at the paste point (scaled
// to the time selection's length when the selection is not empty), and the selection moves to
// where the movie ends: true then (its failures reported). False when the clipboard holds no
// movie: the program's own clipboard is pasted as usual.
bool PasteMovieFromScrap();
// Whether Paste would paste a movie from the clipboard (Paste is offered then).
bool ScrapHoldsMovie();
// After a copy into a new clipboard: the song movie's part of the time selection goes along
// with it (none when the song has no movie or the selection holds none of it).
void KeepClipboardMovie();
// The program goes to the background: when the clipboard is the program's own and a copy took
// a movie part along, the part becomes the desktop's clipboard, once for each copy.
void ExportClipboardToScrap();
