// Humanize: the per-event deviations, the tempo walk and the apply step.
#include "editing/transforms/humanize.h"

#include <algorithm>

#include "editing/edit_commands.h"
#include "editing/transforms/transform_frame.h"
#include "base/busy_cursor.h"
#include "base/random_numbers.h"
#include "song/conductor/conductor_lock_state.h"
#include "song/conductor/conductor_map.h"
#include "song/conductor/markers.h"
#include "song/events/seq_event.h"
#include "song/events/time_selection.h"
#include "song/events/utility_event_selection.h"
#include "song/model/utility_track_access.h"
#include "song/model/window_redraw.h"
#include "song/undo/undo_steps.h"

// The remembered settings: the dialog stores into them, ApplyHumanize is given them, and
// TransformSelectedEvents starts from a copy of them.
HumanizeSettings gHumanizeSettings;
// The values TransformSelectedEvents lays over that copy; only its kind bits for timing, durations
// and velocities are used as flags.
SelectionTransform gSelectionTransform;

namespace {

// The shortest gap between two tempo changes of the walk, so the loop still advances when the bar
// span is 0 or the draw is small.
constexpr int32_t kMinimumTempoStep = 8;
// The top bit of the velocity byte is carried through unchanged; only the low seven bits vary.
constexpr uint8_t kVelocityTopBit = 0x80;

// Relative timing, durations and velocities apply only to note events that the edit filter takes.
bool IsEditedNote(const uint8_t* event) {
  return SeqEventKind(event) == kKindNote && EditFilterTakesEvent();
}

// The new start of the event, or its own tick when it is not moved.
uint32_t HumanizedTick(const uint8_t* event, const HumanizeSettings& s) {
  uint32_t tick = SeqEventTime(event);
  int64_t width = s.timingTicks;
  if (s.flags & kHumanizeRelativeTiming) {
    // Relative timing needs a duration, so any other event keeps its tick.
    if (!IsEditedNote(event)) return tick;
    width = int64_t(GetNoteDuration(event)) * s.timingPercent / 100;
  }
  int64_t early = width * s.earlyShare / 100;
  int64_t moved = int64_t(tick) + RandomBelow(uint32_t(width)) - early;
  // The clamp keeps a start off tick 0 and below the sort sentinel time.
  return uint32_t(std::clamp<int64_t>(moved, 1, kSortSentinelTime - 1));
}

void HumanizeDuration(uint8_t* note, const HumanizeSettings& s) {
  int32_t duration = GetNoteDuration(note);
  // The range is a 16-bit number; a long note keeps the widest range instead of wrapping.
  int32_t range = int32_t(std::min<int64_t>(int64_t(duration) * s.durationPercent / 100, 32767));
  int32_t changed = duration + RandomSigned(range);
  // Clamped to 1..65535, so a duration never becomes zero and never wraps the 16-bit field. A
  // 480-tick note at 5 percent varies by RandomSigned(24).
  SetNoteDuration(note, uint16_t(std::clamp(changed, 1, 65535)));
}

void HumanizeVelocity(uint8_t* note, const HumanizeSettings& s) {
  uint8_t byte = note[kEventData2];
  // A zero velocity byte is left as it is.
  if (byte == 0) return;
  int32_t v = (byte & 0x7F) + RandomSigned(s.velocityRange);
  // The result stays within 1..127, so a note never reaches zero velocity. The top bit is then put
  // back.
  v = v <= 0 ? 1 : std::min(v, 127);
  note[kEventData2] = uint8_t((byte & kVelocityTopBit) | v);
}

// The callback for each event of WalkTransformRange. Timing follows the copy filter, while
// durations and velocities follow the edit filter. It answers kTransformTickMoved only when the
// start actually changed.
int32_t HumanizeEvent(uint8_t* event, void* arg) {
  const HumanizeSettings& s = *static_cast<const HumanizeSettings*>(arg);
  int32_t result = 0;
  if ((s.flags & kHumanizeTiming) && CopyFilterTakesEvent()) {
    uint32_t tick = HumanizedTick(event, s);
    if (tick != SeqEventTime(event)) {
      SetSeqEventTime(event, tick);
      result = kTransformTickMoved;
    }
  }
  bool note = (s.flags & (kHumanizeDurations | kHumanizeVelocities)) && IsEditedNote(event);
  if (note && (s.flags & kHumanizeDurations)) HumanizeDuration(event, s);
  if (note && (s.flags & kHumanizeVelocities)) HumanizeVelocity(event, s);
  return result;
}

// The random walk of tempo changes from the selection start.
void WriteTempoWalk(int32_t tempo, int32_t ticksPerBar, int32_t range) {
  const int32_t start = int32_t(gTimeSelection.start.tick);
  const int32_t end = int32_t(gTimeSelection.end.tick);
  // The whole doubled bar length (never cut to 16 bits, which left 8-tick steps for long bars).
  uint32_t span = (uint32_t(std::max(ticksPerBar, 0)) * 2u) & ~1u;
  for (int64_t t = start; t < end;) {
    SpinBusyCursorIfDue();
    int32_t d = RandomSigned(range);
    if (d != 0) {
      tempo = ClampTempo(tempo + d);
      SetTempoAt(tempo, int32_t(t));
    }
    t += std::max<uint32_t>(RandomBelow(span), kMinimumTempoStep);
  }
}

// The body of the undoable step: the per-track transform under the humanize undo kind, then the
// tempo pass when its flag is set.
int32_t RunHumanizeStep(void* arg) {
  HumanizeSettings* s = static_cast<HumanizeSettings*>(arg);
  RunTransformInStep(kUndoKindHumanize, HumanizeTrack, s);
  if (s->flags & kHumanizeTempo) HumanizeTempo(*s);
  return 0;
}

}  // namespace

int32_t HumanizeTrack(void* settings) { return WalkTransformRange(HumanizeEvent, settings); }

void HumanizeTempo(const HumanizeSettings& s) {
  ConductorEditBracket edits;  // the real-time threads' copy is published once, at the end
  // Without a time selection nothing changes, but the bracket is still opened and closed.
  if (!HasTimeSelection()) return;
  // The conductor lock state is saved here and restored after the edits.
  ConductorLockState lock;
  SaveConductorLockState(&lock);
  // The selection ends before its end tick: a change at the end tick stays.
  gConductorRange[0] = int32_t(gTimeSelection.start.tick);
  gConductorRange[1] = int32_t(gTimeSelection.end.tick) - 1;
  GetConductorStateAt(gConductorRange[0]);
  // The starting tempo is the low 16 bits of the conductor state's tempo at the selection start.
  int32_t tempo = int32_t(gConductorState.tempo & 0xFFFF);
  int32_t ticksPerBar = gConductorState.ticksPerBar;
  // Deletes the changes within gConductorRange as set above. With a zero range none are written
  // back, so the tempo at the start holds across the selection.
  DeleteTempoChangesInRange();
  if (s.tempoTenths != 0) WriteTempoWalk(tempo, ticksPerBar, s.tempoTenths);
  RestoreConductorLockState(&lock);
  // The marker display is refreshed after the conductor map changed.
  RefreshMarkers(1);
}

// Works on a copy, so the step sees fixed settings. The redraw happens only when the step ran.
bool ApplyHumanize(const HumanizeSettings& settings) {
  HumanizeSettings s = settings;
  if (!RunUndoableEdit(RunHumanizeStep, &s)) return false;
  RedrawAll(0);
  return true;
}

// Runs HumanizeTrack directly, with no undo step or redraw of its own. Relative timing and tempo
// are masked out of the flags. The velocity range scales the remembered one: 10 at 150 percent
// gives 15, clamped to 0..127.
bool TransformSelectedEvents() {
  if (!HasTimeSelection() || !GetCurrentTrackEventList()) return false;
  HumanizeSettings s = gHumanizeSettings;
  s.flags = gSelectionTransform.kind & (kHumanizeTiming | kHumanizeDurations | kHumanizeVelocities);
  s.timingTicks = gSelectionTransform.range;
  s.earlyShare = 50;
  s.durationPercent = gSelectionTransform.durationPercent;
  s.velocityRange = std::clamp(gHumanizeSettings.velocityRange * gSelectionTransform.velocityScalePercent / 100, 0, 127);
  HumanizeTrack(&s);
  return true;
}
