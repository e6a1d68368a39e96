// The VST host callback: every opcode's answer, the strings and capabilities it offers, the
// record of opcodes it does not answer, the instance it finds for an effect on each thread,
// idle asked for inside a plug-in's call, and the folder it names to Clickvox, which reads
// its click samples from there.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include "click/click_aiff_writer.h"
#include "sequencer/clock/transport_clock.h"
#include "platform/windows/windows.h"
#include "plugins/library/plugin_table.h"
#include "plugins/host/plugin_instance.h"
#include "plugins/host/plugin_instances.h"
#include "audio/engine/engine_channels.h"
#include "audio/engine/engine_run_state.h"
#include "plugins/host/plugin_host_hooks.h"
#include "plugins/host/vst_dispatch.h"
#include "plugins/host/vst_host_callback.h"
#include "plugins/plugin_idle.h"
#include "song/documents/document_file.h"
#include "tests/plugins/vsthost/vst_test_instance.h"
#include "tests/test_support.h"

namespace {

using vsthost_test::TestVstInstance;

VstIntPtr Call(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr,
               AEffect* effect = nullptr) {
  return HandleAudioMasterCall(effect, opcode, index, value, ptr, 0.0f);
}

// A plug-in's editor window, 100 by 100, in front.
WindowRef NewEditorWindow() {
  Rect bounds{40, 40, 140, 140};
  static const unsigned char kTitle[] = {6, 'E', 'd', 'i', 't', 'o', 'r'};
  return NewCWindow(nullptr, &bounds, kTitle, true, 0, reinterpret_cast<WindowRef>(-1), true, 0);
}

struct HookLog {
  std::vector<uint32_t> refreshes;
  int32_t mixerRedraws = 0;
  struct Midi {
    uint8_t status, data1;
    int32_t data2, tick;
    uint32_t routing;
    double after;
  };
  std::vector<Midi> midi;
};
HookLog gLog;

class VstHostCallbackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gLog = HookLog();
    gPluginHostHooks = {};
    gPluginHostHooks.requestWindowRefresh = [](uint32_t bits) { gLog.refreshes.push_back(bits); };
    gPluginHostHooks.redrawMixerRange = [] { ++gLog.mixerRedraws; };
    gPluginHostHooks.sendPluginMidiOutput = [](uint8_t s, uint8_t d1, int32_t d2, int32_t tick,
                                               uint32_t routing, double after) {
      gLog.midi.push_back({s, d1, d2, tick, routing, after});
    };
    gPendingNeedIdle = 0;
    gDeferredPluginIdle = 0;
  }
  void TearDown() override { gPluginHostHooks = {}; }
};

// Opcodes that need no instance, and those nobody answers: the answer and the mask bit each
// one leaves (word, bit; -1 none).
TEST_F(VstHostCallbackTest, OpcodesAnswerAndRecordWhatTheyDoNotAnswer) {
  struct Case {
    VstInt32 opcode;
    VstIntPtr answer;
    int32_t word, bit;
  };
  const Case cases[] = {
      {kAudioMasterAutomate, 1, -1, 0},
      {kAudioMasterVersion, 2400, -1, 0},
      {kAudioMasterCurrentId, 0, 0, 2},
      {5, 0, 0, 5},
      {kAudioMasterSetTime, 0, 0, 9},
      {kAudioMasterGetNumAutomatableParameters, 65536, -1, 0},
      {kAudioMasterGetSampleRate, 0, 0, 16},
      {kAudioMasterGetCurrentProcessLevel, kVstProcessLevelUser, -1, 0},
      {kAudioMasterGetAutomationState, 0, -1, 0},
      {kAudioMasterOfflineGetCurrentMetaPass, 0, 0, 29},
      {kAudioMasterGetVendorVersion, kSongFileVersion, -1, 0},
      {kAudioMasterSetIcon, 0, 1, 4},
      {kAudioMasterGetLanguage, 0, 1, 6},
      {kAudioMasterCloseWindow, 0, 1, 8},
      {kAudioMasterBeginEdit, 1, -1, 0},
      {kAudioMasterEditFile, 0, 1, 15},
      {63, 0, 1, 31},
      {64, 0, -1, 0},
      {70, 0, -1, 0},
      {-1, 0, -1, 0},
  };
  for (const Case& c : cases) {
    uint32_t before[2] = {gUnansweredOpcodes[0], gUnansweredOpcodes[1]};
    if (c.word >= 0) gUnansweredOpcodes[c.word] &= ~(1u << c.bit);
    uint32_t expected[2] = {gUnansweredOpcodes[0], gUnansweredOpcodes[1]};
    if (c.word >= 0) expected[c.word] |= 1u << c.bit;
    EXPECT_EQ(Call(c.opcode), c.answer) << c.opcode;
    EXPECT_EQ(gUnansweredOpcodes[0], c.word >= 0 ? expected[0] : before[0]) << c.opcode;
    EXPECT_EQ(gUnansweredOpcodes[1], c.word >= 0 ? expected[1] : before[1]) << c.opcode;
  }
}

TEST_F(VstHostCallbackTest, VendorAndProductStringsAreTheirExactBytes) {
  char vendor[32];
  std::memset(vendor, 'x', sizeof vendor);
  EXPECT_EQ(Call(kAudioMasterGetVendorString, 0, 0, vendor), 1);
  EXPECT_EQ(std::memcmp(vendor, "RuvokTechnology\0", 16), 0);
  EXPECT_EQ(vendor[16], 'x') << "16 bytes, no more";
  char product[32];
  std::memset(product, 'x', sizeof product);
  EXPECT_EQ(Call(kAudioMasterGetProductString, 0, 0, product), 1);
  const unsigned char expected[9] = {'Z', 'a', 'r', 'i', 'n', 0xE2, 0x84, 0xA2, 0};
  EXPECT_EQ(std::memcmp(product, expected, 9), 0);
  EXPECT_EQ(product[9], 'x');
  // A null pointer copies nothing and still answers 1.
  EXPECT_EQ(Call(kAudioMasterGetVendorString), 1);
  EXPECT_EQ(Call(kAudioMasterGetProductString), 1);
}

TEST_F(VstHostCallbackTest, CanDoAnswersOnlyItsOwnStringsExactly) {
  for (const char* yes : kHostCanDo) EXPECT_EQ(Call(kAudioMasterCanDo, 0, 0, const_cast<char*>(yes)), 1) << yes;
  for (const char* no : {"SendVstEvents", "sendVstEvents ", "sendVst", "openFileSelector",
                         "sizewindow", ""})
    EXPECT_EQ(Call(kAudioMasterCanDo, 0, 0, const_cast<char*>(no)), 0) << no;
  EXPECT_EQ(Call(kAudioMasterCanDo), 0);
  EXPECT_STREQ(kHostCanDo[kCanDoSendVstMidiEvent], "sendVstMidiEvent");
  EXPECT_STREQ(kHostCanDo[kCanDoReceiveVstMidiEvent], "receiveVstMidiEvent");
}

// Without an instance the calls that need one answer as for none and change nothing.
TEST_F(VstHostCallbackTest, AnUnknownEffectNeverFailsACall) {
  AEffect stranger{};
  EXPECT_EQ(Call(kAudioMasterWantMidi, 0, 0, nullptr, &stranger), 1);
  EXPECT_EQ(Call(kAudioMasterNeedIdle, 0, 0, nullptr, &stranger), 1);
  EXPECT_EQ(gPendingNeedIdle, 1u) << "kept for the instance being opened";
  EXPECT_EQ(Call(kAudioMasterSizeWindow, 300, 200, nullptr, &stranger), -1);
  EXPECT_EQ(Call(kAudioMasterGetDirectory, 0, 0, nullptr, &stranger), 0);
  EXPECT_EQ(Call(kAudioMasterPinConnected, 0, 0, nullptr, &stranger), 0);
  EXPECT_EQ(Call(kAudioMasterProcessEvents, 0, 0, nullptr, &stranger), 0);
  int32_t word = 1;
  EXPECT_EQ(Call(kAudioMasterVendorSpecific, int32_t(0xDEADBEEF), 0, &word, &stranger), 0);
  EXPECT_EQ(Call(kAudioMasterUpdateDisplay, 0, 0, nullptr, &stranger), 1);
  EXPECT_TRUE(gLog.refreshes.empty());
  EXPECT_EQ(FindInstanceForEffect(&stranger), nullptr);
  EXPECT_EQ(FindInstanceForEffect(nullptr), nullptr);
}

TEST_F(VstHostCallbackTest, InstanceOpcodesChangeTheCallersInstance) {
  TestVstInstance plugin(vsthost_test::kLspCompressor);
  ASSERT_TRUE(plugin.ok());
  PluginInstance* instance = plugin.instance();
  AEffect* effect = plugin.effect();
  EXPECT_EQ(FindInstanceForEffect(effect), instance);
  instance->receivesMidi = 0;
  EXPECT_EQ(Call(kAudioMasterWantMidi, 0, 0, nullptr, effect), 1);
  EXPECT_EQ(instance->receivesMidi, 1);
  EXPECT_EQ(Call(kAudioMasterNeedIdle, 0, 0, nullptr, effect), 1);
  EXPECT_TRUE(instance->stateFlags & kPluginStateNeedsIdle);
  EXPECT_EQ(gPendingNeedIdle, 0u);
  EXPECT_EQ(Call(kAudioMasterSizeWindow, 300, 200, nullptr, effect), -1) << "no editor window";

  // Display updates mark the instance and ask for the main editor's redraw, except while the
  // instance's own call is marked quiet.
  EXPECT_EQ(Call(kAudioMasterUpdateDisplay, 0, 0, nullptr, effect), 1);
  EXPECT_EQ(instance->stateFlags & kPluginStateRefreshMask, 2);
  ASSERT_EQ(gLog.refreshes, std::vector<uint32_t>{kRefreshMainEditor});
  instance->stateFlags &= uint16_t(~kPluginStateRefreshMask);
  instance->stateFlags |= kPluginStateNoRefresh;
  Call(kAudioMasterUpdateDisplay, 0, 0, nullptr, effect);
  EXPECT_EQ(instance->stateFlags & kPluginStateRefreshMask, 0);
  MarkPluginDisplayDirtyAlways(instance, 0);
  EXPECT_EQ(instance->stateFlags & kPluginStateRefreshMask, 1);
  EXPECT_EQ(gLog.refreshes.size(), 2u);

  EXPECT_EQ(Call(kAudioMasterEndEdit, 0, 0, nullptr, effect), 1);
  EXPECT_EQ(gLog.mixerRedraws, 1);

  // The vendor-specific refresh takes the plug-in's parameter count again.
  int32_t word = 1;
  instance->parameterCount = 3;
  EXPECT_EQ(Call(kAudioMasterVendorSpecific, 0, 0, &word, effect), 0);
  EXPECT_EQ(Call(kAudioMasterVendorSpecific, int32_t(0xDEADBEEF), 1, &word, effect), 0);
  EXPECT_EQ(instance->parameterCount, 3u);
  EXPECT_EQ(Call(kAudioMasterVendorSpecific, int32_t(0xDEADBEEF), 0, &word, effect), 1);
  EXPECT_EQ(instance->parameterCount, uint32_t(effect->numParams));
}

// Events a plug-in sends go to the plug-in MIDI output with their values while that output is
// used; a note with a length gets its note-off; pressure and program changes carry 0xFF as
// their third value.
TEST_F(VstHostCallbackTest, ProcessEventsHandsThePluginsMidiOn) {
  TestVstInstance plugin(vsthost_test::kDpfBitcrush);
  ASSERT_TRUE(plugin.ok());
  PluginInstance* instance = plugin.instance();
  instance->outputRouting = 0x1234;
  VstMidiEvent note{}, pressure{}, sysex{};
  note.type = kVstMidiType;
  note.midiData[0] = char(0x91);
  note.midiData[1] = 60;
  note.midiData[2] = 100;
  note.noteLength = 300;
  pressure.type = kVstMidiType;
  pressure.midiData[0] = char(0xD2);
  pressure.midiData[1] = 40;
  pressure.midiData[2] = 77;
  sysex.type = kVstSysExType;
  VstEvent* list[3] = {reinterpret_cast<VstEvent*>(&note), reinterpret_cast<VstEvent*>(&sysex),
                       reinterpret_cast<VstEvent*>(&pressure)};
  alignas(VstEvents) char block[sizeof(VstEvents) + sizeof list];
  auto* events = reinterpret_cast<VstEvents*>(block);
  events->numEvents = 3;
  std::memcpy(events->events, list, sizeof list);

  // A plug-in whose MIDI output is not used sends nothing anywhere.
  EXPECT_EQ(Call(kAudioMasterProcessEvents, 0, 0, events, plugin.effect()), 0);
  EXPECT_TRUE(gLog.midi.empty());
  instance->openFlags |= kPluginOpenMidiOutput;
  EXPECT_EQ(Call(kAudioMasterProcessEvents, 0, 0, events, plugin.effect()), 1);
  ASSERT_EQ(gLog.midi.size(), 3u);
  EXPECT_EQ(gLog.midi[0].status, 0x91);
  EXPECT_EQ(gLog.midi[0].data2, 100);
  EXPECT_EQ(gLog.midi[0].tick, 1) << "outside rendering the tick is 1";
  EXPECT_EQ(gLog.midi[0].routing, 0x1234u);
  EXPECT_EQ(gLog.midi[1].status, 0x81) << "the note-off on the note's own channel";
  EXPECT_EQ(gLog.midi[1].data1, 60);
  EXPECT_EQ(gLog.midi[2].status, 0xD2);
  EXPECT_EQ(gLog.midi[2].data2, 0xFF);

  // While a chain renders the note-off comes where the note's length ends: 300 samples at
  // 48 kHz and 120 BPM (480 ticks a quarter) are 6 ticks. Each event is due at its own frame
  // of the block, counted from the render; the note-off its length after the note's frame, so
  // a note late in the block sounds as long as one at its start.
  EngineChannel channel;
  channel.sampleRate = 48000.0f;
  double secondsPerTick = gTransportClock.secondsPerTick;
  gTransportClock.secondsPerTick = 0.5 / 480.0;
  // A frame past the largest block (a plug-in's word) is taken as the block's end.
  instance->maxFrames = 1024;
  struct Case {
    VstInt32 frame, due;
  } const cases[] = {{0, 0}, {240, 240}, {1023, 1023}, {1 << 30, 1024}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frame);
    const VstInt32 frame = c.due;
    note.deltaFrames = c.frame;
    pressure.deltaFrames = frame / 2;
    gLog.midi.clear();
    StorePluginRenderChannel(&channel);
    Call(kAudioMasterProcessEvents, 0, 0, events, plugin.effect());
    StorePluginRenderChannel(nullptr);
    ASSERT_EQ(gLog.midi.size(), 3u);
    EXPECT_EQ(gLog.midi[1].status, 0x81);
    if (c.frame == c.due) {
      EXPECT_EQ(gLog.midi[1].tick - gLog.midi[0].tick, 6);
    }
    EXPECT_DOUBLE_EQ(gLog.midi[0].after, frame / 48000.0);
    EXPECT_DOUBLE_EQ(gLog.midi[1].after - gLog.midi[0].after, 300.0 / 48000.0) << "the note sounds its length";
    EXPECT_DOUBLE_EQ(gLog.midi[2].after, (frame / 2) / 48000.0);
  }
  gTransportClock.secondsPerTick = secondsPerTick;
}

// A size request: the editor's rectangle takes the size in every case; the window follows
// unless the plug-in's entry keeps it at its size.
TEST_F(VstHostCallbackTest, SizeWindowKeepsTheRequestedSizeInTheEditorsRectangle) {
  TestVstInstance plugin(vsthost_test::kLspCompressor);
  ASSERT_TRUE(plugin.ok());
  PluginInstance* instance = plugin.instance();
  instance->editorWindow = NewEditorWindow();
  ASSERT_NE(instance->editorWindow, nullptr);
  struct Case {
    bool fixed;
    int32_t width, height, answer;
  };
  for (const Case& c : {Case{true, 300, 200, -1}, Case{false, 320, 240, 1}}) {
    instance->editorBounds = Rect{10, 20, 0, 0};
    PluginInfoAt(plugin.tableIndex())->pluginFlags = c.fixed ? 0x20u : 0u;  // the entry keeps the window's size
    EXPECT_EQ(Call(kAudioMasterSizeWindow, c.width, c.height, nullptr, plugin.effect()), c.answer);
    EXPECT_EQ(instance->editorBounds.bottom, 10 + c.height);
    EXPECT_EQ(instance->editorBounds.right, 20 + c.width);
    Rect content;
    GetWindowBounds(instance->editorWindow, kWindowContentRgn, &content);
    EXPECT_EQ(content.right - content.left, c.fixed ? 100 : c.width);
  }
  DisposeWindow(instance->editorWindow);
  instance->editorWindow = nullptr;
}

// A plug-in's call from a thread of its own (its editor's, say) waits for the idle pass, and
// reaches there only the plug-in that made it: not another one that has since come to the
// same address, after a plug-in the host was only looking at, or one that was closed.
TEST_F(VstHostCallbackTest, AKeptCallReachesOnlyThePluginThatMadeIt) {
  TestVstInstance gone(vsthost_test::kLspCompressor);
  TestVstInstance later(vsthost_test::kLspCompressor);
  ASSERT_TRUE(gone.ok() && later.ok());
  PluginInstance* instance = later.instance();
  instance->editorWindow = NewEditorWindow();
  ASSERT_NE(instance->editorWindow, nullptr);
  PluginInfoAt(later.tableIndex())->pluginFlags = 0;
  AEffect* const ownEffect = later.effect();
  AEffect* const goneEffect = gone.effect();
  AEffect looked{};  // a plug-in being looked at, never opened
  struct Case {
    const char* what;
    AEffect* caller;
  } const cases[] = {{"a plug-in only looked at", &looked}, {"a plug-in closed since", goneEffect}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::thread own([&] { HandleAudioMasterCall(c.caller, kAudioMasterSizeWindow, 320, 240, nullptr, 0.0f); });
    own.join();
    // The caller's code is gone and the later plug-in sits where its effect was.
    gone.instance()->effect = nullptr;
    instance->effect = c.caller;
    instance->editorBounds = Rect{10, 20, 0, 0};
    RunDeferredPluginIdle();
    instance->effect = ownEffect;
    gone.instance()->effect = goneEffect;
    EXPECT_EQ(instance->editorBounds.bottom, 0) << "another plug-in's call sized the window";
  }
  std::thread own([&] { HandleAudioMasterCall(ownEffect, kAudioMasterSizeWindow, 320, 240, nullptr, 0.0f); });
  own.join();
  RunDeferredPluginIdle();
  EXPECT_EQ(instance->editorBounds.bottom, 10 + 240) << "the plug-in's own call";
  DisposeWindow(instance->editorWindow);
  instance->editorWindow = nullptr;
}

// A call kept for the idle pass answers at once what it would answer on the main thread when it
// fails: a window that cannot take the size, and any call that finds no room to be kept.
TEST_F(VstHostCallbackTest, AKeptCallAnswersItsFailure) {
  TestVstInstance plugin(vsthost_test::kLspCompressor);
  ASSERT_TRUE(plugin.ok());
  PluginInstance* instance = plugin.instance();
  AEffect* effect = plugin.effect();
  WindowRef window = NewEditorWindow();
  ASSERT_NE(window, nullptr);
  int32_t word = 1;
  auto fromThread = [&](VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr) {
    VstIntPtr answer = 0;
    std::thread own([&] { answer = HandleAudioMasterCall(effect, opcode, index, value, ptr, 0.0f); });
    own.join();
    return answer;
  };
  struct Case {
    const char* what;
    bool window, fixed, full;
    VstIntPtr size, refresh;
  } const cases[] = {
      {"a window that takes the size", true, false, false, 1, 1},
      {"no editor window", false, false, false, -1, 1},
      {"a window that keeps its size", true, true, false, -1, 1},
      {"no room to keep the call", true, false, true, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PluginInfoAt(plugin.tableIndex())->pluginFlags = c.fixed ? 0x20u : 0u;
    SetPluginEditorWindow(instance, c.window ? window : nullptr);
    if (c.full) {  // the plug-in's thread moves a thousand parameters while no idle pass comes:
                   // each move keeps a place of its own (a repeated request would wait in one,
                   // and so would the moves of one parameter once the queue is half full)
      std::thread own([&] {
        for (int32_t n = 0; n < 1000; ++n) HandleAudioMasterCall(effect, kAudioMasterAutomate, n, 0, nullptr, 0.5f);
      });
      own.join();
    }
    EXPECT_EQ(fromThread(kAudioMasterSizeWindow, 320, 240, nullptr), c.size);
    EXPECT_EQ(fromThread(kAudioMasterVendorSpecific, int32_t(0xDEADBEEF), 0, &word), c.refresh);
    RunDeferredPluginIdle();
  }
  SetPluginEditorWindow(instance, nullptr);
  DisposeWindow(window);
}

// The current instance is per thread: while the main thread opens a plug-in (no instance
// yet), a call from the engine thread still finds its own instance, and a render's current
// instance never answers for the main thread.
TEST_F(VstHostCallbackTest, TheCurrentInstanceBelongsToItsThread) {
  TestVstInstance first(vsthost_test::kLspCompressor);
  TestVstInstance second(vsthost_test::kDpfBitcrush);
  ASSERT_TRUE(first.ok() && second.ok());
  gOpeningPlugin = kOpeningPluginPending;
  EXPECT_EQ(FindInstanceForEffect(first.effect()), nullptr) << "inside an entry point";
  PluginInstance* found = nullptr;
  std::thread engine([&] {
    gOpeningPlugin = second.instance()->id;
    found = FindInstanceForEffect(first.effect());
    Call(kAudioMasterWantMidi, 0, 0, nullptr, first.effect());
  });
  engine.join();
  gOpeningPlugin = 0;
  EXPECT_EQ(found, first.instance());
  EXPECT_EQ(first.instance()->receivesMidi, 1);
  EXPECT_EQ(FindInstanceForEffect(second.effect()), second.instance());
}

// The process level a plug-in is told: real time inside an engine channel's render, offline
// inside the render of a file (the channel made for it) while the offline words are set, the
// user's level outside any render.
TEST_F(VstHostCallbackTest, TheProcessLevelFollowsTheChannelThatRenders) {
  struct Case {
    const char* what;
    int channel;  // 0 none, 1 an engine channel, 2 the file render's channel
    bool offlineWords;
    VstIntPtr level;
  };
  const Case cases[] = {
      {"outside a render", 0, false, kVstProcessLevelUser},
      {"an engine channel", 1, false, kVstProcessLevelRealtime},
      {"an engine channel while a file renders", 1, true, kVstProcessLevelRealtime},
      {"the file render's channel", 2, true, kVstProcessLevelOffline},
      {"on the main thread while a file renders", 0, true, kVstProcessLevelOffline},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    auto channel = std::make_unique<EngineChannel>();
    channel->offlineRender = k.channel == 2 ? 1 : 0;
    StorePluginRenderChannel(k.channel ? channel.get() : nullptr);
    gEngineStateWords[1] = k.offlineWords ? 1 : 0;
    EXPECT_EQ(Call(kAudioMasterGetCurrentProcessLevel), k.level);
    gEngineStateWords[1] = 0;
    StorePluginRenderChannel(nullptr);
  }
}

// Idle asked for inside a plug-in's call runs nothing there: the idle pass runs it later,
// and never while a chain renders.
TEST_F(VstHostCallbackTest, IdleInsideAPluginsCallWaitsForTheIdlePass) {
  TestVstInstance plugin(vsthost_test::kLspCompressor);
  ASSERT_TRUE(plugin.ok());
  plugin.instance()->stateFlags |= kPluginStateNeedsIdle;
  auto rendering = std::make_unique<EngineChannel>();
  EngineChannel* channel = rendering.get();
  StorePluginRenderChannel(channel);
  EXPECT_EQ(Call(kAudioMasterIdle, 0, 0, nullptr, plugin.effect()), 1);
  EXPECT_EQ(Call(kAudioMasterGetCurrentProcessLevel), kVstProcessLevelRealtime);
  EXPECT_EQ(gDeferredPluginIdle, 0u) << "no idle work is asked for during a render";
  gEngineStateWords[1] = 1;  // a render into a file goes on meanwhile: the engine's render stays real-time
  EXPECT_EQ(Call(kAudioMasterGetCurrentProcessLevel), kVstProcessLevelRealtime);
  gEngineStateWords[1] = 0;
  StorePluginRenderChannel(nullptr);
  EXPECT_EQ(Call(kAudioMasterIdle, 0, 0, nullptr, plugin.effect()), 1);
  EXPECT_EQ(gDeferredPluginIdle, 1u);
  EXPECT_TRUE(plugin.instance()->stateFlags & kPluginStateNeedsIdle) << "nothing ran yet";
  PluginWindowsIdle();
  EXPECT_EQ(gDeferredPluginIdle, 0u);
  // The plug-in did not ask for idle calls (effIdle answers 0): its flag is cleared.
  EXPECT_FALSE(plugin.instance()->stateFlags & kPluginStateNeedsIdle);
}

// A parameter count a plug-in announces later (the vendor-specific refresh) is bounded as
// at the open, and one announced inside a render frees nothing there: the idle pass takes
// it. Counts: far too many, none, a negative one.
TEST_F(VstHostCallbackTest, ALateParameterCountIsBoundedAndTakenOutsideTheRender) {
  TestVstInstance plugin(vsthost_test::kLspCompressor);
  ASSERT_TRUE(plugin.ok());
  PluginInstance* instance = plugin.instance();
  AEffect* effect = plugin.effect();
  const VstInt32 own = effect->numParams;
  const struct {
    VstInt32 reported;
    uint32_t kept;
  } cases[] = {{0x7FFFFFFF, kMaxPluginParameters}, {0, 0}, {-5, 0}, {own, uint32_t(own)}};
  int32_t word = 1;
  auto rendering = std::make_unique<EngineChannel>();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reported);
    effect->numParams = c.reported;
    const uint32_t before = instance->parameterCount;
    const float* tables = instance->parameterMinimum;
    StorePluginRenderChannel(rendering.get());
    EXPECT_EQ(Call(kAudioMasterVendorSpecific, int32_t(0xDEADBEEF), 0, &word, effect), 1);
    StorePluginRenderChannel(nullptr);
    EXPECT_EQ(before, instance->parameterCount) << "changed inside the render";
    EXPECT_EQ(tables, instance->parameterMinimum) << "freed inside the render";
    PluginWindowsIdle();
    EXPECT_EQ(c.kept, instance->parameterCount);
  }
  effect->numParams = own;
}

// A plug-in that changed its program itself and asks for a display update: the next idle
// pass takes the plug-in's program into the insert's program word and redraws the mixer and
// the main editor; the refresh it asked for is then done.
TEST_F(VstHostCallbackTest, TheIdlePassTakesAProgramThePluginChose) {
  TestVstInstance plugin(vsthost_test::kDpfSynth);
  ASSERT_TRUE(plugin.ok());
  PluginInstance* instance = plugin.instance();
  instance->programWord = 7;  // what the insert knew before the plug-in changed it
  EXPECT_EQ(Call(kAudioMasterUpdateDisplay, 0, 0, nullptr, plugin.effect()), 1);
  gLog.refreshes.clear();
  PluginWindowsIdle();
  EXPECT_EQ(instance->programWord, int32_t(plugin.effect()->dispatcher(plugin.effect(), kEffGetProgram, 0, 0, nullptr, 0)));
  EXPECT_EQ(instance->stateFlags & kPluginStateRefreshMask, 0);
  ASSERT_FALSE(gLog.refreshes.empty());
  EXPECT_EQ(gLog.refreshes.back() & (kRefreshMainEditor | kRefreshMixer), kRefreshMainEditor | kRefreshMixer);
}

// Clickvox asks for its folder when it is switched on and reads its two clicks there: the
// answer is the folder of the plug-in's own file, wherever that is.
TEST_F(VstHostCallbackTest, ClickvoxReadsItsClicksFromTheFolderTheHostNames) {
  zarin_test::TempFolder withClicks, withoutClicks;
  std::vector<float> bar(400), beat(400);
  for (size_t i = 0; i < bar.size(); ++i) {
    bar[i] = float(i + 1) / 1024.0f;
    beat[i] = -float(i + 1) / 1024.0f;
  }
  ASSERT_EQ(WriteClickAiffFile(withClicks.File("MBar.aif").c_str(), bar.data(), 400, 44100.0), noErr);
  ASSERT_EQ(WriteClickAiffFile(withClicks.File("MBeat.aif").c_str(), beat.data(), 400, 44100.0), noErr);
  for (const auto* folder : {&withClicks, &withoutClicks})
    std::filesystem::copy_file(CLICKVOX_PATH, folder->File("Clickvox.so"));

  TestVstInstance clicks(withClicks.File("Clickvox.so"));
  ASSERT_TRUE(clicks.ok());
  auto* folder = reinterpret_cast<const char*>(
      Call(kAudioMasterGetDirectory, 0, 0, nullptr, clicks.effect()));
  ASSERT_NE(folder, nullptr);
  EXPECT_EQ(std::filesystem::path(folder), std::filesystem::path(withClicks.path()));
  clicks.SendMidi(0x90, 60, 127);
  std::vector<float> out = clicks.Render(256);
  for (size_t f = 0; f < 256; ++f) ASSERT_NEAR(out[f], bar[f], 1.0f / 32768.0f) << f;

  TestVstInstance silent(withoutClicks.File("Clickvox.so"));
  ASSERT_TRUE(silent.ok());
  silent.SendMidi(0x90, 60, 127);
  for (float sample : silent.Render(256)) ASSERT_EQ(sample, 0.0f);
}

// A plug-in's own thread calls the host while the main thread closes instances: the call looks
// at records in the table (to find its own, and through the one it finds) and never at one
// that is being deleted. Many rounds of records made and closed against calls that search them
// all and that write into the one they find; the sanitizer build tells a record read after it
// was deleted.
TEST_F(VstHostCallbackTest, APluginsThreadNeverReadsARecordTheMainThreadCloses) {
  constexpr int32_t kRounds = 20000, kLive = 4;
  AEffect effects[kLive] = {};
  AEffect stranger{};  // known to no instance: the search goes through every record
  std::atomic<bool> done{false};
  std::atomic<int32_t> calls{0};
  std::thread own([&] {
    for (int32_t n = 0; !done.load(std::memory_order_relaxed); ++n) {
      HandleAudioMasterCall(&effects[n % kLive], kAudioMasterWantMidi, 0, 0, nullptr, 0.0f);
      HandleAudioMasterCall(&stranger, kAudioMasterNeedIdle, 0, 0, nullptr, 0.0f);
      calls.fetch_add(1, std::memory_order_relaxed);
    }
  });
  ASSERT_TRUE(zarin_test::WaitUntil([&] { return calls.load() > 0; }, 20.0)) << "the plug-in's thread never called";
  PluginInstance* records[kLive] = {};
  for (int32_t round = 0; round < kRounds; ++round) {
    for (int32_t k = 0; k < kLive; ++k) {
      records[k] = NewPluginInstanceRecord();
      ASSERT_NE(records[k], nullptr);
      records[k]->effect = &effects[k];
    }
    for (int32_t k = 0; k < kLive; ++k) FreePluginInstanceRecord(records[k]);
  }
  done = true;
  own.join();
  RunDeferredPluginIdle();
  for (AEffect& effect : effects) EXPECT_EQ(FindInstanceForEffect(&effect), nullptr);
  EXPECT_EQ(gPendingNeedIdle.load(), 1u) << "the stranger's call was answered as one of no instance";
}

// Plug-in threads whose looks at the records follow each other without a pause (each begins its
// next look before the other ends its own, as threads calling the host on every round of their
// loops do) never keep a record the main thread closes from being deleted: only the looks begun
// before it left the table are waited for, and those end.
TEST_F(VstHostCallbackTest, LooksWithoutAPauseLeaveNoClosedRecordUndeleted) {
  std::atomic<int32_t> step{-2};  // 0 once both threads look; then each takes its turn
  std::atomic<bool> done{false};
  auto relay = [&](int32_t turn) {
    BeginInstanceReading();
    step.fetch_add(1);
    while (!done.load()) {
      const int32_t now = step.load();
      if (now < 0 || now % 2 != turn) {
        std::this_thread::yield();
        continue;
      }
      EndInstanceReading();  // the other thread looks meanwhile
      BeginInstanceReading();
      step.fetch_add(1);
    }
    EndInstanceReading();
  };
  std::thread first(relay, 0), second(relay, 1);
  const bool relaying = zarin_test::WaitUntil([&] { return step.load() > 8; }, 20.0);
  EXPECT_TRUE(relaying) << "the threads never took turns";
  for (int32_t n = 0; relaying && n < 4; ++n) {
    PluginInstance* record = NewPluginInstanceRecord();
    EXPECT_NE(record, nullptr);
    if (record == nullptr) break;
    FreePluginInstanceRecord(record);
    EXPECT_EQ(CountUndeletedInstanceRecords(), 0) << "close " << n << " left its record undeleted";
    if (CountUndeletedInstanceRecords() != 0) break;
  }
  done = true;
  first.join();
  second.join();
}

// A look that outlasts the main thread's bound leaves the record it closed undeleted, not lost:
// the next close after the look has ended deletes it.
TEST_F(VstHostCallbackTest, ARecordALongLookKeptIsDeletedByTheNextClose) {
  const int32_t undeleted = CountUndeletedInstanceRecords();
  PluginInstance* kept = NewPluginInstanceRecord();
  PluginInstance* next = NewPluginInstanceRecord();
  ASSERT_TRUE(kept != nullptr && next != nullptr);
  std::atomic<int32_t> phase{0};
  std::thread look([&] {
    BeginInstanceReading();
    phase = 1;
    zarin_test::WaitUntil([&] { return phase.load() == 2; }, 60.0);
    EndInstanceReading();
  });
  EXPECT_TRUE(zarin_test::WaitUntil([&] { return phase.load() == 1; }, 20.0)) << "the look never began";
  FreePluginInstanceRecord(kept);  // waits for the look until the bound, then goes on
  EXPECT_EQ(CountUndeletedInstanceRecords(), undeleted + 1);
  phase = 2;
  look.join();
  FreePluginInstanceRecord(next);
  EXPECT_EQ(CountUndeletedInstanceRecords(), 0) << "the record kept was never deleted";
}

}  // namespace
