// Paste of a movie another program put on the desktop's clipboard (a file manager's copy of a
// movie file: its path or "file://" address as text). Main thread.
#pragma once

// When the clipboard does not hold the program's own copy and its text names a movie file,
// the movie becomes the song's movie with its sound at the paste point, and the selection
// moves to where the movie ends: true then (its failures reported). False when the clipboard
// names no movie: the program's own clipboard is pasted as usual.
bool PasteMovieFromScrap();
// Whether Paste would paste a movie from the clipboard (Paste is offered then).
bool ScrapHoldsMovie();
