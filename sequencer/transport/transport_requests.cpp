/*
 * Keeps the request byte shared by the main and clock threads; each access goes through an
 * atomic_ref so concurrent or/and changes keep each other's bits.
 */
#include "sequencer/transport/transport_requests.h"

#include <atomic>

#include "sequencer/clock/sequencer_clock.h"

namespace {

uint8_t gTransportRequestByte = 0;

std::atomic_ref<uint8_t> RequestByte() { return std::atomic_ref<uint8_t>(gTransportRequestByte); }

}  // namespace

uint8_t GetTransportRequestByte() { return RequestByte().load(); }
bool IsRecordRequested() { return (GetTransportRequestByte() & (kRequestRecord | kRequestRecordBlock)) != 0; }
void SetTransportRequestBits(uint8_t bits) { RequestByte().fetch_or(bits); }
void ClearTransportRequestBits(uint8_t bits) { RequestByte().fetch_and(uint8_t(~bits)); }
void KeepTransportRequestBits(uint8_t mask) { RequestByte().fetch_and(mask); }

void RequestTransportPlay() {
  if (!IsClockTaskPlaying()) SetTransportRequestBits(kRequestRunning);
}

void RequestTransportStop() {
  // Stopping is ignored unless the clock plays or a run was asked for; the ticks halt before the
  // stop bit is set.
  if (!IsClockTaskPlaying() && !(GetTransportRequestByte() & kRequestRunning)) return;
  HaltSequencerTicks();
  SetTransportRequestBits(kRequestStop);
}

void RequestTransportRecord() { SetTransportRequestBits(kRequestRecord); }
