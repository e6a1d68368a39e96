// Extract by criteria: the events of the time selection whose kind, channel, controller
// number and note match the remembered criteria are copied into a new clipboard and, when
// asked, taken out of the selected tracks (Edit item 19, editing/extract_dialog.h).
#pragma once

#include <cstdint>

// Kind mask bits.
constexpr uint32_t kExtractNotes = 0x0001;
constexpr uint32_t kExtractPolyPressure = 0x0002;
constexpr uint32_t kExtractControllers = 0x0004;  // other than controller 1
constexpr uint32_t kExtractPrograms = 0x0008;
constexpr uint32_t kExtractChannelPressure = 0x0010;
constexpr uint32_t kExtractPitchBend = 0x0020;
constexpr uint32_t kExtractSysEx = 0x0040;
constexpr uint32_t kExtractModulation = 0x0100;   // controller 1
constexpr uint32_t kExtractRemove = 0x8000;       // take the events out of the tracks
// Flag bits.
constexpr uint8_t kExtractOnlyChannel = 0x01;     // the remembered channel (gRememberedChannel)
constexpr uint8_t kExtractOnlyControllers = 0x02; // the two controller numbers
constexpr uint8_t kExtractNoteRange = 0x04;       // notes in the range; clear: notes outside the scale
constexpr uint8_t kExtractPolyKey = 0x08;         // poly pressure only on gFilterPolyKey

// The criteria, kept between uses of the dialog.
struct ExtractCriteria {
  uint32_t kindMask = kExtractRemove;
  uint8_t flags = 0;
  uint32_t controllers[2] = {0xFFFFFFFF, 0xFFFFFFFF};  // above 127: the controller lane's at opening
  uint8_t lowNote = 36;
  uint8_t highNote = 127;
  int32_t scaleKey = 0;     // pitch class of the key whose scale the notes lie outside of
  int32_t scalePreset = 3;  // a scale preset of editing/transforms/note_maps.h (3: major)
};
extern ExtractCriteria gExtractCriteria;

// Whether the event (a record of a track) matches the criteria, the time selection and the
// copy filter aside.
bool ExtractCriteriaTake(const uint8_t* event);
// The extraction over the selected tracks with event lists: a new clipboard of the matching
// events in the time selection that the copy filter takes (notes are not split at the edges),
// and with kExtractRemove the same events removed as one undoable step. An empty time
// selection is reported and nothing happens; a copy abandoned for memory leaves no clipboard
// and removes nothing.
void ExtractByCriteria();
