/*
 * Changes a run of controller, channel-pressure or pitch-bend events inside the time selection,
 * track by track. gControllerEditState names the run and holds the values. IsRunEvent picks the
 * run's events, and ReadRunValue and StoreRunValue convert their bytes, with pitch bend as cents
 * around the centre 8192. Add and percent rewrite events in place. Set and ramp delete the run's
 * events in the range, write new ones, and then write back at the end the value that was in force
 * there; ApplyControllerValueEdit runs it all as one undoable step.
 */
#include "editing/transforms/controller_value_transform.h"

#include <cmath>

#include "editing/edit_context.h"
#include "editing/event_cursor.h"
#include "editing/time_range_clear.h"
#include "editing/transforms/transform_frame.h"
#include "editing/transforms/value_settings.h"
#include "platform/memory/memory.h"
#include "sequencer/transport/song_modes.h"
#include "base/arithmetic.h"
#include "song/conductor/timebase.h"
#include "song/events/event_sort.h"
#include "song/events/seq_event.h"
#include "song/events/time_selection.h"
#include "song/model/song_context.h"
#include "song/model/track_edit_brackets.h"
#include "song/model/track_length.h"
#include "song/model/utility_track_access.h"
#include "song/model/window_redraw.h"
#include "song/undo/undo_ring.h"
#include "song/undo/undo_steps.h"
#include "toolkit/windows/editor_panes.h"

uint8_t gValueOperation = kValueSet;
uint8_t gControllerTarget = kTargetModulation;
ControllerEditState gControllerEditState = {200, 0, 64, 64, 64, 100, kNoValueInForce, 0, 0, 0, 1};

namespace {

// 15 degrees a step over 24 steps make one full 360-degree cycle of a sine ramp.
constexpr int32_t kSineDegreesPerStep = 15;
constexpr int32_t kSineStepsPerCycle = 24;
// Starting value of previous, so a writer's first value is always written.
constexpr int32_t kNoPreviousValue = INT32_MIN;
constexpr int32_t kRampDivisor = 8;
constexpr int32_t kSineDivisor = 64;

uint8_t RunStatusKind() {
  switch (gControllerEditState.runKind) {
    case kRunChannelPressure: return kKindChannelPressure;
    case kRunPitchBend: return kKindPitchBend;
    default: return kKindController;
  }
}

// Falls back to 200 cents when no positive range is set.
int32_t RangeCents() { return gControllerEditState.bendRangeCents > 0 ? gControllerEditState.bendRangeCents : 200; }

// The test DeleteMatchingEventsInRange uses: 1 when the cursor's event belongs to the run.
int32_t IsRunCursorEvent() { return gCurrentEvent && IsRunEvent(gCurrentEvent) ? 1 : 0; }

uint8_t* ListEnd(Handle list) { return reinterpret_cast<uint8_t*>(HandleData(list)) + GetHandleSize(list); }

// The last event of the run at or before tick, or null.
const uint8_t* FindValueEvent(uint32_t tick) {
  Handle list = GetCurrentTrackEventList();
  if (!list) return nullptr;
  uint8_t* end = ListEnd(list);
  const uint8_t* found = nullptr;
  for (uint8_t* e = reinterpret_cast<uint8_t*>(HandleData(list)); e < end;) {
    uint32_t length = SeqEventLengthWithin(e, uint32_t(end - e));
    // The scan stops at the first event later than tick, at an event at time 0, or at a record
    // whose length can't be read. It keeps the last run event seen before that.
    if (length == 0 || SeqEventTime(e) == 0 || SeqEventTime(e) > tick) break;
    if (IsRunEvent(e)) found = e;
    e += length;
  }
  return found;
}

struct ValueWriter {
  uint8_t channel = 0;
  int32_t previous = kNoPreviousValue;
  uint32_t lastTick = 0;
  bool failed = false;
};

// Appends one event of the run; a failed grow has been reported and stops the writer.
void WriteRunValue(ValueWriter* w, uint32_t tick, int32_t value) {
  if (w->failed) return;
  uint8_t event[kShortEventSize] = {};
  // The status is filled so that StoreRunValue encodes the value for the run's kind; only the data
  // bytes go on to AppendChannelEvent.
  event[kEventStatus] = uint8_t(RunStatusKind() | w->channel);
  event[kEventData1] = gControllerEditState.runController;
  StoreRunValue(event, value);
  if (AppendChannelEvent(w->channel, tick, RunStatusKind(), event[kEventData1], event[kEventData2]) != noErr) {
    w->failed = true;
    return;
  }
  // Only a successful append moves lastTick, which later sets the track end.
  w->lastTick = tick;
}

// Values are compared as they are stored: controller values below 0 all store 0.
void WriteIfChanged(ValueWriter* w, uint32_t tick, int32_t value) {
  // Pitch-bend values are cents and are limited only by StoreRunValue.
  if (gControllerEditState.runKind != kRunPitchBend) value = ClampToMidi(value);
  if (value == w->previous) return;
  w->previous = value;
  WriteRunValue(w, tick, value);
}

// The song mode whose tracks need a value on every tick ramps in single ticks.
int32_t RampStep(int32_t divisor) {
  if (divisor == kRampDivisor && IsSongModeOne()) return 1;
  // E.g. 480 ticks per quarter gives 60 ticks for a plain ramp and 7 for a sine ramp. Fewer ticks
  // than the divisor still give 1.
  int32_t step = gTicksPerQuarter / divisor;
  return step < 1 ? 1 : step;
}

void WriteRamp(ValueWriter* w, uint32_t start, uint32_t end, int32_t from, int32_t to) {
  int32_t span = int32_t(end - start);
  // The linear value at t, e.g. start 0, end 480, from 0 and to 120 give 60 at tick 240; a zero
  // span gives the end value.
  auto rampAt = [&](uint32_t t) { return span == 0 ? to : from + MulDivRound(int32_t(t - start), to - from, span); };
  if (gControllerEditState.sineRamp) {
    int32_t step = RampStep(kSineDivisor);
    // The sine swings around 0 with an amplitude that starts at from and, at each full cycle,
    // takes the linear ramp value there. E.g. step 6 is 90 degrees and writes the whole amplitude.
    // Negative halves on controller runs are clamped by WriteIfChanged.
    double amplitude = from;
    int32_t n = 0;
    for (uint32_t t = start; t <= end && !w->failed; t += uint32_t(step), ++n) {
      if (n > 0 && n % kSineStepsPerCycle == 0) amplitude = rampAt(t);
      double angle = double(n % kSineStepsPerCycle) * kSineDegreesPerStep * M_PI / 180.0;
      WriteIfChanged(w, t, int32_t(std::sin(angle) * amplitude));
    }
    return;
  }
  int32_t step = RampStep(kRampDivisor);
  for (uint32_t t = start; t <= end && !w->failed; t += uint32_t(step)) WriteIfChanged(w, t, rampAt(t));
}

int32_t ValueInForce(const uint8_t* e) {
  if (e) return ReadRunValue(e);
  // With no earlier event, pitch bend counts as 0 cents, the centre, and other runs have no value
  // in force.
  return gControllerEditState.runKind == kRunPitchBend ? 0 : int32_t(kNoValueInForce);
}

void SetOrRampTrack() {
  uint32_t start = gTimeSelection.start.tick;
  uint32_t end = gTimeSelection.end.tick;
  bool ramp = gValueOperation == kValueRamp;
  // Both lookups happen before the delete, so they see the values in force before the edit.
  const uint8_t* atEnd = FindValueEvent(end);
  const uint8_t* atStart = FindValueEvent(start);
  ValueWriter w;
  // New events take the channel of the event in force at the end, or channel 0 when there is none.
  if (atEnd) w.channel = EventChannel(atEnd);
  int32_t inForce = ValueInForce(atEnd);
  gControllerEditState.valueInForce = uint32_t(inForce);
  int32_t startInForce = atStart ? ReadRunValue(atStart) : 127;
  // Ramp deletes through end itself, where its last value goes.
  DeleteMatchingEventsInRange(start, ramp ? end + 1 : end, IsRunCursorEvent);
  if (ramp) {
    int32_t from = int32_t(std::lround(gControllerEditState.rampStart));
    // A negative ramp start on a controller or pressure run means starting from the value in force
    // at start, or 127 when there is none.
    if (from < 0 && gControllerEditState.runKind != kRunPitchBend) from = startInForce;
    WriteRamp(&w, start, end, from, int32_t(std::lround(gControllerEditState.rampEnd)));
  } else {
    WriteRunValue(&w, start, int32_t(std::lround(gControllerEditState.setValue)));
  }
  // The old value in force at the end is written back there, so what follows the selection plays
  // as before.
  if (uint32_t(inForce) != kNoValueInForce) WriteRunValue(&w, end, inForce);
  // Appended events are sorted into place, and the track end grows to the last tick written.
  SortTrackEvents();
  if (w.lastTick) UpdateTrackEnd(w.lastTick);
}

int32_t ChangeRunEvent(uint8_t* event, void*) {
  if (!IsRunEvent(event)) return 0;
  int32_t old = ReadRunValue(event);
  // E.g. 100 with add 10 gives 110, and with 50 percent gives 50; StoreRunValue clamps the result.
  int32_t v = gValueOperation == kValueAdd ? old + int32_t(std::lround(gControllerEditState.addAmount))
                                           : MulDivRound32(old, int32_t(std::lround(gControllerEditState.percent)), 100);
  StoreRunValue(event, v);
  return 0;
}

}  // namespace

int32_t CentsToBendValue(int32_t cents, int32_t rangeCents) {
  if (rangeCents <= 0) return 8192;
  // E.g. with 200 cents, 0 gives 8192, 100 gives 12288, -200 gives 0, and 200 gives 16384, which
  // is clamped to 16383. No range gives the centre.
  int64_t v = (int64_t(cents) + rangeCents) * 8192 / rangeCents;
  return v < 0 ? 0 : v > 16383 ? 16383 : int32_t(v);
}

int32_t BendValueToCents(int32_t bend, int32_t rangeCents) {
  // E.g. with 200 cents, 8192 gives 0 and 16383 gives 199, because the division truncates.
  return int32_t(int64_t(bend) * rangeCents / 8192) - rangeCents;
}

void StoreRunValue(uint8_t* event, int32_t value) {
  switch (SeqEventKind(event)) {
    case kKindPitchBend: {
      int32_t v = CentsToBendValue(value, RangeCents());
      // The 14-bit bend value is split into its low and high 7-bit bytes.
      event[kEventData1] = uint8_t(v & 127);
      event[kEventData2] = uint8_t(v >> 7);
      break;
    }
    // Pressure keeps its value in the first data byte; controllers keep theirs in the second,
    // after the controller number.
    case kKindChannelPressure: event[kEventData1] = uint8_t(ClampToMidi(value)); break;
    default: event[kEventData2] = uint8_t(ClampToMidi(value)); break;
  }
}

int32_t ReadRunValue(const uint8_t* event) {
  switch (SeqEventKind(event)) {
    case kKindPitchBend: return BendValueToCents(event[kEventData1] + 128 * event[kEventData2], RangeCents());
    case kKindChannelPressure: return event[kEventData1];
    default: return event[kEventData2];
  }
}

bool IsRunEvent(const uint8_t* event) {
  if (SeqEventKind(event) != RunStatusKind()) return false;
  // Controller events must also carry the run's controller number.
  return RunStatusKind() != kKindController || event[kEventData1] == gControllerEditState.runController;
}

int32_t ControllerValueTrackStep(void*) {
  // Add and percent change events in place across the transform range. Set and ramp need the track
  // edit bracket and skip a track where it can't begin.
  if (gValueOperation == kValueAdd || gValueOperation == kValuePercent) {
    return WalkTransformRange(ChangeRunEvent, nullptr);
  }
  if (BeginTrackEdit() != noErr) return 0;
  SetOrRampTrack();
  EndTrackEdit();
  return 0;
}

namespace {

int32_t RunOnCurrentPane(void* arg) {
  // arg points at the undo kind.
  SetCurrentUndoKind(*static_cast<int32_t*>(arg));
  SetSongModified();
  ControllerValueTrackStep(nullptr);
  return 0;
}

}  // namespace

bool IsInstrumentPaneEdit() {
  return (gEditContextKind == kContextEditorNotes || gEditContextKind == kContextEditorLane) && gCurrentPaneSlot >= 1;
}

int32_t ApplyControllerValueEdit(int32_t undoKind) {
  // Only a controller-value edit in an instrument pane runs once, on its pane; pitch bend and
  // every other case go through the selection's tracks.
  bool once = undoKind == kUndoKindControllerValues && IsInstrumentPaneEdit();
  if (!once) return ApplyTransformToSelection(undoKind, ControllerValueTrackStep, nullptr) ? 1 : 0;
  if (!RunUndoableEdit(RunOnCurrentPane, &undoKind)) return 0;
  RedrawAll(0);
  return 1;
}
