/*
 * Fixed-size MIDI event lists for a block, and the song's tempo turned into samples.
 * QueueBlockEvent takes an event off the state's free list, fills it and pushes it onto both the
 * output and the pending list. BlockOffset and QueueNoteOffAfter place events at samples of the
 * block. Tempo lookups walk a held copy of the conductor map and scale each tempo by the transport
 * clock. TicksAsSamples then sums the stretches between tempo records.
 */
#include "plugins/render/plugin_midi_lists.h"

#include "sequencer/clock/transport_clock.h"
#include "song/conductor/conductor_copies.h"
#include "song/conductor/conductor_map.h"
#include "song/model/song_layout.h"

namespace {

constexpr int32_t kLowestTempo = 120;
constexpr int32_t kHighestTempo = 4500;
constexpr int32_t kDefaultResolution = 480;
// Added before truncating, so an exact place a hair under a whole sample, such as 41.9995, lands
// on 42 rather than 41.
constexpr double kOffsetRounding = 0.001;
constexpr VstInt32 kDontReorder = 1;

}  // namespace

PluginMidiEvent* TakeFreeEvent(PluginMidiState* state) {
  MidiEventList& list = state->freeList;
  if (list.numEvents <= 0) return nullptr;
  // Takes from the list's end, so the event freed last is reused first.
  return list.events[--list.numEvents];
}

bool PushEvent(MidiEventList* list, PluginMidiEvent* event) {
  if (list->numEvents >= kMidiListCapacity) return false;
  list->events[list->numEvents++] = event;
  return true;
}

void SetMidiEvent(PluginMidiEvent* event, int32_t offset, uint8_t status, uint8_t data1, uint8_t data2,
                  int32_t noteLength, uint8_t noteOffVelocity) {
  event->type = kVstMidiType;
  // VST counts an event's size without its leading type and byteSize fields.
  event->byteSize = int32_t(sizeof(PluginMidiEvent) - 8);
  event->deltaFrames = offset;
  event->flags = 0;
  event->noteLength = noteLength;
  event->noteOffset = 0;
  event->midiData[0] = char(status);
  event->midiData[1] = char(data1);
  event->midiData[2] = char(data2);
  event->midiData[3] = 0;
  event->detune = 0;
  event->noteOffVelocity = char(noteOffVelocity);
}

PluginMidiEvent* QueueBlockEvent(PluginMidiState* state, int32_t offset, uint8_t status, uint8_t data1,
                                 uint8_t data2) {
  // Both lists are checked before an event is taken, so neither push below can fail and strand the
  // taken event.
  if (state->output.numEvents >= kMidiListCapacity || state->pending.numEvents >= kMidiListCapacity) return nullptr;
  PluginMidiEvent* e = TakeFreeEvent(state);
  if (!e) return nullptr;
  SetMidiEvent(e, offset, status, data1, data2);
  e->midiData[3] = char(state->eventTag);
  const ptrdiff_t slot = e - state->pool[0];
  if (slot >= 0 && slot < kMidiListCapacity) state->poolTrack[slot] = state->eventTrack;
  PushEvent(&state->output, e);
  PushEvent(&state->pending, e);
  return e;
}

int32_t BlockOffset(const PluginMidiState* state, double exact) {
  double at = exact + kOffsetRounding;
  int32_t offset = at < 0.0 ? 0 : int32_t(at);
  // Example: with 64 frames, exact -3 gives 0 and exact 70 gives 63.
  return offset > state->blockFrames - 1 ? state->blockFrames - 1 : offset;
}

void QueueNoteOffAfter(PluginMidiState* state, PluginMidiEvent* on, double exact, double samples) {
  int32_t offset = on->deltaFrames;
  // Example: a note-on at offset 10 from exact 10.2, lasting 30.5 samples, ends at int(40.701) =
  // 40, so its length is 30.
  int32_t length = int32_t(exact + samples + kOffsetRounding) - offset;
  if (length < 0) length = 0;
  on->noteLength = length;
  // A note ending at or past the block's end keeps its length on the note-on and gets no note-off
  // here.
  if (offset + length >= state->blockFrames) return;
  uint8_t status = uint8_t(on->midiData[0]);
  PluginMidiEvent* off = QueueBlockEvent(state, offset + length, status, uint8_t(on->midiData[1]), 0);
  if (off && length == 0) off->flags = kDontReorder;
}

uint8_t* SongBytes(Handle song) { return song ? reinterpret_cast<uint8_t*>(*song) : nullptr; }

int32_t SongResolution(const uint8_t* song) {
  int32_t r = song ? ReadU16BE(song + kSongResolution) : 0;
  return r > 0 ? r : kDefaultResolution;
}

int32_t ScaleBlockTempo(int32_t tempo) {
  int32_t scale = gTransportClock.tempoScale ? gTransportClock.tempoScale : 2048;
  // A scale of 2048 is unity: tempo 1200 gives (2048·1200 + 1024) >> 11 = 1200, and the 0x400
  // rounds to nearest.
  int32_t t = (scale * tempo + 0x400) >> 11;
  return t < kLowestTempo ? kLowestTempo : t > kHighestTempo ? kHighestTempo : t;
}

// Tempo is in tenths of a beat per minute: 1200 at 480 ticks per quarter gives 600 / 576000, about
// 1.04 ms a tick.
double SecondsPerTickAt(int32_t tempo, int32_t resolution) { return 600.0 / (double(tempo) * resolution); }

namespace {

// TempoInForceAt over a held copy of the song's map.
int32_t TempoInForceIn(const uint8_t* song, const uint8_t* map, double tick, int32_t* nextRecord) {
  int32_t tempo = song ? ReadU16BE(song + kSongTempo) : 1200;
  int32_t i = 0;
  for (; ConductorKind(map + i * kConductorRecordSize) != kConductorEnd; ++i) {
    const uint8_t* r = map + i * kConductorRecordSize;
    // A record exactly at tick counts as in force; the loop stops at the first record past tick or
    // at the end record, and that index is returned.
    if (double(ConductorTick(r)) > tick) break;
    if (ConductorKind(r) == kConductorTempo) tempo = ConductorValue(r);
  }
  if (nextRecord) *nextRecord = i;
  return ScaleBlockTempo(tempo);
}

}  // namespace

// The engine renders on its own threads: the map is read from its published copy, from the
// tempo at the song's start published with it.
int32_t TempoInForceAt(uint8_t* song, double tick, int32_t* nextRecord) {
  HeldConductorMap held(song);
  return TempoInForceIn(held.HeaderOr(song), held.Records(), tick, nextRecord);
}

double TicksAsSamples(uint8_t* song, double from, double ticks, float rate) {
  int32_t resolution = SongResolution(song);
  int32_t next = 0;
  HeldConductorMap held(song);
  const uint8_t* map = held.Records();
  int32_t tempo = TempoInForceIn(held.HeaderOr(song), map, from, &next);
  double samples = 0.0;
  double at = from;
  double end = from + ticks;
  for (const uint8_t* r = map + next * kConductorRecordSize; ConductorKind(r) != kConductorEnd && ConductorTick(r) < end;
       r += kConductorRecordSize) {
    if (ConductorKind(r) != kConductorTempo) continue;
    // Records at or before from were consumed by the lookup above. Example at 48000 Hz, resolution
    // 480, unit scale: 960 ticks from 0 at tempo 1200, changing to 600 at tick 480, give 24000 +
    // 48000 = 72000 samples.
    samples += (ConductorTick(r) - at) * SecondsPerTickAt(tempo, resolution) * rate;
    at = ConductorTick(r);
    tempo = ScaleBlockTempo(ConductorValue(r));
  }
  return samples + (end - at) * SecondsPerTickAt(tempo, resolution) * rate;
}
