// The Vezaze Zodaruzi's slot mode played live in the real zarin program on a private X server,
// its MIDI on the running JACK server going to a capture client of the test's own: cycle on in
// the info panel, the whole song selected, Window > Vezaze Zodaruzi, Grid Only and Generate,
// the eight slots' patterns read from the track one after another; then a slot shown, the slot
// mode switched on, the song played from its start, and another slot clicked in each pass
// while it cycles; Stop and the slot mode switched off. The take the track then holds is,
// pass after pass, the patterns as they were switched: each pass the slot playing at its start
// up to the switch and the one clicked from there on; and it is what the capture client heard.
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
  // The track's notes once the slot shows in it.
  std::vector<Note> ShowSlot(const WindowLine& w, int slot) {
    if (!ClickSlot(w, slot)) return {};
    return TrackNotes(program.Dump(dumpFile));
  }
};

TEST_F(SlotModePlay, TheTakeFollowsTheSlotsSwitchedPassAfterPassAsHeard) {
  std::string why;
  ASSERT_TRUE(StartWithSongOnCapture(&why)) << why;

  // Cycle on: the song plays again from its start each time it ends.
  WindowLine panel = Window(kInfoPanelKind);
  ASSERT_TRUE(panel.visible) << Errors();
  std::vector<int> cycle = Rectangle(program.Dump(dumpFile), "counterindicator 0");
  ASSERT_EQ(cycle.size(), 4u) << Errors();
  ASSERT_TRUE(ClickAndSettle(panel.left + (cycle[0] + cycle[2]) / 2, panel.top + (cycle[1] + cycle[3]) / 2));

  ASSERT_TRUE(BringEditorToFront()) << Errors();
  x.Chord({"Control_L"}, "a");  // the whole song is the time selection
  ASSERT_TRUE(x.Settle());
  std::vector<int64_t> selection = Numbers(program.Dump(dumpFile), "selection");
  ASSERT_EQ(selection.size(), 2u);
  const int64_t S = selection[0], E = selection[1], L = E - S;
  ASSERT_GT(L, 0);

  ASSERT_TRUE(ChooseWindowItem("Vezaze Zodaruzi")) << Errors();
  WindowLine w = Window(kZodaruziKind);
  ASSERT_TRUE(w.visible) << "Window > Vezaze Zodaruzi shows the window" << Errors();
  ASSERT_TRUE(ClickAndSettle(w.left + kGridOnlyX, w.top + kGridOnlyY));
  ASSERT_TRUE(ClickAndSettle(w.left + kGenerateX, w.top + kGenerateY));

  // The eight patterns, and three slots of different ones: the first played, the others
  // switched to in turn, the first again at the end.
  std::vector<std::vector<Note>> patterns;
  for (int slot = 0; slot < 8; ++slot) patterns.push_back(ShowSlot(w, slot));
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
  ASSERT_TRUE(ClickAndSettle(w.left + kSlotModeX, w.top + kSlotModeY));  // slot mode on

  // Play from the start; in each pass another slot once the pass is under way.
  capture.KeepOnly(programClient);
  const int32_t stalls = capture.Stalls();
  const size_t heardBefore = NoteOns(capture.Events()).size();
  x.Chord({}, "Home");
  x.Chord({}, "space");
  int64_t pass = 0;
  // Waits for the song position to reach S + fraction of L in pass want (the passes are the
  // cycle's restarts the program counts, however seldom the dump is read); false, with what
  // was seen, when the song stopped, passed the pass or took too long.
  std::string seen;
  auto reach = [&](int want, double fraction) {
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
  };
  ASSERT_TRUE(reach(0, 0.4)) << "the song plays: " << seen << Errors();
  ASSERT_TRUE(ClickSlot(w, order[1]));
  ASSERT_TRUE(reach(1, 0.6)) << "the song cycles: " << seen << Errors();
  ASSERT_TRUE(ClickSlot(w, order[2]));
  ASSERT_TRUE(reach(2, 0.3)) << seen << Errors();
  ASSERT_TRUE(ClickSlot(w, order[3]));
  ASSERT_TRUE(reach(3, 0.0)) << seen << Errors();
  x.Chord({}, "space");
  ASSERT_FALSE(Playing(Until([](const std::string& d) { return !Playing(d); }, 15))) << "Space stops";
  const std::vector<CapturedEvent> heard = NoteOns(capture.Events());

  ASSERT_TRUE(ClickAndSettle(w.left + kSlotModeX, w.top + kSlotModeY));  // slot mode off: the take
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
  // take's times (the song's 120 a minute: two quarters a second; each note measured from the
  // last one found, the first heard standing for the take's first): each heard note is one of
  // the next few notes of the take, of its key, and within a sixteenth of its time. A note at
  // a switch may be the one of the slot before. A server that overran may have lost notes and
  // moved the time of those after.
  ASSERT_GT(heard.size(), heardBefore) << "nothing was heard";
  ASSERT_FALSE(take.empty());
  const double rate = capture.SampleRate(), ticksPerSecond = 2.0 * double(quarter);
  constexpr size_t kLookAhead = 3;
  std::vector<bool> found(take.size(), false);
  std::string wrong, late;
  double anchorTick = double(take[0].tick);
  uint64_t anchorFrame = heard[heardBefore].frame;
  size_t next = 0;  // the take's first note not passed yet
  for (size_t i = heardBefore; i < heard.size() && next < take.size(); ++i) {
    const double at = anchorTick + double(heard[i].frame - anchorFrame) / rate * ticksPerSecond;
    size_t k = next;
    while (k < take.size() && k < next + kLookAhead && take[k].key != heard[i].bytes[1]) ++k;
    if (k == take.size() || take[k].key != heard[i].bytes[1]) {
      wrong += " " + std::to_string(heard[i].bytes[1]) + "@" + std::to_string(int64_t(at));
      continue;
    }
    if (std::abs(double(take[k].tick) - at) > double(quarter) / 4)
      late += " " + std::to_string(take[k].tick) + "/" + std::to_string(take[k].key) + "@" + std::to_string(int64_t(at));
    found[k] = true;
    next = k + 1;
    anchorTick = double(take[k].tick);
    anchorFrame = heard[i].frame;
  }
  std::vector<Note> unheard;
  for (size_t k = 0; k < take.size(); ++k)
    if (!found[k]) unheard.push_back(take[k]);
  const size_t misses = unheard.size() + size_t(std::count(wrong.begin(), wrong.end(), '@'));
  const std::string heardText = "heard but not next in the take:" + wrong + "; in the take, not heard: " + Text(unheard) +
                                "; heard off its time:" + late;
  if (capture.Stalls() != stalls && (misses > 2u * 3u || !late.empty()))
    GTEST_SKIP() << "the server overran while the song played: " << heardText;
  EXPECT_LE(misses, 2u * 3u) << "the take is what was heard, but for notes at the three switches: " << heardText;
  EXPECT_EQ("", late) << heardText;
  program.Terminate();
}

}  // namespace
