// The spray tool's drawing engine on a real song's track, with a note view of its own: pitch p
// occupies the rows (127 - p) x 10 .. + 9, so that the tests place the mouse on a pitch's row.
#include <gtest/gtest.h>

#include "base/random_numbers.h"
#include "editors/note_entry/note_painting.h"
#include "editors/note_entry/note_values.h"
#include "editing/clipboard/event_clipboard.h"
#include "performance/scales/scale_walker.h"
#include "performance/spray_brush.h"
#include "performance/spray_settings.h"
#include "platform/memory/memory.h"
#include "platform/system/quickdraw_random.h"
#include "sequencer/midi/arpeggiator/arp_slots.h"
#include "tests/editing/clear/range_edit_fixture.h"

namespace {

constexpr int32_t kRow = 10;
int32_t RowTop(int32_t pitch) { return (127 - pitch) * kRow; }
int32_t PitchAt(int32_t y) { return 127 - y / kRow; }
bool NoDrumRows() { return false; }
uint32_t gFakeClock = 1000;
uint32_t FakeClock() { return gFakeClock; }
int32_t Mid(int32_t pitch) { return RowTop(pitch) + kRow / 2; }

class SprayBrush : public RangeEditTest {
 protected:
  void SetUp() override {
    RangeEditTest::SetUp();
    saved_ = gBrushGeometry;
    gBrushGeometry = BrushGeometry{PitchAt, RowTop, NoDrumRows};
    gBrushClock = FakeClock;
    settings_ = gNotePaintSettings;
    gNotePaintSettings.flags |= kSprayFixedLengths;
    gNotePaintSettings.state &= uint8_t(~kSprayVelocityFromPattern);
    gNoteValueState.noteValue = 120;
    gConductorState.key = 0;
    gScalePtr = &gScale;
    SetMajorScale();
    gEditPrefFlags |= kEditPrefSnapToScale;
    Fill(0, {});
  }
  void TearDown() override {
    gBrushGeometry = saved_;
    gNotePaintSettings = settings_;
    gEditPrefFlags &= uint16_t(~kEditPrefSnapToScale);
    RangeEditTest::TearDown();
  }
  // A run in mode 1 (or the brush's call with state) inside a track edit.
  int32_t Paint(Handle state, int32_t clickY, int32_t mouseY, int32_t t0, int32_t t1, uint8_t swing = 50,
                int32_t tickCorrection = 0) {
    SetSprayMode(state ? kSprayBrush : kSprayRun);
    return PaintNotesWithBrush(state, clickY, mouseY, t0, t1, 100, 100, swing, tickCorrection);
  }
  // "tick:pitch/length" per note of the track.
  std::string Notes() {
    SetCurrentTrackIndex(0);
    Handle list = GetCurrentTrackEventList();
    std::string out;
    auto* p = reinterpret_cast<uint8_t*>(HandleData(list));
    for (uint8_t* e = p; SeqEventTime(e) != 0; e += GetSeqEventLength(e)) {
      if (SeqEventKind(e) != kKindNote) continue;
      out += std::to_string(SeqEventTime(e)) + ":" + std::to_string(e[kEventData1]) + "/" +
             std::to_string(GetNoteDuration(e)) + " ";
    }
    if (!out.empty()) out.pop_back();
    return out;
  }
  BrushGeometry saved_{};
  NotePaintSettings settings_;
};

TEST_F(SprayBrush, StepLengthsFollowTheSwingAndTheDirection) {
  struct Case {
    int32_t v, swing;
    bool left;
    int32_t l0, l1;
  } cases[] = {{120, 50, false, 120, 120}, {120, 60, false, 144, 96}, {120, 60, true, -144, -96},
               {100, 67, false, 134, 66},  {45, 50, true, -45, -45}};
  for (const Case& c : cases) {
    int32_t l0 = 0, l1 = 0;
    SprayStepLengths(c.v, c.swing, c.left, &l0, &l1);
    EXPECT_EQ(c.l0, l0) << c.v << "/" << c.swing;
    EXPECT_EQ(c.l1, l1) << c.v << "/" << c.swing;
  }
}

TEST_F(SprayBrush, ARunWalksTheScaleTowardsTheMouse) {
  // From C4 up to the top of G4's row in C major, swing 60 on a base of 120: one note per
  // scale step, the lengths alternating 144 and 96, the times following them from the click.
  // The walk stops at the first scale pitch whose row lies above the mouse.
  int32_t last = Paint(nullptr, Mid(60), RowTop(67), 961, 2000, 60);
  EXPECT_EQ("961:60/144 1105:62/96 1201:64/144 1345:65/96 1441:67/144", Notes());
  EXPECT_EQ(1441 + 144 - 1, last);
}

TEST_F(SprayBrush, ARunDownwardsAndOnTheClicksRow) {
  Paint(nullptr, Mid(64), Mid(64), 481, 2000);
  EXPECT_EQ("481:64/120", Notes()) << "the mouse on the click's row: one note";
  Fill(0, {});
  Paint(nullptr, Mid(64), Mid(59), 481, 2000);
  EXPECT_EQ("481:64/120 601:62/120 721:60/120 841:59/120", Notes());
}

TEST_F(SprayBrush, ARunToTheLeftEndsItsFirstNoteAtTheClick) {
  // Leftwards the first note lies right before the click with |L1|, the next before it with
  // |L0|.
  Paint(nullptr, Mid(60), RowTop(64), 1441, 1, 60);
  EXPECT_EQ("1105:64/96 1201:62/144 1345:60/96", Notes());
}

TEST_F(SprayBrush, FittedLengthsShareTheDragAmongTheNotes) {
  gNotePaintSettings.flags &= uint8_t(~kSprayFixedLengths);
  // 4 notes (C, D, E, F) over 960 ticks: 240 each, an eighth at 480 per quarter.
  Paint(nullptr, Mid(60), RowTop(65), 1, 961);
  EXPECT_EQ("1:60/240 241:62/240 481:64/240 721:65/240", Notes());
  Fill(0, {});
  EXPECT_EQ(0, Paint(nullptr, Mid(60), Mid(65), 481, 481)) << "no span: nothing is drawn";
  EXPECT_EQ("", Notes());
}

// The clipboard run walks the scale as a run does; each step places the clipboard's figure,
// moved so that its first note falls on the step's pitch, at the step's tick. Without track
// data on the clipboard it draws as a run.
TEST_F(SprayBrush, TheClipboardRunPlacesTheFigureAtEachStep) {
  using range_edit_test::Note;
  Fill(0, {Note(1, 50, 60), Note(61, 30, 64)});
  Select(1, 121);
  CopyToClipboard(0, 2);
  Fill(0, {});
  SetSprayMode(kSprayClipboardRun);
  SetQDGlobalsRandomSeed(5);
  int32_t last = PaintNotesWithBrush(nullptr, Mid(60), RowTop(64), 961, 2000, 100, 100, 50, 0);
  EXPECT_EQ("961:60/50 1021:64/30 1081:62/50 1141:66/30 1201:64/50 1261:68/30", Notes());
  EXPECT_EQ(1261 + 30 - 1, last);
  int32_t afterRun = GetQDGlobalsRandomSeed();
  SetQDGlobalsRandomSeed(5);
  for (int step = 0; step < 3; ++step) RandomBelow(0);
  EXPECT_EQ(GetQDGlobalsRandomSeed(), afterRun) << "one velocity drawn at each of the three steps";
  ClipboardCommand(true, false);
  Fill(0, {});
  SetSprayMode(kSprayClipboardRun);
  PaintNotesWithBrush(nullptr, Mid(60), RowTop(62), 961, 2000, 100, 100, 50, 0);
  EXPECT_EQ("961:60/120 1081:62/120", Notes()) << "an empty clipboard: the notes of a run";
}

TEST_F(SprayBrush, TheBrushAddsANoteBeyondTheLastStepAndTakesItBack) {
  Handle state = NewHandle(0);
  auto call = [&](int32_t t1, int32_t y) {
    Fill(0, {});  // as the editors put the track back before each call
    ++gFakeClock;
    Paint(state, Mid(60), y, 481, t1);
  };
  call(481, Mid(62));
  EXPECT_EQ("", Notes()) << "a note added in a call enters the track at the next";
  call(500, Mid(62));
  EXPECT_EQ("481:62/120", Notes()) << "the first note at the click, the mouse's pitch";
  call(700, Mid(64));  // beyond 481 + 120: a second note, one scale step up
  call(701, Mid(64));
  EXPECT_EQ("481:62/120 601:64/120", Notes());
  call(560, Mid(64));  // back before the second note's start: it goes
  EXPECT_EQ("481:62/120", Notes());
  DisposeHandle(state);
}

// Coming back over the second note takes it back; the mouse, then near the brush's place as it
// was before the removal and moved up, settles the stroke, so the note left follows the mouse's
// pitch (shown in the track at the next call).
TEST_F(SprayBrush, ABrushTakenBackNearItsPlaceSettlesOnTheMousesPitch) {
  Handle state = NewHandle(0);
  auto call = [&](int32_t t1, int32_t y) {
    Fill(0, {});
    ++gFakeClock;
    Paint(state, Mid(60), y, 481, t1);
  };
  call(481, Mid(62));
  call(500, Mid(62));
  call(700, Mid(64));
  call(701, Mid(64));
  ASSERT_EQ("481:62/120 601:64/120", Notes());
  call(560, Mid(67));
  EXPECT_EQ("481:62/120", Notes());
  call(560, Mid(67));
  EXPECT_EQ("481:67/120", Notes());
  DisposeHandle(state);
}

// The note value shortened from 120 to 60 during a stroke: the editors pass the old less the
// new value (60), by which the brush's place moves, so that the next note starts where the
// last 120-tick note ends (601 + 120 = 721) rather than inside it (601 + 60 = 661).
TEST_F(SprayBrush, ANoteValueChangedDuringTheStrokeKeepsTheNextNoteAfterTheLast) {
  struct Case {
    int32_t correction;
    const char* notes;
  };
  const Case kCases[] = {
      {60, "481:62/120 601:64/120 721:65/60"},
      {0, "481:62/120 601:64/120 661:65/60"},  // no correction: the new note starts inside the last
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.correction);
    gNoteValueState.noteValue = 120;
    Handle state = NewHandle(0);
    auto call = [&](int32_t t1, int32_t y, int32_t correction = 0) {
      Fill(0, {});
      ++gFakeClock;
      Paint(state, Mid(60), y, 481, t1, 50, correction);
    };
    call(481, Mid(62));
    call(500, Mid(62));
    call(700, Mid(64));
    call(701, Mid(64));
    gNoteValueState.noteValue = 60;
    call(800, Mid(67), c.correction);
    call(801, Mid(67));
    EXPECT_EQ(c.notes, Notes());
    DisposeHandle(state);
  }
}

TEST_F(SprayBrush, PatternVelocitiesFollowTheSwingGrid) {
  uint8_t* slot = NewArpSlot(0);
  ASSERT_NE(nullptr, slot);
  std::vector<uint8_t> kept(slot, slot + kArpSlotBytes);
  slot[32] = 0;
  slot[kArpCurrentPattern] = 0;
  uint8_t* pattern = ArpPattern(slot, 0);
  pattern[kArpStepCount] = 4;
  pattern[kArpSecondaryCycle] = 0;
  for (int32_t k = 0; k < 4; ++k) WriteU16BE(ArpStep(pattern, k) + kArpStepVelocity, uint16_t(10 * (k + 1)));
  struct Case {
    int32_t tick, l0, l1, velocity;
  } cases[] = {{1, 120, 120, 10},  {121, 120, 120, 20}, {241, 120, 120, 30}, {2, 120, 120, 20},
               {240, 120, 120, 30}, {481, 120, 120, 10}, {145, 144, 96, 20}, {121, -120, -120, 20}};
  for (const Case& c : cases) EXPECT_EQ(c.velocity, PickPatternVelocity(99, c.tick, c.l0, c.l1)) << c.tick;
  EXPECT_EQ(99, PickPatternVelocity(99, 121, 0, 0)) << "no step length: no division by zero";
  pattern[kArpStepCount] = 0;
  EXPECT_EQ(99, PickPatternVelocity(99, 1, 120, 120)) << "a pattern without steps";
  std::copy(kept.begin(), kept.end(), slot);
}

}  // namespace
