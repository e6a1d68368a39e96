// The jukebox window: a dialog (gJukeboxRecord, kind 22, dialog 565) that shows the jukebox's
// list (media/jukebox) as a table and carries the transport buttons, the shuffle box, the
// preset pop-up, the output pop-up, the time display, the column headers and a search field.
// Buttons, keys, menus, the Edit menu and the play-list task act on the list and the player
// through HandleJukeboxDialogItem. Main thread.
#pragma once

#include <cstdint>

#include "platform/events/classic_events.h"
#include "platform/files/file_types.h"
#include "platform/memory/mac_types.h"
#include "platform/windows/help_tags.h"

// Makes the window (hidden) with the other windows at start-up.
OSErr CreateJukeboxWindow();
// Once the preferences are read: sets up the list item, the hooks of the list and player, and
// reads the jukebox's preferences file (or marks the last jukebox file, whose alias is given
// and freed here, to be opened when the window shows).
void InstallJukeboxHandlers(Handle lastFileAlias);
// Showing: the marked last file opened once, the current row scrolled into view.
void ShowJukeboxWindow(bool show);
// The window's layout after a resize; redraw: the controls drawn and the current row shown.
void LayoutJukeboxWindow(bool redraw);
// Measures the list font and, with fitting on, sizes the columns to the contents and the
// window to the columns. Columns whose bit is set in keepMask keep their width when they were
// hidden before or are hidden now.
void AutosizeJukeboxColumns(uint32_t keepMask);
// The list drawn again in the font it now has (the program's list font when it has none of its
// own): the line height measured again, the columns fitted, the window invalidated. Only while
// the window exists.
void SetJukeboxFont();
// The item handler: dialog items, and the internal items of keys, menus and the play-list task.
void HandleJukeboxDialogItem(const EventRecord* event, int16_t item, int32_t argument);
// The window's key handler.
void IdleJukebox(uint8_t ch, uint16_t modifiers, uint32_t when);
// The play button and the controls follow the play state.
void UpdateJukeboxControls();
void RefreshJukeboxTimeDisplay();
// The output rate: the transport's, doubled while item 4 is on; reset clears item 4.
void SetJukeboxOutputRate();
void ResetJukeboxOutputRate();
// Words of a search text, upper-cased: an i16 count then the words as Pascal strings.
Handle TokenizeSearchWords(ConstStr255Param text);
// Adds one word to such a handle (its count raised); false when the handle cannot grow.
bool AppendSearchWord(Handle words, ConstStr255Param word);
// The search field's words hide the entries that do not hold them all (title, artist, album).
void ApplyJukeboxSearch();
// Empties the list: rows 0, current row -1, scrolled to the top.
void ClearJukeboxList();
// Walks a file or folder into the list at the insert row, with a date threshold (seconds since
// 1904, 0 none); clear empties the list first. -128 when cancelled.
OSErr OpenIntoJukebox(const FSSpec* item, bool clear, int32_t insertRow, uint64_t sinceDate);
// The key, Edit menu, delete and relayout routes of the other windows to the jukebox, the
// player's hooks of the song, and the open dispatcher's play lists (OpenPlayListDocument).
// A play list ('mJBp') opened from the Finder or the Open dialog becomes the jukebox's list and
// settings file, and the window comes to the front; kSilentOpenResult when it cannot be read
// (the read reported it), unimpErr without the window.
OSErr OpenPlayListDocument(const FSSpec* file);
void InstallJukeboxWindowRoutes();
// At quit: the jukebox stopped, its settings saved when asked for, its players closed.
void CloseJukeboxAtQuit();
// The help tag of the item under a point of the window (string list 191); false for none.
bool ShowJukeboxHelpTag(Point local, HMHelpContentRec* tag);
// The newest modification date among the entries.
uint32_t MaxJukeboxModified();
