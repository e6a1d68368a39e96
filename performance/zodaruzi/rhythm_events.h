// Walking and changing the current track's notes the way the pattern engine's styles do: the
// notes of the time selection that the edit filter takes, removing the ones flagged for
// removal in one pass, and sorting after times changed.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/memory/mac_types.h"

// The flag value a builder marks a source note with for removal (flags byte, bit 1).
constexpr uint8_t kRemovalFlag = 0x02;

uint32_t RhythmSelectionStart();
uint32_t RhythmSelectionEnd();

// Calls visit (event, context) on each note-on of the current track that starts in the time
// selection and that the edit filter takes, in list order; a visit answering false ends the
// walk. The list must not grow or move while visits run.
using RhythmNoteVisit = bool (*)(uint8_t* event, void* context);
void ForEachSelectedNote(RhythmNoteVisit visit, void* context);
// The notes ForEachSelectedNote visits, in list order.
std::vector<uint8_t*> SelectedNotes();
// The same over every note-on of the list in the selection, without the filter.
void ForEachNoteInSelection(Handle list, RhythmNoteVisit visit, void* context);
// Takes every event of the current track's list that drop answers true for out of it, in
// list order (closing up and shrinking it); the number of events removed.
using RhythmEventTest = bool (*)(uint8_t* event, void* context);
int32_t RemoveTrackEventsWhere(RhythmEventTest drop, void* context);
// Takes every note carrying the removal flag out of the current track's list; the number
// removed.
int32_t CollectSelectedNotes();
// Sorts the current track's list by time (records of equal times keep their order).
void SortRhythmTrack();
