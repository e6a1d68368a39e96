#include "song/smf/smf_writer.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "base/file_access.h"
#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "song/conductor/conductor_map.h"
#include "song/conductor/timebase.h"
#include "song/documents/new_file_writer.h"
#include "song/events/data_events.h"
#include "song/events/seq_event.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/model/songs.h"
#include "song/model/utility_track_access.h"
#include "song/sequence_references/sequence_references.h"

namespace {

constexpr OSType kMidiFileType = 0x4D696469;  // 'Midi'
constexpr int32_t kMaxDivision = 0x7FFF;
constexpr uint8_t kMetaTrackName = 0x03, kMetaTempo = 0x51, kMetaMeter = 0x58, kMetaEnd = 0x2F;

using Bytes = std::vector<uint8_t>;

// One message of a chunk before it is sorted: its tick in the file, its rank at that tick
// (note-offs first) and its bytes.
struct TimedMessage {
  uint32_t tick;
  uint8_t rank;
  Bytes bytes;
};

void AppendNumber(Bytes* out, uint32_t n) {
  uint8_t groups[5];
  int32_t count = 0;
  do {
    groups[count++] = uint8_t(n & 0x7F);
    n >>= 7;
  } while (n != 0);
  while (count > 1) out->push_back(uint8_t(0x80 | groups[--count]));
  out->push_back(groups[0]);
}

Bytes MetaEvent(uint8_t type, const Bytes& data) {
  Bytes out{0xFF, type};
  AppendNumber(&out, uint32_t(data.size()));
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

Bytes TempoEvent(uint32_t tenths) {
  const uint32_t us = tenths ? uint32_t(600000000u / tenths) : 500000u;
  return MetaEvent(kMetaTempo, {uint8_t(us >> 16), uint8_t(us >> 8), uint8_t(us)});
}

// The beat as a power of two of a whole note (a beat of a quarter: 2); the nearest one for a
// beat the file cannot name.
uint8_t BeatPower(int32_t ticksPerBeat) {
  const int32_t whole = gTicksPerQuarter * 4;
  uint8_t best = 2;
  for (uint8_t power = 0; power <= 6; ++power)
    if (std::abs((whole >> power) - ticksPerBeat) < std::abs((whole >> best) - ticksPerBeat)) best = power;
  return best;
}

Bytes MeterEvent(int32_t beatsPerBar, int32_t ticksPerBeat) {
  const uint8_t beats = uint8_t(std::clamp<int32_t>(beatsPerBar, 1, 127));
  return MetaEvent(kMetaMeter, {beats, BeatPower(ticksPerBeat), 24, 8});
}

// The chunk's bytes: the messages in time order, then the end of the track.
Bytes ChunkOf(std::vector<TimedMessage>* messages, uint32_t endTick) {
  std::stable_sort(messages->begin(), messages->end(), [](const TimedMessage& a, const TimedMessage& b) {
    return a.tick != b.tick ? a.tick < b.tick : a.rank < b.rank;
  });
  Bytes chunk{'M', 'T', 'r', 'k', 0, 0, 0, 0};
  uint32_t at = 0;
  for (const TimedMessage& m : *messages) {
    AppendNumber(&chunk, m.tick - at);
    at = m.tick;
    chunk.insert(chunk.end(), m.bytes.begin(), m.bytes.end());
  }
  AppendNumber(&chunk, std::max(at, endTick) - at);
  Bytes end = MetaEvent(kMetaEnd, {});
  chunk.insert(chunk.end(), end.begin(), end.end());
  WriteU32BE(chunk.data() + 4, uint32_t(chunk.size() - 8));
  return chunk;
}

// The meter and tempo at the range's start, then the changes inside it.
Bytes ConductorChunk(uint32_t startTick, uint32_t endTick) {
  ConductorState state;
  GetConductorStateAtInSong(int32_t(startTick), gCurrentSong, &state);
  std::vector<TimedMessage> messages{{0, 0, MeterEvent(state.beatsPerBar, state.ticksPerBeat)},
                                     {0, 1, TempoEvent(state.tempo & 0xFFFF)}};
  for (const uint8_t* r = GetSongConductorMap(gCurrentSong); ConductorKind(r) != kConductorEnd; r += kConductorRecordSize) {
    const int64_t tick = ConductorTick(r);
    ConductorRecordView record(const_cast<uint8_t*>(r));
    // The state holds the tempo at the start, but a meter only from before it.
    if (tick < int64_t(startTick) || tick >= int64_t(endTick)) continue;
    if (tick == int64_t(startTick) && record.Kind() != kConductorMeter) continue;
    const uint32_t at = uint32_t(tick - startTick);
    if (record.Kind() == kConductorMeter) messages.push_back({at, 0, MeterEvent(record.BeatsPerBar(), record.TicksPerBeat())});
    else if (record.Kind() == kConductorTempo) messages.push_back({at, 1, TempoEvent(record.Value())});
  }
  return ChunkOf(&messages, endTick - startTick);
}

// A record of the current track as messages at its tick in the file (none for what a file
// cannot carry).
void AddRecordMessages(const uint8_t* e, uint32_t at, std::vector<TimedMessage>* messages) {
  const uint8_t status = EventStatus(e), kind = SeqEventKind(e);
  switch (kind) {
    case kKindNote: {
      const uint8_t channel = EventChannel(e), key = e[kEventData1] & 0x7F;
      messages->push_back({at, 1, {status, key, uint8_t(std::max<uint8_t>(e[kEventData2] & 0x7F, 1))}});
      messages->push_back({at + std::max<uint32_t>(GetNoteDuration(e), 1), 0,
                           {uint8_t(0x80 | channel), key, uint8_t(e[kEventData3] & 0x7F)}});
      break;
    }
    case kKindProgram:
    case kKindChannelPressure:
      messages->push_back({at, 1, {status, uint8_t(e[kEventData1] & 0x7F)}});
      break;
    case kKindPolyPressure:
    case kKindController:
    case kKindPitchBend:
      messages->push_back({at, 1, {status, uint8_t(e[kEventData1] & 0x7F), uint8_t(e[kEventData2] & 0x7F)}});
      break;
    case kKindVariable: {
      const uint32_t total = GetSeqEventLength(e);
      const uint32_t n = total < uint32_t(kDataEventOverhead) ? 0 : std::min(GetDataEventLength(e), total - kDataEventOverhead);
      if (n == 0) break;
      Bytes message{0xF0};
      AppendNumber(&message, n);
      message.insert(message.end(), e + kDataEventData, e + kDataEventData + n);
      messages->push_back({at, 1, std::move(message)});
      break;
    }
    default:
      break;
  }
}

// The messages of the records from e to end (time order, ended by a record of time 0) that
// start in the range; sorted is false for records in no order, which are all looked at.
void AddRangeMessages(const uint8_t* e, const uint8_t* end, bool sorted, uint32_t startTick, uint32_t endTick,
                      SmfRecordFilter keep, std::vector<TimedMessage>* messages) {
  while (e && end - e >= kEndRecordSize && SeqEventTime(e) != 0) {
    const uint32_t t = SeqEventTime(e), length = SeqEventLengthWithin(e, uint32_t(end - e));
    if (length == 0 || (sorted && t >= endTick)) break;
    if (t >= startTick && t < endTick && (!keep || keep(e))) AddRecordMessages(e, t - startTick, messages);
    e += length;
  }
}

// A track's chunk: its name, then its events that start in the range, with the events its
// sequence references play there (a file holds no references).
Bytes TrackChunk(uint8_t* entry, uint32_t startTick, uint32_t endTick, SmfRecordFilter keep,
                 const std::vector<uint8_t>& referenced) {
  std::vector<TimedMessage> messages;
  Str255 name;
  GetTrackNameText(entry, name);
  messages.push_back({0, 0, MetaEvent(kMetaTrackName, Bytes(name + 1, name + 1 + name[0]))});
  Handle list = TrackEntryView(entry).EventList();
  const uint8_t* e = list ? reinterpret_cast<const uint8_t*>(HandleData(list)) : nullptr;
  AddRangeMessages(e, e ? e + GetHandleSize(list) : nullptr, true, startTick, endTick, keep, &messages);
  std::vector<uint8_t> played = referenced;
  played.resize(played.size() + kEndRecordSize, 0);
  AddRangeMessages(played.data(), played.data() + played.size(), false, startTick, endTick, keep, &messages);
  return ChunkOf(&messages, endTick - startTick);
}

// Track index i's chunk, built with the track current: what its sequence references play is
// read there, and the filter judges its records by its own settings (a drum selection's rows
// are rows of its own drum map). Made current where the context cannot be kept, the chunk is
// built as it stands.
Bytes TrackChunkOfIndex(int32_t i, uint32_t startTick, uint32_t endTick, SmfRecordFilter keep) {
  const bool current = PushSongContext() == noErr;
  std::vector<uint8_t> referenced;
  if (current) {
    SetCurrentTrackIndex(i);
    referenced = ReferencedChildEvents();
  }
  uint8_t* entry = GetTrackEntryAt(i);
  Bytes chunk = entry ? TrackChunk(entry, startTick, endTick, keep, referenced) : Bytes();
  if (current) {
    PopSongContext();
    UpdateCurrentTrackPtr();
  }
  return chunk;
}

Bytes HeaderChunk(uint16_t chunks) {
  Bytes header{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 0, 0, 0};
  WriteU16BE(header.data() + 10, chunks);
  WriteU16BE(header.data() + 12, uint16_t(gTicksPerQuarter));
  return header;
}

OSErr WriteBytes(void* arg) {
  const Bytes* bytes = static_cast<const Bytes*>(arg);
  return WriteBlock(bytes->data(), uint32_t(bytes->size()));
}

}  // namespace

OSErr WriteTrackRangeMidiFile(const FSSpec* file, const int32_t* tracks, int32_t count, uint32_t startTick,
                              uint32_t endTick, SmfRecordFilter keep) {
  if (!file || !tracks || count <= 0 || endTick <= startTick || !gCurrentSong || gTicksPerQuarter <= 0 ||
      gTicksPerQuarter > kMaxDivision)
    return paramErr;
  Bytes all = HeaderChunk(0);
  Bytes conductor = ConductorChunk(startTick, endTick);
  all.insert(all.end(), conductor.begin(), conductor.end());
  uint16_t chunks = 1;
  for (int32_t i = 0; i < count && chunks < 0xFFFF; ++i) {
    if (tracks[i] < 0 || tracks[i] >= GetSongTrackCount() || !GetTrackEntryAt(tracks[i])) continue;
    Bytes chunk = TrackChunkOfIndex(tracks[i], startTick, endTick, keep);
    all.insert(all.end(), chunk.begin(), chunk.end());
    ++chunks;
  }
  if (chunks == 1) return paramErr;
  WriteU16BE(all.data() + 10, chunks);
  return WriteNewFileQuietly(file, kMidiFileType, WriteBytes, &all);
}
