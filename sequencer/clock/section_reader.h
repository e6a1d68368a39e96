// The section reader of looping tracks: a track whose section list holds entries plays its
// own ticks up to the first section, each section its repeat count of times (a count of 0
// for ever), its own ticks again from where those repeats end up to the next section, and,
// behind the last section's repeats, on to its end without looping. The repeats take the
// place of what the track holds after the section until they end; they do not lengthen it.
//
// The reader walks the track as a row of stretches: a straight stretch plays a run of the
// track's ticks once; a section stretch plays the section's ticks start..end - 1 over and over.
// A section whose repeats were already over where the track got to is passed by; one that
// began before (its start inside the repeats of the one before) is joined at the tick its
// repeats have reached there, as a position mapped through the list finds it.
//
// The list is the song model's (song/sections/track_sections.h). The reader's own state
// (which stretch, how many repeats) lives in the track's play state, so the clock task never
// writes the list. No allocation: the clock and the render call it.
#pragma once

#include <cstdint>

#include "platform/memory/mac_types.h"

// What the reader needs of one stretch.
struct SectionSpan {
  uint32_t start = 1;   // event time of track tick 1
  uint32_t length = 0;  // its ticks 1..length - 1 play; 0: it plays on without looping
  uint16_t repeats = 1;  // kEndlessSectionRepeats: the section plays on for ever
};
constexpr uint16_t kEndlessSectionRepeats = 0;

// Number of stretches a track with this list plays (0 for no entries). With stay (a pattern
// track whose sections do not advance) the first entry alone, repeating for ever.
int32_t CountSections(Handle sections, bool stay);
// Stretch n (n taken modulo the count); false without entries.
bool GetSection(Handle sections, int32_t n, SectionSpan* span, bool stay);
// The reader's step at the end of a stretch: counts the repeat and, when the stretch has
// played its repeat count, moves to the next one; an endless section stays, and so does every
// stretch with stay. Answers the stretch now playing.
int32_t AdvanceSectionIndex(Handle sections, int32_t section, uint16_t* repeatsDone, bool stay);

// Where the reader stands once `played` ticks of the track have played from its start: the
// stretch, the repeats it has done and the track tick inside it (the next tick plays the
// stretch's tick trackTick + 1), as playing from the start would leave it.
struct SectionPlace {
  int32_t section = 0;
  uint16_t repeatsDone = 0;
  uint32_t trackTick = 0;
};
SectionPlace PlaceInSections(Handle sections, uint32_t played, bool stay);
