// The presets of the built-in synth's sound font and whether their samples are in memory
// (private to platform/coremidi).
//
// The synth loads its font with FluidSynth's dynamic sample loading: opening the font reads
// only its preset, instrument and sample headers, and a preset's samples are read the first
// time the preset is pinned or selected on a channel. A selection of a preset whose samples
// are not in memory reads the font file on the thread that selects, so the render thread
// selects only presets the synth's loader thread has pinned; for the others it asks, holds
// the events that need them, and takes them up once the loader is done. A program change or
// an instrument only notes the channel's preset: the channel selects it at its next note. A
// program change, or an instrument chosen for a channel, asks for the samples at once (they
// are likely in memory by the first note); the instrument a channel opens with is read at
// its first note, so the channels opened but never played cost nothing. Pinned presets stay pinned while the synth
// lives (their samples are shared with a rebuilt synth through FluidSynth's sample cache).
#pragma once

#include <fluidsynth.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/coremidi/synth_engine.h"

enum SynthPresetState : uint8_t {
  kPresetCold = 0,    // samples not in memory
  kPresetAsked = 1,   // the render thread asked the loader for it
  kPresetPinned = 2,  // samples in memory: selecting it reads nothing
  kPresetFailed = 3,  // its samples could not be read (selecting it reads nothing either)
};

struct SynthPresets {
  struct Slot {
    uint32_t key = 0;  // bank << 7 | program
    std::atomic<uint8_t> state{kPresetCold};
  };
  fluid_synth_t* synth = nullptr;
  int fontID = -1;
  std::unique_ptr<Slot[]> slots;  // sorted by key
  size_t count = 0;
};

// Lists the presets of a loaded font (not real-time).
void ListSynthPresets(SynthPresets* presets, fluid_synth_t* synth, int fontID);

// Real-time safe (no allocation, no lock, no wait). -1 when the font has no such preset.
int FindSynthPreset(const SynthPresets& presets, int bank, int program);
// The preset a program change selects on a channel whose bank is bank (128 on a drum
// channel), with FluidSynth's fallbacks: bank 0 for a missing melodic preset, then program 0;
// program 0 of the drum bank for a missing drum kit.
int ProgramChangePreset(const SynthPresets& presets, int bank, int program, bool drum);
// The preset an instrument (bank MSB, bank LSB, program, drum) selects: bank 0 (drums: kit 0)
// when the font has no such preset.
int InstrumentSynthPreset(const SynthPresets& presets, int bankMsb, int bankLsb, int program, bool drum);
// True when selecting the preset reads nothing (also for -1: selecting nothing).
bool SynthPresetReady(const SynthPresets& presets, int index);
// Marks a cold preset asked for; true when the loader has new work.
bool AskForSynthPreset(SynthPresets* presets, int index);

// Render thread, around applying an event that selects presets: false (and nothing to end)
// while the loader is pinning, then the event waits for the next buffer.
bool BeginSynthPresetSelection();
void EndSynthPresetSelection();

// Which preset each channel of a synth plays (render thread only).
struct SynthChannels {
  uint64_t generation = 0;  // of the synth they are of
  bool drum[kSynthChannels] = {};
  bool stale[kSynthChannels] = {};  // the preset to play is not selected yet
  int wanted[kSynthChannels] = {};  // a preset, -1 for none, or the channel's program as FluidSynth holds it
};

// FluidSynth's channels after a reset (channel 10 drums, program 0), their presets selected
// by the reset or not (a font opened without selecting any).
void ResetSynthChannels(SynthChannels* channels, uint64_t generation, bool selected);
// An instrument (bank MSB, bank LSB, program, drum 0/1) or a program change: notes the
// preset, and returns it (-1: none).
int FollowSynthInstrument(SynthChannels* channels, const SynthPresets& presets, int ch, const uint8_t* data);
int FollowSynthProgramChange(SynthChannels* channels, const SynthPresets& presets, int ch, int program);
// The preset a note on a stale channel needs (-1: none), and its selection.
int SynthPresetForNote(const SynthChannels& channels, const SynthPresets& presets, int ch);
void SelectSynthPresetForNote(SynthChannels* channels, const SynthPresets& presets, int ch, int preset);

// Loader thread: pins every asked preset. Never runs while the render thread selects.
void PinAskedSynthPresets(SynthPresets* presets);
// Pins in to the presets pinned in from (a synth rebuilt for another rate).
void PinSameSynthPresets(const SynthPresets& from, SynthPresets* to);
