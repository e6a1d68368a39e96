// The step-run editor (nib "arprev") that the interval pop-up opens: the step's run (its start,
// its two parts with their directions, lengths and scales), the pattern's own scale and the
// slot's choice whether runs start again with each chord.
// The two dialogs a step's tones pop-up opens: the key-combination dialog (nib "arpkeycombo":
// which held notes the step plays, its own gate, a further held note with an offset) and, in
// mode 6, the fixed-notes dialog (nib "arpfixed": the pattern's twelve fixed notes, which of
// them the step plays, its own gate, the notes' option, the notes copied along the chain).
// What a dialog shows is read from the step into a record and stored back from it on OK, so
// the records carry the whole effect on the pattern. Main thread.
#pragma once

#include <cstdint>

struct ArpKeyCombo {
  uint8_t mask = 0;        // bit k: held note k + 1
  bool ownGate = false;    // the step's gate replaces the pattern's
  int32_t gate = 0;        // -99..99 percent
  int32_t keysNeeded = 0;  // 1..16: the held note added, 0 none
  int32_t keyOffset = 0;   // semitones added to that note
};

struct ArpFixedNotes {
  uint8_t notes[12] = {};  // 0: none
  uint16_t mask = 0;       // bit k: fixed note k
  bool ownGate = false;
  int32_t gate = 0;        // -100..100 percent
  bool drumNotes = false;  // the pattern's fixed-notes option (walk byte bit 5)
  bool wholeChain = false; // the notes go to every pattern of the chain
};

struct ArpStepRunSettings {
  int32_t start = 0;                 // the first note, in the pattern's scale steps (-48..48)
  int32_t upLength = 0, downLength = 0;  // notes of the two parts, 0..24
  bool firstDown = false, secondDown = false;
  bool upChord = false, downChord = false;  // the part's scale is a chord preset
  uint32_t upScale = 0, downScale = 0;      // preset ids; 0: the pattern's scale
  uint32_t patternScale = 0;                // scale preset id; 0: none
  bool restartWithChord = false;            // the slot's runs start again with each chord
};

ArpStepRunSettings ReadArpStepRun(uint8_t* slot, int32_t pattern, int32_t step);
// The settings go to the step (its interval becomes the start), the pattern and the slot, and
// the slot's runs are built again.
void StoreArpStepRun(uint8_t* slot, int32_t pattern, int32_t step, const ArpStepRunSettings& run);
bool RunArpStepRunDialog(uint8_t* slot, int32_t pattern, int32_t step);

ArpKeyCombo ReadArpKeyCombo(const uint8_t* step);
// The tone becomes 16 + mask; the values are clamped to their ranges.
void StoreArpKeyCombo(uint8_t* step, const ArpKeyCombo& combo);
ArpFixedNotes ReadArpFixedNotes(uint8_t* pattern, int32_t step);
// The notes go to the pattern (and along its chain with wholeChain), the step's tone becomes
// 16 + mask; in a mode-6 pattern the notes take the keyboard's velocity as their played one.
void StoreArpFixedNotes(uint8_t* slot, int32_t pattern, int32_t step, const ArpFixedNotes& notes);
// The dialogs: true when OK stored the values into the step.
bool RunArpKeyComboDialog(uint8_t* pattern, int32_t step);
bool RunArpFixedNotesDialog(uint8_t* slot, int32_t pattern, int32_t step);
