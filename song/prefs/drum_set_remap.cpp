/*
 * Builds a 128-entry note remap from the name numbers of an old drum map and a new set, rewrites
 * the current track's note and poly-pressure events through it, and moves the track to another
 * set. ChangeCurrentTrackDrumSet passes a SetChange to RunUndoableEditForCurrentTrack, which hands
 * it back to ChangeDrumSet as context. ChangeDrumSet remaps while the old map still exists, then
 * disposes that map and loads the new set by its resource id.
 */
#include "song/prefs/drum_set_remap.h"

#include <cstdlib>
#include <cstring>

#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "platform/resources/resource_manager.h"
#include "song/events/seq_event.h"
#include "song/model/song_context.h"
#include "song/model/track_drum_map.h"
#include "song/model/utility_track_access.h"
#include "song/prefs/device_sets.h"
#include "song/prefs/drum_set_store.h"
#include "song/prefs/drum_sets.h"
#include "song/undo/undo_ring.h"
#include "song/undo/undo_steps.h"

namespace {

constexpr int32_t kTransposeUndoKind = 6;
constexpr int32_t kDrumSetUndoKind = 40;

// The weight of standard name n, or -1 when weights has none for it.
int32_t NameWeight(Handle weights, uint8_t n) {
  // Weight n is the u16 at byte 2n, so name 5 needs at least 12 bytes; custom numbers never have a
  // weight.
  if (n >= kFirstCustomDrumName || (Size(n) + 1) * 2 > GetHandleSize(weights)) return -1;
  return ReadU16BE(reinterpret_cast<const uint8_t*>(HandleData(weights)) + 2 * n);
}

// The note of to nearest in weight to name number; note when none can be weighed.
uint8_t NearestByWeight(uint8_t note, uint8_t number, const uint8_t* to, Handle weights) {
  int32_t wanted = NameWeight(weights, number);
  if (wanted < 0) return note;
  uint8_t best = note;
  int32_t bestDistance = -1;
  for (int32_t n = 0; n < 128; ++n) {
    int32_t weight = to[n] == 0 ? -1 : NameWeight(weights, to[n]);
    if (weight < 0) continue;
    int32_t distance = std::abs(weight - wanted);
    // With wanted 50, notes weighing 48 and 52 are both 2 away, and the later note replaces the
    // earlier.
    if (bestDistance < 0 || distance <= bestDistance) best = uint8_t(n), bestDistance = distance;
  }
  return best;
}

struct SetChange {
  int16_t index;
  bool remapNotes;
};

int32_t ChangeDrumSet(void* context) {
  const auto* change = static_cast<const SetChange*>(context);
  Handle set = GetIndexedDeviceSet(change->index);
  if (!set || GetHandleSize(set) < kDrumSetHeaderBytes) return 0;
  int16_t id = 0;
  Str255 name;
  GetDrumSetName(set, name, &id);
  const uint8_t* map = GetTrackDrumMap(gCurrentTrack);
  if (change->remapNotes && map) {
    uint8_t remap[128];
    Handle weights = GetResource(FourCC("DWGT"), 128);
    BuildDrumNoteRemap(map + kDrumMapNameNumbers, reinterpret_cast<const uint8_t*>(HandleData(set)) + kDrumSetNameNumbers,
                       weights && IsValidHandle(weights) ? weights : Handle(), remap);
    RemapDrumNotes(remap);
  }
  SetCurrentUndoKind(change->remapNotes ? kTransposeUndoKind : kDrumSetUndoKind);
  // The remap above reads the old map, so the map is disposed only afterwards.
  DisposeTrackDrumMap();
  LoadDrumSetById(id);
  SetSongModified();
  return 1;
}

}  // namespace

void BuildDrumNoteRemap(const uint8_t* from, const uint8_t* to, Handle weights, uint8_t remap[128]) {
  for (int32_t note = 0; note < 128; ++note) {
    remap[note] = uint8_t(note);
    uint8_t number = from[note];
    if (number == 0) continue;
    int32_t same = -1;
    // The first note of to with the same number is taken.
    for (int32_t n = 0; n < 128 && same < 0; ++n)
      if (to[n] == number) same = n;
    if (same >= 0) remap[note] = uint8_t(same);
    else if (weights) remap[note] = NearestByWeight(uint8_t(note), number, to, weights);
  }
}

void RemapDrumNotes(const uint8_t remap[128]) {
  Handle list = GetCurrentTrackEventList();
  if (!list) return;
  uint32_t size = uint32_t(GetHandleSize(list));
  // Events are stepped by their own lengths; a zero length or the end event stops the walk before
  // it runs past the list.
  for (uint32_t at = 0; at + kEndRecordSize <= size;) {
    uint8_t* e = reinterpret_cast<uint8_t*>(HandleData(list)) + at;
    uint32_t length = SeqEventLengthWithin(e, size - at);
    if (length == 0 || SeqEventKind(e) == kKindEnd) break;
    // The note byte is masked to 0..127 before it indexes remap.
    if (SeqEventKind(e) == kKindNote || SeqEventKind(e) == kKindPolyPressure)
      e[kEventData1] = remap[e[kEventData1] & 0x7F];
    at += length;
  }
}

int32_t ChangeCurrentTrackDrumSet(int16_t index, bool remapNotes) {
  // A missing set answers 0 without running the edit.
  if (!IsSongTrackCurrent() || !GetIndexedDeviceSet(index)) return 0;
  SetChange change{index, remapNotes};
  return RunUndoableEditForCurrentTrack(ChangeDrumSet, &change);
}
