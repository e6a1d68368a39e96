#include "sequencer/midi/recording/sysex_record_buffer.h"

#include "platform/memory/memory.h"
#include "platform/threads/word_waits.h"
#include "sequencer/midi/midi_input.h"
#include "sequencer/midi/realtime_processors.h"
#include "base/error_report.h"
#include "base/memory_reserve.h"

uint32_t gSysExRecordBytes = kDefaultSysExRecordBytes;
Handle gSysExRecordBlock;

namespace {

constexpr int32_t kSysExBufferErrorText = 36;
// How long the main thread waits for the read thread to leave a buffer it lets go of.
constexpr uint64_t kCollectorWaitNanos = 100'000'000;

OSErr HandOverBlock(RealtimeProcessor* p) {
  if (!gSysExRecordBlock) gSysExRecordBlock = NewHandle(0);
  OSErr err = gSysExRecordBlock ? SetHandleSizeWithReserve(gSysExRecordBlock, Size(gSysExRecordBytes)) : OSErr(memFullErr);
  if (err != noErr) {
    ReportAppErrorText(kSysExBufferErrorText);
    return err;
  }
  LockHandleHigh(gSysExRecordBlock);
  p->sysexLength = 0;
  p->sysexRecordCapacity.store(gSysExRecordBytes, std::memory_order_relaxed);
  p->sysexRecordBuffer.store(reinterpret_cast<uint8_t*>(*gSysExRecordBlock), std::memory_order_release);
  return noErr;
}

void TakeBackBlock(RealtimeProcessor* p) {
  if (p) {
    p->sysexRecordBuffer.store(nullptr, std::memory_order_seq_cst);
    // A block the read thread may still be writing into is kept rather than freed.
    if (!WaitForByteClear(p->sysexCollecting, kCollectorWaitNanos)) return;
    p->sysexRecordCapacity.store(0, std::memory_order_relaxed);
    p->sysexLength = 0;
  }
  if (!gSysExRecordBlock) return;
  HUnlock(gSysExRecordBlock);
  SetHandleSize(gSysExRecordBlock, 0);
}

}  // namespace

OSErr ControlSysExRecordBuffer(int16_t phase) {
  RealtimeProcessor* p = gMidiInputs;  // the default input collects system-exclusive data
  switch (phase) {
    case kSysExPassStart:
      if (!(gMidiInputFlags & kInputRecordSysEx) || !p) return noErr;
      return HandOverBlock(p);
    case kSysExPassStop:
    case kSysExPassCancel:
      TakeBackBlock(p);
      return noErr;
    default:
      return noErr;
  }
}
