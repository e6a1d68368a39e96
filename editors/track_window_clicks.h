// Clicks in the track window's content: a number field being edited is committed first; a
// click on a row's level meter edits the colour of the meter zone under it; the track list
// takes the rest (editors/tracklist), and what it leaves goes to the overview's tracker.
#pragma once

#include "platform/events/classic_events.h"
#include "toolkit/windows/app_windows.h"

// The track window's content click (local point, the window's port current).
int32_t ClickTrackWindow(AppWindow* w, Point local, EventRecord* event);
// Registers ClickTrackWindow as the track window's click handler.
void InstallTrackWindowClicks();
