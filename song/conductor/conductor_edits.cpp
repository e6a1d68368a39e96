/*
 * Applies whole-map edits to the current song's conductor map. These edits snap meter changes to
 * bar starts, shift records when time is inserted or removed, delete selected records, and move or
 * scale records inside the time selection. They also set, offset, scale or ramp the master volume.
 * Records are read and rewritten in place through RecordAt, and each is fetched again by index
 * after any deletion or insertion, since the map's block may move. Most edits open a
 * ConductorEditBracket for their whole run. They call NoteConductorMapChanged once they have moved
 * ticks or changed values.
 */
#include "song/conductor/conductor_edits.h"

#include <cstring>

#include "base/arithmetic.h"
#include "base/busy_cursor.h"
#include "song/conductor/conductor_map.h"
#include "song/conductor/conductor_refresh_hooks.h"
#include "song/conductor/markers.h"
#include "song/conductor/timebase.h"
#include "song/events/time_selection.h"
#include "song/events/utility_event_selection.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"

namespace {

// The last tick a record may take, one before the end record's tick.
constexpr int32_t kLastTick = kConductorEndTick - 1;

uint8_t* RecordAt(int32_t index) { return GetConductorMap() + index * kConductorRecordSize; }

// Ticks stay within 1..kLastTick: a shift below 1 lands on tick 1, and one past the end lands on
// kLastTick, so several records can share a tick.
int32_t ClampToTicks(int64_t t) {
  if (t < 1) return 1;
  if (t > kLastTick) return kLastTick;
  return int32_t(t);
}

// Master-volume levels saturate at 0 and 127.
int32_t ClampLevel(int64_t level) { return level < 0 ? 0 : level > 127 ? 127 : int32_t(level); }

// The meter, tempo and key remembered before time is removed.
struct RememberedState {
  bool meter = false;
  bool tempo = false;
  bool key = false;
  ConductorState state;
};

// A record moved onto the selection start already supplies its kind there, so the remembered value
// of that kind must not be written over it.
void DropRememberedKind(RememberedState* kept, uint8_t kind) {
  if (kind == kConductorMeter) kept->meter = false;
  if (kind == kConductorTempo) kept->tempo = false;
  if (kind == kConductorKey) kept->key = false;
}

// Writes at the selection start each remembered value that the removal took away there.
void RestoreRemembered(const RememberedState& kept, int32_t start) {
  // Compares the state at start after the removal with the remembered one. Only kinds whose value
  // changed are written back, so an unchanged meter, tempo or key adds no record.
  GetConductorStateAt(start);
  const ConductorState now = gConductorState;
  const ConductorState& was = kept.state;
  if (kept.meter && (now.beatsPerBar != was.beatsPerBar || now.ticksPerBeat != was.ticksPerBeat ||
                     now.ticksPerBar != was.ticksPerBar)) {
    gConductorState.beatsPerBar = was.beatsPerBar;
    gConductorState.ticksPerBeat = was.ticksPerBeat;
    gConductorState.ticksPerBar = was.ticksPerBar;
    SetMeterAt(start);
  }
  if (kept.tempo && now.tempo != was.tempo) SetTempoAt(int32_t(was.tempo), start);
  if (kept.key && now.key != was.key) {
    gConductorState.key = was.key;
    SetKeySignatureAt(start);
  }
}

}  // namespace

void SnapMeterChangesToBars() {
  ConductorEditBracket edits;  // the real-time threads' copy is published once, at the end
  int32_t i = 0;
  while (i < CountConductorRecords(gCurrentSong)) {
    SpinBusyCursorIfDue();
    if (ConductorKind(RecordAt(i)) != kConductorMeter) {
      ++i;
      continue;
    }
    int32_t t = ConductorTick(RecordAt(i));
    // A meter record already on its rounded-up bar start is left alone, except one at tick 1,
    // which is deleted and written again. Every other meter record is moved forward to the next
    // bar start.
    int32_t snapped = BarToTick(TickToBarRoundedUp(t));
    if (snapped == t && t != 1) {
      ++i;
      continue;
    }
    uint8_t copy[kConductorRecordSize];
    // Copied before deletion, because later records then occupy its place in the map.
    std::memcpy(copy, RecordAt(i), sizeof copy);
    int32_t before = CountConductorRecords(gCurrentSong);
    DeleteConductorRecord(RecordAt(i));
    ApplyConductorRecord(copy, &gConductorState);
    SetMeterAt(snapped);
    // Continue behind the place where the record stood: one record further when it was
    // written again as a record in front of it, at the same place otherwise.
    i += 1 + (CountConductorRecords(gCurrentSong) - before);
  }
}

void ShiftConductorRecords(int32_t delta) {
  ConductorEditBracket edits;  // the real-time threads' copy is published once, at the end
  // A delta of zero counts as a removal: records in the selection are deleted, and the meter,
  // tempo and key are remembered.
  bool removing = delta <= 0;
  int32_t start = int32_t(gTimeSelection.start.tick);
  RememberedState kept;
  if (removing) {
    GetConductorStateAt(start + 1);
    kept.state = gConductorState;
    kept.meter = kept.tempo = kept.key = true;
  }
  int32_t i = 0;
  while (i < CountConductorRecords(gCurrentSong)) {
    uint8_t* r = RecordAt(i);
    int32_t tick = ConductorTick(r);
    // Deletion keeps i where it is, since the next record moves down into index i.
    if (removing && IsTimeInSelection(uint32_t(tick))) {
      DeleteConductorRecord(r);
      continue;
    }
    // Records before the start keep their tick; the rest move by delta and are clamped.
    if (tick >= start) {
      int32_t moved = ClampToTicks(int64_t(tick) + delta);
      WriteI32BE(r + kConductorTickOffset, moved);
      if (moved == start) DropRememberedKind(&kept, ConductorKind(r));
    }
    ++i;
  }
  NoteConductorMapChanged();
  if (removing) RestoreRemembered(kept, start);
  SnapMeterChangesToBars();
}

int32_t DeleteSelectedConductorRecords() {
  ConductorEditBracket edits;  // the real-time threads' copy is published once, at the end
  bool meter = false;
  bool tempo = false;
  int32_t deleted = 0;
  BeginTempoMapChange();
  // Walks backwards so that deleting record i leaves the indices still to visit unchanged.
  for (int32_t i = CountConductorRecords(gCurrentSong) - 1; i >= 0; --i) {
    uint8_t* r = RecordAt(i);
    if (!(r[kConductorFlagsOffset] & kConductorSelected)) continue;
    meter = meter || ConductorKind(r) == kConductorMeter;
    tempo = tempo || ConductorKind(r) == kConductorTempo;
    DeleteConductorRecord(r);
    ++deleted;
  }
  // Reached even when nothing was deleted, pairing the BeginTempoMapChange above; it is told
  // whether a tempo record was among those removed.
  EndTempoMapChange(tempo ? 1 : 0);
  if (deleted == 0) return 0;
  NoteConductorMapChanged();
  if (meter) ApplyMeterChange(GetConductorEndTick());
  if (tempo) RefreshMarkers(0);
  SetSongModified();
  return deleted;
}

void MoveConductorEndTick(int32_t delta) {
  if (!gCurrentSong) return;
  // The end is stored unsigned. The sum is done in 64 bits and kept within 0..INT32_MAX, so a
  // large negative delta stops at 0.
  int64_t end = int64_t(ReadU32BE(gCurrentSong + kSongConductorEnd)) + delta;
  WriteU32BE(gCurrentSong + kSongConductorEnd, uint32_t(end < 0 ? 0 : end > INT32_MAX ? INT32_MAX : end));
}

void MoveConductorRecordsInSelection(int32_t delta, int32_t laneKind) {
  ConductorEditBracket edits;  // the real-time threads' copy is published once, at the end
  // Any lane other than master volume moves tempo records.
  uint8_t kind = laneKind == kMasterVolumeLane ? kConductorMasterVolume : kConductorTempo;
  int32_t start = int32_t(gTimeSelection.start.tick);
  int32_t end = int32_t(gTimeSelection.end.tick);
  bool moved = false;
  int32_t count = CountConductorRecords(gCurrentSong);
  for (int32_t i = 0; i < count; ++i) {
    uint8_t* r = RecordAt(i);
    int32_t tick = ConductorTick(r);
    // Both ends of the selection are inclusive here.
    if (ConductorKind(r) != kind || tick < start || tick > end) continue;
    WriteI32BE(r + kConductorTickOffset, ClampToTicks(int64_t(tick) + delta));
    moved = true;
  }
  if (!moved) return;
  NoteConductorMapChanged();
  // Moving only some records can put them out of order among the rest, so the map is sorted again.
  // When nothing moved, the function returns earlier without marking the map changed.
  SortConductorMap();
}

void ScaleConductorTimesInSelection(double factor, uint64_t kindMask) {
  ConductorEditBracket edits;  // the real-time threads' copy is published once, at the end
  int32_t start = int32_t(gTimeSelection.start.tick);
  // When GetConductorStateAt answers gEmptyConductorMap, nothing is scaled. Otherwise the offset
  // of its record in the map gives the index the walk starts from.
  uint8_t* first = GetConductorStateAt(start + 1);
  if (first == gEmptyConductorMap) return;
  int32_t i = int32_t((first - GetConductorMap()) / kConductorRecordSize);
  int32_t count = CountConductorRecords(gCurrentSong);
  for (; i < count; ++i) {
    uint8_t* r = RecordAt(i);
    int32_t tick = ConductorTick(r);
    if (!IsTimeInSelection(uint32_t(tick))) continue;
    // kindMask has one bit per record kind; the kind is masked to 6 bits so the shift stays under
    // 64.
    if (!(kindMask & (uint64_t(1) << (ConductorKind(r) & 63)))) continue;
    int32_t scaled = ScaleTickFromSelectionStart(tick, factor);
    WriteI32BE(r + kConductorTickOffset, ClampToTicks(scaled));
  }
  NoteConductorMapChanged();
  SortConductorMap();
  // Scaled meter records can fall inside bars, so they are snapped to bar starts again when meters
  // were in the mask.
  if (kindMask & (uint64_t(1) << kConductorMeter)) SnapMeterChangesToBars();
}

namespace {

OSErr RampMasterVolume(const MasterVolumeEditValues& values) {
  ConductorEditBracket edits;  // the real-time threads' copy is published once, at the end
  DeleteConductorRecordsInRange(kConductorMasterVolume);
  int32_t start = gConductorRange[0];
  int32_t end = gConductorRange[1];
  // Example: rampFirst 100 and rampLast 104 over ticks 1000..2000 write 100, 101, 102 and 103 at
  // 1000, 1250, 1500 and 1750, and then 104 at 2000 below.
  int32_t a = ClampLevel(int64_t(values.rampFirst));
  int32_t b = ClampLevel(int64_t(values.rampLast));
  int64_t length = int64_t(end) - start;
  int64_t lastTick = INT64_MIN;
  OSErr err = noErr;
  if (a != b) {
    int32_t step = b > a ? 1 : -1;
    for (int32_t v = a; v != b; v += step) {
      int64_t tick = start + (int64_t(v - a) * length) / (b - a);
      // When the range is shorter than the change in level, several levels fall on one tick and
      // only the first of them is written there.
      if (tick == lastTick) continue;
      err = SetMasterVolumeAt(v, int32_t(tick));
      lastTick = tick;
      if (err != noErr) break;
    }
  }
  StoreConductorEndTickAtLeast(end);
  // The last level is written at the end unless a ramp step already landed there. A flat ramp,
  // with equal first and last levels, writes only this one record.
  if (lastTick != end) err = SetMasterVolumeAt(b, end);
  return err;
}

}  // namespace

OSErr EditMasterVolumeInRange(const MasterVolumeEditValues& values, int32_t mode) {
  switch (mode) {
    case kMasterVolumeSet:
      DeleteConductorRecordsInRange(kConductorMasterVolume);
      // The master-volume records across the old range are already gone; the range is then
      // collapsed to its start, and one level is written there.
      gConductorRange[1] = gConductorRange[0];
      return SetMasterVolumeAt(ClampLevel(int64_t(values.level)), gConductorRange[0]);
    case kMasterVolumeAdd:
    case kMasterVolumePercent: {
      if (gConductorRange[1] == kConductorEndTick) gConductorRange[1] = kLastTick;
      uint8_t* r = FindConductorRecordAt(gConductorRange[0], GetConductorMap());
      bool changed = false;
      for (; ConductorKind(r) != kConductorEnd && ConductorTick(r) <= gConductorRange[1];
           r += kConductorRecordSize) {
        if (ConductorKind(r) != kConductorMasterVolume) continue;
        int32_t level = ConductorValue(r);
        // Add works in float, while percent rounds level times percentage over 100. For example,
        // level 90 at 150 percent gives 135, which is clamped to 127.
        if (mode == kMasterVolumeAdd)
          level = ClampLevel(int64_t(float(level) + values.amount));
        else
          level = ClampLevel(MulDivRound32(level, int32_t(values.percentage), 100));
        WriteU16BE(r + kConductorValueOffset, uint16_t(level));
        changed = true;
      }
      // Values change in place with no deletion or insertion, so no sort is needed, and an
      // unchanged map is not marked.
      if (changed) NoteConductorMapChanged();
      return noErr;
    }
    case kMasterVolumeRamp:
      return RampMasterVolume(values);
    default:
      return noErr;
  }
}
