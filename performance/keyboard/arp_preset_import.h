// Arpeggiator presets that arrive in a system-exclusive block tagged 'iP0B' (the data bytes
// after F0 begin "iP0B", the low nibble of the '0' free): after a 7-byte header, 7-bit packed
// data (each group of 8 bytes: a byte of top bits, bit i for byte i, then 7 bytes) holding
// 320-byte preset records:
//   +0 name (16, blank-padded), +16 mode bits (low 2 bits the play mode through 0->2, 1->3,
//   2->0, 3->1; bit 4 plays the fixed notes), +17 step count (1..48; 0 an empty record, above
//   48 the end), +20 twelve parameter bytes (the fixed notes), +32 48 steps of 6 bytes: note
//   offset (i8), gate percent (101 ties), velocity, spread (i8), 12-bit note mask (u16).
// Each record becomes a preset file (kArpPresetFileType) holding one slot image.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/memory/mac_types.h"

constexpr int32_t kArpImportRecordBytes = 320;
constexpr int32_t kArpImportMaxSteps = 48;
constexpr int32_t kArpImportMinCount = 374;  // data bytes of the smallest block with a record
// The application message for a block that holds no preset that can be read.
constexpr int16_t kNoArpPresetsMessage = 99;

// Whether data (the bytes after F0, F7 last) is such a block.
bool IsArpPresetBlock(const uint8_t* data, size_t count);
// The unpacked bytes of a block's packed data (between the header and the closing F7); false
// when a packed byte has its top bit set.
bool UnpackArpPresetBlock(const uint8_t* data, size_t count, std::vector<uint8_t>* out);
// One record (kArpImportRecordBytes) as a slot image of kArpSlotBytes at the current
// resolution: its step count, 0 for an empty record, -1 for one that ends the import.
int32_t ArpImageFromImportRecord(const uint8_t* record, uint8_t* image);
// The slot images of every record of a block, in order, with the records' names (blank
// padding cut); false (nothing in *images) for a block that is not one or holds no preset.
struct ArpImportedPreset {
  std::string name;
  std::vector<uint8_t> image;
};
bool ReadArpPresetBlock(const uint8_t* data, size_t count, std::vector<ArpImportedPreset>* presets);
// A preset's file name: the name cut to 16 characters, characters a file name cannot hold
// replaced by '-', "Arp" when nothing is left, and ".MRT".
std::string ArpImportFileName(const std::string& name);
// The command: the block's presets into preset files, the first through the save dialog
// (cancelled: nothing is written), the others beside it without asking under a progress
// dialog that can stop them; a file of the same name is kept and the new one numbered. A block
// without presets is reported (kNoArpPresetsMessage) and nothing is written. noErr, the
// dialog's cancel or the first error.
OSErr ImportArpPresets(const uint8_t* data, size_t count);
