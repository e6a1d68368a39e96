// The song's stored pane table: the main editor's panes as a song keeps them (Song +380), 16
// records of 44 bytes, big-endian. Saving a document first copies the live panes into the
// current song, so that they are written with it; opening one gives the editor the panes its
// current song kept.
#pragma once

#include <cstdint>

#include "platform/memory/mac_types.h"
#include "song/model/song_bodies.h"

// The stored record of a pane: its top, track, view mode, display byte, flags, kind, the mode
// before the last change, the divider kept while one pane fills the window, and the lane
// (i16, kStoredPaneLane). The record's size and the table's are those of song_bodies.h. Byte
// +13 of the first three records holds the table's own values: the pane count, the selected
// pane and the track-follow flag. Byte +15 stays 255 (older tables kept the lane
// there, and the reader moves a byte below 128 into +22). Byte +19 set asks for another pane
// to be selected than this one.
constexpr int32_t kStoredPaneTop = 0;          // u16
constexpr int32_t kStoredPaneTrack = 2;
constexpr int32_t kStoredPaneViewMode = 3;
constexpr int32_t kStoredPaneDisplay = 4;
constexpr int32_t kStoredPaneFlags = 5;
constexpr int32_t kStoredPaneKind = 6;         // i8
constexpr int32_t kStoredPaneTableByte = kStoredPaneCountByte;
constexpr int32_t kStoredPaneOldLane = 15;
constexpr int32_t kStoredPanePreviousMode = 16;
constexpr int32_t kStoredPaneNotSelectable = 19;
constexpr int32_t kStoredPaneDivider = 26;     // u16

// The live panes as a stored table (kSongPaneTableSize bytes): the records of the panes, the
// entry after the last keeping the last pane's bottom in its top, the others cleared.
void WriteLivePaneTable(uint8_t* table);
// Copies the live panes into the current song's table (made when the song has none, or one
// of another size). memFullErr leaves the song as it was; nothing without a song or panes.
OSErr SaveWindowTable();
// Makes the editor's panes those of a stored table: as many panes as it counts (the controls
// of the panes made anew when the count differs), each taking its record's values and keeping
// its own scroll bar; tops that do not rise within the window are spread over it. The
// selected pane is the stored one, unless its track is not selected or its record asks for
// another: then the first pane whose track is selected; without the track-follow flag the
// first selected track becomes current. The left column follows the panes' views
// (gEditorPaneHooks.followPaneViews). With relayout the panes are laid out with their scroll
// bars and the editor redrawn. False, and nothing changes, without the editor window or for a
// table that is damaged (a count outside 1..16, a track above 47, a view mode above 16).
bool ApplyPaneTable(const uint8_t* table, Size size, bool relayout);
// The current song's stored table applied, laid out; false when it has none that applies.
bool ApplySongPaneTable();
// The document hooks: the live panes saved into the song before a save, the song's panes
// applied after an open.
void InstallPaneTableHooks();
