/*
 * Pastes a range of the clipboard into the current data lane, into the conductor map, or as
 * plug-in automation points. PasteLaneOrConductor sets the time selection to the destination
 * range, optionally clears the lane there, and then picks one of three paths. Conductor clipboards
 * go through PasteConductorRange. Plug-in pane copies go through PasteRackPoints and
 * PasteAutomationPoints. Event copies go through PasteEventsIntoLane, which turns each event into
 * a lane value. Every lane write ends in WriteLaneValue, which maps a 0..16383 value onto a
 * channel event, a tempo, a master volume or a parameter point. Tick counts and tempos are
 * rescaled between the clipboard song's resolution and the destination's.
 */
#include "editing/clipboard/lane_paste.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "editing/clipboard/clipboard_copy.h"
#include "editing/edit_context.h"
#include "editing/clipboard/event_clipboard.h"
#include "editing/event_cursor.h"
#include "editing/event_filters.h"
#include "editors/lanes/lane_scale.h"
#include "editing/clipboard/paste_events.h"
#include "editing/clipboard/paste_options.h"
#include "editing/time_range_clear.h"
#include "editors/automation/automation_points.h"
#include "editors/automation/focused_plugin.h"
#include "editors/automation/rack_focus.h"
#include "editors/timeline/lane_values.h"
#include "platform/memory/memory.h"
#include "toolkit/windows/editor_panes.h"
#include "toolkit/windows/track_view_modes.h"
#include "song/conductor/conductor_map.h"
#include "song/conductor/markers.h"
#include "song/conductor/sample_position.h"
#include "song/events/event_filter_slots.h"
#include "song/events/event_sort.h"
#include "song/events/seq_event.h"
#include "song/events/time_selection.h"
#include "song/instruments/rack_automation_fields.h"
#include "song/model/clipboard_record.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/model/track_length.h"

namespace {

// Caps the end of the destination range: a start of 0x7ffffff0 with a length of 0x100 ends at
// 0x7ffffffe instead of overflowing.
constexpr uint32_t kLastPasteTick = 0x7ffffffe;

// Returns 0 for a missing or invalid song; a 0 on either side turns off the rescaling below.
uint16_t SongResolution(Handle song) {
  if (!song || !IsValidHandle(song)) return 0;
  return ReadU16BE(HandleData(song) + kSongResolution);
}

uint16_t DestinationResolution() { return gCurrentSong ? ReadU16BE(gCurrentSong + kSongResolution) : 0; }

// A clipboard tempo rescaled to the destination's resolution.
int64_t ToDestinationTempo(int64_t tempo) {
  uint16_t from = SongResolution(gClipboardPart2), to = DestinationResolution();
  return from > 0 && to > 0 ? tempo * from / to : tempo;
}

// A tick count of the clipboard song at the destination's resolution.
int32_t ToDestinationTicks(int32_t ticks) {
  uint16_t from = SongResolution(gClipboardPart2), to = DestinationResolution();
  return from > 0 && to > 0 ? int32_t(int64_t(ticks) * to / from) : ticks;
}

// A tempo record's value on the lane scale, rescaled to the destination's resolution.
int32_t TempoLaneValue(int32_t tempo) {
  return int32_t(std::min<int64_t>(ToDestinationTempo(tempo) * 16384 / GetLaneRange(kLaneTempo), 16384));
}

// d is the tick shift from the clipboard to the destination. A list paste inserts the record
// itself, and only a selected one unless kPasteAllConductor is set. A lane paste writes a value,
// but only for records of the clipboard's conductor lane, where 0 accepts either lane.
OSErr PasteConductorRecord(const uint8_t* record, int32_t d, bool fromList) {
  ConductorRecordView r(const_cast<uint8_t*>(record));
  int32_t tick = r.Tick() + d;
  if (fromList) {
    if (!(gPasteOptions & kPasteAllConductor) && !(r.Flags() & kConductorSelected)) return noErr;
    // InsertConductorRecordAt takes a writable record, and the caller's record is const.
    std::vector<uint8_t> copy(record, record + kConductorRecordSize);
    return InsertConductorRecordAt(copy.data(), tick);
  }
  uint8_t lane = GetClipboardRecord()[kClipboardConductorLane];
  if (lane != 0 && lane != r.Kind()) return noErr;
  uint16_t value = ReadU16BE(record + kConductorValueOffset);
  if (r.Kind() == kConductorTempo) return WriteLaneValue(CurrentLaneIndex(), uint32_t(tick), TempoLaneValue(value));
  // Master volume is stored as one byte here; multiplying by 128 puts it at the top 7 bits of the
  // 14-bit lane value.
  if (r.Kind() == kConductorMasterVolume) return WriteLaneValue(CurrentLaneIndex(), uint32_t(tick), value * 128);
  return noErr;
}

// The clipboard's meter (from) set at start where the destination's (at) differs; its tick
// counts taken to the destination's resolution.
OSErr PasteStartMeter(const ConductorState& from, const ConductorState& at, uint32_t start) {
  // Converted before the comparison, so the same meter at another resolution compares equal: 480
  // ticks per beat from resolution 480 equals 960 at resolution 960.
  int32_t ticksPerBeat = ToDestinationTicks(from.ticksPerBeat);
  if (from.beatsPerBar == at.beatsPerBar && ticksPerBeat == at.ticksPerBeat) return noErr;
  // The new meter is passed through gConductorState; PasteStartSettings puts the kept state back
  // afterwards.
  gConductorState.beatsPerBar = from.beatsPerBar;
  gConductorState.ticksPerBeat = ticksPerBeat;
  gConductorState.ticksPerBar = ToDestinationTicks(from.ticksPerBar);
  return SetMeterAt(int32_t(start));
}

// The meter, tempo and key in force at the clipboard's start are set at the paste point where
// the destination's differ there, so that the pasted records sound as they did.
OSErr PasteStartSettings(uint32_t sourceStart, uint32_t start) {
  if (!gClipboardPart2 || !gCurrentSong) return noErr;
  ConductorState from, at;
  // from is read in the clipboard song at its own start, at in the destination song at the paste
  // point.
  GetConductorStateAtInSong(int32_t(sourceStart), reinterpret_cast<uint8_t*>(HandleData(gClipboardPart2)), &from);
  GetConductorStateAtInSong(int32_t(start), gCurrentSong, &at);
  ConductorState kept = gConductorState;
  // Only the first error is kept, and the tempo and key steps still run after a failed meter.
  OSErr first = PasteStartMeter(from, at, start);
  // Only the tempo's low 16 bits are rescaled; the result is capped at INT32_MAX and then passed
  // through ClampTempo.
  int32_t tempo = ClampTempo(int32_t(std::min<int64_t>(ToDestinationTempo(from.tempo & 0xFFFF), INT32_MAX)));
  if (uint32_t(tempo) != (at.tempo & 0xFFFF)) {
    OSErr err = SetTempoAt(tempo, int32_t(start));
    if (first == noErr) first = err;
  }
  if (from.key != at.key) {
    gConductorState.key = from.key;
    OSErr err = SetKeySignatureAt(int32_t(start));
    if (first == noErr) first = err;
  }
  gConductorState = kept;
  NoteConductorMapChanged();
  return first;
}

// The start settings are set only for a conductor-list copy that began at the song's start (tick 1
// or earlier). The records paste as records unless the destination is a lane.
OSErr PasteConductorRange(uint32_t sourceStart, uint32_t sourceEnd, int32_t d) {
  uint8_t* header = GetClipboardRecord();
  bool listCopy = header[kClipboardContext] == kContextConductorList;
  bool fromList = listCopy && gEditContextKind != kContextEditorLane;
  OSErr settingsErr = noErr;
  if (listCopy && EventClipboardView(header).StartTick() <= 1)
    settingsErr = PasteStartSettings(sourceStart, uint32_t(int64_t(sourceStart) + d));
  header = GetClipboardRecord();
  // The records are read from a copy, as in PasteAutomationPoints, so that inserting records
  // cannot move the bytes being walked.
  std::vector<uint8_t> map;
  if (gPasteSourceEvents && IsValidHandle(gPasteSourceEvents)) {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(HandleData(gPasteSourceEvents));
    map.assign(p, p + GetHandleSize(gPasteSourceEvents));
  }
  OSErr first = noErr;
  for (size_t at = 0; at + kConductorRecordSize <= map.size(); at += kConductorRecordSize) {
    ConductorRecordView r(&map[at]);
    // The map is walked in tick order: with a range of 480..960, a record at 960 or an end record
    // stops the walk, and records before 480 are skipped.
    if (r.Kind() == kConductorEnd || r.Tick() >= int32_t(sourceEnd)) break;
    if (r.Tick() < int32_t(sourceStart)) continue;
    OSErr err = PasteConductorRecord(&map[at], d, fromList);
    if (first == noErr) first = err;
  }
  RefreshMarkers(1);
  // An error from the start settings wins over any error from the records.
  return settingsErr != noErr ? settingsErr : first;
}

// The lane value an event gives (-1: none).
int32_t EventLaneValue(const uint8_t* e) {
  switch (SeqEventKind(e)) {
    case kKindNote:
    case kKindController:
    case kKindPolyPressure:
      return e[kEventData2] * 128;
    case kKindPitchBend:
      return e[kEventData1] + 128 * e[kEventData2];
    case kKindChannelPressure:
    case kKindProgram:
      return e[kEventData1] * 128;
    default:
      return -1;
  }
}

// The list is copied before the walk, and the walk stops at a zero-length event or at the first
// event at or after sourceEnd.
OSErr PasteEventsIntoLane(uint32_t sourceStart, uint32_t sourceEnd, int32_t d) {
  if (!gPasteSourceEvents || !IsValidHandle(gPasteSourceEvents)) return noErr;
  const uint8_t* p = reinterpret_cast<const uint8_t*>(HandleData(gPasteSourceEvents));
  std::vector<uint8_t> list(p, p + GetHandleSize(gPasteSourceEvents));
  uint32_t left = uint32_t(list.size()), lastTime = 0;
  OSErr first = noErr;
  for (const uint8_t* e = list.data(); left > 0;) {
    uint32_t length = SeqEventLengthWithin(e, left);
    if (length == 0 || SeqEventTime(e) >= sourceEnd) break;
    uint32_t t = SeqEventTime(e);
    // Only the first event at each tick writes a value: of two controllers at tick 480, only the
    // first reaches the lane.
    if (t >= sourceStart && t != lastTime) {
      lastTime = t;
      int32_t value = EventLaneValue(e);
      // Kinds without a lane value write nothing; the others land at t + d.
      OSErr err = value < 0 ? OSErr(noErr) : WriteLaneValue(CurrentLaneIndex(), uint32_t(int64_t(t) + d), value);
      if (first == noErr) first = err;
    }
    e += length;
    left -= length;
  }
  return first;
}

// A plug-in pane's points pasted into the lane's rack, parameter points taking the lane's
// parameter.
OSErr PasteRackPoints(const EventClipboardView& clip, uint32_t sourceStart, uint32_t sourceEnd, uint32_t start) {
  Handle source = GetClipboardSlotRack(clip.SourceSlot());
  // When the source rack has no automation list, rack stays null and PasteAutomationPoints does
  // nothing.
  Handle rack = GetRackAutomationList(source) ? GetLaneRackHandle() : Handle();
  return PasteAutomationPoints(source, rack, sourceStart, sourceEnd, start, true);
}

}  // namespace

OSErr PasteAutomationPoints(Handle source, Handle rack, uint32_t sourceStart, uint32_t sourceEnd, uint32_t start,
                            bool retarget) {
  Handle from = GetRackAutomationList(source);
  double fromRate = GetRackSampleRate(source), toRate = GetRackSampleRate(rack);
  TimePosition clipStart, clipEnd;
  if (!from || !rack || !ClipboardSampleRange(&clipStart, &clipEnd, float(fromRate))) return noErr;
  // The clipboard's sample range is taken at the source rack's rate.
  uint64_t first = clipStart.sample, last = clipEnd.sample;
  uint32_t ticks = clipEnd.tick - clipStart.tick;
  // A repeat's part that is shorter than the clipboard shortens the range in proportion: 0..48000
  // samples over 960 ticks, with a part of 480 ticks, ends at 24000.
  if (last > first && sourceEnd - sourceStart < ticks)
    last = first + uint64_t(double(last - first) * (sourceEnd - sourceStart) / ticks);
  // The paste point is converted to a sample position at the destination rack's rate.
  double at = double(TickToSamplePosition(int32_t(start), float(toRate)));
  // The points are read from a copy: inserting may move the blocks.
  const uint8_t* p0 = reinterpret_cast<const uint8_t*>(HandleData(from));
  std::vector<uint8_t> points(p0, p0 + GetHandleSize(from));
  int32_t count = PointListEndIndex(from);
  OSErr err = noErr;
  for (int32_t i = 0; i < count && err == noErr; ++i) {
    AutomationPoint p;
    std::memcpy(p.bytes, &points[size_t(i) * kAutomationRecordSize], kAutomationRecordSize);
    if (p.Time() < first || p.Time() >= last) continue;
    // The offset from the range start is rescaled by toRate ÷ fromRate: a point 12000 samples in,
    // going from 48000 to 96000, lands at+24000. The result is capped at kLastPointTime.
    p.SetTime(uint32_t(std::min<double>(at + double(p.Time() - first) * toRate / fromRate, kLastPointTime)));
    if (retarget && p.Kind() == kAutomationParameter) p.SetTarget(int16_t(gLaneController));
    err = InsertAutomationPoint(AutomationListRef{rack}, p, kReplaceSamePoint);
  }
  RefreshAutomationPlayback(rack);
  return err;
}

int32_t CurrentLaneIndex() { return IsNoteOrDrumView(gCurrentViewMode) ? -1 : GetLaneViewIndex(); }

OSErr PasteLaneOrConductor(uint32_t sourceStart, uint32_t sourceEnd, bool replace) {
  ConductorEditBracket edits;  // the real-time threads' copy is published once, at the end
  uint8_t* header = GetClipboardRecord();
  if (!header) return noErr;
  uint32_t start = gTimeSelection.start.tick;
  // Can be negative: a start of 1920 with a sourceStart of 480 gives a d of 1440, and a start of 0
  // gives -480.
  int32_t d = int32_t(int64_t(start) - int64_t(sourceStart));
  TimeSelection kept = gTimeSelection;
  // The selection temporarily covers the destination range, so that the filters and the optional
  // clear act on it; the original is restored after the paste.
  SetTimeRange(start, uint32_t(std::min<uint64_t>(uint64_t(start) + (sourceEnd - sourceStart), kLastPasteTick)));
  UpdateEventFilters();
  if (replace) ClearLaneRange(0);
  bool conductor = header[kClipboardKind] == kClipboardKindConductor;
  EventClipboardView clip(header);
  OSErr err = conductor                ? PasteConductorRange(sourceStart, sourceEnd, d)
              : clip.SourceSlot() >= 1 ? PasteRackPoints(clip, sourceStart, sourceEnd, start)
                                       : PasteEventsIntoLane(sourceStart, sourceEnd, d);
  gTimeSelection = kept;
  // Sorted and its end recomputed once, after all the lane writes.
  SortTrackEvents();
  ComputeTrackEnd();
  return err;
}

namespace {

// A plug-in parameter point of the lane's parameter at the tick's sample position, the value
// scaled to 0..1.
OSErr WriteParameterPoint(uint32_t tick, int32_t value) {
  Handle rack = GetLaneRackHandle();
  // With no lane rack there is nothing to write into, and the call returns memFullErr.
  if (!rack) return memFullErr;
  AutomationPoint p;
  p.SetTime(uint32_t(std::min<int64_t>(TickToSamplePosition(int32_t(tick), GetRackSampleRate(rack)), kLastPointTime)));
  p.SetKind(kAutomationParameter);
  p.SetPluginIndex(GetPanePluginIndex());
  p.SetTarget(int16_t(gLaneController));
  // Maps 0..kLaneFullScale-1 onto 0..1, so kLaneFullScale-1 gives 1.0.
  p.SetValue(float(value) / float(kLaneFullScale - 1));
  OSErr err = InsertAutomationPoint(AutomationListRef{rack}, p, kReplaceSamePoint);
  RefreshAutomationPlayback(rack);
  return err;
}

}  // namespace

OSErr WriteLaneValue(int32_t lane, uint32_t tick, int32_t value) {
  // Clamped to 14 bits; high holds the top 7 bits, so 8192 gives a high of 64 and a low of 0.
  value = std::clamp(value, 0, 16383);
  uint8_t high = uint8_t(value >> 7);
  switch (lane) {
    case kLanePitchBend:
      return AppendChannelEvent(gEventChannel, tick, kKindPitchBend, uint8_t(value & 127), high);
    case kLaneController:
      // A controller event carries the lane's controller number and the high 7 bits as its value.
      return AppendChannelEvent(gEventChannel, tick, kKindController, uint8_t(gLaneController & 127), high);
    case kLaneChannelPressure:
      return AppendChannelEvent(gEventChannel, tick, kKindChannelPressure, high, 0);
    case kLaneProgram:
      return AppendChannelEvent(gEventChannel, tick, kKindProgram, high, 0);
    case kLanePolyPressure:
      return AppendChannelEvent(gEventChannel, tick, kKindPolyPressure, gFilterPolyKey, high);
    case kLaneTempo:
      // The inverse of TempoLaneValue, rounded to the nearest and clamped to 120..4500: a range of
      // 3000 with a value of 8192 gives (24576000 + 8192) ÷ 16384 = 1500.
      return SetTempoAt(std::clamp((value * GetLaneRange(kLaneTempo) + 8192) / 16384, 120, 4500), int32_t(tick));
    case kLaneMasterVolume:
      return SetMasterVolumeAt(high, int32_t(tick));
    case kLanePluginParameter:
      return WriteParameterPoint(tick, value);
    default:
      return noErr;
  }
}
