// The further channels of a plug-in's extra output busses, the aux-bus and master channels, and
// the silent channel that lets a device play the ReWire bus alone.
#include <new>

#include "audio/devices/audio_driver.h"
#include "audio/engine/engine_plugin_hooks.h"
#include "audio/engine/engine_run_state.h"
#include "audio/engine/instrument_binding.h"
#include "audio/streams/engine_channel_creation.h"
#include "base/audio_driver_lookup.h"
#include "song/instruments/instrument_record.h"
#include "song/instruments/instrument_table.h"

namespace {

constexpr uint8_t kNoTrack = 255;
constexpr int32_t kInstrumentPortPair = -1;  // ApplyChannelInstrument: the instrument's port is the pair
constexpr int32_t kKeepOutputPair = -2;

// The owner's list of further channels, ended by null; false when it is full.
bool RecordFurtherChannel(EngineChannel* owner, EngineChannel* further) {
  for (int32_t i = 0; i < kMaxLinkedChannels; ++i) {
    if (owner->linkedChannels[i]) continue;
    owner->linkedChannels[i] = further;
    owner->linkedChannels[i + 1] = nullptr;
    return true;
  }
  return false;
}

// The bus plays at its instrument's level, pan and sends (an instrument on an audio device
// also on that device's pair the instrument names); a bus that plays nowhere is stopped.
int16_t FillFurtherChannel(EngineChannel* f, EngineChannel* owner, AudioDriverOps* d, const PluginBusInfo& bus) {
  int32_t instrument = -1;
  if (bus.port == kSilentPort) f->stopped = 1;
  else instrument = FindMatchingInstrument(bus.deviceKind, bus.port, bus.channelMask, false);
  f->targetChannel = owner->targetChannel;
  f->song = owner->song;
  f->trackNumber = f->trackNumberCopy = kNoTrack;
  f->suspended = owner->suspended;
  f->frameChannels = bus.channels == 1 ? 1 : 2;
  f->rangeStart = owner->rangeStart;
  f->rangeEnd = owner->rangeEnd;
  f->atEnd = owner->atEnd;
  TakeDeviceFormat(f, d);
  f->channelFlags = kChannelAudible;
  for (int32_t i = 0; i < 3; ++i) f->clockValues[i] = owner->clockValues[i];
  const uint8_t* record = instrument >= 0 ? GetInstrumentRecord(instrument) : nullptr;
  const bool ownPair = record && HasAudioDriverEntry(InstrumentView(const_cast<uint8_t*>(record)).DeviceKind(0));
  ApplyChannelInstrument(instrument, ownPair ? kInstrumentPortPair : kKeepOutputPair, f);
  f->noTrack = 1;  // not a track's own channel
  return AllocateChannelBlocks(f, f->framesPerBlock);
}

}  // namespace

void TakeDeviceFormat(EngineChannel* c, AudioDriverOps* d) {
  c->device = d;
  c->sampleBits = int16_t(d->sampleBits > 16 && d->sampleBits < 32 ? 32 : d->sampleBits);
  c->sampleRate = d->sampleRate;
  c->inverseRate = d->sampleRate > 0.0f ? 1.0f / d->sampleRate : 0.0f;
  c->framesPerBlock = int16_t(gAudioBufferFrames.load());
  c->dryScale = c->wetScale = 1.0f;
}

int16_t CreateOutputChannels(EngineChannel* channel, AudioDriverOps* device, void* plugin, int32_t) {
  if (!channel || !device) return 0;
  if (!plugin) plugin = FindChainPlugin(channel, 0);
  int32_t buses = plugin ? CountPluginOutputBuses(plugin) : 0;
  for (int32_t b = 1; b < buses && b < kMaxPluginOutputBuses; ++b) {
    PluginBusInfo bus;
    if (GetPluginOutputBusInfo(plugin, b, &bus) != 0) continue;
    EngineChannel* f = nullptr;
    if (int16_t err = ClaimEngineChannel(&f)) return err;
    if (int16_t err = FillFurtherChannel(f, channel, device, bus)) return err;
    if (!RecordFurtherChannel(channel, f)) break;
    f->next = channel->next;  // plays right behind its owner
    channel->next = f;
  }
  return 0;
}

namespace {

// A bus plays at its strip's level and pan (a muted strip's level is 0), under the master
// level as every channel does; the mixer keeps the gains up to date while it plays.
void TakeStripLevels(EngineChannel* c, int32_t instrument) {
  int32_t level = 32768, pan = 64;
  ReadChannelInstrumentLevel(instrument, &level, &pan);
  c->volume = level;
  c->pan = int16_t(pan);
  SetChannelGains(ScaleByMasterLevel(level), pan, &c->gainLeft, &c->gainRight);
}

// The device pair the bus's output names (its record's first output port), when the device
// has it; else the first pair.
uint8_t BusOutputPair(const uint8_t* record, AudioDriverOps* d) {
  if (!record || !d->CountOutputPairs) return 0;
  const uint8_t port = InstrumentView(const_cast<uint8_t*>(record)).Port(0);
  return int32_t(port) < d->CountOutputPairs() ? port : 0;
}

int16_t MakeAuxChannel(int32_t instrument, int32_t bus, bool master, AudioDriverOps* d) {
  int16_t err = 0;
  void* block = NewEngineBuffer(int32_t(sizeof(EngineChannel)), &err);
  if (!block) return err;
  auto* c = new (block) EngineChannel();
  TakeDeviceFormat(c, d);
  c->auxBus = uint8_t(master ? 0 : bus + 1);
  c->master = master ? 1 : 0;
  c->busSource = 1;
  c->noTrack = 1;
  c->instrumentIndex = int16_t(instrument);
  uint8_t* record = GetInstrumentRecord(instrument);
  c->rewireBus = !master && record && (record[kInstFlags] & kInstFlagReWireBus) ? 1 : 0;
  bool chain = record && RackHasInsertChain(InstrumentView(record).InsertRack());
  c->channelFlags = chain ? kChannelAudible : (kChannelAudible | kChannelSkipRenderer);
  c->frameChannels = 2;
  c->outputPair = BusOutputPair(record, d);
  TakeStripLevels(c, instrument);
  err = AllocateChannelBlocks(c, c->framesPerBlock);
  c->next = gAuxBusChannels;
  gAuxBusChannels = c;
  return err;
}

AudioDriverOps* FirstActiveDevice() {
  for (AudioDriverOps* d = gOutputDevices; d; d = d->next)
    if (d->flags & kDriverFlagActive) return d;
  return nullptr;
}

}  // namespace

int16_t CreateAuxBusChannels(int32_t) {
  AudioDriverOps* d = FirstActiveDevice();
  if (!d || gAuxBusChannels) return 0;
  int16_t err = 0;
  if (GetMasterEntry()) err = MakeAuxChannel(GetMasterIndex(), 0, true, d);
  for (int32_t bus = gAuxBusCount - 1; bus >= 0 && err == 0; --bus)
    err = MakeAuxChannel(gInstrumentCount + bus, bus, false, d);
  if (err != 0) DisposeAuxChannels(0, 0, 0);
  return err;
}

int16_t AddReWireBusCarrier() {
  EngineChannel* bus = gAuxBusChannels;
  while (bus && !bus->rewireBus) bus = bus->next;
  AudioDriverOps* d = bus ? bus->device : nullptr;
  if (!d || d->channelList) return 0;
  PrepareDeviceForFirstChannel(d);
  EngineChannel* c = nullptr;
  if (int16_t err = ClaimEngineChannel(&c)) return err;
  TakeDeviceFormat(c, d);
  c->noTrack = 1;
  c->frameChannels = 2;
  c->stopped = c->stoppedThisCycle = 1;  // it never plays: the bus's cycle runs beside it
  c->next = nullptr;
  d->channelList = c;
  return 0;
}
