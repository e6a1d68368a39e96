// Playback for scrubbing the song's audio: the engine prepared at a position without driving
// the clock (the sequencer stays stopped), its outputs started frozen, then played at the
// rates the scrub asks for, forwards or (after a restart) backwards. Positions are samples at
// the engine's rate. Main thread.
#pragma once

#include <cstdint>

// Prepares the engine at position and starts its outputs at rate 0; 0 or the engine's error
// (the engine is stopped again then).
int16_t StartScrubPlayback(int64_t position);
// The engine's position now: the start (or restart) position moved by the frames played,
// forwards or backwards.
int64_t ScrubPlaybackPosition();
// The play rate (16.16; 0 holds still) handed to the output devices.
void SetScrubPlayRate(int32_t rate);
// The song's track channels start again at position, played backwards when reverse; 0 or the
// first channel's error.
int16_t RestartScrubPlayback(int64_t position, bool reverse);
// Stops the engine and hands the devices the normal rate again.
void StopScrubPlayback();
// The frames of a device buffer: a distance the engine cannot follow closer.
int64_t ScrubLatencyFrames();
// The rate (frames a second) the engine plays at on the output device.
float ScrubSampleRate();
