/*
 * Builds the engine's channels for playback, binds them to their output devices and opens those
 * devices; it also restarts a single channel at a new position and tears everything down on stop.
 * PrepareEnginePlayback runs a fixed chain of steps, and each step runs only if every earlier one
 * returned 0, so the first error is the one returned. A few steps run regardless: sample rate,
 * main list, beat length and play state. The globals here are shared with the mix cycle.
 * gEngineChannels and gEngineRecordObject point at the main device's list, and gEngineSampleClock
 * is reset to 0 at each preparation and start.
 */
#include "audio/engine/engine_prepare.h"
#include "audio/engine/stopped_audition.h"

#include "audio/devices/audio_driver.h"
#include "audio/streams/engine_channel_creation.h"
#include "audio/streams/stream_stop.h"
#include "audio/engine/engine_channels.h"
#include "audio/engine/engine_play_state.h"
#include "audio/engine/engine_plugin_hooks.h"
#include "audio/engine/engine_prepare_hooks.h"
#include "audio/engine/engine_run_state.h"
#include "audio/engine/engine_start.h"
#include "audio/engine/engine_thread.h"
#include "audio/streams/disk_thread.h"
#include "audio/engine/instrument_binding.h"
#include "audio/engine/plugin_bus_binding.h"
#include "audio/engine/record_inputs.h"
#include "audio/render/render_profile.h"
#include "audio/render/channel_render.h"
#include "audio/streams/plugin_device_channels.h"
#include "audio/streams/track_stream_prepare.h"
#include "platform/system/host_time.h"
#include "platform/threads/thread_pauses.h"
#include "sequencer/clock/transport_clock.h"
#include "sequencer/transport/transport_engine.h"
#include "base/error_report.h"
#include "song/conductor/conductor_map.h"
#include "song/conductor/conductor_time.h"
#include "song/conductor/sample_position.h"
#include "song/conductor/tempo_tables.h"
#include "song/instruments/plugin_hooks.h"
#include "song/model/song_context.h"

// Set by both preparations and cleared by any stop other than mode 1; while it is set, a new
// PrepareEnginePlayback fully stops the engine first.
uint8_t gEnginePrepared = 0;
uint32_t gEnginePreparations = 0;
EngineChannel* gEngineMainDevice = nullptr;
uint8_t gEngineDeviceState = 0;
uint32_t gEngineBlockPosition = 0;
std::atomic<uint8_t> gEngineSeesRecording{0};

namespace {

// Tested against the transport clock's flags in StopAudioEngine: while set, every stop becomes a
// mode-0 stop.
constexpr uint32_t kTransportSignBit = 0x80000000u;
constexpr int16_t kNoDeviceOrSong = -50;
constexpr int16_t kDeviceRefusesChannel = -4;
constexpr int16_t kRecordChannelMissing = 106;
// Upper bound on StopAuxBusChannels' wait in TickCount units, which at 60 per second makes half a
// second.
constexpr UInt32 kAuxStopTicks = 30;
constexpr int64_t kPlayToEndOfSong = 0x7fffffff;

constexpr int32_t kPrepareNoClock = 5;
constexpr uint32_t kClockFlagRecordInputs = 1u << 30;  // bit 30: the record inputs take part

// Kinds 0, 5 and 7 create the aux-bus channels and the ReWire bus carrier and always attach record
// input channels; other kinds attach them only when bit 30 of the clock flags is set.
bool KindMakesBusses(int32_t kind) { return kind == 0 || kind == 5 || kind == 7; }

// Step 6: the live-play track's channel, then the record inputs' channels.
int16_t AddLiveAndRecordChannels(EngineChannel* channelArgument, AudioDriverOps* device, int32_t kind) {
  // With an explicit device the caller plays to that device only, so neither the live-play track
  // nor the record inputs get channels.
  if (device) return 0;
  int16_t err = 0;
  // Only when the caller passed no channel of its own and a live-play track is selected; that
  // channel is created at position 0 with no device.
  if (!channelArgument && SelectLivePlayTrack()) err = CreateEngineChannel(kind, 0, 0, nullptr, 1, 0);
  if (err == 0 && (KindMakesBusses(kind) || (gTransportClock.flags.load() & kClockFlagRecordInputs)))
    err = AttachRecordInputChannels();
  return err;
}

// Step 10's binding: a channel without an automation copy that is no record source gets its
// song's track racks (its alternate song's when it has one); a bus without a song is bound too.
void BindChannelRacks(EngineChannel* channel) {
  // Channels holding an automation copy or acting as a record source keep whatever racks they
  // already have.
  if (channel->automation || channel->recordSource) return;
  Handle song = channel->alternateSong ? channel->alternateSong : channel->song;
  // With neither a song nor a bus source there is nothing to bind; a bus source without any song
  // is bound with a null song handle.
  if (!song && !channel->busSource) return;
  BindTrackRackToChannel(song, channel);
}

// Step 10 for one channel: the device's slot-7 call, then the track's stream at the position.
int16_t PrepareChannel(EngineChannel* channel, int64_t position, int32_t kind) {
  // Every channel's locate point restarts from its start tick before its stream is prepared.
  channel->locateTick = channel->startTick;
  BindChannelRacks(channel);
  // Song-less channels (alternate song or bus) get zeroed late counters and levels set at the play
  // position; bus-only channels then return at the next check without a stream.
  if (!channel->song && (channel->alternateSong || channel->busSource)) {
    channel->lateCounters[0] = channel->lateCounters[1] = 0;
    InitChannelLevels(channel, position);
  }
  if (!channel->song && !channel->alternateSong) return 0;
  AudioDriverOps* device = channel->device;
  // A device whose slot-7 call answers kDeviceRefusesChannel leaves the channel stopped with
  // cleared late counters; this is not an error, so preparation moves on to the next channel.
  if (device && device->Nothing7 && device->Nothing7() == kDeviceRefusesChannel) {
    channel->stopped = 1;
    channel->lateCounters[0] = channel->lateCounters[1] = 0;
    return 0;
  }
  if (channel->externalSource) MatchChannelToDevice(channel, device);
  int16_t err = PrepareAudioTrackStream(channel, position, channel->sampleRate, kind);
  // An error the stream preparation latched instead of returning is taken here, so it also ends
  // the loop in PrepareChannels.
  if (err == 0) err = TakeEngineError();
  return err;
}

// Slots are prepared in order and the first error stops the walk, leaving later slots unprepared
// and the selectors untouched; on success every output device's two selectors are reset to 0.
int16_t PrepareChannels(int64_t position, int32_t kind) {
  for (int32_t i = 0; i < gEngineChannelCount; ++i) {
    if (int16_t err = PrepareChannel(gEngineChannelLists[i], position, kind)) return err;
  }
  for (AudioDriverOps* d = gOutputDevices; d; d = d->next) {
    d->outputSelector.store(0);
    d->routineSelector.store(0);
  }
  return 0;
}

// Step 14: Open of each active device with channels (or only the given one).
int16_t OpenDevices(AudioDriverOps* only) {
  int32_t opened = 0;
  for (AudioDriverOps* d = gOutputDevices; d; d = d->next) {
    // Skips devices without channels, inactive ones, those without an Open procedure and, when
    // only is given, every other device.
    if (!d->channelList || !(d->flags & kDriverFlagActive) || !d->Open || (only && d != only)) continue;
    // The first failing Open ends the walk; devices opened before it stay open and
    // kSeveralDevicesOpen is not set.
    if (int16_t err = d->Open(d->channelList)) return err;
    ++opened;
  }
  // Counts successful opens only; for example, two opened devices set bit 2 of gEngineDeviceState.
  if (opened > 1) gEngineDeviceState |= kSeveralDevicesOpen;
  return 0;
}

// The given device wins; otherwise the first output device in list order that has channels, or
// null when none has any.
AudioDriverOps* MainDevice(AudioDriverOps* given) {
  if (given) return given;
  for (AudioDriverOps* d = gOutputDevices; d; d = d->next) {
    if (d->channelList) return d;
  }
  return nullptr;
}

// The main device's channel list is the engine's; unless the transport records, its cycles
// advance the sample clock.
void UseMainDeviceList(const AudioDriverOps* main) {
  gEngineMainDevice = main->channelList;
  gEngineChannels = main->channelList;
  // While the transport records, gEngineRecordObject keeps its current value, which
  // PrepareEnginePlayback has just set to null.
  if (!gEngineSeesRecording.load()) gEngineRecordObject.store(main->channelList);
}

// Step 11, for each channel the plug-in host walks: the channels that the channel's plug-in
// output buses drive follow it on its device.
int32_t PrepareChannelCallback(EngineChannel* channel, void*) {
  LinkPluginBusChannels(channel, true);
  return 0;
}

// Step 7 of the stop: an error latched while playing is reported once.
void ReportLatchedError() {
  // The latch is cleared before reporting, so each latched error is reported once.
  int16_t err = gEngineError.load();
  if (err == kRecordChannelMissing && gCurrentSong) err = 0;  // only a recording cares
  gEngineError.store(0);
  if (err != 0) ReportError(err);
}

}  // namespace

// Order matters here. The disk thread starts before any channel is made, and the main device's
// rate is set before gEngineBlockPosition is derived from it. Channels are prepared before the
// plug-in walk links bus channels, and record inputs are prepared in two phases around
// OpenDevices. Kind kPrepareNoDevices skips the plug-in walk, the warm-up count, OpenDevices and
// the second record phase.
int16_t PrepareEnginePlayback(int64_t position, void*, EngineChannel* channelArgument, AudioDriverOps* device,
                              int32_t kind) {
  EndStoppedAudition();
  // A preparation over a prepared engine first disposes the old channels with a mode-0 stop.
  if (gEnginePrepared) StopAudioEngine(0);
  ++gEnginePreparations;
  // Kind kPrepareNoClock leaves the clock to run on its own; every other kind lets the engine
  // drive it.
  gTransportClock.engineDriven.store(kind != kPrepareNoClock ? 1 : 0);
  // Discards any error latched before this preparation, so later TakeEngineError calls see only
  // new ones.
  TakeEngineError();
  gEngineRecordObject.store(nullptr);
  gEnginePrepared = 1;
  gEngineDeviceState = 0;
  gTransportClock.samplePosition = double(position);
  StartDiskThread();
  int16_t err = KindMakesBusses(kind) ? CreateAuxBusChannels(kind) : 0;
  if (err == 0) err = CreateEngineChannel(kind, position, kPlayToEndOfSong, device, 0, 0);
  if (err == 0) err = CreatePluginDeviceChannels(TransportSong(), kind);
  if (err == 0) err = AddLiveAndRecordChannels(channelArgument, device, kind);
  if (err == 0 && KindMakesBusses(kind)) err = AddReWireBusCarrier();
  if (err == 0) err = EnsureRenderBuffers(2, 2, 1);
  ClearClockStatusWord();
  AudioDriverOps* main = MainDevice(device);
  // With no device holding channels, the sample rate and main list keep their earlier values.
  if (err == 0 && main) {
    SetEngineSampleRate(main->sampleRate);
    UseMainDeviceList(main);
    if (int32_t err = SetReWireEngineFormat(gAudioBufferFrames.load(), main->sampleRate)) LatchAudioEngineError(int16_t(err));
  }
  // Computed even after an earlier error, from the current conductor tempo and the engine rate.
  gEngineBlockPosition = BeatSamplesAtRate(gConductorState.ticksPerBeat, gConductorState.scaledTempo,
                                           gEngineSampleRate);
  if (err == 0) err = PrepareChannels(position, kind);
  if (err == 0 && kind != kPrepareNoDevices) {
    ForEachInstrumentPlugin(PrepareChannelCallback, nullptr);
    gEngineWarmUpCount.store(kEngineWarmUpCycles);
    if (main) UseMainDeviceList(main);  // a driven channel may have left the head
  }
  if (err == 0) err = PrepareRecordInputs(0);
  gAudioEnginePlayState = kind < 2 ? 2 : 3;
  gEngineSampleClock.store(0);
  if (err == 0 && kind != kPrepareNoDevices) err = OpenDevices(device);
  if (err == 0 && kind != kPrepareNoDevices) err = PrepareRecordInputs(1);
  return err;
}

// Unlike PrepareEnginePlayback it does not stop a prepared engine, start the disk thread or create
// channels. It only checks that the device has a channel list, then prepares the given channel's
// stream from position 0 with kind kPrepareNoClock.
int16_t PrepareOwnChannelPlayback(EngineChannel* channel, AudioDriverOps* device) {
  if (!channel || !device || !device->channelList) return kNoDeviceOrSong;
  EndStoppedAudition();
  gTransportClock.engineDriven.store(0);
  TakeEngineError();
  gEngineRecordObject.store(nullptr);
  gEnginePrepared = 1;
  gEngineDeviceState = 0;
  int16_t err = EnsureRenderBuffers(2, 2, 1);
  SetEngineSampleRate(device->sampleRate);
  UseMainDeviceList(device);
  if (err == 0) err = PrepareAudioTrackStream(channel, 0, channel->sampleRate, kPrepareNoClock);
  if (err == 0) err = TakeEngineError();
  gEngineWarmUpCount.store(kEngineWarmUpCycles);
  gAudioEnginePlayState = 3;
  gEngineSampleClock.store(0);
  if (err == 0) err = OpenDevices(device);
  // After the device opens, ResetOutputDevices' result, narrowed to int16_t, becomes the return
  // value.
  if (err == 0) err = int16_t(ResetOutputDevices());
  return err;
}

void ClearClockStatusWord() {
  if (gTransportClock.engineDriven.load(std::memory_order_relaxed)) gTransportClock.statusWord.store(0, std::memory_order_relaxed);
}

// Returns 0 when the rate code gives no positive subframe rate or ticksPerBeat is not positive.
// Example: 480 ticks per beat, a tempo entry of 327680 (5.0 in 16.16) and 2400 subframes per
// second give 480 x 327680 / (2400 x 65536) = 1.0 s, so 44100 samples at 44100 Hz after rounding.
uint32_t BeatSamplesAtRate(int32_t ticksPerBeat, int32_t tempo, float rate) {
  double subframesPerSecond = SubframesPerSecondForRate(gSmpteRateCode);
  if (subframesPerSecond <= 0.0 || ticksPerBeat <= 0) return 0;
  double seconds = double(ticksPerBeat) * double(GetTempoTableEntry(tempo)) / (subframesPerSecond * 65536.0);
  return uint32_t(seconds * double(rate) + 0.5);
}

// Restarts one channel in place. Streams are stopped and the workers released before the stream is
// re-prepared; a negative position is clamped to 0, and the position becomes the channel's start
// tick at the channel's own sample rate.
int16_t StartEngineAtPosition(EngineChannel* channel, int64_t position, int32_t kind) {
  if (!channel || !channel->device || (!channel->song && !channel->alternateSong)) return kNoDeviceOrSong;
  RatedPosition locate{uint64_t(position < 0 ? 0 : position), channel->sampleRate};
  int32_t tick = int32_t(SamplePositionToTick(int64_t(locate.position), locate.rate));
  StopStreamsAndWait(0, 0);  // holds the workers
  PrepareOutputDevices(0);   // the devices play at no rate until the output starts again
  HoldEngineWorkers(false, 0);
  channel->startTick = tick;
  channel->primedBlocks = 0;  // primed afresh by the output path
  channel->primedFrames = channel->primeDelay = 0;
  int16_t err = PrepareAudioTrackStream(channel, int64_t(locate.position), locate.rate, kind);
  // On success both device selectors are set to 1, one more block is counted, reading starts at
  // the first half-buffer and the channel is un-stopped; on failure its stop state is left as it
  // was.
  if (err == 0) {
    channel->device->outputSelector.store(1);
    channel->device->routineSelector.store(1);
    channel->blocksLeft = int16_t(channel->blocksLeft + 1);
    channel->readPointer = static_cast<uint8_t*>(channel->halfBuffer[0]);
    channel->stopped = 0;
  }
  // Reset whether or not the preparation succeeded.
  gEngineSampleClock.store(0);
  return err;
}

void StopOutputDevices(int32_t mode) {
  for (AudioDriverOps* d = gOutputDevices; d; d = d->next) {
    if (d->channelList && d->Stop) d->Stop(mode);
  }
}

// Mode 1 skips the worker hold, the record finish, the MIDI state clearing and the release of
// channels, memory regions and render buffers, and it leaves gEnginePrepared set.
void StopAudioEngine(int32_t mode) {
  EndStoppedAudition();
  // Any mode becomes 0 while the transport's sign bit is set or nothing needs the engine.
  if ((gTransportClock.flags.load() & kTransportSignBit) || !IsAudioEngineNeeded()) mode = 0;
  StopStreamsAndWait(mode, 1);
  // The play state takes the stop mode, so a mode-1 stop leaves it at 1.
  gAudioEnginePlayState = uint16_t(mode);
  if (mode != 1) gEnginePrepared = 0;
  StopOutputDevices(mode);
  // The output procedure may have posted a cycle before it saw the hold: that cycle has ended
  // (held, it renders nothing) before a channel or a plug-in of it is touched.
  if (mode != 1) HoldEngineWorkers(true, kHoldWorkersMillis);
  if (mode != 1) FinishRecordInputs();
  if (mode != 1 && gEnginePluginHooks.clearDeviceMidiStates) gEnginePluginHooks.clearDeviceMidiStates();
  // Every channel on the main list is flagged in both modes before the slots are disposed.
  for (EngineChannel* c = gEngineChannels; c; c = c->next) c->stop = 1;
  if (mode != 1) MarkRenderProfileHeader();
  for (int32_t i = 0; i < kEngineChannelSlots; ++i) DisposeEngineChannel(gEngineChannelLists[i], 0, mode);
  if (mode != 1) ReleaseEngineChannels();
  DisposeAuxChannels(mode, 0, 0);
  if (mode != 1) ReleaseMemoryRegions();
  // Reported after the channels are disposed, in either mode.
  ReportLatchedError();
  if (mode != 1) {
    FreeRenderBuffers();
    gEngineWarmUpCount.store(0);
    gEngineMainDevice = nullptr;
    gEngineChannels = nullptr;
    gEngineRecordObject.store(nullptr);
  }
  // The workers are released at the end in every mode, including mode 1, which took no hold here.
  HoldEngineWorkers(false, 0);
}

void AdvanceEngineSampleClock(const EngineChannel* channel, int32_t frames) {
  // Example: 512 frames on a reverse channel move the clock back by 512; a null channel counts
  // forward.
  gEngineSampleClock.fetch_add(channel && channel->reverse ? -int64_t(frames) : int64_t(frames));
}

void AddToSampleCount(int64_t* counter, int32_t frames) { *counter += frames; }

int32_t gReWireDeviceCount = 0;

bool IsAudioEngineNeeded() {
  Handle song = TransportSong();
  return gEngineChannelCount > 0 || SongPlaysPluginDevices(song) || SongHasAudioTracks(song) ||
         AnyArmedRecordInput() || gReWireDeviceCount > 0;
}

bool DiskQueueBusy() { return CountEngineMessages(&gDiskQueue) > 0; }

void StopAuxBusChannels() {
  // Default block length when no aux channel has a positive framesPerBlock; otherwise the value of
  // the last such channel in the list is used.
  int32_t block = 1024;
  for (EngineChannel* c = gAuxBusChannels; c; c = c->next) {
    c->stopped = c->stoppedThisCycle = 1;
    c->selectorRendered[0] = c->selectorRendered[1] = 0;
    c->heldBlocks[0] = c->heldBlocks[1] = 0;
    if (c->framesPerBlock > 0) block = c->framesPerBlock;
  }
  int64_t from = gEngineSampleClock.load();
  UInt32 deadline = TickCount() + kAuxStopTicks;
  while (gEngineSampleClock.load() - from <= block && TickCount() < deadline) PauseThreadMicros(1000);
  DisposeAuxChannels(0, 0, 0);
}
