// Walking insert chains and the per-plug-in values read and written through them: positions,
// channel counts, output bus bytes, the channel map, tags, gains, bypass, latency, preparing
// and suspending a chain, and moving a plug-in.
#include "tests/plugins/instances/chain_fixture.h"

#include <cstring>
#include <string>

#include "audio/devices/audio_driver.h"
#include "audio/engine/engine_channels.h"
#include "audio/engine/engine_state.h"
#include "audio/render/channel_render.h"
#include "plugins/render/plugin_midi_delivery.h"
#include "plugins/render/plugin_midi_ring.h"
#include "plugins/render/plugin_render_hooks.h"
#include "plugins/host/insert_racks.h"
#include "plugins/host/plugin_settings.h"
#include "song/instruments/instrument_record.h"
#include "song/instruments/instrument_table.h"
#include "song/instruments/rack_automation_fields.h"
#include "audio/engine/automation_records.h"
#include "song/model/audio_engine_hooks.h"

namespace {

// A plug-in removed from a rack takes its parameter points with it; the points of the plug-ins
// after it follow them to their new positions, and the rack's other points stay.
TEST_F(ChainTest, ARemovedPluginsPointsGoAndTheLaterOnesFollowTheirPlugins) {
  // Three effects form the chain, held by a zeroed 158-byte rack handle.
  for (int i = 0; i < 3; ++i) Add(2, 2);
  Handle rack = NewHandleClear(158);
  SetRackChainHead(rack, head_);
  // This local Point hides the toolbox Point inside this test body.
  struct Point {
    uint32_t time;
    uint8_t kind;
    int32_t plugin;  // chain position for kind 3
  };
  // Parameter points name plug-ins 0, 1, 2, 1, with a volume point at 30. Removing position 1
  // drops the points at 20 and 50. The point at 40 moves from 2 to 1, while 10 stays at 0 and the
  // volume point stays, giving {10,0}, {30,-1}, {40,1}.
  const std::vector<Point> before = {{10, kAutomationParameter, 0}, {20, kAutomationParameter, 1},
                                     {30, kAutomationVolume, 0},    {40, kAutomationParameter, 2},
                                     {50, kAutomationParameter, 1}};
  Handle list = Handle();
  int32_t at = -1;
  for (const Point& p : before) {
    // The record just added starts kAutomationRecordSize bytes before at, which is where its
    // plug-in index is written.
    ASSERT_EQ(noErr, AddAutomationRecord(&list, &at, p.time, 100, 64, p.kind));
    if (p.kind == kAutomationParameter) AutomationView{reinterpret_cast<uint8_t*>(*list) + at - kAutomationRecordSize}.SetPluginIndex(p.plugin);
  }
  SetRackAutomationList(rack, list);
  const PluginInstance* last = GetChainPlugin(head_, 2);
  // The second removal names a position past the two left, so the chain and list stay as they are.
  RemoveRackPlugin(rack, 1);
  RemoveRackPlugin(rack, 5);  // past the chain: nothing
  // The head is read back from the rack, since the removal rewrites the chain stored there.
  head_ = GetRackChainHead(rack);
  ASSERT_EQ(2, CountChainPlugins(head_));
  EXPECT_EQ(last, GetChainPlugin(head_, 1));
  std::vector<std::pair<uint32_t, int32_t>> after;
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(*list);
  // Fixed-size records are walked until the end marker. Volume points are reported as -1, since
  // only parameter points carry a plug-in index.
  for (Size off = 0; off + kAutomationRecordSize <= GetHandleSize(list); off += kAutomationRecordSize) {
    AutomationView point{const_cast<uint8_t*>(bytes + off)};
    if (point.Time() >= kAutomationEndOfPoints) break;
    after.push_back({point.Time(), point.Kind() == kAutomationParameter ? point.PluginIndex() : -1});
  }
  EXPECT_EQ((std::vector<std::pair<uint32_t, int32_t>>{{10, 0}, {30, -1}, {40, 1}}), after);
  // Three points plus the end record means the two removed records were cut from the handle, not
  // merely marked.
  EXPECT_EQ(4 * kAutomationRecordSize, GetHandleSize(list)) << "the end record stays";
  // The list is detached from the rack before it is disposed.
  SetRackAutomationList(rack, Handle());
  DisposeHandle(list);
  DisposeHandle(rack);
}

// A removed plug-in's output routing stays with the rack: its bus bytes pass to the plug-ins
// left, and when it was the head its bus layout to the new head; a rack whose instrument is
// removed plays no instrument any more.
TEST_F(ChainTest, ARemovedPluginsOutputRoutingPassesToTheChainLeft) {
  PluginInstance* synth = Add(0, 6);
  Add(2, 2);
  Add(2, 2);
  Handle rack = NewHandleClear(158);
  SetRackChainHead(rack, head_);
  SetRackFlags(rack, kRackFlagInstrument);
  LayOutStereoBuses(synth, 6);
  // The arguments run bus, head, pair, device, second. Each of the three buses gets pair = bus,
  // device 7 and second 10 + bus, written to every plug-in of the chain.
  for (int32_t bus = 0; bus < 3; ++bus) ASSERT_EQ(noErr, SetChainBusBytes(bus, head_, uint8_t(bus), 7, uint8_t(10 + bus)));
  // The later plug-ins lost their copy (as a plug-in loaded behind the routing would have it).
  for (int32_t n = 1; n < 3; ++n) std::memset(GetChainPlugin(head_, n)->outputBusBytes, 0, 3 * 32);
  struct Step {
    int32_t position;
    bool wasHead;
  };
  // First a later plug-in goes, while the synth is still head and holds its own bytes. Then the
  // head goes, leaving the third plug-in, whose zeroed bytes must be refilled from the removed
  // one.
  for (Step step : {Step{1, false}, Step{0, true}}) {
    SCOPED_TRACE(step.wasHead ? "the head removed" : "a later plug-in removed");
    RemoveRackPlugin(rack, step.position);
    head_ = GetRackChainHead(rack);
    const PluginInstance* first = GetChainPlugin(head_, 0);
    ASSERT_TRUE(first);
    for (int32_t bus = 0; bus < 3; ++bus) {
      uint8_t device = 0, second = 0, pair = 0;
      ASSERT_EQ(noErr, GetPluginOutputBusInfo(first, bus, &device, &second, &pair));
      EXPECT_EQ(10 + bus, second) << "bus " << bus;
      EXPECT_EQ(bus, pair) << "bus " << bus;
    }
    // Only when the head went does the new head take its layout (three outputs, stereoOutputs 7)
    // and the rack lose its instrument flag.
    if (step.wasHead) {
      EXPECT_EQ(3, first->outputCount);
      EXPECT_EQ(7u, first->stereoOutputs);
      EXPECT_FALSE(GetRackFlags(rack) & kRackFlagInstrument) << "no instrument is left in the rack";
    } else {
      EXPECT_TRUE(GetRackFlags(rack) & kRackFlagInstrument) << "the instrument stays";
    }
  }
  DisposeHandle(rack);
}

// An instrument named after its plug-in takes its default name back when the last plug-in
// of its rack is removed, and keeps its name while one is left.
TEST_F(ChainTest, AnInstrumentLeftWithoutPluginsTakesItsDefaultNameBack) {
  Add(0, 2);
  Add(2, 2);
  ASSERT_EQ(noErr, CreateInstrumentTable(2, kDeviceKindPlugin));
  uint8_t* record = GetInstrumentRecord(1);
  // The instrument name is a Pascal string at kInstName: a length byte, then the characters.
  const std::string defaultName(reinterpret_cast<const char*>(record + kInstName + 1), record[kInstName]);
  Handle rack = NewHandleClear(158);
  SetRackChainHead(rack, head_);
  InstrumentView(record).SetInsertRack(rack);
  // The octal 007 is the length byte of the 7-letter name. The copy leaves out the trailing NUL: 8
  // bytes.
  const unsigned char kSampler[] = "\007Sampler";
  std::memcpy(record + kInstName, kSampler, sizeof kSampler - 1);
  auto name = [&] { return std::string(reinterpret_cast<const char*>(record + kInstName + 1), record[kInstName]); };
  // One plug-in is still left after this removal, so the name stays. The second removal empties
  // the chain and brings back the name captured before.
  RemoveRackPlugin(rack, 0);
  EXPECT_EQ("Sampler", name()) << "a plug-in is left";
  RemoveRackPlugin(rack, 0);
  head_ = GetRackChainHead(rack);
  EXPECT_EQ(0u, head_);
  EXPECT_EQ(defaultName, name());
  InstrumentView(record).SetInsertRack(Handle());
  DisposeHandle(rack);
  DisposeInstrumentTable();
}

// Stop's reset reaches the plug-ins of the active instruments' racks only (switched off and on
// again), and none while the engine plays them.
TEST_F(ChainTest, StopResetsThePluginsOfTheActiveInstrumentsOnly) {
  PluginInstance* p = Add(2, 2);
  FakeEffect& fake = FakeOf(p);
  ASSERT_EQ(noErr, CreateInstrumentTable(2, 0));
  Handle rack = NewHandleClear(158);
  SetRackChainHead(rack, head_);
  InstrumentView entry(GetInstrumentRecord(0));
  entry.SetInsertRack(rack);
  // Instrument 0 has the rack but is inactive, and instrument 1 is active without a rack, so the
  // first reset reaches no plug-in.
  entry.SetFlags(uint8_t(entry.Flags() & ~kInstFlagActive));
  InstrumentView(GetInstrumentRecord(1)).SetFlags(kInstFlagActive);  // active, no rack
  fake.calls.clear();
  ResetActiveInstrumentRacks();
  EXPECT_TRUE(fake.CallsOf(kEffMainsChanged).empty()) << "an inactive instrument's plug-in was reset";

  // Once active, the plug-in is switched off and on, seen as kEffMainsChanged 0 followed by 1.
  entry.SetFlags(kInstFlagActive);
  ResetActiveInstrumentRacks();
  std::vector<DispatchCall> mains = fake.CallsOf(kEffMainsChanged);
  ASSERT_EQ(2u, mains.size());
  EXPECT_EQ(0, mains[0].value);
  EXPECT_EQ(1, mains[1].value);

  fake.calls.clear();
  // With the hook answering 2, the reset sends nothing. The hook is cleared right after, so later
  // tests do not see that state.
  gSongAudioEngineHooks.playState = [] { return uint16_t(2); };
  ResetActiveInstrumentRacks();
  gSongAudioEngineHooks.playState = nullptr;
  EXPECT_TRUE(fake.CallsOf(kEffMainsChanged).empty()) << "a plug-in the engine renders was reset";
  entry.SetInsertRack(Handle());
  DisposeHandle(rack);
  DisposeInstrumentTable();
}

TEST_F(ChainTest, WalkingCountsAndPositions) {
  // Traced counts: the first input comes from a (0) and the first output from a (2). The largest
  // output is b's 4, the last output is c's 2, and the largest input is c's 4.
  PluginInstance* a = Add(0, 2);
  PluginInstance* b = Add(2, 4);
  PluginInstance* c = Add(4, 2);
  EXPECT_EQ(3, CountChainPlugins(head_));
  EXPECT_EQ(a, GetChainPlugin(head_, 0));
  EXPECT_EQ(c, GetChainPlugin(head_, 2));
  // Positions outside 0 to count minus 1, including negative ones, give null.
  EXPECT_EQ(nullptr, GetChainPlugin(head_, 3));  // n equal to the count
  EXPECT_EQ(nullptr, GetChainPlugin(head_, -1));
  // One call sets each plug-in's chain position, enabled outputs and automation list.
  AssignChainIndices(head_, 0x5, Handle(77));
  EXPECT_EQ(2, c->chainPosition);
  EXPECT_EQ(0x5u, b->enabledOutputs);
  EXPECT_EQ(77u, a->automationList.id);
  int32_t firstIn, firstOut, largestOut, lastOut, largestIn;
  GetChainChannelCounts(head_, &firstIn, &firstOut, &largestOut, &lastOut, &largestIn);
  EXPECT_EQ(0, firstIn);
  EXPECT_EQ(2, firstOut);
  EXPECT_EQ(4, largestOut);
  EXPECT_EQ(2, lastOut);
  EXPECT_EQ(4, largestIn);
  EXPECT_EQ(a, FindInstrumentInChain(head_));
  EXPECT_TRUE(IsInstrumentPlugin(a));
  EXPECT_FALSE(IsInstrumentPlugin(b));
  EXPECT_EQ(1, ChainReceivesMidi(head_));
  EXPECT_EQ(0, IsConverterInChain(head_));
  EXPECT_EQ(1, a->useCount);
  // Mode 1 writes the tag and mode 0 reads it back into the same word.
  uint32_t tag = 0xCAFE;
  AccessChainPluginTag(head_, 1, &tag, 1);
  tag = 0;
  AccessChainPluginTag(head_, 1, &tag, 0);
  EXPECT_EQ(0xCAFEu, tag);
  EXPECT_EQ(effectIndex_, GetPluginTableIndex(b));
}

TEST_F(ChainTest, OutputBusBytesAndTheChannelMap) {
  PluginInstance* a = Add(2, 2);
  PluginInstance* b = Add(2, 2);
  AudioDriverOps driver;
  driver.driverId = 3;
  AudioDriverOps* saved = gOutputDevices;
  // Device byte 3 now names the only listed driver. The previous list is put back at the end.
  gOutputDevices = &driver;
  // Bus 31 is accepted and 32 is refused, so buses run 0 to 31. One call writes the bytes of every
  // plug-in in the chain, as the loop checks for both a and b.
  EXPECT_EQ(noErr, SetChainBusBytes(31, head_, 5, 3, 9));
  EXPECT_EQ(paramErr, SetChainBusBytes(32, head_, 6, 3, 9));
  uint8_t device = 0, second = 0, pair = 0;
  for (PluginInstance* p : {a, b}) {
    EXPECT_EQ(noErr, GetPluginOutputBusInfo(p, 31, &device, &second, &pair));
    EXPECT_EQ(3, device);
    EXPECT_EQ(9, second);
    EXPECT_EQ(5, pair);
  }
  EXPECT_EQ(paramErr, GetPluginOutputBusInfo(a, 32, &device, &second, &pair));
  // No device byte, or one naming no audio driver: not connected.
  EXPECT_EQ(noErr, GetPluginOutputBusInfo(a, 0, &device, &second, &pair));
  EXPECT_EQ(kBusNotConnected, device);
  // Device 4 names no driver in the list (only 3 does), so the bus reads as not connected.
  SetChainBusBytes(1, head_, 0, 4, 0);
  GetPluginOutputBusInfo(a, 1, &device, &second, &pair);
  EXPECT_EQ(kBusNotConnected, device);
  gOutputDevices = saved;

  uint8_t second2 = 7;
  // Writing with mode 1 answers the stored value 0x21 and keeps second2 = 7. Reading with mode 0
  // gives both back, while index 13 answers 0.
  EXPECT_EQ(0x21, AccessPluginChannelMap(12, a, 1, &second2, 0x21));
  second2 = 0;
  EXPECT_EQ(0x21, AccessPluginChannelMap(12, a, 0, &second2, 0));
  EXPECT_EQ(7, second2);
  EXPECT_EQ(0, AccessPluginChannelMap(13, a, 1, &second2, 0x55));

  struct Seen {
    PluginInstance* used;
    int32_t outputs;
  } seen{nullptr, 0};
  // With IO config 0x1, exactly one output is visited.
  SetPluginIOConfig(a, 0x1, 1);
  ForEachPluginOutput(a, [](void* context, int32_t, uint8_t, uint8_t, uint8_t) {
    ++static_cast<Seen*>(context)->outputs;
  }, &seen);
  EXPECT_EQ(a, seen.used);
  EXPECT_EQ(1, seen.outputs);
}

TEST_F(ChainTest, BypassSuspendsAndResumes) {
  PluginInstance* a = Add(2, 2);
  FakeEffect& fake = FakeOf(a);
  // Bypassing suspends the plug-in (mains 0) without setting change flag 0x10. Clearing it with
  // the third argument 2 resumes it (mains 1) and sets 0x10.
  SetPluginBypass(a, 1, 1);
  EXPECT_EQ(1, GetBypassState(a));
  EXPECT_EQ(0, fake.LastMains());
  EXPECT_EQ(0, a->changeFlags & 0x10);
  SetPluginBypass(a, 0, 2);
  EXPECT_EQ(0, GetBypassState(a));
  EXPECT_EQ(1, fake.LastMains());
  EXPECT_EQ(0x10, a->changeFlags & 0x10);
  PluginSettings settings;
  SetPluginBypass(a, 1, 1);
  a->receivesMidi = 1;
  SaveBypassState(a, &settings);
  a->bypass = 0;
  a->receivesMidi = 0;
  // With 0 as the last argument only bypass comes back; with 1 receivesMidi is restored as well.
  RestoreBypassState(a, &settings, 0);
  EXPECT_EQ(1, a->bypass);
  EXPECT_EQ(0, a->receivesMidi);
  RestoreBypassState(a, &settings, 1);
  EXPECT_EQ(1, a->receivesMidi);
}

TEST_F(ChainTest, LatencyPreparingAndSuspendingAChain) {
  PluginInstance* a = Add(2, 2, 10);
  PluginInstance* b = Add(2, 2, 20);
  PluginInstance* c = Add(2, 2, 5);
  // 10 + 20 + 5 = 35 with the second argument 0. With the third argument 1 only a's 10 is counted.
  EXPECT_EQ(35u, SumChainLatency(head_, 0, 0));
  EXPECT_EQ(10u, SumChainLatency(head_, 0, 1));
  FakeOf(b).effect.initialDelay = 40;
  // b's new delay of 40 is not seen until the second argument asks for a refresh: 10 + 40 + 5 =
  // 55.
  EXPECT_EQ(35u, SumChainLatency(head_, 0, 0));
  EXPECT_EQ(55u, SumChainLatency(head_, 1, 0));  // refreshed
  SetPluginBypass(b, 1, 1);
  gEngineSampleRate = 96000.0f;
  gAudioBufferFrames = 333;
  // Copies gEngineSampleRate and gAudioBufferFrames into each plug-in and resumes them, except b,
  // which is bypassed. Both globals are put back to 44100 and 1024 at the end.
  PrepareChainPlugins(head_);
  for (PluginInstance* p : {a, b, c}) {
    EXPECT_EQ(96000.0f, p->sampleRate);
    EXPECT_EQ(333u, p->maxFrames);
  }
  EXPECT_EQ(1, FakeOf(a).LastMains());
  EXPECT_EQ(0, FakeOf(b).LastMains());  // a bypassed plug-in stays suspended
  EXPECT_EQ(1, FakeOf(c).LastMains());
  size_t bSuspends = FakeOf(b).CallsOf(kEffMainsChanged).size();
  // With no channel, a and c are suspended; b, already suspended, gets no further
  // kEffMainsChanged.
  SuspendRackPlugins(nullptr, head_);
  EXPECT_EQ(0, FakeOf(a).LastMains());
  EXPECT_EQ(0, FakeOf(c).LastMains());
  EXPECT_EQ(bSuspends, FakeOf(b).CallsOf(kEffMainsChanged).size());
  gEngineSampleRate = 44100.0f;
  gAudioBufferFrames = 1024;
}

TEST_F(ChainTest, MovingAPluginAndTheInstrumentMustStandFirst) {
  PluginInstance* synth = Add(0, 2);
  PluginInstance* a = Add(2, 2);
  PluginInstance* b = Add(2, 2);
  // From synth, a, b this gives synth, b, a.
  EXPECT_EQ(noErr, MoveChainPlugin(&head_, 1, 2));
  EXPECT_EQ(synth, GetChainPlugin(head_, 0));
  EXPECT_EQ(b, GetChainPlugin(head_, 1));
  EXPECT_EQ(a, GetChainPlugin(head_, 2));
  // Asked first, the same answer, and the chain stays as it is.
  EXPECT_EQ(kInstrumentNotFirstErr, CheckChainMove(head_, 2, 0));
  EXPECT_EQ(kInstrumentNotFirstErr, CheckChainMove(head_, 0, 1));
  EXPECT_EQ(noErr, CheckChainMove(head_, 2, 1));
  EXPECT_EQ(paramErr, CheckChainMove(head_, 0, 3));
  EXPECT_EQ(synth, GetChainPlugin(head_, 0));
  EXPECT_EQ(b, GetChainPlugin(head_, 1));
  EXPECT_EQ(a, GetChainPlugin(head_, 2));
  // An instrument behind another insert: done, and answered with 103.
  EXPECT_EQ(kInstrumentNotFirstErr, MoveChainPlugin(&head_, 2, 0));
  EXPECT_EQ(b, GetChainPlugin(head_, 0));
  EXPECT_EQ(synth, GetChainPlugin(head_, 2));
  EXPECT_EQ(nullptr, GetChainPlugin(head_, 3));
  EXPECT_EQ(noErr, MoveChainPlugin(&head_, 0, 2));
  EXPECT_EQ(synth, GetChainPlugin(head_, 0));
}

TEST_F(ChainTest, BusMaskAndEngineChannels) {
  PluginInstance* a = Add(2, 8);
  // With no plug-in or no buses the answer is bus 0 alone (mask 1).
  EXPECT_EQ(1u, BusMaskForPairMask(nullptr, 0xFF));
  EXPECT_EQ(1u, BusMaskForPairMask(a, 0xFF));  // no buses
  a->outputBuses = 3;
  a->outputBusChannels[0] = 2;
  a->outputBusChannels[1] = 2;
  a->outputBusChannels[2] = 4;
  // Buses of 2, 2 and 4 channels cover channels 0-1, 2-3 and 4-7. Pair mask 0x5 (channels 0-1 and
  // 4-5) therefore maps to buses 0 and 2, giving 0x5.
  EXPECT_EQ(0x2u, BusMaskForPairMask(a, 0x2));  // channels 2-3
  EXPECT_EQ(0x4u, BusMaskForPairMask(a, 0x8));  // channels 6-7
  EXPECT_EQ(0x5u, BusMaskForPairMask(a, 0x5));
  EXPECT_EQ(1, GetEngineOutputChannels(a));     // no component state
  EXPECT_EQ(0, GetPluginStateFlags(a));
  float in = 0, out = 0;
  uint16_t format = 0;
  // Afterwards changeFlags reads exactly 0x1, the value passed as the last argument.
  SetPluginGains(a, 0.5f, 2.0f, 3, 0x1);
  GetPluginGains(a, &in, &out, &format);
  EXPECT_EQ(0.5f, in);
  EXPECT_EQ(2.0f, out);
  EXPECT_EQ(3, format);
  EXPECT_EQ(0x1, a->changeFlags);
}

}  // namespace

namespace {

// Live MIDI still waiting for an instrument's chain is rendered once more before the chain is
// suspended, so that the plug-in takes it.
TEST_F(ChainTest, SuspendingARackDeliversItsUnreadLiveMidiFirst) {
  InstallPluginRenderHooks();
  PluginInstance* synth = Add(0, 2);
  // The synth is resumed and render buffers exist before the channel is built, so the suspend
  // below has something to render with.
  ResumePlugin(synth, 0);
  ASSERT_EQ(0, EnsureRenderBuffers(2, 2, 1));
  EngineChannel channel;
  ChannelRenderState state;
  state.chainHead = synth;
  state.inputChannels = 0;
  state.outputChannels = 2;
  state.audioInput = 0;
  state.midi = 1;
  PluginMidiState* midi = NewPluginMidiState(&channel, 0);
  ASSERT_NE(nullptr, midi);
  state.midiState = midi;
  channel.renderState = &state;
  channel.frameChannels = 2;
  channel.sampleBits = 32;
  std::vector<float> block(64 * 2);
  channel.renderBlock = block.data();
  channel.framesPerBlock = 64;
  // A note-on waits unread in the live ring. The suspend renders once to deliver it (one
  // kEffProcessEvents), catches the read index up to the write index, and then switches the
  // plug-in off.
  ASSERT_TRUE(PutLiveMidiMessage(&midi->liveRing, 0x90, 60, 100));
  SuspendRackPlugins(&channel, head_);
  EXPECT_EQ(1u, FakeOf(synth).CallsOf(kEffProcessEvents).size());
  EXPECT_EQ(midi->liveRing.writeIndex.load(), midi->liveRing.readIndex);
  EXPECT_EQ(0, FakeOf(synth).LastMains());
  // Nothing left unread: no further render.
  SuspendRackPlugins(&channel, head_);
  EXPECT_EQ(1u, FakeOf(synth).CallsOf(kEffProcessEvents).size());
  // The channel's render state is detached before the MIDI state it points to is freed.
  channel.renderState = nullptr;
  DisposePluginMidiState(midi);
}

}  // namespace
