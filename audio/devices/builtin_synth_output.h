// The built-in General MIDI synth's sound on an audio device: added to the device's first
// output pair after the program's own IO procedures, every buffer.
#pragma once

#include "platform/coreaudio/audio_types.h"

// Prepares the synth at the device's rate and adds it to the device's output mix.
OSStatus ConnectBuiltInSynthToDevice(AudioDeviceID device);
OSStatus DisconnectBuiltInSynthFromDevice(AudioDeviceID device);

// At start-up: the synth plays through the program's output device (the saved one, else the
// default: JACK when a server runs, else the ALSA default PCM, else the null device), which
// runs from then on; one line on stderr names the device.
void ConnectBuiltInSynthToOutput();
// The output device changed: a connected synth follows it.
void MoveBuiltInSynthToOutput(AudioDeviceID device);
