// The render profile: how long each engine channel takes to render per cycle. While the
// transport's profile byte has bit 0 set, the mix cycle stamps the host time before a channel
// renders and accounts the time after it; a channel disposed with the profile on prints its
// report (its plug-ins and the totals) on the console. Whatever the setting, a channel whose
// render took two buffer periods or more while the engine plays latches engine error 52.
#pragma once

#include <cstdint>
#include <string>

struct EngineChannel;

enum RenderProfilePhase : int32_t {
  kProfileStart = 0,    // store the host time in the stamp
  kProfileAccount = 1,  // account the time since the stamp
  kProfileReport = 2,   // print the channel's report
};

// Whether the mix cycle times the channels (bit 0 of the transport's profile byte).
bool IsRenderProfileOn();
// Sets or clears the profile (the audio set-up's check box); the header's pending bit goes.
void SetRenderProfile(bool on);
// Marks the report's header as pending when the profile is on (a stop of the engine).
void MarkRenderProfileHeader();

// Phases 0 and 1 run on the engine thread inside the mix cycle, phase 2 on the stopping
// thread after the channels stopped rendering. Other phases do nothing.
void ProfileChannelRender(EngineChannel* channel, int32_t phase, uint64_t* stamp);
// Phase 1 for an elapsed time in nanoseconds: the counters, and error 52 when the engine plays
// and the render took at least two buffer periods (frames x 2 x 10^9 / rate <= elapsed).
void AccountChannelRender(EngineChannel* channel, uint64_t elapsedNanos);
// The lines phase 2 prints for a channel (empty when it has no plug-in render state or never
// rendered): each plug-in of its chain named (after the header, once per stop), then the totals.
std::string ChannelRenderReport(EngineChannel* channel);
