#include "audio/engine/jukebox_playback.h"

#include <algorithm>

#include "audio/devices/audio_driver.h"
#include "audio/engine/engine_channels.h"
#include "audio/engine/engine_prepare.h"
#include "audio/engine/engine_state.h"
#include "audio/engine/instrument_binding.h"
#include "audio/streams/disk_thread.h"
#include "audio/streams/engine_channel_creation.h"
#include "audio/streams/stream_media_hooks.h"
#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "song/model/audio_region.h"

namespace {

constexpr int16_t kNoJukeboxSound = -50;
// The sample clock counts a block when it is mixed; the device plays it two blocks later (the
// primed block, then the ping-pong half being played).
constexpr int64_t kBlocksMixedAhead = 2;

struct JukeboxPlayback {
  bool prepared = false;
  float deviceRate = 0.0f;
  int64_t framesToPlay = 0;  // at the device's rate
  int64_t startClock = 0;    // the sample clock when the output started
  int64_t aheadFrames = 0;   // frames the mix runs ahead of what the device plays
  EngineChannel* channel = nullptr;
};

JukeboxPlayback gPlayback;
AudioFileDescription gJukeboxDescription;

AudioDriverOps* JukeboxDevice() {
  for (AudioDriverOps* d = gOutputDevices; d; d = d->next)
    if (d->flags & kDriverFlagActive) return d;
  return nullptr;
}

int32_t BytesPerFrame(const JukeboxSound& s) { return ((s.bits + 7) / 8) * std::max<int16_t>(s.channels, 1); }

// One region over the frames left from the start frame: in the file, or the block in memory
// that holds them (the region's own from then on).
Handle MakeSoundRegion(const JukeboxSound& s) {
  Handle regions = NewHandleClear(kRegionSize);
  if (!regions) return regions;
  auto* region = reinterpret_cast<uint8_t*>(*regions);
  uint64_t offset = uint64_t(s.dataOffset) + s.startFrame * uint64_t(BytesPerFrame(s));
  WriteU32BE(region + kRegionFileOffsetAt, s.memory ? 0u : uint32_t(offset));
  if (s.memory) {
    WriteU16BE(region + kRegionFlagsAt, uint16_t(ReadU16BE(region + kRegionFlagsAt) | kRegionFlagInMemory));
    WriteU32BE(region + kRegionMemoryBlockAt, s.memory.id);
  }
  SetRegionLength(region, int64_t(s.frames - s.startFrame));
  return regions;
}

// The channel in the first slot, on the device, with the sound's file as its source.
int16_t ClaimSoundChannel(const JukeboxSound& s, AudioDriverOps* device, EngineChannel** out) {
  EngineChannel* c = nullptr;
  if (int16_t err = ClaimEngineChannel(&c)) {
    if (s.memory) DisposeHandle(s.memory);
    return err;
  }
  PrepareDeviceForFirstChannel(device);
  TakeDeviceFormat(c, device);
  c->sourceRate = s.rate;
  c->sourceFormat = s.format;
  c->sourceWidth = s.bits;
  c->sourceChannels = std::max<int16_t>(s.channels, 1);
  c->frameChannels = 2;
  c->fileRequest.forkRefNum = s.movie || s.memory ? 0 : s.fork;
  c->soundInMemory = s.memory ? 1 : 0;
  gJukeboxDescription = AudioFileDescription();
  if (s.movie) {
    gJukeboxDescription.kind = 4;
    gJukeboxDescription.movie = s.movie;
    gJukeboxDescription.startSeconds = double(s.startFrame) / double(s.rate);
    gJukeboxDescription.openSource = s.openSource;
    gJukeboxDescription.closeSource = s.closeSource;
  }
  c->fileDescription = &gJukeboxDescription;
  c->regionList = MakeSoundRegion(s);
  if (!c->regionList) {
    if (s.memory) DisposeHandle(s.memory);
    return memFullErr;
  }
  SetChannelGains(32768, 64, &c->gainLeft, &c->gainRight);
  if (s.instrument >= 0) SetChannelInstrument(s.instrument, -1, c);  // prepared from it again
  if (int16_t err = AllocateChannelBlocks(c, c->framesPerBlock)) return err;
  c->next = device->channelList;
  device->channelList = c;
  *out = c;
  return 0;
}

}  // namespace

int16_t PrepareJukeboxPlayback(const JukeboxSound* sound) {
  if (gEnginePrepared) StopAudioEngine(0);
  gPlayback = JukeboxPlayback();
  AudioDriverOps* device = JukeboxDevice();
  if (!sound || !device || (sound->fork == 0 && sound->movie == 0 && !sound->memory) || sound->rate <= 0.0f ||
      sound->startFrame >= sound->frames) {
    if (sound && sound->memory) DisposeHandle(sound->memory);
    return kNoJukeboxSound;
  }
  StartDiskThread();
  EngineChannel* channel = nullptr;
  int16_t err = ClaimSoundChannel(*sound, device, &channel);
  if (err == 0) err = PrepareOwnChannelPlayback(channel, device);
  if (err != 0) {
    StopAudioEngine(0);
    return err;
  }
  gPlayback.prepared = true;
  gPlayback.startClock = gEngineSampleClock.load();
  gPlayback.aheadFrames = kBlocksMixedAhead * channel->framesPerBlock;
  gPlayback.channel = channel;
  gPlayback.deviceRate = device->sampleRate;
  gPlayback.framesToPlay = int64_t(double(sound->frames - sound->startFrame) * device->sampleRate / sound->rate);
  return 0;
}

int64_t JukeboxFramesPlayed() {
  if (!gPlayback.prepared) return 0;
  return std::max<int64_t>(gEngineSampleClock.load() - gPlayback.startClock - gPlayback.aheadFrames, 0);
}

bool JukeboxPlaybackFinished() { return !gPlayback.prepared || JukeboxFramesPlayed() >= gPlayback.framesToPlay; }

float JukeboxPlaybackRate() { return gPlayback.prepared ? gPlayback.deviceRate : 0.0f; }

void RebindJukeboxPlayback(int32_t instrument) {
  if (gPlayback.prepared && gPlayback.channel) SetChannelInstrument(instrument, -1, gPlayback.channel);
}

void ForgetJukeboxPlayback() { gPlayback = JukeboxPlayback(); }
