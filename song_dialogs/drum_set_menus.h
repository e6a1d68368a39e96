// The pop-ups of the drum sets and of a drum list's rows: choosing a set (or making a new one),
// saving a set under a name that may exist (the replace question, DLOG 526), the menu of the
// drum names of a track's notes, and the three actions a drum list offers on them: another set
// for the track (with Option its notes keep their sounds), rows added from the names, a row
// given another sound. Every pop-up opens with its top left at a global point. Main thread.
#pragma once

#include <cstdint>

#include "platform/memory/mac_types.h"

// Flags of SaveDrumSetAs: bit 0 replace an existing set of the name, bit 1 the answer holds for
// the rest of a batch (no question asked).
constexpr int16_t kDrumSetReplace = 0x01;
constexpr int16_t kDrumSetAnswerKept = 0x02;
// The menu of drum notes answers a note, or one of these.
constexpr int16_t kDrumMenuNewName = -2;
constexpr int16_t kDrumMenuAllNotes = -1;

// A set's name (at most 31 characters, not empty) asked in the small name editor at a global
// point, proposed first, on top of any dialog that is current; true with name when accepted.
bool AskDrumSetName(Point where, ConstStr255Param proposed, Str255 name);
// The preferences file must be current. With a set of that name and no kept answer, the user
// is asked whether to replace it (the answer and its check box go into *flags); not replacing
// answers -128. Otherwise the set (data, or the current set when null) is stored under the
// name and becomes current; a failure is answered (not shown).
OSErr SaveDrumSetAs(ConstStr255Param name, int16_t* flags, Handle data, int16_t* setId);
// The sets of the preferences file (current) by name, currentName marked, and without Option a
// row that makes a new empty set under a name the user gives. True when a set was chosen or
// made: gCurrentDrumSetIndex is it. Cancelling the new set's name keeps the current index. With
// saveTrackNames a last row offers to keep the current track's names as a set: choosing it
// answers false with *saveTrackNames set.
bool SelectDrumSetPopup(Point where, ConstStr255Param currentName, bool* saveTrackNames = nullptr);
// The current track's drum map (its name numbers and custom names) kept as a set under the
// map's name, the preferences file current: a set of that name is replaced when the user
// agrees (SaveDrumSetAs), and the map then names the stored set by its id. Answers the error
// to report (none when there is no map or the user keeps the old set).
OSErr SaveTrackDrumMapAsSet();
// The drum names of the current track's notes (RunDrumNoteMenu's choices, see
// song/prefs/drum_list_rows.h): with onlyFree those without a row, then with withAll an
// all-notes item; with onlyFree a new-name item before it. True with *choice a note,
// kDrumMenuNewName or kDrumMenuAllNotes, when something was chosen.
bool RunDrumNoteMenu(Point where, bool withAll, bool onlyFree, int16_t currentNote, int16_t* choice);
// Another set for the current track from the set pop-up; with Option (held as the pop-up
// opened) the track's notes move to the sounds of the new set. The pop-up's last row keeps the
// track's names as a set (SaveTrackDrumMapAsSet). True when the track changed.
bool ApplyDrumSetToTrack(Point where);
// A row for a note chosen among those without one, for every named note, or for the note
// given a new name (the naming dialog, proposing note 60).
bool AddDrumRowsFromMenu(Point where);
// The current track's row (1-based) plays the note chosen among those without a row (its
// events move with it), or its note is given a new name (the naming dialog).
bool ChangeDrumRowSound(Point where, int32_t row);
