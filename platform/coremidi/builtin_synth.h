// The built-in General MIDI synth: a FluidSynth instance with the system's General MIDI sound
// font, played by the "Zarin GM Synth" destination (its MIDI channels 1-16) and by the note
// channels of the note allocator (note_allocator.h; sixteen more channels of their own).
//
// Its sound reaches the speakers through the audio layer, which calls RenderBuiltInSynth (or
// RenderBuiltInSynthAt) from its output path once per buffer and mixes the result in. Events
// take effect where their time stamp falls in the buffer, counting the buffer as starting at
// the host time given (RenderBuiltInSynth: the time of the call), so the relative timing of
// events survives whatever constant latency the output adds. FluidSynth works in blocks of 64
// frames: an event starts on the block boundary nearest its frame (within 32 frames).
//
// The sound font opens on a thread of the synth's own once the audio layer has said the rate
// (the caller does not wait). An instrument's samples are read when a song that plays it is
// opened (PreloadBuiltInSynthInstruments), when a program change, or an instrument chosen for
// a note channel, names it, and otherwise (the instrument a channel opens with, the defaults)
// at the first note that plays it. Events that need samples still
// being read wait for them (with the later events of their channel) and then take effect at
// once, late rather than lost.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/coremidi/midi_types.h"

inline constexpr const char* kBuiltInSynthName = "Zarin GM Synth";

// Real-time safe (no allocation, no lock, no wait, no file read). Writes frames samples of
// each channel (silence while the synth is not loaded, while another thread is rendering, and
// while the synth is being rebuilt for a new sampleRate: a first call at a rate other than the
// prepared one asks the MIDI thread to rebuild it). RenderBuiltInSynthAt answers whether the
// synth still sounds or has events waiting; false once its voices' tails have died away and
// nothing is queued, until the next event (the wake procedure hears of each one).
void RenderBuiltInSynth(float* left, float* right, uint32_t frames, double sampleRate);
bool RenderBuiltInSynthAt(float* left, float* right, uint32_t frames, double sampleRate,
                          MIDITimeStamp firstFrameTime);
// The procedure called each time an event is queued for the synth, from the sending thread
// (real-time safe: it must not block): the audio layer wakes the device the synth plays on.
void SetBuiltInSynthWakeProc(void (*wake)());

// Not real-time: makes the synth run at sampleRate. Before the synth is first loaded this
// only tells the loader the rate and returns; later it rebuilds the synth (opening its sound
// font again: tens to hundreds of milliseconds) when the rate differs. The audio layer calls
// this before it starts rendering. The MIDI layer must be running (any MIDI call starts it).
// Channel state (programs, controllers) is not carried over a rebuild.
OSStatus PrepareBuiltInSynth(double sampleRate);

// An instrument of the synth as a channel selects it: bank select MSB and LSB, program, and
// whether it is a drum kit (a drum channel: bank and program choose among the kits).
struct BuiltInSynthInstrument {
  uint8_t bankMsb = 0, bankLsb = 0, program = 0;
  bool drum = false;
};
// Not real-time: the instruments a song is about to play. Their samples are read by the
// synth's own loader thread now (or as soon as its font is open), so that their first notes
// do not wait for them; the caller does not wait. Samples once read stay in memory.
void PreloadBuiltInSynthInstruments(const BuiltInSynthInstrument* instruments, size_t count);
// Whether the samples of the preset the instrument selects are in memory (false while the
// synth is not loaded).
Boolean BuiltInSynthInstrumentLoaded(const BuiltInSynthInstrument& instrument);

// True when the synth has a sound font, loaded or loading (the destination is offline
// otherwise).
Boolean BuiltInSynthIsReady();
// The sample rate the synth runs at (0 when it is not loaded).
double BuiltInSynthSampleRate();
