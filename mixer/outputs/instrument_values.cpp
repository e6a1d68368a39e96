/*
 * Holds an instrument strip's shown values and sends them out. The Current* functions act on
 * gCurrentInstrument and gInstrumentWindowPart: part 0 selects the strip's own volume and pan, and
 * parts 1..8 select a send slot. SendInstrumentValue picks the route for a value: a filled
 * system-exclusive template, a MIDI control change, or the strip's engine channels. On the way it
 * may record the move or hand it to the sequencer. The per-strip helpers at the bottom briefly
 * switch those two globals through OnStripPart and put them back afterwards.
 * ResendAllInstrumentValues does the same while it walks every instrument.
 */
#include "mixer/outputs/instrument_values.h"

#include <vector>

#include "audio/engine/engine_state.h"
#include "mixer/outputs/engine_strip_levels.h"
#include "mixer/outputs/value_moves.h"
#include "mixer/outputs/value_templates.h"
#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "platform/threads/thread_pauses.h"
#include "sequencer/clock/sequencer_clock.h"
#include "sequencer/clock/sysex_sender.h"
#include "sequencer/midi/midi_short_messages.h"
#include "toolkit/drawing/row_metrics.h"
#include "song/instruments/driver_procs.h"
#include "song/instruments/instrument_table.h"
#include "song/instruments/instrument_volumes.h"
#include "song/model/song_context.h"

uint8_t gInstrumentWindowPart = 0;
uint8_t gInstrumentWindowOptions = 0;

namespace {

constexpr int32_t kInstSendPan = 2;
constexpr int32_t kInstSendFlags = 3;
constexpr uint8_t kSendAudible = 0x10;

// Send n's slot lies kInstSendSize bytes after send n-1's, so part 1 is kInstSends itself. The
// result only has meaning for parts that IsSendShown accepts.
uint8_t* ShownSendSlot(uint8_t* record) {
  return record + kInstSends + kInstSendSize * (gInstrumentWindowPart - 1);
}

// Aux busses are known by a flag in their record; the master is known by its address.
bool IsBusOrMaster(const uint8_t* record) {
  return (record[kInstFlags] & kInstFlagAuxBus) || record == GetMasterEntry();
}

// Fills a scratch buffer the template's size with the value and part 0's channel; only the n bytes
// filled are sent, in chunks, through the strip's driver procs and port. With part 0 off, nothing
// is sent and noErr is answered.
int16_t SendThroughTemplate(uint8_t* record, Handle templ, int32_t value) {
  if (!(record[kInstPartMask] & 1)) return noErr;
  std::vector<uint8_t> copy(size_t(GetHandleSize(templ)));
  int32_t n = FillValueTemplate(templ, value, record[kInstChannels], copy.data(), int32_t(copy.size()));
  if (n <= 0) return kBadTemplateErr;
  SendSysExChunked(copy.data(), uint32_t(n), ReadU32BE(record + kInstDriverProcs), record[kInstPorts]);
  return noErr;
}

// Controller 7 is first shaped for the device kind. Every value is then clamped to 0..127, and the
// status byte carries the low four bits of the strip's channel byte.
void SendControlChange(const uint8_t* record, uint8_t controller, int32_t value) {
  if (controller == kMainVolumeController) value = ClampMidiByte(ScaleVolumeForDevice(value, record[kInstDeviceKinds]));
  SendShortMessage(ReadU32BE(record + kInstDriverProcs), record[kInstPorts],
                   uint8_t(0xB0 | (record[kInstChannels] & 0x0F)), controller & 0x7F, uint8_t(ClampMidiByte(value)));
}

}  // namespace

// Works by pointer arithmetic from record 0. The offset must be an exact multiple of
// kInstrumentSize, and the table's record at that index must be this very address. An address
// inside a record therefore gives -1, while an offset of 2 * kInstrumentSize gives 2 when record 2
// sits there.
int32_t GetStripIndex(const uint8_t* record) {
  const uint8_t* first = GetInstrumentRecord(0);
  if (!first || !record || record < first) return -1;
  size_t offset = size_t(record - first);
  int32_t index = int32_t(offset / kInstrumentSize);
  return offset % kInstrumentSize == 0 && GetInstrumentRecord(index) == record ? index : -1;
}

uint8_t* CurrentInstrumentRecord() {
  // The upper bound is inclusive, so gInstrumentCount + gAuxBusCount itself is passed on to
  // GetInstrumentRecord.
  if (gCurrentInstrument < 0 || gCurrentInstrument > gInstrumentCount + gAuxBusCount) return nullptr;
  return GetInstrumentRecord(gCurrentInstrument);
}

// Only sends 1..8 exist: a larger part would reach past the send slots.
bool IsSendShown() {
  return gInstrumentWindowPart >= 1 && gInstrumentWindowPart <= kInstrumentSends && gCurrentInstrument >= 0 &&
         gCurrentInstrument < gInstrumentCount;
}

uint8_t* CurrentInstrumentSlotPtr() {
  uint8_t* record = CurrentInstrumentRecord();
  if (!record) return nullptr;
  // A send's pan sits kInstSendPan bytes into its slot, after the send's 16-bit level.
  return IsSendShown() ? ShownSendSlot(record) + kInstSendPan : record + kInstPan;
}

int32_t CurrentInstrumentSlotValue() {
  uint8_t* record = CurrentInstrumentRecord();
  if (!record) return 0;
  return IsSendShown() ? ReadU16BE(ShownSendSlot(record)) : GetInstrumentVolume(record);
}

int32_t SetCurrentInstrumentSlotValue(int32_t value) {
  uint8_t* record = CurrentInstrumentRecord();
  if (!record) return 0;
  if (!IsSendShown()) return SetInstrumentVolume(record, value);
  // A send's level is stored as a big-endian word, yet clamped to 0..127; 200, for example, stores
  // and returns 127.
  WriteU16BE(ShownSendSlot(record), uint16_t(ClampMidiByte(value)));
  return ClampMidiByte(value);
}

int32_t SetCurrentInstrumentSlotPan(int32_t value) {
  uint8_t* pan = CurrentInstrumentSlotPtr();
  if (!pan) return 0;
  *pan = uint8_t(ClampMidiByte(value));
  return *pan;
}

int32_t GetCurrentInstrumentLevel(bool audibleOnly) {
  uint8_t* record = CurrentInstrumentRecord();
  if (!record) return 0;
  bool audible = record[kInstFlags] & kInstFlagActive;
  if (audibleOnly) {
    // With a send shown, audibility comes from the send's own flag (0x10 of its flags byte), not
    // from the strip's active flag.
    if (IsSendShown()) return (ShownSendSlot(record)[kInstSendFlags] & kSendAudible) ? CurrentInstrumentSlotValue() : 0;
    if (!audible) return 0;
    int32_t v = GetInstrumentVolume(record);
    return record[kInstVolumeController] == kMainVolumeController ? ClampMidiByte(v) : v;
  }
  int32_t v = GetInstrumentVolume(record);
  // Aux busses and the master are handled as controller 7 whatever their stored controller, so
  // they answer 0 when not active.
  uint8_t controller = IsBusOrMaster(record) ? kMainVolumeController : record[kInstVolumeController];
  if (controller != kMainVolumeController) return v;
  return audible ? ClampMidiByte(v) : 0;
}

uint8_t GetInstrumentDevice(const uint8_t* record) {
  if (!record) return 0;
  if (IsBusOrMaster(record)) return kDeviceKindAudio;
  uint8_t kind = record[kInstDeviceKinds];
  // Any other kind answers 0, which SendInstrumentValue takes to mean a plain MIDI strip that gets
  // a control change.
  return kind == kDeviceKindAudio || kind == kDeviceKindPlugin || kind == kDeviceKindReWire ? kind : 0;
}

int16_t SendInstrumentValue(uint8_t* record, uint8_t templateBit, int32_t templateField,
                            int32_t controllerField, int32_t value, int32_t mode) {
  if (!record) return noErr;
  // The template handle is stored as a big-endian word inside the record.
  Handle templ(ReadU32BE(record + templateField));
  const bool throughTemplate = (record[kInstMixerFlags] & templateBit) && templ;
  // A template value goes out through output part 0 alone: with that part off, nothing is
  // sent and nothing recorded.
  if (throughTemplate && !(record[kInstPartMask] & 1)) return noErr;
  int16_t err = noErr;
  // Recording takes precedence: the hand-off to the sequencer happens only while moves are not
  // recorded, and neither happens for kValueSendOnly.
  if (mode != kValueSendOnly && AreValueMovesRecorded())
    err = RecordValueMove(record, templateBit, templateField, controllerField, value);
  else if (mode != kValueSendOnly && !GetInstrumentDevice(record) && SongTrackPlaysStrip(record))
    // Not recorded here: a plain MIDI strip that a track plays through hands the value to the
    // sequencer's input, which records it as it records a controller played into it.
    HandValueToRecorder(record, throughTemplate ? templ : Handle(), record[controllerField], value);
  if (throughTemplate) {
    int16_t sent = SendThroughTemplate(record, templ, value);
    // A recording error takes the place of the template send's result.
    return err != noErr ? err : sent;
  }
  if (!GetInstrumentDevice(record)) SendControlChange(record, record[controllerField], value);
  else ApplyStripLevelsToEngine(GetStripIndex(record));
  return err;
}

int16_t SendCurrentVolume(int32_t mode) {
  return SendInstrumentValue(CurrentInstrumentRecord(), kVolumeThroughTemplate, kInstVolumeAssignment,
                             kInstVolumeController, GetCurrentInstrumentLevel(true), mode);
}

int16_t SendCurrentPan(int32_t mode) {
  // The pan comes from the shown slot, so with a send shown this sends the send's pan through the
  // strip's pan template or controller.
  uint8_t* pan = CurrentInstrumentSlotPtr();
  if (!pan) return noErr;
  return SendInstrumentValue(CurrentInstrumentRecord(), kPanThroughTemplate, kInstPanAssignment,
                             kInstPanController, *pan, mode);
}

namespace {

// Runs body with strip index current and the window's shown part set to part; both are kept.
template <typename Body>
void OnStripPart(int32_t index, int32_t part, Body body) {
  // Without a record, body does not run and the globals are not touched. Otherwise the Current*
  // functions inside body see strip index and the given part.
  if (!GetInstrumentRecord(index)) return;
  int32_t kept = gCurrentInstrument;
  uint8_t keptPart = gInstrumentWindowPart;
  gCurrentInstrument = index;
  gInstrumentWindowPart = uint8_t(part);
  body();
  gCurrentInstrument = kept;
  gInstrumentWindowPart = keptPart;
}

int32_t CurrentSlotLevel(bool volume) {
  if (volume) return CurrentInstrumentSlotValue();
  const uint8_t* pan = CurrentInstrumentSlotPtr();
  // For a pan, -1 stands for "no slot"; a volume reads 0 in that case.
  return pan ? *pan : -1;
}

// The song keeps the strips' levels: a level that moved is a change of the song.
void MarkSongIfLevelMoved(bool volume, int32_t before) {
  if (CurrentSlotLevel(volume) != before) SetSongModified();
}

// Runs set and send on strip index's own values.
void OnStripOwnValues(int32_t index, int32_t value, bool volume) {
  OnStripPart(index, 0, [&] {
    const int32_t before = CurrentSlotLevel(volume);
    // The old level is read before storing, so the song is marked modified only when the stored
    // value really changed; the send follows the store.
    volume ? SetCurrentInstrumentSlotValue(value) : SetCurrentInstrumentSlotPan(value);
    MarkSongIfLevelMoved(volume, before);
    volume ? SendCurrentVolume(kValueSendAndRecord) : SendCurrentPan(kValueSendAndRecord);
  });
}

}  // namespace

void SetStripVolumeAndSend(int32_t index, int32_t volume) {
  OnStripOwnValues(index, volume, true);
}

void SetStripPanAndSend(int32_t index, int32_t pan) {
  OnStripOwnValues(index, pan, false);
}

int32_t ReadStripSlotLevel(int32_t index, int32_t part, bool volume) {
  int32_t level = -1;
  OnStripPart(index, part, [&] { level = CurrentSlotLevel(volume); });
  return level;
}

int32_t StepStripSlotAndSend(int32_t index, int32_t part, bool volume, int32_t step) {
  int32_t level = -1;
  OnStripPart(index, part, [&] {
    int32_t now = CurrentSlotLevel(volume);
    // A negative reading leaves level at -1, and nothing is stored or sent.
    if (now < 0) return;
    // The setters clamp to 0..127: a pan of 120 stepped by 10, for example, stores and answers
    // 127.
    level = volume ? SetCurrentInstrumentSlotValue(now + step) : SetCurrentInstrumentSlotPan(now + step);
    MarkSongIfLevelMoved(volume, now);
    volume ? SendCurrentVolume(kValueSendAndRecord) : SendCurrentPan(kValueSendAndRecord);
  });
  return level;
}

void SendProgramChange(uint8_t* record, int32_t chosen) {
  if (!record) return;
  // With programs numbered from one, a chosen 1 becomes program 0. The result is clamped to 0..127
  // and written to both program bytes before it is sent.
  int32_t program = ClampMidiByte((record[kInstOptions] & kInstOptionProgramsFromOne) ? chosen - 1 : chosen);
  record[kInstProgram] = uint8_t(program);
  record[kInstTrackByte71] = uint8_t(program);
  SendTwoByteMessage(ReadU32BE(record + kInstDriverProcs), record[kInstPorts],
                     uint8_t(0xC0 | (record[kInstChannels] & 0x0F)), uint8_t(program));
}

void SetMasterVolumeFromWindow(int32_t volume) {
  SetMasterVolume(volume);
  // The engine's master level and the MIDI volume factor are copied from the master gain globals
  // before the re-send below.
  gMasterLevel = gMasterCurveGain;
  gMidiVolumeFactor = int16_t(gMasterGain);
  ResendAllInstrumentValues();
}

void ResendAllInstrumentValues() {
  int32_t kept = gCurrentInstrument;
  uint8_t keptPart = gInstrumentWindowPart;
  // Part 0 makes each strip send its own volume and pan rather than a send's.
  gInstrumentWindowPart = 0;
  bool playing = IsClockTaskPlaying();
  int32_t withoutChannel = 0;
  for (int32_t i = 0; i < gInstrumentCount; ++i) {
    uint8_t* record = GetInstrumentRecord(i);
    uint8_t kind = record ? record[kInstDeviceKinds] : 0;
    // Plug-in and ReWire strips are skipped; the loop stops at gInstrumentCount, so it never
    // reaches the aux busses.
    if (!record || kind == kDeviceKindPlugin || kind == kDeviceKindReWire) continue;
    gCurrentInstrument = i;
    SendCurrentVolume(kValueSendOnly);
    SendCurrentPan(kValueSendOnly);
    // With 20 strips without an engine channel while playing, the pause follows the 8th and the
    // 16th of them.
    if (playing && !StripHasEngineChannel(i) && ++withoutChannel % 8 == 0) PauseThreadMicros(1000);
  }
  // Restores the current strip and part that the loop switched.
  gCurrentInstrument = kept;
  gInstrumentWindowPart = keptPart;
}

int32_t ReturnZero() { return 0; }
