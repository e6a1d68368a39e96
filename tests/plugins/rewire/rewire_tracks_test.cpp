// A track whose output is a ReWire port channel plays to the event device: with the tests' own
// library (fixture/) open, Play's start begins the walk of the song's tracks, and each buffer
// the devices are driven with carries the track's notes at their samples, on the bus and
// channel the port channel names; a note that ends in a later buffer is released there.
#include <gtest/gtest.h>
#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "audio/devices/audio_driver.h"
#include "audio/engine/engine_play_state.h"
#include "platform/memory/byte_order.h"
#include "plugins/render/rewire_collector.h"
#include "plugins/rewire/rewire_drive.h"
#include "plugins/rewire/rewire_host.h"
#include "plugins/rewire/rewire_library.h"
#include "song/instruments/instrument_record.h"
#include "song/instruments/instrument_table.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "tests/sequencer/clock/clock_fixture.h"
#include "tests/test_support.h"

namespace {

namespace fs = std::filesystem;

constexpr int32_t kFrames = 256;

class ReWireTracks : public ClockTest {
 protected:
  void SetUp() override {
    ClockTest::SetUp();
    setenv("XDG_DATA_DIRS", (local_.path() + ":" + local_.path()).c_str(), 1);
    fs::path folder = fs::path(local_.path()) / "Propellerhead Software" / "ReWire" / "ReWire.bundle";
    fs::create_directories(folder);
    fs::copy_file(std::string(ZARIN_REWIRE_FIXTURES) + "/rewire_fixture_full.so", folder / "rewire-tracks.so");
    ASSERT_TRUE(zarin_test::WriteWholeFile((folder / "Info").string(),
                                           "CFBundleExecutable = rewire-tracks.so\nCFBundleShortVersionString = 1.9.0\n"));
    gAudioBufferFrames.store(kFrames);
    gReWireState = 0;
    ASSERT_EQ(noErr, CreateInstrumentTable(3, kDeviceKindAudio));
  }
  void TearDown() override {
    gAudioEnginePlayState = 0;
    if (IsReWireHostOpen()) { EXPECT_EQ(0, CloseReWireHost()); }
    gCurrentSongHandle = Handle();
    DisposeInstrumentTable();
    unsetenv("XDG_DATA_DIRS");
    ClockTest::TearDown();
  }
  // The MIDI events the device was given in its last drive.
  static std::vector<ReWireEvent> Received() {
    Dl_info info{};
    if (!GetReWireEntry(kRWOpen) || !dladdr(GetReWireEntry(kRWOpen), &info)) return {};
    void* module = dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD);
    if (!module) return {};
    auto* events = static_cast<ReWireEvent*>(dlsym(module, "gFixtureReceived"));
    auto* count = static_cast<int32_t*>(dlsym(module, "gFixtureReceivedCount"));
    std::vector<ReWireEvent> got;
    for (int32_t i = 0; events && count && i < *count; ++i)
      if (events[i].type == kReWireEventMidi) got.push_back(events[i]);
    dlclose(module);
    return got;
  }
  zarin_test::TempFolder local_;
};

// Closing ReWire from its menu recomputes the song's end from its tracks.
TEST_F(ReWireTracks, ClosingTheHostFromTheMenuRecomputesTheSongEnd) {
  RunReWireCommand(1);
  ASSERT_TRUE(IsReWireHostOpen());
  TestTrack track;
  track.events = {{2, 0x90, 60, 100, 10}, {5 * 4 * 480 + 7, 0x90, 62, 100, 10}};  // into bar 6
  Handle song = MakeSong({track}, {});
  SetCurrentSong(song);
  WriteU32BE(gCurrentSong + kSongHeaderSize + kTrackTickLength, 5 * 4 * 480 + 17);
  WriteU32BE(gCurrentSong + kSongEndTick, 1);  // stale
  ASSERT_EQ(0, RunReWireCommand(kReWireClose));
  EXPECT_FALSE(IsReWireHostOpen());
  EXPECT_EQ(6u * 4 * 480 + 1, ReadU32BE(gCurrentSong + kSongEndTick)) << "the end of bar 6";
  SetCurrentSong(Handle());
}

TEST_F(ReWireTracks, ATracksNotesReachTheDevicesBusAndChannelAtTheirSamples) {
  RunReWireCommand(3);  // every channel listed: "Spare" is port 1, bus 0 channel 1
  RunReWireCommand(1);
  ASSERT_TRUE(IsReWireHostOpen());
  ASSERT_EQ(2, CountReWireChannels());
  const int32_t port = GetReWirePortChannel(1);
  uint16_t bus = 9, channel = 9;
  ASSERT_TRUE(GetReWirePortTarget(port, &bus, &channel));
  TestTrack track;
  track.events = {{2, 0x93, 60, 100, 10}};  // tick 2, ten ticks long
  Handle song = MakeSong({track}, {});
  uint8_t* entry = reinterpret_cast<uint8_t*>(*song) + kSongHeaderSize;
  entry[kTrackType] = kDeviceKindReWire;
  entry[kTrackMidiOutput] = uint8_t(port);
  entry[kTrackDeviceChannel1] = 0xFF;
  gCurrentSongHandle = song;
  ASSERT_EQ(0, StartReWireCollector(1));
  gAudioEnginePlayState = 2;
  // 120 beats a minute, 480 ticks a quarter, at the walk's 44100 Hz without a bus channel: a
  // tick is 45.9375 samples; the note from 45.9375 to 505.3125.
  struct Want {
    uint32_t offset;
    uint16_t status;
    int16_t data2;
  };
  const std::vector<Want> wants[] = {{{45, 0x90, 100}}, {{505 - kFrames, 0x80, 64}}};
  std::vector<float> left(kFrames), right(kFrames);
  for (const std::vector<Want>& want : wants) {
    ASSERT_EQ(0, RenderReWireBus(left.data(), right.data(), kFrames));
    std::vector<ReWireEvent> got = Received();
    ASSERT_EQ(want.size(), got.size());
    for (size_t i = 0; i < want.size(); ++i) {
      EXPECT_EQ(want[i].offset, got[i].value);
      EXPECT_EQ(bus, got[i].bus);
      EXPECT_EQ(channel, got[i].channel) << "the port channel's, not the track's own";
      EXPECT_EQ(want[i].status, got[i].status);
      EXPECT_EQ(60, got[i].data1);
      EXPECT_EQ(want[i].data2, got[i].data2);
    }
  }
  // Stopped: the song sends nothing more.
  gAudioEnginePlayState = 0;
  ASSERT_EQ(0, RenderReWireBus(left.data(), right.data(), kFrames));
  EXPECT_TRUE(Received().empty());
}

}  // namespace
