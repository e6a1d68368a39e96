// The spray tool's settings. They live in gNotePaintSettings (editors/note_entry/note_painting.h),
// the record the editors' painting reads: its flags byte holds bits 0..6 of the scale
// preferences (bit 7, the scale no longer following the key, is gScalePrefFlags of
// performance/scales), its state byte the spray flags (bits 3..4 the mode, bit 2 no repeated
// pitch, bit 6 velocities from the arpeggiator pattern; bits 0..1 are the painting's working
// flags), its conductor byte the root (a key code), its scale preset, maximum step (the pitch
// spread), velocity and length ranges, time jitter, length mix and start spread (the time
// scatter). Main thread.
#pragma once

#include <cstdint>

enum : int32_t { kSpraySingle = 0, kSprayRun = 1, kSprayClipboardRun = 2, kSprayBrush = 3 };
constexpr uint8_t kSprayModeShift = 3;
constexpr uint8_t kSprayModeBits = 0x18;
constexpr uint8_t kSprayNoRepeat = 0x04;
constexpr uint8_t kSprayVelocityFromPattern = 0x40;
// Flags byte: bit 0 the root and scale of the settings (clear: the marker's key and chord),
// bit 4 fixed lengths (modes 1..3; mode 0: the editors' note length).
constexpr uint8_t kSprayOwnScale = 0x01;
constexpr uint8_t kSprayFixedLengths = 0x10;
// Note values of the length mix: 0..17 the editors' note values, 18..23 rests; a value read
// from elsewhere is shown as at most 24.
constexpr int32_t kSprayLastNoteValue = 17;
constexpr int32_t kSprayShownValueLimit = 24;

// The spray mode 0..3, bits 3..4 of the state byte.
int32_t GetSprayMode();
void SetSprayMode(int32_t mode);
bool IsSprayVelocityFromPattern();

// The settings as the preferences keep them, 33 big-endian bytes in this order: the flags byte
// (bits 0..6 the painting's, bit 7 the scale's own), the root, the pitch spread, the velocity
// range, the length range, the time jitter (u16 each), the four length-mix entries (u16
// percentage, u8 note value, u8 kept byte) and the time scatter (u32). The mode and the scale
// preset are not kept: every start of the program begins with their defaults.
constexpr int32_t kSprayPrefsSize = 33;
void StoreSprayPrefs(uint8_t* block);
void TakeSprayPrefs(const uint8_t* block);
