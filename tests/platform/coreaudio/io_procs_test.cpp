#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/coreaudio/audio_internal.h"

#include "tests/platform/coreaudio/audio_test_support.h"

namespace {

using namespace audio_test;

// What a test procedure does and saw. Filled on the device thread, read after it stopped.
struct ProcRecord {
  AudioDeviceID device = 0;
  std::atomic<int> calls{0};
  int stopAtCall = 0;       // calls AudioDeviceStop from inside at this call
  int removeAtCall = 0;     // calls AudioDeviceRemoveIOProc from inside at this call
  std::atomic<bool> stopNow{false};  // calls AudioDeviceStop from inside once set
  std::atomic<OSStatus> insideResult{1};
  float value = 0;          // added to every output sample
  bool outputWasZero = true;
  bool sawOutput = true;
  std::vector<float> lastInput;
  std::vector<AudioTimeStamp> stamps;  // now, input, output per call (reserved up front)
  std::vector<UInt64> hostAtEntry;
};

OSStatus RecordingProcBody(AudioDeviceID device, const AudioTimeStamp* now, const AudioBufferList* input,
                           const AudioTimeStamp* inputTime, AudioBufferList* output,
                           const AudioTimeStamp* outputTime, void* data, AudioDeviceIOProc self) {
  auto* r = static_cast<ProcRecord*>(data);
  int call = ++r->calls;
  if (r->stamps.size() + 3 <= r->stamps.capacity()) {
    r->stamps.push_back(*now);
    r->stamps.push_back(*inputTime);
    r->stamps.push_back(*outputTime);
    r->hostAtEntry.push_back(AudioGetCurrentHostTime());
  }
  if (input->mNumberBuffers == 1 && input->mBuffers[0].mData != nullptr) {
    const float* in = static_cast<const float*>(input->mBuffers[0].mData);
    size_t count = input->mBuffers[0].mDataByteSize / sizeof(float);
    if (r->lastInput.capacity() >= count) r->lastInput.assign(in, in + count);
  }
  if (output->mNumberBuffers != 1 || output->mBuffers[0].mData == nullptr) {
    r->sawOutput = false;
  } else {
    float* out = static_cast<float*>(output->mBuffers[0].mData);
    size_t count = output->mBuffers[0].mDataByteSize / sizeof(float);
    for (size_t i = 0; i < count; ++i) {
      if (out[i] != 0.0f) r->outputWasZero = false;
      out[i] += r->value;
    }
  }
  if (call == r->stopAtCall || r->stopNow.load()) r->insideResult = AudioDeviceStop(device, self);
  if (call == r->removeAtCall) r->insideResult = AudioDeviceRemoveIOProc(device, self);
  return 0;
}

OSStatus ProcA(AudioDeviceID d, const AudioTimeStamp* n, const AudioBufferList* i, const AudioTimeStamp* it,
               AudioBufferList* o, const AudioTimeStamp* ot, void* data) {
  return RecordingProcBody(d, n, i, it, o, ot, data, ProcA);
}
OSStatus ProcB(AudioDeviceID d, const AudioTimeStamp* n, const AudioBufferList* i, const AudioTimeStamp* it,
               AudioBufferList* o, const AudioTimeStamp* ot, void* data) {
  return RecordingProcBody(d, n, i, it, o, ot, data, ProcB);
}

class IOProcsTest : public AudioTest {
 protected:
  void UseManualMode(UInt32 frames) {
    ASSERT_EQ(SetNullDeviceManualMode(true), 0);
    ASSERT_EQ(SetU32(null_, false, kAudioDevicePropertyBufferFrameSize, frames), 0);
  }
  UInt32 Running() { return GetU32(null_, false, kAudioDevicePropertyDeviceIsRunning); }
  // Installs ProcA and ProcB, not started; answers the null device's record.
  AudioDeviceRecord* InstallBothProcs(ProcRecord* a, ProcRecord* b) {
    EXPECT_EQ(AudioDeviceAddIOProc(null_, ProcA, a), 0);
    EXPECT_EQ(AudioDeviceAddIOProc(null_, ProcB, b), 0);
    return FindAudioDevice(null_);
  }
};

// Every order of calls the state machine allows, on the manual null device: each step's
// result, the calls made so far and 'goin' after it.
TEST_F(IOProcsTest, StartAndStopInEveryOrder) {
  enum Op { kAdd, kStart, kStop, kRemove, kRun3 };
  struct Step {
    Op op;
    OSStatus result;
    int callsAfter;
    UInt32 runningAfter;
  };
  const OSStatus nope = kAudioHardwareIllegalOperationError;
  const std::vector<std::vector<Step>> sequences = {
      {{kStart, nope, 0, 0}, {kStop, nope, 0, 0}, {kRemove, nope, 0, 0}, {kRun3, 0, 0, 0}},
      {{kAdd, 0, 0, 0}, {kAdd, nope, 0, 0}, {kRun3, 0, 0, 0}, {kRemove, 0, 0, 0}, {kRemove, nope, 0, 0}},
      {{kAdd, 0, 0, 0}, {kStart, 0, 0, 0}, {kRun3, 3, 3, 1}, {kStop, 0, 3, 0}, {kRun3, 0, 3, 0}},
      {{kAdd, 0, 0, 0}, {kStart, 0, 0, 0}, {kStart, 0, 0, 0}, {kRun3, 3, 3, 1}, {kStart, 0, 3, 1},
       {kRun3, 3, 6, 1}, {kStop, 0, 6, 0}, {kStop, 0, 6, 0}, {kStart, 0, 6, 0}, {kRun3, 3, 9, 1}},
      {{kAdd, 0, 0, 0}, {kStart, 0, 0, 0}, {kRun3, 3, 3, 1}, {kRemove, 0, 3, 0}, {kRun3, 0, 3, 0},
       {kStart, nope, 3, 0}, {kAdd, 0, 3, 0}, {kStart, 0, 3, 0}, {kRun3, 3, 6, 1}},
      {{kAdd, 0, 0, 0}, {kStart, 0, 0, 0}, {kStop, 0, 0, 0}, {kRun3, 0, 0, 0}, {kRemove, 0, 0, 0}},
  };
  UseManualMode(64);
  for (size_t s = 0; s < sequences.size(); ++s) {
    ProcRecord record;
    for (size_t i = 0; i < sequences[s].size(); ++i) {
      const Step& step = sequences[s][i];
      OSStatus result = 0;
      switch (step.op) {
        case kAdd: result = AudioDeviceAddIOProc(null_, ProcA, &record); break;
        case kStart: result = AudioDeviceStart(null_, ProcA); break;
        case kStop: result = AudioDeviceStop(null_, ProcA); break;
        case kRemove: result = AudioDeviceRemoveIOProc(null_, ProcA); break;
        case kRun3: result = OSStatus(RunNullDeviceCycles(3)); break;
      }
      EXPECT_EQ(result, step.result) << "sequence " << s << " step " << i;
      EXPECT_EQ(record.calls.load(), step.callsAfter) << "sequence " << s << " step " << i;
      EXPECT_EQ(Running(), step.runningAfter) << "sequence " << s << " step " << i;
    }
    AudioDeviceRemoveIOProc(null_, ProcA);
  }
}

TEST_F(IOProcsTest, StopOrRemoveFromInsideTakesEffectAfterTheCall) {
  UseManualMode(64);
  struct Case {
    bool remove;
    bool otherProcRuns;
  };
  for (const Case c : {Case{false, false}, Case{true, false}, Case{false, true}}) {
    ProcRecord self, other;
    self.stopAtCall = c.remove ? 0 : 3;
    self.removeAtCall = c.remove ? 3 : 0;
    ASSERT_EQ(AudioDeviceAddIOProc(null_, ProcA, &self), 0);
    ASSERT_EQ(AudioDeviceStart(null_, ProcA), 0);
    if (c.otherProcRuns) {
      ASSERT_EQ(AudioDeviceAddIOProc(null_, ProcB, &other), 0);
      ASSERT_EQ(AudioDeviceStart(null_, ProcB), 0);
    }
    UInt32 played = RunNullDeviceCycles(10);
    EXPECT_EQ(self.calls.load(), 3);
    EXPECT_EQ(self.insideResult.load(), 0);
    EXPECT_EQ(played, c.otherProcRuns ? 10u : 3u);
    EXPECT_EQ(other.calls.load(), c.otherProcRuns ? 10 : 0);
    EXPECT_EQ(Running(), c.otherProcRuns ? 1u : 0u);
    // With nothing left to play the device's hardware has stopped too: the mode may change.
    EXPECT_EQ(SetNullDeviceManualMode(true), c.otherProcRuns ? kAudioHardwareIllegalOperationError : 0);
    // Stopped from inside, the procedure can be started again; removed, it is gone.
    EXPECT_EQ(AudioDeviceStart(null_, ProcA), c.remove ? kAudioHardwareIllegalOperationError : 0);
    AudioDeviceRemoveIOProc(null_, ProcA);
    AudioDeviceRemoveIOProc(null_, ProcB);
  }
}

std::atomic<int> gContributorCalls{0};
std::atomic<UInt64> gContributorTime{0};
Boolean Contributor(float* left, float* right, UInt32 frames, Float64 rate, UInt64 firstFrameHostTime, void* context) {
  if (rate == 44100.0 && context == &gContributorCalls) ++gContributorCalls;
  gContributorTime.store(firstFrameHostTime);
  for (UInt32 f = 0; f < frames; ++f) {
    left[f] = 0.125f;  // stores: the buffers arrive zeroed
    right[f] = -0.125f;
  }
  return true;
}

// Each procedure finds zeroed output; the device output (read back through the loopback
// input one buffer later) is the sum of the procedures and the contributor.
TEST_F(IOProcsTest, OutputIsZeroedForEachProcAndSummed) {
  UseManualMode(32);
  gContributorCalls.store(0);
  ASSERT_EQ(SetU32(null_, true, kAudioDevicePropertyDataSource, kNullDeviceSourceLoopback), 0);
  ProcRecord a, b;
  a.value = 0.25f;
  b.value = 0.5f;
  a.lastInput.reserve(64);
  ASSERT_EQ(AudioDeviceAddIOProc(null_, ProcA, &a), 0);
  ASSERT_EQ(AudioDeviceAddIOProc(null_, ProcB, &b), 0);
  ASSERT_EQ(AddDeviceOutputContributor(null_, Contributor, &gContributorCalls), 0);
  EXPECT_EQ(AddDeviceOutputContributor(null_, Contributor, &gContributorCalls), kAudioHardwareIllegalOperationError);
  ASSERT_EQ(AudioDeviceStart(null_, ProcA), 0);
  ASSERT_EQ(AudioDeviceStart(null_, ProcB), 0);
  a.stamps.reserve(3 * 8);
  a.hostAtEntry.reserve(8);
  ASSERT_EQ(RunNullDeviceCycles(4), 4u);
  EXPECT_EQ(gContributorTime.load(), a.stamps.back().mHostTime);  // the buffer's output time
  EXPECT_TRUE(a.outputWasZero);
  EXPECT_TRUE(b.outputWasZero);
  EXPECT_EQ(gContributorCalls.load(), 4);
  ASSERT_EQ(a.lastInput.size(), 64u);
  for (size_t f = 0; f < 32; ++f) {
    EXPECT_EQ(a.lastInput[2 * f], 0.25f + 0.5f + 0.125f) << f;
    EXPECT_EQ(a.lastInput[2 * f + 1], 0.25f + 0.5f - 0.125f) << f;
  }

  // Output turned off for B: it gets no output buffer and adds nothing.
  AudioHardwareIOProcStreamUsage usage;
  usage.mIOProc = reinterpret_cast<void*>(ProcB);
  usage.mNumberStreams = 1;
  usage.mStreamIsOn[0] = 0;
  ASSERT_EQ(AudioDeviceSetProperty(null_, nullptr, 0, false, kAudioDevicePropertyIOProcStreamUsage, sizeof usage,
                                   &usage),
            0);
  ASSERT_EQ(RunNullDeviceCycles(2), 2u);
  EXPECT_FALSE(b.sawOutput);
  EXPECT_EQ(a.lastInput[0], 0.25f + 0.125f);
}

TEST_F(IOProcsTest, ContributorAloneKeepsTheDevicePlayingWithoutRunningState) {
  UseManualMode(64);
  gContributorCalls.store(0);
  EXPECT_EQ(RunNullDeviceCycles(2), 0u);
  ASSERT_EQ(AddDeviceOutputContributor(null_, Contributor, &gContributorCalls), 0);
  EXPECT_EQ(RunNullDeviceCycles(2), 2u);
  EXPECT_EQ(gContributorCalls.load(), 2);
  EXPECT_EQ(Running(), 0u);
  ASSERT_EQ(RemoveDeviceOutputContributor(null_, Contributor, &gContributorCalls), 0);
  EXPECT_EQ(RemoveDeviceOutputContributor(null_, Contributor, &gContributorCalls), kAudioHardwareIllegalOperationError);
  EXPECT_EQ(RunNullDeviceCycles(2), 0u);
}

TEST_F(IOProcsTest, ManualTimeStampsFollowTheVirtualClock) {
  UseManualMode(256);
  ASSERT_EQ(SetF64(null_, kAudioDevicePropertyNominalSampleRate, 48000.0), 0);
  ProcRecord r;
  r.stamps.reserve(3 * 8);
  r.hostAtEntry.reserve(8);
  ASSERT_EQ(AudioDeviceAddIOProc(null_, ProcA, &r), 0);
  ASSERT_EQ(AudioDeviceStart(null_, ProcA), 0);
  ASSERT_EQ(RunNullDeviceCycles(8), 8u);
  const UInt64 period = 256 * 1000000000ull / 48000;  // 5333333 ns
  const AudioTimeStamp& first = r.stamps[0];
  for (int k = 0; k < 8; ++k) {
    const AudioTimeStamp& now = r.stamps[3 * k];
    const AudioTimeStamp& input = r.stamps[3 * k + 1];
    const AudioTimeStamp& output = r.stamps[3 * k + 2];
    EXPECT_EQ(now.mSampleTime, 256.0 * k);
    EXPECT_EQ(input.mSampleTime, 256.0 * (k - 1));
    EXPECT_EQ(output.mSampleTime, 256.0 * (k + 1));
    EXPECT_EQ(now.mFlags & kAudioTimeStampSampleHostTimeValid, kAudioTimeStampSampleHostTimeValid);
    // The host clock moves exactly one buffer duration per buffer (to the nanosecond).
    EXPECT_NEAR(double(now.mHostTime - first.mHostTime), double(256 * k) * 1e9 / 48000.0, 1.0);
    EXPECT_NEAR(double(output.mHostTime - now.mHostTime), double(period), 1.0);
    EXPECT_NEAR(double(now.mHostTime - input.mHostTime), double(period), 1.0);
  }
}

struct NoticeLog {
  std::atomic<int> runningOn{0};
  std::atomic<int> runningOff{0};
};

OSStatus WatchRunning(AudioDeviceID device, UInt32, Boolean isInput, AudioDevicePropertyID property, void* data) {
  auto* log = static_cast<NoticeLog*>(data);
  if (property != kAudioDevicePropertyDeviceIsRunning || isInput) return 0;
  UInt32 running = GetU32(device, isInput, property);  // read from the listener, as the driver does
  ++(running ? log->runningOn : log->runningOff);
  return 0;
}

// The real-time null device: start is reported through 'goin', the stamps keep to the host
// clock, and a procedure that stops itself is not called again.
TEST_F(IOProcsTest, RealTimeDeviceReportsRunningAndStopsFromInside) {
  ASSERT_EQ(SetU32(null_, false, kAudioDevicePropertyBufferFrameSize, 128), 0);
  ASSERT_EQ(SetF64(null_, kAudioDevicePropertyNominalSampleRate, 48000.0), 0);
  NoticeLog log;
  ASSERT_EQ(AudioDeviceAddPropertyListener(null_, kAudioPropertyWildcardChannel, false,
                                           kAudioPropertyWildcardPropertyID, WatchRunning, &log),
            0);
  ProcRecord r;
  r.stamps.reserve(3 * 4000);
  r.hostAtEntry.reserve(4000);
  ASSERT_EQ(AudioDeviceAddIOProc(null_, ProcA, &r), 0);
  UInt64 startedAt = AudioGetCurrentHostTime();
  ASSERT_EQ(AudioDeviceStart(null_, ProcA), 0);
  ASSERT_TRUE(WaitUntil([&] { return log.runningOn.load() == 1; }));
  ASSERT_TRUE(WaitUntil([&] { return r.calls.load() >= 20; }));
  r.stopNow.store(true);
  ASSERT_TRUE(WaitUntil([&] { return log.runningOff.load() == 1 && r.insideResult.load() != 1; }));
  EXPECT_EQ(r.insideResult.load(), 0);
  EXPECT_EQ(Running(), 0u);
  int calls = r.calls.load();
  std::this_thread::sleep_for(std::chrono::milliseconds(30));  // ~11 more buffers' time
  EXPECT_EQ(r.calls.load(), calls);

  const size_t recorded = r.hostAtEntry.size();
  ASSERT_GE(recorded, 20u);
  for (size_t k = 0; k < recorded; ++k) {
    const AudioTimeStamp& now = r.stamps[3 * k];
    const AudioTimeStamp& output = r.stamps[3 * k + 2];
    EXPECT_GE(now.mHostTime, startedAt);
    EXPECT_LE(now.mHostTime, r.hostAtEntry[k]);
    EXPECT_EQ(output.mSampleTime - r.stamps[3 * k + 1].mSampleTime, 256.0);
    if (k == 0) continue;
    const AudioTimeStamp& before = r.stamps[3 * (k - 1) + 2];
    // Buffers follow one another (a late one skips whole buffers), and host time and sample
    // time advance together at the nominal rate.
    double frames = output.mSampleTime - before.mSampleTime;
    EXPECT_GE(frames, 128.0);
    EXPECT_EQ(std::fmod(frames, 128.0), 0.0);
    EXPECT_NEAR(double(output.mHostTime - before.mHostTime), frames / 48000.0 * 1e9, 1.0);
    EXPECT_GE(now.mSampleTime, r.stamps[3 * (k - 1)].mSampleTime);
  }
  ASSERT_EQ(AudioDeviceRemovePropertyListener(null_, kAudioPropertyWildcardChannel, false,
                                              kAudioPropertyWildcardPropertyID, WatchRunning),
            0);
}

std::atomic<long> gFramesToSound{0};
std::atomic<int> gSoundingCalls{0};
Boolean SoundsForAWhile(float* left, float* right, UInt32 frames, Float64, UInt64, void*) {
  ++gSoundingCalls;
  if (gFramesToSound.load() <= 0) return false;
  for (UInt32 f = 0; f < frames; ++f) left[f] = right[f] = 0.25f;
  gFramesToSound.fetch_sub(long(frames));
  return true;
}

// True once the contributor has not been called for 50 ms (two seconds at most).
bool DeviceRests() {
  return WaitUntil(
      [] {
        int calls = gSoundingCalls.load();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return gSoundingCalls.load() == calls;
      },
      2000);
}

// With nothing started and its only contributor silent, the real-time null device stops
// playing buffers (its thread no longer wakes); a wake plays the new sound, then it rests again.
TEST_F(IOProcsTest, RealTimeDeviceRestsWhileItsContributorsAreSilent) {
  gFramesToSound.store(4410);
  gSoundingCalls.store(0);
  ASSERT_EQ(AddDeviceOutputContributor(null_, SoundsForAWhile, nullptr), 0);
  ASSERT_TRUE(WaitUntil([] { return gFramesToSound.load() <= 0; }));
  EXPECT_TRUE(DeviceRests());

  gFramesToSound.store(4410);
  WakeDeviceOutput(null_);
  ASSERT_TRUE(WaitUntil([] { return gFramesToSound.load() <= 0; }));
  EXPECT_TRUE(DeviceRests());
  ASSERT_EQ(RemoveDeviceOutputContributor(null_, SoundsForAWhile, nullptr), 0);
}


// Makes call while another thread holds the device's lock, as the notification thread does
// inside the server's calls, and lets the lock go once the call answered or its patience ran
// out, or (heldFor) after that long.
struct BusyAnswer {
  bool answered = false;
  OSStatus result = 1;
};
BusyAnswer CallWhileBusy(AudioDeviceRecord* device, const std::function<OSStatus()>& call,
                         std::chrono::milliseconds heldFor = std::chrono::milliseconds(0)) {
  std::promise<void> held, done;
  std::shared_future<void> release = done.get_future().share();
  std::thread holder([&] {
    std::lock_guard<std::timed_mutex> hold(device->mutex);
    held.set_value();
    if (heldFor.count() > 0) release.wait_for(heldFor);
    else release.wait();
  });
  held.get_future().wait();
  std::future<OSStatus> busy = std::async(std::launch::async, call);
  BusyAnswer answer;
  answer.answered =
      busy.wait_for(std::chrono::milliseconds(kDeviceLockWaitMillis) + std::chrono::seconds(20)) == std::future_status::ready;
  done.set_value();
  holder.join();
  if (answer.answered) answer.result = busy.get();
  return answer;
}

// A property call from the program's main thread on a device whose lock stays held gives up
// within its bound (the program stays responsive) with an error, and works again once free.
TEST_F(IOProcsTest, APropertyCallOnABusyDeviceGivesUpWithinItsBound) {
  AudioDeviceRecord* device = FindAudioDevice(null_);
  ASSERT_NE(device, nullptr);
  const UInt32 frames = GetU32(null_, false, kAudioDevicePropertyBufferFrameSize);
  struct Case {
    const char* what;
    std::function<OSStatus()> call;
  } cases[] = {
      {"a property read",
       [this] {
         UInt32 latency = 0, size = sizeof latency;
         return AudioDeviceGetProperty(null_, 0, false, kAudioDevicePropertyLatency, &size, &latency);
       }},
      {"a property written", [&] { return SetU32(null_, false, kAudioDevicePropertyBufferFrameSize, frames); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BusyAnswer busy = CallWhileBusy(device, c.call);
    ASSERT_TRUE(busy.answered) << "the call waited on the busy device without a bound";
    EXPECT_NE(busy.result, 0) << "a call that could not be made reported success";
    EXPECT_EQ(c.call(), 0) << "the device works again once free";
  }
}

// True when `calls` stays put while the started procedure of `witness` is called five times more.
bool StaysSilent(const std::atomic<int>& calls, const ProcRecord& witness) {
  const int before = calls.load();
  const int seen = witness.calls.load();
  return WaitUntil([&] { return witness.calls.load() >= seen + 5; }, 10000) && calls.load() == before;
}

// A start on a resting device whose lock is held past its bound (the notification thread
// inside the server's calls) answers success only once the hardware runs: its caller then waits
// for the procedure's first buffer and 'goin'. While the lock stays held the start says it is
// still under way, and the procedure is called once the lock is free; freed while the start
// waits, the start answers success with the hardware running.
TEST_F(IOProcsTest, AStartOnABusyDeviceAnswersSuccessOnlyWithTheHardwareRunning) {
  ProcRecord a, b;
  AudioDeviceRecord* device = InstallBothProcs(&a, &b);
  ASSERT_NE(device, nullptr);
  ASSERT_TRUE(WaitUntil([&] { return device->hardwareIdle.load(); }));
  std::atomic<bool> idleAtAnswer{false};
  auto start = [&] {
    OSStatus result = AudioDeviceStart(null_, ProcB);
    idleAtAnswer.store(device->hardwareIdle.load());
    return result;
  };

  BusyAnswer stuck = CallWhileBusy(device, start);
  ASSERT_TRUE(stuck.answered) << "the start waited on the busy device without a bound";
  EXPECT_FALSE(stuck.result == 0 && idleAtAnswer.load()) << "the start answered success before the hardware ran";
  EXPECT_EQ(stuck.result, kAudioDeviceStillStarting);
  EXPECT_TRUE(WaitUntil([&] { return b.calls.load() > 0; }, 10000)) << "the hardware did not follow the start";
  EXPECT_TRUE(WaitUntil([this] { return Running() == 1; }));
  EXPECT_EQ(AudioDeviceStop(null_, ProcB), 0);
  ASSERT_TRUE(WaitUntil([&] { return device->hardwareIdle.load(); }));
  b.calls.store(0);

  BusyAnswer freed = CallWhileBusy(device, start, std::chrono::milliseconds(kDeviceLockWaitMillis + 500));
  ASSERT_TRUE(freed.answered);
  EXPECT_EQ(freed.result, 0) << "a start on a device freed while it waited was given up";
  EXPECT_FALSE(idleAtAnswer.load()) << "the start answered before the hardware ran";
  EXPECT_TRUE(WaitUntil([&] { return b.calls.load() > 0; }, 10000)) << "the started procedure is not called";
  EXPECT_EQ(AudioDeviceStop(null_, ProcB), 0);
  EXPECT_EQ(AudioDeviceRemoveIOProc(null_, ProcA), 0);
  EXPECT_EQ(AudioDeviceRemoveIOProc(null_, ProcB), 0);
}

// A stop or a removal of a procedure or an output meanwhile is not given up: its caller goes
// on as if it were made (it frees what the procedure uses, or starts another in its place), so
// it takes effect at once and the hardware follows once the lock is free. ProcA, left
// started, counts the device's cycles.
TEST_F(IOProcsTest, ProceduresAndOutputsChangeOnABusyDeviceWithoutWaitingForIt) {
  ProcRecord a, b;
  AudioDeviceRecord* device = InstallBothProcs(&a, &b);
  ASSERT_NE(device, nullptr);
  auto staysSilent = [&](const std::atomic<int>& calls) { return StaysSilent(calls, a); };

  ASSERT_EQ(AudioDeviceStart(null_, ProcA), 0);
  // On a running device a start needs nothing of the hardware: it is made at once.
  BusyAnswer start = CallWhileBusy(device, [this] { return AudioDeviceStart(null_, ProcB); });
  ASSERT_TRUE(start.answered);
  ASSERT_EQ(start.result, 0) << "a start on a busy running device was given up";
  EXPECT_TRUE(WaitUntil([&] { return b.calls.load() > 0; }, 10000)) << "the started procedure is not called";

  BusyAnswer stop = CallWhileBusy(device, [this] { return AudioDeviceStop(null_, ProcB); });
  ASSERT_TRUE(stop.answered);
  EXPECT_EQ(stop.result, 0);
  EXPECT_TRUE(staysSilent(b.calls)) << "a stopped procedure is still called";

  ASSERT_EQ(AudioDeviceStart(null_, ProcB), 0);
  BusyAnswer removal = CallWhileBusy(device, [this] { return AudioDeviceRemoveIOProc(null_, ProcB); });
  ASSERT_TRUE(removal.answered);
  EXPECT_EQ(removal.result, 0);
  EXPECT_TRUE(staysSilent(b.calls)) << "a removed procedure is still called";
  EXPECT_EQ(AudioDeviceAddIOProc(null_, ProcB, &b), 0) << "the removed procedure still holds its slot";
  EXPECT_EQ(AudioDeviceRemoveIOProc(null_, ProcB), 0);

  gFramesToSound.store(1L << 40);
  gSoundingCalls.store(0);
  BusyAnswer added = CallWhileBusy(device, [this] { return AddDeviceOutputContributor(null_, SoundsForAWhile, nullptr); });
  ASSERT_TRUE(added.answered);
  ASSERT_EQ(added.result, 0);
  EXPECT_TRUE(WaitUntil([] { return gSoundingCalls.load() > 0; }, 10000));
  BusyAnswer gone = CallWhileBusy(device, [this] { return RemoveDeviceOutputContributor(null_, SoundsForAWhile, nullptr); });
  ASSERT_TRUE(gone.answered);
  EXPECT_EQ(gone.result, 0);
  EXPECT_TRUE(staysSilent(gSoundingCalls)) << "a removed output is still called";
  gFramesToSound.store(0);

  EXPECT_EQ(AudioDeviceStop(null_, ProcA), 0);
  EXPECT_EQ(AudioDeviceRemoveIOProc(null_, ProcA), 0);
}

// What a procedure held inside its cycle reads once it is let go: on the heap, so that a
// caller freeing it too early shows as a use after free in the sanitizer build.
struct HeldClientData {
  std::atomic<int> reads{0};
};
std::atomic<bool> gHoldCycle{false};
std::atomic<bool> gHeldEntered{false};
std::atomic<bool> gHeldLeft{false};

void HoldThenRead(void* data) {
  gHeldEntered.store(true);
  for (int i = 0; i < 20000 && gHoldCycle.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  static_cast<HeldClientData*>(data)->reads.fetch_add(1);
  gHeldLeft.store(true);
}

OSStatus HoldingProc(AudioDeviceID, const AudioTimeStamp*, const AudioBufferList*, const AudioTimeStamp*,
                     AudioBufferList*, const AudioTimeStamp*, void* data) {
  HoldThenRead(data);
  return 0;
}

Boolean HoldingContributor(float*, float*, UInt32, Float64, UInt64, void* context) {
  HoldThenRead(context);
  return false;
}

// A cycle held past the removal's bound: the removal says the device may still be in the
// procedure, and its caller (as every caller must) keeps the client data until it is let
// go. A caller told "done" frees at once. On a device between cycles the answer is "done".
TEST_F(IOProcsTest, RemovalSaysWhetherACycleHeldPastItsBoundMayStillUseTheClientData) {
  struct Case {
    const char* what;
    std::function<OSStatus(void*)> add;
    std::function<OSStatus(void*, Boolean*)> remove;
  } cases[] = {
      {"a procedure",
       [this](void* data) {
         OSStatus err = AudioDeviceAddIOProc(null_, HoldingProc, data);
         return err != 0 ? err : AudioDeviceStart(null_, HoldingProc);
       },
       [this](void*, Boolean* done) { return AudioDeviceRemoveIOProc(null_, HoldingProc, done); }},
      {"an output",
       [this](void* data) { return AddDeviceOutputContributor(null_, HoldingContributor, data); },
       [this](void* data, Boolean* done) { return RemoveDeviceOutputContributor(null_, HoldingContributor, data, done); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto* data = new HeldClientData;
    gHoldCycle.store(true);
    gHeldEntered.store(false);
    gHeldLeft.store(false);
    ASSERT_EQ(c.add(data), 0);
    ASSERT_TRUE(WaitUntil([] { return gHeldEntered.load(); }, 10000));
    Boolean done = true;
    OSStatus removed = c.remove(data, &done);
    if (done) delete data;  // the device is finished with it
    gHoldCycle.store(false);
    EXPECT_EQ(removed, 0);
    EXPECT_FALSE(done) << "a cycle still under way was reported finished";
    ASSERT_TRUE(WaitUntil([] { return gHeldLeft.load(); }, 10000));
    if (!done) {
      EXPECT_EQ(data->reads.load(), 1);
      delete data;
    }

    // Between cycles (the held one is over and no other calls it) the answer is "done".
    HeldClientData idle;
    ASSERT_EQ(c.add(&idle), 0);
    ASSERT_TRUE(WaitUntil([&] { return idle.reads.load() > 0; }, 10000));
    done = false;
    EXPECT_EQ(c.remove(&idle, &done), 0);
    EXPECT_TRUE(done) << "a removal on a device between cycles was reported unfinished";
  }
}

}  // namespace
