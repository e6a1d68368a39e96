// A unit rendered on one thread while the main thread changes it: the render never waits and
// never sees a unit half changed or gone (a busy unit answers one silent block), and the main
// thread's calls succeed within their bound. A plug-in that logs from its run does not wait for
// the output to take the line.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "platform/audiounit/audio_unit_instance.h"
#include "tests/platform/audiounit/audio_unit_test_support.h"

namespace {

struct Renderer {
  AudioUnit unit;
  std::atomic<bool> stop{false};
  std::atomic<int> rendered{0}, busy{0}, gone{0}, other{0};
  float block[128] = {};

  void Run() {
    AudioBufferList list;
    while (!stop.load()) {
      MusicDeviceMIDIEvent(unit, 0x90, 60, 100, 5);
      list.mNumberBuffers = 1;
      list.mBuffers[0] = {1, sizeof block, block};
      OSStatus status = AudioUnitRender(unit, nullptr, nullptr, 0, 128, &list);
      if (status == noErr) ++rendered;
      else if (status == kAudioUnitErr_CannotDoInCurrentContext) ++busy;
      else if (status == badComponentInstance) ++gone;
      else ++other;
      MusicDeviceMIDIEvent(unit, 0x80, 60, 0, 50);
      // An engine renders once a period: without a pause the main thread could wait its whole
      // bound for a gap between two renders on a loaded machine.
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  }
};

TEST(AudioUnitThreads, TheMainThreadChangesAUnitWhileItRenders) {
  TestUnit pulse(kPulseName, 48000.0, 128);
  ASSERT_EQ(AudioUnitInitialize(pulse.unit), noErr);
  Renderer r{pulse.unit};
  std::thread engine([&r] { r.Run(); });
  for (int i = 0; i < 10000 && r.rendered.load() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  long level = ParameterNamed(pulse.unit, "Level");
  for (int i = 0; i < 50; ++i) {
    EXPECT_EQ(SetParam(pulse.unit, level, float(i % 10) / 10), noErr);
    CFDataRef state = nullptr;
    uint32_t size = sizeof state;
    ASSERT_EQ(AudioUnitGetProperty(pulse.unit, kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, &state, &size), noErr);
    EXPECT_EQ(AudioUnitSetProperty(pulse.unit, kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, &state, size), noErr);
    CFRelease(state);
    AUPreset preset{i % 2, nullptr};
    EXPECT_EQ(AudioUnitSetProperty(pulse.unit, kAudioUnitProperty_PresentPreset, kAudioUnitScope_Global, 0, &preset,
                                   sizeof preset),
              noErr);
    EXPECT_EQ(AudioUnitReset(pulse.unit, kAudioUnitScope_Global, 0), noErr);
    if (i % 10 == 0) {
      uint32_t frames = 128 + uint32_t(i);
      EXPECT_EQ(AudioUnitSetProperty(pulse.unit, kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitScope_Global, 0,
                                     &frames, 4),
                noErr);
    }
  }
  EXPECT_EQ(CloseComponent(pulse.unit), noErr);
  for (int i = 0; i < 10000 && r.gone.load() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  r.stop = true;
  engine.join();
  pulse.unit = 0;
  EXPECT_GT(r.rendered.load(), 0);
  EXPECT_GT(r.gone.load(), 0);
  EXPECT_EQ(r.other.load(), 0);
}

// Standard error is a pipe nobody reads and that is full, as a terminal or a log collector that
// stalls leaves it: the log call made on the engine thread comes back at once, and the line
// reaches the output once it takes text again.
TEST(AudioUnitThreads, ALogLineFromTheRunDoesNotWaitForTheOutput) {
  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  const int flags = fcntl(pipeEnds[1], F_GETFL);
  ASSERT_EQ(fcntl(pipeEnds[1], F_SETFL, flags | O_NONBLOCK), 0);
  const std::string filler(4096, 'x');
  while (write(pipeEnds[1], filler.data(), filler.size()) > 0) {
  }
  ASSERT_EQ(fcntl(pipeEnds[1], F_SETFL, flags), 0);
  std::fflush(stderr);
  const int savedError = dup(2);
  ASSERT_EQ(dup2(pipeEnds[1], 2), 2);

  auto u = std::make_unique<AudioUnitInstance>();
  u->uri = "urn:zarin:tests:logger";
  MakeWorkerFeatures(u.get());
  std::atomic<bool> returned{false};
  std::thread engine([&] {
    u->log.printf(u->log.handle, 0, "a line from the run, %d\n", 42);
    returned = true;
  });
  const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (!returned.load() && std::chrono::steady_clock::now() < bound)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const bool cameBack = returned.load();

  // The output takes text again: read until the line is seen (the filler first).
  std::string seen;
  const std::string wanted = "LV2 urn:zarin:tests:logger: a line from the run, 42\n";
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  char chunk[4096];
  while (seen.find(wanted) == std::string::npos && std::chrono::steady_clock::now() < end) {
    pollfd p{pipeEnds[0], POLLIN, 0};
    if (poll(&p, 1, 50) <= 0) continue;
    ssize_t n = read(pipeEnds[0], chunk, sizeof chunk);
    if (n > 0) seen.append(chunk, size_t(n));
  }
  engine.join();
  dup2(savedError, 2);
  close(savedError);
  close(pipeEnds[0]);
  close(pipeEnds[1]);
  EXPECT_TRUE(cameBack) << "the log call waited for the output";
  EXPECT_NE(seen.find(wanted), std::string::npos) << "the line never reached the output";
}

}  // namespace
