// Driving the open ReWire devices once per audio buffer: each gets the song's position, tempo,
// meter and play state and, the event device only, the buffer's MIDI; it renders its stereo
// audio into the two buffers and answers with its requests (loop, reposition, tempo, play,
// stop, MIDI, channels changed), which are kept here for the idle pass. RenderReWireBus and
// DriveReWireAudio run on the engine thread (or the main thread when the engine is idle):
// they never allocate or wait; the host's open flag is their only guard.
#pragma once

#include <atomic>
#include <cstdint>

#include "plugins/rewire/rewire_records.h"

// One MIDI event for the event device in the coming buffer.
struct ReWireMidiEvent {
  uint32_t sampleOffset;
  uint8_t port;          // port channel 0..127
  uint8_t status, data1, data2;
};

// Clears both buffers and, with the host open, drives the devices with the events queued for
// this buffer (QueueReWireMidi). 0, or the mapped ReWire result of a failed drive (latched as
// an engine error).
int32_t RenderReWireBus(float* left, float* right, int32_t frames);
// Queues a MIDI event for the next drive; false when the queue is full (the event is lost).
// Any one producer thread.
bool QueueReWireMidi(const ReWireMidiEvent& event);

// A MIDI message the event device sent, with the song tick of the buffer it came in; the idle
// pass hands it to the MIDI input (the remote control's filter, then the real-time processors).
struct ReWireDeviceMidi {
  uint32_t tick;
  uint8_t status, data1, data2;
};
// The oldest message the event device sent; false when none waits. Main thread.
bool TakeReWireDeviceMidi(ReWireDeviceMidi* out);

// What the devices asked for, read and cleared by the idle pass.
struct ReWireRequests {
  std::atomic<int32_t> reposition{0};    // 0 none, 1 asked by a device, 2 done by the host
  std::atomic<int32_t> position{0};      // PPQ 15360
  std::atomic<int32_t> loopStart{0}, loopEnd{0};
  std::atomic<uint32_t> loopOn{0};
  std::atomic<uint32_t> playWanted{0};   // the play state the devices want
  std::atomic<int32_t> playRequest{-1};  // 1 play, 0 stop, -1 none: for the idle pass
  std::atomic<uint32_t> tempo{120000};   // the last tempo a device asked for
  std::atomic<bool> channelsChanged{false};
  std::atomic<uint32_t> drives{0};
  std::atomic<uint32_t> positionToSend{0}, lastSent{0};
};
extern ReWireRequests gReWireRequests;
