/*
 * Times each engine channel's render and reports it. ProfileChannelRender's start phase stores a
 * host-time stamp, its account phase turns the elapsed host time into nanoseconds for the
 * channel's counters, and its report phase prints plug-in lines and totals to stderr. The
 * transport's profile byte is shared: bit 0 turns timing on, and bit 7 marks the report header as
 * still to print.
 */
#include "audio/render/render_profile.h"

#include <cinttypes>
#include <cstdio>

#include "audio/engine/engine_channels.h"
#include "audio/engine/engine_play_state.h"
#include "audio/engine/engine_plugin_hooks.h"
#include "audio/render/channel_render.h"
#include "platform/coreaudio/audio_host_time.h"
#include "sequencer/clock/transport_clock.h"

namespace {

constexpr uint8_t kProfileOn = 0x01;
constexpr uint8_t kProfileHeaderPending = 0x80;
constexpr uint16_t kEnginePlaying = 2;
constexpr double kNanosPerSecond = 1e9;

std::string PluginLine(const EngineChannel* c, const uint8_t* name) {
  // The name is length-prefixed: byte 0 is the count and the characters follow it.
  std::string line(reinterpret_cast<const char*>(name + 1), name[0]);
  char where[32] = "";
  // A channel with noTrack gets no location; an aux bus number wins over the track number, which
  // is shown one-based.
  if (!c->noTrack) {
    if (c->auxBus != 0) std::snprintf(where, sizeof where, " on Aux %d", int(c->auxBus));
    else std::snprintf(where, sizeof where, " on Track %d", int(c->trackNumber) + 1);
  }
  return line + where + "\n";
}

std::string TotalsLine(const EngineChannel* c) {
  // A zero or negative rate falls back to 44100, used only for the slice time.
  double rate = c->sampleRate > 0.0f ? double(c->sampleRate) : 44100.0;
  char text[256];
  // Avg. Time divides by renderCount, which ChannelRenderReport has already checked is nonzero. At
  // 512 frames and 44100 Hz the slice is about 0.0116 s.
  std::snprintf(text, sizeof text,
                "Total Calls=%" PRIu64 ", Total Time=%f, Avg. Time=%f, Max Time=%f, Slice Time=%f\n", c->renderCount,
                c->totalRenderNanos / kNanosPerSecond, c->totalRenderNanos / (double(c->renderCount) * kNanosPerSecond),
                double(c->longestRenderNanos) / kNanosPerSecond, double(c->framesPerBlock) / rate);
  return text;
}

}  // namespace

bool IsRenderProfileOn() { return (gTransportClock.profileRender.load(std::memory_order_relaxed) & kProfileOn) != 0; }

void SetRenderProfile(bool on) { gTransportClock.profileRender.store(on ? kProfileOn : 0); }

void MarkRenderProfileHeader() {
  if (IsRenderProfileOn()) gTransportClock.profileRender.fetch_or(kProfileHeaderPending);
}

void AccountChannelRender(EngineChannel* c, uint64_t elapsed) {
  c->lastRenderNanos = elapsed;
  if (elapsed > c->longestRenderNanos) c->longestRenderNanos = elapsed;
  ++c->renderCount;
  c->totalRenderNanos += double(elapsed);
  // The counters always update; the slowness check also needs the engine playing and a positive
  // rate and block size.
  if (gAudioEnginePlayState != kEnginePlaying || !(c->sampleRate > 0.0f) || c->framesPerBlock <= 0) return;
  // At 512 frames and 48000 Hz this is 2 × 512 × 1e9 / 48000, about 21.3 ms.
  double twoPeriods = double(c->framesPerBlock) * 2.0 * kNanosPerSecond / double(c->sampleRate);
  if (twoPeriods <= double(elapsed)) LatchAudioEngineError(kEngineErrRenderTooSlow);
}

std::string ChannelRenderReport(EngineChannel* c) {
  if (!c || !c->renderState || c->renderCount == 0) return std::string();
  std::string report;
  uint8_t name[256];
  for (int32_t n = 0; gEnginePluginHooks.chainPluginName &&
                      gEnginePluginHooks.chainPluginName(c->renderState->chainId, n, name);
       ++n) {
    // fetch_and clears the pending bit and returns the old byte in one step, so only one plug-in
    // line gets the header until the bit is set again.
    if (gTransportClock.profileRender.fetch_and(uint8_t(~kProfileHeaderPending)) & kProfileHeaderPending)
      report += "====== PlugIn Profile ==========\n";
    report += PluginLine(c, name);
  }
  return report + TotalsLine(c);
}

void ProfileChannelRender(EngineChannel* c, int32_t phase, uint64_t* stamp) {
  switch (phase) {
    case kProfileStart: *stamp = AudioGetCurrentHostTime(); break;
    case kProfileAccount: AccountChannelRender(c, AudioConvertHostTimeToNanos(AudioGetCurrentHostTime() - *stamp)); break;
    case kProfileReport: {
      std::string report = ChannelRenderReport(c);
      if (!report.empty()) std::fputs(report.c_str(), stderr);
      break;
    }
    default: break;
  }
}
