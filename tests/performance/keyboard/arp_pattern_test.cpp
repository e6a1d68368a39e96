// The arpeggiator panel's edits of a slot, without its window: a cleared pattern, a slot made
// on first selection, chaining, rotating, transposing, filling, randomising, the tone texts,
// and the panel's check box as the arpeggiator's switch.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "performance/keyboard/arp_grid.h"
#include "performance/keyboard/arp_panel.h"
#include "performance/keyboard/arp_patterns.h"
#include "performance/keyboard/arp_value_drag.h"
#include "platform/memory/byte_order.h"
#include "platform/system/quickdraw_random.h"
#include "sequencer/midi/arpeggiator/arp_slots.h"
#include "song/conductor/timebase.h"
#include "song/model/song_context.h"
#include "tests/performance/keyboard/arp_slot_fixture.h"

namespace {

int16_t StepField(uint8_t* pattern, int32_t step, int32_t field) { return ArpStepField(ArpStep(pattern, step), field); }
void SetStep(uint8_t* pattern, int32_t step, int32_t field, int32_t value) {
  WriteU16BE(ArpStep(pattern, step) + field, uint16_t(int16_t(value)));
}

class ArpPanelEdits : public ArpSlotFixture {};

TEST_F(ArpPanelEdits, ANewSlotStartsWithAClearedPattern) {
  ASSERT_EQ(nullptr, ArpSlotAt(3));
  HandleKeyboardWindowCommand(nullptr, kArpSlotPopup, 4);
  uint8_t* slot = ArpSlotAt(3);
  ASSERT_NE(nullptr, slot);
  EXPECT_EQ(slot, CurrentArpSlot());
  EXPECT_EQ(3, gArpSlots[0][kArpSelectedSlotByte]);
  EXPECT_EQ(9, ReadU16BE(slot + kArpVersion));
  EXPECT_EQ(uint32_t(gTicksPerQuarter), ReadU32BE(slot + kArpResolution));
  uint8_t* p = ArpPattern(slot, 0);
  EXPECT_EQ(16, p[kArpStepCount]);
  EXPECT_EQ(kArpDefaultNoteValue, p[kArpNoteValue]);
  EXPECT_EQ(gNoteValueTicks[kArpDefaultNoteValue], ReadU16BE(p + kArpStepLength));
  EXPECT_EQ(kArpStraightSwing, p[kArpSwing]);
  EXPECT_EQ(kArpNoScale, p[kArpScale]);
  for (int32_t s = 0; s < kArpMaxSteps; ++s) EXPECT_EQ(0, StepField(p, s, kArpStepLengthCode)) << s;
}

// The song keeps the slots: every panel choice that changes a pattern marks it, and one that
// changes nothing (the value it had, a copy to the clipboard) does not.
TEST_F(ArpPanelEdits, ChoicesThatChangeThePatternMarkTheSong) {
  const struct {
    const char* what;
    int32_t command, value;
    bool marks;
  } kCases[] = {
      {"mode", kArpModePopup, 3, true},
      {"choice", kArpChoicePopup, 2, true},
      {"note value", kArpNoteValuePopup, 2, true},
      {"restart flag", kArpFlagBox0, 1, true},
      {"hold", kArpHoldBox, 1, true},
      {"next pattern", kArpNextPatternPopup, 2, true},
      {"that pattern shown", kArpFirstPatternButton + 1, 0, false},
      {"the first shown again", kArpFirstPatternButton, 0, false},
      {"rotate", kArpSlotPopup, kArpRotateForward, true},
      {"copy", kArpSlotPopup, kArpCopyPattern, false},
      {"the mode it has", kArpModePopup, 3, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    SetStep(CurrentArpPattern(), 0, kArpStepLengthCode, 1);  // a step for rotate to move
    gSongModified = 0;
    HandleKeyboardWindowCommand(nullptr, c.command, c.value);
    EXPECT_EQ(c.marks ? 1 : 0, gSongModified);
  }
  for (const auto& [arrows, field] : {std::pair{kArpSwingArrows, kArpSwing}, std::pair{kArpOffsetArrows, kArpGate}}) {
    SCOPED_TRACE(arrows);
    const uint8_t was = CurrentArpPattern()[field];
    gSongModified = 0;
    if (arrows == kArpSwingArrows) SetArpSwing(CurrentArpSlot()[kArpCurrentPattern], was + 1);
    else SetArpOffset(CurrentArpSlot()[kArpCurrentPattern], int8_t(was) + 1);
    EXPECT_EQ(1, gSongModified);
    gSongModified = 0;
    if (arrows == kArpSwingArrows) SetArpSwing(CurrentArpSlot()[kArpCurrentPattern], was + 1);
    else SetArpOffset(CurrentArpSlot()[kArpCurrentPattern], int8_t(was) + 1);
    EXPECT_EQ(0, gSongModified) << "the value it had";
  }
}

// While the arpeggiator plays, its engine (on the clock's thread) moves the slot's step index
// and run state on at every step: a choice that changes nothing the song keeps leaves the song
// unmarked though those bytes moved while it was made.
TEST_F(ArpPanelEdits, ChoicesThatChangeNothingLeaveTheSongWhileTheArpeggiatorPlays) {
  HandleKeyboardWindowCommand(nullptr, kArpModePopup, 3);
  std::atomic<bool> playing{true};
  std::thread engine([&] {
    for (uint8_t step = 0; playing.load(); ++step) {
      std::atomic_ref<uint8_t>(slot_[kArpStepIndex]).store(step, std::memory_order_relaxed);
      std::atomic_ref<uint8_t>(slot_[kArpRunState]).store(step & 1 ? kArpRunStarting : kArpRunNormal,
                                                          std::memory_order_relaxed);
    }
  });
  const struct {
    const char* what;
    int32_t command, value;
  } kCases[] = {{"the mode it has", kArpModePopup, 3}, {"the pattern shown", kArpFirstPatternButton, 0}};
  int32_t moved = 0;  // choices made while a step went by
  gSongModified = 0;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  const char* marked = nullptr;
  while (!marked && moved < 20 && std::chrono::steady_clock::now() < end) {
    for (const auto& c : kCases) {
      const uint8_t before = std::atomic_ref<uint8_t>(slot_[kArpStepIndex]).load(std::memory_order_relaxed);
      HandleKeyboardWindowCommand(nullptr, c.command, c.value);
      moved += std::atomic_ref<uint8_t>(slot_[kArpStepIndex]).load(std::memory_order_relaxed) != before;
      if (gSongModified) marked = c.what;
    }
  }
  playing = false;
  engine.join();
  EXPECT_FALSE(marked) << (marked ? marked : "") << " marked the song";
  EXPECT_GE(moved, 20) << "the steps never moved while a choice was made";
}

TEST_F(ArpPanelEdits, ALinkToItselfIsNoChain) {
  HandleKeyboardWindowCommand(nullptr, kArpFirstPatternButton + 2, 0);
  EXPECT_GE(ArpPatternCount(slot_), 3);
  EXPECT_EQ(2, slot_[kArpCurrentPattern]);
  HandleKeyboardWindowCommand(nullptr, kArpNextPatternPopup, 3);
  EXPECT_EQ(0, ArpPattern(slot_, 2)[kArpNextPattern]);
  HandleKeyboardWindowCommand(nullptr, kArpNextPatternPopup, 6);
  EXPECT_EQ(6, ArpPattern(slot_, 2)[kArpNextPattern]);
  EXPECT_EQ(6, ArpPatternCount(slot_)) << "the patterns up to the target exist";
  EXPECT_EQ(16, ArpPattern(slot_, 5)[kArpStepCount]);
}

TEST_F(ArpPanelEdits, RotateWorksWithinTheCountAndTransposeOnAll) {
  uint8_t* p = CurrentArpPattern();
  p[kArpStepCount] = 5;
  for (int32_t s = 0; s < kArpMaxSteps; ++s) SetStep(p, s, kArpStepTranspose, s);
  RotateArpSteps(p, 1);
  EXPECT_EQ((std::vector<int>{4, 0, 1, 2, 3, 5}),
            (std::vector<int>{StepField(p, 0, 0), StepField(p, 1, 0), StepField(p, 2, 0), StepField(p, 3, 0),
                              StepField(p, 4, 0), StepField(p, 5, 0)}));
  RotateArpSteps(p, -1);
  RotateArpSteps(p, -1);
  EXPECT_EQ(1, StepField(p, 0, 0));
  EXPECT_EQ(0, StepField(p, 4, 0));
  TransposeArpSteps(p, -3);
  EXPECT_EQ(31 - 3, StepField(p, 31, 0)) << "all 32 steps move";
}

TEST_F(ArpPanelEdits, FillRepeatsTheStepsAndLeavesAFullPattern) {
  uint8_t* p = CurrentArpPattern();
  p[kArpStepCount] = 3;
  for (int32_t s = 0; s < kArpMaxSteps; ++s) SetStep(p, s, kArpStepVelocity, s + 1);
  FillArpSteps(p);
  EXPECT_EQ(32, p[kArpStepCount]);
  for (int32_t s = 0; s < kArpMaxSteps; ++s) EXPECT_EQ(s % 3 + 1, StepField(p, s, kArpStepVelocity)) << s;
  uint8_t before[kArpPatternBytes];
  std::memcpy(before, p, sizeof before);
  FillArpSteps(p);
  EXPECT_EQ(0, std::memcmp(before, p, sizeof before)) << "a full pattern stays as it is";
}

TEST_F(ArpPanelEdits, RandomiseNeverChoosesModeSixOrTonesFiveToFifteen) {
  uint8_t* p = CurrentArpPattern();
  for (int32_t seed = 1; seed < 60; ++seed) {
    SetQDGlobalsRandomSeed(seed);
    RandomizeArpPattern(p, kArpRandomizeAll);
    EXPECT_NE(6, p[kArpMode]) << seed;
    EXPECT_GE(p[kArpSwing], 30);
    EXPECT_LE(p[kArpSwing], 70);
    EXPECT_GE(p[kArpStepCount], 2);
    for (int32_t s = 0; s < kArpMaxSteps; ++s) {
      int32_t tone = StepField(p, s, kArpStepChoice), length = StepField(p, s, kArpStepLengthCode);
      EXPECT_FALSE(tone >= 5 && tone <= 15) << seed << " step " << s << " tone " << tone;
      EXPECT_GE(length, 0);
      EXPECT_LE(length, 23);
      int32_t interval = StepField(p, s, kArpStepTranspose);
      EXPECT_GE(interval, -24);
      EXPECT_LE(interval, 24);
      if (p[kArpFlags] & kArpScaleTable) { EXPECT_TRUE(0xAB5 >> ((interval + 24) % 12) & 1) << interval; }
    }
  }
}

TEST_F(ArpPanelEdits, ModeSixFillsTheDrumNotesOnce) {
  uint8_t* p = CurrentArpPattern();
  HandleKeyboardWindowCommand(nullptr, kArpModePopup, 7);
  EXPECT_EQ(6, p[kArpMode]);
  const uint8_t kit[12] = {36, 38, 42, 44, 46, 51, 53, 41, 0, 0, 0, 0};
  EXPECT_EQ(0, std::memcmp(kit, p + kArpFixedKeys, 12));
  EXPECT_TRUE(p[kArpWalkByte] & kArpFixedNotesFilled);
  p[kArpFixedKeys] = 60;
  HandleKeyboardWindowCommand(nullptr, kArpModePopup, 7);
  EXPECT_EQ(60, p[kArpFixedKeys]) << "notes already set are kept";
}

TEST(ArpToneTexts, NamesAndHeldNotes) {
  struct Case {
    int32_t code;
    bool plus;
    int32_t size;
    const char* text;
  } const cases[] = {{0, false, 32, ""},   {7, false, 32, ""},     {16, false, 32, ""},   {1, false, 32, "Chord"},
                     {3, false, 4, "Hi"}, {17, false, 32, "1"},   {21, false, 32, "1+3"}, {16 + 0xE00, false, 32, "10+11+12"},
                     {18, true, 32, "2+"}, {16 + 0xFF, false, 4, "1+2"}};
  for (const Case& c : cases) {
    char text[32] = "junk";
    FormatArpTones(c.code, text, c.plus, c.size);
    EXPECT_STREQ(c.text, text) << c.code;
  }
}

// Degrees of the chromatic scale (no scale given), of a major, a minor and a five-note scale,
// above and below the root, and a buffer too short for the whole name.
TEST(ArpScaleDegrees, NamesDegreesAboveAndBelowTheRoot) {
  static const uint8_t kMajor[7] = {2, 2, 1, 2, 2, 2, 1}, kMinor[7] = {2, 1, 2, 2, 1, 2, 2}, kFive[5] = {2, 2, 3, 2, 3};
  struct Case {
    int32_t index;
    const uint8_t* steps;
    int32_t size, bufferSize;
    const char* text;
  } const cases[] = {
      {0, nullptr, 0, 8, " 1"},   {1, nullptr, 0, 8, "b2"},   {4, nullptr, 0, 8, " 3"},   {6, nullptr, 0, 8, "b5"},
      {11, nullptr, 0, 8, " 7"},  {12, nullptr, 0, 8, " 8"},  {13, nullptr, 0, 8, "b9"},  {24, nullptr, 0, 8, " 15"},
      {-1, nullptr, 0, 8, " -2"}, {-2, nullptr, 0, 8, "b-2"}, {-12, nullptr, 0, 8, " -8"}, {-24, nullptr, 0, 8, " -15"},
      {2, kMajor, 7, 8, " 3"},    {7, kMajor, 7, 8, " 8"},    {-1, kMajor, 7, 8, " -2"},  {-7, kMajor, 7, 8, " -8"},
      {2, kMinor, 7, 8, "b3"},    {5, kMinor, 7, 8, "b6"},    {3, kFive, 5, 8, " 5"},     {5, kFive, 5, 8, " 8"},
      {-2, kFive, 5, 8, " -4"},   {24, nullptr, 0, 3, " 1"},
  };
  for (const Case& c : cases) {
    char text[8] = "junk";
    FormatScaleDegree(c.index, text, c.bufferSize, c.steps, c.size);
    EXPECT_STREQ(c.text, text) << c.index << " of a scale of " << c.size;
  }
}

// The items after a row's values: the velocity row's loop marker (none on the last step of
// the count) and modes, the tones row's note orders (the walk byte's other bits kept); the
// separators and the other rows change nothing.
TEST_F(ArpPanelEdits, TheRowsFurtherItemsSetTheLoopTheModeAndTheOrder) {
  uint8_t* p = ArpPattern(slot_, 0);
  p[kArpStepCount] = 12;
  struct Case {
    int32_t step, row, item, field, before, after;
  } const cases[] = {
      {3, 1, 2, kArpSecondaryCycle, 0, 4},    {11, 1, 2, kArpSecondaryCycle, 4, 0},  {0, 1, 2, kArpSecondaryCycle, 0, 1},
      {5, 1, 0, kArpSecondaryCycle, 7, 7},    {5, 1, 4, kArpVelocityMode, 2, 0},     {5, 1, 5, kArpVelocityMode, 0, 1},
      {5, 1, 6, kArpVelocityMode, 0, 2},      {5, 1, 3, kArpVelocityMode, 1, 1},     {2, 3, 1, kArpWalkByte, 0x2C, 0x20},
      {2, 3, 2, kArpWalkByte, 0x21, 0x25},    {2, 3, 4, kArpWalkByte, 0x00, 0x0C},   {2, 3, 0, kArpWalkByte, 0x08, 0x08},
      {2, 2, 1, kArpWalkByte, 0x08, 0x08},
  };
  for (const Case& c : cases) {
    p[c.field] = uint8_t(c.before);
    RunArpGridRowItem(p, c.step, c.row, c.item);
    EXPECT_EQ(c.after, p[c.field]) << "row " << c.row << " item " << c.item << " on step " << c.step;
  }
}

// A degree chosen for a step that held an absolute note makes its interval relative again;
// with Shift (all) every step of the count.
TEST_F(ArpPanelEdits, ChoosingADegreeEndsAnAbsoluteNote) {
  uint8_t* p = ArpPattern(slot_, 0);
  p[kArpStepCount] = 4;
  for (int32_t s = 0; s < 6; ++s) ArpStep(p, s)[kArpStepFlags] = kArpStepFixedKey | kArpStepOwnGate;
  SetArpGridValue(p, 1, 0, 7, false);
  EXPECT_EQ(kArpStepOwnGate, ArpStep(p, 1)[kArpStepFlags]);
  EXPECT_EQ(kArpStepFixedKey | kArpStepOwnGate, ArpStep(p, 0)[kArpStepFlags]);
  SetArpGridValue(p, 1, 0, -5, true);
  for (int32_t s = 0; s < 4; ++s) EXPECT_EQ(-5, StepField(p, s, kArpStepTranspose)) << s;
  EXPECT_EQ(kArpStepOwnGate, ArpStep(p, 3)[kArpStepFlags]);
  EXPECT_EQ(kArpStepFixedKey | kArpStepOwnGate, ArpStep(p, 4)[kArpStepFlags]) << "beyond the count";
  SetArpGridValue(p, 4, 1, 90, false);
  EXPECT_EQ(kArpStepFixedKey | kArpStepOwnGate, ArpStep(p, 4)[kArpStepFlags]) << "a velocity keeps the note";
}

// A drag of the interval starts from the note the step plays above middle C (an absolute
// note as it is) and of the velocity from the velocity; the pointer's height moves the value,
// held to 0..127. The dragged interval becomes an absolute note, with Shift on every step of
// the count; a dragged velocity leaves the interval as it was. The pop-ups offer the drag as
// the item after the values of those two rows only.
TEST_F(ArpPanelEdits, ADraggedIntervalIsAnAbsoluteNoteAndAVelocityStaysInRange) {
  uint8_t* p = ArpPattern(slot_, 0);
  p[kArpStepCount] = 3;
  struct Start {
    int16_t interval, velocity;
    uint8_t flags;
    int32_t row, start;
  } const starts[] = {
      {7, 90, 0, 0, 67},  {-24, 90, 0, 0, 36}, {70, 0, 0, 0, 127}, {-70, 0, 0, 0, 0},
      {45, 0, kArpStepFixedKey, 0, 45}, {3, 100, 0, 1, 100}, {3, 300, 0, 1, 127},
  };
  for (const Start& c : starts) {
    uint8_t* step = ArpStep(p, 0);
    WriteU16BE(step + kArpStepTranspose, uint16_t(c.interval));
    WriteU16BE(step + kArpStepVelocity, uint16_t(c.velocity));
    step[kArpStepFlags] = c.flags;
    EXPECT_EQ(c.start, ArpDragStartValue(step, c.row)) << c.interval << " row " << c.row;
  }
  struct Move {
    int32_t start, pixelsUp, value;
  } const moves[] = {{60, 0, 60}, {60, 1, 60}, {60, 2 * kArpDragPixels, 62}, {60, -5 * kArpDragPixels, 55},
                     {120, 40 * kArpDragPixels, 127}, {3, -10 * kArpDragPixels, 0}};
  for (const Move& m : moves) EXPECT_EQ(m.value, ArpDraggedValue(m.start, m.pixelsUp)) << m.start << " " << m.pixelsUp;

  for (int32_t s = 0; s < 5; ++s) {
    WriteU16BE(ArpStep(p, s) + kArpStepTranspose, uint16_t(s));
    ArpStep(p, s)[kArpStepFlags] = kArpStepOwnGate;
  }
  StoreArpDraggedValue(p, 1, 1, 33, false);
  EXPECT_EQ(33, StepField(p, 1, kArpStepVelocity));
  EXPECT_EQ(kArpStepOwnGate, ArpStep(p, 1)[kArpStepFlags]) << "a velocity keeps the interval relative";
  StoreArpDraggedValue(p, 1, 0, 72, false);
  EXPECT_EQ(72, StepField(p, 1, kArpStepTranspose));
  EXPECT_EQ(kArpStepFixedKey | kArpStepOwnGate, ArpStep(p, 1)[kArpStepFlags]);
  EXPECT_EQ(kArpStepOwnGate, ArpStep(p, 0)[kArpStepFlags]) << "another step";
  StoreArpDraggedValue(p, 0, 0, 50, true);
  for (int32_t s = 0; s < 3; ++s) EXPECT_EQ(kArpStepFixedKey | kArpStepOwnGate, ArpStep(p, s)[kArpStepFlags]) << s;
  EXPECT_EQ(50, StepField(p, 2, kArpStepTranspose));
  EXPECT_EQ(3, StepField(p, 3, kArpStepTranspose)) << "beyond the count";

  struct Item {
    int32_t row, item;
    bool drag;
  } const items[] = {{0, 0, true}, {1, 1, true}, {0, 1, false}, {1, 2, false}, {2, 1, false}, {3, 1, false}};
  for (const Item& i : items) EXPECT_EQ(i.drag, IsArpGridDragItem(i.row, i.item)) << i.row << " " << i.item;
}

TEST_F(ArpPanelEdits, ThePanelIsTheArpeggiatorsSwitch) {
  HandleKeyboardWindowCommand(nullptr, kArpShowBox, 1);
  EXPECT_EQ(1, gArpeggiatorSwitch);
  EXPECT_TRUE(IsArpPanelShown());
  EXPECT_EQ(1, gArpSlots[0][kArpPanelShownByte]) << "kept in slot 0's record";
  HandleKeyboardWindowCommand(nullptr, kArpShowBox, 0);
  EXPECT_EQ(0, gArpeggiatorSwitch);
}

// The grid draws a run of tied steps as one cell: the run ends at the last tie, at the step
// count (the limit) or at a step that is no tie; a note before the ties is a cell of its own.
TEST_F(ArpPanelEdits, TiedStepsRunUpToTheLastTieWithinTheLimit) {
  uint8_t* p = ArpPattern(slot_, 0);
  const int16_t codes[10] = {4, kArpLengthTie, kArpLengthTie, kArpLengthTie, 8, kArpLengthTie, kArpLengthRest,
                             kArpLengthTie, kArpLengthTie, kArpLengthTie};
  for (int32_t s = 0; s < 10; ++s) SetStep(p, s, kArpStepLengthCode, codes[s]);
  struct Case {
    int32_t column, limit, last;
  } cases[] = {{0, 10, 0}, {1, 10, 3}, {2, 10, 3}, {5, 10, 5}, {6, 10, 6}, {7, 10, 9}, {7, 9, 8}, {7, 7, 7}};
  for (const Case& c : cases) EXPECT_EQ(ArpTieRunLast(p, c.column, c.limit), c.last) << c.column << " within " << c.limit;
}

}  // namespace
