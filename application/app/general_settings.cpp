/*
 * Moves the general settings record of the preferences into the program's globals and back.
 * ReadRecord reads the record and reports a damaged one. ApplyGeneralSettings loads the click
 * settings, then applies sample rate, resolution, meter, record pass, edit values and spray
 * settings from the record, while ReadFontSettings applies only the font. SaveSetupResource goes
 * the other way: it starts from the stored record, overwrites the parts the Take helpers gather
 * from the globals and writes it back, so fields no helper touches keep their stored values.
 */
#include "application/app/general_settings.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "audio/devices/audio_driver.h"
#include "audio/devices/coreaudio_io.h"
#include "editing/nudge_amount.h"
#include "editing/clipboard/paste_options.h"
#include "editing/transforms/note_maps.h"
#include "editing/transforms/quantize_settings.h"
#include "editing/transforms/value_settings.h"
#include "editors/key_commands.h"
#include "performance/spray_settings.h"
#include "platform/quickdraw/text.h"
#include "sequencer/clock/click_settings.h"
#include "sequencer/midi/midi_utilities.h"
#include "sequencer/transport/record_options.h"
#include "sequencer/transport/sync_source.h"
#include "sequencer/transport/transport_engine.h"
#include "base/app_state.h"
#include "base/error_report.h"
#include "toolkit/drawing/text_drawing.h"
#include "toolkit/windows/list_font.h"
#include "song/conductor/conductor_document_header.h"
#include "song/conductor/conductor_map.h"
#include "song/conductor/timebase.h"
#include "song/documents/document_file.h"
#include "song/prefs/general_settings.h"

namespace {

constexpr uint32_t kMaxControllerNumber = 127;
// Bits 9-11 of the click settings' flags are bits 1-3 of the record's click byte.
constexpr int32_t kClickFlagsShift = 8;
constexpr uint16_t kClickFlagsInWord = 0x0E00;

// The record, or false when there is none or it is damaged (reported).
bool ReadRecord(GeneralSettings* s) {
  bool found = false;
  // A read error is printed but not passed on; callers only see false.
  OSErr err = ReadGeneralSettings(s, &found);
  if (err != noErr) {
    std::fprintf(stderr, "Zarin: the general settings in the preferences are damaged (error %d) and are not used.\n",
                 int(err));
    std::fflush(stderr);
  }
  return found && err == noErr;
}

void ApplyAudioSettings(const GeneralSettings& s) {
  gAudioSampleRate = s.sampleRate;
  gPreferredSampleRate = s.sampleRate;
}

void ApplySavedMeter(const GeneralSettings& s) {
  if (s.ticksPerBar == 0 || s.beatsPerBar == 0) return;
  gConductorState.beatsPerBar = s.beatsPerBar;
  // Integer division, then ticks per bar is rebuilt from it: 1920 over 4 beats gives 480 and 1920,
  // but 1000 over 3 gives 333 and 999.
  gConductorState.ticksPerBeat = s.ticksPerBar / s.beatsPerBar;
  gConductorState.ticksPerBar = int32_t(s.beatsPerBar) * gConductorState.ticksPerBeat;
  SetMeterAt(1);
}

void ApplyRecordPassSettings(const GeneralSettings& s) {
  gRecordOptions = s.recordOptions;
  // A stored count of 0 becomes 1; count-in bars are capped at kMaxCountInBars.
  gRecordPassCount = std::max<uint8_t>(s.recordPassCount, 1);
  gCountInBars = std::min<uint8_t>(s.countInBars, kMaxCountInBars);
  gRecordCountInBars = std::min<uint8_t>(s.recordCountInBars, kMaxCountInBars);
  gRecordQuantizeOptions = s.recordQuantize;
  // Only bits 9-11 are replaced: clickFlags 0x06 shifts to 0x0600, and the other bits of the
  // loaded click settings stay.
  gClickSettings.flags = uint16_t((gClickSettings.flags & ~kClickFlagsInWord) | (s.clickFlags << kClickFlagsShift));
}

void ApplyEditValues(const GeneralSettings& s) {
  gTransformOptions = uint8_t((gTransformOptions & ~kOnlyControllerN) | (s.editingOptions & kOnlyControllerN));
  if (!s.hasEditValues) return;  // a record of a layout without them keeps the defaults
  const int32_t* v = s.editValues;
  gNudgeWord = uint32_t(v[kEditNudgeWord]);
  gVelocityStep = uint8_t(std::clamp(v[kEditVelocityStep], 0, 127));
  // The cast turns a negative controller into a huge value, so it is skipped like any value over
  // 127 and the current controller stays.
  if (uint32_t(v[kEditController]) <= kMaxControllerNumber) gTransformController = v[kEditController];
  gRepeatTransposition.sourceNote = uint8_t(std::clamp(v[kEditRepeatSource], 0, 127));
  gRepeatTransposition.targetNote = uint8_t(std::clamp(v[kEditRepeatTarget], 0, 127));
  gRepeatTransposition.flags = uint16_t(v[kEditRepeatFlags]);
  gInversionChoice = uint8_t(v[kEditInversionChoice] & (kInversionInvert | kInversionRetrograde));
  gChordWindow = uint8_t(std::clamp(v[kEditChordWindow], 0, 255));
}

void TakeEditValues(GeneralSettings* s) {
  // Only the kOnlyControllerN bit is taken from the globals; the record's other editing-option
  // bits stay as read.
  s->editingOptions = uint8_t((s->editingOptions & ~kOnlyControllerN) | (gTransformOptions & kOnlyControllerN));
  int32_t* v = s->editValues;
  v[kEditNudgeWord] = int32_t(gNudgeWord);
  v[kEditVelocityStep] = gVelocityStep;
  v[kEditController] = gTransformController;
  v[kEditRepeatSource] = gRepeatTransposition.sourceNote;
  v[kEditRepeatTarget] = gRepeatTransposition.targetNote;
  v[kEditRepeatFlags] = gRepeatTransposition.flags;
  v[kEditInversionChoice] = gInversionChoice;
  v[kEditChordWindow] = gChordWindow;
}

void TakeRecordPassSettings(GeneralSettings* s) {
  s->syncOption = uint8_t(GetSyncSource());
  s->recordOptions = gRecordOptions;
  s->recordPassCount = gRecordPassCount;
  s->countInBars = gCountInBars;
  s->recordCountInBars = gRecordCountInBars;
  s->recordQuantize = gRecordQuantizeOptions;
  s->clickFlags = uint8_t((gClickSettings.flags & kClickFlagsInWord) >> kClickFlagsShift);
}

void TakeMeter(GeneralSettings* s) {
  const ConductorState& meter = gConductorState;
  // A meter that cannot fit the record's 16-bit ticks per bar is saved as zeros, which
  // ApplySavedMeter skips on load. For example, 4 beats of 480 give 1920, which fits.
  bool fits = meter.beatsPerBar >= 1 && meter.beatsPerBar <= kMaxBeatsPerBar && meter.ticksPerBeat > 0 &&
              int64_t(meter.beatsPerBar) * meter.ticksPerBeat <= 0xFFFF;
  s->beatsPerBar = fits ? uint8_t(meter.beatsPerBar) : 0;
  s->ticksPerBar = fits ? uint16_t(meter.beatsPerBar * meter.ticksPerBeat) : 0;
}

void TakeFont(GeneralSettings* s) {
  s->textSize = gDefaultFontSize;
  Str255 font;
  GetFontName(gDefaultFontId, font);
  // Pascal string: the length byte is capped at kMaxSavedFontName and only that many characters
  // are copied.
  s->fontName[0] = std::min<uint8_t>(font[0], kMaxSavedFontName);
  std::memcpy(s->fontName + 1, font + 1, s->fontName[0]);
}

}  // namespace

void ReadFontSettings() {
  GeneralSettings s;
  if (!ReadRecord(&s)) return;
  if (s.textSize > 0) gDefaultFontSize = s.textSize;
  if (s.fontName[0] != 0) SetListFontByName(s.fontName, gDefaultFontSize, false);
}

void ApplyGeneralSettings() {
  // Loaded first, so the record's click bits are laid over them.
  LoadClickSettings();
  GeneralSettings s;
  bool found = ReadRecord(&s);
  if (found) ApplyAudioSettings(s);
  // The resolution changes even with no record, falling back to gDocumentResolution also when the
  // stored one is 0.
  ChangeResolutionTo(found && s.resolution ? s.resolution : gDocumentResolution);
  if (!found) return;
  ApplySavedMeter(s);
  ApplyRecordPassSettings(s);
  ApplyEditValues(s);
  if (s.hasSpray) TakeSprayPrefs(s.spray);
}

void RestoreTransformController(const PrefsSettings* s) {
  uint32_t controller = GetSetting(s, kSetLaneController);
  if (controller <= kMaxControllerNumber) gTransformController = int32_t(controller);
}

void SaveSetupResource() {
  // Nothing is saved unless the suspend-resume bit of the first app-state word is set.
  if (!(gAppState[0] & kAppWord0SuspendResume)) return;
  GeneralSettings s;
  bool found = false;
  // A failed read starts from a default record; found is not used.
  if (ReadGeneralSettings(&s, &found) != noErr) s = GeneralSettings();
  TakeFont(&s);
  TakeRecordPassSettings(&s);
  TakeEditValues(&s);
  TakeMeter(&s);
  static_assert(kGenSprayBlockSize == kSprayPrefsSize);
  StoreSprayPrefs(s.spray);
  s.hasSpray = true;
  s.fileVersion = gSongFileVersion;
  // A sample rate of 0 or below is saved as kDefaultSampleRate.
  s.sampleRate = gAudioSampleRate > 0.0f ? gAudioSampleRate : kDefaultSampleRate;
  s.resolution = gTicksPerQuarter;
  s.scaledTempo = uint16_t(GetScaledTempo());
  if (OSErr err = WriteGeneralSettings(s); err != noErr) ReportError(err);
}
