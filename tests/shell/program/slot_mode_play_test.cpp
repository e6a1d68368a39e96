// The Vezaze Zodaruzi's slot mode played live in the real zarin program on a private X server,
// its MIDI on the running JACK server going to a capture client of the test's own: cycle on in
// the info panel, the whole song selected, Window > Vezaze Zodaruzi, Grid Only and Generate,
// the eight slots' patterns read from the track one after another; then a slot shown, the slot
// mode switched on, the song played from its start, and another slot clicked in each pass
// while it cycles; Stop and the slot mode switched off. The take the track then holds is,
// pass after pass, the patterns as they were switched: each pass the slot playing at its start
// up to the switch and the one clicked from there on; and it is what the capture client heard.
// The cycle turns where the take's passes do, at the selection's end, also for a selection of
// no whole bars (in 4/4 and in 6/8); and the slot mode switched off while the song plays renders
// the take in place, which then plays on in time.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/shell/program/capture_program.h"
#include "tests/shell/program/main_editor_view.h"

namespace {

using namespace program_test;

constexpr int kInfoPanelKind = 3, kZodaruziKind = 20;
constexpr int kWindowMenuId = 435;
// The window's controls in its content (nib "RE"): Generate, Grid Only, the slot strip (62
// pixels square, 68 apart) and the slot mode's check box.
constexpr int kGenerateX = 52, kGenerateY = 20, kGridOnlyX = 412, kGridOnlyY = 122;
constexpr int kSlotX = 41, kSlotStep = 68, kSlotY = 71;
constexpr int kSlotModeX = 258, kSlotModeY = 189;
// The song: eight quarter notes (two bars of 4/4 at 120 a minute), a pass of four seconds.
constexpr uint32_t kDivision = 480;
constexpr int kSongNotes = 8;
constexpr uint8_t kFirstKey = 60;

struct Note {
  int64_t tick, key, velocity, duration;
  auto operator<=>(const Note&) const = default;
};

std::vector<Note> TrackNotes(const std::string& dump) {
  std::vector<Note> out;
  for (const std::string& line : DumpLines(dump, "note")) {
    Note n{};
    std::istringstream in(line);
    if (in >> n.tick >> n.key >> n.velocity >> n.duration) out.push_back(n);
  }
  std::sort(out.begin(), out.end());
  return out;
}

std::string Text(const std::vector<Note>& notes) {
  std::string s;
  for (const Note& n : notes) s += std::to_string(n.tick) + "/" + std::to_string(n.key) + " ";
  return s;
}

// The notes of pattern from tick a to tick b (not including b), moved by offset.
std::vector<Note> Segment(const std::vector<Note>& pattern, int64_t a, int64_t b, int64_t offset) {
  std::vector<Note> out;
  for (const Note& n : pattern)
    if (n.tick >= a && n.tick < b) out.push_back({n.tick + offset, n.key, n.velocity, n.duration});
  return out;
}

// True when the take's pass of S..E, placed at offset, is what slots[first], then slots[first
// + 1] ... slots[last] give, switched at some ticks of the pass in that order. The switches are
// looked for among the ticks where a pattern's note starts (a switch between two such ticks
// gives the same notes).
bool PassIs(const std::vector<Note>& pass, const std::vector<std::vector<Note>>& slots, size_t first, size_t last, int64_t S,
            int64_t E, int64_t offset) {
  std::set<int64_t> cuts{S, E};
  for (size_t i = first; i <= last; ++i)
    for (const Note& n : slots[i]) cuts.insert(n.tick), cuts.insert(n.tick + 1);
  std::vector<int64_t> at(cuts.begin(), cuts.end());
  // Tries the switch ticks of slots first + 1 .. last, each after the one before.
  std::vector<int64_t> switches;
  auto tryFrom = [&](auto&& self, size_t slot, size_t from) -> bool {
    if (slot > last) {
      std::vector<Note> laid;
      for (size_t i = first; i <= last; ++i) {
        int64_t a = i == first ? S : switches[i - first - 1], b = i == last ? E : switches[i - first];
        std::vector<Note> part = Segment(slots[i], a, b, offset);
        laid.insert(laid.end(), part.begin(), part.end());
      }
      std::sort(laid.begin(), laid.end());
      return laid == pass;
    }
    for (size_t k = from; k < at.size(); ++k) {
      switches.push_back(at[k]);
      bool ok = self(self, slot + 1, k);
      switches.pop_back();
      if (ok) return true;
    }
    return false;
  };
  return tryFrom(tryFrom, first + 1, 0);
}

// The heard note-ons from heard[from] on, matched to expected (a song at two quarters a
// second): each expected note is heard when a note-on of its key comes within a sixteenth of
// its time, measured from the last expected note heard. The first one heard is the first of
// the first few expected notes whose next one is then heard too. Notes of other keys, or off
// their times (another program's on the server, a slot's note at a switch), are passed over.
// With whole, every expected note is to be heard; without, those expected after the last note
// heard may not have been played yet.
struct HeardMatch {
  std::vector<int64_t> frameOf;  // per expected note, the frame it was heard at (-1: not heard)
  std::vector<Note> unheard;
  size_t misses = 0;
  std::string Text() const { return "in the take, not heard (or not in time): " + ::Text(unheard); }
};

HeardMatch MatchHeard(const std::vector<Note>& expected, const std::vector<CapturedEvent>& heard, size_t from, double rate,
                      int64_t quarter, bool whole) {
  constexpr size_t kFirstFew = 3;
  const double framesPerTick = rate / (2.0 * double(quarter)), window = double(quarter) / 4 * framesPerTick;
  HeardMatch m;
  m.frameOf.assign(expected.size(), -1);
  std::vector<bool> used(heard.size(), false);
  // The unused heard note-on of key nearest to frame, within the window (-1: none).
  auto near = [&](uint8_t key, double frame) {
    int64_t best = -1;
    for (size_t i = from; i < heard.size(); ++i)
      if (!used[i] && heard[i].bytes[1] == key && std::abs(double(heard[i].frame) - frame) <= window &&
          (best < 0 || std::abs(double(heard[i].frame) - frame) < std::abs(double(heard[size_t(best)].frame) - frame)))
        best = int64_t(i);
    return best;
  };
  auto predicted = [&](size_t k, size_t anchor) {
    return double(m.frameOf[anchor]) + double(expected[k].tick - expected[anchor].tick) * framesPerTick;
  };
  size_t first = expected.size();
  for (size_t i = from; i < heard.size() && first == expected.size(); ++i)
    for (size_t k = 0; k < kFirstFew && k < expected.size() && first == expected.size(); ++k) {
      if (heard[i].bytes[1] != expected[k].key) continue;
      m.frameOf[k] = int64_t(heard[i].frame);
      if (k + 1 == expected.size() || near(uint8_t(expected[k + 1].key), predicted(k + 1, k)) >= 0) {
        first = k;
        used[i] = true;
      } else {
        m.frameOf[k] = -1;
      }
    }
  const double last = heard.empty() ? 0.0 : double(heard.back().frame);
  size_t anchor = first;
  for (size_t k = 0; k < expected.size(); ++k) {
    if (k > first) {
      int64_t i = near(uint8_t(expected[k].key), predicted(k, anchor));
      if (i >= 0) {
        used[size_t(i)] = true;
        m.frameOf[k] = int64_t(heard[size_t(i)].frame);
        anchor = k;
        continue;
      }
    }
    if (k == first) continue;
    if (whole || k < first || first == expected.size() || predicted(k, anchor) <= last) m.unheard.push_back(expected[k]);
  }
  m.misses = m.unheard.size();
  return m;
}

// The notes of the take's part from..to (the song's positions) as the cycle over S..E plays
// them from song position `from` on, pass after pass, for the given number of passes: each
// pass placed L after the one before.
std::vector<Note> CycledNotes(const std::vector<Note>& take, int64_t S, int64_t E, int64_t from, int passes) {
  std::vector<Note> out;
  for (int k = 0; k < passes; ++k)
    for (const Note& n : take)
      if (n.tick >= S && n.tick < E && (k > 0 || n.tick >= from)) out.push_back({n.tick + k * (E - S), n.key, n.velocity, n.duration});
  std::sort(out.begin(), out.end());
  return out;
}

class SlotModePlay : public CaptureProgramTest {
 protected:
  std::string SongBytes() const override { return RampSong(kDivision, kSongNotes, kFirstKey, {{0, 500000}}); }

  WindowLine Window(int kind) {
    std::string dump = Until([&](const std::string& d) { return WindowOfKind(d, kind).visible; });
    return WindowOfKind(dump, kind);
  }
  bool ClickAndSettle(int px, int py) {
    x.Click(px, py);
    return x.Settle();
  }
  // The item of the Window menu with that text, chosen where the dump places it.
  bool ChooseWindowItem(const std::string& text) {
    std::string dump = program.Dump(dumpFile);
    std::vector<int> title = Rectangle(dump, "menu " + std::to_string(kWindowMenuId) + " ");
    for (const std::string& line : DumpLines(dump, "item")) {
      std::istringstream in(line);
      int menu = 0, item = 0, l = 0, t = 0, r = 0, b = 0;
      if (!(in >> menu >> item >> l >> t >> r >> b) || menu != kWindowMenuId || line.find(text) == std::string::npos) continue;
      if (title.size() != 4) return false;
      x.Drag((title[0] + title[2]) / 2, (title[1] + title[3]) / 2, (l + r) / 2, (t + b) / 2);
      return x.Settle();
    }
    return false;
  }
  bool ClickSlot(const WindowLine& w, int slot) { return ClickAndSettle(w.left + kSlotX + kSlotStep * slot, w.top + kSlotY); }
  bool ClickSlotMode(const WindowLine& w) { return ClickAndSettle(w.left + kSlotModeX, w.top + kSlotModeY); }
  // The track's notes once the slot shows in it.
  std::vector<Note> ShowSlot(const WindowLine& w, int slot) {
    if (!ClickSlot(w, slot)) return {};
    return TrackNotes(program.Dump(dumpFile));
  }

  // Cycle on in the info panel: the song plays again from its start each time it ends.
  void CycleOn() {
    WindowLine panel = Window(kInfoPanelKind);
    ASSERT_TRUE(panel.visible) << Errors();
    std::vector<int> cycle = Rectangle(program.Dump(dumpFile), "counterindicator 0");
    ASSERT_EQ(cycle.size(), 4u) << Errors();
    ASSERT_TRUE(ClickAndSettle(panel.left + (cycle[0] + cycle[2]) / 2, panel.top + (cycle[1] + cycle[3]) / 2));
  }
  // The time selection the dump gives: S, E (checked to hold time) and L.
  void ReadSelection() {
    std::vector<int64_t> selection = Numbers(program.Dump(dumpFile), "selection");
    ASSERT_EQ(selection.size(), 2u);
    S = selection[0], E = selection[1], L = E - S;
    ASSERT_GT(L, 0);
  }
  // Window > Vezaze Zodaruzi, Grid Only and Generate over the selection; the eight slots'
  // patterns (each read from the track once it shows).
  void GeneratePatterns() {
    ASSERT_TRUE(ChooseWindowItem("Vezaze Zodaruzi")) << Errors();
    w = Window(kZodaruziKind);
    ASSERT_TRUE(w.visible) << "Window > Vezaze Zodaruzi shows the window" << Errors();
    ASSERT_TRUE(ClickAndSettle(w.left + kGridOnlyX, w.top + kGridOnlyY));
    ASSERT_TRUE(ClickAndSettle(w.left + kGenerateX, w.top + kGenerateY));
    patterns.clear();
    for (int slot = 0; slot < 8; ++slot) patterns.push_back(ShowSlot(w, slot));
  }
  // Home and Play, from the capture's present on.
  void PlayFromStart() {
    capture.KeepOnly(programClient);
    stalls = capture.Stalls();
    heardBefore = NoteOns(capture.Events()).size();
    x.Chord({}, "Home");
    x.Chord({}, "space");
  }
  // Waits for the song position to reach S + fraction of L in pass want (the passes are the
  // cycle's restarts the program counts, however seldom the dump is read); false, with what
  // was seen, when the song stopped, passed the pass or took too long.
  bool Reach(int want, double fraction) {
    int64_t pass = 0;
    std::string d = Until(
        [&](const std::string& dump) {
          if (!Playing(dump)) return false;
          pass = CycleRestarts(dump);
          return pass > want || (pass == want && Position(dump) >= S + int64_t(fraction * double(L)));
        },
        30);
    seen = (Playing(d) ? "playing" : "stopped") + std::string(" at ") + std::to_string(Position(d)) + " in pass " +
           std::to_string(pass) + " (" + std::to_string(S) + ".." + std::to_string(E) + "), the server overran " +
           std::to_string(capture.Stalls() - stalls) + " times; ";
    return Playing(d) && pass == want;
  }
  void Stop() {
    x.Chord({}, "space");
    ASSERT_FALSE(Playing(Until([](const std::string& d) { return !Playing(d); }, 15))) << "Space stops";
  }
  bool Overran() { return capture.Stalls() != stalls; }

  WindowLine w;
  std::vector<std::vector<Note>> patterns;
  int64_t S = 0, E = 0, L = 0;
  int32_t stalls = 0;
  size_t heardBefore = 0;
  std::string seen;
};

TEST_F(SlotModePlay, TheTakeFollowsTheSlotsSwitchedPassAfterPassAsHeard) {
  std::string why;
  ASSERT_TRUE(StartWithSongOnCapture(&why)) << why;
  ASSERT_NO_FATAL_FAILURE(CycleOn());
  ASSERT_TRUE(BringEditorToFront()) << Errors();
  x.Chord({"Control_L"}, "a");  // the whole song is the time selection
  ASSERT_TRUE(x.Settle());
  ASSERT_NO_FATAL_FAILURE(ReadSelection());
  ASSERT_NO_FATAL_FAILURE(GeneratePatterns());

  // Three slots of different patterns: the first played, the others switched to in turn, the
  // first again at the end.
  std::vector<int> chosen;
  for (int slot = 0; slot < 8 && chosen.size() < 3; ++slot) {
    bool differs = !patterns[size_t(slot)].empty();
    for (int c : chosen) differs = differs && patterns[size_t(slot)] != patterns[size_t(c)];
    if (differs) chosen.push_back(slot);
  }
  ASSERT_EQ(chosen.size(), 3u) << "three slots of different patterns";
  const std::vector<int> order{chosen[0], chosen[1], chosen[2], chosen[0]};
  std::vector<std::vector<Note>> played;
  for (int slot : order) played.push_back(patterns[size_t(slot)]);

  ASSERT_FALSE(ShowSlot(w, order[0]).empty());
  ASSERT_TRUE(ClickSlotMode(w));  // slot mode on

  // Play from the start; in each pass another slot once the pass is under way.
  PlayFromStart();
  ASSERT_TRUE(Reach(0, 0.4)) << "the song plays: " << seen << Errors();
  ASSERT_TRUE(ClickSlot(w, order[1]));
  ASSERT_TRUE(Reach(1, 0.6)) << "the song cycles: " << seen << Errors();
  ASSERT_TRUE(ClickSlot(w, order[2]));
  ASSERT_TRUE(Reach(2, 0.3)) << seen << Errors();
  ASSERT_TRUE(ClickSlot(w, order[3]));
  ASSERT_TRUE(Reach(3, 0.0)) << seen << Errors();
  ASSERT_NO_FATAL_FAILURE(Stop());
  const std::vector<CapturedEvent> heard = NoteOns(capture.Events());

  ASSERT_TRUE(ClickSlotMode(w));  // slot mode off: the take
  const std::string takeDump = program.Dump(dumpFile);
  const std::vector<Note> take = TrackNotes(takeDump);
  const int64_t quarter = QuarterTicks(takeDump);
  ASSERT_GT(quarter, 0);
  SCOPED_TRACE("take: " + Text(take));

  // Pass by pass, in the order of the switches: 0: the first slot, then the second; 1: the
  // second, then the third; 2: the third, then the first again (whole to the pass's end).
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE("pass " + std::to_string(k) + " of " + std::to_string(S) + ".." + std::to_string(E));
    std::vector<Note> inPass = Segment(take, S + k * L, S + (k + 1) * L, 0);
    EXPECT_TRUE(PassIs(inPass, played, size_t(k), size_t(k) + 1, S, E, k * L)) << Text(inPass);
  }
  EXPECT_TRUE(Segment(take, S + 3 * L, S + 100 * L, 0).empty()) << "the take ends with the last pass switched in";

  // What the client heard from Play on is the take, note for note and in its order, at the
  // take's times. A note at a switch may be the one of the slot before. A server that overran
  // may have lost notes and moved the time of those after.
  ASSERT_GT(heard.size(), heardBefore) << "nothing was heard";
  ASSERT_FALSE(take.empty());
  const HeardMatch m = MatchHeard(take, heard, heardBefore, capture.SampleRate(), quarter, true);
  if (Overran() && m.misses > 2u * 3u) GTEST_SKIP() << "the server overran while the song played: " << m.Text();
  EXPECT_LE(m.misses, 2u * 3u) << "the take is what was heard, but for notes at the three switches: " << m.Text();
  program.Terminate();
}

// The slot mode switched off while the song plays: the take is rendered into the track while
// the clock reads it, and the song plays on in it, in time: from where it stands to the end of
// the pass, then the cycle's passes over the selection, the take's notes at their times.
TEST_F(SlotModePlay, SwitchedOffWhilePlayingTheTakePlaysOnInTime) {
  std::string why;
  ASSERT_TRUE(StartWithSongOnCapture(&why)) << why;
  ASSERT_NO_FATAL_FAILURE(CycleOn());
  ASSERT_TRUE(BringEditorToFront()) << Errors();
  x.Chord({"Control_L"}, "a");
  ASSERT_TRUE(x.Settle());
  ASSERT_NO_FATAL_FAILURE(ReadSelection());
  ASSERT_NO_FATAL_FAILURE(GeneratePatterns());
  std::vector<int> chosen;
  for (int slot = 0; slot < 8 && chosen.size() < 2; ++slot)
    if (!patterns[size_t(slot)].empty() && (chosen.empty() || patterns[size_t(slot)] != patterns[size_t(chosen[0])]))
      chosen.push_back(slot);
  ASSERT_EQ(chosen.size(), 2u) << "two slots of different patterns";

  ASSERT_FALSE(ShowSlot(w, chosen[0]).empty());
  ASSERT_TRUE(ClickSlotMode(w));  // on
  PlayFromStart();
  ASSERT_TRUE(Reach(0, 0.3)) << "the song plays: " << seen << Errors();
  ASSERT_TRUE(ClickSlot(w, chosen[1]));
  ASSERT_TRUE(Reach(1, 0.4)) << "the song cycles: " << seen << Errors();
  // Off while it plays; what is heard from here on is the take.
  const size_t heardAtOff = NoteOns(capture.Events()).size();
  const int64_t positionAtOff = Position(program.Dump(dumpFile));
  ASSERT_TRUE(ClickSlotMode(w));
  const std::string takeDump = program.Dump(dumpFile);
  const std::vector<Note> take = TrackNotes(takeDump);
  const int64_t quarter = QuarterTicks(takeDump);
  ASSERT_GT(quarter, 0);
  SCOPED_TRACE("take: " + Text(take));
  SCOPED_TRACE("switched off at " + std::to_string(positionAtOff) + " in " + std::to_string(S) + ".." + std::to_string(E) +
               "; the first slot: " + Text(patterns[size_t(chosen[0])]) + "; the second: " + Text(patterns[size_t(chosen[1])]));
  // The take's pass 0 (the first slot, then the second from the switch on) is what the cycle
  // over the selection plays on.
  ASSERT_TRUE(PassIs(Segment(take, S, E, 0), {patterns[size_t(chosen[0])], patterns[size_t(chosen[1])]}, 0, 1, S, E, 0))
      << Text(Segment(take, S, E, 0));
  ASSERT_TRUE(Reach(3, 0.2)) << "the song plays on after the slot mode is switched off: " << seen << Errors();
  ASSERT_NO_FATAL_FAILURE(Stop());
  const std::vector<CapturedEvent> heard = NoteOns(capture.Events());

  // The notes from the song's place at the switch on, through the passes heard since.
  const std::vector<Note> expected = CycledNotes(take, S, E, positionAtOff, 3);
  ASSERT_GT(heard.size(), heardAtOff) << "nothing was heard after the slot mode was switched off";
  const HeardMatch m = MatchHeard(expected, heard, heardAtOff, capture.SampleRate(), quarter, false);
  if (Overran() && m.misses > 2u) GTEST_SKIP() << "the server overran while the song played: " << m.Text();
  int64_t heardNotes = 0;
  for (int64_t f : m.frameOf) heardNotes += f >= 0;
  EXPECT_GE(heardNotes, int64_t(Segment(take, S, E, 0).size())) << "a whole pass of the take was heard: " << m.Text();
  EXPECT_LE(m.misses, 2u) << "the take played on, but for a note at the switch: " << m.Text();
  program.Terminate();
}

// A selection of no whole bar: the cycle turns at its end, where the take's passes do. Heard,
// the first note of each pass follows the one of the pass before by the take's pass length.
struct Meter {
  const char* name;
  uint8_t beats, beatPower;
  int64_t quartersSelected;  // no whole number of bars
};

class SlotModeCycle : public SlotModePlay, public ::testing::WithParamInterface<Meter> {
 protected:
  std::string SongBytes() const override {
    return RampSong(kDivision, kSongNotes, kFirstKey, {{0, 500000}}, GetParam().beats, GetParam().beatPower);
  }
};

TEST_P(SlotModeCycle, PassesHeardAreTheTakesPassesForASelectionOfNoWholeBar) {
  std::string why;
  ASSERT_TRUE(StartWithSongOnCapture(&why)) << why;
  ASSERT_NO_FATAL_FAILURE(CycleOn());
  ASSERT_TRUE(BringEditorToFront()) << Errors();
  // The time selection dragged in the ruler back to the song's start from a beat that is no
  // bar line (a press on a bar's label would snap the selection to bars).
  EditorView v = ParseEditorView(Until([](const std::string& d) { return ParseEditorView(d).valid; }));
  ASSERT_TRUE(v.valid) << Errors();
  const int64_t quarter = v.ticksPerQuarter;
  const int y = v.window.top + (v.ruler.top + v.ruler.bottom) / 2;
  const int64_t end = 1 + GetParam().quartersSelected * quarter;
  x.Drag(v.window.left + TickX(v, end - quarter / 8), y, v.window.left + TickX(v, 1) - 2, y);
  ASSERT_TRUE(x.Settle());
  ASSERT_NO_FATAL_FAILURE(ReadSelection());
  const int64_t bar = quarter * 4 * GetParam().beats >> GetParam().beatPower;
  ASSERT_LE(S, 1) << "the selection starts where Home plays from";
  ASSERT_NE(0, L % bar) << "a selection of no whole bar: " << S << ".." << E << " (zoom " << v.zoom << ")";
  ASSERT_NO_FATAL_FAILURE(GeneratePatterns());
  int slot = 0;
  while (slot < 8 && patterns[size_t(slot)].empty()) ++slot;
  ASSERT_LT(slot, 8) << "a slot with notes";

  ASSERT_FALSE(ShowSlot(w, slot).empty());
  ASSERT_TRUE(ClickSlotMode(w));  // on
  PlayFromStart();
  ASSERT_TRUE(Reach(3, 0.1)) << "the song cycles: " << seen << Errors();
  ASSERT_NO_FATAL_FAILURE(Stop());
  const std::vector<CapturedEvent> heard = NoteOns(capture.Events());
  ASSERT_TRUE(ClickSlotMode(w));  // off: the take, the slot's pattern over the selection
  const std::vector<Note> take = TrackNotes(program.Dump(dumpFile));
  ASSERT_FALSE(Segment(take, S, E, 0).empty());
  SCOPED_TRACE("take: " + Text(take));

  const std::vector<Note> expected = CycledNotes(take, S, E, S, 3);
  const HeardMatch m = MatchHeard(expected, heard, heardBefore, capture.SampleRate(), quarter, true);
  if (Overran() && m.misses > 0) GTEST_SKIP() << "the server overran while the song played: " << m.Text();
  // Each pass's first note, heard, against the one of the pass before.
  const size_t perPass = expected.size() / 3;
  const double rate = capture.SampleRate();
  for (size_t k = 1; k < 3; ++k) {
    const int64_t before = m.frameOf[(k - 1) * perPass], first = m.frameOf[k * perPass];
    ASSERT_TRUE(before >= 0 && first >= 0) << m.Text();
    const double ticks = double(first - before) / rate * 2.0 * double(quarter);
    EXPECT_NEAR(double(L), ticks, double(quarter) / 4) << "pass " << k << " began that long after the one before; " << m.Text();
  }
  EXPECT_EQ(0u, m.misses) << m.Text();
  program.Terminate();
}

INSTANTIATE_TEST_SUITE_P(Meters, SlotModeCycle,
                         ::testing::Values(Meter{"FourFour", 4, 2, 6}, Meter{"SixEight", 6, 3, 4}),
                         [](const ::testing::TestParamInfo<Meter>& i) { return std::string(i.param.name); });

}  // namespace
