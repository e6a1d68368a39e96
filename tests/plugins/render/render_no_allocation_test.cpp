// The plug-in render path allocates nothing: a block's MIDI scheduled from a song with notes,
// clicks, a tempo change and live input, sent to the chain and the chain rendered, on a thread
// that counts every allocation it makes.
#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "audio/devices/audio_driver.h"
#include "audio/engine/engine_channels.h"
#include "audio/render/channel_render.h"
#include "platform/memory/byte_order.h"
#include "plugins/host/audio_unit_callbacks.h"
#include "plugins/host/vst_time_info.h"
#include "plugins/render/chain_render.h"
#include "plugins/render/plugin_midi_delivery.h"
#include "sequencer/clock/click_settings.h"
#include "song/conductor/conductor_map.h"
#include "song/conductor/sample_position.h"
#include "song/instruments/instrument_record.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "tests/audio/engine/allocation_counter.h"
#include "tests/plugins/render/render_fixture.h"
#include "tests/sequencer/clock/clock_fixture.h"
#include "tests/sequencer/transport/transport_fixture.h"

namespace {

using namespace render_test;

class RenderNoAllocation : public ClockTest {};

TEST_F(RenderNoAllocation, SchedulingSendingAndRenderingAllocateNothing) {
  constexpr int32_t kFrames = 256;
  gAudioBufferFrames.store(kFrames);
  ASSERT_EQ(EnsureRenderBuffers(2, 2, 1), 0);
  std::vector<TestEvent> notes;
  for (uint32_t t = 1; t < 4000; t += 37) notes.push_back({t, 0x90, uint8_t(60 + t % 24), 100, 50});
  Handle song = MakeSong({Track(notes)}, {{1500, 1700}});
  uint8_t* e = reinterpret_cast<uint8_t*>(*song) + kSongHeaderSize;
  e[kTrackType] = kDeviceKindPlugin;
  e[kTrackMidiOutput] = 5;
  PluginInstance* click = OpenTestPlugin(ClickvoxPath(), kTestRate, kFrames);
  ASSERT_NE(click, nullptr);
  EngineChannel channel;
  channel.sampleRate = kTestRate;
  PluginMidiState* state = NewPluginMidiState(&channel, 5);
  StartPluginMidiState(state, song, 1.0);
  state->clickChannel = 1;
  gClickSettings.flags = kClickActive;
  {
    engine_test::CountedThread counted;
    for (int32_t block = 0; block < 400; ++block) {
      PutLiveMidiMessage(&state->liveRing, 0x90, 40, 90);
      DeliverBufferMidi(&channel, click, state, kFrames);
      float* inputs[kRenderBufferCount] = {};
      float* outputs[kRenderBufferCount] = {};
      uint8_t rendered = 0;
      RenderInsertChain(click, inputs, outputs, kFrames, 0, &rendered);
    }
  }
  EXPECT_EQ(engine_test::CountedAllocations(), 0u);
  EXPECT_GT(state->lastTickSpan, 0.0);
  gClickSettings = ClickSettings();
  DisposePluginMidiState(state);
  CloseTestPlugin(click);
  FreeRenderBuffers();
}

// A plug-in asks for the song position and the next beat from the engine's thread while the
// main thread edits the tempo map: the answers allocate nothing (the main thread's index of the
// map, stale after each edit, is not rebuilt from there) and agree with the main thread's.
TEST_F(RenderNoAllocation, PluginTimeQueriesAllocateNothingWhileTheMainThreadEditsTempos) {
  Handle song = MakeSong({Track({})}, {{1001, 600}, {2001, 2400}, {3001, 900}});
  uint8_t* s = reinterpret_cast<uint8_t*>(*song);
  uint8_t* saved = gCurrentSong;
  gCurrentSong = s;
  RetryConductorPublication();  // the idle step: the engine's threads take it for current
  uint8_t* map = GetSongConductorMap(s);
  ASSERT_EQ(kConductorTempo, ConductorKind(map));
  for (int32_t edit = 0; edit < 30; ++edit) {
    WriteU16BE(map + kConductorValueOffset, uint16_t(300 + edit * 131));
    NoteConductorMapChanged();
    const int64_t position = 20000 + edit * 3571;
    const uint32_t expectedTick = SamplePositionToTick(position, kTestRate);
    // The next beat lies within a quarter (480 ticks) of the position.
    const int64_t beatLimit = TickToSamplePositionInSong(int32_t(expectedTick) + 481, kTestRate, s);
    NoteConductorMapChanged();
    double tick = 0.0;
    uint32_t toBeat = 0;
    int32_t tempo = 0;
    uint32_t allocations = 1;
    std::thread engine([&] {
      engine_test::CountedThread counted;
      NextBeatCache cache;
      tick = SamplePositionToCallbackTick(position, kTestRate);
      toBeat = GetSamplesToNextBeat(position, tick, kTestRate, &cache, s, 480);
      tempo = GetVstTempoAt(int32_t(position));
      allocations = engine_test::CountedAllocations();
    });
    engine.join();
    EXPECT_EQ(0u, allocations) << "edit " << edit;
    EXPECT_EQ(double(expectedTick), std::floor(tick)) << "edit " << edit;
    EXPECT_GT(toBeat, 0u) << "edit " << edit;
    EXPECT_LE(position + int64_t(toBeat), beatLimit) << "edit " << edit;
    EXPECT_GT(tempo, 0) << "edit " << edit;
  }
  gCurrentSong = saved;
  RetryConductorPublication();
}

}  // namespace
