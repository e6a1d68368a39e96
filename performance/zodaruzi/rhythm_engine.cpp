/*
 * Generates rhythm variations for the pattern engine. GenerateRhythm copies the source event list
 * into every lane slot and runs each lane in turn. RunLane builds each variation by drawing styles
 * until one works, either on tagged notes of the lane's list or on separate copies.
 * CombineVariations then splices those copies back into the lane by segments. The random seed of
 * each lane and step is recorded, or restored on a replay, so a run can be rebuilt exactly. The
 * edit and copy filters, the doubled-note window and the selection transform are shared state that
 * is saved and put back around the run.
 */
#include "performance/zodaruzi/rhythm_engine.h"

#include <algorithm>

#include "base/random_numbers.h"
#include "editing/event_list_range_copy.h"
#include "editing/transforms/groove_templates.h"
#include "editing/transforms/humanize.h"
#include "editing/transforms/quantize_run.h"
#include "performance/zodaruzi/doubled_notes.h"
#include "performance/zodaruzi/figure_builder.h"
#include "performance/zodaruzi/generated_notes.h"
#include "performance/zodaruzi/rhythm_builder.h"
#include "performance/zodaruzi/rhythm_events.h"
#include "performance/zodaruzi/rhythm_random.h"
#include "performance/zodaruzi/rhythm_session.h"
#include "performance/zodaruzi/rhythm_settings.h"
#include "performance/zodaruzi/rhythm_styles.h"
#include "platform/memory/memory.h"
#include "platform/resources/resource_manager.h"
#include "platform/system/quickdraw_random.h"
#include "toolkit/windows/track_view_modes.h"
#include "song/events/event_filter_slots.h"
#include "song/events/event_index.h"
#include "song/events/seq_event.h"
#include "song/events/time_selection.h"
#include "song/conductor/conductor_map.h"
#include "song/conductor/timebase.h"
#include "song/model/song_block_readers.h"
#include "song/model/song_context.h"
#include "song/model/track_drum_map.h"
#include "song/model/utility_track_access.h"
#include "toolkit/windows/editor_panes.h"

// In tag mode 0, notes less than this many ticks after a group's first note share its tag.
int32_t gRhythmGroupSpacing = 0;

namespace {

constexpr int32_t kStyleTries = 200;
EventFilterProc gRunEditFilter = nullptr;  // the edit filter when the run began

// The filter of a tagged lane: the note-ons of the variation being built.
int32_t PassesVariationTag() {
  // Installed as the edit and copy filter, so a style touches only the notes of the variation
  // being built.
  return gEventCommand == kKindNote && gCurrentEvent && gCurrentEvent[kEventVariationTag] == gRhythmVariation;
}

// Style 3's and 6's groove: a grid or a random groove resource, at a random strength.
bool ApplyRandomGroove() {
  QuantizeSettings q;
  InitQuantizeSettings(&q);
  // The velocity strength is drawn in 80..119, the swing in 0..119, the duration strength in
  // 10..109 and the timing strength in 50..59.
  SetQuantizeI16(&q, kQuantizeVelocityStrength, int32_t(RandomBelow(40)) + 80);
  SetQuantizeI16(&q, kQuantizeSwing, int32_t(RandomBelow(120)));
  SetQuantizeI16(&q, kQuantizeDurationStrength, int32_t(RandomBelow(100)) + 10);
  SetQuantizeI16(&q, kQuantizeTimingStrength, int32_t(RandomBelow(10)) + 50);
  QuantizeRun run{&q, {}};
  // Two times in three a groove resource is picked by random index. The quantize record switches
  // to it only if the groove loads.
  if (RandomBelow(3) != 0) {
    int16_t count = CountResources(kGrooveResType);
    Handle groove = GetIndResource(kGrooveResType, int16_t(RandomBelow(uint32_t(count)) + 1));
    ResType type = 0;
    int16_t id = 0;
    Str255 name;
    if (groove) GetResInfo(groove, &id, &type, name);
    if (groove && LoadGrooveResource(id, &run.groove) == noErr) {
      SetQuantizeByte(&q, kQuantizeKind, kQuantizeKindResource);
      SetQuantizeI16(&q, kQuantizeGrooveId, id);
      SetQuantizeByte(&q, kQuantizeApply, 1);
    }
  }
  int32_t grid = RandomNoteValue(4, 14, 0xFFFFFFFF);
  SetQuantizeU32(&q, kQuantizeGrid, grid);
  ApplyGrooveTemplate(&run);
  // Notes within a quarter of the grid count as doubled.
  gDoubledNoteWindow = uint8_t(std::clamp(grid / 4, 0, 255));
  RemoveDoubledNotes();
  return true;
}

bool CompoundRhythm() {
  // The index is clamped to the table so that both note-value lookups stay in range.
  int32_t i = std::clamp<int32_t>(RhythmSettings().NoteValueIndex(), 0, kNoteValueCount - 1);
  GetConductorStateAt(int32_t(RhythmSelectionStart()) + 1);
  // Indexes marked in the mask take an uneven pair, but only in a meter whose beat count is not a
  // multiple of three. The long step comes from five entries on, or four entries when five would
  // pass index 17.
  if ((0x2492 >> i) & 1 && gConductorState.beatsPerBar % 3 != 0) {
    int32_t L = gNoteValueTicks[i + 5 > 17 ? i + 4 : i + 5];
    return BuildRhythm(L, gNoteValueTicks[i], L, 0);
  }
  return BuildRhythmForLength(gNoteValueTicks[i]);
}

bool Strum() {
  int32_t mode = 0;
  // Three times in four the mode is 0. Otherwise it is drawn in 1..4. The spread is at least 16
  // ticks.
  if (RandomBelow(4) < 1) mode = int32_t(RandomBelow(4)) + 1;
  int32_t spread = std::max(int32_t(RandomBelow(uint32_t(gTicksPerQuarter / 2))), 16);
  return StrumChords(mode, spread, true);
}

bool RolledGroove() {
  int32_t r = int32_t(RandomBelow(7));
  // Draws of 0 or 1 pass through as they are. Draws of 2..4 use the grid length and draws of 5 or
  // 6 use a sixteenth.
  if (r >= 2) r = r <= 4 ? RhythmGridLength() : gSixteenthNoteTicks;
  RepeatNotes(r, r, 15);
  return ApplyRandomGroove();
}

// Style 7: the notes' velocities, and in half the runs their start times, humanized by a
// sixteenth / 4 at a velocity range scaled by one of the velocity-scale percentages.
constexpr int32_t kVelocityScalePercents[5] = {25, 50, 75, 125, 150};

bool Humanise() {
  // The kind is 4 or 5.
  gSelectionTransform.kind = uint8_t(RandomBelow(2) + 4);
  gSelectionTransform.range = uint8_t(std::clamp(gSixteenthNoteTicks / 4, 0, 255));
  gSelectionTransform.velocityScalePercent = kVelocityScalePercents[RandomBelow(5)];
  return TransformSelectedEvents();
}

bool OffsetRhythm() {
  // The two steps always add up to a quarter. At 480 ticks per quarter with no jitter, that is 160
  // and 320.
  int32_t t = gTripletEighthTicks + RandomSigned(RhythmJitterRange());
  return BuildRhythm(t, gTicksPerQuarter - t, gTripletEighthTicks, 0);
}

}  // namespace

bool RunRhythmStyle(int32_t s) {
  switch (s) {
    case 0: return BuildFigure(0);
    case 1: return BuildFigure(int32_t(RandomBelow(4)) + 1);
    case 2: return BuildFigure(int32_t(RandomBelow(5)) + 5);
    case 3: return RolledGroove();
    case 4: return RepeatNotes(0, 0, 10);
    case 5: return RepeatNotes(1, 1, 10);
    case 6: return ApplyRandomGroove();
    case 7: return Humanise();
    case 8: return BuildRolls();
    case 9: return Strum();
    case 10: return RearrangeNotes(0);
    case 11: return RearrangeNotes(1);
    case 12: return RearrangeNotes(2);
    case 13: return BuildRhythmForLength(RhythmGridLength());
    case 14: return BuildRhythmForLength(gSixteenthNoteTicks);
    case 15: return BuildRhythmForLength(gTripletEighthTicks);
    case 16: return OffsetRhythm();
    case 17: {
      int32_t h = gSixteenthNoteTicks / 2;
      // Equal half-sixteenth steps with fixed set, so every step sounds.
      return BuildRhythm(h, h, h, 1);
    }
    case 18: return CompoundRhythm();
    default: return false;
  }
}

void TagEventsByVariation(int32_t mode) {
  // The seed is saved before tagging and restored afterwards, so the tagging draws do not shift
  // the sequence the styles then use.
  SInt32 seed = GetQDGlobalsRandomSeed();
  struct Walk {
    int32_t mode;
    bool any = false;
    uint32_t groupStart = 0;
    uint8_t tag = 0;
  } walk{mode};
  ForEachNoteInSelection(
      GetCurrentTrackEventList(),
      [](uint8_t* e, void* c) {
        auto* w = static_cast<Walk*>(c);
        if (!EventPassesFilter(gRunEditFilter, e)) return true;
        uint32_t t = SeqEventTime(e);
        // Mode 0 starts a new group once a note is at least the group spacing past the group's
        // first note. Any other mode gives each note its own tag.
        if (!w->any || w->mode != 0 || t - w->groupStart >= uint32_t(gRhythmGroupSpacing)) {
          w->any = true;
          w->groupStart = t;
          w->tag = uint8_t(RandomBelow(uint32_t(RhythmVariations())));
        }
        e[kEventVariationTag] = w->tag;
        return true;
      },
      &walk);
  SetQDGlobalsRandomSeed(seed);
}

namespace {

int32_t SegmentSixteenths(int32_t mode, int32_t u, int32_t m, int32_t p, bool last, bool several) {
  switch (mode) {
    // Lengths are in sixteenths. Mode 0 draws up to m; mode 1 gives 12 or 4; modes 3 and 4 give
    // multiples of 4 or 8.
    case 0: return RhythmRandomInRange(1, m);
    case 1: return RandomBelow(2) == 0 ? 12 : 4;
    case 3: return 4 * RhythmRandomInRange(1, 4);
    case 4: return 8 * RhythmRandomInRange(1, 3);
    case 6: return 4;
    case 7: return 8;
    case 8: return 16;
    case 9:
    case 10: {
      // Modes 9 and 10 run to the next eight-sixteenth boundary, and a segment that is not the
      // last and is longer than 4 is cut short at random. At p = 3 the length is 5, so a draw in
      // 1..4 is used.
      int32_t len = 8 - (p % 8);
      if (!last && len > 4) len = RhythmRandomInRange(1, len - 1);
      return len;
    }
    case 11: {
      if (!last) return 2 * RhythmRandomInRange(1, 8);
      // The last segment of mode 11 fills up to the next sixteen-sixteenth boundary, or a whole 16
      // when it already stands on one.
      int32_t len = 16 - (p % 16);
      return len == 0 ? 16 : len;
    }
    default: (void)several; return u;
  }
}

}  // namespace

void CombineVariations(Handle lane, Handle* copies, int32_t n) {
  int32_t mode = int32_t(RandomBelow(12));
  int32_t k = n;
  // Normally there is one segment per variation. One time in four there are 1..4 instead, and mode
  // 5 uses a single segment half the time.
  if (RandomBelow(4) == 0) k = RhythmRandomInRange(1, 4);
  int32_t u = 4 * RhythmRandomInRange(1, 3);
  int32_t m = 24;
  if (mode == 5 && RandomBelow(2) != 0) k = 1;
  if (mode == 0) {
    k = RhythmRandomInRange(1, 7);
    // Mode 0 uses 1..7 segments. Above two, the cap m becomes 3, 4, 6, 10 or 18.
    if (k > 2) m = (1 << RandomBelow(5)) + 2;
  }
  // Clamped to the size of the lengths array.
  k = std::clamp(k, 1, 64);
  int32_t lengths[64];
  int32_t p = 0;  // in sixteenths, but in ticks in mode 5, whose lengths are note values
  for (int32_t i = 0; i < k; ++i) {
    bool last = i == k - 1;
    if (mode == 5) {
      // In mode 5 the last of several segments fills to the next quarter. At 480 ticks with p =
      // 720 it is 240, and it is a full quarter when p is already on one.
      lengths[i] = last && k > 1 ? gTicksPerQuarter - p % std::max(gTicksPerQuarter, 1)
                                 : RandomNoteValueForTempo(RhythmSettings().NoteValueMask());
      p += lengths[i];
    } else {
      int32_t units = std::max(SegmentSixteenths(mode, u, m, p, last, k > 1), 1);
      lengths[i] = units * gSixteenthNoteTicks;
      p += units;
    }
  }
  gDoubledNoteWindow = uint8_t(std::clamp(gSixteenthNoteTicks / 4, 0, 255));
  gRhythmSession.abort = 0;
  EventFilterProc copyFilter = gCopyFilterProc;
  // Copies go through the edit filter while splicing, and the caller's copy filter is restored at
  // the end.
  gCopyFilterProc = gEditFilterProc;
  TimeSelection kept = gTimeSelection;
  uint32_t start = kept.start.tick, end = kept.end.tick;
  Handle shown = SwapTrackList(lane);
  uint32_t t = start;
  // The segment lengths and the copies cycle independently, so with k = 3 and n = 2 the copies
  // alternate while the lengths repeat every three segments. Each copy is cut at the selection
  // end.
  for (int32_t i = 0, c = 0; t < end && !gRhythmSession.abort; i = (i + 1) % k, c = (c + 1) % n) {
    uint32_t stop = std::min<uint64_t>(uint64_t(t) + uint32_t(std::max(lengths[i], 1)), end);
    if (CopyRangeBetweenEventLists(copies[c], GetCurrentTrackEventList(), t, stop, 0, false) != noErr) break;
    if (t != start) {
      // Doubled notes are cleared only around the seams, within the window on each side. This
      // changes the time selection, which is why it is saved and restored.
      SetTimeRange(t > gDoubledNoteWindow ? t - gDoubledNoteWindow : 1, t + gDoubledNoteWindow + 1);
      RemoveDoubledNotes();
    }
    t = stop;
  }
  SwapTrackList(shown);
  gTimeSelection = kept;
  gCopyFilterProc = copyFilter;
}

void DisposeRhythmSlots() {
  for (Handle& slot : gRhythmSession.slots) {
    // A slot the track showed until just now may still be read by the engine's render.
    if (slot && slot != gRhythmSession.source && slot != GetCurrentTrackEventList()) DisposeSharedBlock(slot);
    slot = Handle();
  }
}

namespace {

Handle CopyList(Handle list) {
  Handle copy = list;
  // Returns an empty handle when the duplicate cannot be made.
  return HandToHand(&copy) == noErr ? copy : Handle();
}

void SeedStep(int32_t lane, int32_t step) {
  // A replay restores the stored seed, so the lane step rebuilds the same result. Otherwise the
  // current seed is recorded for later replay.
  if (gRhythmSession.replay) SetQDGlobalsRandomSeed(SInt32(gRhythmSession.seeds[lane][step]));
  else gRhythmSession.seeds[lane][step] = uint32_t(GetQDGlobalsRandomSeed());
}

// Up to 200 tries of a style drawn from the mask; false when none succeeded.
bool BuildVariation(int32_t lane, int32_t v) {
  uint32_t mask = RhythmStyleMask();
  gRhythmVariation = v;
  for (int32_t i = 0; i < kStyleTries; ++i) {
    // A draw outside the mask still uses up one of the 200 tries.
    int32_t s = int32_t(RandomBelow(kRhythmStyleCount));
    if (!(mask & (1u << s))) continue;
    // The no-style marker is set before the run. On success the style index goes into the high
    // byte and any low byte the run left is kept, so style 13 gives 0x0D00 plus that byte.
    gRhythmSession.laneResults[lane][v + 1] = kLaneNoStyle;
    if (RunRhythmStyle(s)) {
      gRhythmSession.laneResults[lane][v + 1] = uint16_t((s << 8) | (gRhythmSession.laneResults[lane][v + 1] & 0xFF));
      return true;
    }
  }
  gRhythmSession.laneResults[lane][v + 1] = kLaneNoStyle;
  return false;
}

void RunLane(int32_t lane) {
  gRhythmLane = lane;
  SwapTrackList(gRhythmSession.slots[lane]);
  SeedStep(lane, 0);
  int32_t variations = RhythmVariations();
  // Tag mode needs at least two variations and a draw below the tag chance. If any copy cannot be
  // made, tag mode is dropped and the copies are freed.
  bool tag = int32_t(RandomBelow(100)) < RhythmSettings().TagChance() && variations > 1;
  gRhythmGroupEnd = 0x7FFFFFFF;
  Handle copies[kMaxVariations] = {};
  for (int32_t v = 0; tag && v < variations; ++v)
    if (!(copies[v] = CopyList(gRhythmSession.slots[lane]))) tag = false;
  if (!tag) {
    for (Handle& c : copies)
      if (c) DisposeHandle(c), c = Handle();
    int32_t k = int32_t(RandomBelow(3));
    // Without tag mode, two times in three (and never in a drum view) the notes are tagged and the
    // filters restrict each style to its own variation's notes.
    if (k != 0 && !IsDrumViewMode(gCurrentViewMode)) {
      TagEventsByVariation(k - 1);
      gEditFilterProc = gCopyFilterProc = PassesVariationTag;
    }
  }
  gRhythmSession.laneResults[lane][0] = tag ? 1 : 0;
  for (int32_t v = 0; v < variations; ++v) {
    SeedStep(lane, v + 1);
    if (tag) SwapTrackList(copies[v]);
    bool built = BuildVariation(lane, v);
    // A style may leave a different list current, so the copy's handle is taken back from the
    // track.
    if (tag) copies[v] = GetCurrentTrackEventList();
    // The first variation that fails ends the lane.
    if (!built) break;
  }
  if (tag) {
    SwapTrackList(gRhythmSession.slots[lane]);
    CombineVariations(gRhythmSession.slots[lane], copies, variations);
    for (Handle& c : copies)
      if (c) DisposeHandle(c);
  }
  // The lane keeps whichever list the track shows at the end. The caller restores the copy filter.
  gRhythmSession.slots[lane] = GetCurrentTrackEventList();
  gEditFilterProc = gRunEditFilter;
}

// Every note a kit builder wrote gets a row of the drum map, so that the drum view shows it.
void GiveNoteSetDrumRows() {
  for (int32_t note = 0; note < 128; ++note)
    if (gRhythmSession.noteSet[note >> 3] & (1 << (note & 7))) AssignDrumSlot(uint8_t(note));
}

}  // namespace

int32_t GenerateRhythm() {
  uint8_t keptWindow = gDoubledNoteWindow;
  SelectionTransform keptTransform = gSelectionTransform;  // the styles set its kind, range and scale
  ResetLaneResults();
  gRhythmSession.busy = 1;
  gRunEditFilter = gEditFilterProc;
  EventFilterProc copyFilter = gCopyFilterProc;
  Handle source = gRhythmSession.source;
  // With no source there is nothing to copy. The run ends as aborted and returns 1.
  if (!source) {
    DisposeRhythmSlots();
    gRhythmSession.abort = 1;
    gRhythmSession.busy = 0;
    return 1;
  }
  // The track shows its own list again before an earlier run's lists go (a playing clock is told).
  SwapPlayingTrackList(source, false);
  DisposeRhythmSlots();
  for (Handle& slot : gRhythmSession.slots)
    if (!(slot = CopyList(source))) gRhythmSession.abort = 1;
  if (!gRhythmSession.abort) {
    for (int32_t lane = 0; lane < kRhythmLaneCount; ++lane) {
      RunLane(lane);
      gCopyFilterProc = copyFilter;
    }
  }
  Handle shown = gRhythmSession.slots[kRhythmSourceCopySlot];
  // The track shows the source-copy slot's result, or the source itself when the run aborted.
  SwapPlayingTrackList(!gRhythmSession.abort && shown ? shown : source, false);
  gEditFilterProc = gRunEditFilter;
  gCopyFilterProc = copyFilter;
  gRhythmSession.busy = 0;
  if (IsDrumViewMode(gCurrentViewMode)) GiveNoteSetDrumRows();
  RebuildEventIndexes();
  gDoubledNoteWindow = keptWindow;
  gSelectionTransform = keptTransform;
  // Nonzero when the run aborted.
  return gRhythmSession.abort;
}
