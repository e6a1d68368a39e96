// Scrubbing an audio track: dragging in an audio pane (view 9) plays the track under the
// pointer, at a rate that follows the pointer (at most 8 times normal speed, backwards when
// the pointer goes back); at the release the time selection spans what was played. Mode 0
// holds the speed at normal, mode 1 follows the pointer's speed, mode 2 (Option at the press)
// plays on continuously at the speed of the last movement; the A and S keys switch to modes
// 1 and 0 during the scrub. Main thread.
#pragma once

#include <cstdint>

#include "platform/memory/mac_types.h"
#include "platform/quickdraw/quickdraw_types.h"

constexpr float kMaxScrubRate = 8.0f;
enum ScrubMode : int32_t { kScrubFixedSpeed = 0, kScrubFollowsMouse = 1, kScrubContinuous = 2 };

struct ScrubState {
  float rate = 0;               // signed, 1.0 normal speed
  uint64_t lastPosition = 0;    // the sample position under the pointer at the last step
  int64_t distance = 0;         // the last delta taken
  uint32_t lastTicks = 0;       // the tick count of the last rate change
  Point lastMouse{};
  int32_t moved = 0;
  float sampleRate = 0;         // the engine's
  Handle eventsCopy;            // reserved for a copy of the track's events
  int32_t mode = kScrubFixedSpeed;
  uint64_t startPosition = 0;   // where the scrub began
  bool scrubbing = false;
};

// Not while the ruler is tracked nor while the clock plays on after its pass ended; only in the
// audio view with the current track's audio ready and exactly one track selected.
bool IsScrubAvailable();
// From the press at mouse (window coordinates): a playing song is stopped first, then the engine prepared at the position under it,
// frozen until the pointer moves. False when the engine could not be prepared (the ruler-hit
// flag is set so that this click tries no more).
bool BeginScrub(ScrubState* state, Point mouse, uint32_t modifiers);
// One poll with the pointer at mouse: the view scrolls at the edges, the rate follows the
// pointer and the engine plays at it.
void ScrubStep(ScrubState* state, Point mouse);
// The engine stops; the time selection spans the start and the last position played.
void EndScrub(ScrubState* state);
// Hands the new rate to the engine: through 0 to the other sign the engine restarts at its
// position in the new direction.
void SetScrubRate(float old, float now);

// The rate arithmetic of one step (no engine, no window): `position` is the sample position
// under the pointer, `enginePosition` the engine's, `latency` the frames a delta must exceed,
// `ticks` the tick count now and `switchMode` a mode the keys ask for (-1 none). Updates
// the state and answers the new rate, held to -8..8.
float StepScrubRate(ScrubState* state, uint64_t position, uint64_t enginePosition, int64_t latency, Point mouse,
                    uint32_t ticks, int32_t switchMode);
