// The notepad's justification menu (193).
#pragma once

#include <cstdint>

#include "toolkit/windows/notepad_window.h"

constexpr int16_t kJustificationMenuId = 193;

// Items 1, 2, 3: left, centre, right (gNotepadJustification), when the notepad is the front
// window; the notepad is redrawn. Other items and other front windows change nothing.
void HandleJustificationMenu(int16_t item);
