#include "mixer/outputs/value_marks.h"

#include <algorithm>

#include "editors/automation/automation_points.h"
#include "mixer/outputs/instrument_values.h"
#include "mixer/outputs/value_moves.h"
#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "song/conductor/sample_position.h"
#include "song/events/event_seek.h"
#include "song/events/seq_event.h"
#include "song/instruments/instrument_table.h"
#include "song/instruments/instrument_volumes.h"
#include "song/instruments/rack_automation_fields.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/model/transport_hooks.h"
#include "song/model/utility_track_access.h"

namespace {

// Which events or points hold one value of a strip.
struct ValueTarget {
  bool valid = false;
  Handle rack = Handle();   // the points of this rack, else controller events
  uint8_t pointKind = 0;
  int16_t bus = 0;          // the send's aux bus, for the send kinds
  uint8_t controller = 0;
  uint8_t channel = 0;
};

ValueTarget TargetOf(int32_t controllerField) {
  ValueTarget t;
  uint8_t* r = CurrentInstrumentRecord();
  if (!r || r == GetMasterEntry()) return t;
  const bool volume = controllerField == kInstVolumeController;
  if (KeepsValuesInRack(r)) {
    const bool send = IsSendShown();
    t.rack = InstrumentView(r).InsertRack();
    t.pointKind = volume ? (send ? kAutomationSendLevel : kAutomationVolume) : (send ? kAutomationSendPan : kAutomationPan);
    t.bus = send ? int16_t(GetSendBus(r, gInstrumentWindowPart - 1)) : 0;
    t.valid = t.rack != Handle();
    return t;
  }
  // A shown send of a MIDI strip has no controller events; a value sent through its template
  // leaves system-exclusive events, which are not marked.
  if (IsSendShown()) return t;
  uint8_t templateBit = volume ? kVolumeThroughTemplate : kPanThroughTemplate;
  int32_t templateField = volume ? kInstVolumeAssignment : kInstPanAssignment;
  if ((r[kInstMixerFlags] & templateBit) && ReadU32BE(r + templateField) != 0) return t;
  t.controller = r[controllerField] & 0x7F;
  t.channel = r[kInstChannels] & 0x0F;
  t.valid = true;
  return t;
}

bool EventMatches(const ValueTarget& t, const uint8_t* e) {
  // A track with its own channel takes the controller on any channel, as writing does.
  bool anyChannel = gCurrentTrack && (gCurrentTrack[kTrackFlags] & kTrackFlagPlaysInstrument);
  return SeqEventKind(e) == kKindController && e[kEventData1] == t.controller &&
         (anyChannel || EventChannel(e) == t.channel);
}

bool PointMatches(const ValueTarget& t, AutomationView p) {
  if (p.Kind() != t.pointKind) return false;
  return (t.pointKind != kAutomationSendLevel && t.pointKind != kAutomationSendPan) || p.Index() == t.bus;
}

// Calls fn(flag byte, time, place) for every matching event of the current track at or after
// tick; place counts the matching events of the same time. fn answers whether to go on.
template <typename Fn>
void WalkTrackEvents(const ValueTarget& t, uint32_t tick, Fn fn) {
  Handle list = GetCurrentTrackEventList();
  if (!list || !*list) return;
  uint8_t* start = reinterpret_cast<uint8_t*>(*list);
  const uint32_t size = uint32_t(GetHandleSize(list));
  uint8_t* e = SeekEventListWithin(start, size, int32_t(std::max<uint32_t>(tick, 1)));
  uint32_t lastTime = 0;
  int32_t place = -1;
  while (e < start + size && SeqEventTime(e) != 0) {
    uint32_t step = EventStepWithin(e, uint32_t(start + size - e));
    if (step == 0) return;
    if (EventMatches(t, e)) {
      place = (place >= 0 && SeqEventTime(e) == lastTime) ? place + 1 : 0;
      lastTime = SeqEventTime(e);
      if (!fn(e + kEventFlags, lastTime, place)) return;
    }
    e += step;
  }
}

// The same over the rack's points at or after the sample position.
template <typename Fn>
void WalkRackPoints(const ValueTarget& t, uint64_t position, Fn fn) {
  Handle list = GetRackAutomationList(t.rack);
  int32_t count = PointListEndIndex(list);
  uint32_t lastTime = 0;
  int32_t place = -1;
  for (int32_t i = 0; i < count; ++i) {
    AutomationView p{PointRecordAt(list, i)};
    if (p.Time() < position || !PointMatches(t, p)) continue;
    place = (place >= 0 && p.Time() == lastTime) ? place + 1 : 0;
    lastTime = p.Time();
    uint8_t flags = p.Flags();
    bool more = fn(&flags, lastTime, place);
    p.SetFlags(flags);
    if (!more) return;
  }
}

uint64_t PositionOf(const ValueTarget& t, uint32_t tick) {
  int64_t position = TickToSamplePosition(int32_t(std::max<uint32_t>(tick, 1)), GetRackSampleRate(t.rack));
  return uint64_t(std::max<int64_t>(position, 0));
}

// Sets the mark bit where it is clear and notes each such place in *marks (when given).
template <typename Walk>
int32_t MarkWith(Walk walk, uint8_t bit, int32_t track, std::vector<ValueMark>* marks) {
  int32_t marked = 0;
  walk([&](uint8_t* flags, uint32_t time, int32_t place) {
    if (*flags & bit) return true;
    *flags |= bit;
    ++marked;
    if (marks) marks->push_back(ValueMark{track, time, place});
    return true;
  });
  return marked;
}

// Clears the bit of the one matching event or point at the mark's time and place.
template <typename Walk>
void UnmarkWith(Walk walk, uint8_t bit, const ValueMark& mark) {
  walk([&](uint8_t* flags, uint32_t time, int32_t place) {
    if (time != mark.time) return time < mark.time;
    if (place != mark.place) return true;
    *flags &= uint8_t(~bit);
    return false;
  });
}

}  // namespace

void MarkStripDragValues(int32_t controllerField, ValueDragMarks* marks) {
  marks->strip = gCurrentInstrument;
  marks->controllerField = controllerField;
  marks->marks.clear();
  ValueTarget t = TargetOf(controllerField);
  if (!t.valid) return;
  const uint32_t tick = GetSongPositionTick();
  if (t.rack) {
    MarkWith([&](auto fn) { WalkRackPoints(t, PositionOf(t, tick), fn); }, kAutomationSkipped, -1, &marks->marks);
    if (!marks->marks.empty()) RefreshAutomationPlayback(t.rack);
    return;
  }
  const int32_t kept = GetCurrentTrackIndex();
  for (int32_t track : GetValueRecordTracks()) {
    SetCurrentTrackIndex(track);
    MarkWith([&](auto fn) { WalkTrackEvents(t, tick, fn); }, kEventFlagged, track, &marks->marks);
  }
  SetCurrentTrackIndex(kept);
}

void ClearStripDragMarks(ValueDragMarks* marks) {
  if (marks->marks.empty()) return;
  const int32_t savedStrip = gCurrentInstrument;
  gCurrentInstrument = marks->strip;
  ValueTarget t = TargetOf(marks->controllerField);
  const int32_t kept = GetCurrentTrackIndex();
  for (const ValueMark& mark : marks->marks) {
    if (!t.valid) break;
    if (mark.track < 0 && t.rack) {
      UnmarkWith([&](auto fn) { WalkRackPoints(t, mark.time, fn); }, kAutomationSkipped, mark);
    } else if (mark.track >= 0 && !t.rack) {
      SetCurrentTrackIndex(mark.track);
      UnmarkWith([&](auto fn) { WalkTrackEvents(t, mark.time, fn); }, kEventFlagged, mark);
    }
  }
  if (t.valid && t.rack) RefreshAutomationPlayback(t.rack);
  SetCurrentTrackIndex(kept);
  gCurrentInstrument = savedStrip;
  marks->marks.clear();
}

int32_t MarkAllStripValues(int32_t controllerField) {
  ValueTarget t = TargetOf(controllerField);
  if (!t.valid) return 0;
  if (t.rack) {
    int32_t n = MarkWith([&](auto fn) { WalkRackPoints(t, 0, fn); }, kAutomationSkipped, -1, nullptr);
    if (n > 0) RefreshAutomationPlayback(t.rack);
    return n;
  }
  return MarkWith([&](auto fn) { WalkTrackEvents(t, 1, fn); }, kEventFlagged, -1, nullptr);
}
