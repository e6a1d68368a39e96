/*
 * Runs an audio scrub driven by the caller's ScrubState. BeginScrub stops the transport and opens
 * scrub playback at the sample under the press. ScrubStep is polled during the drag: StepScrubRate
 * compares the pointer's sample position with the engine's to get a new rate, SetScrubRate hands
 * that rate to the engine, and the readout and pane cursor follow the engine's tick. EndScrub
 * stops the engine and makes the time selection span from the start to the last position played.
 * Sample positions are converted from the timeline's rate to the engine's.
 */
#include "editors/selection/audio_scrub.h"

#include <algorithm>
#include <cmath>

#include "audio/engine/scrub_playback.h"
#include "editors/follow/play_cursor.h"
#include "editors/lanes/modifier_keys.h"
#include "editors/note_entry/note_readout.h"
#include "editors/selection/selection_tracker.h"
#include "editors/timeline/click_state.h"
#include "editors/timeline/timeline_axis.h"
#include "media/track_audio/track_audio.h"
#include "platform/events/key_codes.h"
#include "platform/memory/memory.h"
#include "platform/quickdraw/ports.h"
#include "platform/system/host_time.h"
#include "platform/windows/windows.h"
#include "sequencer/clock/sequencer_clock.h"
#include "sequencer/transport/transport_engine.h"
#include "song/conductor/sample_position.h"
#include "song/events/time_selection.h"
#include "song/model/track_selection.h"
#include "toolkit/drawing/drawing_ports.h"
#include "toolkit/windows/app_windows.h"
#include "toolkit/windows/editor_panes.h"
#include "toolkit/windows/track_view_modes.h"

namespace {

// The minimum tick counts between rate changes: 1 in the two step modes and 30 in continuous mode.
constexpr uint32_t kStepWaitTicks = 1, kContinuousWaitTicks = 30;
constexpr int32_t kSelectableTracks = 48;
constexpr int16_t kRightEdgeInset = 15;

int32_t Sign(double v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); }

int32_t CountSelectedTrackSlots() {
  int32_t n = 0;
  for (int32_t slot = 0; slot < kSelectableTracks; ++slot) n += IsTrackSlotSelected(slot) ? 1 : 0;
  return n;
}

// The sample position under x at the engine's rate (the timeline counts at its own).
uint64_t EnginePositionAtX(int16_t x, float rate) {
  uint64_t position = XToSamplePosition(x);
  float timelineRate = GetTimelineSampleRate();
  if (timelineRate <= 0 || timelineRate == rate) return position;
  // For example, position 44100 at a timeline rate of 44100 with an engine rate of 48000 gives
  // 48000. A timeline rate of 0 or below leaves the position unscaled.
  return uint64_t(double(position) * double(rate) / double(timelineRate));
}

// The view scrolls one step when the pointer is left of the panes or near the right edge.
void ScrollAtEdges(Point mouse) {
  if (mouse.h < gTimelineFrame.originX) ScrollTimelineBySteps(-1);
  else if (mouse.h > GetMainWindowRight() - kRightEdgeInset) ScrollTimelineBySteps(1);
}

int32_t ModeAskedByKeys() {
  // A is checked first, so holding both keys asks for the follow mode.
  if (IsKeyDown(kVK_ANSI_A)) return kScrubFollowsMouse;
  if (IsKeyDown(kVK_ANSI_S)) return kScrubFixedSpeed;
  return -1;
}

}  // namespace

bool IsScrubAvailable() {
  // A playing clock is stopped when the scrub begins; only a clock left playing after its pass
  // ended (a stop under way) refuses.
  if (gClickInRuler || (IsClockTaskPlaying() && !gTransportRunning)) return false;
  return gCurrentViewMode == kAudioViewMode && GetActiveTrackAudioRecord() && CountSelectedTrackSlots() == 1;
}

bool BeginScrub(ScrubState* state, Point mouse, uint32_t modifiers) {
  if (IsClockTaskPlaying() || gTransportRunning) StopTransport(false);
  *state = ScrubState{};
  // moved starts at 1, so the first steps may already take a delta.
  state->moved = 1;
  state->mode = (modifiers & optionKey) ? kScrubContinuous : kScrubFixedSpeed;
  state->sampleRate = ScrubSampleRate();
  state->startPosition = state->lastPosition = EnginePositionAtX(mouse.h, state->sampleRate);
  if (StartScrubPlayback(int64_t(state->startPosition)) != 0) {
    gClickInRuler = 1;  // no more tries in this click
    return false;
  }
  // The device may run at another rate once opened: the start is placed again at its rate.
  float rate = ScrubSampleRate();
  // The rate is read again after the device opens. A change places the start again and restarts
  // playback going forwards.
  if (rate != state->sampleRate) {
    state->sampleRate = rate;
    state->startPosition = state->lastPosition = EnginePositionAtX(mouse.h, rate);
    RestartScrubPlayback(int64_t(state->startPosition), false);
  }
  state->scrubbing = true;
  // Continuous mode leaves lastTicks at 0, so its first elapsed count is the whole tick count,
  // which normally passes the 30-tick wait at once.
  if (state->mode != kScrubContinuous) {
    state->lastTicks = TickCount();
    state->lastMouse = mouse;
  }
  return true;
}

float StepScrubRate(ScrubState* s, uint64_t position, uint64_t enginePosition, int64_t latency, Point mouse,
                    uint32_t ticks, int32_t switchMode) {
  // The delta is positive when the pointer lies ahead of the engine.
  int64_t delta = int64_t(position) - int64_t(enginePosition);
  // The flag stays set from the first movement until the scrub stops.
  if (position != s->lastPosition) s->moved = 1;
  s->lastPosition = position;
  // Gaps within the latency count as none; for example, with a latency of 512, a delta of 300
  // becomes 0.
  if (std::llabs(delta) <= latency || !s->moved) delta = 0;
  bool followsSteps = s->mode != kScrubContinuous;
  uint32_t wait = followsSteps ? kStepWaitTicks : kContinuousWaitTicks;
  int32_t mouseDirection = Sign(mouse.h - s->lastMouse.h);
  // A reversal is a delta whose sign is opposite to the current rate's.
  bool reversal = delta != 0 && s->rate != 0 && Sign(double(delta)) != Sign(s->rate);
  // A turn the pointer does not make (it rests, or goes the other way) stops the sound.
  bool stopped = reversal && ((followsSteps && mouseDirection == 0) || mouseDirection == -Sign(double(delta)));
  // Clearing moved makes later steps ignore the delta until the pointer's sample position changes
  // again.
  if (stopped) {
    s->rate = 0;
    s->moved = 0;
    reversal = false;
  }
  // The unsigned subtraction stays correct when the tick count wraps.
  uint32_t elapsed = ticks - s->lastTicks;
  if (!stopped && (s->moved || followsSteps || reversal) && (elapsed >= wait || reversal)) {
    if (reversal) {
      // The rate turns around and is held to within normal speed; for example, 3.0 becomes -1.0.
      s->rate = std::clamp(-s->rate, -1.0f, 1.0f);
    } else if (followsSteps) {
      // Step modes accumulate speed: a delta of 4410 at 44100 Hz adds 0.1.
      s->rate += float(double(delta) / s->sampleRate);
    } else if (elapsed > 0) {
      // Tick counts run at 60 per second, so this is samples per second over the sample rate. For
      // example, a delta of 44100 over 30 ticks at 44100 Hz gives 2.0.
      s->rate = float(double(delta) * 60.0 / (double(elapsed) * s->sampleRate));
    }
    s->lastTicks = ticks;
    s->lastMouse = mouse;
    s->distance = delta;
  }
  // After a stop, the step modes halve the rate on each poll: 1.0, then 0.5, then 0.25.
  if (!s->moved && followsSteps) s->rate /= 2;
  if (switchMode >= 0) s->mode = switchMode;
  // Fixed speed keeps only the direction.
  if (s->mode == kScrubFixedSpeed && s->rate != 0) s->rate = s->rate > 0 ? 1.0f : -1.0f;
  s->rate = std::clamp(s->rate, -kMaxScrubRate, kMaxScrubRate);
  return s->rate;
}

void ScrubStep(ScrubState* state, Point mouse) {
  if (!state->scrubbing) return;
  ScrollAtEdges(mouse);
  float old = state->rate;
  uint64_t engine = uint64_t(ScrubPlaybackPosition());
  uint64_t position = EnginePositionAtX(mouse.h, state->sampleRate);
  float now = StepScrubRate(state, position, engine, ScrubLatencyFrames(), mouse, TickCount(), ModeAskedByKeys());
  SetScrubRate(old, now);
  // The cursor and readout follow the engine's position rather than the pointer's, so they show
  // what is heard.
  int32_t tick = int32_t(SamplePositionToTick(int64_t(engine), state->sampleRate));
  DrawNoteReadout(tick, kNoReadoutValue, kNoReadoutEnd, kNoReadoutVelocity);
  GrafPtr saved = nullptr;
  GetPort(&saved);
  // Drawing goes to the main editor window, and the caller's port is restored afterwards.
  FocusAppWindow(&gMainEditorRecord);
  MovePaneCursorToTick(gCurrentPaneIndex, tick);
  if (saved) SetPort(saved);
}

void SetScrubRate(float old, float now) {
  // A rise from 0 also counts as a sign change, because Sign(0) is 0, so playback restarts in the
  // new direction.
  if (Sign(old) != Sign(now) && now != 0) {
    SetScrubPlayRate(0);
    RestartScrubPlayback(ScrubPlaybackPosition(), now < 0);
  }
  // The engine takes the rate's magnitude in units of 1/65536: 1.5 becomes 98304.
  SetScrubPlayRate(int32_t(std::fabs(now) * 65536.0f));
}

void EndScrub(ScrubState* state) {
  if (state->scrubbing) {
    uint64_t end = uint64_t(ScrubPlaybackPosition());
    StopScrubPlayback();
    uint64_t start = state->startPosition;
    // Ordering the two ends lets a backward scrub give a forward selection.
    SetTimeRangeFromSamples(std::min(start, end), std::max(start, end), state->sampleRate);
    state->scrubbing = false;
  }
  // The events copy is released even when no scrub was running.
  if (state->eventsCopy) DisposeHandle(state->eventsCopy);
  state->eventsCopy = Handle();
}
