// The format menu (193): the notepad's justification and the font panel, which chooses the
// list windows' font.
#pragma once

#include <cstdint>

#include "toolkit/windows/notepad_window.h"

constexpr int16_t kJustificationMenuId = 193;
constexpr int16_t kShowFontsItem = 5;

// Items 1, 2, 3: left, centre, right (gNotepadJustification), when the notepad is the front
// window; the notepad is redrawn. Other items and other front windows change nothing.
void HandleJustificationMenu(int16_t item);
// The format menu: the justification items, and Show Fonts, which shows or hides the font
// panel (brought in step with the front window when it is shown).
void HandleFormatMenu(int16_t item);

// The font of the front window of the kind (0: the front program window's kind), as the font
// panel shows it: the jukebox's list font (its own, or the list font it follows); false for
// the other windows, which draw in the list font.
bool GetFrontWindowFontInfo(int16_t kind, int16_t* font, int16_t* size, int16_t* face);
// The font panel marks the front window's font, or the list font; the format menu is enabled
// for the notepad (10) and dialog windows (21), or when the front window has a font of its own.
// Nothing for kind 0 or the notepad, whose text keeps the panel itself.
void SyncFontPanel(int16_t kind);
// A choice in the font panel: the song is marked modified; with the notepad in front its
// selected text takes the family and size, elsewhere the family becomes the list font at the
// size chosen (at most 16 points) and the panel follows.
OSStatus HandleFontSelection(EventRef event);
