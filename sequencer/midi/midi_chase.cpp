/*
 * Collects the set-up events that lie before a start point, one list per output, and later sends
 * them. ChaseSong and ChaseTrack walk each track's event list once per output: one for a plain
 * track, or one for each enabled part of an instrument. ChaseOutput selects or creates that
 * output's list in gSetupTable and runs ChaseEvents, which filters events through gChaseFilter
 * into entries. An entry is keyed by status and first data byte, and a newer event takes over its
 * entry. The walk also leaves the last program and pitch bend in the track and the program and
 * controllers in the instrument. SendSetupData sends every list in time order and then frees all
 * lists through ResetChase.
 */
#include "sequencer/midi/midi_chase.h"

#include <algorithm>

#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "platform/system/host_time.h"
#include "sequencer/clock/sysex_sender.h"
#include "sequencer/clock/tick_scheduler.h"
#include "sequencer/clock/transport_clock.h"
#include "sequencer/midi/instrument_resets.h"
#include "sequencer/midi/instrument_routing.h"
#include "sequencer/midi/midi_output.h"
#include "sequencer/midi/volume_controllers.h"
#include "sequencer/transport/transport_engine.h"
#include "base/error_report.h"
#include "song/conductor/conductor_map.h"
#include "song/events/event_seek.h"
#include "song/events/seq_event.h"
#include "song/instruments/instrument_table.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/model/track_entries.h"

uint16_t gChaseFilter = kChaseFilterDefault;
uint32_t gChaseOffset = 0;
// Events whose shifted time reaches gChaseEnd still update track and instrument state but store no
// entry. The default is the same value SendList uses to mark an entry as sent.
uint32_t gChaseEnd = kSetupEntrySent;
uint16_t gSysExBlockDelay = 1;

namespace {

// A gSetupTable list is kSetupListSize bytes: the send procedure at 0, the id of its entries
// handle at 4, the port at 8 and the device kind at 10, all big-endian.
constexpr int32_t kListSend = 0, kListEntries = 4, kListPort = 8, kListDevice = 10;
// An entry holds its status and two data bytes, then its time at 4. A system-exclusive entry also
// holds the list handle id at 8 and the record's offset at 12.
constexpr int32_t kEntryStatus = 0, kEntryData1 = 1, kEntryData2 = 2, kEntryTime = 4;
constexpr int32_t kEntryList = 8, kEntryOffset = 12;
constexpr OSErr kMalformedSetupErr = 2;
constexpr uint16_t kChaseBlocks = 0x8000, kChaseEveryProgram = 0x0002;
constexpr uint16_t kChaseStopped = 0x0004, kChasePlaying = 0x0008;

Handle gSetupTable;
// Borrows a handle owned by a gSetupTable list; it is never disposed on its own.
Handle gCurrentEntries;

// Where the events of one chase go and what they leave behind.
struct ChaseTarget {
  Handle list;                   // the events' list (records are kept only with one)
  const uint8_t* base = nullptr; // its start
  uint8_t* track = nullptr;      // takes the last program and pitch bend
  int32_t instrument = -1;       // the instrument of the slot, -1 none
  uint8_t channel = 0;           // the slot's channel (with an instrument)
  uint8_t deviceKind = 0, port = 0;
};

uint8_t* Bytes(Handle h) { return reinterpret_cast<uint8_t*>(*h); }
int32_t Count(Handle h, int32_t size) { return h ? int32_t(GetHandleSize(h) / size) : 0; }

// Device kinds whose events are stepped over, not chased.
bool IsUnchasedKind(uint8_t kind) {
  // Kind 127 and kDeviceKindNoOutput are always skipped, while kinds above 31, plug-ins and ReWire
  // are always chased. Each kind 0..31 is decided by its bit in the mask below.
  if (kind == 127 || kind == kDeviceKindNoOutput) return true;
  if (kind > 31 || kind == kDeviceKindPlugin || kind == kDeviceKindReWire) return false;
  return (0x1BBE000u >> kind) & 1;
}

Handle FindOrAddList(DriverProcId send, uint8_t port, uint8_t device) {
  if (!gSetupTable) {
    gSetupTable = NewHandleClear(0);
    if (!gSetupTable) return Handle();
  }
  int32_t n = Count(gSetupTable, kSetupListSize);
  for (int32_t i = 0; i < n; ++i) {
    uint8_t* l = Bytes(gSetupTable) + i * kSetupListSize;
    // Lists are matched by send procedure and port only. The device kind is stored but never
    // compared, so the first kind seen for a pair stays.
    if (ReadU32BE(l + kListSend) == send && ReadU16BE(l + kListPort) == port)
      return Handle(ReadU32BE(l + kListEntries));
  }
  Handle entries = NewHandleClear(0);
  if (!entries) return Handle();
  SetHandleSize(gSetupTable, (n + 1) * kSetupListSize);
  // If the table cannot grow, the new entries handle is disposed and the table is left unchanged.
  if (MemError() != noErr) {
    DisposeHandle(entries);
    return Handle();
  }
  uint8_t* l = Bytes(gSetupTable) + n * kSetupListSize;
  WriteU32BE(l + kListSend, send);
  WriteU32BE(l + kListEntries, entries.id);
  WriteU16BE(l + kListPort, port);
  WriteU16BE(l + kListDevice, device);
  return entries;
}

bool SameKey(const uint8_t* e, uint8_t status, uint8_t data1) {
  if (e[kEntryStatus] != status) return false;
  uint8_t kind = status & 0xF0;
  // With kChaseEveryProgram set, program changes never match an existing entry, so each one is
  // appended and all of them are sent.
  if (kind == 0xC0 && (gChaseFilter & kChaseEveryProgram)) return false;
  // Kinds from 0xC0 up match on status alone, giving one entry per channel. Lower kinds also need
  // the same first data byte.
  if (kind >= 0xC0) return true;
  if (e[kEntryData1] != data1) return false;
  // With kChaseBlocks set, controllers 96..101 never match an existing entry, so each of them is
  // kept in order. In MIDI these are data increment/decrement and the parameter-number selects.
  return !(kind == 0xB0 && (gChaseFilter & kChaseBlocks) && data1 >= 96 && data1 <= 101);
}

// A new zeroed entry at the end of the current list, or null when memory is short (the entry
// is lost and the chase goes on).
uint8_t* AppendEntry() {
  if (!gCurrentEntries) return nullptr;
  int32_t n = Count(gCurrentEntries, kSetupEntrySize);
  SetHandleSize(gCurrentEntries, (n + 1) * kSetupEntrySize);
  if (MemError() != noErr) return nullptr;
  uint8_t* e = Bytes(gCurrentEntries) + n * kSetupEntrySize;
  // The bytes added by SetHandleSize are zeroed here, so any field not written reads 0.
  std::fill(e, e + kSetupEntrySize, uint8_t(0));
  return e;
}

void StoreEntry(uint8_t status, uint8_t data1, uint8_t data2, uint32_t time) {
  if (!gCurrentEntries) return;
  int32_t n = Count(gCurrentEntries, kSetupEntrySize);
  uint8_t* e = nullptr;
  for (int32_t i = 0; i < n && !e; ++i) {
    uint8_t* at = Bytes(gCurrentEntries) + i * kSetupEntrySize;
    if (SameKey(at, status, data1)) e = at;
  }
  // An older event never overwrites a newer entry. With an entry at time 500, an event at 300 is
  // dropped, while an event at 600 replaces it.
  if (e && ReadU32BE(e + kEntryTime) > time) return;
  if (!e && !(e = AppendEntry())) return;
  e[kEntryStatus] = status;
  e[kEntryData1] = data1;
  e[kEntryData2] = data2;
  WriteU32BE(e + kEntryTime, time);
}

// A system-exclusive record: every one is kept, by its list and offset.
void StoreBlock(const ChaseTarget& target, const uint8_t* event, uint32_t time) {
  if (!target.list) return;
  uint8_t* e = AppendEntry();
  if (!e) return;
  e[kEntryStatus] = kSetupBlock;
  WriteU32BE(e + kEntryTime, time);
  WriteU32BE(e + kEntryList, target.list.id);
  // The record is stored as list id and offset rather than as a pointer; SendBlockEntry finds it
  // again from these.
  WriteU32BE(e + kEntryOffset, uint32_t(event - target.base));
}

// One channel event before the start point: what it leaves in the track and the instrument,
// and its entry.
void ChaseChannelEvent(const ChaseTarget& target, const uint8_t* event, uint32_t time) {
  uint8_t status = EventStatus(event), kind = status & 0xF0;
  uint8_t data1 = event[kEventData1], data2 = event[kEventData2];
  if (kind == kKindProgram) {
    if (target.track) WriteU16BE(target.track + kTrackLastProgram, data1 & 0x7F);
    if (uint8_t* record = target.instrument >= 0 ? GetInstrumentRecord(target.instrument) : nullptr)
      record[kInstProgram] = data1 & 0x7F;
  }
  if (kind == kKindController && target.instrument >= 0)
    TrackInstrumentController(target.instrument, data1, data2);
  // With an instrument, the status takes the slot's channel: 0xB3 chased for a slot on channel 9
  // is stored as 0xB9.
  if (target.instrument >= 0) status = uint8_t(kind | target.channel);
  if (time >= gChaseEnd) return;
  if (kind == kKindPitchBend && target.track)
    WriteU16BE(target.track + kTrackCentre72, uint16_t((data2 & 0x7F) * 128 + (data1 & 0x7F)));
  // With tracking on and a MIDI output kind, MapVolumeController may rewrite data2; when it
  // answers false, the entry is dropped.
  if (kind == kKindController && (gControllerTracking & 1) && target.deviceKind < kMidiDeviceKinds &&
      target.deviceKind != kDeviceKindNoOutput &&
      !MapVolumeController(target.deviceKind, target.port, status, data1, &data2))
    return;
  StoreEntry(status, data1, data2, time);
}

uint8_t* ChaseEvents(uint8_t* events, uint32_t bytes, uint32_t endTime, const ChaseTarget& target) {
  uint8_t* e = events;
  uint32_t left = bytes;
  while (left >= kShortEventSize) {
    uint32_t time = SeqEventTime(e);
    // A time of 0, or a time past endTime, ends the scan.
    if (time == 0 || time > endTime) break;
    uint8_t kind = SeqEventKind(e);
    // At exactly endTime, sequence references and notes stop the scan so that they play from the
    // start point, while other events at that tick are still chased.
    if (time == endTime && (kind == kKindSequenceRef || kind == kKindNote)) break;
    uint32_t step = EventStepWithin(e, left);
    if (step == 0) break;  // damaged record: stop the scan here
    uint32_t at = time + gChaseOffset;
    if (kind == kKindVariable) {
      if ((gChaseFilter & kChaseBlocks) && at < gChaseEnd) StoreBlock(target, e, at);
    } else if (kind >= 0x80 && kind != kKindNote && kind != kKindSystem &&
               (gChaseFilter & (1u << (kind >> 4)))) {
      ChaseChannelEvent(target, e, at);
    }
    e += step;
    left -= step;
  }
  // Points past the last event scanned.
  return e;
}

// Makes the list of (send, port) current; false for a kind that is not chased or no memory.
bool SelectSetupList(DriverProcId send, uint8_t deviceKind, uint8_t port) {
  if (IsUnchasedKind(deviceKind)) return false;
  // StoreEntry and AppendEntry write to the list selected here.
  gCurrentEntries = FindOrAddList(send, port, deviceKind);
  return bool(gCurrentEntries);
}

// Sends one record entry of a list; false when its record is gone or damaged.
bool SendBlockEntry(const uint8_t* e, DriverProcId send, uint8_t port) {
  Handle list(ReadU32BE(e + kEntryList));
  uint32_t offset = ReadU32BE(e + kEntryOffset);
  if (!list || !*list) return false;
  uint32_t size = uint32_t(GetHandleSize(list));
  // A list that is gone, an offset past its end, or a send that reports 0 gives false.
  if (offset >= size) return false;
  if (SendSysExRecord(Bytes(list) + offset, size - offset, send, port) == 0) return false;
  // Each sent block is followed by a pause of gSysExBlockDelay, unless that delay is 0.
  if (gSysExBlockDelay > 0) Delay(gSysExBlockDelay, nullptr);
  return true;
}

// Sends one list's entries in time order (ties in list order); answers the number sent or
// -1 for a malformed entry.
int32_t SendList(Handle entries, DriverProcId send, uint8_t port) {
  int32_t n = Count(entries, kSetupEntrySize), sent = 0;
  for (;;) {
    int32_t best = -1;
    uint32_t bestTime = kSetupEntrySent;
    // Each pass picks the earliest unsent entry. The strict < leaves ties to the lower index and
    // never picks an entry whose time is kSetupEntrySent.
    for (int32_t i = 0; i < n; ++i) {
      uint32_t t = ReadU32BE(Bytes(entries) + i * kSetupEntrySize + kEntryTime);
      if (t < bestTime) best = i, bestTime = t;
    }
    if (best < 0) return sent;
    uint8_t entry[kSetupEntrySize];
    std::copy_n(Bytes(entries) + best * kSetupEntrySize, kSetupEntrySize, entry);
    // The entry is copied before its time is overwritten, and that overwrite keeps later passes
    // from picking it again.
    WriteU32BE(Bytes(entries) + best * kSetupEntrySize + kEntryTime, kSetupEntrySent);
    if (entry[kEntryStatus] == kSetupBlock) {
      if (!SendBlockEntry(entry, send, port)) return -1;
    } else if (entry[kEntryStatus] < 0x80) {
      // A non-block status below 0x80 ends the list, and the count of entries already sent is
      // discarded.
      return -1;
    } else {
      SendMidiMessage(send, entry[kEntryStatus], entry[kEntryData1], entry[kEntryData2], port, 0);
    }
    ++sent;
  }
}

// The tick of the conductor record the playing song's conductor stands at, or 0.
uint32_t ConductorRecordTick() {
  SongPlayState* s = GetPlayingSongState();
  if (!s || !s->song || !*s->song) return 0;
  Handle map(ReadU32BE(Bytes(s->song) + kSongConductorMap));
  // The cursor must leave room for a whole record inside the map.
  if (!map || !*map || s->conductorCursor + kConductorRecordSize > uint32_t(GetHandleSize(map)))
    return 0;
  const uint8_t* r = Bytes(map) + s->conductorCursor;
  return ConductorKind(r) == kConductorEnd ? 0 : uint32_t(ConductorTick(r));
}

void IdleWhileSending() {}

// Whether a track's set-up data is sent (the chase switches of the filter word).
bool TrackChaseEnabled(const uint8_t* track, int32_t* mode) {
  bool enabled = track[kTrackFlags] & kTrackSounds;
  // When either bit of 0x44 in playBits is set, the mode becomes kChaseAtStart, and bit 0x10 of
  // the track type chooses between the playing and stopped switches.
  if (gTransportClock.playBits & 0x44) {
    *mode = kChaseAtStart;
    if (enabled) enabled = gChaseFilter & ((track[kTrackType] & 0x10) ? kChasePlaying : kChaseStopped);
  } else if (enabled) {
    enabled = ((gChaseFilter & kChasePlaying) && *mode == kChaseAtStart) || (gChaseFilter & kChaseStopped);
  }
  // kChaseForced chases even a silent or filtered track.
  return enabled || *mode == kChaseForced;
}

void ChaseTrack(uint8_t* track, uint32_t from, uint32_t endTime, int32_t mode) {
  Handle list(ReadU32BE(track + kTrackEventList));
  if (!list || !*list) return;
  bool enabled = TrackChaseEnabled(track, &mode);
  if (!TrackUsesInstrumentSlots(track)) {
    const TrackOutput own = GetTrackOwnOutput(track);
    ChaseOutput(list, from, endTime, own.send, own.device, own.port, enabled, track, -1, 0, mode);
    return;
  }
  int32_t instrument = GetTrackInstrument(track, 0);
  const int32_t endpoint = GetTrackEndpointPort(track);
  // Each part in the part mask is a separate output with its own list and channel.
  for (int32_t slot = 0; slot < kInstrumentParts; ++slot) {
    const uint8_t* record = GetInstrumentRecord(instrument);
    if (!record || !(record[kInstPartMask] & (1u << slot))) continue;
    const TrackOutput out = InstrumentSlotOutput(record, slot, endpoint);
    ChaseOutput(list, from, endTime, out.send, out.device, out.port, enabled, track, instrument,
                record[kInstChannels + slot] & 0x0F, mode);
  }
}

}  // namespace

void ResetChase() {
  int32_t n = Count(gSetupTable, kSetupListSize);
  for (int32_t i = 0; i < n; ++i)
    DisposeHandle(Handle(ReadU32BE(Bytes(gSetupTable) + i * kSetupListSize + kListEntries)));
  if (gSetupTable) DisposeHandle(gSetupTable);
  gSetupTable = Handle();
  gCurrentEntries = Handle();
}

uint8_t* ChaseTrackEvents(uint8_t* events, uint32_t bytes, uint32_t endTime) {
  // An empty target keeps no system-exclusive records and touches no track or instrument; channel
  // entries still go to the current list.
  return ChaseEvents(events, bytes, endTime, ChaseTarget{});
}

uint8_t* ChaseOutput(Handle list, uint32_t from, uint32_t endTime, DriverProcId send,
                     uint8_t deviceKind, uint8_t port, bool enabled, uint8_t* track,
                     int32_t instrument, uint8_t channel, int32_t) {
  uint32_t size = 0;
  uint8_t* base = EventListExtent(list, track, &size);
  if (!base) return nullptr;
  // A start offset at or past the list's end answers the end.
  if (from >= size) return base + size;
  uint8_t* events = base + from;
  // When nothing is chased, the events are only skipped, so the returned position matches a chased
  // scan.
  if (!SelectSetupList(send, deviceKind, port) || !enabled)
    return SeekEventListWithin(events, size - from, int32_t(endTime));
  ChaseTarget target{list, base, track, instrument, channel, deviceKind, port};
  return ChaseEvents(events, size - from, endTime, target);
}

void ChaseSong(Handle song, uint32_t tick, int32_t mode) {
  if (!song || !*song) return;
  uint32_t size = uint32_t(GetHandleSize(song));
  if (size < uint32_t(kSongHeaderSize)) return;
  uint32_t offset = kSongHeaderSize;
  for (uint16_t t = 0, n = ReadU16BE(Bytes(song) + kSongTrackCount); t < n; ++t) {
    // Track entries vary in length. A truncated entry, or a length below the minimum, ends the
    // walk, so the offset never runs past the song or stalls.
    if (offset + kTrackEntrySize > size) break;
    uint8_t* entry = Bytes(song) + offset;
    uint16_t length = ReadU16BE(entry + kTrackLength);
    if (length < kTrackEntrySize) break;
    offset += length;
    ChaseTrack(entry, 0, tick, mode);
  }
}

int32_t SendSetupData(uint32_t delayTicks, bool resetInstruments) {
  PushIdleTask(IdleWhileSending);
  // Instruments are reset and initial volumes sent before any list, so the chased entries land
  // last.
  if (resetInstruments) ResetAllInstruments();
  if (uint32_t tick = ConductorRecordTick()) SendInitialVolumes(tick);
  int32_t total = 0;
  for (int32_t i = 0, n = Count(gSetupTable, kSetupListSize); i < n; ++i) {
    const uint8_t* l = Bytes(gSetupTable) + i * kSetupListSize;
    int32_t sent = SendList(Handle(ReadU32BE(l + kListEntries)), ReadU32BE(l + kListSend),
                            uint8_t(ReadU16BE(l + kListPort)));
    // A malformed list is reported and skipped, and its entries are not counted; the other lists
    // still go out.
    if (sent < 0) {
      ReportError(kMalformedSetupErr);
      continue;
    }
    total += sent;
  }
  // All lists are freed after sending, so the next chase starts empty.
  ResetChase();
  if (total > 0 && delayTicks > 0) Delay(delayTicks, nullptr);
  // The idle task is popped only when it is still the top one.
  if (TopIdleTask() == IdleWhileSending) PopIdleTask();
  return total;
}

int32_t CountSetupLists() { return Count(gSetupTable, kSetupListSize); }

