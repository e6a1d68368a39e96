#include "plugins/render/rewire_collector.h"

#include <atomic>

#include "audio/engine/engine_play_state.h"
#include "audio/engine/engine_prepare.h"
#include "audio/render/rewire_bus_feed.h"
#include "sequencer/transport/transport_engine.h"

namespace {

PluginMidiState* gReWireMidi = nullptr;
// Held by whichever thread uses the state: the engine tries once, the main thread waits a
// bounded while (a buffer's walk is short).
std::atomic<bool> gCollectorBusy{false};
std::atomic<bool> gStopAsked{false};
constexpr int32_t kStartTries = 50000000;

bool TakeCollector() { return !gCollectorBusy.exchange(true, std::memory_order_acquire); }
void GiveCollector() { gCollectorBusy.store(false, std::memory_order_release); }

}  // namespace

int16_t StartReWireCollector(uint32_t tick) {
  if (gReWireDeviceCount <= 0) return 0;
  int32_t tries = 0;
  while (!TakeCollector())
    if (++tries > kStartTries) return 0;  // the engine holds it far too long: no events this run
  if (!gReWireMidi) gReWireMidi = NewPluginMidiState(nullptr, kReWireOwnerId);
  int16_t result = gReWireMidi ? 0 : -108;
  if (gReWireMidi) {
    gStopAsked.store(false, std::memory_order_relaxed);
    StartPluginMidiState(gReWireMidi, TransportSong(), tick < 1 ? 1.0 : double(tick));
  }
  GiveCollector();
  return result;
}

int32_t CollectReWireEvents(int32_t frames, CollectedReWireEventProc take) {
  if (frames <= 0 || !TakeCollector()) return 0;
  PluginMidiState* state = gReWireMidi;
  if (!state) {
    GiveCollector();
    return 0;
  }
  state->channel = FindReWireBusChannel();  // its rate; without one the walk's default
  // A stop, or an engine that no longer plays, ends the song's events: what sounds is released.
  bool stop = gStopAsked.exchange(false, std::memory_order_acquire) ||
              (state->playing && gAudioEnginePlayState == 0);
  if (stop) ResetPluginMidiState(state);
  MidiEventList* list = ScheduleBufferEvents(state, frames, QueuePluginMidiEvent);
  if (stop) state->playing = 0;
  int32_t n = list->numEvents;
  for (int32_t i = 0; i < n; ++i) take(*list->events[i]);
  GiveCollector();
  return n;
}

void ResetReWireCollector() { gStopAsked.store(true, std::memory_order_release); }
