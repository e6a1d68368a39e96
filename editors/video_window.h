// The video window (kind 12): the song's movie, the frame at the movie's time drawn to fill the
// window on black. It follows the song: while the song plays the movie runs with it and the
// window shows each new frame; while it does not, a located position moves the movie there
// (LocateAndShowInWindows). It
// opens by itself when a movie with pictures is attached to the song, and View > Video Window
// shows or hides it.
#pragma once

#include <cstdint>

// Shows the window (made the first time) or hides it when it shows.
void ToggleVideoWindow();
bool IsVideoWindowShown();
// The window's update.
void DrawVideoWindow();
// The idle pass: a new movie opens the window, and a frame that changed is drawn.
void VideoWindowIdle();
// A position located while the song does not play: the movie moves there and its frame shows.
void FollowLocateInVideoWindow(uint32_t tick);
