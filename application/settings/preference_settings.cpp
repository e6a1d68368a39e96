/*
 * Moves the Preferences and chase settings between the program's globals and a preferences
 * settings record, in both directions. StoreAllSettings fills the record from gPreferenceValues
 * and the drawing, MIDI and chase globals, then from the help marks, MIDI input flags and quantize
 * settings. LoadAllSettings does the reverse in the same order. It holds each value to the range
 * the dialogs allow and applies the help marks, highlight colour and option 12 at once.
 * InstallDialogSettingsHooks registers the two as the capture and apply hooks, which is how the
 * record code reaches them.
 */
#include "application/settings/preference_settings.h"

#include <algorithm>
#include <cstring>

#include "platform/memory/byte_order.h"
#include "editing/transforms/quantize_settings.h"
#include "platform/quickdraw/colors.h"
#include "sequencer/midi/coremidi_driver.h"
#include "sequencer/midi/midi_chase.h"
#include "sequencer/midi/midi_input.h"
#include "sequencer/midi/recording/sysex_record_buffer.h"
#include "sequencer/transport/time_code_follow.h"
#include "application/menus/option_toggles.h"
#include "application/settings/chase_dialog.h"
#include "application/settings/preferences_dialog.h"
#include "toolkit/windows/context_help.h"
#include "toolkit/drawing/text_drawing.h"
#include "song/conductor/timebase.h"

namespace {

int32_t MemoryField(int16_t item) {
  // Maps a memory page item to its setting. Item 21 and any unlisted item map to the undo event
  // limit, so callers pass only items that MemoryPageValue gives a value for.
  switch (item) {
    case 4: return kSetEventBufferBytes;
    case 5: return kSetBufferA;
    case 6: return kSetCount;
    case 7: return kSetBufferB;
    case 17: return kSetEventsPerPass;
    default: return kSetUndoEventLimit;
  }
}

uint32_t ClampToField(const PrefsNumberField& f, uint32_t stored) {
  // Kilobyte fields keep bytes in the record while their range is in kilobytes. For item 5 (4..512
  // KB), a stored 1000 becomes 4096 and a stored 0xF000 stays as it is.
  int64_t scale = f.kilobytes ? 1024 : 1;
  return uint32_t(std::clamp<int64_t>(stored, f.minimum * scale, f.maximum * scale));
}

void WriteColours(PrefsSettings* s, const PreferenceValues& v) {
  uint8_t* bytes = GetSettingBytes(s, kSetDisplayColours);
  // Each swatch takes 6 bytes: red, green and blue as big-endian 16-bit values, so swatch 1 starts
  // at byte 6.
  for (int i = 0; i < 2; ++i) {
    WriteU16BE(bytes + 6 * i, v.colours[i].red);
    WriteU16BE(bytes + 6 * i + 2, v.colours[i].green);
    WriteU16BE(bytes + 6 * i + 4, v.colours[i].blue);
  }
  for (int i = 0; i < 3; ++i) bytes[12 + i] = v.thirdColour[i];
  // The marker is what ReadColours checks before reading the field.
  bytes[kColourMarkerOffset] = 1;
}

void ReadColours(const PrefsSettings* s, PreferenceValues* v) {
  const uint8_t* bytes = GetSettingBytes(const_cast<PrefsSettings*>(s), kSetDisplayColours);
  // A field that was never written leaves the built-in colours in v.
  if (bytes[kColourMarkerOffset] != 1) return;
  for (int i = 0; i < 2; ++i)
    v->colours[i] = RGBColor{ReadU16BE(bytes + 6 * i), ReadU16BE(bytes + 6 * i + 2), ReadU16BE(bytes + 6 * i + 4)};
  for (int i = 0; i < 3; ++i) v->thirdColour[i] = bytes[12 + i];
}

void StoreDialogValues(PrefsSettings* s) {
  PreferenceValues& v = gPreferenceValues;
  for (const PrefsNumberField& f : kMemoryPageFields)
    if (const uint32_t* value = MemoryPageValue(&v, f.item)) SetSetting(s, MemoryField(f.item), *value);
  SetSetting(s, kSetRefreshPeriod, v.refreshPeriod);
  SetSetting(s, kSetDrawPrefs, gDrawPrefs);
  SetSetting(s, kSetWindowOptions, v.windowOptions);
  SetSetting(s, kSetDisplayOption, v.displayOption);
  SetSetting(s, kSetTransportOption, v.transportOption);
  SetSetting(s, kSetStartupOptions, v.startupOptions);
  WriteColours(s, v);
  // Only the low byte goes into the record, and never the many-destinations bit.
  SetSetting(s, kSetMidiPrefsByte, gMidiPrefs & 0xFF & ~kMidiPrefManyDestinations);
  SetSetting(s, kSetChaseFilter, gChaseFilter);
  SetSetting(s, kSetChaseRange, gChaseSettings.rangeBars);
  SetSetting(s, kSetChasePause, gChaseSettings.pauseTicks);
  SetSetting(s, kSetChaseBurst, gChaseSettings.burstCount);
  // The record's bit means no warning, the inverse of bit 0 of gTimeCodeRateWarning. With bit 0
  // set the record bit is cleared, otherwise it is set; the other warning bits in the stored word
  // are kept.
  const uint32_t warnings = GetSetting(s, kSetAudioWarnings) & ~kNoTimeCodeRateWarning;
  SetSetting(s, kSetAudioWarnings, warnings | ((gTimeCodeRateWarning & 1) ? 0 : kNoTimeCodeRateWarning));
}

void LoadDialogValues(const PrefsSettings* s) {
  PreferenceValues& v = gPreferenceValues;
  for (const PrefsNumberField& f : kMemoryPageFields)
    if (uint32_t* value = MemoryPageValue(&v, f.item)) *value = ClampToField(f, GetSetting(s, MemoryField(f.item)));
  uint32_t period = GetSetting(s, kSetRefreshPeriod);
  // 0 means unset and gives the default 100000. Other values are held to 10000..500000, so 5000
  // reads as 10000.
  v.refreshPeriod = period == 0 ? uint32_t(kDefaultRefreshPeriod)
                                : std::clamp<uint32_t>(period, kMinRefreshPeriod, kMaxRefreshPeriod);
  gDrawPrefs = uint16_t(GetSetting(s, kSetDrawPrefs));
  v.windowOptions = uint16_t(GetSetting(s, kSetWindowOptions));
  // Only the bits the dialog uses are kept from each option byte.
  v.displayOption = uint8_t(GetSetting(s, kSetDisplayOption) & 0x1);
  v.transportOption = uint8_t(GetSetting(s, kSetTransportOption) & 0x1);
  v.startupOptions = uint8_t(GetSetting(s, kSetStartupOptions) & 0x3);
  ReadColours(s, &v);
  uint16_t midi = uint16_t(GetSetting(s, kSetMidiPrefsByte) & ~kMidiPrefManyDestinations);
  // The running high byte and many-destinations bit stay as they are; only the low byte comes from
  // the record.
  gMidiPrefs = uint16_t((gMidiPrefs & (0xFF00 | kMidiPrefManyDestinations)) | midi);
  uint16_t filter = uint16_t(GetSetting(s, kSetChaseFilter));
  // A zero filter reads as the default.
  gChaseFilter = filter == 0 ? kChaseFilterDefault : filter;
  gChaseSettings.rangeBars = uint16_t(GetSetting(s, kSetChaseRange));
  gChaseSettings.pauseTicks = uint8_t(GetSetting(s, kSetChasePause));
  gChaseSettings.burstCount = uint8_t(GetSetting(s, kSetChaseBurst));
  // The SysEx record size follows the input buffer size after it was clamped above.
  gSysExRecordBytes = v.inputBufferBytes;
  const bool rateWarning = !(GetSetting(s, kSetAudioWarnings) & kNoTimeCodeRateWarning);
  // The other bits of gTimeCodeRateWarning are kept.
  gTimeCodeRateWarning = uint8_t((gTimeCodeRateWarning & ~1) | (rateWarning ? 1 : 0));
}

// The flags word's bit that asks for display option 12, and the option toggle it applies.
constexpr uint32_t kFlagsWordOption12 = 0x200;
constexpr int16_t kDisplayOption12 = 12;

// A saved highlight colour: 8-bit red, green and blue in the low three bytes.
RGBColor HighlightColourOf(uint32_t stored) {
  // Multiplying by 0x101 widens 8 bits to 16 by repeating the byte: 0xFF becomes 0xFFFF and 0x80
  // becomes 0x8080.
  auto channel = [stored](int shift) { return uint16_t(((stored >> shift) & 0xFF) * 0x101); };
  return RGBColor{channel(16), channel(8), channel(0)};
}

// The settings the program itself keeps: the help marks, the MIDI input flags and the
// quantize settings. The flags' pass state (bits 11-15) is the running program's: the record
// keeps the bits it was read with. A record of a version without the flags (0) leaves them
// at their defaults.
void StoreProgramSettings(PrefsSettings* s) {
  SetSetting(s, kSetHelpMarks, gHelpPrefs);
  uint32_t kept = GetSetting(s, kSetMidiInputFlags) & kInputPassStateBits;
  SetSetting(s, kSetMidiInputFlags, kept | (gMidiInputFlags & ~kInputPassStateBits));
  // The quantize settings are copied as raw bytes, kQuantizeSettingsSize of them.
  std::memcpy(GetSettingBytes(s, kSetQuantizeSettings), gQuantizeSettings.bytes, kQuantizeSettingsSize);
}

void LoadInputFlags(const PrefsSettings* s) {
  uint32_t input = GetSetting(s, kSetMidiInputFlags) & ~kInputPassStateBits;
  // The running pass state bits are kept; only the other flags come from the record.
  if (input != 0) gMidiInputFlags = (gMidiInputFlags & kInputPassStateBits) | input;
}

// A stored record whose kind and grid index are in range; an empty or damaged one leaves the
// settings as they are.
void LoadQuantizeSettings(const PrefsSettings* s) {
  QuantizeSettings stored;
  // Copied into a local first, so gQuantizeSettings is replaced only after the checks pass.
  std::memcpy(stored.bytes, GetSettingBytes(const_cast<PrefsSettings*>(s), kSetQuantizeSettings), kQuantizeSettingsSize);
  uint32_t index = uint32_t(GetQuantizeU32(&stored, kQuantizeGridIndex));
  bool empty = std::all_of(stored.bytes, stored.bytes + kQuantizeSettingsSize, [](uint8_t b) { return b == 0; });
  if (empty || index >= uint32_t(kNoteValueCount) || GetQuantizeByte(&stored, kQuantizeKind) > kQuantizeKindTrack) return;
  gQuantizeSettings = stored;
}

void LoadProgramSettings(const PrefsSettings* s) {
  gHelpPrefs = uint16_t(GetSetting(s, kSetHelpMarks));
  ShowHelpPrefMarks(gHelpPrefs);
  LoadInputFlags(s);
  LoadQuantizeSettings(s);
  // A stored colour of 0 leaves the system highlight colour unchanged.
  if (uint32_t colour = GetSetting(s, kSetHighlightColour)) {
    RGBColor rgb = HighlightColourOf(colour);
    LMSetHiliteRGB(&rgb);
  }
  // The flag only ever turns option 12 on. The toggle runs when the flag is set and the option is
  // off; a clear flag leaves the option as it is.
  if ((GetSetting(s, kSetFlagsWord) & kFlagsWordOption12) && !gOptionBytes[kDisplayOption12])
    HandleOptionToggleItem(kDisplayOption12);
}

void StoreAllSettings(PrefsSettings* s) {
  // Dialog values first, then the program's own; LoadAllSettings reads them in the same order.
  StoreDialogValues(s);
  StoreProgramSettings(s);
}

void LoadAllSettings(const PrefsSettings* s) {
  LoadDialogValues(s);
  LoadProgramSettings(s);
}

}  // namespace

void InstallDialogSettingsHooks() {
  gDialogSettingsHooks.capture = StoreAllSettings;
  gDialogSettingsHooks.apply = LoadAllSettings;
}
