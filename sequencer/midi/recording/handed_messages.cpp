/*
 * Passes a self-made message to the recorder: a complete system-exclusive block goes straight into
 * its record buffer, and a channel message goes into its input ring for the record pump.
 */
#include "sequencer/midi/recording/handed_messages.h"

#include "sequencer/midi/midi_input.h"
#include "sequencer/midi/realtime_processors.h"
#include "sequencer/midi/recording/record_buffers.h"
#include "sequencer/midi/recording/record_channel.h"

bool HandMessageToRecorder(const uint8_t* bytes, int32_t count, uint32_t tick) {
  RealtimeProcessor* p = GetRecorder();
  if (!p || !bytes || count <= 0 || !p->record.active.load(std::memory_order_acquire)) return false;
  const uint8_t status = bytes[0];
  if (status == 0xF0) {
    if (count < 2 || bytes[count - 1] != 0xF7) return false;
    if (!(gMidiInputFlags & kInputRecordSysEx) || !IsInRecordRange(tick)) return false;
    // Skips the F0 but keeps the F7, as WriteSysExBlock expects.
    return WriteSysExBlock(p, tick, bytes + 1, uint32_t(count - 1));
  }
  if (status < 0x80 || status > 0xEF || count > 3) return false;
  // A two-byte message such as C0 05 gets kOneDataByte as data2, which the recorder reads as
  // having no second byte.
  RingMessage message{tick, status, count > 1 ? bytes[1] : uint8_t(0), count > 2 ? bytes[2] : kOneDataByte, 0, 0, 0};
  return QueueProcessorInput(p, message);
}
