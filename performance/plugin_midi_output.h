// The MIDI a plug-in sends (its MIDI output, switched on from the plug-in's contextual menu in
// the mixer): the render hands each message over through a bounded lock-free queue, and the
// idle pass gives it to the MIDI input as a message from a source of its own, the plug-in's
// output-routing word. So the default input records it and plays it through like a played
// note, and the remote control, whose input source menu lists the plug-in, can listen to it
// alone.
#pragma once

#include <cstdint>

// Any thread, the render's included: never blocks and never allocates. A message with
// routing word 0 (an output nobody chose) is dropped, as is one that finds the queue full.
void RecordPluginMidiOutput(uint8_t status, uint8_t data1, int32_t data2, int32_t tick, uint32_t routing);
// Main thread (the idle pass): the waiting messages go to the MIDI input, oldest first.
// Answers how many went.
int32_t DeliverPluginMidiOutput();
// How many messages the queue holds at most.
constexpr int32_t kPluginMidiOutputQueueSize = 1024;

// Installs RecordPluginMidiOutput as the plug-in host's MIDI output routine.
void InstallPluginMidiOutput();
