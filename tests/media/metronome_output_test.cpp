// The metronome's output applied again: through the QuickTime Music output the click's flag is
// set and its two ports open (and close once it plays elsewhere); through the click plug-in with
// no Clickvox beside the program nothing opens and nothing is shown.
#include <gtest/gtest.h>

#include <cstdlib>

#include "media/metronome_output.h"
#include "sequencer/clock/click_settings.h"
#include "sequencer/clock/click_track.h"
#include "sequencer/midi/quicktime_music_output.h"
#include "song/instruments/instrument_record.h"
#include "song/model/song_context.h"

namespace {

class MetronomeOutput : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("ZARIN_MIDI_DRIVERS", "virtual", 1);  // the synth alone, no system MIDI
    gCurrentSong = nullptr;  // the metronome's ports alone
  }
  void TearDown() override {
    CloseAllQuickTimeMusicChannels();
    gClickSettings = saved_;
    gCurrentSong = savedSong_;
  }
  ClickSettings saved_ = gClickSettings;
  uint8_t* savedSong_ = gCurrentSong;
};

TEST_F(MetronomeOutput, TheQuickTimeMusicClickOpensItsPortsAndThePluginClickClosesThem) {
  gClickSettings.deviceKind = kDeviceKindQuickTimeMusic;
  gClickSettings.bar.status = 0x90;
  gClickSettings.beat.status = 0x95;
  gClickSettings.flags = kClickActive;
  UpdateMetronomeOutput();
  EXPECT_TRUE(gClickSettings.flags & kClickThroughQuickTimeMusic);
  EXPECT_EQ(gOpenQuickTimeMusicPorts, 0x0021);
  gClickSettings.deviceKind = kDeviceKindPlugin;
  gClickSettings.deviceId = 254;
  UpdateMetronomeOutput();  // no Clickvox beside the test program: silent
  EXPECT_FALSE(gClickSettings.flags & kClickThroughQuickTimeMusic);
  EXPECT_EQ(0, GetClickTrackDevice());
  UpdateQuickTimeMusicChannels();
  EXPECT_EQ(gOpenQuickTimeMusicPorts, 0);
}

}  // namespace
