// Time-stretching a range of a track's audio: the frames of [a, b) read from its regions,
// stretched (or compressed) to a new length by the rubberband library, keeping their pitch or
// with the pitch following the speed, written into a new AIFF file in the track's own format
// and placed over the range from a; a shorter result is followed by silence up to b, so what
// lies behind the range stays where it was. Main thread.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/memory/mac_types.h"

// Stretches channel-separated samples (each channel's vector as long as the first) to
// frames frames at rate; keepPitch false lets the pitch follow the speed. The result has
// exactly frames frames per channel.
std::vector<std::vector<float>> StretchSamples(const std::vector<std::vector<float>>& in, int64_t frames, double rate,
                                               bool keepPitch);
// The current track's active track audio over [a, b) stretched to frames frames and placed
// from startTick (whose sample position is a). paramErr for an empty range, more than two
// channels or an unreadable encoding; a read, file or placement error otherwise (the track's
// audio is then as it was).
OSErr StretchCurrentTrackAudio(uint32_t startTick, int64_t a, int64_t b, int64_t frames, bool keepPitch);
