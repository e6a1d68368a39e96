#include "song/events/event_seek.h"

#include <algorithm>

#include "song/events/data_events.h"
#include "song/events/seq_event.h"

uint32_t EventStepWithin(const uint8_t* event, uint32_t bytesLeft) {
  uint32_t length = SeqEventLengthWithin(event, bytesLeft);
  if ((event[kEventStatus] & 0xF0) == kKindVariable && length < uint32_t(kDataEventOverhead)) return 0;
  return length;
}

namespace {

// The latest end is kept in a register and stored once: a store through latest inside the
// loop could change the records (as far as the compiler knows), which would make every step
// read its record again.
template <bool kNotesEnd>
uint8_t* SeekFrom(uint8_t* event, int32_t t, uint32_t* latest) {
  if (!event) return nullptr;
  uint32_t most = kNotesEnd ? *latest : 0;
  for (;;) {
    uint32_t time = SeqEventTime(event);
    if (time == 0 || event[kEventStatus] < 0x10) break;
    if (int32_t(time) >= t) break;
    uint32_t length = GetSeqEventLength(event);
    uint32_t least = (event[kEventStatus] & 0xF0) == kKindVariable ? kDataEventOverhead : kShortEventSize;
    if (length < least) break;
    if (kNotesEnd) most = std::max(most, RecordLastTick(event));
    event += length;
  }
  if (kNotesEnd) *latest = most;
  return event;
}

}  // namespace

uint8_t* SeekEventList(uint8_t* event, int32_t t) { return SeekFrom<false>(event, t, nullptr); }

uint8_t* SeekEventListNotingEnd(uint8_t* event, int32_t t, uint32_t* latest) {
  *latest = 0;
  return SeekFrom<true>(event, t, latest);
}

uint8_t* SeekEventListWithin(uint8_t* event, uint32_t bytes, int32_t t) {
  if (!event) return nullptr;
  while (bytes >= uint32_t(kShortEventSize)) {
    uint32_t time = SeqEventTime(event);
    if (time == 0 || event[kEventStatus] < 0x10 || int32_t(time) >= t) return event;
    uint32_t length = EventStepWithin(event, bytes);
    if (length == 0) return event;
    event += length;
    bytes -= length;
  }
  return event;
}
