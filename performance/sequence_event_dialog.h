// The sequence event dialog (nib "sevent"): one sequence event of the current track, opened by
// a press on a sequence block in the editors. It shows the child's name (5), the start as bar,
// beat and tick (6..8), the length as bars, beats and ticks (9..11) of the meter at the start,
// the little arrows (12), the copy check box (13) and the colour swatch (14, a click picks the
// colour); OK rewrites the event (with 13 also copying the child's events into the track from
// the start), Add (3) adds a second event of the same child, Delete (4) removes the event (and
// the child when nothing else refers to it), Open (17) opens the child. Each change is one
// undoable step. Main thread.
#pragma once

#include <cstdint>

#include "platform/controls/control_types.h"

enum : int32_t {
  kSequenceAddCommand = 3,
  kSequenceDeleteCommand = 4,
  kSequenceNameField = 5,
  kSequenceBarField = 6,
  kSequenceBeatField = 7,
  kSequenceTickField = 8,
  kSequenceBarsField = 9,
  kSequenceBeatsField = 10,
  kSequenceTicksField = 11,
  kSequenceArrows = 12,
  kSequenceCopyBox = 13,
  kSequenceSwatch = 14,
  kSequenceOpenCommand = 17,
};
constexpr uint32_t kLongestSequence = 0xFFFFFF;
constexpr int32_t kSequenceMaxBar = 9999;

// The fields' values as typed (texts that are not numbers are 0).
struct SequenceEventFields {
  int32_t bar, beat, tick;     // 6..8, bar and beat from 1
  int32_t bars, beats, ticks;  // 9..11
};
// The start the fields give (bar and beat from 1, each held to its range, the beat allowed to
// reach beats per bar), which leaves the meter of the start current; *length the length with
// that meter, 1..0xFFFFFF.
int32_t ReadSequenceEventPlace(const SequenceEventFields& f, int32_t beatsPerBar, uint32_t* length);

// Opens the dialog on the sequence event at byte offset of the current track's list (nothing
// for an offset that holds none). Answers the command that closed it (0 when it did not open).
uint32_t RunSequenceEventDialog(int32_t offset);
void StepSequenceEventField(ControlRef control, ControlPartCode part);
