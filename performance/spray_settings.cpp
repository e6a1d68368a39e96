/*
 * Reads and writes the spray mode in the state byte of gNotePaintSettings, and copies the settings
 * to and from the 33-byte preferences block. StoreSprayPrefs and TakeSprayPrefs use the same
 * offsets, so a block written by one is read back field for field by the other. Bit 7 of the flags
 * byte belongs to gScalePrefFlags in both directions.
 */
#include "performance/spray_settings.h"

#include "editors/note_entry/note_painting.h"
#include "performance/scales/scale_walker.h"
#include "platform/memory/byte_order.h"

int32_t GetSprayMode() { return (gNotePaintSettings.state >> kSprayModeShift) & 3; }

void SetSprayMode(int32_t mode) {
  uint8_t& state = gNotePaintSettings.state;
  // Mode 2 sets bits 0x10. Only the low two bits of mode are used, so 5 is stored as 1.
  state = uint8_t((state & ~kSprayModeBits) | ((mode & 3) << kSprayModeShift));
}

bool IsSprayVelocityFromPattern() { return (gNotePaintSettings.state & kSprayVelocityFromPattern) != 0; }

namespace {

// Five u16 at 3..12 end at 13; four 4-byte mix entries from there end at 13 + 16 = 29.
constexpr int32_t kMixAt = 13, kScatterAt = 29;

}  // namespace

void StoreSprayPrefs(uint8_t* block) {
  const NotePaintSettings& p = gNotePaintSettings;
  block[0] = uint8_t((p.flags & ~kScalePrefIgnoreKey) | (gScalePrefFlags & kScalePrefIgnoreKey));
  block[1] = p.conductorByte;
  block[2] = p.maximumStep;
  WriteU16BE(block + 3, p.velocityMinimum);
  WriteU16BE(block + 5, uint16_t(p.velocityMaximum));
  WriteU16BE(block + 7, p.lengthMinimum);
  WriteU16BE(block + 9, uint16_t(p.lengthMaximum));
  WriteU16BE(block + 11, p.timeJitter);
  for (int32_t k = 0; k < kPaintLengthSlots; ++k) {
    WriteU16BE(block + kMixAt + 4 * k, p.lengths[k].weight);
    // The whole code is written, with the note value in the high byte and the kept byte in the low
    // byte.
    WriteU16BE(block + kMixAt + 4 * k + 2, p.lengths[k].code);
  }
  WriteU32BE(block + kScatterAt, uint32_t(p.startSpread));
}

void TakeSprayPrefs(const uint8_t* block) {
  NotePaintSettings& p = gNotePaintSettings;
  // Bit 7 of the block is taken out of the painting flags and goes to gScalePrefFlags alone.
  p.flags = uint8_t(block[0] & ~kScalePrefIgnoreKey);
  gScalePrefFlags = uint8_t((gScalePrefFlags & ~kScalePrefIgnoreKey) | (block[0] & kScalePrefIgnoreKey));
  p.conductorByte = block[1];
  p.maximumStep = block[2];
  p.velocityMinimum = ReadU16BE(block + 3);
  p.velocityMaximum = int16_t(ReadU16BE(block + 5));
  p.lengthMinimum = ReadU16BE(block + 7);
  p.lengthMaximum = int16_t(ReadU16BE(block + 9));
  p.timeJitter = ReadU16BE(block + 11);
  for (int32_t k = 0; k < kPaintLengthSlots; ++k) {
    p.lengths[k].weight = ReadU16BE(block + kMixAt + 4 * k);
    p.lengths[k].code = ReadU16BE(block + kMixAt + 4 * k + 2);
  }
  p.startSpread = int32_t(ReadU32BE(block + kScatterAt));
}
