/*
 * Pushes an instrument strip's level and pan to the engine channels bound to it.
 * ForEachStripChannel walks the engine channel list, then the aux bus list, counting each channel
 * whose instrumentIndex matches and calling the optional proc on it. With no proc it only counts,
 * which StripHasEngineChannel uses.
 */
#include "mixer/outputs/engine_strip_levels.h"

#include "audio/engine/automation_records.h"
#include "audio/engine/engine_channels.h"
#include "audio/engine/engine_run_state.h"
#include "audio/engine/instrument_binding.h"

namespace {

struct Levels {
  int32_t level = 32768;
  int32_t pan = 64;
};

void SetChannelLevels(EngineChannel* channel, void* arg) {
  const Levels* levels = static_cast<const Levels*>(arg);
  // A channel whose automation lock cannot be taken is skipped and keeps its earlier volume, pan
  // and gains.
  if (!TakeAutomationLock(channel)) return;
  channel->volume = levels->level;
  channel->pan = int16_t(levels->pan);
  // The gains are computed from the level after master scaling, while volume keeps the unscaled
  // level.
  SetChannelGains(ScaleByMasterLevel(levels->level), levels->pan, &channel->gainLeft, &channel->gainRight);
  ReleaseAutomationLock(channel);
}

int32_t WalkList(EngineChannel* list, int32_t index, StripChannelProc proc, void* arg) {
  int32_t n = 0;
  for (EngineChannel* c = list; c; c = c->next) {
    if (c->instrumentIndex != index) continue;
    ++n;
    if (proc) proc(c, arg);
  }
  return n;
}

}  // namespace

int32_t ForEachStripChannel(int32_t index, StripChannelProc proc, void* arg) {
  if (index < 0) return 0;
  return WalkList(gEngineChannels, index, proc, arg) + WalkList(gAuxBusChannels, index, proc, arg);
}

bool StripHasEngineChannel(int32_t index) { return ForEachStripChannel(index, nullptr, nullptr) > 0; }

void ApplyStripLevelsToEngine(int32_t index) {
  if (!StripHasEngineChannel(index)) return;
  Levels levels;
  ReadChannelInstrumentLevel(index, &levels.level, &levels.pan);
  ForEachStripChannel(index, SetChannelLevels, &levels);
}
