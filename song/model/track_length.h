// Track lengths and the song end.
#pragma once

#include <cstdint>

uint32_t GetTrackLength();
// The current track's length in bars, as every view shows it: its end rounded up to whole bars
// (a track ending in the middle of a bar holds that bar).
int32_t GetTrackLengthBars();
void StoreTrackLength(uint32_t t);
void SetTrackLength(uint32_t t);
void ClearTrackLengthFlag();
void TrackLengthAtLeast(uint32_t t);
void UpdateSongEnd();
void SetSongEndTick(uint32_t t);
struct KnownEventRun;
// The track's end from its regions, events and sections; known, when given, is a run of the
// list whose latest end the caller has just found (event_lists.h).
void ComputeTrackEnd(const KnownEventRun* known = nullptr);
void UpdateTrackEnd(uint32_t t, const KnownEventRun* known = nullptr);
// The loop flag (bit 0x40 of the flag byte) of the current song's longest track (the first of
// the longest); false without tracks. A song whose longest track loops plays on past its end.
bool TestLongestTrackFlag();
