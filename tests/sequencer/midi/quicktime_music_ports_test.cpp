// The QuickTime Music output's ports open for exactly the channels the current song's tracks
// and the metronome play on, close when nothing uses them, and are left alone when nothing
// changed.
#include <cstdlib>
#include <vector>

#include "platform/memory/memory.h"
#include "sequencer/clock/click_settings.h"
#include "sequencer/midi/quicktime_music_output.h"
#include "song/instruments/instrument_record.h"
#include "song/instruments/instrument_table.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/model/utility_track_access.h"
#include "tests/sequencer/clock/clock_fixture.h"

namespace {

// A track plays one instrument on channel `channel` of device kind `device`, or (channel < 0)
// its own output of that kind.
struct TrackRoute {
  uint8_t device;
  int32_t channel;
};

class QuickTimeMusicPorts : public ClockTest {
 protected:
  void SetUp() override {
    ClockTest::SetUp();
    setenv("ZARIN_MIDI_DRIVERS", "virtual", 1);  // the synth alone, no system MIDI
  }
  void TearDown() override {
    CloseAllQuickTimeMusicChannels();
    for (QuickTimeMusicPort& p : gQuickTimeMusicPorts) p = QuickTimeMusicPort();
    gClickSettings = savedClick;
    gCurrentSongHandle = savedHandle;
    gCurrentSong = saved;
    DisposeInstrumentTable();
    ClockTest::TearDown();
  }
  // The current song: one track for each route, instrument i for route i.
  void CurrentSong(const std::vector<TrackRoute>& routes) {
    DisposeInstrumentTable();
    std::vector<TestTrack> tracks(routes.size());
    Handle song = MakeSong(tracks, {});
    gCurrentSongHandle = song;
    gCurrentSong = reinterpret_cast<uint8_t*>(*song);
    ASSERT_EQ(noErr, CreateInstrumentTable(int32_t(routes.size()), kDeviceKindMidiPort));
    for (size_t i = 0; i < routes.size(); ++i) {
      uint8_t* entry = gCurrentSong + kSongHeaderSize + i * kTrackEntrySize;
      entry[kTrackType] = routes[i].device;
      if (routes[i].channel < 0) continue;
      uint8_t* record = GetInstrumentRecord(int32_t(i));
      record[kInstPartMask] = 0x01;
      record[kInstChannels] = uint8_t(routes[i].channel);
      record[kInstDeviceKinds] = routes[i].device;
      TrackEntryView view(entry);
      view.SetInstrument(0, uint16_t(i << 8));  // the entry in the high byte
      view.SetChannelCount(1);
      view.SetFlags(uint8_t(view.Flags() | kTrackFlagPlaysInstrument));
    }
  }
  static uint16_t ChannelsOpen() {
    uint16_t mask = 0;
    for (int32_t i = 0; i < 16; ++i)
      if (gQuickTimeMusicPorts[i].channel) mask = uint16_t(mask | 1 << i);
    return mask;
  }
  ClickSettings savedClick = gClickSettings;
  Handle savedHandle = gCurrentSongHandle;
  uint8_t* saved = gCurrentSong;
};

TEST_F(QuickTimeMusicPorts, TheSongsTracksOpenExactlyTheirPorts) {
  struct Case {
    const char* what;
    std::vector<TrackRoute> routes;
    uint16_t want;
  };
  const Case cases[] = {
      {"instruments on channels 1 and 3, one on a MIDI port",
       {{kDeviceKindQuickTimeMusic, 1}, {kDeviceKindMidiPort, 2}, {kDeviceKindQuickTimeMusic, 3}},
       0x000A},
      {"the track on channel 1 removed: port 1 closes", {{kDeviceKindQuickTimeMusic, 3}}, 0x0008},
      {"a plain track of the kind plays every channel", {{kDeviceKindQuickTimeMusic, -1}}, 0xFFFF},
      {"nothing on the output", {{kDeviceKindMidiPort, 1}, {kDeviceKindMidiPort, -1}}, 0x0000},
  };
  gClickSettings.deviceKind = kDeviceKindPlugin;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CurrentSong(c.routes);
    EXPECT_EQ(CollectQuickTimeMusicPorts(), c.want);
    UpdateQuickTimeMusicChannels();
    EXPECT_EQ(gOpenQuickTimeMusicPorts, c.want);
    EXPECT_EQ(ChannelsOpen(), c.want);
  }
}

// A second update with nothing changed makes no new allocator or channel.
TEST_F(QuickTimeMusicPorts, AnUpdateWithNothingChangedLeavesThePortsAlone) {
  gClickSettings.deviceKind = kDeviceKindPlugin;
  CurrentSong({{kDeviceKindQuickTimeMusic, 1}, {kDeviceKindQuickTimeMusic, 3}});
  UpdateQuickTimeMusicChannels();
  const NoteAllocator first = gQuickTimeMusicPorts[1].allocator;
  const NoteChannel channel = gQuickTimeMusicPorts[3].channel;
  ASSERT_NE(first, NoteAllocator(0));
  EXPECT_NE(first, gQuickTimeMusicPorts[3].allocator) << "each port has its own allocator";
  UpdateQuickTimeMusicChannels();
  EXPECT_EQ(gQuickTimeMusicPorts[1].allocator, first);
  EXPECT_EQ(gQuickTimeMusicPorts[3].channel, channel);
  CloseAllQuickTimeMusicChannels();
  EXPECT_EQ(gOpenQuickTimeMusicPorts, 0);
  EXPECT_EQ(ChannelsOpen(), 0);
}

// The metronome through the output adds its bar and beat click ports while it is on; port 0
// then opens with the first drum kit.
TEST_F(QuickTimeMusicPorts, TheMetronomeAddsItsClickPorts) {
  CurrentSong({{kDeviceKindQuickTimeMusic, 3}});
  gClickSettings.deviceKind = kDeviceKindQuickTimeMusic;
  gClickSettings.bar.status = 0x90;
  gClickSettings.beat.status = 0x95;
  gClickSettings.flags = uint16_t(kClickActive | kClickThroughQuickTimeMusic);
  EXPECT_EQ(CollectQuickTimeMusicPorts(), 0x0029);
  UpdateQuickTimeMusicChannels();
  EXPECT_EQ(ChannelsOpen(), 0x0029);
  EXPECT_EQ(gQuickTimeMusicPorts[0].tone.instrumentNumber, kFirstDrumkit + 1);
  EXPECT_EQ(gQuickTimeMusicPorts[0].request.polyphony, 2);
  EXPECT_EQ(gQuickTimeMusicPorts[0].request.typicalPolyphony, 0x00010000);
  gClickSettings.flags = kClickThroughQuickTimeMusic;  // the click switched off
  UpdateQuickTimeMusicChannels();
  EXPECT_EQ(ChannelsOpen(), 0x0008);
}

}  // namespace
