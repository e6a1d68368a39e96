/*
 * These helpers build the setting for engine tests. EngineRig makes one driver record flagged for
 * CoreAudio and installs it in gCoreAudioIO. It hangs streaming channels and aux buses off that
 * record, then calls AudioOutputProc directly on a two-buffer list that tests read back through
 * Sample. Each channel reads through TestSourceReader, whose readerContext points at a TestSignal
 * owned by the rig. Refills are served on other threads, so the destructor waits for them before
 * it frees anything. The remaining helpers open data forks, start the disk thread and point a
 * record input at a buffer.
 */
#include "tests/audio/engine/engine_fixture.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "audio/devices/coreaudio_io.h"
#include "audio/engine/engine_run_state.h"
#include "audio/engine/engine_thread.h"
#include "audio/streams/disk_thread.h"
#include "platform/coreaudio/core_audio.h"
#include "platform/files/file_locations.h"
#include "platform/files/forks.h"

namespace engine_test {

// The half index is ignored. The call waits at most about 2 s (20000 × 100 µs) while holdRefills
// is set, then fills framesPerBlock × blocksPerHalf interleaved frames. It writes floats when
// sampleBits is above 16 and truncated int16 values otherwise.
int32_t TestSourceReader(EngineChannel* channel, int32_t, void* buffer, uint8_t* ready) {
  auto* signal = static_cast<TestSignal*>(channel->readerContext);
  for (int i = 0; i < 20000 && signal->holdRefills.load(); ++i) usleep(100);
  int32_t frames = channel->framesPerBlock * channel->blocksPerHalf;
  int32_t fc = channel->frameChannels;
  for (int32_t f = 0; f < frames; ++f) {
    for (int32_t c = 0; c < fc; ++c) {
      float v = c == 0 ? signal->left : signal->right;
      // In ramp mode, a mono channel only takes the c == 0 branch, so each frame holds n.
      if (signal->ramp) v = float(c == 0 ? signal->nextFrame + f : -(signal->nextFrame + f));
      if (channel->sampleBits > 16) static_cast<float*>(buffer)[f * fc + c] = v;
      else static_cast<int16_t*>(buffer)[f * fc + c] = int16_t(v);
    }
  }
  // Advancing after the fill makes the next refill continue the count. With 64 frames and 4
  // blocks, half 0 holds frames 0–255 and half 1 holds frames 256–511.
  if (signal->ramp) signal->nextFrame += frames;
  *ready = 1;
  signal->refills.fetch_add(1);
  return 0;
}

// The outputs point at gRenderBuffers.chain, so count must not exceed the chain buffers set up by
// EnsureRenderBuffers. Outputs beyond inputCount get silence.
int32_t PassThroughChain(void*, float* const* inputs, int32_t inputCount, float** outputs, int32_t count,
                         int32_t frames) {
  for (int32_t i = 0; i < count; ++i) {
    outputs[i] = gRenderBuffers.chain[i];
    for (int32_t f = 0; f < frames; ++f) outputs[i][f] = i < inputCount ? inputs[i][f] : 0.0f;
  }
  return 0;
}

AudioDeviceID NullDeviceInManualMode(UInt32 frames) {
  AudioDeviceID device = GetNullAudioDevice();
  if (device == kAudioDeviceUnknown) return device;
  // A device stopped from inside its callback lets its hardware go on the notification
  // thread: wait for that (bounded) before switching the mode.
  OSStatus manual = SetNullDeviceManualMode(true);
  // The wait is bounded at 200 tries, each flushing notifications and then sleeping 2 ms.
  for (int i = 0; i < 200 && manual != 0; ++i) {
    AudioHardwareFlushNotifications(50);
    usleep(2000);
    manual = SetNullDeviceManualMode(true);
  }
  if (manual != 0) return kAudioDeviceUnknown;
  // A nonzero status from setting the buffer size gives kAudioDeviceUnknown, just as a refused
  // mode does.
  if (AudioDeviceSetProperty(device, nullptr, 0, false, kAudioDevicePropertyBufferFrameSize, sizeof frames, &frames))
    return kAudioDeviceUnknown;
  return device;
}

// The constructor publishes the frame count and marks the driver active. It clears any latched
// error so a test starts clean. Each device buffer holds frames × 2 interleaved floats. The list
// lives in listBytes_ because AudioBufferList has variable length and must be sized by
// AudioBufferListSize(2).
EngineRig::EngineRig(int32_t frames) : frames_(frames) {
  gAudioBufferFrames.store(frames);
  driver.flags = kDriverFlagActive;
  driver.driverId = kDriverIdCoreAudio;
  gCoreAudioIO.driver = &driver;
  gCoreAudioIO.warmUp.store(0);
  gAudioDriverState.store(kDriverPrime);
  TakeEngineError();
  EnsureDiskThread();
  EnsureRenderBuffers(4, 2, 1);
  for (auto& b : buffers_) b.assign(size_t(frames_) * 2, 0.0f);
  listBytes_.assign(AudioBufferListSize(2), 0);
  auto* list = reinterpret_cast<AudioBufferList*>(listBytes_.data());
  list->mNumberBuffers = 2;
  for (int b = 0; b < 2; ++b) {
    list->mBuffers[b].mNumberChannels = 2;
    // For example, 64 frames give 64 × 2 × 4 = 512 bytes.
    list->mBuffers[b].mDataByteSize = uint32_t(frames_ * 2 * sizeof(float));
    list->mBuffers[b].mData = buffers_[b].data();
  }
}

// The order matters. Holds are lifted and each half's requested and completed counts are awaited
// (up to 2 s each), and then the engine worker is awaited. Only after that are the blocks, halves
// and channels freed, so no thread writes into freed memory.
EngineRig::~EngineRig() {
  // Refills still under way belong to these channels: let them finish first (bounded).
  for (EngineChannel* c : channels_) {
    Signal(c).holdRefills.store(false);
    for (int h = 0; h < 2; ++h)
      for (int i = 0; i < 20000 && c->halfRequested[h].load() != c->halfCompleted[h].load(); ++i) usleep(100);
  }
  WaitForEngineWorkerIdle(&gEngineQueue, 2000);
  for (EngineChannel* c : channels_) {
    DisposeChannelBlocks(c);
    for (void*& h : c->halfBuffer) {
      DisposeEngineBuffer(h);
      h = nullptr;
    }
    delete c;
  }
  // The bus list is only reset when this rig installed one.
  if (!busses_.empty()) gAuxBusChannels = nullptr;
  for (auto& bus : busses_) DisposeChannelBlocks(bus.get());
  gCoreAudioIO.driver = nullptr;
  gAudioDriverState.store(kDriverNothingStarted);
  TakeEngineError();
}

EngineChannel* EngineRig::AddRampChannel(int32_t frameChannels, int16_t sampleBits, int32_t blocksPerHalf) {
  return AddChannel(frameChannels, sampleBits, 0.0f, 0.0f, blocksPerHalf, true);
}

// blockBytes is frames × frameChannels × 4 or 2; for 64 stereo 32-bit frames that is 512 bytes,
// and a half of 4 blocks is 2048. Both halves are filled and marked ready before the channel joins
// the device list. Play starts at half 0 with all its blocks left, at unity gain and centre pan.
EngineChannel* EngineRig::AddChannel(int32_t frameChannels, int16_t sampleBits, float left, float right,
                                     int32_t blocksPerHalf, bool ramp) {
  auto* c = new EngineChannel();
  signals_.push_back(std::make_unique<TestSignal>());
  TestSignal* signal = signals_.back().get();
  signal->ramp = ramp;
  signal->left = left;
  signal->right = right;
  c->frameChannels = frameChannels;
  c->sourceChannels = frameChannels;
  c->sampleBits = sampleBits;
  c->framesPerBlock = int16_t(frames_);
  c->blocksPerHalf = int16_t(blocksPerHalf);
  c->blockBytes = frames_ * frameChannels * (sampleBits > 16 ? 4 : 2);
  c->reader = TestSourceReader;
  c->readerContext = signal;
  c->device = &driver;
  c->streaming = 1;
  SetChannelGains(32768, 64, &c->gainLeft, &c->gainRight);
  AllocateChannelBlocks(c, frames_);
  for (int h = 0; h < 2; ++h) {
    int16_t err = 0;
    c->halfBuffer[h] = NewEngineBuffer(c->blockBytes * blocksPerHalf, &err);
    TestSourceReader(c, h, c->halfBuffer[h], &c->halfReady[h]);
  }
  c->currentHalf = 0;
  c->readPointer = static_cast<uint8_t*>(c->halfBuffer[0]);
  c->blocksLeft = int16_t(blocksPerHalf);
  // Append to the device's list.
  EngineChannel** tail = &driver.channelList;
  while (*tail) tail = &(*tail)->next;
  *tail = c;
  channels_.push_back(c);
  return c;
}

// Buses are numbered by their 1-based position and chained through next, with the first one
// becoming the head of gAuxBusChannels.
EngineChannel* EngineRig::AddAuxBus(int32_t level, int32_t pan) {
  busses_.push_back(std::make_unique<EngineChannel>());
  EngineChannel* bus = busses_.back().get();
  bus->device = &driver;
  bus->sampleBits = bus->outputWidth = 32;
  bus->frameChannels = 2;
  bus->framesPerBlock = int16_t(frames_);
  bus->busSource = bus->noTrack = 1;
  bus->auxBus = uint8_t(busses_.size());
  bus->channelFlags = kChannelAudible | kChannelSkipRenderer;
  SetChannelGains(level, pan, &bus->gainLeft, &bus->gainRight);
  AllocateChannelBlocks(bus, frames_);
  if (busses_.size() > 1) busses_[busses_.size() - 2]->next = bus;
  else gAuxBusChannels = bus;
  return bus;
}

// This assumes readerContext was set by AddChannel; buses have none.
TestSignal& EngineRig::Signal(EngineChannel* channel) { return *static_cast<TestSignal*>(channel->readerContext); }

// Output plays 1000000 host units after now, and each call moves now on by 1451247.
void EngineRig::Cycle() {
  CycleAt(hostTime_, hostTime_ + 1000000);
  hostTime_ += 1451247;
}

void EngineRig::CycleAt(uint64_t nowHost, uint64_t outputHost) {
  // Zeroing first makes each cycle's output only its own.
  for (auto& b : buffers_) std::fill(b.begin(), b.end(), 0.0f);
  AudioTimeStamp now, out;
  now.mHostTime = nowHost;
  out.mHostTime = outputHost;
  AudioOutputProc(1, &now, nullptr, nullptr, reinterpret_cast<AudioBufferList*>(listBytes_.data()), &out, &driver);
}

// The wait is at most 4000 × 500 µs per half.
void EngineRig::WaitForRefills() {
  for (EngineChannel* c : channels_)
    for (int h = 0; h < 2; ++h)
      for (int i = 0; i < 4000 && c->halfCompleted[h].load() != c->halfRequested[h].load(); ++i) usleep(500);
}

bool EngineRig::WaitForMixes(uint32_t count) {
  for (int i = 0; i < 20000 && gEngineQueue.cyclesMixed.load() < count; ++i) usleep(100);
  return gEngineQueue.cyclesMixed.load() >= count;
}

// Device channels 0 and 1 are in buffer 0 and channels 2 and 3 in buffer 1, interleaved. For
// example, channel 3 at frame f is buffers_[1][2f + 1].
float EngineRig::Sample(uint32_t deviceChannel, int32_t frame) const {
  const std::vector<float>& b = buffers_[deviceChannel / 2];
  return b[size_t(frame) * 2 + deviceChannel % 2];
}

int16_t OpenDataFork(const std::string& path, int8_t permission) {
  FSRef ref;
  if (FSPathMakeRef(path, &ref) != noErr) return 0;
  HFSUniStr255 data;
  FSGetDataForkName(&data);
  FSIORefNum refNum = 0;
  // A refNum of 0 stands for failure, which callers check with ASSERT_NE.
  return FSOpenFork(&ref, data.length, data.unicode, permission, &refNum) == noErr ? refNum : 0;
}

// The short-circuit starts the thread only when it is not already running.
bool EnsureDiskThread() { return gDiskQueue.running.load() || StartDiskThread() == 0; }

void RecordInto(AudioInput* input, uint8_t* buffer, int32_t bytes) {
  input->buffers[0] = buffer;
  input->bufferCount = 1;
  input->bufferBytes = bytes;
  input->writePointer = buffer;
  input->windowEnd = 1 << 30;
  input->activeMark = 1;
}

}  // namespace engine_test
