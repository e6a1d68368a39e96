/*
 * Lays a drum groove over the rhythm selection. The kit's snare, bass, hi-hat and ride notes are
 * looked up in the current track's drum map, and an extra-hit table and a cymbal ring are drawn
 * once. The builder then walks the selection bar by bar and beat group by beat group, calling
 * LayGroup for each. LayGroup lays a snare or bass hit with optional rolls, then steps through the
 * group, placing extra hits or the next cymbal with accent velocities. Every note goes through
 * gEventTemplate into the generated-notes buffer, which is merged into the track at the end.
 */
#include "performance/zodaruzi/kit_groove.h"

#include <algorithm>
#include <cstring>

#include "base/arithmetic.h"
#include "base/random_numbers.h"
#include "editors/note_entry/note_pencil.h"
#include "performance/zodaruzi/generated_notes.h"
#include "performance/zodaruzi/kit_notes.h"
#include "performance/zodaruzi/rhythm_builder.h"
#include "performance/zodaruzi/rhythm_events.h"
#include "performance/zodaruzi/rhythm_random.h"
#include "performance/zodaruzi/rhythm_session.h"
#include "performance/zodaruzi/rhythm_settings.h"
#include "platform/memory/memory.h"
#include "song/conductor/conductor_map.h"
#include "song/conductor/timebase.h"
#include "song/events/event_lists.h"
#include "song/events/seq_event.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/model/track_drum_map.h"

namespace {

int32_t Clamp127(int32_t v) { return std::clamp(v, 0, 127); }

// The five instruments and how they are played. snareFixed and bassFixed hold an entry index that
// every hit of that drum uses, or -1 for a fresh draw per hit (see Pick). rideVariant makes the
// cymbal line draw from the ride instead of the hats.
struct Kit {
  KitInstrument snare, bass, closedHat, openHat, ride;
  int32_t snareFixed = -1, bassFixed = -1;
  bool rideVariant = false;
};

// An instrument with at most one entry has nothing to fix. Otherwise 55 draws in 100 (0..54) fix
// one of the first two entries for the whole groove.
int32_t FixedPick(const KitInstrument& k) {
  if (k.count <= 1) return -1;
  return RandomBelow(100) <= 54 ? int32_t(RandomBelow(2)) : -1;
}

// The order matters. The snare is looked up with no skip list, and each later instrument passes
// over the notes gathered in taken. The ride comes last and is never added to taken.
void LookUpKit(Kit* kit) {
  static const uint8_t kSnare[] = {38, 40}, kBass[] = {36, 35}, kClosed[] = {42, 44}, kOpen[] = {46},
                       kRide[] = {51, 53, 51};
  KitTaken taken;
  FindKitNotes(kSnare, 2, "SNARE", "SD", nullptr, nullptr, nullptr, &kit->snare);
  MarkKitNotes(kit->snare.entries, kit->snare.count);
  taken.Add(kit->snare.entries, kit->snare.count);
  kit->snareFixed = FixedPick(kit->snare);
  FindKitNotes(kBass, 2, "BASS DRUM", "BD", nullptr, nullptr, &taken, &kit->bass);
  // A map that names its bass drum only as KICK gets a second lookup.
  if (kit->bass.count == 0) FindKitNotes(kBass, 2, "KICK", nullptr, nullptr, nullptr, &taken, &kit->bass);
  MarkKitNotes(kit->bass.entries, kit->bass.count);
  taken.Add(kit->bass.entries, kit->bass.count);
  kit->bassFixed = FixedPick(kit->bass);
  FindKitNotes(kClosed, 2, "HAT", "H.HAT", "CL", "FOOT", &taken, &kit->closedHat);
  // Two entries are marked whatever the lookup found. With count 0 they are still the defaults 42
  // and 44, and BuildCymbals plays both regardless of count.
  MarkKitNotes(kit->closedHat.entries, 2);
  taken.Add(kit->closedHat.entries, 2);
  FindKitNotes(kOpen, 1, "HAT", "H.HAT", "OP", nullptr, &taken, &kit->openHat);
  MarkKitNotes(kit->openHat.entries, 1);
  taken.Add(kit->openHat.entries, 1);
  // One time in three the ride asks for two entries, otherwise three.
  int32_t rideEntries = RandomBelow(3) == 0 ? 2 : 3;
  FindKitNotes(kRide, rideEntries, "RIDE", "CUP", nullptr, nullptr, &taken, &kit->ride);
  kit->rideVariant = RandomBelow(7) == 0;
  if (kit->rideVariant) MarkCurrentLaneResult(kLaneRideVariant);
  if (kit->ride.count != 0) {
    MarkKitNotes(kit->ride.entries, kit->ride.count);
    // A first ride entry whose name holds BELL trades places with the second.
    if (GetDrumNameOfNote(kit->ride.entries[0]).find("BELL") != std::string::npos) std::swap(kit->ride.entries[0], kit->ride.entries[1]);
    // With fewer than three entries, the third slot repeats the first.
    if (kit->ride.count <= 2) kit->ride.entries[2] = kit->ride.entries[0];
  }
}

// A fixed index from FixedPick wins. Otherwise each call draws among the entries the lookup found.
uint8_t Pick(const KitInstrument& k, int32_t fixed) {
  if (fixed >= 0) return k.entries[fixed];
  return k.entries[RandomBelow(uint32_t(k.count))];
}

// The entry k of the snare entries followed by the bass entries.
uint8_t SnareOrBass(const Kit& kit, int32_t k) {
  // Indices past the snare count run into the bass entries. For example, with a snare count of 2,
  // k 3 gives bass entry 1. The modulo keeps the index inside the three slots.
  return k < kit.snare.count ? kit.snare.entries[k] : kit.bass.entries[std::max(k - kit.snare.count, 0) % kMaxKitEntries];
}

// A ring of n entries read by Next, where 0 is a rest. mode 1 draws dense hits. In mode 2,
// LayGroup halves the velocity when the same drum repeats. rolls is the repeat count for
// WriteDecayingRepeats after a hit, or 0 for none.
struct ExtraTable {
  int32_t n = 0, mode = 0, rolls = 0, position = 0;
  uint8_t entries[32] = {};
  // Callers check n > 0 before calling, because the position wraps modulo n.
  uint8_t Next() {
    uint8_t e = entries[position];
    position = (position + 1) % n;
    return e;
  }
};

// The step count is the number of cells per bar. One draw in ten picks mode 1, where a slot sounds
// when a percent draw is at most T. Otherwise rolls are set half the time, and the table is 2 *
// steps - 8 long.
void BuildExtraTable(const Kit& kit, int32_t density, int32_t bar, int32_t c, ExtraTable* x) {
  MarkCurrentLaneResult(kLaneExtraHits);
  int32_t steps = bar / c;
  int32_t e = int32_t(RandomBelow(10));
  int32_t T = 0;
  if (e == 1) {
    x->mode = 1;
    // For example, density 50 with 16 steps gives T = 50 + 32 - 32 = 50.
    T = density + 2 * steps - 32;
    if (steps <= 2) steps = 4;
    x->n = int32_t(RandomBelow(uint32_t(steps)));
    if (x->n <= 2) x->n = steps / 2;
  } else {
    if (RandomBelow(2) != 0) {
      int32_t r = int32_t(RandomBelow(2));
      if (r != 0) {
        int32_t p = int32_t(RandomBelow(100));
        // p 61..95 adds one, 96..97 adds two and 98..99 adds three. So rolls ends at 1 when r was
        // 0, and at 2..5 otherwise.
        r += (p > 60) + (p > 95) + (p > 97);
      }
      if (RandomBelow(2) != 0) x->mode = 2;
      x->rolls = r + 1;
    }
    x->n = 2 * steps - 8;
  }
  // An n that is negative (steps below 4) or past the 32 slots falls back to 16.
  if (x->n < 0 || x->n > 31) x->n = 16;
  bool any = false;
  int32_t both = kit.snare.count + kit.bass.count;
  for (int32_t i = 0; i < x->n; ++i) {
    int32_t k = -1;
    if (x->mode == 1) {
      // In mode 1, half of the sounding slots take a snare entry and half take any snare or bass
      // entry.
      if (int32_t(RandomBelow(100)) <= T)
        k = RandomBelow(2) == 0 ? int32_t(RandomBelow(uint32_t(kit.snare.count))) : int32_t(RandomBelow(uint32_t(both)));
    } else if (RandomBelow(6) == 0) {
      k = int32_t(RandomBelow(uint32_t(both)));
      if (x->rolls && k >= kit.snare.count && RandomBelow(2) != 0) k = int32_t(RandomBelow(uint32_t(kit.snare.count)));
    }
    x->entries[i] = k < 0 ? 0 : SnareOrBass(kit, k);
    any = any || k >= 0;
  }
  // A table with rolls but no hit gets one snare at a random slot. A table with both rolls and
  // hits marks the rolls lane result instead.
  if (x->rolls && x->n && !any) {
    // The place is drawn before the snare entry (an assignment evaluates its right side first).
    uint32_t at = RandomBelow(uint32_t(x->n));
    x->entries[at] = kit.snare.entries[RandomBelow(uint32_t(kit.snare.count))];
  } else if (x->rolls && any) {
    MarkCurrentLaneResult(kLaneExtraRolls);
  }
}

// A ring of m cymbal notes, where 0 is a rest. Only when m is 128 does LayGroup reset the
// position, chosen by mode 1..5.
struct Cymbals {
  int32_t m = 0, mode = 0, position = 0;
  uint8_t entries[128] = {};
};

void BuildCymbals(const Kit& kit, int32_t density, int32_t c, Cymbals* y) {
  // The draw is below two whole notes' worth of cells. For example, 1920 ticks to a whole note and
  // c 120 draws below 32. A result under 4 or over 128 becomes 128 with a reset mode.
  y->m = int32_t(RandomBelow(uint32_t(2 * gWholeNoteTicks / std::max(c, 1))));
  if (y->m < 4 || y->m > 128) {
    y->m = 128;
    y->mode = int32_t(RandomBelow(5)) + 1;
  }
  for (int32_t i = 0; i < y->m; ++i) {
    uint8_t note = 0;
    // Each slot sounds when a percent draw is at most the density. The ride variant takes ride
    // entries. Otherwise one sounding slot in eight takes the open hat and the rest take one of
    // the two closed-hat entries.
    if (int32_t(RandomBelow(100)) <= density) {
      if (kit.rideVariant && kit.ride.count > 0) note = kit.ride.entries[RandomBelow(uint32_t(kit.ride.count))];
      else if (RandomBelow(8) == 0) note = kit.openHat.entries[0];
      else note = kit.closedHat.entries[RandomBelow(2)];
    }
    y->entries[i] = note;
  }
}

// a and b are the step lengths that alternate inside a group, with b first. accent2 and accent1
// are percentages that scale cymbal velocities on a group's first step and on its later steps.
// stepFlag turns on the extra table, and flip swaps snare and bass by beat parity.
struct KitGroove {
  Kit kit;
  ExtraTable extra;
  Cymbals cymbals;
  AccentTable accents;
  int32_t a, b, jitter, accent1, accent2, accentLow, drumLow, drumHigh;
  bool stepFlag, flip;
};

// Writes the template as the note at time; true when the buffer filled.
bool Hit(uint8_t note, int32_t time, int32_t velocity) {
  if (note == 0 || note > 127) return false;
  SetTemplateTime(time);
  gEventTemplate[kEventData1] = note;
  SetTemplateVelocity(velocity);
  return AppendKitNote();
}

// One beat group; false when the buffer filled.
bool LayGroup(KitGroove* g, int32_t t, int32_t firstBeat, int32_t groupTicks, bool barStart) {
  // The parity of the group's first beat chooses the drum: even gives bass, odd gives snare (p ==
  // 1). With groups of three the parity alternates group by group.
  int32_t p = -1, rawP = firstBeat & 1;
  uint8_t lastDrum = 0;
  int32_t lastVelocity = 0;
  // One group in 250 lays no main hit, which leaves p at -1.
  if (RandomBelow(250) != 0) {
    int32_t time = std::max(t + RandomSigned(g->jitter), 1);
    p = g->flip ? 1 - rawP : rawP;
    uint8_t note = p == 1 ? Pick(g->kit.snare, g->kit.snareFixed) : Pick(g->kit.bass, g->kit.bassFixed);
    lastVelocity = RhythmRandomInRange(g->drumLow, g->drumHigh);
    if (Hit(note, time, lastVelocity)) return false;
    lastDrum = note;
    if (g->extra.rolls && g->extra.n) {
      // The table advances once per main hit. Its entry only gates the roll, and the roll repeats
      // the template, which still holds the main hit.
      if (uint8_t e = g->extra.Next(); e != 0) {
        int32_t span = g->a + g->b;
        if (p == 1 && RandomBelow(2) != 0) span /= 2;
        // A roll of two shrinks to a single repeat when the beats per bar are not a multiple of
        // three.
        int32_t count = g->extra.rolls == 2 && gConductorState.beatsPerBar % 3 != 0 ? 1 : g->extra.rolls;
        if (!WriteDecayingRepeats(span, time, count)) return false;
      }
    }
  }
  // Mode 1 resets the cymbal ring at bass-parity groups, mode 2 at every group, and modes 3..5
  // only at bar starts. q falls back to the raw parity when no main hit was laid.
  if (g->cymbals.m == 128) {
    int32_t q = p >= 0 ? p : rawP;
    if ((g->cymbals.mode == 1 && q == 0) || g->cymbals.mode == 2 || (g->cymbals.mode > 2 && barStart))
      g->cymbals.position = 0;
  }
  bool useA = false;
  // The steps fall at 0, b, b+a, 2b+a and so on. For example, a 80, b 40 over 480 ticks gives
  // eight steps.
  for (int32_t o = 0; o < groupTicks;) {
    bool replaced = false;
    // Extra hits never take a group's first step, and the table advances on every later step while
    // stepFlag is set.
    if (g->stepFlag && o > 0 && g->extra.n > 0) {
      uint8_t e = g->extra.Next();
      if (e != 0) {
        int32_t v;
        // In mode 1 the velocities sit 10 below the accent and drum bounds, and the hit always
        // replaces the cymbal. Otherwise it replaces the cymbal one time in two, or one in three
        // when a cymbal mode is set.
        if (g->extra.mode == 1) {
          v = RhythmRandomInRange(Clamp127(g->accentLow - 10), Clamp127(g->drumHigh - 10));
          replaced = true;
        } else {
          v = g->extra.mode == 2 && e == lastDrum ? lastVelocity / 2 : RhythmRandomInRange(g->accentLow, g->drumHigh);
          replaced = RandomBelow(g->cymbals.mode ? 3 : 2) == 0;
        }
        // A zero velocity lays nothing, and the cymbal step still sounds.
        if (v == 0) {
          replaced = false;
        } else {
          int32_t time = std::max(t + o + RandomSigned(g->jitter), 1);
          if (Hit(e, time, v)) return false;
          lastDrum = e;
          lastVelocity = v;
          if (g->extra.rolls && !WriteDecayingRepeats((g->a + g->b) / 2, time, g->extra.rolls)) return false;
        }
      }
    }
    // The cymbal ring advances only on steps that no extra hit replaced.
    if (!replaced) {
      uint8_t note = g->cymbals.entries[g->cymbals.position];
      g->cymbals.position = (g->cymbals.position + 1) % g->cymbals.m;
      if (note != 0) {
        int32_t v = g->accents.Next();
        // For example, an accent of 100 with pct 80 gives velocity 80.
        int32_t pct = o == 0 ? g->accent2 : g->accent1;
        if (pct != 100) v = MulDivRound(v, pct, 100);
        if (Hit(note, std::max(t + o + RandomSigned(g->jitter), 1), v)) return false;
      }
    }
    o += o == 0 ? g->b : (useA ? g->a : g->b);
    useA = !useA;
    if (g->a <= 0 || g->b <= 0) break;
  }
  return true;
}

}  // namespace

// Returns false only when a step length or c rules the builder out, or when no buffer could be
// begun. Otherwise it returns true even when the merge fails, which then sets the session's abort
// flag.
bool BuildKitGroove(int32_t a, int32_t b, int32_t c, int32_t densityLow, int32_t densityHigh, int32_t jitter) {
  if (c == 0 || a <= 0 || b <= 0 || BeginGeneratedNotes()) return false;
  KitGroove g{};
  g.a = a, g.b = b, g.jitter = jitter;
  g.stepFlag = RandomBelow(3) == 0;
  int32_t v = gNoteEntryVelocity;
  g.flip = RandomBelow(100) == 0;
  LookUpKit(&g.kit);
  int32_t density = RhythmRandomInRange(densityLow, densityHigh);
  int32_t vs = std::min<int32_t>(RhythmSettings().VelocitySpread(), 2);
  // The spread is capped at 2, so w is 25, 55 or 85. Each accent percentage then lands in 95 - w
  // .. 94, for example 10..94 at spread 2. Otherwise it is 100, meaning unscaled.
  int32_t w = 85 - (2 - vs) * 30;
  g.accent1 = RandomBelow(3) != 0 ? int32_t(RandomBelow(uint32_t(w))) - w + 95 : 100;
  g.accent2 = RandomBelow(2) != 0 ? int32_t(RandomBelow(uint32_t(w))) - w + 95 : 100;
  constexpr int32_t kT1[3] = {10, 30, 45}, kT2[3] = {15, 35, 50};
  // For example, velocity 100 at spread 1 gives accents 70..127 (130 clamped) and drum hits
  // 83..117.
  g.accentLow = Clamp127(v - kT1[vs]);
  FillAccentTable(&g.accents, g.accentLow, Clamp127(v + kT1[vs]));
  g.drumLow = Clamp127(v - kT2[vs] / 2);
  g.drumHigh = Clamp127(v + kT2[vs] / 2);
  uint32_t start = RhythmSelectionStart(), end = RhythmSelectionEnd();
  // The meter is read once, just inside the selection start, and holds for every bar laid.
  GetConductorStateAt(int32_t(start) + 1);
  int32_t beats = std::max(gConductorState.beatsPerBar, 1), beat = std::max(gConductorState.ticksPerBeat, 1);
  int32_t bar = std::max(gConductorState.ticksPerBar, 1);
  std::memset(gEventTemplate, 0, kLongEventSize);
  gEventTemplate[kEventStatus] = kKindNote;
  gEventTemplate[kEventKindMarker] = kLongMarker;
  SetTemplateTime(int32_t(start));
  // For example, 480 ticks per quarter, b 120 and c 120 give a duration of 119.
  SetTemplateDuration(std::min(gTicksPerQuarter - b, c) - 1);
  if (g.stepFlag) BuildExtraTable(g.kit, density, bar, c, &g.extra);
  BuildCymbals(g.kit, density, c, &g.cymbals);
  // Bars whose beat count divides by three are laid in groups of three beats; all other bars lay
  // one beat per group.
  int32_t group = beats % 3 == 0 ? 3 : 1;
  bool full = false;
  for (uint32_t t = start; t < end && !full;) {
    // The accent table restarts each bar, so accents repeat bar by bar.
    g.accents.position = 0;
    for (int32_t first = 0; first < beats && !full; first += group) {
      int32_t groupStart = int32_t(t) + first * beat;
      if (uint32_t(groupStart) >= end) break;
      full = !LayGroup(&g, groupStart, first, group * beat, first == 0);
    }
    t += uint32_t(beats * beat);
  }
  // The merge runs with the track's drum data detached, and the same handle is put back afterward.
  Handle map = TrackEntryView(gCurrentTrack).DrumData();
  TrackEntryView(gCurrentTrack).SetDrumData(Handle());
  OSErr err = MergeGeneratedNotes();
  TrackEntryView(gCurrentTrack).SetDrumData(map);
  if (err != noErr) gRhythmSession.abort = 1;
  return true;
}
