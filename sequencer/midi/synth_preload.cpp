#include "sequencer/midi/synth_preload.h"

#include <algorithm>
#include <cstring>

#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "sequencer/clock/sequencer_clock.h"
#include "sequencer/midi/instrument_routing.h"
#include "song/events/event_seek.h"
#include "song/events/seq_event.h"
#include "song/instruments/instrument_record.h"
#include "song/instruments/instrument_table.h"
#include "song/instruments/midi_port_table.h"
#include "song/model/song_layout.h"
#include "song/model/song_context.h"
#include "song/model/songs.h"
#include "song/model/utility_track_access.h"
#include "song/model/track_entries.h"

namespace {

constexpr int32_t kChannels = 16;
constexpr int32_t kDrumChannel = 9;

struct Scan {
  bool reached = false;  // a track plays the synth
  std::vector<BuiltInSynthInstrument> found;
  void Add(const BuiltInSynthInstrument& i) {
    auto same = [&i](const BuiltInSynthInstrument& f) {
      return f.bankMsb == i.bankMsb && f.bankLsb == i.bankLsb && f.program == i.program && f.drum == i.drum;
    };
    if (std::find_if(found.begin(), found.end(), same) == found.end()) found.push_back(i);
  }
};

bool IsSynthPort(uint8_t port) {
  Str255 name;
  GetPortEntryName(port, name);
  const size_t n = std::strlen(kBuiltInSynthName);
  return name[0] == n && std::memcmp(name + 1, kBuiltInSynthName, n) == 0;
}

// The two ways into the synth: the QuickTime Music note channels, and its destination.
bool PlaysTheSynth(uint8_t device, uint8_t port) {
  return device == kDeviceKindQuickTimeMusic || (device == kDeviceKindMidiPort && IsSynthPort(port));
}

// The track's events as one way into the synth plays them: on their own channels, or all on
// channel (an instrument's slot; programs only when it is the slot that takes them).
void ScanEvents(const uint8_t* track, int32_t channel, bool programs, Scan* scan) {
  scan->reached = true;
  uint32_t size = 0;
  const uint8_t* bytes = EventListExtent(Handle(ReadU32BE(track + kTrackEventList)), track, &size);
  if (!bytes) return;
  uint8_t msb[kChannels] = {}, lsb[kChannels] = {};
  for (uint32_t at = 0; at < size;) {
    const uint8_t* e = bytes + at;
    const uint32_t step = EventStepWithin(e, size - at);
    if (step == 0 || SeqEventTime(e) == 0) break;
    at += step;
    const uint8_t kind = SeqEventKind(e);
    if (kind < 0x80 || kind >= 0xF0) continue;
    const int32_t ch = channel >= 0 ? channel : EventChannel(e);
    const uint8_t d1 = e[kEventData1] & 0x7F, d2 = e[kEventData2];
    if (kind == kKindController && (d1 == 0 || d1 == 32)) {
      (d1 == 0 ? msb : lsb)[ch] = d2 & 0x7F;
    } else if (kind == kKindProgram && programs) {
      const bool drum = ch == kDrumChannel;
      scan->Add({drum ? uint8_t(0) : msb[ch], drum ? uint8_t(0) : lsb[ch], d1, drum});
    }
  }
}

void ScanTrack(const uint8_t* track, Scan* scan) {
  if (!TrackUsesInstrumentSlots(track)) {
    const TrackOutput own = GetTrackOwnOutput(track);
    if (PlaysTheSynth(own.device, own.port)) ScanEvents(track, -1, true, scan);
    return;
  }
  const uint8_t* record = GetInstrumentRecord(GetTrackInstrument(track, 0));
  if (!record) return;
  const int32_t endpoint = GetTrackEndpointPort(track);
  for (int32_t slot = 0; slot < kInstrumentParts; ++slot) {
    if (!(record[kInstPartMask] & (1u << slot))) continue;
    const TrackOutput out = InstrumentSlotOutput(record, slot, endpoint);
    if (PlaysTheSynth(out.device, out.port))
      ScanEvents(track, record[kInstChannels + slot] & 0x0F, slot == 0, scan);
  }
}

}  // namespace

std::vector<BuiltInSynthInstrument> SongSynthInstruments() {
  Scan scan;
  const int32_t count = GetSongTrackCount();
  for (int32_t i = 0; i < count; ++i)
    if (const uint8_t* track = GetTrackEntryAt(i)) ScanTrack(track, &scan);
  // What a channel opens with, and what a reset of the synth selects on every channel before
  // the song's programs come again.
  if (scan.reached) {
    scan.Add({0, 0, 0, false});
    scan.Add({0, 0, 0, true});
  }
  return scan.found;
}

namespace {

uint32_t gAskedAtEdit = 0;  // gSongEditCount when the synth was last asked

}  // namespace

void PreloadSongSynthInstruments() {
  gAskedAtEdit = gSongEditCount;
  const std::vector<BuiltInSynthInstrument> instruments = SongSynthInstruments();
  PreloadBuiltInSynthInstruments(instruments.data(), instruments.size());
}

bool PreloadEditedSongSynthInstruments() {
  if (gSongEditCount == gAskedAtEdit || !gCurrentSong || IsClockTaskPlaying()) return false;
  PreloadSongSynthInstruments();
  return true;
}
