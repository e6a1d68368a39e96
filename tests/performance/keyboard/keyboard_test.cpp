// The on-screen keyboard without its window: where each note lies in the key area, which
// typing key plays which note, and what reaches the MIDI input path when keys are played
// (the clock's key poll fed through the host's key events, as the X server feeds them).
#include <gtest/gtest.h>

#include <vector>

#include "editors/note_entry/note_pencil.h"
#include "performance/keyboard/arp_panel.h"
#include "performance/keyboard/arp_patterns.h"
#include "performance/keyboard/keyboard_keys.h"
#include "performance/keyboard/keyboard_play.h"
#include "performance/keyboard/keyboard_window.h"
#include "performance/performance_tools.h"
#include "platform/events/carbon_events.h"
#include "platform/events/host_input.h"
#include "platform/events/key_codes.h"
#include "platform/memory/byte_order.h"
#include "sequencer/clock/transport_clock.h"
#include "sequencer/midi/arpeggiator/arp_slots.h"
#include "sequencer/midi/realtime_processors.h"
#include "song/documents/document_file.h"
#include "song/documents/document_hooks.h"
#include "toolkit/windows/app_windows.h"

namespace {

// One probe of the key area: a point in key-area coordinates, the octave of the leftmost drawn
// octave, and the note expected there.
struct PointCase {
  int32_t x, y, octave, note;
};

// Above y 37 the keys split into the upper row, where sharps sit between whites (x 0..8 is C,
// 9..15 C sharp); from y 37 down only white keys remain, 12 units each (x 0..12 C, 13..24 D,
// 25..36 E). Each drawn octave is 84 units wide and adds 12 to the note.
TEST(KeyArea, EachPointFindsItsNote) {
  // The last three cases add the octave: x 9, y 40, octave 4 is C, 48; x 134 is G in the second
  // drawn octave, (7 + 1) × 12 + 7 = 103; x 332 is B three octaves on, 13 × 12 + 11 = 167, which
  // is not held to 127.
  const PointCase cases[] = {
      {0, 5, 0, 0},       {0, 50, 0, 0},      {8, 10, 0, 0},      {9, 10, 0, 1},    {15, 10, 0, 1},
      {16, 10, 0, 2},     {21, 10, 0, 3},     {28, 10, 0, 4},     {36, 37, 0, 4},   {37, 10, 0, 5},
      {45, 10, 0, 6},     {76, 10, 0, 11},    {83, 10, 0, 11},    {84, 10, 0, 12},  {12, 38, 0, 0},
      {13, 38, 0, 2},     {24, 58, 0, 2},     {25, 40, 0, 4},     {37, 40, 0, 5},   {49, 40, 0, 7},
      {61, 40, 0, 9},     {73, 40, 0, 11},    {9, 40, 4, 48},     {84 + 50, 45, 7, 103}, {84 * 3 + 80, 5, 10, 167},
  };
  for (const PointCase& c : cases)
    EXPECT_EQ(c.note, KeyboardNoteAtPoint(c.x, c.y, c.octave)) << c.x << "," << c.y << " octave " << c.octave;
}

// Rects read {top, left, bottom, right}: the upper part spans rows 1..37 and the lower part rows
// 37..59, the second octave starting at 84 and the third at 168.
TEST(KeyArea, KeyRectanglesFollowTheEdges) {
  Rect c = GetKeyUpperRect(0, 0), e = GetKeyUpperRect(1, 4), b = GetKeyUpperRect(0, 11);
  EXPECT_EQ((Rect{1, 1, 37, 9}), c);
  EXPECT_EQ((Rect{1, 84 + 28, 37, 84 + 36}), e) << "E is a unit narrower";
  EXPECT_EQ((Rect{1, 76, 37, 84}), b);
  Rect lower{};
  EXPECT_FALSE(GetWhiteKeyLowerRect(0, 1, &lower)) << "C sharp has no lower part";
  ASSERT_TRUE(GetWhiteKeyLowerRect(2, 11, &lower));
  EXPECT_EQ((Rect{37, int16_t(168 + 73), 59, int16_t(168 + 84)}), lower);
}

TEST(TypingKeys, RowsPlayTheirSemitones) {
  const std::vector<std::pair<int32_t, int32_t>> semitones = {
      {kVK_ANSI_Q, 0}, {kVK_ANSI_2, 1}, {kVK_ANSI_W, 2}, {kVK_ANSI_U, 11}, {kVK_ANSI_I, 12}, {kVK_ANSI_P, 16},
      {kVK_ANSI_Z, 12}, {kVK_ANSI_S, 13}, {kVK_ANSI_M, 23}, {kVK_ANSI_Comma, 24}, {kVK_ANSI_Quote, 29}};
  // Quote reaches semitone 29, past two octaves, so the role range exceeds 24.
  for (auto [code, semitone] : semitones) EXPECT_EQ(semitone + 1, TypingKeyRole(code)) << code;
  EXPECT_EQ(kTypingOctaveUp, TypingKeyRole(kVK_ANSI_RightBracket));
  EXPECT_EQ(kTypingOctaveDown, TypingKeyRole(kVK_ANSI_LeftBracket));
  EXPECT_EQ(0, TypingKeyRole(kVK_ANSI_A));
  EXPECT_EQ(0, TypingKeyRole(kVK_Return));
  // Code 60 is expected to have no role.
  EXPECT_EQ(0, TypingKeyRole(60));
}

// Without the panel, widths are 82 plus whole octaves of 84, at least 418 (four octaves) and at
// most 754 (eight). A width rounds to the nearer octave: 455 is below the midpoint 460 and gives
// 418, while 461 gives 502. With the panel, 2000 is held to 50 + 23 × 32, the grid's widest.
TEST(KeyboardWindowSize, AResizeSnapsToWholeOctavesAndTheGridsColumns) {
  struct Case {
    int32_t width;
    bool panel;
    int32_t snapped;
  } const cases[] = {{418, false, 418}, {300, false, 418}, {540, false, 502}, {455, false, 418}, {461, false, 502},
                     {2000, false, 82 + 84 * 8}, {2000, true, 50 + 23 * 32}, {600, true, 82 + 84 * 6}, {418, true, 418}};
  for (const Case& c : cases) EXPECT_EQ(c.snapped, SnapKeyboardWidth(c.width, c.panel)) << c.width << " " << c.panel;
}

// A pattern of more steps than the grid's columns widens the window to a column a step; a
// window wide enough, or without the panel, keeps its width.
TEST(KeyboardWindowSize, APatternsStepsWidenTheWindowToShowThem) {
  // A request: the current width, the pattern's step count, whether the panel shows, and the width
  // expected back.
  struct Case {
    int32_t width, steps;
    bool panel;
    int32_t wanted;
  } const cases[] = {{418, 16, true, 418}, {418, 17, true, 50 + 23 * 17}, {418, 32, true, 50 + 23 * 32},
                     {418, 40, true, 50 + 23 * 32}, {418, 32, false, 418}, {900, 32, true, 900},
                     {502, 20, true, 510}, {418, 3, true, 418}};
  // 17 steps need 50 + 23 × 17 = 441; 40 steps are held to 32 columns; 20 steps from 502 give 510;
  // 3 steps keep 418, since widths never shrink below the one passed.
  for (const Case& c : cases)
    EXPECT_EQ(c.wanted, KeyboardWidthForSteps(c.width, c.steps, c.panel)) << c.width << " " << c.steps << " " << c.panel;
}

// The keys played go into the default input's ring (no thru: nothing is live).
class KeyboardInput : public ::testing::Test {
 protected:
  // Each global that shapes a note-on is pinned: the channel, a velocity of 90 with no spread, and
  // not taken from the bar. The song tick is set so the stamp can be checked, and Drain discards
  // whatever earlier tests left in the ring.
  void SetUp() override {
    input_ = CreateDefaultInputProcessor();
    ASSERT_TRUE(input_);
    // Clearing the captured key map starts the test with no typing key counted as held.
    std::fill(std::begin(gCapturedKeyMap), std::end(gCapturedKeyMap), 0);
    gKeyboardChannel = 0;
    gKeyboardVelocity = 90;
    gKeyboardVelocityRandom = 0;
    gVelocityFromBar = 0;
    gArpSlots[0][kArpOctaveByte] = 0;
    gTransportClock.songTick = 4321;
    Drain();
  }
  void TearDown() override {
    // Releases codes 0..63 and polls once more, so no note begun here stays held into the next
    // test.
    for (int code = 0; code < 64; ++code) PostHostKeyEvent(kEventRawKeyUp, UInt16(code), 0, -1);
    PollKeyboardKeys();
    Drain();
    DisposeDefaultInputProcessor();
  }
  // Pops until the ring is empty, returning the messages oldest first.
  std::vector<RingMessage> Drain() {
    std::vector<RingMessage> out;
    RingMessage m;
    while (PopMidiInputRing(input_, &m)) out.push_back(m);
    return out;
  }
  void Press(UInt16 code, bool down, UInt32 modifiers = 0) {
    PostHostKeyEvent(down ? kEventRawKeyDown : kEventRawKeyUp, code, modifiers, -1);
  }
  RealtimeProcessor* input_ = nullptr;
};

// The channel and octave are changed between press and release. The release still carries the note
// 52 (E in octave 4) it began with, sent as a 0x90 with velocity 0.
TEST_F(KeyboardInput, ATypedNoteEndsWhereItBegan) {
  Press(kVK_ANSI_E, true);
  EXPECT_TRUE(PollKeyboardKeys());
  gKeyboardChannel = 5;
  SetKeyboardOctave(6);
  Press(kVK_ANSI_E, false);
  EXPECT_TRUE(PollKeyboardKeys());
  std::vector<RingMessage> heard = Drain();
  ASSERT_EQ(2u, heard.size());
  EXPECT_EQ(0x90, heard[0].status);
  EXPECT_EQ(4 * 12 + 4, heard[0].data1) << "octave 4 when never set";
  EXPECT_EQ(90, heard[0].data2);
  EXPECT_EQ(4321u, heard[0].tick) << "stamped with the song position";
  EXPECT_EQ(0x90, heard[1].status) << "released on the channel it began on";
  EXPECT_EQ(4 * 12 + 4, heard[1].data1) << "and in its octave";
  EXPECT_EQ(0, heard[1].data2);
}

// T is pressed plainly first. Y pressed under each of Command, Option and Control yields nothing
// from the poll. T's release under Command must still reach the ring as note 55 with velocity 0.
TEST_F(KeyboardInput, ModifiersSuppressPressesButNotReleases) {
  Press(kVK_ANSI_T, true);
  PollKeyboardKeys();
  for (UInt32 modifier : {UInt32(cmdKey), UInt32(optionKey), UInt32(controlKey)}) {
    PostHostModifiersEvent(modifier);
    Press(kVK_ANSI_Y, true, modifier);
    EXPECT_FALSE(PollKeyboardKeys()) << modifier;
    Press(kVK_ANSI_Y, false, modifier);
    PollKeyboardKeys();
    PostHostModifiersEvent(0);
    PollKeyboardKeys();
  }
  Drain();
  PostHostModifiersEvent(cmdKey);
  Press(kVK_ANSI_T, false, cmdKey);
  EXPECT_TRUE(PollKeyboardKeys());
  std::vector<RingMessage> heard = Drain();
  ASSERT_FALSE(heard.empty());
  EXPECT_EQ(4 * 12 + 7, heard.back().data1);
  EXPECT_EQ(0, heard.back().data2) << "the release always goes out";
  PostHostModifiersEvent(0);
}

// The octave stays within 0..7 whether moved by the bracket keys or set directly, and octave keys
// send no MIDI.
TEST_F(KeyboardInput, TheOctaveKeysClampAtZeroAndSeven) {
  SetKeyboardOctave(7);
  Press(kVK_ANSI_RightBracket, true);
  EXPECT_TRUE(PollKeyboardKeys());
  EXPECT_EQ(7, GetKeyboardOctave());
  Press(kVK_ANSI_RightBracket, false);
  EXPECT_FALSE(PollKeyboardKeys()) << "the release of an octave key does nothing";
  SetKeyboardOctave(-3);
  EXPECT_EQ(0, GetKeyboardOctave());
  SetKeyboardOctave(1);
  Press(kVK_ANSI_LeftBracket, true);
  PollKeyboardKeys();
  EXPECT_EQ(0, GetKeyboardOctave());
  EXPECT_TRUE(Drain().empty());
}

// Steps 0..3 carry transposes 0..3. With the panel hidden, the arrow changes nothing. Once shown,
// right rotates the pattern so step 3's value reaches step 0, and left rotates it back.
TEST_F(KeyboardInput, ArrowsRotateThePatternOnlyWhileThePanelShows) {
  HandleKeyboardWindowCommand(nullptr, kArpSlotPopup, 1);
  uint8_t* p = CurrentArpPattern();
  p[kArpStepCount] = 4;
  for (int32_t s = 0; s < 4; ++s) WriteU16BE(ArpStep(p, s) + kArpStepTranspose, uint16_t(s));
  Press(kVK_RightArrow, true);
  PollKeyboardKeys();
  Press(kVK_RightArrow, false);
  PollKeyboardKeys();
  EXPECT_EQ(0, ArpStepField(ArpStep(p, 0), kArpStepTranspose)) << "the panel is hidden";
  gArpSlots[0][kArpPanelShownByte] = 1;
  Press(kVK_RightArrow, true);
  PollKeyboardKeys();
  // A second poll while the key is still down must not rotate again.
  PollKeyboardKeys();  // held: one step only
  EXPECT_EQ(3, ArpStepField(ArpStep(p, 0), kArpStepTranspose));
  Press(kVK_RightArrow, false);
  PollKeyboardKeys();
  Press(kVK_LeftArrow, true);
  PollKeyboardKeys();
  EXPECT_EQ(0, ArpStepField(ArpStep(p, 0), kArpStepTranspose));
  Press(kVK_LeftArrow, false);
  PollKeyboardKeys();
  gArpSlots[0][kArpPanelShownByte] = 0;
  EXPECT_TRUE(Drain().empty()) << "the arrows play no notes";
}

// With a spread r the velocity moves by the random table's next value of row 2r - 1, less r:
// from r below to one less than r above, held to 1..127; the bar's velocity has no spread.
TEST_F(KeyboardInput, VelocityIsTheFieldsOrSpreadByTheRandomTable) {
  // Rows follow the first kRandomVelocityNotes bytes, each kRandomVelocityOffsets long. Spread 2
  // reads row 3 (values 0,1,2,3,…), and spread 40 reads row 79, which alternates 0 and 79.
  auto& table = gTransportClock.randomVelocityTable;
  table.fill(0);
  uint8_t* row3 = table.data() + kRandomVelocityNotes + 3 * kRandomVelocityOffsets;   // spread 2
  uint8_t* row79 = table.data() + kRandomVelocityNotes + 79 * kRandomVelocityOffsets;  // spread 40
  for (int32_t i = 0; i < kRandomVelocityOffsets; ++i) row3[i] = uint8_t(i % 4), row79[i] = uint8_t(i % 2 ? 79 : 0);
  gKeyboardVelocity = 75;
  gKeyboardVelocityRandom = 0;
  EXPECT_EQ(75, GetKeyboardVelocity());
  gKeyboardVelocityRandom = 2;
  // Row 3's values less 2 give -2, -1, 0, 1, -2 around 75.
  for (int expected : {73, 74, 75, 76, 73}) EXPECT_EQ(expected, GetKeyboardVelocity());
  gKeyboardVelocityRandom = 40;
  gKeyboardVelocity = 127;
  // A table value of 0 gives 127 − 40 = 87. Then 79 gives 127 + 79 − 40 = 166, held to 127, and 3
  // + 0 − 40 is held to 1.
  EXPECT_EQ(87, GetKeyboardVelocity());
  EXPECT_EQ(127, GetKeyboardVelocity()) << "held to 127";
  gKeyboardVelocity = 3;
  EXPECT_EQ(1, GetKeyboardVelocity()) << "held to 1";
  gVelocityFromBar = 1;
  EXPECT_EQ(3, GetKeyboardVelocity()) << "the bar's velocity has no spread";
  table.fill(0);
}

// Bends are centred on 0 and sent offset by 8192 as two 7-bit bytes: -8192 becomes 0,0, and 9000
// is held to 8191, which sends 127,127 and is what gPitchBendValue keeps. The mod wheel's 200 is
// held to 127 on controller 1.
TEST_F(KeyboardInput, WheelsAndShortMessages) {
  InjectPitchBend(0);
  InjectPitchBend(-8192);
  InjectPitchBend(9000);
  InjectModWheel(200);
  InjectMidiMessage(0xC3, 17, 0x100);
  std::vector<RingMessage> heard = Drain();
  ASSERT_EQ(5u, heard.size());
  EXPECT_EQ((std::vector<int>{0xE0, 0, 64}), (std::vector<int>{heard[0].status, heard[0].data1, heard[0].data2}))
      << "the centre is 8192 on the wire";
  EXPECT_EQ((std::vector<int>{0, 0}), (std::vector<int>{heard[1].data1, heard[1].data2}));
  EXPECT_EQ((std::vector<int>{127, 127}), (std::vector<int>{heard[2].data1, heard[2].data2}));
  EXPECT_EQ(8191, gPitchBendValue);
  EXPECT_EQ((std::vector<int>{0xB0, 1, 127}), (std::vector<int>{heard[3].status, heard[3].data1, heard[3].data2}));
  EXPECT_EQ(kOneDataByte, heard[4].data2) << "a data2 above 127 makes a two-byte message";
}

// A key event for the capture filter: its character, its virtual key code, its modifiers, and the
// filter's expected return.
struct FilterCase {
  uint8_t character;
  uint16_t keyCode;
  uint16_t modifiers;
  int32_t result;
};

TEST_F(KeyboardInput, CapturedKeysAreSwallowedAndOthersPass) {
  // The keyboard window record is given the keyboard's kind for the test and its previous kind
  // restored at the end.
  const int16_t savedKind = gKeyboardWindowRecord.kind;
  gKeyboardWindowRecord.kind = kKeyboardWindowKind;
  gKeyboardCapture = true;
  gNoteEntryVelocity = 10;
  const FilterCase cases[] = {
      {'q', kVK_ANSI_Q, 0, 0},           // a note key: the poll plays it
      {']', kVK_ANSI_RightBracket, 0, 0},
      {'a', kVK_ANSI_A, 0, 0},           // a letter without a role is swallowed too
      {'q', kVK_ANSI_Q, cmdKey, -9874},  // menus keep Command keys
      {'q', kVK_ANSI_Q, controlKey, -9874},
      {' ', kVK_Space, 0, -9874},        // Play still works
      {'7', 89, 0, 0},                   // a keypad digit sets the note velocity
  };
  // The key code goes in bits 8..15 of the message and the character in the low byte. A return of
  // 0 swallows the key, and -9874 leaves it to the rest of the program.
  for (const FilterCase& c : cases) {
    EventRecord event{};
    event.message = uint32_t(c.keyCode) << 8 | c.character;
    event.modifiers = c.modifiers;
    EXPECT_EQ(c.result, FilterCapturedKey(c.character, &event)) << int(c.character) << " " << c.keyCode;
  }
  // 127 × 7 / 9 is 98.8, which rounds to 99, and adding 4 gives 103.
  EXPECT_EQ(103, gNoteEntryVelocity) << "round (127 x 7 / 9) + 4";
  gKeyboardCapture = false;
  EventRecord event{};
  event.message = uint32_t(kVK_ANSI_Q) << 8 | 'q';
  EXPECT_EQ(-9874, FilterCapturedKey('q', &event)) << "without capture every key passes";
  gKeyboardWindowRecord.kind = savedKind;
}

// An opened document's header hands its keyboard velocity to the keyboard: a value above 0
// becomes the velocity keys and note entry play with; 0 and the negative byte values leave the
// user's velocity alone.
TEST_F(KeyboardInput, ADocumentsKeyboardVelocityBecomesTheKeyboards) {
  struct VelocityCase {
    uint8_t stored;
    int32_t played;
  };
  // 0x80..0xFF are negative as signed bytes, so they are ignored like 0.
  const VelocityCase cases[] = {{100, 100}, {1, 1}, {127, 127}, {0, 64}, {0x80, 64}, {0xFF, 64}};
  InstallKeyboardDocumentHooks();
  for (const VelocityCase& c : cases) {
    gNoteEntryVelocity = 64;
    // Syncing after setting gNoteEntryVelocity to 64 makes the keyboard read 64 too, so an ignored
    // header leaves both values at 64.
    SyncKeyboardVelocityControl();
    uint8_t header[kSongFileHeaderSize] = {};
    header[kFileHeaderKeyboardVelocity] = c.stored;
    ApplyDocumentHeaderSettings(header);
    EXPECT_EQ(c.played, GetKeyboardVelocity()) << int(c.stored);
    EXPECT_EQ(c.played, gNoteEntryVelocity) << int(c.stored);
  }
  // Restoring empty hooks keeps the keyboard's header hook from running in later tests.
  gDocumentHooks = DocumentHooks();
}

}  // namespace
