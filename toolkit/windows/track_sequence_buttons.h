// The track window's two child-sequence buttons ('CNTL' 184 and 185): bevel buttons whose
// menus list the current track's child sequences, as the main editor's tool bar button does.
// The appearance style makes them; 184 sits in the header strip right of the song field, 185
// in the strip left of the horizontal scroll bar, under the track list. Both are shown while
// the current track has child sequences.
#pragma once

#include <cstdint>

#include "platform/controls/controls.h"

constexpr int16_t kTrackSequenceButtonIds[2] = {184, 185};

// Null until the style made them, and again once the track window is gone.
extern ControlRef gTrackChildSequenceButtons[2];

// The header strip the upper button shares with the song field.
constexpr int16_t kTrackSequenceButtonTop = 3;
constexpr int16_t kTrackSequenceButtonHeight = 15;

// Makes the two buttons (hidden) in the track window when they are missing, and sizes both:
// the CNTL's width, the song field's height.
void CreateTrackSequenceButtons();
// The buttons placed: the header one at headerLeft, the lower one in the window's bottom strip
// (cut to the track list's width listWidth); shown when shown is set, hidden otherwise.
void PlaceTrackSequenceButtons(int16_t headerLeft, int16_t listWidth, bool shown);
