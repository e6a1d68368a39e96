// The Vezaze Zodaruzi's settings block (gRhythmSettings): what the pattern engine reads and the
// window and its presets keep. A big-endian byte image of 90 bytes (version 257); the older
// 20-byte layout (version 256) is its first 20 bytes and is widened when read.
//
//   +0  u16 version          +2  u16 densityMin      +4  u16 densityMax
//   +6  u8  lengthSpread     +7  u8  velocitySpread  +8  u8  option8    +9 u8 variations
//   +10 u32 styleMask        +14 u16 oldNoteValueMask
//   +16 u16 noteValueIndex   +18 u16 tagChance       (the 20 bytes of version 256 end here)
//   +20 u16 lengthPercent    +22 u32 noteValueMask   +26 u8 choice37    +27 u8 choice38
//   +28..89 further window settings, kept as read
#pragma once

#include <cstdint>

#include "platform/memory/byte_order.h"
#include "platform/memory/mac_types.h"

constexpr int32_t kRhythmSettingsSize = 90;
constexpr int32_t kRhythmSettingsOldSize = 20;
constexpr uint16_t kRhythmSettingsVersion = 257;
constexpr uint16_t kRhythmSettingsOldVersion = 256;
constexpr uint32_t kDefaultStyleMask = 0x2000;  // style 13 alone
constexpr int32_t kRhythmStyleCount = 19;
constexpr int32_t kMaxVariations = 18;

struct RhythmSettingsView : RecordView {
  using RecordView::RecordView;
  uint16_t Version() const { return U16(0); }
  void SetVersion(uint16_t v) { SetU16(0, v); }
  uint16_t DensityMin() const { return U16(2); }
  void SetDensityMin(uint16_t v) { SetU16(2, v); }
  uint16_t DensityMax() const { return U16(4); }
  void SetDensityMax(uint16_t v) { SetU16(4, v); }
  uint8_t LengthSpread() const { return U8(6); }
  void SetLengthSpread(uint8_t v) { SetU8(6, v); }
  uint8_t VelocitySpread() const { return U8(7); }
  void SetVelocitySpread(uint8_t v) { SetU8(7, v); }
  uint8_t Option8() const { return U8(8); }
  void SetOption8(uint8_t v) { SetU8(8, v); }
  uint8_t Variations() const { return U8(9); }
  void SetVariations(uint8_t v) { SetU8(9, v); }
  uint32_t StyleMask() const { return U32(10); }
  void SetStyleMask(uint32_t v) { SetU32(10, v); }
  uint16_t OldNoteValueMask() const { return U16(14); }
  void SetOldNoteValueMask(uint16_t v) { SetU16(14, v); }
  uint16_t NoteValueIndex() const { return U16(16); }
  void SetNoteValueIndex(uint16_t v) { SetU16(16, v); }
  uint16_t TagChance() const { return U16(18); }
  void SetTagChance(uint16_t v) { SetU16(18, v); }
  uint16_t LengthPercent() const { return U16(20); }
  void SetLengthPercent(uint16_t v) { SetU16(20, v); }
  uint32_t NoteValueMask() const { return U32(22); }
  void SetNoteValueMask(uint32_t v) { SetU32(22, v); }
  uint8_t Choice37() const { return U8(26); }
  void SetChoice37(uint8_t v) { SetU8(26, v); }
  uint8_t Choice38() const { return U8(27); }
  void SetChoice38(uint8_t v) { SetU8(27, v); }
};

// Set to the defaults when the window is made at start-up.
extern uint8_t gRhythmSettings[kRhythmSettingsSize];
inline RhythmSettingsView RhythmSettings() { return RhythmSettingsView(gRhythmSettings); }

// The built-in defaults: version 257, density 40..100, spreads 1, option8 22, one variation,
// style 13, the sixteenth, tag chance 50, length 50 percent, note values 0xDB60.
void SetDefaultRhythmSettings(uint8_t* block);
// The variations a run makes: 1..18 (a stored 0 or more than 18 is read as the nearest).
int32_t RhythmVariations();
// The style mask a run uses: a stored 0 is read as style 13 alone.
uint32_t RhythmStyleMask();
// Takes a stored block of size bytes into block: version 257 needs 90 bytes, version 256
// 20 (widened: the note-value mask from the old one, length 50 percent, version 257). Any
// other version or a short block leaves block as it was and answers paramErr.
OSErr ReadRhythmSettingsBlock(const uint8_t* stored, int32_t size, uint8_t* block);
