// Finding a saved plug-in again in the table of plug-ins, which may be another machine's:
// by the unique id, with a fixed list of equivalent ids, and by kind; plug-ins whose id is not
// known yet are loaded once on trial to learn it. A plug-in that cannot be found is reported
// by name, once per id while the program runs. Main thread only.
//
// Equivalent ids: the pairs 'KSNX'/0x000798A8, 'Srge'/'cjs3', 'IKS2'/0x0002D54A,
// 'iDrm'/'iZiD', 'Styl'/'StyM', 'ZuDR'/'AMBR', 'BFDm'/'BFDs', 'FTms'/'FTim' (an id at index i
// of the 16 codes is the id at index i xor 1), and 'ST21', '12TS' and 'st21' all alike.
#pragma once

#include <cstdint>

#include "platform/memory/mac_types.h"

constexpr int16_t kMissingPluginAlertId = 566;

// Whether an entry's id is the saved id or one equivalent to it.
bool MatchPluginIds(uint32_t entryId, uint32_t id);

// The entry a saved plug-in (id, kind) is found as, -1 for none. idOnly (preference bit 2)
// matches by id alone: any VST kind is taken. Among entries whose id matches, one of the saved
// kind (any VST kind for a saved VST) is taken at once; else the first, replaced by a later
// music device (kind 8). *kind becomes the kind the entry is used as: a VST entry and a saved
// VST of which only one is an old kind (14, 15) take the entry's kind (and *clearChannels is
// set: the saved channel counts are not the entry's); a music effect (9) found for a saved
// effect (7) makes the saved kind 9.
int32_t FindRelinkCandidate(uint32_t id, uint8_t* kind, bool idOnly, bool* clearChannels);

// Whether the entry may stand for the saved plug-in: the kinds agree (with idOnly, or a saved
// VST kind, any VST kind) and the ids match; an entry without an id yet (not named "Kontakt")
// is loaded once on trial, closed and unloaded first, so that its id is known; one whose
// examination has not answered yet (new to the information file: a plug-in whose file moved)
// is never loaded here: its examination is waited for (two minutes at most; the search's
// Cancel stops it), the other examinations going on meanwhile.
bool IsRelinkCandidate(int32_t index, uint32_t id, uint8_t kind, bool idOnly);

// Every usable entry of the table, and every one still being examined, tried in turn
// (IsRelinkCandidate), with the progress
// dialog (its bar over the table, its line naming the plug-in, its Cancel stopping); the first
// that is the saved plug-in, -1 for none or when the user stopped the search. Mouse presses and
// releases made meanwhile are flushed. A search that found nothing (or was stopped) is not run
// again for the same id, kind and idOnly: -1 at once, without the dialog, until
// ForgetVainPluginSearches.
int32_t SearchForMissingPlugin(ConstStr255Param name, uint32_t id, uint8_t kind, bool idOnly);

// The searches made in vain are forgotten: each relinking of a song's waiting plug-ins (a song
// opened, switched to or pasted) searches afresh, for a plug-in installed since.
void ForgetVainPluginSearches();

// When nothing in the table is the saved plug-in but its saved file is still where the alias
// says: that file goes into the table (a plug-in file of kinds 0, 4, 14 and 15 as a new entry
// from a copy of the alias, a bundle of kind 10 registered), the plug-in list marked changed
// so that the chooser and menus show it. Its index, or -1 (the alias does not resolve, another
// kind, or the file could not be added).
int32_t AddSavedPluginFile(Handle alias, uint8_t kind);

// Alert 566 naming the plug-in, unless this id was reported before.
void ReportMissingPlugin(ConstStr255Param name, uint32_t id);
// Whether the id was reported missing (the search is not run again for it).
bool WasPluginReportedMissing(uint32_t id);
