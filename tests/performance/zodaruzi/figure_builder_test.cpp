// The figure builder's chord collection and laying on small phrases worked through by hand:
// which notes make each chord, where each chord's figure starts and ends, the steps' times,
// lengths, pitches and velocities, the notes that stay, at 384 and at 97 ticks a quarter
// (where two eighths fall short of a quarter), in 4/4 and 6/8, with an eighth and a dotted
// eighth as the figure's note value.
#include <algorithm>
#include <string>
#include <vector>

#include "base/random_numbers.h"
#include "performance/zodaruzi/figure_builder.h"
#include "performance/zodaruzi/rhythm_events.h"
#include "performance/zodaruzi/rhythm_session.h"
#include "song/conductor/conductor_map.h"
#include "song/conductor/timebase.h"
#include "tests/performance/zodaruzi/zodaruzi_fixture.h"

namespace zodaruzi_test {
namespace {

// One chord as the collection should find it: its start, the end its figure runs to, and its
// notes in the order they were collected (a note carried from the chord before comes first).
struct Chord {
  uint32_t start, end;
  std::vector<std::pair<uint8_t, uint8_t>> notes;  // pitch, velocity
};

struct Phrase {
  const char* name;
  std::vector<Note> notes;
  std::vector<Chord> chords;
  std::vector<Note> kept;  // source notes no chord took
  uint32_t groupEnd = 0x7FFFFFFF;
  bool halvedFirst = false;  // the first chord is shorter than the note value
};

// With no length and no velocity spread (so no figure type, no velocity table and no rests)
// and one note value, the style 0 figure of a chord of c notes, worked from the laying steps:
// a step every step length from the chord start while before its end; each sounds its sounding
// length, cut at the end; its pitch is the chord's k-th pitch in the direction's order (the
// pitch order of a chord of two is 0, 1; a chord of three lays at most three steps here, so
// only the order's first three entries, 0, 1, 2, matter); its velocity is the velocity of the
// k-th note collected. The step and length cursors go on from chord to chord.
class FigureLaying : public ZodaruziFixture {
 protected:
  struct Pattern {
    int32_t length[2], sounding[2], count;
  };
  // A note value in a meter: L, and L / 3 after it while a dotted L is not the meter's beat
  // (the second step sounds a third of its length).
  static Pattern PatternFor(int32_t L, bool twoSteps) {
    if (!twoSteps) return {{L, L / 3}, {L, L / 3}, 1};
    return {{L, L / 3}, {L, std::max(L / 3 / 3, 1)}, 2};
  }
  static void Lay(const Chord& chord, bool lowestFirst, const Pattern& p, int32_t* cursor, std::vector<Note>* out) {
    std::vector<uint8_t> sorted;
    for (const auto& n : chord.notes) sorted.push_back(n.first);
    std::sort(sorted.begin(), sorted.end());
    if (!lowestFirst) std::reverse(sorted.begin(), sorted.end());
    const size_t c = sorted.size();
    for (uint32_t t = chord.start, k = 0; t < chord.end; ++k) {
      int32_t d = p.sounding[*cursor];
      if (t + d >= chord.end) d = int32_t(chord.end - t);
      out->push_back({t, sorted[k % c], chord.notes[k % c].second, uint16_t(d)});
      t += uint32_t(p.length[*cursor]);
      *cursor = (*cursor + 1) % p.count;
    }
  }
  // Seeds whose first draw (the figure's kind) is 0 (lowest pitch first) or 1 (highest first)
  // and whose third (the repeat-chord flag) is not 0.
  static std::vector<std::pair<int32_t, bool>> Seeds() {
    std::vector<std::pair<int32_t, bool>> seeds;
    int found[2] = {0, 0};
    for (int32_t seed = 1; seed < 400 && (found[0] < 2 || found[1] < 2); ++seed) {
      ClassicDraws d{seed};
      uint32_t kind = d.Below(4);
      d.Below(2);
      if (kind > 1 || d.Below(6) == 0 || found[kind] >= 2) continue;
      ++found[kind];
      seeds.push_back({seed, kind == 0});
    }
    return seeds;
  }
  void UseSettings(int32_t noteValueIndex) {
    RhythmSettingsView s = RhythmSettings();
    s.SetLengthSpread(0);
    s.SetVelocitySpread(0);
    s.SetLengthPercent(50);
    s.SetNoteValueMask(1u << noteValueIndex);
  }
};

// The phrases, with q a quarter, L the note value, w the chord window (t - t / 16 with t half a
// sixteenth), h half of L:
// - "window": notes w after a chord's first join it; a note w + 1 after it closes the chord, a
//   lone one that is carried into the next chord, where it comes first; a chord closed by the
//   next one ends where that one starts, the last one at its notes' latest end.
// - "short and carried": a note no longer than half a sixteenth opens a chord, but one after it
//   is passed over and stays; a note sounding on past the next chord's start (by more than the
//   window) is played in both chords.
// - "eighteen": the 18th note of a chord plays it at once; the 19th, at the same tick, opens
//   the next chord, and alone it is never played: it stays.
// - "halved": a chord h long has its L and lengths halved, for itself only: the chord after it
//   plays the full lengths again (its step cursor goes on where the first left it).
// - "group end": past the group end mark the chord's own notes sound once more from the mark
//   to the chord's end, with their own pitches and velocities.
std::vector<Phrase> Phrases(int32_t q, int32_t L) {
  const int32_t sixteenth = gSixteenthNoteTicks, t = sixteenth / 2, w = t - t / 16, h = L / 2;
  const uint32_t T = 1, Q = uint32_t(q);
  std::vector<Phrase> phrases;
  phrases.push_back({"window",
                     {{T, 60, 80, uint16_t(q)}, {T + w, 64, 90, uint16_t(q)}, {T + Q, 62, 70, uint16_t(q)},
                      {T + Q, 67, 100, uint16_t(q)}, {T + 2 * Q, 60, 50, uint16_t(q)}, {T + 2 * Q + w + 1, 65, 60, uint16_t(q)}},
                     {{T, T + Q, {{60, 80}, {64, 90}}},
                      {T + Q, T + 2 * Q, {{62, 70}, {67, 100}}},
                      {T + 2 * Q + w + 1, T + 3 * Q + w + 1, {{60, 50}, {65, 60}}}},
                     {}});
  phrases.push_back({"short and carried",
                     {{T, 60, 80, uint16_t(t)}, {T, 64, 90, uint16_t(2 * q)}, {T + 1, 67, 30, uint16_t(t)}, {T + Q, 62, 70, uint16_t(q)}},
                     {{T, T + Q, {{60, 80}, {64, 90}}}, {T + Q, T + 2 * Q, {{64, 90}, {62, 70}}}},
                     {{T + 1, 67, 30, uint16_t(t)}}});
  Phrase eighteen{"eighteen", {}, {{T, T + 2 * Q, {}}}, {{T, 58, 58, uint16_t(2 * q)}}};
  for (uint8_t i = 0; i < 19; ++i) {
    eighteen.notes.push_back({T, uint8_t(40 + i), uint8_t(40 + i), uint16_t(2 * q)});
    if (i < 18) eighteen.chords[0].notes.push_back({uint8_t(40 + i), uint8_t(40 + i)});
  }
  phrases.push_back(eighteen);
  Phrase halved{"halved",
                {{T, 60, 80, uint16_t(h)}, {T, 64, 90, uint16_t(h)}, {T + h, 62, 70, uint16_t(2 * q)}, {T + h, 67, 100, uint16_t(2 * q)}},
                {{T, T + h, {{60, 80}, {64, 90}}}, {T + h, T + h + 2 * Q, {{62, 70}, {67, 100}}}},
                {}};
  halved.halvedFirst = true;
  phrases.push_back(halved);
  Phrase mark{"group end", {{T, 60, 80, uint16_t(2 * q)}, {T, 64, 90, uint16_t(2 * q)}}, {{T, T + Q, {{60, 80}, {64, 90}}}},
              {{T + Q, 60, 80, uint16_t(q)}, {T + Q, 64, 90, uint16_t(q)}}};
  mark.groupEnd = T + Q;
  phrases.push_back(mark);
  phrases.push_back({"lone then three",
                     {{T, 60, 80, uint16_t(q)}, {T + Q, 62, 70, uint16_t(q)}, {T + Q, 65, 100, uint16_t(q)}},
                     {{T + Q, T + 2 * Q, {{60, 80}, {62, 70}, {65, 100}}}},
                     {}});
  return phrases;
}

TEST_F(FigureLaying, ChordsAreCollectedAndLaidAsWorkedThrough) {
  struct Setting {
    int32_t resolution, beats, unit, noteValueIndex;
  };
  const Setting kSettings[] = {{384, 4, 4, 9}, {384, 4, 4, 7}, {384, 6, 8, 7}, {97, 4, 4, 9}, {97, 4, 4, 7}, {97, 6, 8, 7}};
  const auto seeds = Seeds();
  ASSERT_EQ(4u, seeds.size());
  for (const Setting& setting : kSettings) {
    gTicksPerQuarter = setting.resolution;
    ApplyTimebase();
    SetTimeSignature(setting.beats, setting.unit);
    ASSERT_EQ(noErr, SetMeterAt(1));
    UseSettings(setting.noteValueIndex);
    const int32_t L = gNoteValueTicks[setting.noteValueIndex];
    const bool twoSteps = IsDottedValue(L) && setting.beats % 3 != 0;
    for (const Phrase& phrase : Phrases(setting.resolution, L)) {
      for (const auto& [seed, lowestFirst] : seeds) {
        SCOPED_TRACE(std::string(phrase.name) + " at " + std::to_string(setting.resolution) + " in " + std::to_string(setting.beats) +
                     "/" + std::to_string(setting.unit) + ", L " + std::to_string(L) + ", seed " + std::to_string(seed));
        SetNotes(phrase.notes);
        Select(1, uint32_t(8 * setting.resolution));
        gRhythmGroupEnd = phrase.groupEnd;
        SetQDGlobalsRandomSeed(seed);
        ASSERT_TRUE(BuildFigure(0));
        std::vector<Note> expected = phrase.kept;
        int32_t cursor = 0;
        for (size_t i = 0; i < phrase.chords.size(); ++i) {
          Pattern p = PatternFor(L, twoSteps);
          if (i == 0 && phrase.halvedFirst)
            p = {{L / 2, L / 2 / 3}, {std::max(p.sounding[0] / 2, 1), std::max(p.sounding[1] / 2, 1)}, p.count};
          Lay(phrase.chords[i], lowestFirst, p, &cursor, &expected);
        }
        std::vector<Note> notes = TrackNotes();
        std::sort(expected.begin(), expected.end());
        std::sort(notes.begin(), notes.end());
        EXPECT_EQ(expected, notes);
        EXPECT_EQ(0, CollectSelectedNotes()) << "no figure note is left flagged for a later style to take away";
      }
    }
  }
  gRhythmGroupEnd = 0x7FFFFFFF;
  SetTimeSignature(4, 4);
  SetMeterAt(1);
}

}  // namespace
}  // namespace zodaruzi_test
