/*
 * Moves encoded record samples into an input's rotating write buffers and hands each full buffer
 * to a write request. WriteRecordInputFloat encodes device floats a chunk at a time, never past
 * the current buffer's end, and calls CommitRecordBytes for each chunk. CommitRecordBytes folds in
 * the peaks, checks the wait byte, window and active mark through CommitApplies, advances the
 * write pointer and position, and calls PostFullBuffer once the buffer is full. A refused commit
 * leaves the write pointer where it was, which is how the writer knows to stop. The record-start
 * atomics are shared with the transport.
 */
#include "audio/engine/record_input_commits.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "audio/engine/engine_channels.h"
#include "audio/devices/audio_driver.h"
#include "audio/engine/engine_prepare.h"
#include "audio/engine/engine_thread.h"
#include "audio/engine/record_inputs.h"
#include "audio/render/channel_render.h"

// Exchanged back to 0 by the first commit that is taken, so only one input stores the start
// position and rate.
std::atomic<uint8_t> gRecordStartPending{0};
std::atomic<int64_t> gRecordStartPosition{0};
std::atomic<float> gRecordStartRate{0.0f};

namespace {

// One device sample as a 16-bit big-endian record sample (x 32768 truncated, held to the
// 16-bit range); the peak keeps the largest magnitude.
uint8_t* Put16BE(uint8_t* out, float sample, int32_t* peak) {
  int16_t v = SaturateToInt16(sample * 32768.0f, nullptr);
  // Negating as int32_t keeps -32768 representable: its magnitude is 32768.
  int32_t magnitude = v < 0 ? -int32_t(v) : v;
  if (magnitude > *peak) *peak = magnitude;
  // High byte first: -2 (0xFFFE) goes out as 0xFF then 0xFE.
  out[0] = uint8_t(uint16_t(v) >> 8);
  out[1] = uint8_t(v);
  return out + 2;
}

// False when the commit is not to be taken (see CommitRecordBytes).
bool CommitApplies(AudioInput* in, int32_t frames) {
  if (!in->writePointer) return false;
  if (in->waitForRecord) {
    // Refused while the engine still reports recording; once it does not, the wait byte is
    // cleared, so later commits skip this check.
    if (gEngineSeesRecording.load()) return false;
    in->waitForRecord = 0;
  }
  if (in->stopWord || in->windowEnd == 0) return false;
  // The chunk [position, position + frames) must overlap the window [windowStart, windowEnd): with
  // a window of 100..200, position 180 and 30 frames overlaps, but position 200 does not.
  if (in->windowStart >= in->position + frames || in->windowEnd <= in->position) return false;
  return in->activeMark != 0;
}

// The full buffer goes to the disk; the input moves on to the next buffer.
void PostFullBuffer(AudioInput* in, EngineWorker* worker) {
  int32_t index = in->currentBuffer;
  ForkIORequest& request = in->writeRequests[index];
  if (request.result.load() > 0) {  // its previous write is still pending: the disk has not kept up
    LatchAudioEngineError(int16_t(kRecordErrBufferFull));
    in->writePointer = in->buffers[index] + in->bufferBytes;  // nothing more goes into it
    return;
  }
  request.positionMode = 1;  // from the start of the fork
  // The 64-bit file position is split into two 32-bit halves for the request.
  request.positionHigh = uint32_t(uint64_t(in->filePosition) >> 32);
  request.positionLow = uint32_t(uint64_t(in->filePosition));
  // Advanced before posting, so the next buffer's request writes directly after this one.
  in->filePosition += in->bufferBytes;
  request.buffer = in->buffers[index];
  request.count = uint32_t(in->bufferBytes);
  request.result.store(1);  // pending until the disk thread has written it
  int32_t posted = worker ? PostEngineMessage(&request, kEngineMsgForwardRecord, worker)
                          : PostEngineMessage(&request, kEngineMsgWriteRecord, &gDiskQueue);
  // A failed post stores the negated code; the commit that next lands on this buffer, when it
  // comes round again, latches it.
  if (posted != 0) request.result.store(-int32_t(posted));
  // Round-robin: with 8 buffers, index 7 moves to 0; a count of 0 or less counts as 1 so the
  // modulo never divides by zero.
  in->currentBuffer = (index + 1) % (in->bufferCount > 0 ? in->bufferCount : 1);
  in->writePointer = in->buffers[in->currentBuffer];
}

}  // namespace

void AssignRecordInputChannels(AudioInput* input, int32_t pair, int32_t channels, int32_t left, int32_t right) {
  if (!input) return;
  input->channels = uint16_t(channels == 1 ? 1 : 2);
  if (pair >= 0) {
    left = 2 * pair;
    right = 2 * pair + 1;
  }
  input->leftChannel = input->channels == 1 ? right : left;
  input->rightChannel = right;
}

void WriteRecordInputFloat(AudioInput* input, const float* left, int32_t leftStride, const float* right,
                           int32_t rightStride, int32_t frames, EngineWorker* worker) {
  if (!input || !left || frames <= 0 || input->bufferCount <= 0) return;
  bool stereo = input->channels > 1 && right;
  // Two bytes a sample, so 4 a stereo frame; a stereo input given no right pointer records mono.
  int32_t frameBytes = stereo ? 4 : 2;
  int32_t done = 0;
  while (done < frames && input->writePointer) {
    uint8_t* end = input->buffers[input->currentBuffer] + input->bufferBytes;
    // Whole frames only: with 10 bytes left in a stereo buffer, room is 2 frames.
    int32_t room = int32_t((end - input->writePointer) / frameBytes);
    if (room <= 0) return;  // a buffer still waiting for its write: nothing is overwritten
    int32_t chunk = frames - done < room ? frames - done : room;
    int32_t peakLeft = 0, peakRight = 0;
    uint8_t* out = input->writePointer;
    for (int32_t i = done; i < done + chunk; ++i) {
      out = Put16BE(out, left[size_t(i) * size_t(leftStride)], &peakLeft);
      if (stereo) out = Put16BE(out, right[size_t(i) * size_t(rightStride)], &peakRight);
    }
    uint8_t* before = input->writePointer;
    // For mono the left peak stands for both sides.
    CommitRecordBytes(input, chunk * frameBytes, chunk, peakLeft, stereo ? peakRight : peakLeft, worker);
    if (input->writePointer == before) return;  // not taken
    done += chunk;
  }
}

void CommitRecordBytes(AudioInput* input, int32_t bytes, int32_t frames, int32_t peakLeft, int32_t peakRight,
                       EngineWorker* worker) {
  if (!input) return;
  // The first commit sets the peaks outright and later ones keep the maxima; peaks are folded in
  // even when the commit is refused below.
  if (!input->peaksTracked) {
    input->maxPeakLeft = peakLeft;
    input->maxPeakRight = peakRight;
    input->peaksTracked = 1;
  } else {
    if (peakLeft > input->maxPeakLeft) input->maxPeakLeft = peakLeft;
    if (peakRight > input->maxPeakRight) input->maxPeakRight = peakRight;
  }
  if (!CommitApplies(input, frames) || input->bufferCount <= 0) return;
  // Read for the buffer about to receive bytes: a negative result is a failed earlier write or
  // post.
  int32_t failed = input->writeRequests[input->currentBuffer].result.load();
  if (failed < 0) {  // the last write of this buffer failed
    LatchAudioEngineError(int16_t(failed));
    return;
  }
  if (gRecordStartPending.exchange(0)) {
    gRecordStartPosition.store(input->position);
    gRecordStartRate.store(gAudioSampleRate);
  }
  uint8_t* end = input->buffers[input->currentBuffer] + input->bufferBytes;
  // Clamped so the pointer never passes the buffer's end.
  if (bytes > end - input->writePointer) bytes = int32_t(end - input->writePointer);
  input->writePointer += bytes;
  input->position += frames;
  if (input->writePointer >= end) PostFullBuffer(input, worker);
  // At the window's end the active mark passes to the next input in the list, unless that input is
  // already active; this input's commits are then refused.
  if (input->position >= input->windowEnd && input->next && !input->next->activeMark) {
    input->activeMark = 0;
    input->next->activeMark = 1;
  }
}

void MixIntoBusPair(const float* source, float* target, uint8_t* clipFlag, float* peaks, int32_t frames, bool replace) {
  float peak[2] = {0.0f, 0.0f};
  bool clip = false;
  // Samples interleave left and right, so i & 1 picks the side; a null source or target skips the
  // loop and reports zero peaks.
  for (int32_t i = 0; source && target && i < 2 * frames; ++i) {
    float v = replace ? source[i] : target[i] + source[i];
    target[i] = v;
    float m = std::fabs(v);
    if (m > peak[i & 1]) peak[i & 1] = m;
    // Adding tests each sum, while copying tests only the peaks after the loop, so -1.0 clips when
    // copying but not when adding.
    if (!replace && (v >= 1.0f || v < -1.0f)) clip = true;
  }
  if (replace && (peak[0] >= 1.0f || peak[1] >= 1.0f)) clip = true;
  if (clip && clipFlag) *clipFlag = 1;
  if (peaks) {
    peaks[0] = peak[0];
    peaks[1] = peak[1];
  }
}
