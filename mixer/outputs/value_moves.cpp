/*
 * Writes a strip's volume and pan into the song, either as automation points of the strip's rack
 * or as controller or template events in tracks. RecordValueMove picks the rack path through
 * KeepsValuesInRack; otherwise it walks GetValueRecordTracks and switches the current track index
 * for each one, then restores it, because WriteInstrumentValueEvent and the helpers below act on
 * the current track's event list. A controller event already at the tick is overwritten and
 * unflagged instead of getting a second one beside it. HandValueToRecorder instead gives the value
 * to the sequencer's recorder as a raw message.
 */
#include "mixer/outputs/value_moves.h"

#include <algorithm>
#include <vector>

#include "editors/automation/automation_points.h"
#include "mixer/outputs/instrument_values.h"
#include "mixer/outputs/value_marks.h"
#include "mixer/outputs/value_templates.h"
#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "sequencer/clock/sequencer_clock.h"
#include "sequencer/midi/midi_input.h"
#include "sequencer/midi/realtime_processors.h"
#include "sequencer/midi/recording/handed_messages.h"
#include "song/instruments/driver_procs.h"
#include "song/conductor/sample_position.h"
#include "song/events/data_events.h"
#include "song/events/event_lists.h"
#include "song/events/event_seek.h"
#include "song/instruments/instrument_table.h"
#include "song/instruments/instrument_volumes.h"
#include "song/instruments/rack_automation_fields.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/model/track_edit_brackets.h"
#include "song/model/transport_hooks.h"
#include "song/model/utility_track_access.h"

namespace {

// The controller event of the strip's controller at tick in the current track, or null.
uint8_t* FindControllerEventAt(uint32_t tick, uint8_t controller, uint8_t channel, bool anyChannel) {
  Handle list = GetCurrentTrackEventList();
  if (!list || !*list) return nullptr;
  uint8_t* start = reinterpret_cast<uint8_t*>(*list);
  uint32_t size = uint32_t(GetHandleSize(list));
  // The loop stops at the first event whose time differs from tick, so only events at exactly tick
  // are looked at.
  uint8_t* e = SeekEventListWithin(start, size, int32_t(tick));
  while (e < start + size && SeqEventTime(e) == tick) {
    uint32_t step = EventStepWithin(e, uint32_t(start + size - e));
    // A step of 0 means the event cannot be stepped over within the remaining bytes; breaking
    // avoids an endless loop.
    if (step == 0) break;
    // With anyChannel the controller matches on any channel, as EventMatches in value_marks does,
    // so an event marked during a drag is the one found and replaced.
    if (SeqEventKind(e) == kKindController && e[kEventData1] == controller && (anyChannel || EventChannel(e) == channel))
      return e;
    e += step;
  }
  return nullptr;
}

int16_t WriteControllerEvent(const uint8_t* record, uint8_t controller, int32_t value, uint32_t tick) {
  uint8_t channel = record[kInstChannels] & 0x0F;
  bool ownChannel = gCurrentTrack && (gCurrentTrack[kTrackFlags] & kTrackFlagPlaysInstrument);
  // Out-of-range values are pinned to the 7-bit data range, e.g. 140 becomes 127 and -3 becomes 0.
  uint8_t v = uint8_t(std::clamp(value, 0, 127));
  // Replacing the existing event keeps the number of matching events at this tick unchanged, so
  // the places noted in a drag's ValueMarks stay right.
  if (uint8_t* e = FindControllerEventAt(tick, controller, channel, ownChannel)) {
    e[kEventData2] = v;
    e[kEventFlags] &= uint8_t(~kEventFlagged);  // the value written plays
    return noErr;
  }
  // The controller number is masked to 7 bits, as a MIDI data byte must be.
  return InsertShortEvent(channel, tick, kKindController, controller & 0x7F, v);
}

int16_t WriteTemplateEvent(const uint8_t* record, Handle templ, int32_t value, uint32_t tick) {
  // The buffer is as large as the whole template handle, which is at least the message length
  // FillValueTemplate accepts; n <= 0 means the template could not be filled.
  std::vector<uint8_t> copy(size_t(GetHandleSize(templ)));
  int32_t n = FillValueTemplate(templ, value, record[kInstChannels], copy.data(), int32_t(copy.size()));
  if (n <= 0) return kBadTemplateErr;
  return InsertDataEventAt(tick, copy.data(), uint32_t(n));
}

}  // namespace

bool KeepsValuesInRack(const uint8_t* record) {
  InstrumentView view(const_cast<uint8_t*>(record));
  // Without an insert rack the values go to track events, for the master too.
  if (!view.InsertRack()) return false;
  return view.DeviceKind(0) == kDeviceKindPlugin || view.HasFlag(kInstFlagAuxBus) || record == GetMasterEntry();
}

std::vector<int32_t> GetValueRecordTracks() {
  std::vector<int32_t> tracks;
  if (!gCurrentSong) return tracks;
  // The song's track count is a big-endian 16-bit field.
  int32_t count = ReadU16BE(gCurrentSong + kSongTrackCount);
  for (int32_t i = 0; i < count; ++i)
    if (uint8_t* te = GetTrackEntryAt(i); te && (te[kTrackModeFlags] & kTrackModeArmed)) tracks.push_back(i);
  // The record track is a signed byte where negative means none. It is used only when no track is
  // armed: none armed and record track 2 gives {2}.
  int8_t recordTrack = int8_t(gCurrentSong[kSongRecordTrack]);
  if (tracks.empty() && recordTrack >= 0 && recordTrack < count) tracks.push_back(recordTrack);
  return tracks;
}

bool AreValueMovesRecorded() {
  return (gInstrumentWindowOptions & kRecordValueMoves) && IsClockTaskPlaying() &&
         !(gMidiInputFlags & kInputPollSuspended);
}

int16_t WriteInstrumentValueEvent(uint8_t* record, uint8_t templateBit, int32_t templateField,
                                  int32_t controllerField, int32_t value, uint32_t tick) {
  if (!record) return paramErr;
  // The track's event list must exist before the write, and a failure returns before the edit
  // bracket opens.
  OSErr err = EnsureTrackEventList();
  if (err != noErr) return err;
  BeginTrackEdit();
  // The template handle is used only when the strip's template bit is set and the stored handle is
  // nonzero; otherwise a plain controller event is written, which is what TargetOf in value_marks
  // expects.
  Handle templ(ReadU32BE(record + templateField));
  if ((record[kInstMixerFlags] & templateBit) && templ) err = WriteTemplateEvent(record, templ, value, tick);
  else err = WriteControllerEvent(record, record[controllerField], value, tick);
  EndTrackEdit();
  if (err == noErr) SetSongModified();
  return err;
}

int16_t AddStripValuePoint(uint8_t* record, int32_t controllerField, int32_t value, uint32_t tick) {
  Handle rack = InstrumentView(record).InsertRack();
  if (!rack) return kNoTrackRackErr;
  bool volume = controllerField == kInstVolumeController;
  // The send kinds apply only to the window's own strip, whose send is the one shown; any other
  // record gets the plain volume or pan kind.
  bool send = IsSendShown() && record == CurrentInstrumentRecord();
  uint8_t kind = volume ? (send ? kAutomationSendLevel : kAutomationVolume) : (send ? kAutomationSendPan : kAutomationPan);
  int16_t target = send ? int16_t(GetSendBus(record, gInstrumentWindowPart - 1)) : 0;
  // The tick is raised to at least 1, converted at the rack's rate, and a negative position
  // becomes 0.
  int64_t position = TickToSamplePosition(int32_t(std::max<uint32_t>(tick, 1)), GetRackSampleRate(rack));
  // A volume fills only the level, taken through the volume curve; a pan fills only the pan,
  // pinned to 0..127.
  int32_t level = volume ? int32_t(VolumeCurveValue(value)) : 0;
  int16_t pan = volume ? 0 : int16_t(std::clamp(value, 0, 127));
  return AddAutomationPoint(AutomationListRef{rack}, uint64_t(std::max<int64_t>(position, 0)), level, pan, kind, target);
}

int16_t WriteStripValues(bool withPlugin, uint32_t tick, int32_t which) {
  uint8_t* record = CurrentInstrumentRecord();
  if (!record) return paramErr;
  int16_t err = noErr;
  // Bit 1 of which asks for the volume and bit 2 for the pan; which = 3 writes both, but the pan
  // is skipped when the volume write fails.
  if (which & 1) {
    int32_t v = CurrentInstrumentSlotValue();
    err = withPlugin ? AddStripValuePoint(record, kInstVolumeController, v, tick)
                     : WriteInstrumentValueEvent(record, kVolumeThroughTemplate, kInstVolumeAssignment,
                                                 kInstVolumeController, v, tick);
  }
  if ((which & 2) && err == noErr) {
    const uint8_t* pan = CurrentInstrumentSlotPtr();
    // With no pan slot the centre value 64 is written.
    int32_t v = pan ? *pan : 64;
    err = withPlugin ? AddStripValuePoint(record, kInstPanController, v, tick)
                     : WriteInstrumentValueEvent(record, kPanThroughTemplate, kInstPanAssignment, kInstPanController,
                                                 v, tick);
  }
  return err;
}

bool SongTrackPlaysStrip(const uint8_t* record) {
  const int32_t index = GetStripIndex(record);
  if (!gCurrentSong || index < 0) return false;
  const int32_t count = ReadU16BE(gCurrentSong + kSongTrackCount);
  for (int32_t i = 0; i < count; ++i) {
    const uint8_t* te = GetTrackEntryAt(i);
    if (!te) continue;
    // A track that plays an instrument matches by its first instrument's index; any other track
    // matches when its MIDI output equals the strip's port. The first match returns.
    if (te[kTrackFlags] & kTrackFlagPlaysInstrument) {
      if (GetTrackInstrument(te, 0) == index) return true;
    } else if (te[kTrackMidiOutput] == record[kInstPorts]) {
      return true;
    }
  }
  return false;
}

bool HandValueToRecorder(const uint8_t* record, Handle templ, uint8_t controller, int32_t value) {
  const uint32_t tick = GetCurrentSongPosition();
  if (templ) {
    std::vector<uint8_t> copy(size_t(GetHandleSize(templ)));
    const int32_t n = FillValueTemplate(templ, value, record[kInstChannels], copy.data(), int32_t(copy.size()));
    return n > 0 && HandMessageToRecorder(copy.data(), n, tick);
  }
  // The value as the strip's output gets it.
  if (controller == kMainVolumeController) value = ScaleVolumeForDevice(value, record[kInstDeviceKinds]);
  // 0xB0 is the control-change status, with the channel in the low nibble: a channel byte of 0x13
  // gives 0xB3.
  const uint8_t bytes[3] = {uint8_t(0xB0 | (record[kInstChannels] & 0x0F)), uint8_t(controller & 0x7F),
                            uint8_t(std::clamp(value, 0, 127))};
  return HandMessageToRecorder(bytes, 3, tick);
}

int16_t RecordValueMove(uint8_t* record, uint8_t templateBit, int32_t templateField, int32_t controllerField,
                        int32_t value) {
  // Tick 0 is raised to 1, as in the other writers.
  uint32_t tick = std::max<uint32_t>(GetSongPositionTick(), 1);
  if (KeepsValuesInRack(record)) return AddStripValuePoint(record, controllerField, value, tick);
  int32_t kept = GetCurrentTrackIndex();
  int16_t err = noErr;
  for (int32_t track : GetValueRecordTracks()) {
    SetCurrentTrackIndex(track);
    int16_t e = WriteInstrumentValueEvent(record, templateBit, templateField, controllerField, value, tick);
    // The first error is kept, but the remaining tracks are still written.
    if (err == noErr) err = e;
  }
  SetCurrentTrackIndex(kept);
  return err;
}
