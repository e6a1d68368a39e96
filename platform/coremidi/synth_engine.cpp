// The built-in synth's engine: FluidSynth fed through a lock-free queue, rendered by the
// audio layer's output thread. A loader thread of its own opens the sound font (after the
// layer starts, beside the program's start) and reads the samples of the presets the render
// thread asks for (synth_presets.h).
#include "platform/coremidi/synth_engine.h"

#include <fluidsynth.h>
#include <malloc.h>
#include <pthread.h>
#include <semaphore.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/coremidi/builtin_synth.h"
#include "platform/coremidi/midi_server.h"
#include "platform/coremidi/synth_library.h"
#include "platform/coremidi/synth_presets.h"
#include "platform/system/host_time.h"
#include "platform/threads/lock_free_queue.h"

namespace {

constexpr size_t kQueueSize = 4096;
constexpr size_t kPendingSize = 4096;
constexpr double kDefaultRate = 48000.0;
// A note-on this late when its buffer is finally rendered (nobody rendered for a while) is
// dropped rather than sounded; everything else is still applied.
constexpr uint64_t kStaleNoteNanos = 250 * 1000 * 1000;
// Once no voice has sounded for this long the reverb and chorus tails have died away, and a
// buffer with no event due is silence: it is written as zeros without running the synth, so a
// stopped program costs next to nothing on the audio thread.
constexpr double kQuietTailSeconds = 2.0;

struct Engine {
  fluid_settings_t* settings = nullptr;
  fluid_synth_t* synth = nullptr;
  int fontID = -1;
  SynthPresets presets;
  uint64_t generation = 0;  // one for each engine built
  double rate = 0;
  uint64_t framesRendered = 0;  // render thread only
  uint64_t quietFrames = 0;     // render thread only: frames rendered since the last voice ended
};

// FluidSynth computes sound in blocks of this many frames; an event takes effect at the start
// of the next block.
constexpr uint32_t kSynthBlock = 64;

struct PendingEvent {
  SynthEvent event;
  uint32_t offset = 0;
  bool held = false;  // waited for its preset's samples: never dropped as stale
  bool done = false;  // applied in this buffer
};

struct SynthState {
  LockFreeQueue<SynthEvent, kQueueSize> queue;
  std::atomic<uint32_t> seq{0};
  std::atomic<uint32_t> epoch{1};
  std::atomic<MIDITimeStamp> flushTime{0};
  std::atomic<uint64_t> dropped{0};
  std::atomic<Engine*> engine{nullptr};
  std::atomic<int> renderers{0};
  std::atomic_flag rendering = ATOMIC_FLAG_INIT;
  std::atomic<double> wantedRate{0};
  std::mutex buildLock;  // builds and swaps of the engine
  std::atomic<double> engineRate{0};   // of the published engine, 0 when none
  std::atomic<bool> engineLoaded{false};
  std::atomic<MIDITimeStamp> readySince{0};  // host time the engine was published
  // The loader thread; its life under loaderLock.
  std::mutex loaderLock;
  std::thread loader;
  sem_t loaderWake;
  std::atomic<bool> loaderStop{false};
  std::atomic<bool> fontFailed{false};
  // The instruments asked for ahead (PreloadBuiltInSynthInstruments), kept for an engine built
  // later too; main thread and loader.
  std::mutex wantedLock;
  std::vector<BuiltInSynthInstrument> wanted;
  // Render thread only:
  PendingEvent pending[kPendingSize];
  size_t pendingCount = 0;
  uint32_t due[kPendingSize];
  SynthChannels channels;
  bool wakeLoader = false;

  SynthState() { sem_init(&loaderWake, 0, 0); }
};

// Never freed: the render thread may run while the layer shuts down.
SynthState& St() {
  static SynthState* state = new SynthState;
  return *state;
}

void QuietLog(int level, const char* message, void*) {
  if (level <= FLUID_ERR) std::fprintf(stderr, "GM synth: %s\n", message);
}

Engine* BuildEngine(double rate) {
  if (LoadSynthLibrary() == nullptr) {  // no synth and no font: as with the font missing
    auto* e = new Engine;
    e->rate = rate;
    return e;
  }
  static std::once_flag logOnce;
  std::call_once(logOnce, [] {
    for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG}) SynthCalls().fluid_set_log_function(level, QuietLog, nullptr);
  });
  static std::atomic<uint64_t> generations{0};
  auto* e = new Engine;
  e->generation = ++generations;
  e->settings = SynthCalls().new_fluid_settings();
  SynthCalls().fluid_settings_setnum(e->settings, "synth.sample-rate", rate);
  SynthCalls().fluid_settings_setint(e->settings, "synth.threadsafe-api", 0);
  SynthCalls().fluid_settings_setint(e->settings, "synth.midi-channels", kSynthChannels);
  SynthCalls().fluid_settings_setint(e->settings, "synth.lock-memory", 0);
  SynthCalls().fluid_settings_setint(e->settings, "synth.cpu-cores", 1);
  // Samples are read when a preset is first pinned, not with the font (which reads only the
  // headers); channels get no preset until the render thread selects one.
  SynthCalls().fluid_settings_setint(e->settings, "synth.dynamic-sample-loading", 1);
  e->synth = SynthCalls().new_fluid_synth(e->settings);
  e->rate = rate;
  const char* path = SynthSoundFontPath();
  if (e->synth != nullptr && path != nullptr) e->fontID = SynthCalls().fluid_synth_sfload(e->synth, path, 0);
  if (e->fontID >= 0) ListSynthPresets(&e->presets, e->synth, e->fontID);
  return e;
}

void FreeEngine(Engine* e) {
  if (e == nullptr) return;
  if (e->synth != nullptr) SynthCalls().delete_fluid_synth(e->synth);
  if (e->settings != nullptr) SynthCalls().delete_fluid_settings(e->settings);
  delete e;
}

// Publishes next and frees the engine it replaces once no render uses it (waits at most 2 s;
// an engine still in use after that is left alone rather than freed under the renderer).
// False when a render was still running.
bool SwapEngine(Engine* next) {
  SynthState& s = St();
  s.engineRate.store(next != nullptr ? next->rate : 0.0);
  s.engineLoaded.store(next != nullptr && next->fontID >= 0);
  s.readySince.store(HostTimeNanos());
  Engine* old = s.engine.exchange(next);
  for (int i = 0; i < 2000 && s.renderers.load() != 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  if (s.renderers.load() != 0) {
    std::fprintf(stderr, "GM synth: the renderer did not let go of the old synth; leaving it\n");
    return false;
  }
  FreeEngine(old);
  return true;
}

// ---- applying events (render thread)

void ApplyMidi(Engine* e, int ch, const Byte* d, int n) {
  Byte status = d[0];
  int d1 = n > 1 ? d[1] : 0;
  int d2 = n > 2 ? d[2] : 0;
  fluid_synth_t* fs = e->synth;
  switch (status & 0xF0) {
    case 0x80: SynthCalls().fluid_synth_noteoff(fs, ch, d1); break;
    case 0x90: d2 == 0 ? SynthCalls().fluid_synth_noteoff(fs, ch, d1) : SynthCalls().fluid_synth_noteon(fs, ch, d1, d2); break;
    case 0xA0: SynthCalls().fluid_synth_key_pressure(fs, ch, d1, d2); break;
    case 0xB0: SynthCalls().fluid_synth_cc(fs, ch, d1, d2); break;
    // Program changes and instruments: TryApply.
    case 0xD0: SynthCalls().fluid_synth_channel_pressure(fs, ch, d1); break;
    case 0xE0: SynthCalls().fluid_synth_pitch_bend(fs, ch, (d2 << 7) | d1); break;
    default:
      if (status == 0xF0 && n > 2) {
        int len = d[n - 1] == 0xF7 ? n - 2 : n - 1;
        SynthCalls().fluid_synth_sysex(fs, reinterpret_cast<const char*>(d + 1), len, nullptr, nullptr, nullptr, 0);
      } else if (status == 0xFF) {
        SynthCalls().fluid_synth_system_reset(fs);
      }
      break;
  }
}

bool Complete(const SynthEvent& ev) {
  if (ev.length == 0) return false;
  size_t want = ev.data[0] < 0xF0 ? ((ev.data[0] & 0xE0) == 0xC0 ? 2 : 3) : 1;
  if (ev.data[0] == 0xF0) return ev.length >= 2;
  return ev.data[0] >= 0x80 && ev.length >= want;
}

void Apply(Engine* e, const SynthEvent& ev) {
  int ch = ev.channel % kSynthChannels;
  switch (ev.kind) {
    case kSynthMidi:
      if (Complete(ev)) ApplyMidi(e, ch, ev.data, ev.length);
      break;
    case kSynthBendRange: SynthCalls().fluid_synth_pitch_wheel_sens(e->synth, ch, ev.data[0]); break;
    case kSynthResetChannel:
      SynthCalls().fluid_synth_all_sounds_off(e->synth, ch);
      SynthCalls().fluid_synth_cc(e->synth, ch, 121, 0);
      break;
    default: break;
  }
}

bool IsNoteOn(const SynthEvent& ev) {
  return ev.kind == kSynthMidi && ev.length >= 3 && (ev.data[0] & 0xF0) == 0x90 && ev.data[2] != 0;
}

// ---- preset selection (render thread)

bool IsSystemReset(const SynthEvent& ev) {
  if (ev.kind != kSynthMidi || ev.length == 0) return false;
  if (ev.data[0] == 0xFF) return true;
  // General MIDI (1 or 2) System On resets the synth as well.
  return ev.data[0] == 0xF0 && ev.length >= 5 && ev.data[1] == 0x7E && ev.data[3] == 0x09 &&
         (ev.data[4] == 0x01 || ev.data[4] == 0x03);
}

bool IsProgramChange(const SynthEvent& ev) {
  return ev.kind == kSynthMidi && ev.length >= 2 && (ev.data[0] & 0xF0) == 0xC0;
}

uint32_t ChannelBits(const SynthEvent& ev) {
  if (ev.kind == kSynthMidi && ev.length > 0 && ev.data[0] >= 0xF0) return ~0u;
  return 1u << (ev.channel % kSynthChannels);
}

// True when the presets' samples are in memory; asks the loader for those that are not.
bool PresetsReady(Engine* e, const int (&presets)[2]) {
  bool ready = true;
  for (int preset : presets) {
    if (SynthPresetReady(e->presets, preset)) continue;
    ready = false;
    if (AskForSynthPreset(&e->presets, preset)) St().wakeLoader = true;
  }
  return ready;
}

// Applies an event now, or false when it must wait for its presets' samples: a reset (which
// selects the default presets on every channel) or the first note of a channel since its
// instrument changed. A program change or a chosen instrument asks for its samples at once.
bool TryApply(Engine* e, const SynthEvent& ev) {
  SynthChannels& channels = St().channels;
  if (channels.generation != e->generation) ResetSynthChannels(&channels, e->generation, false);
  const int ch = ev.channel % kSynthChannels;
  int presets[2] = {-1, -1};
  const bool reset = IsSystemReset(ev);
  if (ev.kind == kSynthInstrument) {
    const int preset = FollowSynthInstrument(&channels, e->presets, ch, ev.data);
    if (ev.data[4] != 0 && AskForSynthPreset(&e->presets, preset)) St().wakeLoader = true;
    return true;
  } else if (IsProgramChange(ev)) {
    const int preset = FollowSynthProgramChange(&channels, e->presets, ch, ev.data[1] & 0x7F);
    if (AskForSynthPreset(&e->presets, preset)) St().wakeLoader = true;
    return true;
  } else if (reset) {
    presets[0] = FindSynthPreset(e->presets, 0, 0);
    presets[1] = FindSynthPreset(e->presets, 128, 0);
  } else if (IsNoteOn(ev) && channels.stale[ch]) {
    presets[0] = SynthPresetForNote(channels, e->presets, ch);
  } else {
    Apply(e, ev);
    return true;
  }
  if (!PresetsReady(e, presets) || !BeginSynthPresetSelection()) return false;
  if (!reset) SelectSynthPresetForNote(&channels, e->presets, ch, presets[0]);
  Apply(e, ev);
  if (reset) ResetSynthChannels(&channels, e->generation, true);
  EndSynthPresetSelection();
  return true;
}

// Moves queued events into the pending list and gives each its offset in this buffer
// (frames when it is not yet due). Drops flushed events and stale note-ons (but those that
// waited for the synth to load).
void GatherPending(uint32_t frames, double rate, MIDITimeStamp t0) {
  SynthState& s = St();
  SynthEvent ev;
  while (s.pendingCount < kPendingSize && s.queue.TryPop(&ev)) s.pending[s.pendingCount++] = PendingEvent{ev};
  const uint32_t epoch = s.epoch.load(std::memory_order_acquire);
  const MIDITimeStamp flushTime = s.flushTime.load(std::memory_order_relaxed);
  const MIDITimeStamp readySince = s.readySince.load(std::memory_order_relaxed);
  size_t kept = 0;
  for (size_t i = 0; i < s.pendingCount; ++i) {
    PendingEvent p = s.pending[i];
    const MIDITimeStamp stamp = p.event.stamp;
    if (p.event.epoch != epoch && stamp > flushTime) continue;
    const bool waited = p.held || stamp < readySince;
    if (!waited && stamp != 0 && stamp + kStaleNoteNanos < t0 && IsNoteOn(p.event)) continue;
    if (stamp <= t0) {
      p.offset = 0;
    } else {
      double at = double(stamp - t0) * rate / 1e9;
      p.offset = at >= double(frames) ? frames : uint32_t(at);
    }
    s.pending[kept++] = p;
  }
  s.pendingCount = kept;
}

// Moves a due event's offset to the block boundary nearest to it (the synth would otherwise
// take it at the next boundary, up to a block late).
void SnapToBlocks(Engine* e, uint32_t frames) {
  SynthState& s = St();
  for (size_t i = 0; i < s.pendingCount; ++i) {
    uint32_t& offset = s.pending[i].offset;
    if (offset >= frames) continue;
    uint32_t intoBlock = uint32_t((e->framesRendered + offset) % kSynthBlock);
    if (intoBlock != 0 && intoBlock < kSynthBlock / 2) offset = offset >= intoBlock ? offset - intoBlock : 0;
  }
}

bool IsQuiet(const Engine* e) { return double(e->quietFrames) >= kQuietTailSeconds * e->rate; }

// Applies the due events in order, writing the sound up to each. An event whose preset is
// not in memory waits (and asks the loader for it), and so does every later event of its
// channel; a system message waits for every channel.
void RenderEvents(Engine* e, float* left, float* right, uint32_t frames) {
  SynthState& s = St();
  SnapToBlocks(e, frames);
  size_t dueCount = 0;
  for (size_t i = 0; i < s.pendingCount; ++i)
    if (s.pending[i].offset < frames) s.due[dueCount++] = uint32_t(i);
  std::sort(s.due, s.due + dueCount, [&s](uint32_t a, uint32_t b) {
    const PendingEvent& x = s.pending[a];
    const PendingEvent& y = s.pending[b];
    return x.offset != y.offset ? x.offset < y.offset : int32_t(x.event.seq - y.event.seq) < 0;
  });
  if (dueCount == 0 && IsQuiet(e)) {
    std::fill(left, left + frames, 0.0f);
    std::fill(right, right + frames, 0.0f);
    return;
  }
  uint32_t done = 0;
  uint32_t waiting = 0;  // channels (bits) with an event that waits
  for (size_t k = 0; k < dueCount; ++k) {
    PendingEvent& p = s.pending[s.due[k]];
    if (p.offset > done) {
      SynthCalls().fluid_synth_write_float(e->synth, int(p.offset - done), left, int(done), 1, right, int(done), 1);
      done = p.offset;
    }
    const uint32_t channels = ChannelBits(p.event);
    if ((waiting & channels) == 0 && TryApply(e, p.event)) {
      p.done = true;
    } else {
      p.held = true;
      waiting |= channels;
    }
  }
  if (frames > done) SynthCalls().fluid_synth_write_float(e->synth, int(frames - done), left, int(done), 1, right, int(done), 1);
  e->framesRendered += frames;
  e->quietFrames = SynthCalls().fluid_synth_get_active_voice_count(e->synth) > 0 ? 0 : e->quietFrames + frames;
  size_t kept = 0;
  for (size_t i = 0; i < s.pendingCount; ++i)
    if (!s.pending[i].done) s.pending[kept++] = s.pending[i];
  s.pendingCount = kept;
  if (s.wakeLoader) sem_post(&s.loaderWake);
  s.wakeLoader = false;
}

}  // namespace

const char* SynthSoundFontPath() {
  const char* env = std::getenv("ZARIN_GM_SOUNDFONT");
  if (env != nullptr && *env != '\0') return access(env, R_OK) == 0 ? env : nullptr;
  for (const char* path : {"/usr/share/sounds/sf2/default-GM.sf2", "/usr/share/sounds/sf2/FluidR3_GM.sf2"})
    if (access(path, R_OK) == 0) return path;
  return nullptr;
}

namespace {
std::atomic<void (*)()> gSynthWake{nullptr};
}  // namespace

void SetBuiltInSynthWakeProc(void (*wake)()) { gSynthWake.store(wake); }

bool QueueSynthEvent(SynthEvent event) {
  SynthState& s = St();
  event.seq = s.seq.fetch_add(1, std::memory_order_relaxed);
  event.epoch = s.epoch.load(std::memory_order_acquire);
  if (s.queue.TryPush(event)) {
    if (void (*wake)() = gSynthWake.load()) wake();
    return true;
  }
  s.dropped.fetch_add(1, std::memory_order_relaxed);
  return false;
}

void FlushSynthEvents() {
  SynthState& s = St();
  s.flushTime.store(HostTimeNanos(), std::memory_order_relaxed);
  s.epoch.fetch_add(1, std::memory_order_release);
}

uint64_t SynthDropCount() { return St().dropped.load(); }

namespace {

// Rebuilds the published engine at the wanted rate when it runs at another, with the same
// presets pinned (their samples come from FluidSynth's cache, not the file). Needs buildLock.
OSStatus RebuildForRateLocked(double sampleRate) {
  SynthState& s = St();
  Engine* current = s.engine.load();
  if (current == nullptr) return kMIDIServerStartErr;
  if (current->rate == sampleRate) return noErr;
  Engine* next = BuildEngine(sampleRate);
  if (next->fontID >= 0) PinSameSynthPresets(current->presets, &next->presets);
  SwapEngine(next);
  return noErr;
}

// Loader thread: the first engine, at the rate the audio layer wants. Needs buildLock.
void BuildFirstEngineLocked(double rate) {
  SynthState& s = St();
  Engine* e = BuildEngine(rate);
  if (e->fontID < 0) {
    FreeEngine(e);
    s.fontFailed.store(true);
    RequestMidiServerWork(kMidiRequestSynthRate);  // the MIDI thread takes the destination offline
    return;
  }
  SwapEngine(e);
}

// Loader thread, buildLock held: marks the presets of the instruments asked for ahead, for
// PinAskedSynthPresets to read.
void AskForWantedPresets(Engine* e) {
  SynthState& s = St();
  std::lock_guard<std::mutex> guard(s.wantedLock);
  for (const BuiltInSynthInstrument& i : s.wanted)
    AskForSynthPreset(&e->presets, InstrumentSynthPreset(e->presets, i.bankMsb, i.bankLsb, i.program, i.drum));
}

// Builds the synth once the audio layer has said its rate (so that it is built once, at the
// rate it renders at), rebuilds it for another, and pins the presets the render thread asked
// for. Opening a font and reading samples leaves freed blocks behind: they go back to the
// system.
void LoaderLoop() {
  SynthState& s = St();
  pthread_setname_np(pthread_self(), kSynthLoaderThreadName);
  for (;;) {
    while (sem_wait(&s.loaderWake) != 0 && errno == EINTR) {
    }
    if (s.loaderStop.load()) return;
    std::lock_guard<std::mutex> guard(s.buildLock);
    const double wanted = s.wantedRate.load();
    if (wanted <= 0) continue;
    if (s.engine.load() == nullptr && !s.fontFailed.load()) BuildFirstEngineLocked(wanted);
    RebuildForRateLocked(wanted);
    if (Engine* e = s.engine.load()) {
      AskForWantedPresets(e);
      PinAskedSynthPresets(&e->presets);
    }
    malloc_trim(0);
  }
}

}  // namespace

bool StartSynthEngine() {
  SynthState& s = St();
  if (SynthSoundFontPath() == nullptr) return false;
  std::lock_guard<std::mutex> guard(s.loaderLock);
  if (!s.loader.joinable()) {
    s.loaderStop.store(false);
    s.fontFailed.store(false);
    s.loader = std::thread(LoaderLoop);
  }
  sem_post(&s.loaderWake);
  return true;
}

bool SynthEngineFailed() { return St().fontFailed.load(); }

void StopSynthEngine() {
  SynthState& s = St();
  {
    std::lock_guard<std::mutex> guard(s.loaderLock);
    if (s.loader.joinable()) {
      s.loaderStop.store(true);
      sem_post(&s.loaderWake);
      s.loader.join();
    }
  }
  std::lock_guard<std::mutex> guard(s.buildLock);
  // With no engine published a render leaves the pending events alone, so they can go.
  if (SwapEngine(nullptr)) s.pendingCount = 0;
  SynthEvent ev;
  while (s.queue.TryPop(&ev)) {
  }
}

void ServiceSynthEngine() {
  SynthState& s = St();
  double wanted = s.wantedRate.load();
  if (wanted <= 0 || wanted == s.engineRate.load()) return;
  std::lock_guard<std::mutex> guard(s.buildLock);
  RebuildForRateLocked(wanted);
}

// Before the first engine is published this only says the rate: the loader builds the synth
// at it, away from the caller (the program's start).
OSStatus PrepareBuiltInSynth(double sampleRate) {
  if (!(sampleRate >= 8000.0 && sampleRate <= 384000.0)) return paramErr;
  EnsureMidiServices();
  SynthState& s = St();
  s.wantedRate.store(sampleRate);
  if (s.engine.load() == nullptr) {
    sem_post(&s.loaderWake);
    if (SynthSoundFontPath() == nullptr) return kMIDIServerStartErr;
    return noErr;
  }
  std::lock_guard<std::mutex> guard(s.buildLock);
  return RebuildForRateLocked(sampleRate);
}

void PreloadBuiltInSynthInstruments(const BuiltInSynthInstrument* instruments, size_t count) {
  if (instruments == nullptr || count == 0) return;
  SynthState& s = St();
  {
    std::lock_guard<std::mutex> guard(s.wantedLock);
    for (size_t n = 0; n < count; ++n) {
      const BuiltInSynthInstrument& i = instruments[n];
      auto same = [&i](const BuiltInSynthInstrument& w) {
        return w.bankMsb == i.bankMsb && w.bankLsb == i.bankLsb && w.program == i.program && w.drum == i.drum;
      };
      if (std::find_if(s.wanted.begin(), s.wanted.end(), same) == s.wanted.end()) s.wanted.push_back(i);
    }
  }
  sem_post(&s.loaderWake);
}

Boolean BuiltInSynthInstrumentLoaded(const BuiltInSynthInstrument& i) {
  SynthState& s = St();
  s.renderers.fetch_add(1);  // the engine is not freed under this look (SwapEngine waits)
  Engine* e = s.engine.load();
  bool loaded = e != nullptr && e->fontID >= 0 &&
                SynthPresetReady(e->presets, InstrumentSynthPreset(e->presets, i.bankMsb, i.bankLsb, i.program, i.drum));
  s.renderers.fetch_sub(1);
  return loaded;
}

Boolean BuiltInSynthIsReady() { return !St().fontFailed.load() && SynthSoundFontPath() != nullptr; }

double BuiltInSynthSampleRate() { return St().engineRate.load(); }

void RenderBuiltInSynth(float* left, float* right, uint32_t frames, double sampleRate) {
  RenderBuiltInSynthAt(left, right, frames, sampleRate, HostTimeNanos());
}

bool RenderBuiltInSynthAt(float* left, float* right, uint32_t frames, double sampleRate, MIDITimeStamp firstFrameTime) {
  if (left == nullptr || right == nullptr || frames == 0) return false;
  SynthState& s = St();
  if (s.rendering.test_and_set(std::memory_order_acquire)) {
    std::fill(left, left + frames, 0.0f);
    std::fill(right, right + frames, 0.0f);
    return true;
  }
  s.renderers.fetch_add(1);
  bool sounds = true;
  Engine* e = s.engine.load();
  if (e == nullptr || e->synth == nullptr || e->rate != sampleRate) {
    std::fill(left, left + frames, 0.0f);
    std::fill(right, right + frames, 0.0f);
    if (sampleRate > 0 && s.wantedRate.load(std::memory_order_relaxed) != sampleRate) {
      s.wantedRate.store(sampleRate);
      if (e != nullptr) RequestMidiServerWork(kMidiRequestSynthRate);
      else sem_post(&s.loaderWake);  // the loader builds the first engine at it
    }
    // Without an engine the queue waits for one; a rebuild for this rate is under way.
    if (e == nullptr) sounds = s.queue.Count() != 0 || s.pendingCount != 0;
  } else {
    GatherPending(frames, sampleRate, firstFrameTime);
    RenderEvents(e, left, right, frames);
    sounds = !IsQuiet(e) || s.pendingCount != 0 || s.queue.Count() != 0;
  }
  s.renderers.fetch_sub(1);
  s.rendering.clear(std::memory_order_release);
  return sounds;
}
