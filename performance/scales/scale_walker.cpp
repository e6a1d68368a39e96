/*
 * Moves notes through the step cycle of the record under gScalePtr. The walker's state is that
 * record's walkIndex, its position in the cycle, together with gScaleOctave. LocateNoteInScale
 * sets both from a note; after that, NextScaleStep and PrevScaleStep return the interval to the
 * neighbouring scale note and wrap the cycle, moving the octave. Every walk goes through
 * WalkCount, so an unwalkable block acts as twelve 1-semitone steps.
 */
#include "performance/scales/scale_walker.h"

#include <cstring>

#include "base/resource_files.h"
#include "platform/memory/memory.h"
#include "platform/resources/resources.h"
#include "song/conductor/conductor_map.h"
#include "song/model/key_codes.h"

Scale gChordScale;
Scale gScale;
Scale* gScalePtr = &gScale;
int32_t gScaleOctave = 0;
uint8_t gKeySpellingStyle = 0;
uint16_t gEditPrefFlags = 0;
uint8_t gScalePrefFlags = 0;

namespace {

constexpr uint8_t kMajorSteps[7] = {2, 2, 1, 2, 2, 2, 1};

// Steps walked from the tonic; a block that cannot be walked counts as chromatic, so that no
// walk reads outside the steps or runs for ever.
int32_t WalkCount(const Scale& s) {
  return IsWalkablePresetBlock(s.block) ? PresetStepCount(s.block) : 0;
}

int32_t StepAt(const Scale& s, int32_t index) {
  return WalkCount(s) > 0 ? PresetStep(s.block, index) : 1;
}

int32_t CycleLength(const Scale& s) { return WalkCount(s) > 0 ? WalkCount(s) : 12; }

}  // namespace

void SetChromaticBlock(uint8_t* block) {
  block[kPresetStepCountOffset] = 12;
  std::memset(block + kPresetStepsOffset, 1, kMaxPresetSteps);
}

bool IsWalkablePresetBlock(const uint8_t* block) {
  int32_t n = PresetStepCount(block);
  if (n < 1 || n > kMaxPresetSteps) return false;
  for (int32_t k = 0; k < n; ++k)
    if (PresetStep(block, k) != 0) return true;
  return false;
}

void SetMajorScale() {
  gScale.block[kPresetStepCountOffset] = 7;
  std::memcpy(gScale.block + kPresetStepsOffset, kMajorSteps, sizeof kMajorSteps);
}

int32_t ResetScaleWalk() {
  gScalePtr->walkIndex = 0;
  // Example: place 1 gives 7, and place 2 gives 14 % 12 = 2.
  return (KeyPlace(gConductorState.key) % kKeyPlaces) * 7 % 12;
}

int32_t GetKeyTonic() {
  uint8_t key = gConductorState.key;
  gKeySpellingStyle = (key & kKeyFlats) ? 1 : 2;
  int32_t tonic = (KeyPlace(key) % kKeyPlaces) * 7 % 12;
  if (IsMinorKey(key)) tonic -= 3;
  return tonic < 0 ? tonic + 12 : tonic;
}

int32_t NextScaleStep() {
  Scale& s = *gScalePtr;
  // An index past the cycle, left over from a longer block, starts again at 0.
  if (s.walkIndex >= CycleLength(s)) s.walkIndex = 0;
  s.walkIndex = uint16_t(s.walkIndex + 1);
  int32_t step = StepAt(s, s.walkIndex - 1);
  // After the last step the walk stands on the next tonic, so the octave goes up.
  if (s.walkIndex >= CycleLength(s)) {
    ++gScaleOctave;
    s.walkIndex = 0;
  }
  return step;
}

int32_t PrevScaleStep() {
  Scale& s = *gScalePtr;
  // From the tonic, the walk steps back to the last step of the cycle, one octave down.
  if (s.walkIndex == 0 || s.walkIndex > CycleLength(s)) {
    s.walkIndex = uint16_t(CycleLength(s));
    --gScaleOctave;
  }
  int32_t step = StepAt(s, s.walkIndex - 1);
  s.walkIndex = uint16_t(s.walkIndex - 1);
  return step;
}

void LocateNoteInScale(int32_t note, int32_t* steps, int32_t* offset) {
  Scale& s = *gScalePtr;
  int32_t tonic = ResetScaleWalk();
  int32_t octave = note / 12, pc = note % 12;
  if (pc < 0) pc += 12, --octave;
  // The tonic is moved to or below the note's pitch class, so the walk only has to go up.
  if (tonic > pc) tonic -= 12, --octave;
  int32_t count = 0;
  // Example, C major with tonic 0 and note 63: pc is 3, and steps of 2 and 2 reach 4. So *steps is
  // 2, *offset is 1, and walkIndex is 2.
  while (tonic < pc) {
    ++count;
    s.walkIndex = uint16_t(s.walkIndex + 1);
    tonic += StepAt(s, s.walkIndex - 1);
    if (s.walkIndex >= CycleLength(s)) {
      s.walkIndex = 0;
      // The octave rises only when the wrap happens before the target is reached.
      if (tonic < pc) ++octave;
    }
  }
  gScaleOctave = octave;
  *steps = count;
  *offset = tonic - pc;
}

int32_t TransposeByScaleSteps(int32_t note, int32_t n) {
  int32_t steps = 0, offset = 0;
  LocateNoteInScale(note, &steps, &offset);
  int32_t result = note;
  if (offset != 0 && (gEditPrefFlags & kEditPrefSnapToScale)) {
    // The walker stands on the scale note above. PrevScaleStep moves it to the one below and
    // returns the gap. Continuing with 63 in C major, the interval is 2 and offset 1 is not less
    // than 1, so the note snaps down to 62; a tie goes down.
    int32_t interval = PrevScaleStep();
    if (offset < interval - offset) {
      NextScaleStep();
      result = note + offset;
    } else {
      result = note - (interval - offset);
    }
  }
  for (int32_t i = 0; i < n; ++i) result += NextScaleStep();
  for (int32_t i = 0; i < -n; ++i) result -= PrevScaleStep();
  return result;
}

int32_t FoldIntoMidiRange(int32_t note) {
  while (note > 127) note -= 12;
  while (note < 0) note += 12;
  return note;
}

int32_t IsNoteInChord(uint16_t code, int32_t note) {
  SInt16 previous = CurResFile();
  // Without the preferences file the answer is 0.
  if (UsePrefsResFile() != noErr) return 0;
  Handle h = Get1Resource(kChordPresetType, SInt16(code & 127));
  int32_t inChord = 0;
  if (h && GetHandleSize(h) >= kPresetBlockSize) {
    // The chord is walked in the record under gScalePtr, which is the user's scale: its block,
    // its walker and the octave are put back afterwards, as is the key.
    uint8_t key = gConductorState.key;
    uint8_t block[kPresetBlockSize];
    std::memcpy(block, gScalePtr->block, kPresetBlockSize);
    const uint16_t walkIndex = gScalePtr->walkIndex;
    const int32_t octave = gScaleOctave;
    gConductorState.key = uint8_t(code >> 8);
    std::memcpy(gScalePtr->block, *h, kPresetBlockSize);
    if (!IsWalkablePresetBlock(gScalePtr->block)) SetChromaticBlock(gScalePtr->block);
    int32_t steps = 0, offset = 0;
    LocateNoteInScale(note, &steps, &offset);
    // The note is a chord tone exactly when the walk from the root lands on it.
    inChord = offset == 0 ? 1 : 0;
    std::memcpy(gScalePtr->block, block, kPresetBlockSize);
    gScalePtr->walkIndex = walkIndex;
    gScaleOctave = octave;
    gConductorState.key = key;
  }
  UseResFile(previous);
  return inChord;
}
