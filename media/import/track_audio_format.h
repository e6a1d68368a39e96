// The sample format of a track's audio as the user sets it: the rate, the sample size and the
// channels the track's record says its files hold. Every region of the track takes the new
// rate and sample size and is filled again from the record, its frames its byte length over
// the new frame size, its file and flags kept. The files themselves are not touched: the
// change is how their bytes are read. Main thread.
#pragma once

#include <cstdint>

#include "platform/memory/mac_types.h"

struct TrackAudioFormat {
  float rate = 44100.0f;
  int16_t bits = 16;
  int16_t channels = 1;
};

// The formats a track can be set to.
constexpr float kTrackAudioLowestRate = 1000.0f;
constexpr float kTrackAudioHighestRate = 384000.0f;
constexpr int16_t kTrackAudioFewestBits = 8;
constexpr int16_t kTrackAudioMostBits = 32;
constexpr int16_t kTrackAudioMostChannels = 2;

// The record's format as it stands.
TrackAudioFormat GetTrackAudioFormat(Handle record);
// paramErr for no record, a rate outside 1000..384000, a size outside 8..32 bits or other than
// one or two channels (nothing changed); else noErr.
// The regions are rewritten inside the engine's edit bracket (audio/regions/region_media_hooks.h),
// so the track may be playing: the engine takes the new format as the bracket closes.
OSErr ApplyTrackAudioFormat(Handle record, const TrackAudioFormat& format);
