#include "performance/plugin_midi_output.h"

#include "platform/threads/lock_free_queue.h"
#include "plugins/host/plugin_host_hooks.h"
#include "sequencer/midi/coremidi_driver.h"
#include "sequencer/midi/midi_input.h"

namespace {

struct PluginMidiMessage {
  int32_t tick = 0;
  uint32_t routing = 0;
  uint8_t bytes[3] = {};
  uint8_t count = 0;
};

LockFreeQueue<PluginMidiMessage, kPluginMidiOutputQueueSize> gPluginMidiOutput;

}  // namespace

void RecordPluginMidiOutput(uint8_t status, uint8_t data1, int32_t data2, int32_t tick, uint32_t routing) {
  // Only channel messages: a plug-in's system messages have no place in a recorded track.
  if (routing == 0 || status < 0x80 || status > 0xEF) return;
  PluginMidiMessage m;
  m.tick = tick < 1 ? 1 : tick;
  m.routing = routing;
  m.bytes[0] = status;
  m.bytes[1] = uint8_t(data1 & 0x7F);
  bool oneByte = (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0;
  m.bytes[2] = oneByte ? 0 : uint8_t(data2 & 0x7F);
  m.count = oneByte ? 2 : 3;
  gPluginMidiOutput.TryPush(m);
}

int32_t DeliverPluginMidiOutput() {
  int32_t delivered = 0;
  PluginMidiMessage m;
  while (gPluginMidiOutput.TryPop(&m)) {
    // The plug-in's output is a source of its own: the routing word is its unique ID.
    MidiEndpointEntry source;
    source.uniqueId = m.routing;
    source.flags = kInputOrdinary;
    MidiInputDispatch(m.bytes, m.count, &source, uint32_t(m.tick), 0);
    ++delivered;
  }
  return delivered;
}

void InstallPluginMidiOutput() { gPluginHostHooks.sendPluginMidiOutput = RecordPluginMidiOutput; }
