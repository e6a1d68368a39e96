// Modifier tests, the busy cursor, random numbers and the engine-state tests.
#include <gtest/gtest.h>

#include "audio/engine/engine_run_state.h"
#include "platform/system/host_time.h"
#include "platform/system/quickdraw_random.h"
#include "sequencer/midi/realtime_processor_chain.h"
#include "sequencer/midi/realtime_processors.h"
#include "application/app/engine_state_tests.h"
#include "base/busy_cursor.h"
#include "base/event_records.h"
#include "base/modifier_keys.h"
#include "base/random_numbers.h"
#include "song/instruments/processor_chain_hooks.h"

namespace {

// Each case writes one modifier word into gLastEvent and checks all four queries against it;
// btnState and alphaLock show that bits other than the four keys turn none of the queries on.
TEST(ModifierKeys, TestTheLastEvent) {
  struct Case { uint16_t modifiers; bool command, shift, option, control; };
  const Case cases[] = {{0, false, false, false, false},
                        {cmdKey, true, false, false, false},
                        {shiftKey | btnState, false, true, false, false},
                        {optionKey | controlKey, false, false, true, true},
                        {alphaLock, false, false, false, false}};
  for (const Case& k : cases) {
    gLastEvent.modifiers = k.modifiers;
    EXPECT_EQ(IsCommandModifierDown(), k.command) << k.modifiers;
    EXPECT_EQ(IsShiftModifierDown(), k.shift) << k.modifiers;
    EXPECT_EQ(IsOptionModifierDown(), k.option) << k.modifiers;
    EXPECT_EQ(IsControlModifierDown(), k.control) << k.modifiers;
  }
  gLastEvent.modifiers = shiftKey;
  // Only shiftKey is down here, so this passes because one bit of the asked mask is set, while the
  // next line fails because none of cmdKey or optionKey is.
  EXPECT_TRUE(TestLastEventModifier(cmdKey | shiftKey));
  EXPECT_FALSE(TestLastEventModifier(cmdKey | optionKey));
  // A value-initialised record clears the shift bit left above, so later tests read no stale
  // modifiers.
  gLastEvent = EventRecord();
}

// SpinBusyCursor advances a frame on every call, so the first frame can be any of the set,
// depending on state left by earlier calls.
TEST(BusyCursor, StepsThroughEightFramesAtMostOncePerTenTicks) {
  SpinBusyCursor();
  int16_t first = GetCursorResourceId();
  ASSERT_GE(first, kBusyCursorFirstId);
  ASSERT_LT(first, kBusyCursorFirstId + kBusyCursorFrames);
  for (int i = 1; i <= kBusyCursorFrames; ++i) {
    SpinBusyCursor();
    // Frames count on from the first and wrap. For example, with 8 frames and the first at offset
    // 6, the third call expects offset (6 + 3) % 8 = 1.
    EXPECT_EQ(GetCursorResourceId(), kBusyCursorFirstId + (first - kBusyCursorFirstId + i) % kBusyCursorFrames);
  }
  // Just spun: the next step is 10 ticks away, so two calls now change nothing.
  uint32_t start = TickCount();
  int16_t shown = GetCursorResourceId();
  SpinBusyCursorIfDue();
  SpinBusyCursorIfDue();
  // If kBusyCursorStepTicks or more ticks passed between the spin and the two calls, a step is
  // allowed, so the check is made only when they ran within the interval.
  if (TickCount() - start < kBusyCursorStepTicks) {
    EXPECT_EQ(GetCursorResourceId(), shown);
  }
  // RestoreArrowCursor puts the arrow back whatever frame the spin had reached.
  RestoreArrowCursor();
  EXPECT_EQ(GetCursorResourceId(), kArrowCursorId);
}

TEST(RandomNumbers, BoundedAndRepeatable) {
  // A bound of zero gives zero from both functions.
  EXPECT_EQ(RandomBelow(0), 0u);
  EXPECT_EQ(RandomSigned(0), 0);
  // Reseeding with the same value repeats the sequence, so the second run can be compared draw for
  // draw with the first.
  SetQDGlobalsRandomSeed(12345);
  uint32_t expected[50];
  // Each expected value is one Random() draw, sign-extended to 32 bits and then taken modulo 100.
  // For example, a draw of -1 becomes 4294967295, giving 95.
  for (uint32_t& v : expected) v = uint32_t(int32_t(Random())) % 100;
  SetQDGlobalsRandomSeed(12345);
  // RandomBelow(100) must match the values above one for one, so it uses exactly one Random() per
  // call.
  for (uint32_t v : expected) EXPECT_EQ(RandomBelow(100), v);
  bool sawNegative = false;
  for (int i = 0; i < 200; ++i) {
    // RandomSigned(n) stays strictly between -n and n, and over 200 draws at least one must be
    // negative.
    int32_t s = RandomSigned(10);
    EXPECT_GT(s, -10);
    EXPECT_LT(s, 10);
    sawNegative |= s < 0;
    EXPECT_LT(RandomBelow(7), 7u);
  }
  EXPECT_TRUE(sawNegative);
}

// With both state words zero even mode 1 is out. Modes are cut to their low six bits: 65 acts as
// 1, 67 as 3 and 0xC4 as 4, while 33 keeps bit 5 and is out.
TEST(EngineState, ModeSetUsesTheLowSixBits) {
  struct Case { uint32_t w0, w1; uint8_t mode; bool in; };
  const Case cases[] = {{0, 0, 1, false}, {1, 0, 1, true},  {0, 1, 3, true},   {1, 1, 4, true},
                        {1, 0, 6, true},  {1, 0, 2, false}, {1, 0, 65, true},  {1, 0, 67, true},
                        {1, 0, 33, false}, {1, 0, 0, false}, {1, 0, 0xC4, true}};
  for (const Case& k : cases) {
    gEngineStateWords[0] = k.w0;
    gEngineStateWords[1] = k.w1;
    // The mode is read from byte 3 of gAudioModeRecord.
    gAudioModeRecord[3] = k.mode;
    EXPECT_EQ(IsEngineModeInSet(), k.in) << int(k.mode);
  }
  // The globals go back to zero so later tests start from a neutral engine state.
  gEngineStateWords[0] = gEngineStateWords[1] = 0;
  gAudioModeRecord[3] = 0;
}

TEST(EngineState, MarksOnlyActiveRunningChains) {
  InsertChainRecord chains[4];
  EngineChannel channels[4];
  // Only channel 0 is active, not stopping and linked to a chain, since the loop below gives
  // chains to channels 0 to 2 only.
  channels[0].active = 1;                          // marked
  channels[1].active = 0;                          // inactive
  channels[2].active = 1, channels[2].stop = 1;    // stopping
  channels[3].active = 1;                          // no chain
  for (int i = 0; i < 3; ++i) channels[i].chain = &chains[i];
  // The function answers 0 for every channel, marked or not, and for a null channel.
  for (EngineChannel& c : channels) EXPECT_EQ(MarkActiveChannelChain(&c, nullptr), 0);
  EXPECT_EQ(MarkActiveChannelChain(nullptr, nullptr), 0);
  EXPECT_EQ(chains[0].mark, 1);
  EXPECT_EQ(chains[1].mark, 0);
  EXPECT_EQ(chains[2].mark, 0);
}

TEST(RealtimeProcessorChain, FlagsAndStatesOfEveryProcessor) {
  InstallProcessorChainHooks();
  RealtimeProcessor processors[3];
  processors[0].next = &processors[1];
  processors[1].next = &processors[2];
  gRealtimeProcessors = &processors[0];
  // FlagAllRealtimeProcessors ORs 3 into each flag word, so 0x1204 becomes 0x1207 and processor
  // 0's zero becomes 0x0003.
  processors[1].flags = 0x1204;
  processors[2].state[5] = 9;
  FlagAllRealtimeProcessors();
  EXPECT_EQ(processors[0].flags, 0x0003);
  EXPECT_EQ(processors[1].flags, 0x1207);
  // The words are kept under the first mask and the second is ORed in: (0x1207 & 0x00FF) | 0x3300
  // = 0x3307, and processor 2's 0x0003 becomes 0x3303.
  UpdateRealtimeProcessorFlags(0x00FF, 0x3300);
  EXPECT_EQ(processors[1].flags, 0x3307);
  // Only the state bytes are cleared here; processor 2 keeps its flags of 0x3303.
  ResetRealtimeProcessorStates();
  EXPECT_EQ(processors[2].state[5], 0);
  EXPECT_EQ(processors[2].flags, 0x3303);
  processors[2].state[1] = 4;
  // This clears the low two flag bits of each processor, so 0x3307 becomes 0x3304, and it clears
  // the state bytes as well.
  ResetRealtimeProcessors();
  for (const RealtimeProcessor& p : processors) EXPECT_EQ(p.flags & 3, 0);
  EXPECT_EQ(processors[1].flags, 0x3304);
  EXPECT_EQ(processors[2].state[1], 0);
  // The global list is unhooked so no later code walks these stack objects after the test returns.
  gRealtimeProcessors = nullptr;
}

}  // namespace
