#include "sequencer/midi/synth_preload.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "sequencer/midi/instrument_routing.h"
#include "song/events/event_seek.h"
#include "song/events/seq_event.h"
#include "song/instruments/instrument_record.h"
#include "song/instruments/instrument_table.h"
#include "song/instruments/midi_port_table.h"
#include "song/model/song_layout.h"
#include "song/model/songs.h"
#include "song/model/utility_track_access.h"

namespace {

constexpr int32_t kChannels = 16;
constexpr int32_t kDrumChannel = 9;
constexpr uint32_t kNever = std::numeric_limits<uint32_t>::max();

// The two ways into the synth: the QuickTime Music note channels, and its destination.
enum SynthPath { kNotTheSynth = -1, kNoteChannels = 0, kDestination = 1 };

// When each channel of each path first plays a note and first changes its program.
struct ChannelUse {
  uint32_t firstNote = kNever;
  uint32_t firstProgram = kNever;
};

struct Scan {
  ChannelUse uses[2][kChannels];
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

SynthPath PathOf(uint8_t device, uint8_t port) {
  if (device == kDeviceKindQuickTimeMusic) return kNoteChannels;
  if (device == kDeviceKindMidiPort && IsSynthPort(port)) return kDestination;
  return kNotTheSynth;
}

// The track's events as one way into the synth plays them: on their own channels, or all on
// channel (an instrument's slot; programs only when it is the slot that takes them).
void ScanEvents(const uint8_t* track, SynthPath path, int32_t channel, bool programs, Scan* scan) {
  Handle list(ReadU32BE(track + kTrackEventList));
  if (!list || !*list) return;
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(*list);
  const uint32_t size = std::min<uint32_t>(uint32_t(GetHandleSize(list)), ReadU32BE(track + kTrackEventBytes));
  uint8_t msb[kChannels] = {}, lsb[kChannels] = {};
  for (uint32_t at = 0; at < size;) {
    const uint8_t* e = bytes + at;
    const uint32_t step = EventStepWithin(e, size - at);
    if (step == 0 || SeqEventTime(e) == 0) break;
    at += step;
    const uint8_t kind = SeqEventKind(e);
    if (kind < 0x80 || kind >= 0xF0) continue;
    const int32_t ch = channel >= 0 ? channel : EventChannel(e);
    ChannelUse& use = scan->uses[path][ch];
    const uint8_t d1 = e[kEventData1] & 0x7F, d2 = e[kEventData2];
    if (kind == kKindController && (d1 == 0 || d1 == 32)) {
      (d1 == 0 ? msb : lsb)[ch] = d2 & 0x7F;
    } else if (kind == kKindProgram && programs) {
      const bool drum = ch == kDrumChannel;
      scan->Add({drum ? uint8_t(0) : msb[ch], drum ? uint8_t(0) : lsb[ch], d1, drum});
      use.firstProgram = std::min(use.firstProgram, SeqEventTime(e));
    } else if (kind == kKindNote && d2 > 0 && d2 < 0x80) {
      use.firstNote = std::min(use.firstNote, SeqEventTime(e));
    }
  }
}

void ScanTrack(const uint8_t* track, Scan* scan) {
  if (!TrackUsesInstrumentSlots(track)) {
    const TrackOutput own = GetTrackOwnOutput(track);
    const SynthPath path = PathOf(own.device, own.port);
    if (path != kNotTheSynth) ScanEvents(track, path, -1, true, scan);
    return;
  }
  const uint8_t* record = GetInstrumentRecord(GetTrackInstrument(track, 0));
  if (!record) return;
  for (int32_t slot = 0; slot < kInstrumentParts; ++slot) {
    if (!(record[kInstPartMask] & (1u << slot))) continue;
    const SynthPath path = PathOf(record[kInstDeviceKinds + slot], record[kInstPorts + slot]);
    if (path != kNotTheSynth) ScanEvents(track, path, record[kInstChannels + slot] & 0x0F, slot == 0, scan);
  }
}

}  // namespace

std::vector<BuiltInSynthInstrument> SongSynthInstruments() {
  Scan scan;
  const int32_t count = GetSongTrackCount();
  for (int32_t i = 0; i < count; ++i)
    if (const uint8_t* track = GetTrackEntryAt(i)) ScanTrack(track, &scan);
  // A channel that plays before it is given a program plays the one it opens with.
  for (const auto& path : scan.uses)
    for (int32_t ch = 0; ch < kChannels; ++ch)
      if (path[ch].firstNote != kNever && path[ch].firstNote < path[ch].firstProgram)
        scan.Add({0, 0, 0, ch == kDrumChannel});
  return scan.found;
}

void PreloadSongSynthInstruments() {
  const std::vector<BuiltInSynthInstrument> instruments = SongSynthInstruments();
  PreloadBuiltInSynthInstruments(instruments.data(), instruments.size());
}
