// The MIDI plug-ins send: handed over from render threads through the bounded queue, and given
// to the MIDI input on the main thread as messages of a source of their own (the plug-in's
// routing word).
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "performance/plugin_midi_output.h"
#include "plugins/host/plugin_host_hooks.h"
#include "plugins/host/plugin_instance.h"
#include "sequencer/midi/realtime_processors.h"
#include "sequencer/transport/transport_engine.h"
#include "sequencer/transport/transport_stop_hooks.h"
#include "tests/test_support.h"

namespace {

constexpr uint32_t kRouting = 0x4321, kOtherRouting = 0x9999;

struct PluginMidiOutputTest : ::testing::Test {
  void SetUp() override {
    DeliverPluginMidiOutput();  // nothing an earlier case left
    saved = gMidiInputs;
    every = std::make_unique<RealtimeProcessor>();
    own = std::make_unique<RealtimeProcessor>();
    own->sourceId = kRouting;
    every->next = own.get();
    gMidiInputs = every.get();
  }
  void TearDown() override {
    ReleasePluginMidiOutput(0);  // nothing held for a later case
    gMidiInputs = saved;
  }
  static std::vector<RingMessage> Take(RealtimeProcessor* p) {
    std::vector<RingMessage> taken;
    RingMessage m;
    while (PopMidiInputRing(p, &m)) taken.push_back(m);
    return taken;
  }
  RealtimeProcessor* saved = nullptr;
  std::unique_ptr<RealtimeProcessor> every, own;
};

// Nothing arrives before the main thread delivers; then the messages arrive in order with
// their ticks, a one-byte message marked as such, from the plug-in's source: the processor
// that takes every source gets all, the one that listens to the plug-in only the plug-in's.
// An output nobody chose (routing 0) and system messages go nowhere.
TEST_F(PluginMidiOutputTest, MessagesArriveFromThePluginsOwnSource) {
  RecordPluginMidiOutput(0x91, 60, 100, 480, kRouting);
  RecordPluginMidiOutput(0xC2, 5, 0xFF, 481, kRouting);
  RecordPluginMidiOutput(0x90, 64, 90, 482, 0);
  RecordPluginMidiOutput(0xF8, 0, 0xFF, 483, kRouting);
  RecordPluginMidiOutput(0x81, 60, 0, 0, kRouting);  // outside rendering: tick 1 at least
  RecordPluginMidiOutput(0x93, 62, 70, 484, kOtherRouting);
  EXPECT_TRUE(Take(every.get()).empty());

  EXPECT_EQ(4, DeliverPluginMidiOutput());
  std::vector<RingMessage> all = Take(every.get());
  ASSERT_EQ(4u, all.size());
  struct Want {
    uint8_t status, data1, data2;
    uint32_t tick, source;
  } want[] = {{0x91, 60, 100, 480, kRouting},
              {0xC2, 5, kOneDataByte, 481, kRouting},
              {0x81, 60, 0, 1, kRouting},
              {0x93, 62, 70, 484, kOtherRouting}};
  for (size_t i = 0; i < all.size(); ++i) {
    EXPECT_EQ(want[i].status, all[i].status) << i;
    EXPECT_EQ(want[i].data1, all[i].data1) << i;
    EXPECT_EQ(want[i].data2, all[i].data2) << i;
    EXPECT_EQ(want[i].tick, all[i].tick) << i;
    EXPECT_EQ(want[i].source, all[i].sourceId) << i;
  }
  std::vector<RingMessage> mine = Take(own.get());
  ASSERT_EQ(3u, mine.size());
  EXPECT_EQ(0x81, mine[2].status);
  EXPECT_EQ(0, DeliverPluginMidiOutput()) << "each message is delivered once";
}

// Several render threads at once lose nothing and keep each thread's order; a queue that the
// main thread does not empty holds its capacity and drops what comes after.
TEST_F(PluginMidiOutputTest, RenderThreadsShareTheQueueAndAFullQueueDrops) {
  constexpr int32_t kThreads = 4, kEach = 60;  // all of it fits a processor's ring
  std::vector<std::thread> threads;
  for (int32_t t = 0; t < kThreads; ++t)
    threads.emplace_back([t] {
      for (int32_t k = 0; k < kEach; ++k) RecordPluginMidiOutput(uint8_t(0x90 | t), uint8_t(k), 100, 1 + k, kRouting);
    });
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(kThreads * kEach, DeliverPluginMidiOutput());
  std::vector<int32_t> next(kThreads, 0);
  for (const RingMessage& m : Take(every.get())) {
    int32_t t = m.status & 0x0F;
    ASSERT_LT(t, kThreads);
    EXPECT_EQ(next[size_t(t)], m.data1) << "thread " << t;
    EXPECT_EQ(uint32_t(m.data1 + 1), m.tick);
    ++next[size_t(t)];
  }
  for (int32_t t = 0; t < kThreads; ++t) EXPECT_EQ(kEach, next[size_t(t)]) << "thread " << t;

  for (int32_t k = 0; k < kPluginMidiOutputQueueSize + 50; ++k) RecordPluginMidiOutput(0x90, 60, 100, 1, kRouting);
  gMidiInputs = nullptr;  // what is delivered goes nowhere
  EXPECT_EQ(kPluginMidiOutputQueueSize, DeliverPluginMidiOutput());
}

// A note the plug-in sends with a length: its note-off, with the tick where the length ends,
// is held until the length has passed, so the note sounds through the thru for that long; what
// comes after the note meanwhile is not held behind it.
TEST_F(PluginMidiOutputTest, ANoteOffWaitsForTheNotesLength) {
  constexpr double kLength = 2.0;  // longer than a loaded machine holds this thread
  const auto start = std::chrono::steady_clock::now();
  RecordPluginMidiOutput(0x90, 60, 100, 480, kRouting);
  RecordPluginMidiOutput(0x80, 60, 0, 720, kRouting, kLength);
  RecordPluginMidiOutput(0xB0, 7, 90, 481, kRouting);
  EXPECT_EQ(2, DeliverPluginMidiOutput());
  std::vector<RingMessage> first = Take(every.get());
  ASSERT_EQ(2u, first.size());
  EXPECT_EQ(0x90, first[0].status);
  EXPECT_EQ(0xB0, first[1].status) << "a message after the note is not held behind its end";

  std::vector<RingMessage> off;
  ASSERT_TRUE(zarin_test::WaitUntil([&] {
    DeliverPluginMidiOutput();
    off = Take(every.get());
    return !off.empty();
  }, 20.0)) << "the note-off never came";
  const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_GE(waited, kLength) << "the note-off came before the note's length had passed";
  ASSERT_EQ(1u, off.size());
  EXPECT_EQ(0x80, off[0].status);
  EXPECT_EQ(60, off[0].data1);
  EXPECT_EQ(720u, off[0].tick) << "the take keeps the note's length";
  EXPECT_EQ(kRouting, off[0].sourceId);
  EXPECT_EQ(0, DeliverPluginMidiOutput());
}

// An input that records gets no more in a pass than its ring has room for: the rest waits in
// the queue for the next pass instead of being lost to the take.
TEST_F(PluginMidiOutputTest, AnInputThatRecordsIsGivenNoMoreThanItsRingHolds) {
  own->record.active.store(1);
  constexpr int32_t kSent = kProcessorRingSize + 44;
  for (int32_t k = 0; k < kSent; ++k) RecordPluginMidiOutput(0xB0, 7, k & 0x7F, 1 + k, kRouting);
  EXPECT_EQ(kProcessorRingSize, DeliverPluginMidiOutput());
  EXPECT_EQ(0, TakeProcessorErrors(own.get()) & kProcessorErrorRingFull) << "a message found the ring full";
  std::vector<RingMessage> taken = Take(own.get());
  EXPECT_EQ(44, DeliverPluginMidiOutput());
  for (const RingMessage& m : Take(own.get())) taken.push_back(m);
  own->record.active.store(0);
  ASSERT_EQ(size_t(kSent), taken.size());
  for (int32_t k = 0; k < kSent; ++k) EXPECT_EQ(uint32_t(1 + k), taken[size_t(k)].tick) << "in order, none lost";
  Take(every.get());
}

// The note-offs held for later go out at once, with the ticks where their notes end, at Stop
// and at a locate (every plug-in's) and when a plug-in closes (its own only): the one already
// held and the one still in the queue. Nothing sounds on after them.
TEST_F(PluginMidiOutputTest, HeldNoteOffsGoOutAtStopALocateAndAClose) {
  const PluginHostHooks savedHost = gPluginHostHooks;
  const TransportStopHooks savedStop = gTransportStopHooks;
  const LocatePoint savedLocate = gLocatePoint;
  InstallPluginMidiOutput();
  PluginInstance* plugin = NewPluginInstanceRecord();
  ASSERT_NE(plugin, nullptr);
  plugin->outputRouting = kRouting;
  const uint32_t pluginId = plugin->id;
  constexpr double kLong = 500.0;  // far beyond the case
  struct Case {
    const char* what;
    void (*act)(uint32_t id);
    bool othersToo;
  } const cases[] = {
      {"Stop", [](uint32_t) { ReleaseHeldNoteOffs(); }, true},
      {"a locate", [](uint32_t) { SetLocatePoint(960); }, true},
      {"the plug-in closes", [](uint32_t id) { gPluginHostHooks.forgetPluginInstance(id); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RecordPluginMidiOutput(0x90, 60, 100, 480, kRouting);
    RecordPluginMidiOutput(0x80, 60, 0, 720, kRouting, kLong);
    RecordPluginMidiOutput(0x91, 62, 100, 490, kOtherRouting);
    RecordPluginMidiOutput(0x81, 62, 0, 730, kOtherRouting, kLong);
    EXPECT_EQ(2, DeliverPluginMidiOutput()) << "the notes begin, their ends are held";
    Take(every.get());
    RecordPluginMidiOutput(0x80, 64, 0, 740, kRouting, kLong);  // still in the queue

    c.act(pluginId);
    std::vector<RingMessage> off = Take(every.get());
    struct Want {
      uint8_t status, key;
      uint32_t tick, source;
    };
    std::vector<Want> want = {{0x80, 60, 720, kRouting}};
    if (c.othersToo) want.push_back({0x81, 62, 730, kOtherRouting});
    want.push_back({0x80, 64, 740, kRouting});
    ASSERT_EQ(want.size(), off.size());
    for (size_t i = 0; i < want.size(); ++i) {
      EXPECT_EQ(want[i].status, off[i].status) << i;
      EXPECT_EQ(want[i].key, off[i].data1) << i;
      EXPECT_EQ(want[i].tick, off[i].tick) << i << ": the take keeps the note's length";
      EXPECT_EQ(want[i].source, off[i].sourceId) << i;
    }
    EXPECT_EQ(0, DeliverPluginMidiOutput());
    if (!c.othersToo) {
      EXPECT_TRUE(Take(every.get()).empty()) << "another plug-in's note ended with the closing one";
      EXPECT_EQ(1, ReleasePluginMidiOutput(0));
      Take(every.get());
    }
  }
  FreePluginInstanceRecord(plugin);
  gLocatePoint = savedLocate;
  gPluginHostHooks = savedHost;
  gTransportStopHooks = savedStop;
}

// A note the plug-in sent to begin later in its block, still waiting at Stop, a locate or a
// close, does not begin, and its note-off does not go either: they would make a note of no
// length. A note already begun still ends, and a note of the same key that begins later is not
// confused with it; what is not a note goes as before.
TEST_F(PluginMidiOutputTest, ANoteNotBegunAtAReleaseDoesNotSound) {
  constexpr double kLater = 300.0, kLong = 500.0;  // far beyond the case
  struct Case {
    const char* what;
    uint32_t routing;
  } const cases[] = {{"Stop or a locate", 0}, {"the plug-in closes", kRouting}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RecordPluginMidiOutput(0x90, 60, 100, 480, kRouting);            // begun
    EXPECT_EQ(1, DeliverPluginMidiOutput());
    Take(every.get());
    RecordPluginMidiOutput(0x80, 60, 0, 720, kRouting, kLong);       // its end, held
    RecordPluginMidiOutput(0x90, 60, 90, 500, kRouting, kLater);     // the same key, not begun
    RecordPluginMidiOutput(0x90, 60, 0, 700, kRouting, kLater + 1);  // its end (a note-on of velocity 0)
    RecordPluginMidiOutput(0x92, 67, 80, 510, kRouting, kLater);     // another, not begun
    RecordPluginMidiOutput(0x82, 67, 0, 600, kRouting, kLater + 2);
    RecordPluginMidiOutput(0xB2, 7, 90, 505, kRouting, kLater);      // not a note
    EXPECT_EQ(0, DeliverPluginMidiOutput());

    EXPECT_EQ(2, ReleasePluginMidiOutput(c.routing));
    std::vector<RingMessage> sent = Take(every.get());
    ASSERT_EQ(2u, sent.size());
    EXPECT_EQ(0xB2, sent[0].status) << "the one due first goes first";
    EXPECT_EQ(0x80, sent[1].status);
    EXPECT_EQ(60, sent[1].data1);
    EXPECT_EQ(720u, sent[1].tick) << "the note begun ends";
    EXPECT_EQ(0, DeliverPluginMidiOutput());
    EXPECT_EQ(0, ReleasePluginMidiOutput(0)) << "nothing of the notes not begun stays waiting";
  }
}

// A message that finds the queue full is lost, and said so as a full input ring is: the inputs
// that record are marked (the end of the record pass reports that part of it was left out), the
// others are not; a queue that had room marks nothing.
TEST_F(PluginMidiOutputTest, AMessageTheFullQueueLosesIsSaidAsAFullRingIs) {
  own->record.active.store(1);
  for (int32_t lost : {0, 1}) {
    SCOPED_TRACE(lost ? "one lost" : "none lost");
    for (int32_t k = 0; k < kPluginMidiOutputQueueSize + lost; ++k) RecordPluginMidiOutput(0xB0, 7, k & 0x7F, 1 + k, kRouting);
    int32_t delivered = 0;
    for (int32_t pass = 0; pass < 16 && delivered < kPluginMidiOutputQueueSize; ++pass) {
      delivered += DeliverPluginMidiOutput();
      Take(own.get());
      Take(every.get());
    }
    EXPECT_EQ(kPluginMidiOutputQueueSize, delivered);
    EXPECT_EQ(lost != 0, (TakeProcessorErrors(own.get()) & kProcessorErrorRingFull) != 0);
    EXPECT_EQ(0, TakeProcessorErrors(every.get())) << "an input that does not record lost nothing of a take";
  }
  own->record.active.store(0);
}

}  // namespace
