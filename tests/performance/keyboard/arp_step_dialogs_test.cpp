// What the tones row's dialogs store into a pattern: the key combination (the held notes a
// step plays, its own gate, a further held note moved by an offset) and the fixed notes of a
// mode-6 pattern (the notes, along the chain too, the step's choice of them, the notes'
// option and the velocity they sound at), and what the engine then picks from held keys.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "performance/keyboard/arp_grid.h"
#include "performance/keyboard/arp_panel.h"
#include "performance/keyboard/arp_patterns.h"
#include "performance/keyboard/arp_step_dialogs.h"
#include "performance/keyboard/keyboard_play.h"
#include "platform/memory/byte_order.h"
#include "sequencer/midi/arpeggiator/arp_note_choice.h"
#include "sequencer/midi/arpeggiator/arp_slots.h"
#include "toolkit/dialogs/drawn_popups.h"
#include "tests/performance/keyboard/arp_slot_fixture.h"

namespace {

class ArpStepDialogs : public ArpSlotFixture {
 protected:
  void SetUp() override {
    ArpSlotFixture::SetUp();
    EnsureArpPatterns(slot_, 4);
    for (auto& v : gArpStates[0].velocity) v.store(0);
    fromBar_ = gVelocityFromBar;
    velocity_ = gKeyboardVelocity;
    gVelocityFromBar = 1;
    gKeyboardVelocity = 97;
  }
  void TearDown() override {
    gVelocityFromBar = fromBar_;
    gKeyboardVelocity = velocity_;
    for (auto& v : gArpStates[0].velocity) v.store(0);
    ArpSlotFixture::TearDown();
  }
  uint8_t* Step(int32_t pattern, int32_t step) { return ArpStep(ArpPattern(slot_, pattern), step); }
  uint8_t fromBar_ = 0, velocity_ = 0;
};

// The keys a step picks from held keys (no octave walk).
std::vector<int> Chosen(const uint8_t* step, std::vector<uint8_t> held) {
  ArpState state;
  for (uint8_t k : held) state.velocity[k].store(80);
  ArpChoiceInput in{held.data(), int32_t(held.size()), held.data(), int32_t(held.size()), 0, 0};
  uint8_t out[32] = {};
  uint32_t mask = 0;
  int32_t n = ArpChooseNotes(step, ArpStepField(step, kArpStepChoice), in, &state, out, &mask);
  return std::vector<int>(out, out + n);
}

// Each combination stored: the tone, the gate flag beside the step's other flags, the values
// clamped, the further note only while its box is on; read back as stored; and the keys the
// engine then plays from a held chord of four.
TEST_F(ArpStepDialogs, AKeyCombinationSetsWhatTheStepPlays) {
  struct Case {
    ArpKeyCombo in;
    int tone, gate, keys, offset;
    bool ownGate;
    std::vector<int> plays;
  } const cases[] = {
      {{0x05, true, 30, 0, 0}, 21, 30, 0, 0, true, {48, 55}},
      {{0x0A, false, -40, 4, 12}, 26, -40, 4, 12, false, {52, 59, 71}},
      {{0x00, true, 250, 2, -5}, 16, 99, 2, -5, true, {47}},
      {{0xFF, false, -300, 40, -200}, 16 + 255, -99, 16, -127, false, {48, 52, 55, 59}},
      {{0x01, false, 0, 3, 0}, 17, 0, 3, 0, false, {48, 55}},
  };
  for (const Case& c : cases) {
    uint8_t* step = Step(0, 2);
    step[kArpStepFlags] = kArpStepFixedKey;
    WriteU16BE(step + kArpStepChoice, 3);
    StoreArpKeyCombo(step, c.in);
    EXPECT_EQ(c.tone, ArpStepField(step, kArpStepChoice)) << c.tone;
    EXPECT_EQ(c.gate, ArpStepField(step, kArpStepGate)) << c.tone;
    EXPECT_EQ(c.keys, step[kArpStepKeysNeeded]) << c.tone;
    EXPECT_EQ(c.offset, int8_t(step[kArpStepKeyOffset])) << c.tone;
    EXPECT_EQ(c.ownGate ? kArpStepFixedKey | kArpStepOwnGate : kArpStepFixedKey, step[kArpStepFlags]) << c.tone;
    ArpKeyCombo back = ReadArpKeyCombo(step);
    EXPECT_EQ(c.in.mask, back.mask);
    EXPECT_EQ(c.ownGate, back.ownGate);
    EXPECT_EQ(c.gate, back.gate);
    EXPECT_EQ(c.keys, back.keysNeeded);
    EXPECT_EQ(c.offset, back.keyOffset);
    EXPECT_EQ(c.plays, Chosen(step, {48, 52, 55, 59})) << "tone " << c.tone;
  }
  EXPECT_EQ(0, ArpStepField(Step(0, 1), kArpStepChoice)) << "the neighbouring step is untouched";
}

// A step with a named tone opens the dialog with no held note checked.
TEST_F(ArpStepDialogs, ANamedToneShowsNoCombination) {
  for (int tone : {0, 1, 4, 5}) {
    WriteU16BE(Step(0, 0) + kArpStepChoice, uint16_t(tone));
    EXPECT_EQ(0, ReadArpKeyCombo(Step(0, 0)).mask) << tone;
  }
}

// The fixed notes go to the pattern, or to every pattern of its chain (the loop 0 -> 1 -> 2
// -> 0, pattern 3 apart); the step's mask, gate and the pattern's option are stored, the
// walk byte's other bits kept.
TEST_F(ArpStepDialogs, FixedNotesGoToThePatternOrAlongItsChain) {
  ArpPattern(slot_, 0)[kArpNextPattern] = 2;
  ArpPattern(slot_, 1)[kArpNextPattern] = 3;
  ArpPattern(slot_, 2)[kArpNextPattern] = 1;
  struct Case {
    int pattern;
    bool chain;
    std::vector<int> changed;
  } const cases[] = {{1, false, {1}}, {1, true, {0, 1, 2}}, {2, true, {0, 1, 2}}, {3, true, {3}}};
  for (const Case& c : cases) {
    for (int p = 0; p < 4; ++p) std::memset(ArpPattern(slot_, p) + kArpFixedKeys, 0, 12);
    ArpFixedNotes n;
    for (int k = 0; k < 12; ++k) n.notes[k] = uint8_t(30 + 3 * k);
    n.notes[11] = 0;
    n.wholeChain = c.chain;
    StoreArpFixedNotes(slot_, c.pattern, 0, n);
    for (int p = 0; p < 4; ++p) {
      bool want = std::find(c.changed.begin(), c.changed.end(), p) != c.changed.end();
      const uint8_t* notes = ArpPattern(slot_, p) + kArpFixedKeys;
      EXPECT_EQ(want ? 33 : 0, notes[1]) << "pattern " << p << " storing into " << c.pattern << " chain " << c.chain;
      EXPECT_EQ(0, notes[11]);
    }
  }
}

TEST_F(ArpStepDialogs, FixedNotesSetTheStepsChoiceGateAndOption) {
  uint8_t* p = ArpPattern(slot_, 0);
  struct Case {
    uint16_t mask;
    bool ownGate;
    int gate;
    bool drum;
    uint8_t walkBefore;
    int tone, storedGate;
    uint8_t walkAfter;
  } const cases[] = {
      {0x0003, true, 100, true, 0x0C, 19, 100, 0x2C},
      {0x0800, false, -120, false, 0x2D, 16 + 0x800, -100, 0x0D},
      {0xF001, true, 7, false, 0x00, 17, 7, 0x00},
  };
  for (const Case& c : cases) {
    p[kArpWalkByte] = c.walkBefore;
    ArpFixedNotes n = ReadArpFixedNotes(p, 5);
    n.mask = c.mask;
    n.ownGate = c.ownGate;
    n.gate = c.gate;
    n.drumNotes = c.drum;
    StoreArpFixedNotes(slot_, 0, 5, n);
    const uint8_t* s = ArpStep(p, 5);
    EXPECT_EQ(c.tone, ArpStepField(s, kArpStepChoice)) << c.mask;
    EXPECT_EQ(c.storedGate, ArpStepField(s, kArpStepGate)) << c.mask;
    EXPECT_EQ(c.ownGate, (s[kArpStepFlags] & kArpStepOwnGate) != 0) << c.mask;
    EXPECT_EQ(c.walkAfter, p[kArpWalkByte]) << c.mask;
    ArpFixedNotes back = ReadArpFixedNotes(p, 5);
    EXPECT_EQ(c.mask & 0xFFF, back.mask);
    EXPECT_EQ(c.drum, back.drumNotes);
  }
}

// In mode 6 the fixed notes, never played by hand, sound at the keyboard's velocity; another
// mode leaves the played velocities alone.
TEST_F(ArpStepDialogs, FixedNotesInModeSixTakeTheKeyboardVelocity) {
  uint8_t* p = ArpPattern(slot_, 0);
  for (int mode : {6, 2}) {
    for (auto& v : gArpStates[0].velocity) v.store(0);
    SetArpMode(p, mode);
    ArpFixedNotes n = ReadArpFixedNotes(p, 0);
    n.notes[0] = 40;
    n.notes[3] = 41;
    StoreArpFixedNotes(slot_, 0, 0, n);
    int want = mode == 6 ? 97 : 0;
    EXPECT_EQ(want, gArpStates[0].velocity[40].load()) << "mode " << mode;
    EXPECT_EQ(want, gArpStates[0].velocity[41].load()) << "mode " << mode;
    EXPECT_EQ(0, gArpStates[0].velocity[43].load()) << "a note that is no fixed note, mode " << mode;
  }
}

// The tones pop-up: after the sixteen choices the dialog's item, named for the mode and
// marked for a combination the choices do not offer; the note order marked after it.
TEST_F(ArpStepDialogs, TheTonesPopUpOffersTheDialogAndMarksItsCombinations) {
  uint8_t* p = ArpPattern(slot_, 0);
  struct Case {
    int mode, tone, walk;
    const char* dialog;
    int markedTone;  // -1: none of the sixteen
    bool dialogMarked;
  } const cases[] = {
      {0, 16 + 0x07, 0x00, "Other...", -1, true},  {0, 17, 0x04, "Other...", 6, false},
      {6, 16 + 0x30, 0x08, "Fixed Notes...", -1, true}, {6, 1, 0x0C, "Fixed Notes...", 1, false},
      {2, 7, 0x00, "Other...", -1, false},         {0, 16 + 0x0C, 0x04, "Other...", 15, false},
  };
  for (const Case& c : cases) {
    p[kArpMode] = uint8_t(c.mode);
    p[kArpWalkByte] = uint8_t(c.walk);
    BuildArpGridPopUp(p, 3, c.tone);
    const int dialog = ArpGridValueItems(3);
    Str255 text;
    GetPopUpItemText(dialog, text);
    EXPECT_EQ(std::string(c.dialog), std::string(reinterpret_cast<char*>(text + 1), text[0])) << c.tone;
    EXPECT_EQ(c.dialogMarked, IsPopUpItemMarked(dialog)) << c.tone;
    for (int item = 0; item < dialog; ++item) EXPECT_EQ(item == c.markedTone, IsPopUpItemMarked(item)) << c.tone << " item " << item;
    const int order = c.walk >> 2 & 3;
    for (int k = 0; k < 4; ++k)
      EXPECT_EQ(k == order, IsPopUpItemMarked(dialog + ArpGridDialogItems(3) + 1 + k)) << "note order " << k << " tone " << c.tone;
  }
}

}  // namespace
