/*
 * Steps the null audio device one buffer at a time, with its WAV capture on, so that tests can
 * check what the engine mixed. Free helpers read and write WAV files through libsndfile, and a
 * stream reader fills halves with a running count. CaptureTest makes the null device the only
 * output, in manual mode. It prepends channels to the host driver's list and runs cycles, each
 * waiting for the engine's mix and for the disk refills. OpenCapture sets frames_ and the capture
 * path, so it must come before channels are added or cycles run. TearDown stops the engine before
 * the transport's songs go, then restores the saved device list and settings.
 */
#include "tests/audio/transport/capture_fixture.h"

#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include "audio/devices/coreaudio_devices.h"
#include "audio/devices/coreaudio_io.h"
#include "audio/devices/coreaudio_settings.h"
#include "audio/engine/audio_hooks.h"
#include "audio/engine/engine_channels.h"
#include "audio/engine/engine_prepare.h"
#include "audio/engine/engine_run_state.h"
#include "audio/engine/engine_start.h"
#include "audio/engine/engine_state.h"
#include "audio/engine/engine_thread.h"
#include "audio/render/output_render.h"
#include "platform/coreaudio/core_audio.h"
#include "sequencer/transport/transport_engine.h"
#include "song/instruments/instrument_record.h"
#include "song/instruments/instrument_table.h"
#include "tests/audio/engine/engine_fixture.h"

namespace capture_test {

// Fills framesPerBlock x blocksPerHalf samples with 1 + count % kCountCycle, advancing the shared
// count so that each call goes on where the last stopped; a count of 29999 writes 30000, then 1.
// The half index is not used.
int32_t CountingReader(EngineChannel* channel, int32_t, void* buffer, uint8_t* ready) {
  auto* counted = static_cast<int32_t*>(channel->readerContext);
  auto* samples = static_cast<int16_t*>(buffer);
  for (int32_t i = 0; i < channel->framesPerBlock * channel->blocksPerHalf; ++i)
    samples[i] = int16_t(1 + (*counted)++ % kCountCycle);
  *ready = 1;
  return 0;
}

std::vector<float> ReadSide(const std::string& path, int32_t side) {
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (!file) return {};
  // libsndfile reads interleaved frames, so the buffer holds frames x channels samples.
  std::vector<float> frames(size_t(info.frames) * size_t(info.channels));
  sf_readf_float(file, frames.data(), info.frames);
  sf_close(file);
  // A side past the file's channels reads the last one: side 1 of a mono file reads channel 0.
  const size_t at = size_t(side < info.channels ? side : info.channels - 1);
  std::vector<float> samples(size_t(info.frames));
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = frames[i * size_t(info.channels) + at];
  return samples;
}

std::vector<float> ReadLeft(const std::string& path) { return ReadSide(path, 0); }

void WriteMonoWav(const std::string& path, const std::vector<float>& samples, int32_t rate) {
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = 1;
  info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
  SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!f) return;
  sf_write_float(f, samples.data(), sf_count_t(samples.size()));
  sf_close(f);
}

}  // namespace capture_test

void CaptureTest::SetUp() {
  TransportTest::SetUp();
  gDefaultInstrumentDevice[0] = kDeviceKindMidiPort;
  gDefaultInstrumentDevice[1] = 0;
}

void CaptureTest::OpenCapture(int32_t frames, const std::string& name) {
  frames_ = frames;
  InstallAudioHooks();
  device_ = engine_test::NullDeviceInManualMode(UInt32(frames));
  ASSERT_NE(device_, kAudioDeviceUnknown);
  // The engine's buffer size has to match the device's before channels allocate their blocks.
  gAudioBufferFrames.store(frames);
  SetAudioMode(3);
  gCoreAudioDevices.outputDevice = device_;
  gCoreAudioDevices.inputOff = 1;
  savedDevices_ = gOutputDevices;
  // The driver becomes the only entry of the output list; the previous list is kept for TearDown.
  gCoreAudioDriver.next = nullptr;
  gOutputDevices = &gCoreAudioDriver;
  CaptureInto(name);
}

void CaptureTest::TearDown() {
  // The engine stops before the test's songs are disposed: stopping asks the transport's song.
  StopAudioEngine(0);
  TransportTest::TearDown();
  // The output is closed and the capture path cleared, so the capture file is finished, before
  // manual mode is turned off.
  CloseCoreAudioOutput();
  SetNullDeviceCapturePath(nullptr);
  AudioHardwareFlushNotifications(1000);
  SetNullDeviceManualMode(false);
  gOutputDevices = savedDevices_;
  gCoreAudioDevices = CoreAudioDevices();
  gCoreAudioSettings = CoreAudioSettings();
  gAudioSuspended = 0;
}

EngineChannel* CaptureTest::AddFileChannel(FSIORefNum fork, OSType format, uint16_t width, int32_t channels,
                                           const AudioFileDescription* description, Handle regions) {
  EngineChannel* c = nullptr;
  EXPECT_EQ(ClaimEngineChannel(&c), 0);
  if (!c) return nullptr;
  // Gives no reader or half buffers; the preparation is left to fill those.
  c->device = &gCoreAudioDriver;
  c->song = gTransportSong;
  c->sampleRate = gCoreAudioDriver.sampleRate;
  c->framesPerBlock = int16_t(frames_);
  c->sourceRate = 44100.0f;
  c->sourceFormat = format;
  c->sourceWidth = width;
  c->sourceChannels = channels;
  c->fileRequest.forkRefNum = fork;
  c->fileDescription = description;
  c->regionList = regions;
  SetChannelGains(32768, 64, &c->gainLeft, &c->gainRight);
  EXPECT_EQ(AllocateChannelBlocks(c, frames_), 0);
  // Prepending makes the newest channel the head of the driver's list.
  c->next = gCoreAudioDriver.channelList;
  gCoreAudioDriver.channelList = c;
  return c;
}

void CaptureTest::PlayServedCycles(EngineChannel* c, int32_t count) {
  // A half is served once every refill requested for it has completed.
  auto served = [c](int32_t h) { return c->halfRequested[h].load() == c->halfCompleted[h].load(); };
  for (int32_t i = 0; i < count; ++i) {
    Cycles(1);
    // Waits at most 50000 x 100 µs, five seconds, per cycle.
    for (int32_t w = 0; w < 50000 && !(served(0) && served(1)); ++w) usleep(100);
  }
}

void CaptureTest::CaptureInto(const std::string& name) {
  wav_ = folder_.File(name);
  ASSERT_EQ(SetNullDeviceCapturePath(wav_.c_str()), 0);
}

EngineChannel* CaptureTest::AddCountingChannel(ChannelRenderState* renderState) {
  using namespace capture_test;
  EngineChannel* c = nullptr;
  EXPECT_EQ(ClaimEngineChannel(&c), 0);
  if (!c) return nullptr;
  counted_ = 0;
  c->frameChannels = c->sourceChannels = 1;
  c->sampleBits = 16;
  c->sampleRate = gCoreAudioDriver.sampleRate;
  c->framesPerBlock = int16_t(frames_);
  c->blocksPerHalf = int16_t(kBlocksPerHalf);
  // Two bytes per mono 16-bit frame.
  c->blockBytes = frames_ * 2;
  c->reader = CountingReader;
  c->readerContext = &counted_;
  c->device = &gCoreAudioDriver;
  c->song = gTransportSong;
  c->streaming = 1;
  SetChannelGains(32768, 64, &c->gainLeft, &c->gainRight);
  EXPECT_EQ(AllocateChannelBlocks(c, frames_), 0);
  // Both halves are read before play, so the count runs on across them: at 47 frames and 4 blocks,
  // half 0 holds 1..188 and half 1 holds 189..376.
  for (int32_t h = 0; h < 2; ++h) {
    int16_t err = 0;
    c->halfBuffer[h] = NewEngineBuffer(c->blockBytes * kBlocksPerHalf, &err);
    EXPECT_EQ(err, 0);
    CountingReader(c, h, c->halfBuffer[h], &c->halfReady[h]);
  }
  // Reading starts at the head of half 0 with all its blocks left.
  c->readPointer = static_cast<uint8_t*>(c->halfBuffer[0]);
  c->blocksLeft = int16_t(kBlocksPerHalf);
  if (renderState) c->renderState = renderState;
  c->next = gCoreAudioDriver.channelList;
  gCoreAudioDriver.channelList = c;
  return c;
}

namespace {

bool RefillsOutstanding() {
  // Only claimed slots are scanned, bounded by the slot array's size.
  for (int32_t i = 0; i < gEngineChannelCount && i < kEngineChannelSlots; ++i) {
    const EngineChannel* c = gEngineChannelLists[i];
    if (!c) continue;
    for (int32_t h = 0; h < 2; ++h)
      if (c->halfRequested[h].load() != c->halfCompleted[h].load()) return true;
  }
  return false;
}

}  // namespace

void CaptureTest::Cycles(int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    // The mix count and driver state are taken before the cycle, so a new mix shows as a larger
    // count.
    uint32_t mixed = gEngineQueue.cyclesMixed.load();
    int32_t state = gAudioDriverState.load();
    ASSERT_EQ(RunNullDeviceCycles(1), 1u);
    // Only in the states from warm-up to running at rate is a mix awaited; otherwise the cycle
    // returns at once.
    if (state >= kDriverWarmUp && state <= kDriverRunningAtRate) {
      for (int32_t w = 0; w < 20000 && gEngineQueue.cyclesMixed.load() <= mixed; ++w) usleep(100);
      // The device waits for nobody here: the disk gets its time to serve the refills the cycle
      // asked for, as it would within a real buffer's time, so a loaded machine hears no underrun.
      for (int32_t w = 0; w < 20000 && RefillsOutstanding(); ++w) usleep(100);
    }
  }
}

std::vector<float> CaptureTest::Heard() {
  // Closing the output and clearing the capture path finish the file before it is read back.
  CloseCoreAudioOutput();
  SetNullDeviceCapturePath(nullptr);
  return capture_test::ReadLeft(wav_);
}
