// The video window (kind 12): the song's movie, the frame at the movie's time drawn to fill the
// window on black. It follows the song: while the song plays the movie runs with it and the
// window shows each new frame; while it does not, a located position moves the movie there
// (LocateAndShowInWindows), and a position located while a stop was on its way (a wind while
// playing) does so once the song has stopped. It
// opens by itself when a movie with pictures is attached to the song, and View > Video Window
// shows or hides it.
#pragma once

#include <cstdint>

// Shows the window (made the first time) or hides it when it shows.
void ToggleVideoWindow();
bool IsVideoWindowShown();
// The window's update.
void DrawVideoWindow();
// The idle pass: a new movie opens the window, a locate kept for the stop is followed once the
// song stopped, and a frame that changed is drawn.
void VideoWindowIdle();
// A position located while the song does not play: the movie moves there and its frame shows.
// While the song plays towards a stop asked for, the movie goes there after the stop.
void FollowLocateInVideoWindow(uint32_t tick);
