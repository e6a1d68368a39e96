#include "audio/engine/record_inputs.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "audio/engine/input_monitor_feed.h"
#include "audio/engine/record_input_commits.h"
#include "audio/render/channel_render.h"

AudioInput* gRecordInputs = nullptr;

int32_t RecordSampleBytes(int32_t sampleBits) { return sampleBits > 24 ? 4 : sampleBits > 16 ? 3 : 2; }

namespace {

const float* FindInputChannel(const AudioBufferList* list, int32_t channel, uint32_t frames, uint32_t* stride) {
  if (!list || channel < 0) return nullptr;
  uint32_t c = uint32_t(channel);
  for (uint32_t b = 0; b < list->mNumberBuffers; ++b) {
    const AudioBuffer& buffer = list->mBuffers[b];
    if (c < buffer.mNumberChannels) {
      // The buffer must hold every frame at its own stride.
      if (!buffer.mData || buffer.mDataByteSize < uint64_t(frames) * buffer.mNumberChannels * sizeof(float))
        return nullptr;
      *stride = buffer.mNumberChannels;
      return static_cast<const float*>(buffer.mData) + c;
    }
    c -= buffer.mNumberChannels;
  }
  return nullptr;
}

void PutInt24BE(uint8_t* at, int32_t v) {
  at[0] = uint8_t(v >> 16);
  at[1] = uint8_t(v >> 8);
  at[2] = uint8_t(v);
}

int32_t Level16(float peak) { return SaturateToInt16(peak * 32768.0f, nullptr); }

// One sample of 24 or 32 bits into the record buffer, big-endian, as the record file's header
// declares it (16-bit samples go through WriteRecordInputFloat).
uint8_t* PutWideSample(uint8_t* out, float v, int32_t bytesPerSample) {
  if (bytesPerSample == 3) {
    PutInt24BE(out, SaturateToInt24(v * 8388608.0f, nullptr));
    return out + 3;
  }
  uint32_t word;
  std::memcpy(&word, &v, 4);
  out[0] = uint8_t(word >> 24);
  out[1] = uint8_t(word >> 16);
  out[2] = uint8_t(word >> 8);
  out[3] = uint8_t(word);
  return out + 4;
}

// 24-bit and Float32 record samples; the peaks (16-bit, by magnitude) go with the commit.
void WriteRecordInputWide(AudioInput* input, const float* left, uint32_t leftStride, const float* right,
                          uint32_t rightStride, uint32_t frames, int32_t bytesPerSample, size_t bytes) {
  uint8_t* out = input->writePointer;
  float peakL = 0.0f, peakR = 0.0f;
  for (uint32_t f = 0; f < frames; ++f) {
    float l = left[size_t(f) * leftStride];
    peakL = std::fmax(peakL, std::fabs(l));
    out = PutWideSample(out, l, bytesPerSample);
    if (!right) continue;
    float r = right[size_t(f) * rightStride];
    peakR = std::fmax(peakR, std::fabs(r));
    out = PutWideSample(out, r, bytesPerSample);
  }
  CommitRecordBytes(input, int32_t(bytes), int32_t(frames), Level16(peakL), Level16(right ? peakR : peakL), nullptr);
}

// The frames of a cycle of `frames` that lie in the input's record window: the first `skip`
// come before its start; answers how many of the rest come before its end.
uint32_t WindowSlice(const AudioInput* input, uint32_t frames, uint32_t* skip) {
  int64_t from = std::max(input->position, input->windowStart);
  int64_t to = std::min(input->position + int64_t(frames), input->windowEnd);
  *skip = uint32_t(std::clamp<int64_t>(from - input->position, 0, frames));
  return to > from ? uint32_t(to - from) : 0;
}

// Room is checked for the cycle's frames inside the record window before a byte is written: a
// full buffer whose write is still pending loses the cycle (-224), never the bytes behind it.
// Only the frames inside the window are committed (CommitRecordBytes: a full buffer goes to
// the disk thread), so a punched take starts and ends at its punch samples; the window's
// position moves on by the whole cycle either way.
int32_t CopyIntoRecordBuffer(AudioInput* input, const float* left, uint32_t leftStride, const float* right,
                             uint32_t rightStride, uint32_t frames, int32_t result) {
  int64_t cycleEnd = input->position + int64_t(frames);
  uint32_t skip = 0;
  uint32_t take = WindowSlice(input, frames, &skip);
  int32_t bytesPerSample = RecordSampleBytes(input->sampleBits);
  size_t bytes = size_t(take) * size_t(bytesPerSample) * (right ? 2 : 1);
  if (take == 0 || input->bufferCount <= 0 || input->bufferBytes <= 0) {
    input->position = cycleEnd;
    return take == 0 ? result : kRecordErrBufferFull;
  }
  uint8_t* end = input->buffers[input->currentBuffer] + input->bufferBytes;
  if (input->writePointer > end || size_t(end - input->writePointer) < bytes) {
    input->position = cycleEnd;
    return kRecordErrBufferFull;
  }
  uint64_t taken = uint64_t(input->filePosition - int64_t(input->dataOffset)) +
                   uint64_t(input->writePointer - input->buffers[input->currentBuffer]);
  if (taken + bytes > kMaxRecordedBytes) {
    input->stopWord = 1;  // the take is as long as its file can say
    return result;
  }
  input->position += skip;
  left += size_t(skip) * leftStride;
  if (right) right += size_t(skip) * rightStride;
  if (bytesPerSample == 2)
    WriteRecordInputFloat(input, left, int32_t(leftStride), right, int32_t(rightStride), int32_t(take), nullptr);
  else
    WriteRecordInputWide(input, left, leftStride, right, rightStride, take, bytesPerSample, bytes);
  input->position = cycleEnd;
  return result;
}

void MeasureInputLevels(AudioInput* input, const float* left, uint32_t leftStride, const float* right,
                        uint32_t rightStride, uint32_t frames) {
  float peakL = 0.0f, peakR = 0.0f;
  for (uint32_t f = 0; f < frames; ++f) {
    peakL = std::fmax(peakL, std::fabs(left[size_t(f) * leftStride]));
    if (right) peakR = std::fmax(peakR, std::fabs(right[size_t(f) * rightStride]));
  }
  input->levelLeft = Level16(peakL);
  input->levelRight = Level16(peakR);
  input->levelPending = 1;
}

}  // namespace

int32_t CaptureRecordInput(const AudioBufferList* inputData, const AudioTimeStamp* inputTime, AudioInput* input,
                           uint32_t frames) {
  input->skipFrames = input->skipFrames > frames ? input->skipFrames - frames : 0;
  uint32_t leftStride = 0, rightStride = 0;
  const float* left = FindInputChannel(inputData, input->leftChannel, frames, &leftStride);
  bool stereo = input->channels > 1;
  const float* right = stereo ? FindInputChannel(inputData, input->rightChannel, frames, &rightStride) : nullptr;
  if (!left || (stereo && !right)) return kRecordErrChannelMissing;
  int32_t result = 0;
  PutMonitorFrames(input, left, leftStride, right, rightStride, frames);
  if (input->writePointer) {
    double sampleTime = inputTime ? inputTime->mSampleTime : 0.0;
    if (input->lastSampleTime > 0.0 && input->lastSampleTime - sampleTime > double(frames))
      result = kRecordErrTimeWentBack;
    input->lastSampleTime = sampleTime;
    result = CopyIntoRecordBuffer(input, left, leftStride, right, rightStride, frames, result);
  } else if (input->armed) {
    MeasureInputLevels(input, left, leftStride, right, rightStride, frames);
  }
  if (input->skipFrames == 0) input->framePosition += frames;
  return result;
}

bool AnyArmedRecordInput() {
  for (const AudioInput* input = gRecordInputs; input; input = input->next) {
    if (input->hasArmedTracks && input->armed) return true;
  }
  return false;
}

void ReadInputLevels(AudioInput* input, uint16_t* left, uint16_t* right) {
  *left = uint16_t(input->levelLeft & 0xFFFF);
  *right = uint16_t(input->levelRight & 0xFFFF);
  input->levelPending = 0;
}
