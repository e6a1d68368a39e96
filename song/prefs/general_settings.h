// The general settings record: 'BMID' 128 ("Setup") of the preferences resource file, written
// at quit and read at the next start.
//
// A big-endian byte image of 447 bytes (Setup record offsets below). The fields up to offset
// 388 are in every record; later ones were appended over the versions and are read only when
// the record reaches them, so a shorter record of an earlier version loads them with
// defaults. Bytes and fields whose owners are not named here are kept as they were read when
// the record is written.
#pragma once

#include <cstdint>

#include "platform/memory/mac_types.h"
#include "song/events/time_selection.h"  // kDefaultSampleRate
#include "song/prefs/preferences_reader.h"

constexpr int16_t kGeneralSettingsId = 128;
constexpr int32_t kGeneralSettingsSize = 447;

enum : int32_t {
  kGenSyncOption = 0,         // u8 the sync source
  kGenRecordOptions = 1,      // u8 the record-pass options
  kGenRecordPassCount = 2,    // u8 the pass count of cycle recording
  kGenOutputPair = 4,         // u8 the MIDI port option byte (the output pair)
  kGenClickFlags = 5,         // u8 bits 1-3: bits 9-11 of the click settings' flags
  kGenCountInBars = 6,        // u8 the play count-in in bars
  kGenRecordCountInBars = 7,  // u8 the record count-in in bars
  kGenRecordQuantize = 8,     // u8 the option byte of recording with input quantize
  kGenFileVersion = 22,       // u16 the program version written into song files
  kGenEditingOptions = 47,    // u8 the transform dialogs' option byte (bit 1: controllers N only)
  kGenEditValues = 50,        // 8 x i32 the editing dialogs' values (GeneralEditValue)
  kGenTextSize = 86,          // u16 the windows' text size
  kGenFontName = 88,          // 32 bytes: the windows' font, a Pascal name of at most 31
  kGenDeviceName = 124,       // Pascal string (up to 255) the audio device's name
  kGenFixedRate = 384,        // u32 the sample rate in unsigned 16.16 fixed point
  kGenBaseSize = 388,         // every record holds the fields before this offset
  kGenFloatRate = 392,        // f32 the sample rate (high half, then low half)
  kGenResolution = 398,       // u16 ticks per quarter note
  kGenScaledTempo = 400,      // u16 the tempo as shown
  kGenResolutionCopy = 402,   // u16 and u16: the resolution and tempo again
  kGenTempoCopy = 404,
  kGenTicksPerBar = 408,      // u16 the meter's ticks per bar, 0: no meter saved
  kGenBeatsPerBar = 410,      // u8 the meter's beats per bar
  kGenSprayBlock = 414,       // 33 bytes: the spray tool's settings (performance/spray_settings)
};
constexpr int32_t kGenSprayBlockSize = 33;

// The eight values at kGenEditValues, in order.
enum GeneralEditValue : int32_t {
  kEditNudgeWord = 0,       // the nudge word (bit 31: one pixel)
  kEditVelocityStep,        // the velocity key step
  kEditController,          // the transform dialogs' controller number N
  kEditRepeatSource,        // the repeat transposition: source note,
  kEditRepeatTarget,        // target note
  kEditRepeatFlags,         // and flags
  kEditInversionChoice,     // the transpose dialog's inversion choice
  kEditChordWindow,         // the chord window (the legato gap)
  kEditValueCount,
};

constexpr OSErr kGeneralSettingsDamaged = kPrefsDamagedErr;
constexpr int32_t kMaxSavedFontName = 31;

struct GeneralSettings {
  uint8_t syncOption = 0;
  uint8_t recordOptions = 0;
  uint8_t recordPassCount = 1;
  uint8_t outputPair = 0;
  uint8_t clickFlags = 0;             // bits 1-3 as stored
  uint8_t countInBars = 0;
  uint8_t recordCountInBars = 0;
  uint8_t recordQuantize = 0;
  uint16_t fileVersion = 0;
  uint8_t editingOptions = 0;
  bool hasEditValues = false;         // false: the record holds none (all zero)
  int32_t editValues[kEditValueCount] = {};
  int16_t textSize = 0;               // 0: none saved
  unsigned char fontName[32] = {0};   // Pascal string
  unsigned char deviceName[256] = {0};// Pascal string
  float sampleRate = kDefaultSampleRate;
  int32_t resolution = 0;             // 0: none saved
  uint16_t scaledTempo = 0;
  uint16_t ticksPerBar = 0;           // 0: no meter saved
  uint8_t beatsPerBar = 0;
  bool hasSpray = false;              // false: a record of before the spray block
  uint8_t spray[kGenSprayBlockSize] = {};
};

// Reads a record image: the fields it holds over the defaults. Refuses (kGeneralSettingsDamaged,
// *out untouched) a record shorter than the base or longer than 447 bytes, a font name longer
// than 31 characters, or a text size, resolution or meter out of range.
OSErr ParseGeneralSettings(const uint8_t* bytes, int32_t length, GeneralSettings* out);
// Fills the named fields of a 447-byte image (the spray block when there is one); the other
// bytes stay as they are.
void FillGeneralSettings(const GeneralSettings& s, uint8_t* bytes);

// 'BMID' 128 of the preferences file. *found tells whether there is a record; a damaged one
// answers kGeneralSettingsDamaged and leaves *out alone.
OSErr ReadGeneralSettings(GeneralSettings* out, bool* found);
// Takes the stored record (or, in a preferences file that has none yet, a new one), brings it
// to 447 bytes, fills it and writes it back as 'BMID' 128 "Setup" only when a byte changed.
OSErr WriteGeneralSettings(const GeneralSettings& s);
