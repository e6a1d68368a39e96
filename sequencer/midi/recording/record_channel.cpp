/*
 * Keeps the recorder's channel among those its input allows. A channel outside the mask falls back
 * to the highest allowed one, and storing a channel also sets the rechannel flag and publishes it.
 */
#include "sequencer/midi/recording/record_channel.h"

#include "sequencer/midi/realtime_processors.h"

namespace {

constexpr uint16_t kAllChannelsMask = 0xFFFF;

int32_t HighestAllowed(uint16_t mask) {
  // With no bit set from 15 down to 1, the answer is 0; mask 0x0006 gives 2.
  for (int32_t c = 15; c > 0; --c)
    if (mask & (1u << c)) return c;
  return 0;
}

int32_t Allowed(int32_t channel, uint16_t mask) {
  bool inside = channel >= 0 && channel < 16 && (mask & (1u << channel));
  return inside ? channel : HighestAllowed(mask);
}

}  // namespace

RealtimeProcessor* GetRecorder() { return gRealtimeProcessors ? gRealtimeProcessors : gMidiInputs; }

uint16_t GetRecordChannelMask(const RealtimeProcessor* p) {
  if (!p || p->deviceKind != kDeviceKindOwnChannels) return kAllChannelsMask;
  // A filter that blocks all 16 channels leaves all of them allowed.
  uint16_t own = uint16_t(~p->channelFilter);
  return own ? own : kAllChannelsMask;
}

int32_t GetRecordChannel() {
  RealtimeProcessor* p = GetRecorder();
  return p ? Allowed(p->channel, GetRecordChannelMask(p)) : -1;
}

bool SetRecordChannel(int32_t channel) {
  RealtimeProcessor* p = GetRecorder();
  if (!p) return false;
  p->channel = uint8_t(Allowed(channel, GetRecordChannelMask(p)));
  p->flags = uint16_t(p->flags | kProcessorRechannel);
  PublishProcessorBinding(p);
  return true;
}
