// The scale dialog (nib "scale", Options > Scales and Chords…): the scale or chord preset
// under gScalePtr shown as twelve check boxes of semitones above the tonic (5..16) and, for
// chords, twelve octave-up boxes (28..39); its name (17) and the preset pop-up (18); Save (3)
// stores the boxes as a preset under the name, Play (4) plays them, Delete (19) removes the
// preset, the radios 26 (scales) and 27 (chords) choose the record, 1 closes. gScalePtr is
// gScale again afterwards and gScale's preset is loaded. Main thread.
#pragma once

#include <cstdint>

#include "platform/events/toolbox_refs.h"
#include "platform/memory/mac_types.h"

struct NibDialog;

enum : int32_t {
  kScaleDialogClose = 1,
  kScaleDialogSave = 3,
  kScaleDialogPlay = 4,
  kScaleDialogFirstTone = 5,
  kScaleDialogName = 17,
  kScaleDialogPopup = 18,
  kScaleDialogDelete = 19,
  kScaleDialogScales = 26,
  kScaleDialogChords = 27,
  kScaleDialogFirstOctave = 28,
};

// The boxes into the record's preset block: a step for every checked semitone, the last
// closing the octave (at most 15 steps); octaveUp from the octave boxes.
void ReadScaleDialog(WindowRef window);
// The record's current preset into the boxes, the name field and the pop-up.
void FillScaleDialog(NibDialog* dialog);
// Plays the record's block from note 60: a scale note by note, half a second apart (the
// octave last), a chord's tones together (octave-up tones an octave higher); the mouse button
// stops it. Every note is released at the end.
void PlayScale();
void RunScaleDialog();
