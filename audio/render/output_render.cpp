/*
 * Moves the engine's mixed channel blocks into the device's output buffers on each device callback
 * and keeps the engine one block ahead. RenderAudioOutput may first hold the cycle for the clock's
 * first tick. RenderStateBlock then picks the work by driver state: priming, a warm-up that hands
 * off selector 0, the steady hand-off, or play-rate output. In the steady state HandOffToMixer
 * copies each channel's block for the routine selector and flips that selector. It then posts the
 * next mix to the engine thread, or mixes it inline in audio mode 1. The selector bytes and
 * stoppedThisCycle, shared with the mix cycle, mark which halves are ready and which channels are
 * already handed off.
 */
#include "audio/render/output_render.h"

#include <cmath>

#include "audio/devices/audio_driver.h"
#include "audio/devices/coreaudio_io.h"
#include "audio/engine/engine_channels.h"
#include "audio/engine/engine_prepare.h"
#include "audio/engine/engine_start.h"
#include "audio/engine/engine_thread.h"
#include "audio/engine/record_input_commits.h"
#include "audio/render/aux_bus_mix.h"
#include "audio/render/mix_cycle.h"
#include "audio/render/play_rate_output.h"

// Counts hand-offs that found the channel's selector half not yet rendered, which means the mix
// came too late for the device.
std::atomic<uint32_t> gLateMixHandOffs{0};

namespace {

// Adapts HandOffChannelToDevice to the cycle-routine signature, so that the mix cycle can run it
// as its routine pass.
void HandOffRoutine(EngineChannel* channel, uint32_t selector, void* output) {
  HandOffChannelToDevice(channel, selector, output);
}

// Runs on the device thread: a full ring refuses the cycle at once (the hand-off then finds the
// mix late) rather than sleeping through the device's deadline.
void PostMix(EngineChannel* list) {
  gEngineQueue.mixChannelFilter = 0;
  PostEngineMessage(list, kEngineMsgMixCycle, &gEngineQueue);
}

}  // namespace

// Walks the buffers and subtracts each one's channel count. For example, with buffers of 2 and 4
// channels, channel 3 lands at index 1 of the second buffer with stride 4. A channel past the last
// buffer, or a buffer without data, gives null, and *stride is written only when a buffer is
// found.
float* LocateDeviceChannel(AudioBufferList* list, UInt32 channel, UInt32* stride) {
  if (!list) return nullptr;
  for (UInt32 b = 0; b < list->mNumberBuffers; ++b) {
    AudioBuffer& buffer = list->mBuffers[b];
    if (channel < buffer.mNumberChannels) {
      *stride = buffer.mNumberChannels;
      return buffer.mData ? static_cast<float*>(buffer.mData) + channel : nullptr;
    }
    channel -= buffer.mNumberChannels;
  }
  return nullptr;
}

// Scales the peaks to 16-bit meter values that only rise, so 0.5 gives 16384 and anything at or
// above 1.0 saturates at 32767.
void FinishDevicePeaks(EngineChannel* channel, float peakLeft, float peakRight, float outPeak) {
  if (outPeak >= 1.0f) channel->clipped = 1;
  int32_t wl = peakLeft >= 1.0f ? 32767 : int32_t(peakLeft * 32768.0f);
  int32_t wr = peakRight >= 1.0f ? 32767 : int32_t(peakRight * 32768.0f);
  if (wl > channel->peakLeft) channel->peakLeft = wl;
  if (wr > channel->peakRight) channel->peakRight = wr;
}

void ConvertChannelToDevice(EngineChannel* channel, const float* block, float* left, UInt32 leftStride,
                            float* right, UInt32 rightStride, int32_t frames) {
  // A pair that is one buffer of exactly two channels takes the block with the engine's
  // stereo mix; its peaks and clip are those of the pair after the mix.
  if (leftStride == 2 && rightStride == 2 && right == left + 1 && frames > 0) {
    // outPeak is passed as 0 here, so a clip can only come from the flag that MixIntoBusPair sets.
    float peaks[2] = {0.0f, 0.0f};
    uint8_t clip = 0;
    MixIntoBusPair(block, left, &clip, peaks, frames, false);
    // The pair's last written frame is kept for the play-rate mix, and the block's last frame is
    // kept for the channel.
    gPlayRateMix.heldLeft = left[2 * size_t(frames - 1)];
    gPlayRateMix.heldRight = right[2 * size_t(frames - 1)];
    channel->heldFrame[0] = block[2 * (frames - 1)];
    channel->heldFrame[1] = block[2 * (frames - 1) + 1];
    FinishDevicePeaks(channel, peaks[0], peaks[1], 0.0f);
    if (clip) channel->clipped = 1;
    return;
  }
  // Any other layout adds the block through the strides, with the identity frame index mapping.
  AddBlockToDevice(channel, block, DevicePair{left, leftStride, right, rightStride}, frames,
                   [](int32_t j) { return j; });
}

bool ChannelDevicePair(EngineChannel* channel, uint32_t selector, AudioBufferList* output, DevicePair* pair,
                       bool countLate) {
  pair->left = LocateDeviceChannel(output, 2u * channel->outputPair, &pair->leftStride);
  pair->right = LocateDeviceChannel(output, 2u * channel->outputPair + 1, &pair->rightStride);
  // The pair is refused when it lacks a device channel, when the workers are held, or when the
  // channel has already been handed off this cycle or plays off the device.
  if (!pair->left || !pair->right || (gEngineFlags.load() & kEngineWorkersHeld) || channel->stoppedThisCycle ||
      channel->offDevice)
    return false;
  if (!channel->selectorRendered[selector]) {
    // The meters drop to zero, so a late block shows as silence rather than as the last peak.
    channel->peakLeft = channel->peakRight = 0;
    if (countLate) gLateMixHandOffs.fetch_add(1, std::memory_order_relaxed);
    return false;
  }
  if (!channel->mixBuffer[selector]) {
    // A selector marked rendered without a mix buffer latches error 2 and hands off nothing.
    LatchAudioEngineError(2);
    return false;
  }
  return true;
}

void HandOffChannelToDevice(EngineChannel* channel, uint32_t selector, void* outputData) {
  HandOffChannelBlock(channel, selector, outputData, true);
}

void HandOffChannelBlock(EngineChannel* channel, uint32_t selector, void* outputData, bool countLate) {
  selector &= 1;
  DevicePair pair;
  if (!ChannelDevicePair(channel, selector, static_cast<AudioBufferList*>(outputData), &pair, countLate)) return;
  ConvertChannelToDevice(channel, channel->mixBuffer[selector], pair.left, pair.leftStride, pair.right,
                         pair.rightStride, gAudioBufferFrames.load());
  // Marking the channel handed off keeps a second routine pass in the same cycle from copying it
  // again. Clearing the selector byte lets the mix cycle render into that half next.
  channel->stoppedThisCycle = 1;
  channel->selectorRendered[selector] = 0;
}

int32_t HandOffToMixer(EngineChannel* list, AudioBufferList* output, void (*routine)(EngineChannel*, uint32_t, void*)) {
  if (GetAudioMode() == 1) {
    // In inline mode the record object's sample clock advances by one device buffer before the
    // cycle. The cycle then runs the hand-off routine itself.
    if (list == gEngineRecordObject.load()) AdvanceEngineSampleClock(list, gAudioBufferFrames.load());
    return MixEngineCycle(list, routine, output, nullptr, 0);
  }
  AudioDriverOps* device = list->device;
  uint32_t r = device ? device->routineSelector.load() & 1 : 0;
  for (EngineChannel* c = list; c; c = c->next) {
    c->stoppedThisCycle = c->stopped;
    if (!c->stopped) routine(c, r, output);
  }
  HandOffAuxBusses(device, r, routine, output);
  if (device) device->routineSelector.fetch_xor(1);
  // While the workers are held no mix is posted, so later hand-offs find unrendered halves.
  if (!(gEngineFlags.load() & kEngineWorkersHeld)) PostMix(list);
  return 0;
}

namespace {

// Warm-up at a rate other than 1.0: state 6 from here; at rate 0 nothing is handed off.
bool WarmUpAtPlayRate() {
  // The warm-up is skipped only at unity rate, and a rate of 0 reports true so that nothing is
  // handed off.
  if (gPlayRateMix.requestedRate == kUnityPlayRate) return false;
  SetAudioDriverState(kDriverRunningAtRate);
  gPlayRateMix.framesRemaining = gAudioBufferFrames.load();
  return gPlayRateMix.requestedRate == 0;
}

// Record inputs that record the program's own output take it from the buffers just written.
void RecordOwnOutput(AudioBufferList* output, const AudioTimeStamp* outputTime, const AudioTimeStamp* now) {
  if (AudioInput* direct = gCoreAudioIO.firstDirectInput) RecordInputDispatch(output, outputTime, direct, 1, now);
}

}  // namespace

bool TakeFirstHandOffHold(EngineChannel* list, const AudioTimeStamp* outputTime, int32_t state,
                          int32_t* previousRate) {
  // previousRate is taken even when the function then returns false, and RenderStateBlock passes
  // it to the play-rate output.
  if (!list) return false;
  *previousRate = TakeRequestedPlayRate();
  // The first hand-off after a start may wait for the clock's first tick (the cycle plays
  // silence, the block stays in its half); only at the play rate of 1, as the warm-up below.
  return state == kDriverWarmUp && gPlayRateMix.requestedRate == kUnityPlayRate && outputTime &&
         HoldFirstHandOff(list, outputTime->mHostTime);
}

void RenderAudioCycle(EngineChannel* list, AudioBufferList* output, const AudioTimeStamp* outputTime, int32_t state,
                      const AudioTimeStamp* now, int32_t previousRate) {
  if (!list) return;
  RenderStateBlock(list, output, state, previousRate);
  RecordOwnOutput(output, outputTime, now);
}

void RenderAudioOutput(EngineChannel* list, AudioBufferList* output, const AudioTimeStamp* outputTime, int32_t state,
                       const AudioTimeStamp* now) {
  int32_t previousRate = 0;
  if (TakeFirstHandOffHold(list, outputTime, state, &previousRate)) return;
  RenderAudioCycle(list, output, outputTime, state, now, previousRate);
}

void RenderStateBlock(EngineChannel* list, AudioBufferList* output, int32_t state, int32_t previousRate) {
  switch (state) {
    case kDriverPrime:
      RenderPrimeState(list);
      return;
    case kDriverWarmUp: {
      // The state moves to hand-off first, so the next callback takes the steady path.
      // WarmUpAtPlayRate may overwrite it with the running-at-rate state.
      SetAudioDriverState(kDriverHandOff);
      if (WarmUpAtPlayRate()) return;
      StartSyncAtWarmUp();
      for (EngineChannel* c = list; c; c = c->next) {
        c->stoppedThisCycle = c->stopped;
        if (!c->stopped) HandOffChannelToDevice(c, 0, output);
        // Selector 0 is cleared for every channel, stopped or not, and the routine selector moves
        // to 1 so that the steady hand-offs alternate from there.
        c->selectorRendered[0] = 0;
      }
      if (list->device) list->device->routineSelector.store(1);
      // Mixing inline, the next block is mixed now, so that no buffer of silence follows the
      // first one.
      if (GetAudioMode() != 1) PostMix(list);
      else MixEngineCycle(list, nullptr, nullptr, nullptr, 0);
      return;
    }
    case kDriverHandOff:
    case kDriverHandOff5:
      HandOffToMixer(list, output, HandOffRoutine);
      return;
    case kDriverRunningAtRate:
      RenderAtPlayRate(list, output, previousRate);
      return;
    default:
      return;
  }
}
