/*
 * Decodes one block of a channel's stream into a destination buffer through a SoundConverter fill.
 * SupplySoundConverterInput is the converter's input callback for that fill. The channel's
 * fillInProgress flag is set just before the fill and cleared by the first callback, so each fill
 * takes at most one input half. After a locate, the converter restarts and reads the current half
 * first.
 */
#include "audio/streams/sound_converter_decode.h"

#include <cstring>

#include "audio/engine/engine_channels.h"

int16_t FillFromSoundConverter(EngineChannel* channel, int32_t half, void* destination, uint8_t* endFlag) {
  (void)endFlag;
  // Answers -50 without touching anything when there is no channel, no destination or no decoded
  // block size.
  if (!channel || !destination || channel->decodedBlockBytes <= 0) return -50;
  half &= 1;
  auto converter = static_cast<SoundConverter>(channel->soundConverter);
  if (channel->converterRestart) {  // after a locate: nothing from the old position, this half's input next
    channel->converterRestart = 0;
    if (OSErr e = SoundConverterBeginConversion(converter)) return e;
    channel->currentInputHalf = uint8_t(half);
  }
  channel->fillInProgress = 1;
  uint32_t bytes = 0, frames = 0, flags = 0;
  OSErr result = SoundConverterFillBuffer(converter, SupplySoundConverterInput,
                                          channel, destination, uint32_t(channel->decodedBlockBytes), &bytes, &frames,
                                          &flags);
  channel->fillInProgress = 0;
  if (flags) channel->halfAtEnd[half] = 1;
  // A count above the block size is treated as nothing filled, so the whole block is zeroed.
  if (bytes > uint32_t(channel->decodedBlockBytes)) bytes = 0;
  if (bytes < uint32_t(channel->decodedBlockBytes))  // never stale samples behind a short fill
    std::memset(static_cast<uint8_t*>(destination) + bytes, 0, size_t(uint32_t(channel->decodedBlockBytes) - bytes));
  return result;
}

bool SupplySoundConverterInput(SoundComponentData** data, void* refCon) {
  auto* channel = static_cast<EngineChannel*>(refCon);
  if (!data || !channel) return false;
  ExtendedSoundComponentData& offer = channel->extendedInput;
  *data = &offer.desc;
  offer.bufferFlags = 0;
  if (!channel->fillInProgress) {  // a later call within the same fill offers nothing
    offer.desc.buffer = nullptr;
    offer.bufferSize = 0;
    return false;
  }
  channel->fillInProgress = 0;
  uint8_t half = channel->currentInputHalf & 1;
  // Halves alternate: reading half 0 makes half 1 the next input.
  channel->currentInputHalf = half ^ 1;
  uint32_t bytes = channel->halfInputBytes[half];
  uint32_t full = channel->inputBytesPerCall > 0 ? uint32_t(channel->inputBytesPerCall) : 0;
  if (bytes > full) bytes = full;  // never more than the buffer holds
  // With inputBytesPerCall 4096 and a half holding 1000 bytes, 1000 bytes are offered with
  // end-of-stream, and both counts are cleared so later offers are empty.
  if (bytes < full) {               // the last piece of the source
    channel->halfInputBytes[0] = channel->halfInputBytes[1] = 0;
    offer.bufferFlags = kExtendedSoundBufferEndOfStream;
  }
  offer.desc.buffer = bytes ? channel->inputBuffers[half] : nullptr;
  offer.bufferSize = int32_t(bytes);
  // The sample count is in frames, and it is 0 when the frame size is unknown.
  offer.desc.sampleCount = channel->inputBytesPerFrame ? int32_t(bytes / channel->inputBytesPerFrame) : 0;
  return true;
}
