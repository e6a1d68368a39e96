// Keeping or discarding the pattern the Vezaze Zodaruzi shows in place of a track's events,
// asked before the song code changes the track under it.
#pragma once

#include <cstdint>

constexpr int16_t kZodaruziNothingPending = 0;
constexpr int16_t kZodaruziKeep = 1;
constexpr int16_t kZodaruziDiscard = 2;

// With checkTrack, nothing is asked while the explored track is the current one. Answers
// kZodaruziKeep or kZodaruziDiscard when a pattern was pending, else kZodaruziNothingPending.
int16_t ConfirmZodaruziChange(int32_t checkTrack);
