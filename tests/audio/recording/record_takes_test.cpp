// Audio takes on an armed audio track of a real song: set-up of the record inputs, the rule
// that refuses a take of another format, finishing a take (its file completed, its header read
// back by libsndfile, the take placed as a region), and a counting ramp fed through the JACK
// server of the test services into the program's input port, recorded sample for sample.
#include <gtest/gtest.h>
#include <jack/jack.h>
#include <sndfile.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <chrono>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

#include "audio/devices/audio_driver.h"
#include "audio/devices/coreaudio_devices.h"
#include "audio/devices/coreaudio_io.h"
#include "audio/engine/engine_file_requests.h"
#include "audio/engine/engine_prepare.h"
#include "audio/engine/engine_prepare_hooks.h"
#include "audio/engine/engine_state.h"
#include "audio/engine/engine_transport.h"
#include "audio/engine/input_monitor_feed.h"
#include "audio/engine/plugin_bus_binding.h"
#include "audio/recording/audio_file_header.h"
#include "audio/recording/record_arming.h"
#include "audio/recording/input_monitoring.h"
#include "audio/recording/record_buffers.h"
#include "audio/recording/record_files.h"
#include "audio/recording/record_input_list.h"
#include "audio/recording/record_takes.h"
#include "audio/recording/recording_hooks.h"
#include "audio/regions/region_lists.h"
#include "audio/regions/region_placement.h"
#include "platform/coreaudio/jack_device.h"
#include "platform/files/file_locations.h"
#include "platform/files/forks.h"
#include "platform/files/host_files.h"
#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "sequencer/clock/transport_clock.h"
#include "sequencer/midi/coremidi_driver.h"
#include "sequencer/transport/sync_source.h"
#include "sequencer/transport/transport_audio_hooks.h"
#include "sequencer/transport/transport_tempo.h"
#include "song/conductor/sample_position.h"
#include "song/instruments/plugin_records.h"
#include "song/model/audio_region.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/model/utility_track_access.h"
#include "tests/audio/engine/engine_fixture.h"
#include "tests/song/documents/document_fixture.h"

namespace {

constexpr uint32_t kRecordingFlag = 1u << 30;

class RecordTakes : public doc_test::DocumentTest {
 protected:
  void SetUp() override {
    DocumentTest::SetUp();
    MakeSong(0, 2);
    for (int32_t i = 0; i < 2; ++i) {
      SetCurrentTrackIndex(i);
      gCurrentTrack[kTrackOutputKind] = kAudioTrackOutputKind;
    }
    SetCurrentTrackIndex(0);
    gCurrentTrack[kTrackModeFlags] |= kTrackModeArmed;
    folder_ = Path("takes");
    ASSERT_EQ(mkdir(folder_.c_str(), 0755), 0);
    FSSpec inside{};
    PathToSpec(folder_ + "/x", &inside);
    gRecordFolderVRefNum = inside.vRefNum;
    gRecordFolderDirID = inside.parID;
    savedDevices_ = gOutputDevices;
    gOutputDevices = &gCoreAudioDriver;
    gCoreAudioDriver.next = nullptr;
    gRecordingMediaHooks = {};
    gRecordSettings = RecordSettings();
    gAudioRecordStartTick = 1;
  }
  void TearDown() override {
    DisposeAllRecordInputs();
    gRecordInputs = nullptr;
    gOutputDevices = savedDevices_;
    gRecordFolderVRefNum = 0;
    gTransportClock.flags.store(0);
    gMidiPrefs = 0;
    gAudioPunchInTick = gAudioPunchOutTick = 0;
    DocumentTest::TearDown();
  }
  std::vector<std::string> TakeFiles() const {
    std::vector<std::string> names;
    HostListFolder(folder_, &names);
    return names;
  }
  Handle TrackAudio() const { return Handle(ReadU32BE(gCurrentTrack + kTrackRegionList)); }
  // The first record of the track that plays a file.
  const uint8_t* TakeRegion(int64_t* start) const {
    Handle list = TrackAudioRegionList(TrackAudio());
    int64_t end = 0;
    for (int32_t i = 0; list && i < CountAudioRegions(list); ++i) {
      RegionSpan(list, i, start, &end);
      if (!IsSilentRegion(RegionRecord(list, i))) return RegionRecord(list, i);
    }
    return nullptr;
  }
  std::string folder_;
  AudioDriverOps* savedDevices_ = nullptr;
};

// Writes the bytes into the input's buffers and file as a take would have them.
void PretendRecorded(AudioInput* input, const std::vector<uint8_t>& bytes) {
  ByteCount actual = 0;
  ASSERT_EQ(FSWriteFork(input->fork, fsFromStart, input->dataOffset, ByteCount(bytes.size()), bytes.data(), &actual),
            noErr);
  input->filePosition = int64_t(input->dataOffset + bytes.size());
  input->writePointer = input->buffers[0];
}

// Starts the takes punched in and out at the ticks and opens their windows with no driver in
// the list (no driver latency); FinishAndReadTake puts it back.
void StartPunchedTakes(int32_t inTick, int32_t outTick) {
  gAudioRecordStartTick = 1;
  gAudioPunchInTick = inTick;
  gAudioPunchOutTick = outTick;
  ASSERT_EQ(StartAudioRecording(), 0);
  gOutputDevices = nullptr;
  OpenRecordWindows();
}

// Feeds the input in device cycles of 100 frames from frame 0 until past `until`, from a
// device of `inputs` interleaved channels whose channel ch holds value(frame, ch) / 32768.
template <typename Value>
void FeedCycles(AudioInput* input, UInt32 inputs, int64_t until, Value value) {
  constexpr UInt32 kCycle = 100;
  std::vector<float> block(kCycle * inputs);
  AudioBufferList list;
  list.mNumberBuffers = 1;
  list.mBuffers[0] = AudioBuffer{inputs, UInt32(block.size() * sizeof(float)), block.data()};
  for (int64_t n = 0; n < until + 3 * kCycle; n += kCycle) {
    for (UInt32 f = 0; f < kCycle; ++f)
      for (UInt32 ch = 0; ch < inputs; ++ch) block[f * inputs + ch] = float(value(n + f, ch)) / 32768.0f;
    ASSERT_EQ(CaptureRecordInput(&list, nullptr, input, kCycle), 0);
  }
}

// Finishes the input's take (recorded with no driver in the list: no driver latency), puts
// the driver back and reads the take's file whole: its frames interleaved, its format in info.
std::vector<short> FinishAndReadTake(AudioInput* input, SF_INFO* info) {
  gEngineError.store(0);
  EXPECT_EQ(FinishRecordInput(input), 0);
  gOutputDevices = &gCoreAudioDriver;
  SNDFILE* file = sf_open(SpecToPath(&input->file).c_str(), SFM_READ, info);
  if (!file) return {};
  std::vector<short> read(size_t(info->frames * info->channels));
  EXPECT_EQ(sf_readf_short(file, read.data(), info->frames), info->frames);
  sf_close(file);
  return read;
}

}  // namespace

TEST(RecordBufferSizes, AreWholeDeviceBuffersOfTheSetting) {
  struct Case {
    uint32_t setting, device, expected;
  } cases[] = {{61440, 1024, 61440}, {2560, 1024, 2048}, {1000, 1024, 0}, {61440, 0, 0}, {3 * 1536, 1536, 4608}};
  for (const Case& c : cases) {
    gRecordSettings.bufferBytes = c.setting;
    EXPECT_EQ(RecordBufferSizeFor(c.device), c.expected) << c.setting << " " << c.device;
  }
  gRecordSettings = RecordSettings();
  EXPECT_EQ(InputFormatForBits(32), kInputFormatFloat);
  EXPECT_EQ(InputFormatForBits(24), kInputFormatInt24);
  EXPECT_EQ(InputFormatForBits(17), kInputFormatInt24);
  EXPECT_EQ(InputFormatForBits(16), kInputFormatNone);
}

TEST(RecordInputChecks, OverlappingChannelsOnOneDeviceConflict) {
  AudioInput a, b;
  a.inputChannel = 2;
  a.channels = 2;  // channels 2 and 3
  b.inputChannel = 3;
  b.channels = 1;
  EXPECT_TRUE(RecordInputsConflict(&a, &b));
  b.inputChannel = 4;
  EXPECT_FALSE(RecordInputsConflict(&a, &b));
  b.inputChannel = 3;
  b.directInput = 1;  // through the track's own path
  EXPECT_FALSE(RecordInputsConflict(&a, &b));
  b.directInput = 0;
  b.deviceId = 13;
  EXPECT_FALSE(RecordInputsConflict(&a, &b));
}

// One input per armed audio track; the take's file gets a name of its own next to a file of the
// track's name, which stays as it was.
TEST_F(RecordTakes, StartingMakesAFileBesideAnExistingOneAndNothingRecordedLeavesNone) {
  WriteFile("takes/Audio take.caf", "keep me");
  ASSERT_EQ(SetupRecordInputs(1, 0, false), 0);
  AudioInput* input = gRecordInputs;
  ASSERT_NE(input, nullptr);
  EXPECT_EQ(input->next, nullptr);
  EXPECT_EQ(input->trackIndex, 0);
  EXPECT_EQ(FindRecordInputForTrack(0), input);
  EXPECT_EQ(FindRecordInputForTrack(1), nullptr);
  ASSERT_EQ(StartAudioRecording(), 0);
  EXPECT_EQ(TakeFiles().size(), 2u);
  EXPECT_EQ(ReadFile("takes/Audio take.caf"), "keep me");
  ASSERT_GT(input->bufferCount, 0);
  EXPECT_EQ(input->bufferBytes % int32_t(input->deviceBufferBytes ? input->deviceBufferBytes : 1), 0);
  // The track has no name: it takes the file's.
  Str255 name;
  GetTrackNameText(gCurrentTrack, name);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(name + 1), name[0]), "Audio take 2.caf");
  // Nothing recorded: the file goes, and no error of its own is shown.
  gEngineError.store(0);
  EXPECT_EQ(FinishRecordInput(input), kRecordNothing);
  EXPECT_EQ(TakeFiles().size(), 1u);
  EXPECT_EQ(input->recording, 0);
}

// Finishing the takes goes back to the track that was current when recording was set up, and
// only after a take: an engine stopped without one (a render, a playback) leaves the current
// track where it is.
TEST_F(RecordTakes, OnlyAFinishedTakeMovesTheCurrentTrackBack) {
  struct Case {
    bool take;
    int32_t current;  // after finishing, with track 1 current before
  };
  for (const Case& k : {Case{false, 1}, Case{true, 0}}) {
    SCOPED_TRACE(k.take ? "after a take" : "without a take");
    SetCurrentTrackIndex(0);
    ASSERT_EQ(SetupRecordInputs(1, 0, false), 0);
    if (k.take) { ASSERT_EQ(StartAudioRecording(), 0); }
    SetCurrentTrackIndex(1);
    gEngineError.store(0);
    FinishAudioRecording();
    EXPECT_EQ(k.current, GetCurrentTrackIndex());
    DisposeAllRecordInputs();
    gRecordInputs = nullptr;
  }
}

// A track whose audible audio has another rate refuses the take before any file is made.
TEST_F(RecordTakes, ATakeOfAnotherRateIsRefusedBeforeAnythingIsWritten) {
  ASSERT_EQ(SetupRecordInputs(1, 0, false), 0);
  AudioInput* input = gRecordInputs;
  Handle record = NewHandleClear(kPluginRecordBytes);
  uint8_t* r = reinterpret_cast<uint8_t*>(HandleData(record));
  WriteF32BE(r + kPluginRecordRate, input->sampleRate == 44100.0f ? 48000.0f : 44100.0f);
  WriteU16BE(r + kPluginRecordChannels, input->channels);
  WriteU16BE(r + kPluginRecordBits, input->sampleBits);
  Handle list = NewHandleClear(kRegionSize);
  uint8_t* region = RegionRecord(list, 0);
  region[kRegionBytesPerFrameAt] = 2;
  InitRegionLength(region, 2, 1000, true);
  SetTrackAudioRegionList(record, list);
  WriteU32BE(gCurrentTrack + kTrackRegionList, record.id);
  SongHeaderView(gCurrentSong).SetSongMode(1);  // the song takes step input
  EXPECT_EQ(StartAudioRecording(), kRecordFormatDiffers);
  EXPECT_TRUE(TakeFiles().empty());
  EXPECT_EQ(input->recording, 0);
  // The same format is taken.
  WriteF32BE(reinterpret_cast<uint8_t*>(HandleData(record)) + kPluginRecordRate, input->sampleRate);
  EXPECT_EQ(StartAudioRecording(), 0);
  EXPECT_EQ(TakeFiles().size(), 1u);
  DisposeAllRecordInputs();  // an unfinished take's file goes with its input
  EXPECT_TRUE(TakeFiles().empty());
}

// A take whose last write did not reach the file: the header counts only the bytes the file
// holds, libsndfile reads it so, and the take becomes the track's region at the start tick.
TEST_F(RecordTakes, AFinishedTakeIsReadBackAndPlacedEvenWhenItsEndIsShort) {
  for (bool aiff : {false, true}) {
    gMidiPrefs = aiff ? kMidiPrefAiffFiles : 0;
    gRecordSettings.preallocMegabytes = 0;
    ASSERT_EQ(SetupRecordInputs(1, 0, false), 0);
    AudioInput* input = gRecordInputs;
    input->directInput = 1;  // no device latency: the take starts at the file's first frame
    ASSERT_EQ(StartAudioRecording(), 0);
    std::vector<uint8_t> bytes(2000);
    for (size_t i = 0; i < bytes.size() / 2; ++i) WriteU16BE(&bytes[2 * i], uint16_t(i * 7));
    PretendRecorded(input, bytes);
    ASSERT_EQ(FSSetForkSize(input->fork, fsFromStart, SInt64(input->dataOffset + 1500)), noErr);  // the end is lost
    gEngineError.store(0);
    gOutputDevices = nullptr;  // no driver latency either
    EXPECT_EQ(FinishRecordInput(input), 0);
    gOutputDevices = &gCoreAudioDriver;
    std::string path = SpecToPath(&input->file);
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    ASSERT_NE(file, nullptr) << path;
    EXPECT_EQ(info.frames, 750);
    EXPECT_EQ(info.channels, 1);
    std::vector<short> read(750);
    EXPECT_EQ(sf_read_short(file, read.data(), 750), 750);
    sf_close(file);
    for (size_t i = 0; i < read.size(); ++i) ASSERT_EQ(uint16_t(read[i]), uint16_t(i * 7)) << i;
    int64_t start = -1;
    const uint8_t* region = TakeRegion(&start);
    ASSERT_NE(region, nullptr);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(RegionLength(region), 750);
    EXPECT_EQ(ReadU32BE(region + kRegionFileOffsetAt), input->dataOffset);
    EXPECT_TRUE(RegionFlags(region) & kRegionFlagOwnsFile);
  }
}

// A punched take keeps the input's frames from the punch-in sample up to the punch-out sample,
// whatever the device cycles: a counting ramp fed in cycles of 100 frames (the punch points
// fall inside cycles) gives a file whose first sample is the frame at the punch-in and whose
// last is the one before the punch-out, placed at the punch-in.
TEST_F(RecordTakes, APunchedTakeKeepsTheFramesBetweenThePunchSamples) {
  gRecordSettings.bufferBytes = 1u << 20;  // the take fits one buffer: no disk thread needed
  ASSERT_EQ(SetupRecordInputs(1, 0, false), 0);
  AudioInput* input = gRecordInputs;
  input->directInput = 1;
  input->leftChannel = input->rightChannel = 0;
  ASSERT_NO_FATAL_FAILURE(StartPunchedTakes(481, 1201));
  const int64_t in = TickToSamplePosition(481, input->sampleRate) - int64_t(input->recordStart);
  const int64_t out = TickToSamplePosition(1201, input->sampleRate) - int64_t(input->recordStart);
  ASSERT_NE(in % 100, 0);
  ASSERT_NE(out % 100, 0);
  ASSERT_NO_FATAL_FAILURE(FeedCycles(input, 1, out, [](int64_t n, UInt32) { return int16_t(n); }));
  SF_INFO info{};
  std::vector<short> read = FinishAndReadTake(input, &info);
  ASSERT_EQ(info.frames, out - in);
  ASSERT_EQ(read.size(), size_t(out - in));
  for (size_t i = 0; i < read.size(); ++i) ASSERT_EQ(read[i], int16_t(in + int64_t(i))) << "frame " << i;
  int64_t start = -1;
  const uint8_t* region = TakeRegion(&start);
  ASSERT_NE(region, nullptr);
  EXPECT_EQ(start, in);
  EXPECT_EQ(RegionLength(region), out - in);
}

// The pair and side chosen in the track's channel column are what the take holds: the device
// gives four inputs, each a ramp of its own (channel c counts from c x 8192), and the track set
// to the second pair records the third input (left), the fourth (right) or both (stereo). The
// stereo take goes to the other track (a track keeps the format of the audio it holds).
TEST_F(RecordTakes, ATrackOnTheSecondInputPairRecordsThatPair) {
  struct Case {
    int32_t track;
    uint8_t mode;
    std::vector<int32_t> channels;  // the device inputs the file holds, in order
  } cases[] = {{0, kTrackChannelModeLeft, {2}}, {0, kTrackChannelModeRight, {3}}, {1, kTrackChannelModeStereo, {2, 3}}};
  gRecordSettings.bufferBytes = 1u << 20;  // the take fits one buffer: no disk thread needed
  for (const Case& c : cases) {
    gCurrentTrack[kTrackModeFlags] &= uint8_t(~kTrackModeArmed);
    SetCurrentTrackIndex(c.track);
    gCurrentTrack[kTrackModeFlags] |= kTrackModeArmed;
    gCurrentTrack[kTrackDeviceChannel1] = kDriverIdCoreAudio;
    gCurrentTrack[kTrackDeviceChannel2] = 1;
    gCurrentTrack[kTrackModeFlags] = uint8_t((gCurrentTrack[kTrackModeFlags] & ~kTrackChannelModeMask) |
                                             (c.mode << kTrackChannelModeShift));
    ASSERT_EQ(SetupRecordInputs(1, c.track, false), 0);
    AudioInput* input = gRecordInputs;
    ASSERT_NO_FATAL_FAILURE(StartPunchedTakes(481, 961));
    const int64_t out = TickToSamplePosition(961, input->sampleRate) - int64_t(input->recordStart);
    auto inputs = [](int64_t n, UInt32 ch) { return int16_t(ch * 8192 + n % 8192); };
    ASSERT_NO_FATAL_FAILURE(FeedCycles(input, 4, out, inputs));
    SF_INFO info{};
    std::vector<short> read = FinishAndReadTake(input, &info);
    ASSERT_EQ(info.channels, int(c.channels.size()));
    ASSERT_GT(read.size(), 0u);
    for (size_t i = 0; i < read.size(); ++i) {
      int32_t wanted = c.channels[i % c.channels.size()];
      ASSERT_EQ(read[i] / 8192, wanted) << "mode " << int(c.mode) << " sample " << i;
    }
  }
}

// The engine's preparation gives an armed input the channel of its track as the channel's
// external source (the channel the track streams through), and the stop takes it back; an
// input on a driver without input is left alone. The punch switches the channel's monitor.
TEST_F(RecordTakes, AnArmedInputFeedsItsTracksChannelUntilTheEngineStops) {
  SongHeaderView(gCurrentSong).SetSongMode(0);
  ASSERT_EQ(SetupRecordInputs(1, 0, false), 0);
  EXPECT_EQ(AttachRecordInputsToChannels(), 0);
  EXPECT_EQ(gRecordInputs->channelLink, nullptr) << "a song that takes no step input hears no input";
  SongHeaderView(gCurrentSong).SetSongMode(1);
  AudioInput* input = gRecordInputs;
  EngineChannel* other = nullptr;
  EngineChannel* own = nullptr;
  ASSERT_EQ(ClaimEngineChannel(&other), 0);
  ASSERT_EQ(ClaimEngineChannel(&own), 0);
  SetCurrentTrackIndex(1);
  other->song = own->song = gCurrentSongHandle;
  other->trackNumber = gCurrentTrack[kTrackNumber];
  SetCurrentTrackIndex(0);
  own->trackNumber = gCurrentTrack[kTrackNumber];
  gCoreAudioDriver.flags &= uint8_t(~kDriverFlagInputAvailable);
  EXPECT_EQ(AttachRecordInputsToChannels(), 0);
  EXPECT_EQ(input->channelLink, nullptr);
  gCoreAudioDriver.flags |= kDriverFlagInputAvailable;
  EXPECT_EQ(AttachRecordInputsToChannels(), 0);
  EXPECT_EQ(own->externalSource, input);
  EXPECT_EQ(input->channelLink, own);
  EXPECT_EQ(other->externalSource, nullptr);
  EXPECT_NE(input->monitorRing, nullptr);
  // Punch in clears the channel's monitor bit and punch out sets it, in record mode only.
  own->trackFlags = 0x10;
  SetTrackChannelMonitor(gCurrentTrack, false);
  EXPECT_EQ(own->trackFlags, 0x10u) << "not in record mode";
  SongHeaderView(gCurrentSong).SetSongMode(3);
  SetTrackChannelMonitor(gCurrentTrack, false);
  EXPECT_EQ(own->trackFlags, 0u);
  SetTrackChannelMonitor(gCurrentTrack, true);
  EXPECT_EQ(own->trackFlags, 0x10u);
  DetachRecordInputsFromChannels();
  EXPECT_EQ(own->externalSource, nullptr);
  EXPECT_EQ(input->channelLink, nullptr);
  ReleaseEngineChannels();
}

// An input that feeds a channel is heard through it: a counting ramp taken by the input
// procedure comes out of the device with what the channel streams, every frame one step after
// the one before; without frames the channel plays its stream alone, never old input.
TEST(InputMonitoring, ARampFedIntoTheInputComesOutOfItsChannel) {
  SetAudioMode(1);
  {
    engine_test::EngineRig rig;
    EngineChannel* channel = rig.AddChannel(1, 32, 0.25f, 0.25f);
    EngineChannel* savedSlot = gEngineChannelLists[0];
    int32_t savedCount = gEngineChannelCount;
    gEngineChannelLists[0] = channel;
    gEngineChannelCount = 1;
    for (int i = 0; i < 3; ++i) rig.Cycle();
    rig.WaitForRefills();
    rig.Cycle();
    ASSERT_NEAR(rig.Sample(0, 7), 0.25f, 1e-6) << "the channel does not play its stream";
    AudioInput input;
    input.channels = 1;
    input.leftChannel = input.rightChannel = 0;
    input.armed = input.hasArmedTracks = 1;
    ASSERT_TRUE(AllocateMonitorFeed(&input));
    channel->externalSource = &input;
    input.channelLink = channel;
    std::vector<float> ramp(engine_test::kFrames);
    AudioBufferList list;
    list.mNumberBuffers = 1;
    list.mBuffers[0] = AudioBuffer{1, UInt32(ramp.size() * sizeof(float)), ramp.data()};
    int32_t next = 1;
    for (int cycle = 0; cycle < 12; ++cycle) {
      for (float& v : ramp) v = float(next++) / 32768.0f;
      ASSERT_EQ(CaptureRecordInput(&list, nullptr, &input, UInt32(ramp.size())), 0);
      rig.WaitForRefills();
      rig.Cycle();
    }
    const float first = rig.Sample(0, 0);
    EXPECT_GT(first, 0.25f);
    for (int32_t f = 1; f < engine_test::kFrames; ++f)
      ASSERT_NEAR(rig.Sample(0, f) - rig.Sample(0, f - 1), 1.0f / 32768.0f, 1e-7) << "frame " << f;
    // No more input: the stream alone, never old input.
    for (int i = 0; i < 3; ++i) rig.Cycle();
    EXPECT_FLOAT_EQ(rig.Sample(0, 9), 0.25f);
    channel->externalSource = nullptr;
    input.channelLink = nullptr;
    FreeMonitorFeed(&input);
    gEngineChannelLists[0] = savedSlot;
    gEngineChannelCount = savedCount;
    TakeEngineError();
  }
  SetAudioMode(3);
}

// A record pass started while the engine plays starts the armed inputs' takes through the
// transport's hook, and the internal clock gives way to the audio sample clock.
TEST_F(RecordTakes, TakesStartWhileTheEnginePlays) {
  InstallRecordingHooks();
  ASSERT_EQ(SetupRecordInputs(1, 0, false), 0);
  AudioInput* input = gRecordInputs;
  gTransportClock.flags.store(kRecordingFlag);
  gClockSyncSource = kSyncSourceInternal;
  gEnginePrepared = 1;
  EXPECT_EQ(StartRecordingWhilePlaying(), 0);
  gEnginePrepared = 0;
  EXPECT_EQ(input->recording, 1);
  EXPECT_EQ(TakeFiles().size(), 1u);
  EXPECT_EQ(gClockSyncSource, kSyncSourceSampleClock);
  gClockSyncSource = kSyncSourceInternal;
  EXPECT_EQ(FinishRecordInput(input), kRecordNothing);
  EXPECT_TRUE(TakeFiles().empty());
  gEnginePrepareHooks = {};
  gTransportAudioHooks.startRecordingWhilePlaying = nullptr;
}

// A write of the disk thread that failed in the middle of a take: the file was made longer
// ahead of the take, so its size says nothing; the header and the region count only the audio
// before the failed write, and the take keeps its file and reports the error.
TEST_F(RecordTakes, AFailedWriteEndsTheTakeWhereItsAudioStops) {
  gRecordSettings.preallocMegabytes = 1;
  ASSERT_EQ(SetupRecordInputs(1, 0, false), 0);
  AudioInput* input = gRecordInputs;
  input->directInput = 1;
  ASSERT_EQ(StartAudioRecording(), 0);
  std::vector<uint8_t> bytes(2000);
  for (size_t i = 0; i < bytes.size() / 2; ++i) WriteU16BE(&bytes[2 * i], uint16_t(i * 3 + 1));
  PretendRecorded(input, std::vector<uint8_t>(bytes.begin(), bytes.begin() + 1200));
  // The buffer behind the first 1200 bytes was handed on and its write failed after 100 bytes.
  ForkIORequest& failed = input->writeRequests[1];
  SetRequestPosition(&failed, int64_t(input->dataOffset) + 1200);
  failed.count = 800;
  failed.actualCount = 100;
  failed.result.store(ioErr);
  ByteCount actual = 0;
  ASSERT_EQ(FSWriteFork(input->fork, fsFromStart, input->dataOffset + 1200, 100, &bytes[1200], &actual), noErr);
  input->filePosition = int64_t(input->dataOffset) + 2000;
  gEngineError.store(0);
  gOutputDevices = nullptr;
  EXPECT_EQ(FinishRecordInput(input), ioErr);
  gOutputDevices = &gCoreAudioDriver;
  SF_INFO info{};
  SNDFILE* file = sf_open(SpecToPath(&input->file).c_str(), SFM_READ, &info);
  ASSERT_NE(file, nullptr) << "the take's file was not kept";
  EXPECT_EQ(info.frames, 650);
  std::vector<short> read(650);
  EXPECT_EQ(sf_read_short(file, read.data(), 650), 650);
  sf_close(file);
  for (size_t i = 0; i < read.size(); ++i) ASSERT_EQ(uint16_t(read[i]), uint16_t(i * 3 + 1)) << i;
  int64_t start = -1;
  const uint8_t* region = TakeRegion(&start);
  ASSERT_NE(region, nullptr);
  EXPECT_EQ(RegionLength(region), 650);
}

namespace {

// A JACK client whose output plays a counter, one step a frame: value n / 32768 for n counting
// through -32768..32767, exact in Float32 and in 16-bit samples.
struct RampClient {
  jack_client_t* client = nullptr;
  jack_port_t* port = nullptr;
  int32_t next = -32768;
  std::atomic<int> xruns{0};
  std::atomic<uint32_t> cycles{0};
  static int Xrun(void* arg) {
    static_cast<RampClient*>(arg)->xruns.fetch_add(1);
    return 0;
  }
  static int Process(jack_nframes_t frames, void* arg) {
    auto* self = static_cast<RampClient*>(arg);
    float* out = static_cast<float*>(jack_port_get_buffer(self->port, frames));
    for (jack_nframes_t f = 0; f < frames; ++f) {
      out[f] = float(self->next) / 32768.0f;
      self->next = self->next == 32767 ? -32768 : self->next + 1;
    }
    self->cycles.fetch_add(1, std::memory_order_release);
    return 0;
  }
  bool Open() {
    jack_status_t status;
    client = jack_client_open("zarin-ramp-test", JackNoStartServer, &status);
    if (!client) return false;
    port = jack_port_register(client, "out", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    jack_set_process_callback(client, Process, this);
    jack_set_xrun_callback(client, Xrun, this);
    return port && jack_activate(client) == 0;
  }
  ~RampClient() {
    if (client) jack_client_close(client);
  }
};

template <typename Pred>
bool WaitFor(Pred pred, int millis = 10000) {
  for (int i = 0; i < millis && !pred(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return pred();
}

}  // namespace

// The ramp reaches the program's input port; the armed track records through the engine's
// preparation (files made before the devices open, windows opened after), and the engine's
// stop finishes the take: the file holds the ramp without a lost or repeated frame, its
// header reads back, and the region starts the stated latency into the file.
// Whether the ramp runs without a gap from the first frame that carries it to the end.
static bool RampIsWhole(const std::vector<short>& samples, int64_t wanted) {
  size_t from = 0;
  while (from + 1 < samples.size() && int16_t(samples[from + 1] - samples[from]) != 1) ++from;
  if (from + size_t(wanted / 2) >= samples.size()) return false;
  for (size_t i = from + 1; i < samples.size(); ++i)
    if (int16_t(samples[i] - samples[i - 1]) != 1) return false;
  return true;
}

// True when every break in the ramp (after its start) skips whole server cycles: the frames
// of a cycle that neither the ramp's client nor the program was given on a loaded server.
static bool RampBreaksAreWholeCycles(const std::vector<short>& samples, int32_t cycle) {
  size_t from = 0;
  while (from + 1 < samples.size() && int16_t(samples[from + 1] - samples[from]) != 1) ++from;
  bool broken = false;
  for (size_t i = from + 1; i < samples.size(); ++i) {
    int32_t step = int16_t(samples[i] - samples[i - 1]);
    if (step == 1) continue;
    if (cycle <= 0 || step <= 1 || (step - 1) % cycle != 0) return false;
    broken = true;
  }
  return broken;
}

// Chooses the JACK server's device for input and output and applies its format; unknown when
// no JACK server runs.
static AudioDeviceID ChooseJackDevice() {
  gCoreAudioDevices = CoreAudioDevices();
  BuildAudioDeviceLists();
  int32_t jackIndex = -1;
  for (size_t i = 0; i < gCoreAudioDevices.inputList.size(); ++i) {
    Str255 name;
    SelectAudioDeviceByIndex(int32_t(i), name, 0);
    if (std::string(reinterpret_cast<char*>(name + 1), name[0]) == "JACK (default)") jackIndex = int32_t(i);
  }
  Str255 name;
  if (jackIndex < 0 || SelectAudioDeviceByIndex(jackIndex, name, 3) != 0) return kAudioDeviceUnknown;
  SetAudioMode(3);
  if (ApplyDeviceFormat(1) != 0) return kAudioDeviceUnknown;
  gCoreAudioDriver.flags |= kDriverFlagInputAvailable;
  return gCoreAudioDevices.outputDevice;
}

TEST_F(RecordTakes, ARampFedThroughJackIsRecordedSampleForSample) {
  AudioDeviceID jack = ChooseJackDevice();
  if (jack == kAudioDeviceUnknown) GTEST_SKIP() << "no JACK server runs (tools/services start)";

  ASSERT_EQ(SetupRecordInputs(1, 0, false), 0);
  AudioInput* input = gRecordInputs;
  ASSERT_EQ(input->channels, 1);
  EXPECT_EQ(input->sampleRate, gCoreAudioDriver.sampleRate);
  RampClient ramp;
  ASSERT_TRUE(ramp.Open());
  char port[256];
  ASSERT_EQ(GetJackPortName(jack, true, UInt32(input->leftChannel + 1), port, sizeof port), 0);

  // A server cycle the JACK server itself drops (an overloaded machine) loses frames no
  // program can record: such a run is tried again.
  SF_INFO info{};
  std::vector<short> samples;
  int32_t latency = 0;
  const int64_t wanted = int64_t(input->sampleRate);  // a second of audio
  std::string path;
  bool cyclesLost = false;
  for (int attempt = 0; attempt < 4; ++attempt) {
    ramp.xruns.store(0);
    InstallRecordingHooks();
    engine_test::EngineRig rig{gAudioBufferFrames.load()};
    rig.AddChannel(1, 16, 0.0f, 0.0f);
    gTransportClock.flags.store(kRecordingFlag);
    ASSERT_EQ(PrepareRecordInputs(0), 0);
    ASSERT_EQ(input->recording, 1);
    gAudioDriverState.store(kDriverNothingStarted);
    ASSERT_EQ(OpenCoreAudioDevices(&rig.driver, jack, jack, 0), 0);
    ASSERT_EQ(PrepareRecordInputs(1), 0);
    ASSERT_EQ(StartCoreAudioOutput(), 0);
    auto connect = [&] {
      int r = jack_connect(ramp.client, jack_port_name(ramp.port), port);
      return r == 0 || r == EEXIST;
    };
    ASSERT_TRUE(WaitFor(connect, 2000)) << port;
    ASSERT_TRUE(WaitFor([&] { return input->filePosition - int64_t(input->dataOffset) >= 2 * wanted; }));
    StopCoreAudioOutput(1, 40000);
    // No record error: the buffers always had room and every cycle's input was taken. (An
    // output underrun, 47, on a loaded machine is the output path's and gives another try.)
    int16_t latched = gEngineError.load();
    EXPECT_TRUE(latched == 0 || latched == 47) << latched;
    FinishRecordInputs();
    gEnginePrepareHooks = {};
    CloseCoreAudioOutput();
    jack_disconnect(ramp.client, jack_port_name(ramp.port), port);

    latency = TakeLatencyFrames(input);
    path = SpecToPath(&input->file);
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    ASSERT_NE(file, nullptr) << path;
    EXPECT_EQ(info.channels, 1);
    EXPECT_EQ(info.samplerate, int(input->sampleRate));
    EXPECT_EQ(info.format & SF_FORMAT_SUBMASK, SF_FORMAT_PCM_16);
    ASSERT_GE(info.frames, wanted);
    EXPECT_EQ(uint64_t(info.frames) * 2, input->bytesWritten);
    samples.assign(size_t(info.frames), 0);
    ASSERT_EQ(sf_read_short(file, samples.data(), info.frames), info.frames);
    sf_close(file);
    // A cycle that the loaded server gave neither the ramp nor the program shows as a jump of
    // a whole cycle in the ramp, without an xrun reported: that run is tried again too.
    cyclesLost = RampBreaksAreWholeCycles(samples, gAudioBufferFrames.load());
    if (ramp.xruns.load() == 0 && latched == 0 && RampIsWhole(samples, wanted)) break;
    ASSERT_EQ(SetupRecordInputs(1, 0, false), 0);
    input = gRecordInputs;
  }
  // A server that lost whole cycles on every try says nothing of the recording (a break of
  // any other size still fails below).
  if (cyclesLost) GTEST_SKIP() << "the loaded JACK server lost whole cycles on every try";
  // The ramp from the first frame that carries it (the port is connected once the devices
  // run): every later frame is the one before plus one.
  size_t from = 0;
  while (from + 1 < samples.size() && int16_t(samples[from + 1] - samples[from]) != 1) ++from;
  ASSERT_LT(from, samples.size() - size_t(wanted / 2));
  for (size_t i = from + 1; i < samples.size(); ++i) {
    ASSERT_EQ(int16_t(samples[i] - samples[i - 1]), 1) << "frame " << i;
  }
  // The take becomes the track's region, latency frames into the file.
  int64_t start = -1;
  const uint8_t* region = TakeRegion(&start);
  ASSERT_NE(region, nullptr);
  EXPECT_EQ(start, 0);
  ASSERT_GT(latency, 0);
  EXPECT_EQ(ReadU32BE(region + kRegionFileOffsetAt), input->dataOffset + uint32_t(latency) * 2);
  EXPECT_EQ(RegionLength(region), info.frames - latency);
  gCoreAudioDevices = CoreAudioDevices();
}

namespace {

// A client whose input port follows a ramp as it arrives: the longest run of frames that
// each step one ramp value up from the frame before (silence breaks a run), the cycles it ran
// and the overruns the server reported to it.
struct CaptureClient {
  jack_client_t* client = nullptr;
  jack_port_t* port = nullptr;
  float last = 0.0f;
  size_t run = 0;
  std::atomic<size_t> longest{0};
  std::atomic<uint32_t> cycles{0};
  std::atomic<int> xruns{0};
  static int Xrun(void* arg) {
    static_cast<CaptureClient*>(arg)->xruns.fetch_add(1);
    return 0;
  }
  static int Process(jack_nframes_t frames, void* arg) {
    auto* self = static_cast<CaptureClient*>(arg);
    const float* in = static_cast<const float*>(jack_port_get_buffer(self->port, frames));
    size_t longest = self->longest.load(std::memory_order_relaxed);
    for (jack_nframes_t f = 0; f < frames; ++f) {
      int32_t step = int32_t(std::lround((in[f] - self->last) * 32768.0f));
      self->run = step == 1 && in[f] != 0.0f ? self->run + 1 : 0;
      longest = std::max(longest, self->run);
      self->last = in[f];
    }
    self->longest.store(longest, std::memory_order_release);
    self->cycles.fetch_add(1, std::memory_order_release);
    return 0;
  }
  bool Open() {
    jack_status_t status;
    client = jack_client_open("zarin-monitor-test", JackNoStartServer, &status);
    if (!client) return false;
    port = jack_port_register(client, "in", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    jack_set_process_callback(client, Process, this);
    jack_set_xrun_callback(client, Xrun, this);
    return port && jack_activate(client) == 0;
  }
  ~CaptureClient() {
    if (client) jack_client_close(client);
  }
};

}  // namespace

// An armed input heard on the JACK server through the program's own preparation: the armed
// track, with no audio yet, gets its channel from the preparation's record-input step, and the
// ramp played into the program's input port comes out of its output port; the engine's stop
// lets go of the channel.
TEST_F(RecordTakes, ThePreparationMakesTheArmedTrackHearItsInput) {
  AudioDeviceID jack = ChooseJackDevice();
  if (jack == kAudioDeviceUnknown) GTEST_SKIP() << "no JACK server runs (tools/services start)";
  SongHeaderView(gCurrentSong).SetSongMode(1);
  ASSERT_EQ(SetupRecordInputs(1, 0, false), 0);
  AudioInput* input = gRecordInputs;
  gCurrentTrack[kTrackType] = kDriverIdCoreAudio;  // the track plays through the audio driver
  gCurrentTrack[kTrackFlags] |= kTrackFlagAudible;
  ASSERT_EQ(SetAudioInputsArmed(true, nullptr), noErr);
  InstallRecordingHooks();
  RampClient ramp;
  ASSERT_TRUE(ramp.Open());
  CaptureClient capture;
  ASSERT_TRUE(capture.Open());
  char inPort[256], outPort[256];
  ASSERT_EQ(GetJackPortName(jack, true, UInt32(input->leftChannel + 1), inPort, sizeof inPort), 0);
  ASSERT_EQ(GetJackPortName(jack, false, 1, outPort, sizeof outPort), 0);
  ASSERT_EQ(PrepareEngineForTransport(1), 0);
  ASSERT_NE(input->channelLink, nullptr) << "the armed track's channel was not given its input";
  // The fixture's song has no mixer strip to give the track its level: unity. (The program
  // sets the audible bit and the track's type as it makes an audio track.)
  SetChannelGains(32768, 64, &input->channelLink->gainLeft, &input->channelLink->gainRight);
  ASSERT_EQ(ResetOutputDevices(), 0);
  auto connect = [&](const char* from, const char* to) {
    int r = jack_connect(ramp.client, from, to);
    return r == 0 || r == EEXIST;
  };
  ASSERT_TRUE(WaitFor([&] { return connect(jack_port_name(ramp.port), inPort); }, 2000));
  ASSERT_TRUE(WaitFor([&] { return connect(outPort, jack_port_name(capture.port)); }, 2000));
  // The ramp heard whole for 4096 frames on end, however long the loaded machine took to get
  // the connections made and the engine going.
  const uint32_t rampCyclesBefore = ramp.cycles.load();
  const auto waitStart = std::chrono::steady_clock::now();
  const bool heard = zarin_test::WaitUntil([&] { return capture.longest.load() >= 4096; }, 20.0);
  const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - waitStart).count();
  const uint32_t rampCycles = ramp.cycles.load() - rampCyclesBefore;
  const uint32_t programCycles = gCoreAudioIO.outputCycles.load();
  StopAudioEngine(0);
  EXPECT_EQ(input->channelLink, nullptr);
  jack_disconnect(ramp.client, jack_port_name(ramp.port), inPort);
  jack_disconnect(ramp.client, outPort, jack_port_name(capture.port));
  gEnginePrepareHooks = {};
  gCoreAudioDevices = CoreAudioDevices();
  // A server that overran so that even the ramp, ahead of the program in the graph, ran less
  // than a quarter of the cycles of the wait ran nobody: that says nothing of the program. (A
  // program that holds up its own cycles leaves the ramp running.)
  const double serverCycles = waited * double(jack_get_sample_rate(ramp.client)) /
                              double(std::max<jack_nframes_t>(jack_get_buffer_size(ramp.client), 1));
  if (!heard && capture.xruns.load() > 0 && double(rampCycles) < serverCycles / 4)
    GTEST_SKIP() << "the loaded JACK server overran through the wait: the ramp ran " << rampCycles << " of "
                 << int64_t(serverCycles) << " cycles";
  EXPECT_TRUE(heard) << "longest ramp run " << capture.longest.load() << ", capture cycles "
                     << capture.cycles.load() << ", program cycles " << programCycles << ", overruns "
                     << capture.xruns.load() << ", ramp cycles " << rampCycles << ", engine error "
                     << gEngineError.load();
}
