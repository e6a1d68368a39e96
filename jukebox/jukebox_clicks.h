// Clicks and keys in the jukebox window: the list's clicks (marks, double click to play,
// column dividers, the contextual menu, editing a tag in place with the option key), the
// type-ahead search and the keys of the window, locating in the playing entry. Main thread.
#pragma once

#include <cstdint>

#include "platform/events/classic_events.h"

// A click in the list (item 8); event null does nothing.
void ClickJukeboxList(const EventRecord* event);
// A click of the window (local point) that no item took: in the list it goes to item 8;
// elsewhere it takes the keys from the search field and, while the jukebox is in front,
// clears the marks. In the search field, or without an event (Tab, the clear button), the
// search field takes the keys with its text selected.
void ClickJukeboxFocus(const EventRecord* event, Point where);
// Marks the first entry (list order) whose title (artist or album when the list is sorted by
// them) begins with the typed text, and makes its row current unless the jukebox plays.
void SelectTypeAheadEntry();
// The typed text (upper-cased) and the tick of the last key.
extern unsigned char gJukeboxTypeAhead[64];
extern uint32_t gJukeboxTypeAheadTicks;
// Sets the resume position of the current entry to percent of its length; play: plays there.
void LocateJukeboxPercent(int32_t percent, bool play);
// Edits a cell's text (title 1, artist 2, album 4, year 7) of a row in place and writes the
// tags into the file; the next or previous editable cell follows a Tab or Shift-Tab.
void EditJukeboxCell(int32_t row, int32_t column);
// The field the tag editor writes, as the tags hold it: the format decides whether the file
// takes ID3 tags (MPEG audio), a movie title, or nothing.
enum JukeboxTagWrite : int16_t { kJukeboxWriteNone = 0, kJukeboxWriteID3 = 1, kJukeboxWriteMovieTitle = 2 };
JukeboxTagWrite JukeboxTagWriteFor(uint8_t kind, uint32_t format);
