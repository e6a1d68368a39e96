/*
 * Converts the general settings record between its big-endian byte image and a GeneralSettings,
 * and moves it in and out of the preferences resource file. ParseGeneralSettings checks the length
 * and the text size and font name, then reads the base fields and then each appended field the
 * record is long enough for. FillGeneralSettings writes only the named fields into an image that
 * already holds the stored bytes. ReadGeneralSettings and WriteGeneralSettings select the
 * preferences resource file, work on the resource there, and switch back to the application
 * resource file on every path.
 */
#include "song/prefs/general_settings.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/files/file_types.h"
#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "platform/resources/resource_manager.h"
#include "base/bmid_resources.h"
#include "base/resource_files.h"

namespace {

// Resolutions other than 0 must lie in this range, in ticks per quarter note.
constexpr int32_t kMinResolution = 24;
constexpr int32_t kMaxResolution = 3840;
constexpr int16_t kMaxTextSize = 127;
// A saved meter may have from 1 to this many beats per bar.
constexpr int32_t kMaxSavedBeats = 64;
// The resource's name as a Pascal string, its length byte first.
const unsigned char kSettingsName[] = "\005Setup";

// A field is read only when the record holds all of it.
bool Holds(int32_t length, int32_t offset, int32_t width) { return length >= offset + width; }

// The float rate is stored as its bits, high half then low half.
float FloatRateAt(const uint8_t* bytes) {
  // The high word is shifted into the top 16 bits, so the four bytes become one big-endian 32-bit
  // pattern; memcpy turns the bits into a float without breaking aliasing rules.
  uint32_t bits = uint32_t(ReadU16BE(bytes)) << 16 | ReadU16BE(bytes + 2);
  float rate;
  std::memcpy(&rate, &bits, sizeof rate);
  return rate;
}

// The reverse of FloatRateAt: the float's bits go out high half first, so the two functions
// round-trip exactly.
void WriteFloatRate(uint8_t* bytes, float rate) {
  uint32_t bits;
  std::memcpy(&bits, &rate, sizeof bits);
  WriteU16BE(bytes, uint16_t(bits >> 16));
  WriteU16BE(bytes + 2, uint16_t(bits));
}

// Prefers the float rate when the record reaches offset 396 and the value is positive and finite.
// Otherwise it falls back to the 16.16 fixed word, which every record holds: 2890137600 / 65536
// gives 44100. A zero fixed word gives kDefaultSampleRate.
float SampleRateOf(const uint8_t* bytes, int32_t length) {
  if (Holds(length, kGenFloatRate, 4)) {
    float rate = FloatRateAt(bytes + kGenFloatRate);
    if (rate > 0.0f && std::isfinite(rate)) return rate;
  }
  float rate = float(ReadU32BE(bytes + kGenFixedRate)) / 65536.0f;
  return rate > 0.0f ? rate : kDefaultSampleRate;
}

// A tick count of 0 means no meter was saved, and any beat count then passes. Otherwise 1920 ticks
// with 4 beats fits, while 3 ticks with 4 beats is refused because a beat would get no tick.
bool MeterFits(uint16_t ticksPerBar, uint8_t beats) {
  return ticksPerBar == 0 || (beats >= 1 && beats <= kMaxSavedBeats && ticksPerBar >= beats);
}

bool ResolutionFits(int32_t resolution) {
  return resolution == 0 || (resolution >= kMinResolution && resolution <= kMaxResolution);
}

// Reads the fields at fixed offsets below kGenBaseSize, so the caller must first have checked that
// length is at least 388. hasEditValues becomes true as soon as any one of the eight values is
// nonzero.
void ReadByteFields(const uint8_t* bytes, GeneralSettings* s) {
  s->syncOption = bytes[kGenSyncOption];
  s->recordOptions = bytes[kGenRecordOptions];
  s->recordPassCount = bytes[kGenRecordPassCount];
  s->outputPair = bytes[kGenOutputPair];
  // Only bits 1 to 3 are kept; the other bits of this byte are not part of the settings.
  s->clickFlags = bytes[kGenClickFlags] & 0x0E;
  s->countInBars = bytes[kGenCountInBars];
  s->recordCountInBars = bytes[kGenRecordCountInBars];
  s->recordQuantize = bytes[kGenRecordQuantize];
  s->fileVersion = ReadU16BE(bytes + kGenFileVersion);
  s->editingOptions = bytes[kGenEditingOptions];
  for (int32_t i = 0; i < kEditValueCount; ++i) {
    s->editValues[i] = ReadI32BE(bytes + kGenEditValues + 4 * i);
    if (s->editValues[i] != 0) s->hasEditValues = true;
  }
}

// The fields after the base, each when the record reaches it.
OSErr ReadAppendedFields(const uint8_t* bytes, int32_t length, GeneralSettings* s) {
  // A resolution or meter out of range ends the read with the damaged error. Because s is the
  // caller's local copy, the output is left untouched in that case.
  s->sampleRate = SampleRateOf(bytes, length);
  if (Holds(length, kGenResolution, 2)) {
    s->resolution = ReadU16BE(bytes + kGenResolution);
    if (!ResolutionFits(s->resolution)) return kGeneralSettingsDamaged;
  }
  if (Holds(length, kGenScaledTempo, 2)) s->scaledTempo = ReadU16BE(bytes + kGenScaledTempo);
  // 414 + 33 = 447, so only a full-size record carries the spray block.
  if (Holds(length, kGenSprayBlock, kGenSprayBlockSize)) {
    s->hasSpray = true;
    std::memcpy(s->spray, bytes + kGenSprayBlock, kGenSprayBlockSize);
  }
  // Needs 411 bytes, which also covers the tick count at 408 and 409; the two are read and checked
  // as a pair.
  if (Holds(length, kGenBeatsPerBar, 1)) {
    s->ticksPerBar = ReadU16BE(bytes + kGenTicksPerBar);
    s->beatsPerBar = bytes[kGenBeatsPerBar];
    if (!MeterFits(s->ticksPerBar, s->beatsPerBar)) return kGeneralSettingsDamaged;
  }
  return noErr;
}

}  // namespace

// The record is built in a local GeneralSettings that starts from the defaults, and it is copied
// to *out only after every check has passed.
OSErr ParseGeneralSettings(const uint8_t* bytes, int32_t length, GeneralSettings* out) {
  if (!bytes || length < kGenBaseSize || length > kGeneralSettingsSize) return kGeneralSettingsDamaged;
  GeneralSettings s;
  int16_t textSize = ReadI16BE(bytes + kGenTextSize);
  if (textSize < 0 || textSize > kMaxTextSize) return kGeneralSettingsDamaged;
  // A length byte above 31 would copy past the 32-byte fontName buffer.
  if (bytes[kGenFontName] > kMaxSavedFontName) return kGeneralSettingsDamaged;
  ReadByteFields(bytes, &s);
  s.textSize = textSize;
  std::memcpy(s.fontName, bytes + kGenFontName, size_t(bytes[kGenFontName]) + 1);
  // At most 256 bytes starting at 124 end by 380, which is inside the base, so this copy never
  // reads past a record that passed the length check.
  std::memcpy(s.deviceName, bytes + kGenDeviceName, size_t(bytes[kGenDeviceName]) + 1);
  if (OSErr err = ReadAppendedFields(bytes, length, &s); err != noErr) return err;
  *out = s;
  return noErr;
}

// bytes must already hold a 447-byte image, normally the stored record, so every byte not named
// here keeps its old value.
void FillGeneralSettings(const GeneralSettings& s, uint8_t* bytes) {
  bytes[kGenSyncOption] = s.syncOption;
  bytes[kGenRecordOptions] = s.recordOptions;
  bytes[kGenRecordPassCount] = s.recordPassCount;
  bytes[kGenOutputPair] = s.outputPair;
  // Bits outside 1 to 3 keep what the stored byte had.
  bytes[kGenClickFlags] = uint8_t((bytes[kGenClickFlags] & ~0x0E) | (s.clickFlags & 0x0E));
  bytes[kGenCountInBars] = s.countInBars;
  bytes[kGenRecordCountInBars] = s.recordCountInBars;
  bytes[kGenRecordQuantize] = s.recordQuantize;
  WriteU16BE(bytes + kGenFileVersion, s.fileVersion);
  bytes[kGenEditingOptions] = s.editingOptions;
  for (int32_t i = 0; i < kEditValueCount; ++i) WriteI32BE(bytes + kGenEditValues + 4 * i, s.editValues[i]);
  WriteI16BE(bytes + kGenTextSize, s.textSize);
  uint8_t n = std::min<uint8_t>(s.fontName[0], kMaxSavedFontName);
  // The whole 32-byte font slot is cleared first, so a shorter new name leaves no tail of the old
  // one. The length is capped at 31.
  std::memset(bytes + kGenFontName, 0, 32);
  bytes[kGenFontName] = n;
  std::memcpy(bytes + kGenFontName + 1, s.fontName + 1, n);
  std::memcpy(bytes + kGenDeviceName, s.deviceName, size_t(s.deviceName[0]) + 1);
  // Rounds to 16.16 fixed point and clamps to the u32 range: 48000 gives 3145728000, which fits,
  // while any rate of 65536 or more saturates at the maximum.
  double fixed = std::clamp(std::round(double(s.sampleRate) * 65536.0), 0.0, 4294967295.0);
  WriteU32BE(bytes + kGenFixedRate, uint32_t(fixed));
  WriteFloatRate(bytes + kGenFloatRate, s.sampleRate);
  WriteU16BE(bytes + kGenResolution, uint16_t(s.resolution));
  WriteU16BE(bytes + kGenScaledTempo, s.scaledTempo);
  // The resolution and tempo are written a second time at their copy offsets.
  WriteU16BE(bytes + kGenResolutionCopy, uint16_t(s.resolution));
  WriteU16BE(bytes + kGenTempoCopy, s.scaledTempo);
  WriteU16BE(bytes + kGenTicksPerBar, s.ticksPerBar);
  bytes[kGenBeatsPerBar] = s.beatsPerBar;
  // Without a spray block, the bytes at 414 keep what the stored record had.
  if (s.hasSpray) std::memcpy(bytes + kGenSprayBlock, s.spray, kGenSprayBlockSize);
}

// When the preferences resource file cannot be selected, this returns noErr with *found false, so
// that case counts as no record at all.
OSErr ReadGeneralSettings(GeneralSettings* out, bool* found) {
  *found = false;
  if (UsePrefsResFile() != noErr || gPrefsResFile == -1) {
    UseAppResFile();
    return noErr;
  }
  Handle h = Get1Resource(kSettingsResType, kGeneralSettingsId);
  OSErr err = noErr;
  if (h) {
    *found = true;
    // The handle is locked while its bytes are parsed, then unlocked and released whatever the
    // parse returned.
    HLock(h);
    err = ParseGeneralSettings(reinterpret_cast<const uint8_t*>(*h), int32_t(GetHandleSize(h)), out);
    HUnlock(h);
    ReleaseResource(h);
  }
  UseAppResFile();
  return err;
}

OSErr WriteGeneralSettings(const GeneralSettings& s) {
  if (UsePrefsResFile() != noErr || gPrefsResFile == -1) {
    UseAppResFile();
    // Returns the pending resource error if there is one, otherwise fnfErr.
    return ResError() != noErr ? ResError() : OSErr(fnfErr);
  }
  Handle h = NewHandleClear(kGeneralSettingsSize);
  if (!h) {
    UseAppResFile();
    return memFullErr;
  }
  // The bytes of the stored record that nobody here names are kept; an unchanged record is
  // not written again. A preferences file without a record gets its first one.
  uint8_t old[kGeneralSettingsSize] = {};
  bool same = false;
  if (Handle stored = Get1Resource(kSettingsResType, kGeneralSettingsId)) {
    // A stored record longer than 447 bytes contributes only its first 447. A shorter one leaves
    // the rest of h zero, and it is always rewritten because same stays false.
    Size n = std::min<Size>(GetHandleSize(stored), kGeneralSettingsSize);
    std::memcpy(*h, *stored, size_t(n));
    std::memcpy(old, *stored, size_t(n));
    same = GetHandleSize(stored) == kGeneralSettingsSize;
    ReleaseResource(stored);
  }
  FillGeneralSettings(s, reinterpret_cast<uint8_t*>(*h));
  OSErr err = noErr;
  // The record is written only when the stored record was not full size or when filling changed a
  // byte. The unchanged path switches back to the application resource file here.
  if (!same || std::memcmp(old, *h, kGeneralSettingsSize) != 0)
    err = WriteBMIDResource(&h, kGeneralSettingsId, kSettingsName, true);
  else
    UseAppResFile();
  DisposeHandle(h);
  return err;
}
