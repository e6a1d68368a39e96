/*
 * Finds the owner of an insert rack by comparing its id with the big-endian rack field of the
 * instrument-table records and song tracks, then routes a rack edit through that owner's undo
 * step.
 */
#include "mixer/menus/mixer_undo_steps.h"

#include "platform/memory/byte_order.h"
#include "song/instruments/instrument_record.h"
#include "song/instruments/instrument_table.h"
#include "song/instruments/output_bindings.h"
#include "song/model/song_layout.h"
#include "song/model/track_iterators.h"
#include "song/undo/undo_steps.h"

namespace {

int32_t MatchRackTrack(void* arg, uint8_t* entry) {
  // Answers number + 1 so that track 0 still counts as a match; the caller subtracts the 1.
  return ReadU32BE(entry + kTrackInsertRack) == static_cast<Handle*>(arg)->id ? entry[kTrackNumber] + 1 : 0;
}

}  // namespace

bool IsTableRack(Handle rack) {
  // The bound is inclusive, so the record one past the last aux bus is searched too.
  for (int32_t i = 0; i <= gInstrumentCount + gAuxBusCount; ++i) {
    const uint8_t* record = GetInstrumentRecord(i);
    if (record && ReadU32BE(record + kInstInsertRack) == rack.id) return true;
  }
  return false;
}

int32_t FindRackTrackNumber(Handle rack) { return SearchSongTracks(MatchRackTrack, &rack) - 1; }

int32_t MixerHelper(Handle rack, int32_t (*edit)(void* context), void* context) {
  if (IsTableRack(rack)) {
    RunInstrumentTableStep(edit, context);
    return 1;
  }
  int32_t track = FindRackTrackNumber(rack);
  if (track < 0) return edit(context) != 0 ? 1 : 0;
  return RunUndoableEditForTrackNumber(track, edit, context);
}
