// The presets of the built-in synth's sound font: which are pinned, the render thread's
// requests for the others, and the loader's pinning of them.
#include "platform/coremidi/synth_presets.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/coremidi/synth_library.h"

namespace {

// Bank under which drum kits are looked up; a drum flag forces this bank whatever bank was
// selected.
constexpr int kDrumBank = 128;
constexpr int kDrumChannel = 9;        // FluidSynth's drum channel after a reset
// Kept apart from -1 (no preset found), so SynthPresetForNote can tell "use the program FluidSynth
// holds" from a lookup that failed.
constexpr int kChannelsProgram = -2;   // SynthChannels::wanted: the program FluidSynth holds

// Pinning a preset touches the samples' use counts that a selection on the render thread
// touches too: the two never run at once. Each side raises its flag and then looks at the
// other's (both sequentially consistent), so at most one of them goes ahead; the render
// thread never waits (it tries again a buffer later), the loader retries after a moment.
std::atomic<bool> gRenderSelecting{false};
std::atomic<bool> gLoaderPinning{false};

// Packs the bank above a 7-bit program, so sorted keys order by bank, then program: bank 128,
// program 0 gives 16384; bank 0, program 25 gives 25. The mask keeps the program out of the bank
// bits.
uint32_t Key(int bank, int program) { return (uint32_t(bank) << 7) | uint32_t(program & 0x7F); }

// The flag must be lowered before sleeping, or the render thread would be refused for the whole
// 200 µs.
void BeginPinning() {
  for (;;) {
    gLoaderPinning.store(true);
    if (!gRenderSelecting.load()) return;
    gLoaderPinning.store(false);
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
}

// Returns the new state instead of storing it, so each caller publishes it with a release store
// once the samples are read.
uint8_t Pin(SynthPresets* presets, size_t index) {
  const uint32_t key = presets->slots[index].key;
  BeginPinning();
  int result = SynthCalls().fluid_synth_pin_preset(presets->synth, presets->fontID, int(key >> 7), int(key & 0x7F));
  gLoaderPinning.store(false);
  return result == FLUID_OK ? kPresetPinned : kPresetFailed;
}

}  // namespace

// Collects one key per distinct bank and program, sorted ascending; a slot's position is the
// preset index used everywhere else. A missing or empty font leaves count 0, and every lookup then
// returns -1.
void ListSynthPresets(SynthPresets* presets, fluid_synth_t* synth, int fontID) {
  presets->synth = synth;
  presets->fontID = fontID;
  std::vector<uint32_t> keys;
  fluid_sfont_t* font = SynthCalls().fluid_synth_get_sfont_by_id(synth, fontID);
  if (font != nullptr) {
    SynthCalls().fluid_sfont_iteration_start(font);
    while (fluid_preset_t* preset = SynthCalls().fluid_sfont_iteration_next(font))
      keys.push_back(Key(SynthCalls().fluid_preset_get_banknum(preset), SynthCalls().fluid_preset_get_num(preset)));
  }
  std::sort(keys.begin(), keys.end());
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  presets->slots = std::make_unique<SynthPresets::Slot[]>(keys.size());
  for (size_t i = 0; i < keys.size(); ++i) presets->slots[i].key = keys[i];
  presets->count = keys.size();
}

// Lower-bound binary search over the sorted keys. With keys {0, 25, 16384}, bank 128 and program 0
// search for 16384, lo settles on 2 and matches; a key absent from the list returns -1.
int FindSynthPreset(const SynthPresets& presets, int bank, int program) {
  if (bank < 0 || program < 0 || program > 127) return -1;
  const uint32_t key = Key(bank, program);
  size_t lo = 0, hi = presets.count;
  while (lo < hi) {
    size_t mid = (lo + hi) / 2;
    if (presets.slots[mid].key < key) lo = mid + 1; else hi = mid;
  }
  return lo < presets.count && presets.slots[lo].key == key ? int(lo) : -1;
}

// Falls back from the exact preset to kit 0 of the drum bank for drums, otherwise to the same
// program in bank 0 and finally bank 0, program 0.
int ProgramChangePreset(const SynthPresets& presets, int bank, int program, bool drum) {
  if (drum) bank = kDrumBank;
  int found = FindSynthPreset(presets, bank, program);
  if (found >= 0) return found;
  if (bank == kDrumBank) return FindSynthPreset(presets, kDrumBank, 0);
  found = FindSynthPreset(presets, 0, program);
  return found >= 0 ? found : FindSynthPreset(presets, 0, 0);
}

// Out-of-range indices, -1 included, count as ready so an event with no preset is not held
// forever.
bool SynthPresetReady(const SynthPresets& presets, int index) {
  if (index < 0 || size_t(index) >= presets.count) return true;
  return presets.slots[index].state.load(std::memory_order_acquire) >= kPresetPinned;
}

// Only the first request moves a slot from cold to asked and returns true, so the loader is woken
// once per preset.
bool AskForSynthPreset(SynthPresets* presets, int index) {
  if (index < 0 || size_t(index) >= presets->count) return false;
  uint8_t cold = kPresetCold;
  return presets->slots[index].state.compare_exchange_strong(cold, kPresetAsked);
}

// After a reset that has already selected the defaults (selected true) no channel is stale;
// otherwise each selects on its next note-on.
void ResetSynthChannels(SynthChannels* channels, uint64_t generation, bool selected) {
  channels->generation = generation;
  for (int ch = 0; ch < kSynthChannels; ++ch) {
    channels->drum[ch] = ch == kDrumChannel;
    channels->stale[ch] = !selected;
    channels->wanted[ch] = kChannelsProgram;
  }
}

// The bank is MSB and LSB as a 14-bit number: MSB 0, LSB 8 gives bank 8. Falls back to kit 0 for
// drums or bank 0 for melodic, but not to program 0.
int InstrumentSynthPreset(const SynthPresets& presets, int bankMsb, int bankLsb, int program, bool drum) {
  program &= 0x7F;
  int preset = FindSynthPreset(presets, drum ? kDrumBank : ((bankMsb & 0x7F) << 7) | (bankLsb & 0x7F), program);
  return preset >= 0 ? preset : FindSynthPreset(presets, drum ? kDrumBank : 0, drum ? 0 : program);
}

// Sets FluidSynth's channel type at once but selects no preset: the stale mark defers that to the
// next note-on, once the samples are pinned.
int FollowSynthInstrument(SynthChannels* channels, const SynthPresets& presets, int ch, const uint8_t* data) {
  const bool drum = data[3] != 0;
  SynthCalls().fluid_synth_set_channel_type(presets.synth, ch, drum ? CHANNEL_TYPE_DRUM : CHANNEL_TYPE_MELODIC);
  const int preset = InstrumentSynthPreset(presets, data[0], data[1], data[2], drum);
  channels->drum[ch] = drum;
  channels->wanted[ch] = preset;
  channels->stale[ch] = true;
  return preset;
}

// The drum flag comes from the tracked channel state, not from FluidSynth.
int FollowSynthProgramChange(SynthChannels* channels, const SynthPresets& presets, int ch, int program) {
  int font = 0, bank = 0, held = 0;
  SynthCalls().fluid_synth_get_program(presets.synth, ch, &font, &bank, &held);  // the bank after any bank select
  channels->wanted[ch] = ProgramChangePreset(presets, bank, program, channels->drum[ch]);
  channels->stale[ch] = true;
  return channels->wanted[ch];
}

int SynthPresetForNote(const SynthChannels& channels, const SynthPresets& presets, int ch) {
  if (channels.wanted[ch] != kChannelsProgram) return channels.wanted[ch];
  int font = 0, bank = 0, program = 0;
  SynthCalls().fluid_synth_get_program(presets.synth, ch, &font, &bank, &program);
  return ProgramChangePreset(presets, bank, program, channels.drum[ch]);
}

// Clears stale even for a missing preset, so later notes of the channel are not held.
void SelectSynthPresetForNote(SynthChannels* channels, const SynthPresets& presets, int ch, int preset) {
  channels->stale[ch] = false;
  if (preset < 0 || size_t(preset) >= presets.count) return;  // none: the channel keeps what it had
  const uint32_t key = presets.slots[preset].key;
  SynthCalls().fluid_synth_program_select(presets.synth, ch, presets.fontID, int(key >> 7), int(key & 0x7F));
}

// Never waits: false means the loader is pinning and the render thread retries a buffer later.
bool BeginSynthPresetSelection() {
  gRenderSelecting.store(true);
  if (!gLoaderPinning.load()) return true;
  gRenderSelecting.store(false);
  return false;
}

void EndSynthPresetSelection() { gRenderSelecting.store(false); }

void PinAskedSynthPresets(SynthPresets* presets) {
  for (size_t i = 0; i < presets->count; ++i)
    if (presets->slots[i].state.load(std::memory_order_acquire) == kPresetAsked)
      presets->slots[i].state.store(Pin(presets, i), std::memory_order_release);
}

// Pins in the new engine every preset asked for or beyond in the old one, matched by key rather
// than by index.
void PinSameSynthPresets(const SynthPresets& from, SynthPresets* to) {
  for (size_t i = 0; i < from.count; ++i) {
    if (from.slots[i].state.load(std::memory_order_acquire) < kPresetAsked) continue;
    const uint32_t key = from.slots[i].key;
    int index = FindSynthPreset(*to, int(key >> 7), int(key & 0x7F));
    if (index >= 0) to->slots[index].state.store(Pin(to, size_t(index)), std::memory_order_release);
  }
}
