/*
 * Builds the rhythms of the pattern engine's styles 13 to 18 and the accent tables they share.
 * BuildRhythm sends a drum-kit part to BuildKitRhythm and every other part to BuildNoteRhythm.
 * BuildNoteRhythm draws a cell grid, a velocity scheme and a density, repeats and thins the
 * selected notes, and walks one, two or four bars to lay hits. MergeRhythm then turns the hits, or
 * another track's drum notes, into a looping groove that pulls the selection and drops doubled
 * notes. Every choice comes from RandomBelow in a fixed order, so the same seed gives the same
 * rhythm.
 */
#include "performance/zodaruzi/rhythm_builder.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/arithmetic.h"
#include "base/modifier_keys.h"
#include "base/random_numbers.h"
#include "editing/transforms/groove_templates.h"
#include "editing/transforms/quantize_settings.h"
#include "performance/zodaruzi/chord_thinning.h"
#include "performance/zodaruzi/doubled_notes.h"
#include "performance/zodaruzi/kit_groove.h"
#include "performance/zodaruzi/kit_notes.h"
#include "performance/zodaruzi/rhythm_events.h"
#include "performance/zodaruzi/rhythm_random.h"
#include "performance/zodaruzi/rhythm_session.h"
#include "performance/zodaruzi/rhythm_settings.h"
#include "performance/zodaruzi/rhythm_styles.h"
#include "sequencer/midi/arpeggiator/arp_slots.h"
#include "song/conductor/conductor_map.h"
#include "song/conductor/timebase.h"
#include "song/events/seq_event.h"
#include "song/model/song_context.h"
#include "song/model/editor_hooks.h"
#include "song/model/song_layout.h"
#include "song/model/songs.h"
#include "song/model/track_drum_map.h"
#include "song/model/utility_track_access.h"
#include "platform/memory/memory.h"
#include <cstring>

// Stays general until the window's part pop-up sets it.
int32_t gRhythmPartKind = kPartGeneral;

int32_t GetRhythmPartKind() { return gRhythmPartKind; }
bool IsBassPart() { return GetRhythmPartKind() == kPartBass; }

// The first entry starts at a random value in lo..hi. Each later step moves by less than a quarter
// of the range, in one direction, and turns back at either bound. For lo 20 and hi 100, each step
// is below 20. If x is ever 0, which can only happen when lo is 0, the next entry draws a new
// start.
void FillVelocityWalk(uint8_t* table, int32_t n, int32_t lo, int32_t hi) {
  bool down = RandomBelow(2) != 0;
  int32_t x = 0;
  for (int32_t i = 0; i < n; ++i) {
    if (x == 0) x = RhythmRandomInRange(lo, hi);
    int32_t s = int32_t(RandomBelow(uint32_t((hi - lo) / 4)));
    x += down ? -s : s;
    if (x < lo) x = lo, down = !down;
    if (x > hi) x = hi, down = !down;
    table[i] = uint8_t(x);
  }
}

namespace {

// A bubble sort whose pass now and then starts again from the first entry after a swap; the
// passes go on until one swaps nothing, so that the table ends in order.
void SortAccentEntries(AccentTable* table, bool descending) {
  for (bool swapped = true; swapped;) {
    swapped = false;
    for (int32_t i = 0; i + 1 < table->count;) {
      uint8_t& x = table->entries[i];
      uint8_t& y = table->entries[i + 1];
      if (descending ? x < y : x > y) {
        std::swap(x, y);
        swapped = true;
        // One swap in 50 sends the pass back to the first entry. This changes only the order of
        // the swaps, because the outer loop still needs a full pass with no swap before it ends.
        if (RandomBelow(50) == 0) {
          i = 0;
          continue;
        }
      }
      ++i;
    }
  }
}

}  // namespace

void FillAccentTable(AccentTable* table, int32_t lo, int32_t hi) {
  // The count is drawn in 2..15. One time in three it is replaced by 2, 4, 8 or 16, which still
  // fits in kMaxAccents.
  table->count = int32_t(RandomBelow(14)) + 2;
  if (RandomBelow(3) == 0) table->count = 2 << RandomBelow(4);
  if (RandomBelow(5) == 0) {
    // One table in five gets unrelated random velocities; the others get the shaped walk.
    for (int32_t i = 0; i < table->count; ++i) table->entries[i] = uint8_t(RhythmRandomInRange(lo, hi));
  } else {
    FillVelocityWalk(table->entries, table->count, lo, hi);
  }
  // One table in four is then sorted, rising or falling by another draw.
  if (RandomBelow(4) == 0) SortAccentEntries(table, RandomBelow(2) == 0);
  table->position = 0;
}

void BuildRhythmGrid(int32_t a, int32_t b, int32_t lengthPercent, RhythmGrid* grid) {
  // The grid has 2..16 cells, and half the time more than two are halved, so 15 becomes 7 and 3
  // becomes 1. With unequal steps an odd count drops by one, but never below 2, so the a and b
  // cells pair up.
  int32_t count = int32_t(RandomBelow(15)) + 2;
  if (count > 2 && RandomBelow(2) != 0) count /= 2;
  if (a != b && (count & 1)) count = std::max(count - 1, 2);
  int32_t spread = RhythmSettings().LengthSpread();
  int32_t quantum = RhythmQuantum();
  for (int32_t i = 0; i < count; ++i) {
    // The cells alternate b, a, b, and so on, matching the walk, whose first step is b.
    int32_t plain = (i & 1) ? a : b;
    // For example, plain 120 at 75 percent gives 90.
    int32_t length = lengthPercent ? MulDivRound(plain, lengthPercent, 100) : plain;
    if (spread == 1 || spread == 2) {
      // Spread 1 varies the cell by up to half its length and spread 2 by up to its full length.
      // The variation applies only when it is larger than the quantum. Three times in four, a cell
      // that grew is set back to its plain length. A cell at or below 0 becomes one quantum, and
      // five times in six a cell shorter than the quantum is raised to it.
      int32_t v = length * (spread == 1 ? 50 : 100) / 100;
      if (v > quantum) length += RandomSigned(v);
      if (length > plain && RandomBelow(4) != 0) length = plain;
      if (length <= 0) length = quantum;
      else if (length < quantum && RandomBelow(6) != 0) length = quantum;
    }
    grid->cells[i] = length;
  }
  grid->count = count;
  grid->position = 0;
}

int32_t RhythmJitterRange() {
  // The result is 7000 × wq / 600,000,000, truncated. For example, wq = 1,000,000 gives a period
  // of 600 and a range of 11 ticks. A zero product gives 0.
  double wq = double(gConductorState.tempo & 0xFFFF) * gTicksPerQuarter;
  if (wq <= 0) return 0;
  double period = 600000000.0 / wq;
  return period >= 1 ? int32_t(7000.0 / period) : 0;
}

namespace {

// The pairs follow the swing of the pattern the editors use (the arpeggiator window's
// current one); a swing outside 1..99 plays straight.
int32_t RhythmPairPercent() {
  int32_t swing = SelectedArpPattern()[kArpSwing];
  return swing > 0 && swing < 100 ? swing : 50;
}

}  // namespace

bool BuildRhythmForLength(int32_t length) {
  // The walk steps b = d first, then a = 2 × length − d. For example, length 120 at swing 60 gives
  // d = 144 and a = 96. Straight time (50) makes both steps equal the length.
  int32_t d = length * 2 * RhythmPairPercent() / 100;
  return BuildRhythm(length * 2 - d, d, d, 0);
}

namespace {

// The drum kit: the groove builder on a map with nothing chosen, else the per-note builder
// or a rhythm for each chosen row in turn; the map's flags are put back afterwards.
bool BuildKitRhythm(int32_t a, int32_t b, int32_t c, int32_t fixed, int32_t j) {
  RhythmSettingsView s = RhythmSettings();
  Handle drums = TrackEntryView(gCurrentTrack).DrumData();
  // A track without drum data or a drum map goes straight to the groove builder, with a jitter
  // drawn below j + 1.
  if (!drums || !GetTrackDrumMap(gCurrentTrack)) return BuildKitGroove(a, b, c, s.DensityMin(), s.DensityMax(), int32_t(RandomBelow(uint32_t(j + 1))));
  uint8_t* map = reinterpret_cast<uint8_t*>(HandleData(drums));
  uint8_t flags[128];
  // The 128 note flags and the mode byte are saved here so that the marking below can be undone.
  std::memcpy(flags, map + kDrumMapNoteFlags, sizeof flags);
  uint8_t mode = map[kDrumMapFlags];
  map[kDrumMapFlags] = uint8_t(mode | kDrumMapSelectsMarkedRows);
  int32_t rows = std::min<int32_t>(map[kDrumMapRowCount], 127), marked = 0, conflicting = 0;
  for (int32_t row = 1; row <= rows; ++row) {
    // A positive value means the row is chosen and a negative value means it conflicts. Counting
    // runs with the select-marked-rows bit set.
    int32_t v = IsKitSlotChosen(map, row, mode, flags);
    marked += v > 0;
    conflicting += v < 0;
  }
  bool built = false;
  if (conflicting == 0 && marked == 0) {
    built = BuildKitGroove(a, b, c, s.DensityMin(), s.DensityMax(), int32_t(RandomBelow(uint32_t(j + 1))));
  } else if (!fixed && (marked == 0 || RandomBelow(3) != 0)) {
    built = BuildKitPerNote(a, b, c, mode, flags, s.DensityMin(), s.DensityMax(), int32_t(RandomBelow(uint32_t(j + 1))));
  } else {
    for (int32_t row = 1; row <= rows; ++row) {
      // The pointer is fetched again around each build because a handle's block can move.
      map = reinterpret_cast<uint8_t*>(HandleData(drums));
      if (IsKitSlotChosen(map, row, mode, flags) <= 0) continue;
      uint8_t note = map[kDrumMapNoteOfRow + row];
      // The row's note is marked only while its own rhythm is built. The lower density is shared
      // out among the marked rows: a minimum of 60 over three rows gives 20 each.
      map[kDrumMapNoteFlags + note] |= kDrumNoteRowMarked;
      built |= BuildNoteRhythm(a, b, c, fixed, s.DensityMin() / std::max(marked, 1), s.DensityMax(), j);
      map = reinterpret_cast<uint8_t*>(HandleData(drums));
      map[kDrumMapNoteFlags + note] &= uint8_t(~kDrumNoteRowMarked);
    }
  }
  map = reinterpret_cast<uint8_t*>(HandleData(drums));
  std::memcpy(map + kDrumMapNoteFlags, flags, sizeof flags);
  map[kDrumMapFlags] = mode;
  return built;
}

}  // namespace

bool BuildRhythm(int32_t a, int32_t b, int32_t c, int32_t fixed) {
  // The tempo at the selection start sets the jitter range.
  GetConductorStateAt(int32_t(RhythmSelectionStart()));
  int32_t j = RhythmJitterRange();
  RhythmSettingsView s = RhythmSettings();
  if (GetRhythmPartKind() == kPartDrumKit) return BuildKitRhythm(a, b, c, fixed, j);
  return BuildNoteRhythm(a, b, c, fixed, s.DensityMin(), s.DensityMax(), j);
}

void DrawRhythmMergeRecord(int32_t a, int32_t b, int32_t c, bool fixed, bool drumSource, bool accents,
                           QuantizeSettings* q) {
  int32_t v = 26;
  // v starts at 26 and is divided by the cell length in whole quarters, so a two-quarter cell
  // gives 13. Unequal steps then halve it.
  if (c > gTicksPerQuarter && gTicksPerQuarter > 0 && c / gTicksPerQuarter > 0) v = 26 / (c / gTicksPerQuarter);
  if (a != b) v /= 2;
  // This draw lies in 101 − v..100, so 75..100 when v is 26. It becomes the velocity strength.
  int32_t spread = int32_t(RandomBelow(uint32_t(v))) - v + 101;
  // One draw, of the fixed pattern's range, else the drum track's, else the plain one.
  int32_t strength = fixed        ? int32_t(RandomBelow(110)) + 10
                     : drumSource ? int32_t(RandomBelow(15)) + 85
                                  : int32_t(RandomBelow(120));
  // An accent table with no drum track forces the timing strength to 100. The draw still happens,
  // so the draw count stays the same.
  if (!drumSource && accents) strength = 100;
  int32_t ls = RhythmSettings().LengthSpread();
  // The duration strength lies in 100 − 30 × ls..99. Length spread 1 gives 70..99.
  int32_t third = int32_t(RandomBelow(uint32_t(ls * 30))) - ls * 30 + 100;
  // The draws above are made before a fixed pattern zeroes them, so a seed still steps through the
  // same sequence.
  if (fixed) spread = third = 0;
  InitQuantizeSettings(q);
  SetQuantizeI16(q, kQuantizeTimingStrength, strength);
  SetQuantizeI16(q, kQuantizeVelocityStrength, spread);
  SetQuantizeI16(q, kQuantizeDurationStrength, third);
  SetQuantizeByte(q, kQuantizeFlags, kQuantizeStarts | kQuantizeLoopByBars);
  SetQuantizeByte(q, kQuantizeApply, 1);
}

namespace {

// The range used for scheme 0, and whenever no note is selected.
struct VelocityRange {
  int32_t lo = 20, hi = 127;
};

VelocityRange SelectedVelocityRange(int32_t below, int32_t above) {
  // The range starts inverted so that the first selected note sets both ends. If it stays
  // inverted, nothing was selected.
  VelocityRange range{127, 0};
  ForEachSelectedNote(
      [](uint8_t* e, void* c) {
        auto* r = static_cast<VelocityRange*>(c);
        r->lo = std::min<int32_t>(r->lo, e[kEventData2]);
        r->hi = std::max<int32_t>(r->hi, e[kEventData2]);
        return true;
      },
      &range);
  if (range.lo > range.hi) return VelocityRange{};
  // Only a range narrower than 20 is widened, and it is clamped to 0..127. Notes at 80..90 with 25
  // below and 25 above give 55..115.
  if (range.hi - range.lo < 20) {
    range.lo = std::max(range.lo - below, 0);
    range.hi = std::min(range.hi + above, 127);
  }
  return range;
}

// L is the walk's length in ticks and bar is the ticks per bar. Capacity caps the number of hits,
// and scheme (0..5) picks how velocities are chosen.
struct RhythmWalk {
  int32_t a, b, fixed, density, densityHigh, jitter, scheme, L, bar;
  bool doubling;
  VelocityRange velocity;
  AccentTable accents;
  RhythmGrid grid;
  std::vector<GrooveNote> hits;
  size_t capacity;
};

bool ThinningRuns(int32_t kind) {
  // Bass always thins. Guitar thins nine times in ten and other parts four in five. Guitar skips
  // the second draw in the first branch.
  if (kind == kPartBass) return true;
  if (RandomBelow(2) != 0) return kind == kPartGuitar || RandomBelow(5) != 0;
  return RandomBelow(5) != 0;
}

// One pass of the walk; true when it wrote a hit.
bool WalkRhythmPass(RhythmWalk* w) {
  size_t before = w->hits.size();
  float sounding = 0;
  // Ticks in the walk start at 1, so a bar's first tick satisfies t % bar == 1.
  int32_t t = 1;
  int32_t d = int32_t(RandomBelow(100));
  bool step = false;  // false: b, true: a
  while (t < w->L) {
    int32_t threshold = w->density;
    // P is how far through the walk the step is, and S is the share of the walk already sounding.
    // The threshold rises or falls so that the sounding share ends near the density. With L =
    // 1920, density 50 and P = 50: 480 ticks sounding gives a threshold of 50, and 960 ticks gives
    // 0.
    int32_t P = (t - 1) * 100 / std::max(w->L - 1, 1);
    if (P > 0 && P < 100) {
      float S = sounding * 100.0f / float(w->L - 1);
      threshold = int32_t((float(w->density) - S) * 100.0f / float(100 - P));
    }
    // In a four-bar walk, reaching bar three copies bar one's hits two bars later, up to capacity,
    // and skips that bar. The fourth bar then uses the upper density.
    if (w->L == 4 * w->bar && t >= 2 * w->bar && t < 3 * w->bar) {
      size_t n = w->hits.size();
      for (size_t i = 0; i < n && w->hits.size() < w->capacity; ++i)
        if (w->hits[i].tick < w->bar + 1) w->hits.push_back({w->hits[i].tick + 2 * w->bar, w->hits[i].velocity, w->hits[i].duration});
      t += w->bar;
    }
    if (w->L == 4 * w->bar && t >= 3 * w->bar) threshold = w->densityHigh;
    int32_t next = int32_t(RandomBelow(100));
    // Schemes 1..3 restart the accents on each bar. Scheme 4 runs the table on across bars, and
    // scheme 5 has no table, so its velocities are random within the selected range.
    if (w->scheme >= 1 && w->scheme <= 3 && w->bar > 0 && t % w->bar == 1) w->accents.position = 0;
    int32_t length = step ? w->a : w->b;
    // A step sounds on the draw made one step earlier. If the draw for the following step exceeds
    // the threshold, that step will rest, and doubling can lengthen this hit's cell into the rest.
    if (w->fixed || d <= threshold) {
      sounding += float(length);
      int32_t velocity = w->accents.count ? w->accents.Next() : RhythmRandomInRange(w->velocity.lo, w->velocity.hi);
      int32_t time = std::max(t + RandomSigned(w->jitter), 1);
      int32_t cell = w->grid.cells[w->grid.position];
      if (w->doubling && next > threshold) cell *= 2;
      if (w->hits.size() >= w->capacity) break;
      w->hits.push_back({time, uint8_t(velocity), uint16_t(std::clamp(cell, 1, 65535))});
    }
    // The grid advances on every step, whether it sounds or rests.
    w->grid.position = (w->grid.position + 1) % std::max(w->grid.count, 1);
    // A step of at least one tick keeps the walk moving.
    t += std::max(length, 1);
    step = !step;
    d = next;
  }
  return w->hits.size() > before;
}

// Another track of the song shown in a drum view, with events and a drum map: its number,
// or -1 when there is none.
int32_t FindDrumTrackForAccents() {
  uint8_t* const own = gCurrentTrack;
  int32_t found = -1;
  for (int32_t i = 0, count = GetSongTrackCount(); i < count && found < 0; ++i) {
    uint8_t* entry = GetTrackEntryAt(i);
    if (!entry || entry == own || !GetTrackDrumMap(entry)) continue;
    Handle list = TrackEntryView(entry).EventList();
    // Tracks whose list is empty, or whose first event's time is 0, are skipped.
    if (!list || GetHandleSize(list) < kShortEventSize || SeqEventTime(reinterpret_cast<uint8_t*>(HandleData(list))) == 0)
      continue;
    // The candidate is made current for a moment because the drum-view test reads gCurrentTrack.
    // The loop stops at the first match, and the caller's track is put back afterwards.
    gCurrentTrack = entry;
    if (IsCurrentTrackInDrumView()) found = entry[kTrackNumber];
  }
  gCurrentTrack = own;
  return found;
}

// With a drum track as the groove source: the hits give the notes their velocities and lengths
// where they stand, then the drum track's notes pull the starts (notes no drum note takes are
// removed). False when the drum track has no notes to groove by (nothing changed then).
bool MergeWithDrumTrack(const QuantizeSettings& record, const Groove& hits, int32_t drumTrack, int32_t rejectDistance) {
  Groove drums;
  if (!LoadTrackGroove(drumTrack, &drums) || drums.notes.empty()) return false;
  QuantizeSettings shape = record;
  // This first pass sets velocities and lengths but moves no start, with a reject distance of 0.
  SetQuantizeI16(&shape, kQuantizeTimingStrength, 0);
  SetQuantizeI16(&shape, kQuantizeVelocityStrength, 100);
  SetQuantizeI16(&shape, kQuantizeDurationStrength, 100);
  ApplyPreparedGroove(&shape, hits, 0);
  QuantizeSettings pull = record;
  // The pull uses a duration strength 30 below the record's, so 85 becomes 55.
  SetQuantizeI16(&pull, kQuantizeDurationStrength, GetQuantizeI16(&record, kQuantizeDurationStrength) - 30);
  ApplyPreparedGroove(&pull, drums, rejectDistance);
  return true;
}

// The merge record's draws and the groove pass over the selection (by the hits, or by the drum
// track drumTrack when it is not -1); false when it failed.
bool MergeRhythm(RhythmWalk* w, int32_t c, int32_t drumTrack) {
  const bool drumSource = drumTrack >= 0;
  QuantizeSettings q;
  DrawRhythmMergeRecord(w->a, w->b, c, w->fixed != 0, drumSource, w->accents.count != 0, &q);
  Groove groove;
  groove.notes = w->hits;
  // The four-bar copies are appended out of order, so the groove is sorted by tick.
  std::sort(groove.notes.begin(), groove.notes.end(), [](const GrooveNote& x, const GrooveNote& y) { return x.tick < y.tick; });
  groove.length = w->L + 1;
  groove.loop = true;
  int32_t step = std::min(w->a, w->b);
  // The reject distance is the shorter step but at least 2. When the drum track has no notes, the
  // hits themselves are used.
  if (!drumSource || !MergeWithDrumTrack(q, groove, drumTrack, std::max(step, 2))) ApplyPreparedGroove(&q, groove, std::max(step, 2));
  CollectSelectedNotes();  // the notes no hit took
  // Notes within half the shorter step of another count as doubled. A step of 60 gives a window of
  // 30.
  gDoubledNoteWindow = uint8_t(std::clamp(step / 2, 0, 255));
  RemoveDoubledNotes();
  return true;
}

}  // namespace

bool BuildNoteRhythm(int32_t a, int32_t b, int32_t c, int32_t fixed, int32_t densityLow, int32_t densityHigh,
                     int32_t jitter) {
  // A step of zero or less would stall the walk.
  if (a <= 0 || b <= 0) return false;
  RhythmWalk w{};
  w.a = a, w.b = b, w.fixed = fixed, w.jitter = jitter, w.densityHigh = densityHigh;
  int32_t kind = GetRhythmPartKind();
  int32_t lengthPercent = RhythmSettings().LengthPercent();
  // When no length percentage is set, guitar always draws one in 60..94 and other parts do so one
  // time in three. For guitar the second draw is skipped.
  if (lengthPercent == 0 && (kind == kPartGuitar || RandomBelow(3) == 0)) lengthPercent = int32_t(RandomBelow(35)) + 60;
  BuildRhythmGrid(a, b, lengthPercent, &w.grid);
  w.scheme = int32_t(RandomBelow(6));
  // Scheme 5 widens the selected velocity range by 20 below and 15 above. Schemes 1..4 widen it by
  // 25 on each side and fill an accent table from it.
  if (w.scheme == 5) w.velocity = SelectedVelocityRange(20, 15);
  if (w.scheme >= 1 && w.scheme <= 4) {
    w.velocity = SelectedVelocityRange(25, 25);
    FillAccentTable(&w.accents, w.velocity.lo, w.velocity.hi);
  }
  // A fixed pattern keeps density 100 and skips doubling, repeating and thinning.
  w.density = 100;
  if (!fixed) {
    w.density = std::max(RhythmRandomInRange(densityLow, densityHigh), 1);
    w.doubling = RhythmSettings().LengthSpread() != 0 && RandomBelow(5) == 0;
    RepeatNotes(b, a, 0);
  }
  // Now and then (always with Option held) another track's drums are the groove source.
  int32_t drumTrack = -1;
  // The draw is made every time, even when Option decides the outcome.
  if (RandomBelow(100) < 13 || IsOptionModifierDown()) drumTrack = FindDrumTrackForAccents();
  if (!fixed && ThinningRuns(kind)) {
    ThinChords(c, kind == kPartGuitar, kind == kPartBass);
    CollectSelectedNotes();
  }
  GetConductorStateAt(int32_t(RhythmSelectionStart()) + 1);
  constexpr int32_t kBars[5] = {1, 1, 2, 2, 4};
  w.bar = std::max(gConductorState.ticksPerBar, 1);
  // The walk is one bar two times in five, two bars two in five, and four bars one in five.
  w.L = w.bar * kBars[RandomBelow(5)];
  // The capacity is the largest number of shortest steps the walk can hold, plus one. A 1920-tick
  // bar of 120-tick steps gives 17.
  w.capacity = size_t(std::lround(double(w.L) / std::min(a, b))) + 1;
  w.hits.reserve(w.capacity);
  // At most 64 passes are made. Only a pass that wrote nothing is repeated, each time with new
  // draws.
  for (int32_t pass = 0; pass < 64 && !WalkRhythmPass(&w); ++pass) {
  }
  if (w.hits.empty()) return false;
  if (!MergeRhythm(&w, c, drumTrack)) gRhythmSession.abort = 1;
  if (kind == kPartGuitar) {
    // Guitar parts are strummed afterwards, in mode 3 or 4, with a spread of 2 ticks up to half a
    // sixteenth, capped at 20.
    int32_t spread = std::min(int32_t(RandomBelow(uint32_t(gSixteenthNoteTicks / 2))) + 2, 20);
    int32_t mode = int32_t(RandomBelow(2)) + 3;
    StrumChords(mode, spread, false);
  }
  return true;
}
