// The scale records and the walker that moves notes by scale steps.
//
// A scale is a cycle of step intervals in semitones anchored at the tonic of the conductor
// state's key. The program keeps two records of one type: gScale for scales and gChordScale
// for chord shapes; gScalePtr names the one the walker, the preset list and the scale dialog
// work on (gScale except while the chord list is worked on or the dialog shows chords).
//
// Preset block (32 bytes, the stored form of a 'SCAL' or 'CHRD' preset, byte for byte):
//   +0 u8 stepCount (1..15), +1 u8[15] steps (step k leads from position k-1 to k),
//   +16 u8[12] octaveUp (chords: a non-zero byte plays the tone k semitones above the root
//   an octave higher; byte 0 is always 0), +28 4 reserved bytes kept as read.
// A block read from a file whose steps cannot be walked (no step, more than 15, all 0) is
// replaced by the chromatic default before it is used.
//
// Main thread.
#pragma once

#include <cstdint>

#include "platform/events/toolbox_refs.h"
#include "platform/memory/mac_types.h"

constexpr int32_t kPresetBlockSize = 32;
constexpr int32_t kPresetStepCountOffset = 0;
constexpr int32_t kPresetStepsOffset = 1;
constexpr int32_t kPresetOctaveUpOffset = 16;
constexpr int32_t kMaxPresetSteps = 15;
constexpr int32_t kMaxPresetItems = 63;
constexpr OSType kScalePresetType = FourCC("SCAL");
constexpr OSType kChordPresetType = FourCC("CHRD");
constexpr int16_t kScaleMenuId = 999;
constexpr int16_t kChordMenuId = 998;
// Preset ids: 1 follows major keys, 2 minor keys; the chord preset 3 and the scale presets
// 1..8 cannot be deleted.
constexpr uint32_t kMajorKeyPreset = 1;
constexpr uint32_t kMinorKeyPreset = 2;
// Bit of gEditPrefFlags: snap an off-scale note to the scale before stepping.
constexpr uint16_t kEditPrefSnapToScale = 0x2000;
// Bit of gScalePrefFlags: the scale does not follow the key signature.
constexpr uint8_t kScalePrefIgnoreKey = 0x80;

struct Scale {
  OSType presetType = 0;
  int16_t menuId = 0;
  uint32_t currentPreset = 1;
  MenuRef presetMenu = nullptr;
  uint16_t walkIndex = 0;
  uint8_t block[kPresetBlockSize] = {};
  uint8_t itemCount = 0;  // items in the preset menu + 1
  uint8_t itemIds[kMaxPresetItems] = {};  // resource id (low byte) of menu item i at i - 1
  uint16_t stateFlags = 0;
};

extern Scale gScale;
extern Scale gChordScale;
extern Scale* gScalePtr;
// The walker's running octave: note / 12 when a walk starts, moved as the walk wraps.
extern int32_t gScaleOctave;
// The note-spelling style GetKeyTonic leaves: 2 sharps, 1 flats (the key's wish).
extern uint8_t gKeySpellingStyle;
extern uint16_t gEditPrefFlags;
extern uint8_t gScalePrefFlags;

inline uint8_t PresetStepCount(const uint8_t* block) { return block[kPresetStepCountOffset]; }
inline uint8_t PresetStep(const uint8_t* block, int32_t k) { return block[kPresetStepsOffset + k]; }
inline uint8_t PresetOctaveUp(const uint8_t* block, int32_t k) { return block[kPresetOctaveUpOffset + k]; }

// The chromatic default: 12 steps, all 15 step bytes 1 (octaveUp and reserved kept).
void SetChromaticBlock(uint8_t* block);
// True when the walker can walk the block: 1..15 steps, not all 0.
bool IsWalkablePresetBlock(const uint8_t* block);
// gScale (whatever gScalePtr names) becomes the major scale: 2 2 1 2 2 2 1.
void SetMajorScale();

// The walker, on the record under gScalePtr.
// walkIndex = 0; the major tonic of the key's place (the minor bit does not move it).
int32_t ResetScaleWalk();
// The key's tonic (a minor key's own tonic); sets gKeySpellingStyle by the key's flats bit.
int32_t GetKeyTonic();
int32_t NextScaleStep();
int32_t PrevScaleStep();
// *steps from the tonic to the nearest scale note at or above note, *offset the distance up to
// it (0 when note is in the scale); the walker is left at that scale note.
void LocateNoteInScale(int32_t note, int32_t* steps, int32_t* offset);
// note moved n scale steps (snapped first with kEditPrefSnapToScale); not clamped.
int32_t TransposeByScaleSteps(int32_t note, int32_t n);
// note moved by octaves into 0..127.
int32_t FoldIntoMidiRange(int32_t note);
// 1 when note is a tone of the chord of code (type code & 127, root key code code >> 8): the
// 'CHRD' preset is walked in the record under gScalePtr with the conductor key set to the
// root; the record's block, walker and octave and the key are put back afterwards. 0 when the
// preset is missing.
int32_t IsNoteInChord(uint16_t code, int32_t note);
