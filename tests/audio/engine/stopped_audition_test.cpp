// The render while stopped: what it takes from the engine's channels and gives back, and that
// Play's preparation finds it ended.
#include "audio/engine/stopped_audition.h"

#include <gtest/gtest.h>

#include "audio/devices/coreaudio_devices.h"
#include "audio/devices/coreaudio_io.h"
#include "audio/engine/engine_plugin_hooks.h"
#include "audio/engine/engine_prepare.h"
#include "audio/engine/engine_transport.h"
#include "audio/render/channel_render.h"
#include "platform/coreaudio/core_audio.h"
#include "platform/coreaudio/null_device.h"
#include "tests/audio/engine/engine_fixture.h"

namespace {

// The plug-in host's MIDI state of the instrument channel, as far as the render sees it.
struct FakeMidiState {
  uint8_t songEvents = 1;
};

uint8_t SetFakeSongEvents(void* state, uint8_t on) {
  auto* s = static_cast<FakeMidiState*>(state);
  uint8_t was = s->songEvents;
  s->songEvents = on;
  return was;
}

// What Play's preparation found when it came to add its channels.
struct SeenAtPlay {
  bool called = false;
  uint8_t songEvents = 0;
  uint8_t audioStopped = 0;
};
SeenAtPlay gSeen;
FakeMidiState gMidi;
EngineChannel* gAudioChannel = nullptr;

int16_t SeePlayChannels(uint32_t) {
  gSeen.called = true;
  gSeen.songEvents = gMidi.songEvents;
  gSeen.audioStopped = gAudioChannel->stopped;
  return -108;  // the preparation goes no further
}

class StoppedAudition : public ::testing::Test {
 protected:
  void SetUp() override {
    device_ = engine_test::NullDeviceInManualMode(engine_test::kFrames);
    ASSERT_NE(device_, kAudioDeviceUnknown);
    keptHooks_ = gEnginePluginHooks;
    gEnginePluginHooks.setChannelSongEvents = SetFakeSongEvents;
    gEnginePluginHooks.addPlayChannels = SeePlayChannels;
    gSeen = SeenAtPlay();
    gMidi = FakeMidiState();
    instrument_ = rig_.AddChannel(2, 32, 0.0f, 0.0f);
    instrument_->instrumentSource = 1;
    render_.midiState = &gMidi;
    instrument_->renderState = &render_;
    gAudioChannel = rig_.AddChannel(2, 32, 0.25f, -0.25f);
    gCoreAudioIO.outputDevice.store(device_);
    gAudioDriverState.store(kDriverIdle);
    gEnginePrepared = 1;
  }
  void TearDown() override {
    EndStoppedAudition();
    instrument_->renderState = nullptr;
    gEnginePrepared = 0;
    gCoreAudioIO.outputDevice.store(kAudioDeviceUnknown);
    gEnginePluginHooks = keptHooks_;
    AudioHardwareFlushNotifications(1000);
    EXPECT_EQ(SetNullDeviceManualMode(false), 0);
  }
  AudioDeviceID device_ = kAudioDeviceUnknown;
  EnginePluginHooks keptHooks_;
  engine_test::EngineRig rig_;
  ChannelRenderState render_;
  EngineChannel* instrument_ = nullptr;
};

// Play's preparation joins the click and ReWire channels to the list and prepares their
// plug-ins and MIDI states: the render while stopped, which mixes that list on the device's
// and the engine's threads, has ended and given the channels back by then.
TEST_F(StoppedAudition, PlaysPreparationFindsTheRenderEndedAndTheChannelsGivenBack) {
  ASSERT_EQ(BeginStoppedAudition(), 0);
  ASSERT_EQ(gMidi.songEvents, 0) << "the instrument played the song's events while stopped";
  ASSERT_EQ(gAudioChannel->stopped, 1) << "the audio track moved from its place while stopped";
  EXPECT_EQ(RunNullDeviceCycles(2), 2u);

  EXPECT_NE(PrepareEngineForTransport(1), 0);
  ASSERT_TRUE(gSeen.called);
  EXPECT_EQ(gSeen.songEvents, 1) << "Play's channels were prepared while the stopped render ran";
  EXPECT_EQ(gSeen.audioStopped, 0) << "Play's channels were prepared while the stopped render ran";
  // Ended, it leaves nothing behind for the next one.
  EXPECT_EQ(gMidi.songEvents, 1);
  EXPECT_EQ(gAudioChannel->stopped, 0);
}

// Primed for Play (following the audio clock, the device stays primed until the sync source
// runs) the output procedure renders the engine: the render while stopped must not start beside
// it, or that Play would mix every block twice, without the instruments' song events and with
// the audio tracks stopped. Prepared only, with the output procedure not started, it starts.
TEST_F(StoppedAudition, StartsOnlyWhileNoOutputProcedurePrimesForPlay) {
  ASSERT_EQ(AudioDeviceAddIOProc(device_, AudioOutputProc, nullptr), 0);
  gCoreAudioIO.outputProc.store(AudioOutputProc);
  gCoreAudioIO.outputProcInstalled.store(true);
  gAudioDriverState.store(kDriverPrime);
  ASSERT_EQ(StartCoreAudioOutput(), 0);  // Play starts the output procedure
  EXPECT_EQ(BeginStoppedAudition(), 0);
  EXPECT_EQ(gMidi.songEvents, 1) << "the render while stopped took the song's events from a Play";
  EXPECT_EQ(gAudioChannel->stopped, 0) << "the render while stopped stopped a Play's audio track";
  EndStoppedAudition();

  ASSERT_EQ(AudioDeviceStop(device_, AudioOutputProc), 0);
  gCoreAudioIO.sides[kSideOut].startPending.store(0);
  AudioHardwareFlushNotifications(1000);
  gAudioDriverState.store(kDriverPrime);
  EXPECT_EQ(BeginStoppedAudition(), 0);
  EXPECT_EQ(gMidi.songEvents, 0) << "the prepared engine did not render while stopped";
  EndStoppedAudition();
  EXPECT_EQ(gMidi.songEvents, 1);
  AudioDeviceRemoveIOProc(device_, AudioOutputProc);
  gCoreAudioIO.outputProcInstalled.store(false);
}

}  // namespace
