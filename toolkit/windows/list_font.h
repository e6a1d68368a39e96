// The list windows' text font: one font and size, chosen by name (a song document names it),
// that the track, song list, event and marker lists and the editor draw their rows with.
// Changing it sets the row heights that follow from it and lays the windows out again.
#pragma once

#include <cstdint>

#include "platform/memory/mac_types.h"

constexpr int16_t kListFontDefaultSize = 9;
constexpr int16_t kListFontMaxSize = 16;
constexpr int32_t kMaxListFontName = 63;

// The chosen font's name (at most 63 characters; empty until one is chosen).
extern unsigned char gListFontName[kMaxListFontName + 1];

// The size a request gives: 1..16 as asked, 0 or less the default 9, above 16 at most 16.
int16_t ListFontSize(int16_t size);
// The default text font becomes fontId (font 0: font 1 at 9 points) at ListFontSize(size);
// the track rows are raised to at least the list line height; the list windows' ports (event
// list, conductor list, track window, editor, song list, markers) take the font, the info
// panel's at most 11 points. With relayout the song list and the track window are sized to
// the rows they showed, the window layout is taken again, the editor's panes are laid out
// again and every window is drawn again.
void SetListFont(int16_t fontId, int16_t size, bool relayout);
// Keeps the name (cut to 63 characters) and sets the font of that family (font 1 when the
// name is empty or no family has it).
void SetListFontByName(ConstStr255Param name, int16_t size, bool relayout);
