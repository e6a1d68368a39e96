// Paste, Merge and Duplicate: the clipboard into the current song at the time selection's
// start, track by track; and the operations that run the clipboard machinery on a temporary
// clipboard (track-block moves, sequence-reference expansion, audio stretches).
//
// PasteFromClipboard works by context. A user's paste and Duplicate keep the instrument table with
// its racks in their undo step (KeepInstrumentTableInUndo), so Undo takes back the instruments
// they add and the points they write into a plug-in lane. Clipboard track n goes onto track n +
// gPasteTrackOffset; destinations outside 0..47 are left out. Whole tracks are replaced in any
// context but a data lane when the paste covers them with the whole note range
// (ShouldReplaceTracks), except a destination with events that the clipboard track brings none
// for, which is pasted into. The song list pastes any clipboard's tracks and takes the song's
// settings from its own. The clipboard track's drum map is in force for the clear of the
// destination range. A whole-song clipboard (every track selected in the editor, the track window
// or the song list, the whole note range) brings the conductor records and markers of its range
// too: a Paste replaces those of the pasted range, a Merge adds to them.
//
// An empty destination that does not route its own channel takes the clipboard track's name,
// settings and routing; one that routes its own channel plays the clipboard track's instruments as
// this table's entries (paste_instrument.h). A destination channel without plug-ins takes a copy
// of the clipboard track's saved rack (GiveRackSavedState, also when the track is replaced whole)
// and the paste opens its plug-ins afresh (InstantiatePendingInsertRacks), so Undo and Redo keep
// them as any track edit does. A rack that plays an instrument becomes a plug-in device of the
// song pasted into, which the pasted track plays instead of the copy's (paste_devices.h). The clipboard track's audio of each copy is placed beside its
// events (paste_audio.h).
//
// Repeats are counted in ticks and never loop on an empty range; they are transposed by semitones
// or by the transpose settings' step scale (a track with a drum map keeps its notes and sets the
// refused flag, 0x0400, which a user's paste reports with text 39). Pasted notes get rows in a
// drum map (AssignDrumSlot, song/model/track_drum_map). A plug-in pane's clipboard is pasted once,
// only into the lane editor's focused plug-in lane (its tracks' events stay out). Pasted
// references are checked (error 18).
#pragma once

#include <cstdint>

#include "platform/memory/mac_types.h"

// Paste = (0, 0, 4, null), Merge = (0, 1, 5, null); internal users pass no undo kind (0).
// The first error of the paste (0 when none).
OSErr PasteFromClipboard(int32_t repeat, int32_t merge, int16_t undoKind, void (*applyCallback)());
// The clipboard's tracks into the tracks of the selection (clipboard track n lands on
// n + gPasteTrackOffset; destinations outside 0..47 are left out).
OSErr PasteTracks(bool withRacks, bool noTrackUndo, bool insertAllowed);
// Every clipboard track merged into the current track at the selection start (the event list
// and the list editors' paste).
OSErr PasteIntoCurrentTrack();
// The event list of the first track the clipboard holds (none for a clipboard of other data)
// and the copied range's start and end ticks.
Handle GetClipboardTrackEvents(uint32_t* start, uint32_t* end);
// Clipboard track number into its destination track.
OSErr PasteIntoTrack(int32_t number);
// Clipboard track number replaces its destination track whole.
OSErr ReplaceTrackFromClipboard(int32_t number);
// The clipboard song's settings and tracks become the current song's (song-list paste).
OSErr PasteAsSong();
// Edit item 6: the selection copied and pasted right behind itself.
void DuplicateSelection();
// The child sequence of a reference (child cell index) merged into the current track at tick
// over length ticks.
OSErr ExpandSequenceReference(int32_t child, uint32_t tick, uint32_t length);
// Edit item 16: every sequence reference of the current track in the time selection expanded.
void ExpandReferencesInSelection();
// A stretch of audio: the track data (a TrackEntry's fixed part with its handles) pasted at
// destination (ticks) over length samples, through a temporary clipboard.
OSErr PasteMediaRange(const uint8_t* trackData, uint64_t length, uint32_t destination);
