// The system output mix: sound that is not the program's IO procedures (the built-in
// General MIDI synth) added to a device's output after the procedures ran, every buffer.
#pragma once

#include "platform/coreaudio/audio_types.h"

// Renders frames frames into left and right, which are zeroed before the call; the result is
// added to the device's first two output channels (to its only channel, halved, on a mono
// device). firstFrameHostTime is the host time at which the buffer's first frame is heard
// (the output time stamp of the buffer), so that timed events land on their frames. Runs on
// the device's real-time thread: no allocation, no locks, no waiting. Answers true while it
// sounds or will sound in a later buffer by itself (a tail, an event due later); false when it
// is silent until someone gives it something new and calls WakeDeviceOutput.
//
// The built-in synth is registered with a two-line adapter:
//   Boolean RenderSynth(float* l, float* r, UInt32 n, Float64 rate, UInt64 at, void*) {
//     return RenderBuiltInSynthAt(l, r, n, rate, at);
//   }
using AudioOutputContributorProc = Boolean (*)(float* left, float* right, UInt32 frames, Float64 sampleRate,
                                               UInt64 firstFrameHostTime, void* context);

// Up to 8 contributors per device; the same pair twice answers 'nope'. A device with a
// contributor keeps running even while none of its IO procedures is started (its 'goin'
// still follows the procedures only); a JACK device rests instead while every contributor
// answers silent, no procedure is started and its ports are connected to no other program
// (it then costs the server's cycle nothing), and takes up its cycles again at the next
// WakeDeviceOutput. After Remove returns the contributor will not be called again; deviceDone
// (may be null) says whether a call already under way surely ended (the wait for it is
// bounded): when false, its caller must keep what the contributor uses alive.
OSStatus AddDeviceOutputContributor(AudioDeviceID device, AudioOutputContributorProc proc, void* context);
OSStatus RemoveDeviceOutputContributor(AudioDeviceID device, AudioOutputContributorProc proc, void* context,
                                       Boolean* deviceDone = nullptr);
// The same for sound meant for any of the device's output channels, not only its first two:
// output is one zeroed buffer of all the device's output channels, interleaved, laid out as
// the one an IO procedure is given, and is added to the device's output after the call. The
// rules above hold (real-time thread, the answer, resting, 'nope' for a pair added twice, at
// most 8 contributors of either form per device).
using AudioOutputChannelsProc = Boolean (*)(AudioBufferList* output, UInt32 frames, Float64 sampleRate,
                                            UInt64 firstFrameHostTime, void* context);
OSStatus AddDeviceOutputChannelsContributor(AudioDeviceID device, AudioOutputChannelsProc proc, void* context);
OSStatus RemoveDeviceOutputChannelsContributor(AudioDeviceID device, AudioOutputChannelsProc proc, void* context,
                                               Boolean* deviceDone = nullptr);
// A contributor of the device was given something to play (an event queued): a device
// resting while its contributors were silent runs again (within a few milliseconds; the
// layer's notification thread starts it). Real-time safe: atomic words and a lock-free notice.
void WakeDeviceOutput(AudioDeviceID device);
