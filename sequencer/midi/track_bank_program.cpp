/*
 * Reads the current track's bank and program from the short events at the start of its list and
 * writes them into the track and its instrument. LeadingEvents collects those events' offsets.
 * ReadLeadingBank folds controllers 0 and 32 into one bank number, and FindAssignmentOfBank
 * matches that number against the entries of the track's output and channel. MarkEvents and
 * ReadLeadingProgram then set bits in the flags bytes of the events that gave the result, so the
 * offsets hold only while the list is not resized.
 */
#include "sequencer/midi/track_bank_program.h"

#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "sequencer/midi/assignment_sends.h"
#include "sequencer/midi/assignment_table.h"
#include "sequencer/midi/instrument_routing.h"
#include "song/events/seq_event.h"
#include "song/instruments/instrument_record.h"
#include "song/instruments/instrument_table.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"

namespace {

// The events before the first note or long record: offsets into the list, at most 64.
constexpr int32_t kMaxLeading = 64;

// Stops at the first record that is not of short size or has time 0, or after 64 entries; a null
// or invalid handle gives 0 events.
int32_t LeadingEvents(Handle list, uint32_t* offsets) {
  if (!list || !IsValidHandle(list)) return 0;
  const uint32_t size = uint32_t(GetHandleSize(list));
  int32_t n = 0;
  for (uint32_t at = 0; at < size && n < kMaxLeading;) {
    const uint8_t* e = reinterpret_cast<const uint8_t*>(*list) + at;
    const uint32_t length = SeqEventLengthWithin(e, size - at);
    if (length != uint32_t(kShortEventSize) || SeqEventTime(e) == 0) break;
    offsets[n++] = at;
    at += length;
  }
  return n;
}

bool IsBankSelect(const uint8_t* e) {
  return SeqEventKind(e) == kKindController && (e[kEventData1] == 0 || e[kEventData1] == 32);
}

// The entry whose bank messages give bank, cyclically from the first of the output; -1.
int32_t FindAssignmentOfBank(const AssignmentOutput& output, int32_t channel, int32_t bank) {
  // The loop ends on a negative answer or when the search comes back to first, so each entry of
  // the output is tried at most once.
  const int32_t first = FindNextAssignment(output, channel, CountAssignmentSlots() - 1);
  for (int32_t n = first; n >= 0;) {
    if (ReadBankNumber(AssignmentHandle(n, kAssignmentBankMessages)) == bank) return n;
    n = FindNextAssignment(output, channel, n);
    if (n == first) break;
  }
  return -1;
}

int32_t ReadLeadingBank(Handle list, const uint32_t* offsets, int32_t n) {
  int32_t msb = 0, lsb = 0;
  for (int32_t k = 0; k < n; ++k) {
    const uint8_t* e = reinterpret_cast<const uint8_t*>(*list) + offsets[k];
    if (!IsBankSelect(e)) continue;
    (e[kEventData1] == 0 ? msb : lsb) = e[kEventData2] & 127;
  }
  // A later select of the same controller replaces an earlier one, and a missing one counts as 0:
  // controller 0 value 1 with controller 32 value 3 gives 1*128+3 = 131.
  return msb * 128 + lsb;
}

void MarkEvents(Handle list, const uint32_t* offsets, int32_t n, bool (*which)(const uint8_t*), uint8_t mark) {
  for (int32_t k = 0; k < n; ++k) {
    uint8_t* e = reinterpret_cast<uint8_t*>(*list) + offsets[k];
    if (which(e)) e[kEventFlags] |= mark;
  }
}

uint8_t ReadLeadingProgram(Handle list, const uint32_t* offsets, int32_t n) {
  uint8_t program = kNoTrackProgram;
  int32_t last = -1;
  for (int32_t k = 0; k < n; ++k) {
    const uint8_t* e = reinterpret_cast<const uint8_t*>(*list) + offsets[k];
    if (SeqEventKind(e) != kKindProgram) continue;
    if (last < 0) program = e[kEventData1] & 127;
    last = k;
  }
  // Only one event is marked; with no leading program change nothing is marked and kNoTrackProgram
  // comes back.
  if (last >= 0) reinterpret_cast<uint8_t*>(*list)[offsets[last] + kEventFlags] |= kEventMarkProgram;
  return program;
}

}  // namespace

void ReadTrackBankAndProgram() {
  uint8_t* te = gCurrentTrack;
  if (!te) return;
  Handle list = Handle(ReadU32BE(te + kTrackEventList));
  uint32_t offsets[kMaxLeading];
  const int32_t n = LeadingEvents(list, offsets);
  const int32_t bank = ReadLeadingBank(list, offsets, n);
  // Only an index within 0..gInstrumentCount-1 counts; otherwise the track's own slot-0 routing
  // gives port, kind and channel.
  const int32_t index = TrackUsesInstrumentSlots(te) ? GetTrackInstrument(te, 0) : -1;
  uint8_t* instrument = index >= 0 && index < gInstrumentCount ? GetInstrumentRecord(index) : nullptr;
  AssignmentOutput output;
  uint8_t channel = 0;
  if (instrument) {
    output = InstrumentAssignmentOutput(instrument);
    channel = instrument[kInstChannels];
  } else {
    GetTrackRouting(te, 0, &output.port, &output.kind, &channel);
  }
  const int32_t entry = FindAssignmentOfBank(output, channel & 15, bank);
  uint16_t listId = 0;
  if (entry >= 0) {
    MarkEvents(list, offsets, n, IsBankSelect, kEventMarkBank);
    if (instrument) WriteU32BE(instrument + kInstBank, uint32_t(bank));
    listId = ReadU16BE(AssignmentRecord(entry) + kAsgListId);
  }
  // Written even when no entry matched, so an earlier list id becomes 0.
  WriteU16BE(te + kTrackBank, listId);
  const uint8_t program = ReadLeadingProgram(list, offsets, n);
  te[kTrackProgram] = program;
  // Without a leading program change the last-program word keeps its old value.
  if (program != kNoTrackProgram) WriteU16BE(te + kTrackLastProgram, program);
  if (instrument) {
    instrument[kInstTrackByte71] = program;
    instrument[kInstProgram] = program == kNoTrackProgram ? uint8_t(0xFF) : program;
  }
}
