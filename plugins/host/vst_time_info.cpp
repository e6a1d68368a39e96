#include "plugins/host/vst_time_info.h"

#include <atomic>

#include "audio/engine/engine_channels.h"
#include "audio/engine/engine_state.h"
#include "platform/memory/byte_order.h"
#include "plugins/host/callback_beat_position.h"
#include "plugins/host/channel_song_time.h"
#include "plugins/host/plugin_host_hooks.h"
#include "plugins/host/plugin_instance.h"
#include "plugins/host/vst_host_callback.h"
#include "sequencer/clock/sequencer_clock.h"
#include "sequencer/clock/transport_clock.h"
#include "sequencer/midi/midi_utilities.h"
#include "sequencer/transport/playback_control.h"
#include "sequencer/transport/transport_engine.h"
#include "sequencer/transport/transport_tempo.h"
#include "song/conductor/conductor_copies.h"
#include "song/model/song_block_readers.h"
#include "song/conductor/conductor_map.h"
#include "song/conductor/sample_position.h"
#include "song/conductor/tempo_scaling.h"
#include "song/conductor/timebase.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"

namespace {

constexpr VstInt32 kRecomputedFlags =
    kVstTransportPlaying | kVstTransportCycleActive | kVstAutomationWriting | kVstAutomationReading;
constexpr int32_t kNoSongTempo = 1000;

thread_local VstTimeInfo tTimeInfo{};

// Where the plug-in stands: sample position and rate, tick, and the tempo word.
struct TimePosition {
  double samplePos = 0.0;
  double sampleRate = 0.0;
  double tick = 1.0;
  int32_t tempo = 0;
};

// The song the clock plays, else the current song as the main thread published it (current
// holds its copy while the song is read).
const uint8_t* ClockSong(const HeldConductorMap& current) {
  Handle song = gTransportClock.playingSong;
  return song ? reinterpret_cast<const uint8_t*>(*song) : current.Header();
}

bool TransportPlaying() { return IsClockTaskPlaying(); }

// A pass is under way: set when the transport prepares a pass or recording starts, cleared by
// Stop. Not the clock's run bit 0, which only says a followed source sent start or continue and
// is set again by every time code and by a continue received while the song is stopped.
bool PassUnderWay() {
  return std::atomic_ref<uint8_t>(gTransportRunning).load(std::memory_order_relaxed) != 0;
}

double TicksPerQuarter() { return gTicksPerQuarter > 0 ? double(gTicksPerQuarter) : 1.0; }

// The tempo word of the conductor map at a tick (tenths of a beat per minute). Asked on the
// engine's threads: read from the map's published copy, never repaired here.
int32_t TempoAtTick(const uint8_t* song, int32_t tick) {
  ConductorState state;
  ReadConductorStateAt(tick, song, &state);
  return int32_t(state.tempo & 0xFFFF);
}

TimePosition CurrentPosition(PluginInstance* instance) {
  TimePosition at;
  EngineChannel* channel = GetPluginRenderChannel();
  if (channel != nullptr) {
    at.samplePos = double(channel->position - channel->latencyOffset);
    at.sampleRate = channel->sampleRate;
    at.tick = GetCallbackBeatPosition(instance, channel, channel->position);
    at.tempo = GetChannelTempoWord(channel, instance != nullptr ? instance->stateFlags : 0);
    if (at.tempo <= 0) {
      // A channel the engine gave no tempo word yet plays the song's map at its tick.
      HeldConductorMap current = HeldConductorMap::OfCurrentSong();
      const uint8_t* song = ClockSong(current);
      at.tempo = song ? ScaleTempoValue(TempoAtTick(song, int32_t(at.tick)), 0) : GetScaledTempo();
    }
    return at;
  }
  at.sampleRate = gEngineSampleRate;
  at.samplePos = double(gEngineSampleClock.load(std::memory_order_relaxed)) +
                 gTransportClock.samplePosition;
  at.tick = SamplePositionToCallbackTick(int64_t(at.samplePos), float(at.sampleRate));
  at.tempo = GetScaledTempo();
  return at;
}

// The meter and bar start: from the playing song's map while the transport plays, else the
// clock's or the conductor's current meter without a bar position.
void FillMeter(VstTimeInfo* info, double tick, VstInt32* flags) {
  int32_t numerator = 0, ticksPerBeat = 0;
  Handle playing = gTransportClock.playingSong;
  const uint8_t* song = playing ? reinterpret_cast<const uint8_t*>(*playing) : nullptr;
  if (TransportPlaying() && song != nullptr && PassUnderWay()) {
    ConductorState state;
    int32_t at = tick < 1.0 ? 1 : int32_t(tick);
    ReadConductorStateAt(at, song, &state);
    int32_t bar = 0, offset = 0;
    ReadBarAndOffsetAt(song, &state, at, &bar, &offset);
    numerator = state.beatsPerBar;
    ticksPerBeat = state.ticksPerBeat;
    info->barStartPos = double(at - offset - 1) / TicksPerQuarter();
  } else {
    *flags &= ~kVstBarsValid;
    info->barStartPos = 0.0;
    bool running = PassUnderWay();
    numerator = running ? gTransportClock.beatsPerBar : gConductorState.beatsPerBar;
    ticksPerBeat = running ? gTransportClock.ticksPerBeat : gConductorState.ticksPerBeat;
  }
  info->timeSigNumerator = numerator;
  info->timeSigDenominator = ticksPerBeat ? int32_t(4 * TicksPerQuarter()) / ticksPerBeat : 4;
}

// What an instance was last told of the transport (PluginInstance::transportCopy).
constexpr uint16_t kToldPlaying = 0x8000;
constexpr uint16_t kToldCycling = 0x4000;

bool CycleActive() { return gCycleMode && gTransportClock.cycleStopTick > gTransportClock.cycleStartTick; }

// Sets the transport-changed bit when what the plug-in is told of the transport (playing,
// cycling) moved since the instance's last question. Not the clock's whole play-state word:
// its sync bits move with every time-code frame and MIDI clock received, playing or not.
void TrackTransport(PluginInstance* instance, VstInt32* flags) {
  uint16_t state = 0;
  if (TransportPlaying()) state |= kToldPlaying;
  if (CycleActive()) state |= kToldCycling;
  if (state != instance->transportCopy) {
    instance->transportCopy = state;
    *flags |= kVstTransportChanged;
  } else {
    *flags &= ~kVstTransportChanged;
  }
}

VstInt32 TransportFlags() {
  VstInt32 flags = 0;
  if (TransportPlaying()) flags |= kVstTransportPlaying;
  if (CycleActive()) flags |= kVstTransportCycleActive;
  if (IsAutomationReading()) flags |= kVstAutomationReading;
  return flags;
}

void FillCycle(VstTimeInfo* info) {
  info->cycleStartPos = (double(gTransportClock.cycleStartTick) - 1.0) / TicksPerQuarter();
  info->cycleEndPos = (double(gTransportClock.cycleStopTick) - 1.0) / TicksPerQuarter();
}

}  // namespace

VstTimeInfo* FillVstTimeInfo(VstInt32 requested, AEffect* effect) {
  return FillInstanceTimeInfo(requested, FindInstanceForEffect(effect));
}

VstTimeInfo* FillInstanceTimeInfo(VstInt32 requested, PluginInstance* instance) {
  SongBlockReadScope reading;  // the playing song's block
  VstTimeInfo* info = instance ? &instance->timeInfo : &tTimeInfo;
  TimePosition at = CurrentPosition(instance);
  VstInt32 flags = requested & ~(kVstNanosValid | kVstSmpteValid | kVstClockValid);
  if (flags & kVstTempoValid) info->tempo = at.tempo / 10.0;
  info->ppqPos = (at.tick - 1.0) / TicksPerQuarter();
  FillMeter(info, at.tick, &flags);
  if ((flags & kVstTransportChanged) && instance != nullptr) TrackTransport(instance, &flags);
  else flags &= ~kVstTransportChanged;
  flags = (flags & ~kRecomputedFlags) | TransportFlags();
  if (instance != nullptr) FillCycle(info);
  info->samplePos = at.samplePos;
  info->sampleRate = at.sampleRate;
  info->flags = flags;
  return info;
}

double SamplePositionToCallbackTick(int64_t position, float rate) {
  if (rate <= 0.0f || position <= 0) return 1.0;
  // Called from plug-ins on the engine's threads: the conversions that walk the map, through
  // the current song as the main thread published it.
  HeldConductorMap current = HeldConductorMap::OfCurrentSong();
  const uint8_t* song = current.Header();
  if (song == nullptr) return 1.0;
  uint32_t tick = SamplePositionToTickByWalk(position, rate, song);
  int64_t start = TickToSamplePositionByWalk(int32_t(tick), rate, song);
  int64_t next = TickToSamplePositionByWalk(int32_t(tick) + 1, rate, song);
  double fraction = next > start ? double(position - start) / double(next - start) : 0.0;
  if (fraction < 0.0) fraction = 0.0;
  if (fraction >= 1.0) fraction = 0.0;
  return double(tick) + fraction;
}

// A plug-in asks for the tempo at a sample position of the timeline it is told (the channel's
// while it renders, at the channel's rate): the tempo in force there in the song's map, whether
// or not the clock follows the conductor (nothing sets that byte while a song plays, and a
// tempo-synced plug-in told the song's first tempo everywhere runs at the wrong speed after a
// tempo change). Position 0 reads the song's tempo word.
int32_t GetVstTempoAt(int32_t samplePosition) {
  SongBlockReadScope reading;  // the playing song's block
  HeldConductorMap current = HeldConductorMap::OfCurrentSong();
  const uint8_t* song = ClockSong(current);
  int32_t tempo = kNoSongTempo;
  if (song != nullptr && samplePosition != 0) {
    EngineChannel* channel = GetPluginRenderChannel();
    float rate = channel != nullptr ? channel->sampleRate : gEngineSampleRate;
    uint32_t tick = SamplePositionToTickByWalk(samplePosition, rate, song);
    tempo = TempoAtTick(song, int32_t(tick));
  } else if (song != nullptr) {
    tempo = ReadU16BE(song + kSongTempo);
  }
  return int32_t(ScaleTempoValue(tempo, 0)) * 1000;
}
