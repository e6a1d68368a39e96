// The notes a builder of the pattern engine generates: laid one by one through the shared
// template event (gEventTemplate: time, status, note, velocity, duration), gathered in a
// buffer and merged into the current track's list in one step at the builder's end.
#pragma once

#include <cstdint>

#include "platform/memory/mac_types.h"

// The note byte that carries a note's variation tag (spare in a note record).
constexpr int32_t kEventVariationTag = 10;
constexpr int32_t kGeneratedNotesStart = 1400;  // bytes the buffer starts with

// A new empty buffer (the previous one is given up); true when memory is low (no buffer).
bool BeginGeneratedNotes();
// Appends the template as a note: its variation tag is drawn first (RandomBelow
// (variations)). True when memory is low (the note was not stored).
bool AppendGeneratedNote();
// Merges the buffer's notes (in time order) into the current track's list and gives the
// buffer up. 0, or the memory error with the track's list unchanged.
OSErr MergeGeneratedNotes();
// Gives the buffer up without merging.
void DiscardGeneratedNotes();

// The template takes the event's record (a note's time, status, note, velocity, duration).
void LoadTemplateFromEvent(const uint8_t* event);
void SetTemplateTime(int32_t time);  // at least 1
void SetTemplateDuration(int32_t duration);  // 1..65535
void SetTemplateVelocity(int32_t velocity);  // clamped 0..127
