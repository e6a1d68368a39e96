// Link groups of the instrument table, and holding the real-time processors while the table
// changes.
#include "song/instruments/instrument_table.h"
#include "song/instruments/instrument_volumes.h"
#include "song/instruments/midi_hooks.h"
#include "song/instruments/processor_chain_hooks.h"

namespace {

// A link byte names an entry as index + 1; only instruments are linked.
uint8_t* LinkedRecord(uint8_t link) {
  // A link byte of 0 means no link, and any byte above gInstrumentCount names nothing, so aux
  // buses and the master are never returned. For example, link 3 gives the record at index 2.
  if (link == 0 || link > gInstrumentCount) return nullptr;
  return GetInstrumentRecord(link - 1);
}

// A neighbour left with neither a previous nor a next link loses its linked option and its group,
// so a chain of one does not stay marked. A null record does nothing.
void LeaveGroupIfAlone(uint8_t* record) {
  if (!record || record[kInstLinkPrevious] != 0 || record[kInstLinkNext] != 0) return;
  record[kInstOptions] &= uint8_t(~kInstOptionLinked);
  SetInstrumentLinkGroup(record, 0);
}

}  // namespace

// Takes the current instrument out of its chain by joining its two neighbours to each other. With
// links 2, 5 and 7 in a row, unlinking index 4 sets the next link of record 1 to 7 and the
// previous link of record 6 to 2. A current index outside the instruments does nothing.
void UnlinkInstrument() {
  if (gCurrentInstrument < 0 || gCurrentInstrument >= gInstrumentCount) return;
  uint8_t* record = GetInstrumentRecord(gCurrentInstrument);
  uint8_t previous = record[kInstLinkPrevious];
  uint8_t next = record[kInstLinkNext];
  uint8_t* before = LinkedRecord(previous);
  uint8_t* after = LinkedRecord(next);
  if (!before) previous = 0;  // a link byte outside the table names nobody
  if (!after) next = 0;
  // The neighbours are joined before LeaveGroupIfAlone runs. In a chain of two, this leaves the
  // other member with no links, so it is taken out of the group too.
  if (before) before[kInstLinkNext] = next;
  if (after) after[kInstLinkPrevious] = previous;
  LeaveGroupIfAlone(before);
  LeaveGroupIfAlone(after);
  // The entry's own links and group are cleared only after its neighbours have been rewired from
  // them.
  record[kInstLinkPrevious] = 0;
  record[kInstLinkNext] = 0;
  SetInstrumentLinkGroup(record, 0);
  record[kInstOptions] &= uint8_t(~kInstOptionLinked);
}

// UnlinkInstrument works only on gCurrentInstrument, so each selected index is made current in
// turn and the saved index is put back afterwards.
void UnlinkSelectedInstruments() {
  int32_t saved = gCurrentInstrument;
  for (int32_t i = 0; i < gInstrumentCount; ++i) {
    if (!(GetInstrumentRecord(i)[kInstFlags] & kInstFlagSelected)) continue;
    gCurrentInstrument = i;
    UnlinkInstrument();
  }
  gCurrentInstrument = saved;
}

// Every instrument's group, masked with kMaxLinkGroup, is marked as used. The lowest unmarked
// group from 1 up is returned, and 0 when all are taken. Group 0 is marked too but is never
// returned.
uint8_t FindFreeLinkGroup() {
  bool used[kMaxLinkGroup + 1] = {};
  for (int32_t i = 0; i < gInstrumentCount; ++i) used[GetInstrumentRecord(i)[kInstLinkGroup] & kMaxLinkGroup] = true;
  for (uint8_t group = 1; group <= kMaxLinkGroup; ++group)
    if (!used[group]) return group;
  return 0;
}

namespace {

// Two entries share an output when part 0's port, part 0's channel (low four bits), part 0's
// device kind and the volume controller all match.
bool SharesOutput(const uint8_t* a, const uint8_t* b) {
  return a[kInstPorts] == b[kInstPorts] && (a[kInstChannels] & 0x0F) == (b[kInstChannels] & 0x0F) &&
         a[kInstDeviceKinds] == b[kInstDeviceKinds] && a[kInstVolumeController] == b[kInstVolumeController];
}

}  // namespace

// The record must be the current instrument's, since self is gCurrentInstrument. Its own group is
// kept when set; otherwise it takes the first non-zero group among the entries that share its
// output, and failing that a free group. The result is false when no other entry shares the output
// or no group is free.
bool LinkInstrumentsByOutput(uint8_t* record) {
  const int32_t self = gCurrentInstrument;
  if (!record || self < 0 || self >= gInstrumentCount) return false;
  uint8_t group = record[kInstLinkGroup];
  bool any = false;
  for (int32_t i = 0; i < gInstrumentCount; ++i) {
    const uint8_t* other = GetInstrumentRecord(i);
    if (i == self || !SharesOutput(record, other)) continue;
    any = true;
    if (!group) group = other[kInstLinkGroup];
  }
  if (!any) return false;
  if (!group) group = FindFreeLinkGroup();
  if (!group) return false;
  SetInstrumentLinkGroup(record, group);
  for (int32_t i = 0; i < gInstrumentCount; ++i)
    if (i != self && SharesOutput(record, GetInstrumentRecord(i))) SetInstrumentLinkGroup(GetInstrumentRecord(i), group);
  RebuildLinkGroups();
  return true;
}

void SetSelectedInstrumentsAltFlag(bool value) {
  for (int32_t i = 0; i < gInstrumentCount; ++i) {
    uint8_t* record = GetInstrumentRecord(i);
    if (!(record[kInstFlags] & kInstFlagSelected)) continue;
    if (value)
      record[kInstFlags] |= kInstFlagAlternate;
    else
      record[kInstFlags] &= uint8_t(~kInstFlagAlternate);
  }
}

// A negative value means there are no processor flags: 0 is returned and nothing is reset.
// ClampProcessorInstruments takes the returned byte back once the table has changed.
uint8_t TakeRealtimeProcessorFlags() {
  int32_t flags = GetFirstProcessorFlags();
  if (flags < 0) return 0;
  ResetRealtimeProcessors();
  return uint8_t(flags);
}

// The info panel redraws itself once it exists.
void ClampProcessorInstruments(uint8_t flags) {
  // The processors are clamped to the new instrument count before the saved flags are passed back
  // in the high byte.
  ClampProcessorInstrumentsTo(gInstrumentCount);
  UpdateRealtimeProcessorFlags(0x00FF, uint16_t(flags << 8));
  ResetNodeList();
}
