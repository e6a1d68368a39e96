/*
 * Gives the song position and restores transport state after an edit, draining pending idle tasks
 * in the current song's context while keeping the status byte and, optionally, the locate point.
 */
#include "sequencer/transport/transport_position.h"

#include "sequencer/clock/sequencer_clock.h"
#include "sequencer/clock/transport_clock.h"
#include "sequencer/transport/transport_engine.h"
#include "song/model/song_context.h"

uint32_t gTransportFlagWord = 0;
uint8_t gTransportStatusByte = 0;

uint32_t ReadSongPositionTick() {
  return IsClockTaskPlaying() ? gTransportClock.songTick.load() : gLocatePoint.tick;
}

namespace {

void PrepareSectionPlayback(bool sectionReset) {
  if (sectionReset) gTransportFlagWord |= kTransportFlagSectionReset;
  uint8_t status = gTransportStatusByte;
  // A failed push skips the drain, yet the pending flags are still cleared.
  if (PushSongContext() == noErr) {
    DrainIdleTasks();
    PopSongContext();
  }
  gTransportStatusByte = status;
  gTransportFlagWord &= ~(kTransportFlagPlayPending | kTransportFlagLocatePending);
}

}  // namespace

void ResetTransportForEdit(bool prepare, bool sectionReset, bool keepPosition) {
  const LocatePoint kept = gLocatePoint;
  if (prepare) PrepareSectionPlayback(sectionReset);
  if (keepPosition) gLocatePoint = kept;
}
