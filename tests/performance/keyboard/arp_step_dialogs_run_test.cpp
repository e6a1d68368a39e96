// The tones row's dialogs run from the program's own nibs: OK stores the boxes and fields into
// the step and the pattern, Cancel leaves both as they were, a note field takes a note name
// and an emptied one is no note.
#include <gtest/gtest.h>

#include <cstring>

#include "performance/keyboard/arp_patterns.h"
#include "performance/keyboard/arp_grid.h"
#include "performance/keyboard/arp_runs.h"
#include "performance/keyboard/arp_step_dialogs.h"
#include "performance/scales/scale_presets.h"
#include "performance/scales/scale_walker.h"
#include "platform/memory/byte_order.h"
#include "platform/resources/resource_files.h"
#include "sequencer/midi/arpeggiator/arp_slots.h"
#include "sequencer/midi/arpeggiator/arp_step_runs.h"
#include "tests/performance/keyboard/arp_slot_fixture.h"
#include "tests/performance/scales/scales_fixture.h"
#include "tests/shell/dialogs/nib_dialog_script.h"
#include "song/model/song_context.h"
#include "toolkit/dialogs/dialog_alerts.h"
#include "toolkit/dialogs/dialog_state.h"
#include "toolkit/dialogs/nib_dialog_text.h"

namespace {

using namespace nib_steps;

class ArpStepDialogRuns : public ArpSlotFixture {
 protected:
  void SetUp() override {
    setenv("ZARIN_HEADLESS", "1", 1);
    InitWindows();
    ui_test::ResetInput();
    InstallErrorReportHooks();
    ResetDialogState();
    gCurrentNibDialog = nullptr;
    ASSERT_EQ(noErr, OpenAppResourceFile(ZARIN_TEST_APP_RESOURCES, &resources_));
    ArpSlotFixture::SetUp();
    pattern_ = ArpPattern(slot_, 0);
  }
  void TearDown() override {
    ArpSlotFixture::TearDown();
    if (resources_ != -1) CloseResFile(resources_);
    ui_test::ResetInput();
  }
  uint8_t* Step(int32_t step) { return ArpStep(pattern_, step); }
  SInt16 resources_ = -1;
  uint8_t* pattern_ = nullptr;
};

TEST_F(ArpStepDialogRuns, TheKeyCombinationStoresItsBoxesAndFields) {
  WriteU16BE(Step(3) + kArpStepChoice, 16 + 0x02);
  RunWithSteps({Set(3, 1), Set(4, 0), Set(6, 1), Set(11, 1), Type(12, -25), Set(14, 1), Type(15, 3), Type(16, -12),
                Press(kOk)},
               [&] { EXPECT_TRUE(RunArpKeyComboDialog(pattern_, 3)); });
  EXPECT_EQ(16 + 0x09, ArpStepField(Step(3), kArpStepChoice)) << "held notes 1 and 4";
  EXPECT_EQ(-25, ArpStepField(Step(3), kArpStepGate));
  EXPECT_EQ(kArpStepOwnGate, Step(3)[kArpStepFlags]);
  EXPECT_EQ(3, Step(3)[kArpStepKeysNeeded]);
  EXPECT_EQ(-12, int8_t(Step(3)[kArpStepKeyOffset]));
}

TEST_F(ArpStepDialogRuns, TheKeyCombinationsCancelKeepsTheStep) {
  WriteU16BE(Step(0) + kArpStepChoice, 2);
  uint8_t before[kArpStepBytes];
  std::memcpy(before, Step(0), kArpStepBytes);
  RunWithSteps({Set(5, 1), Set(14, 1), Type(15, 9), Press(kCancel)},
               [&] { EXPECT_FALSE(RunArpKeyComboDialog(pattern_, 0)); });
  EXPECT_EQ(0, std::memcmp(before, Step(0), kArpStepBytes));
}

TEST_F(ArpStepDialogRuns, TheFixedNotesStoreNamesBoxesAndOptions) {
  SetArpMode(pattern_, kArpFixedKeyMode);  // the drum notes 36, 38, 42, 44, 46, 51, 53, 41
  EnsureArpPatterns(slot_, 1);
  pattern_[kArpNextPattern] = 2;
  ArpPattern(slot_, 1)[kArpNextPattern] = 1;
  RunWithSteps({Type(15, "C3"), Type(16, ""), Type(26, "62"), Set(3, 1), Set(14, 1), Set(40, 1), Set(41, 1),
                Type(42, -60), Set(43, 1), Set(44, 0), Press(kOk)},
               [&] { EXPECT_TRUE(RunArpFixedNotesDialog(slot_, 0, 4)); });
  const uint8_t* notes = pattern_ + kArpFixedKeys;
  EXPECT_EQ(60, notes[0]) << "C3 by the program's octave numbering";
  EXPECT_EQ(0, notes[1]) << "an emptied field is no note";
  EXPECT_EQ(42, notes[2]);
  EXPECT_EQ(62, notes[11]);
  EXPECT_EQ(0, std::memcmp(notes, ArpPattern(slot_, 1) + kArpFixedKeys, 12)) << "the chain's other pattern";
  EXPECT_EQ(16 + 0x801, ArpStepField(Step(4), kArpStepChoice));
  EXPECT_EQ(-60, ArpStepField(Step(4), kArpStepGate));
  EXPECT_EQ(kArpStepOwnGate, Step(4)[kArpStepFlags]);
  EXPECT_EQ(0, pattern_[kArpWalkByte] & kArpFixedNotesFilled) << "the melodic choice clears the drum option";
}

TEST_F(ArpStepDialogRuns, TheFixedNotesCancelKeepsThePattern) {
  SetArpMode(pattern_, kArpFixedKeyMode);
  uint8_t before[kArpPatternBytes];
  std::memcpy(before, pattern_, kArpPatternBytes);
  RunWithSteps({Type(15, "D4"), Set(5, 1), Press(kCancel)}, [&] { EXPECT_FALSE(RunArpFixedNotesDialog(slot_, 0, 0)); });
  EXPECT_EQ(0, std::memcmp(before, pattern_, kArpPatternBytes));
}

// A gate out of range is refused with one error and the dialog stays up with that field in
// focus; a drum note asked for without a drum map on the current track is answered by a
// message and changes no field.
TEST_F(ArpStepDialogRuns, TheFixedNotesRefuseAGateOutOfRangeAndNeedADrumTrack) {
  SetArpMode(pattern_, kArpFixedKeyMode);
  uint8_t* track = gCurrentTrack;
  gCurrentTrack = nullptr;
  const int32_t alerts = CountAlertsShown();
  auto alertUp = [](int32_t n) { return [n](WindowRef w) { return CountAlertsShown() > n && FrontWindow() != w; }; };
  auto alertGone = [](int32_t n) { return [n](WindowRef w) { return CountAlertsShown() >= n && FrontWindow() == w; }; };
  auto dismiss = [](WindowRef) { ui_test::PostKey(kVK_Return, kReturnCharCode); };
  RunWithSteps({Press(28), When(alertUp(alerts), dismiss), When(alertGone(alerts + 1), [](WindowRef w) {
                  EXPECT_EQ(36, GetDialogNoteValue(w, 15)) << "the field keeps its note";
                }),
                Type(42, 150), Press(kOk), When(alertUp(alerts + 1), dismiss),
                When(alertGone(alerts + 2), [](WindowRef) {
                  EXPECT_NE(nullptr, gCurrentNibDialog) << "the dialog stays up";
                  EXPECT_EQ(42u, gDialogFocusItem) << "the refused field has the focus";
                }),
                Type(42, 20), Press(kOk)},
               [&] { EXPECT_TRUE(RunArpFixedNotesDialog(slot_, 0, 1)); });
  gCurrentTrack = track;
  EXPECT_EQ(alerts + 2, CountAlertsShown());
  EXPECT_EQ(20, ArpStepField(Step(1), kArpStepGate));
}

// The step-run editor with the scale presets listed as at start-up: its pop-ups name the
// presets, OK stores the run's parts, the pattern's scale and the slot's option, and the engine
// gets the run's notes at once; Cancel changes nothing.
class StepRunEditorRuns : public ArpStepDialogRuns {
 protected:
  void SetUp() override {
    ArpStepDialogRuns::SetUp();
    presets_.Open(resources_);
  }
  void TearDown() override {
    presets_.Close();
    ArpStepDialogRuns::TearDown();
  }
  // The item of a preset in a scale pop-up (after its first item).
  static int32_t ItemOf(const Scale& record, uint32_t id) {
    for (int32_t i = 0; i + 1 < record.itemCount; ++i)
      if (record.itemIds[i] == id) return i + 2;
    return 0;
  }
  scales_test::PresetFiles presets_;
};

constexpr uint32_t kMajorPreset = 1, kPentatonicPreset = 11;

TEST_F(StepRunEditorRuns, OkStoresTheRunAndTheEngineGetsItsNotes) {
  ASSERT_GT(ItemOf(gScale, kMajorPreset), 0);
  ASSERT_GT(ItemOf(gScale, kPentatonicPreset), 0);
  // The start pop-up lists 49 degrees from two octaves down: item 27 is the third degree up.
  RunWithSteps({Set(13, ItemOf(gScale, kMajorPreset)), Set(20, 27), Type(5, 3), Type(10, 2), Set(8, 0), Set(9, 1),
                Set(7, ItemOf(gScale, kPentatonicPreset)), Set(14, 0), Set(15, 1), Press(kOk)},
               [&] { EXPECT_TRUE(RunArpStepRunDialog(slot_, 0, 2)); });
  EXPECT_EQ(3, Step(2)[kArpStepUpLength]);
  EXPECT_EQ(2, Step(2)[kArpStepDownLength]);
  EXPECT_EQ(kArpRunSecondDown, Step(2)[kArpStepFlags]);
  EXPECT_EQ(kPentatonicPreset, Step(2)[kArpStepUpScale]);
  EXPECT_EQ(0, Step(2)[kArpStepDownScale]) << "the second part keeps the pattern's scale";
  EXPECT_EQ(kMajorPreset, ArpPatternScalePreset(pattern_));
  EXPECT_EQ(kArpRunsRestartWithChord, slot_[kArpSlotOptionByte] & kArpRunsRestartWithChord);
  EXPECT_EQ(2, ArpStepField(Step(2), kArpStepTranspose)) << "the start is the step's interval";
  // From the major scale's third up the pentatonic scale, then down the pattern's major scale.
  const ArpStepRun* run = ArpStepRunAt(0, 0, 2);
  ASSERT_NE(run, nullptr);
  ASSERT_EQ(5, run->count);
  const int8_t notes[] = {4, 7, 9, 7, 5};
  for (int32_t k = 0; k < 5; ++k) EXPECT_EQ(notes[k], run->notes[k]) << "note " << k;
  EXPECT_EQ(7, gArpStates[0].patternScaleSize[0]) << "the major scale handed to the engine";
  EXPECT_FALSE(ArpStepHasRun(0, 0, 1)) << "another step";
  // The interval row now lists the major scale's degrees: 29 of them and its two items.
  EXPECT_EQ(7, ArpGridScaleSize(pattern_));
  EXPECT_EQ(29, ArpGridValueItems(0, ArpGridScaleSize(pattern_)));
  EXPECT_EQ(-14, ArpGridItemValue(0, 0, 7));
}

// Chords chosen for the first part: its pop-up lists the chord presets, and the one chosen
// there is stored as a chord preset.
TEST_F(StepRunEditorRuns, TheFirstPartsScaleComesFromTheChordsWhenAskedFor) {
  ASSERT_GT(gChordScale.itemCount, 2);
  const uint32_t chord = gChordScale.itemIds[1];
  RunWithSteps({Press(17), Set(7, ItemOf(gChordScale, chord)), Type(5, 3), Press(kOk)},
               [&] { EXPECT_TRUE(RunArpStepRunDialog(slot_, 0, 6)); });
  EXPECT_EQ(kArpRunUpChord, Step(6)[kArpStepFlags] & (kArpRunUpChord | kArpRunDownChord));
  EXPECT_EQ(chord, Step(6)[kArpStepUpScale]);
  ASSERT_TRUE(ArpStepHasRun(0, 0, 6));
  uint8_t block[kPresetBlockSize];
  ReadScalePresetBlock(&gChordScale, chord, block);
  EXPECT_EQ(0, std::memcmp(block, ArpStepRunAt(0, 0, 6)->upScale, kArpScaleBytes)) << "the chord's steps";
}

TEST_F(StepRunEditorRuns, ChordPresetsWalkTheChordAndCancelKeepsTheStep) {
  StoreArpStepRun(slot_, 0, 0, ArpStepRunSettings{2, 4, 0, false, false, true, false, 3, 0, kMajorPreset, false});
  // A chord preset walks its tones: from the major scale's third, up the chord.
  ASSERT_TRUE(ArpStepHasRun(0, 0, 0));
  EXPECT_EQ(2, ArpStepField(Step(0), kArpStepTranspose)) << "the start is the step's interval";
  uint8_t before[kArpStepBytes];
  std::memcpy(before, Step(0), kArpStepBytes);
  RunWithSteps({Type(5, 9), Set(4, 1), Press(kCancel)}, [&] { EXPECT_FALSE(RunArpStepRunDialog(slot_, 0, 0)); });
  EXPECT_EQ(0, std::memcmp(before, Step(0), kArpStepBytes));
  // Rotating the steps takes the run along.
  EnsureArpPatterns(slot_, 0);
  HandleKeyboardWindowCommand(nullptr, kArpSlotPopup, kArpRotateForward);
  EXPECT_FALSE(ArpStepHasRun(0, 0, 0));
  EXPECT_TRUE(ArpStepHasRun(0, 0, 1));
  // An empty run (fewer than two notes) is none.
  StoreArpStepRun(slot_, 0, 1, ArpStepRunSettings{0, 1, 0});
  EXPECT_FALSE(ArpStepHasRun(0, 0, 1));
}

}  // namespace
