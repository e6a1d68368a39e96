#include "performance/plugin_midi_output.h"

#include <atomic>
#include <climits>
#include <cmath>

#include "platform/system/host_time.h"
#include "platform/threads/lock_free_queue.h"
#include "performance/remote/remote_actions.h"
#include "plugins/host/plugin_host_hooks.h"
#include "plugins/host/plugin_instance.h"
#include "sequencer/midi/coremidi_driver.h"
#include "sequencer/midi/midi_input.h"
#include "sequencer/midi/realtime_processors.h"
#include "sequencer/transport/transport_stop_hooks.h"

namespace {

struct PluginMidiMessage {
  int32_t tick = 0;
  uint32_t routing = 0;
  uint64_t dueNanos = 0;  // 0: at once
  uint8_t bytes[3] = {};
  uint8_t count = 0;
};

LockFreeQueue<PluginMidiMessage, kPluginMidiOutputQueueSize> gPluginMidiOutput;
// Main thread only: the messages taken from the queue before they were due, in no order.
PluginMidiMessage gHeld[kPluginMidiHeldSize];
int32_t gHeldCount = 0;
// Set by a message that found the queue full; the main thread takes it.
std::atomic<uint32_t> gQueueOverflowed{0};

void Dispatch(const PluginMidiMessage& m) {
  // The plug-in's output is a source of its own: the routing word is its unique ID.
  MidiEndpointEntry source;
  source.uniqueId = m.routing;
  source.flags = kInputOrdinary;
  MidiInputDispatch(m.bytes, m.count, &source, uint32_t(m.tick), 0);
}

// How many messages every input that records can still take into its ring: the recorder
// empties those rings as the song plays, and a message that finds one full is lost to the
// take. An input that does not record loses nothing that matters to it.
int32_t InputRoom() {
  int32_t room = INT_MAX;
  for (RealtimeProcessor* p = gMidiInputs; p != nullptr; p = p->next) {
    if (!p->record.active.load(std::memory_order_acquire)) continue;
    int32_t left = kProcessorRingSize - int32_t(p->ring.Count());
    room = left < room ? (left > 0 ? left : 0) : room;
  }
  return room;
}

// The held message due first, among those due by `now` (all of them with now UINT64_MAX) of the
// routing word (0: any plug-in's); -1 when none is.
int32_t EarliestHeld(uint64_t now, uint32_t routing = 0) {
  int32_t found = -1;
  for (int32_t i = 0; i < gHeldCount; ++i)
    if (gHeld[i].dueNanos <= now && (routing == 0 || gHeld[i].routing == routing) &&
        (found < 0 || gHeld[i].dueNanos < gHeld[found].dueNanos))
      found = i;
  return found;
}

// Main thread only: the messages a release sends at once, in the order they go.
PluginMidiMessage gHurried[kPluginMidiHeldSize + kPluginMidiOutputQueueSize];

bool IsNoteOn(const PluginMidiMessage& m) { return (m.bytes[0] & 0xF0) == 0x90 && m.count == 3 && m.bytes[2] != 0; }

bool EndsNote(const PluginMidiMessage& off, const PluginMidiMessage& on) {
  uint8_t kind = off.bytes[0] & 0xF0;
  return off.routing == on.routing && (off.bytes[0] & 0x0F) == (on.bytes[0] & 0x0F) && off.bytes[1] == on.bytes[1] &&
         (kind == 0x80 || (kind == 0x90 && off.bytes[2] == 0));
}

// A note that was not to begin yet when the release came does not begin at all: sent at once
// with its end it would be a note of no length. Its note-off, the first of its key after it,
// goes with it (count 0: not sent).
void DropNotesNotBegun(int32_t count, uint64_t now) {
  for (int32_t i = 0; i < count; ++i) {
    PluginMidiMessage& on = gHurried[i];
    if (on.count == 0 || on.dueNanos <= now || !IsNoteOn(on)) continue;
    for (int32_t j = i + 1; j < count; ++j) {
      if (gHurried[j].count == 0 || !EndsNote(gHurried[j], on)) continue;
      gHurried[j].count = 0;
      break;
    }
    on.count = 0;
  }
}

void ReleaseHeld(int32_t i) {
  Dispatch(gHeld[i]);
  gHeld[i] = gHeld[--gHeldCount];
}

// Holds a message taken before it is due; with every place taken the note due first ends now:
// early, never left sounding. Answers how many went to the input (0 or 1).
int32_t Hold(const PluginMidiMessage& m) {
  int32_t released = 0;
  if (gHeldCount == kPluginMidiHeldSize) {
    ReleaseHeld(EarliestHeld(UINT64_MAX));
    released = 1;
  }
  gHeld[gHeldCount++] = m;
  return released;
}

// A message the queue had no room for is lost to the take as one a full input ring drops: the
// inputs that record are marked so, and the end of the record pass says that part of it was
// left out.
void NoteQueueOverflow() {
  if (!gQueueOverflowed.exchange(0, std::memory_order_acquire)) return;
  for (RealtimeProcessor* p = gMidiInputs; p != nullptr; p = p->next)
    if (p->record.active.load(std::memory_order_acquire))
      p->errorFlags.fetch_or(kProcessorErrorRingFull, std::memory_order_relaxed);
}

// Before a plug-in closes: its waiting messages go out, and the remote control forgets it.
void ForgetClosingPlugin(uint32_t instance) {
  if (PluginInstance* plugin = GetPluginInstance(instance)) {
    uint32_t routing = std::atomic_ref<uint32_t>(plugin->outputRouting).load(std::memory_order_relaxed);
    if (routing != 0) ReleasePluginMidiOutput(routing);
  }
  ForgetRemotePluginInstance(instance);
}

}  // namespace

void RecordPluginMidiOutput(uint8_t status, uint8_t data1, int32_t data2, int32_t tick, uint32_t routing,
                            double afterSeconds) {
  // Only channel messages: a plug-in's system messages have no place in a recorded track.
  if (routing == 0 || status < 0x80 || status > 0xEF) return;
  PluginMidiMessage m;
  m.tick = tick < 1 ? 1 : tick;
  m.routing = routing;
  if (afterSeconds > 0.0 && std::isfinite(afterSeconds))
    m.dueNanos = HostTimeNanos() + uint64_t((afterSeconds < kPluginMidiLongestHold ? afterSeconds : kPluginMidiLongestHold) * 1e9);
  m.bytes[0] = status;
  m.bytes[1] = uint8_t(data1 & 0x7F);
  bool oneByte = (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0;
  m.bytes[2] = oneByte ? 0 : uint8_t(data2 & 0x7F);
  m.count = oneByte ? 2 : 3;
  if (!gPluginMidiOutput.TryPush(m)) gQueueOverflowed.store(1, std::memory_order_release);
}

int32_t DeliverPluginMidiOutput() {
  NoteQueueOverflow();
  const uint64_t now = HostTimeNanos();
  const int32_t room = InputRoom();
  int32_t delivered = 0;
  for (int32_t i; delivered < room && (i = EarliestHeld(now)) >= 0; ++delivered) ReleaseHeld(i);
  PluginMidiMessage m;
  while (delivered < room && gPluginMidiOutput.TryPop(&m)) {
    if (m.dueNanos <= now) {
      Dispatch(m);
      ++delivered;
      continue;
    }
    delivered += Hold(m);
  }
  return delivered;
}

int32_t ReleasePluginMidiOutput(uint32_t routing) {
  NoteQueueOverflow();
  const uint64_t now = HostTimeNanos();
  int32_t count = 0;
  for (int32_t i; (i = EarliestHeld(UINT64_MAX, routing)) >= 0;) {
    gHurried[count++] = gHeld[i];
    gHeld[i] = gHeld[--gHeldCount];
  }
  int32_t released = 0;
  PluginMidiMessage m;
  for (size_t n = gPluginMidiOutput.Count(); n > 0 && gPluginMidiOutput.TryPop(&m); --n) {
    if (m.dueNanos <= now || routing == 0 || m.routing == routing) {
      gHurried[count++] = m;
      continue;
    }
    released += Hold(m);
  }
  DropNotesNotBegun(count, now);
  for (int32_t i = 0; i < count; ++i) {
    if (gHurried[i].count == 0) continue;
    Dispatch(gHurried[i]);
    ++released;
  }
  return released;
}

void InstallPluginMidiOutput() {
  gPluginHostHooks.sendPluginMidiOutput = RecordPluginMidiOutput;
  gPluginHostHooks.forgetPluginInstance = ForgetClosingPlugin;
  gTransportStopHooks.releaseHeldNoteOffs = [] { ReleasePluginMidiOutput(0); };
}
