// Slot state 3 for a movie's sound compressed at a variable rate (MP3, FLAC, AAC): the slot
// owns a decoding buffer, a ring of decoded frames that a worker of the jukebox's own fills
// ahead through the Sound Converter, fed the media's samples by the converter sample source
// (media/sound_converter_source). The engine's channel only copies out of the ring: the
// engine's threads never decode, allocate or wait for the worker; a ring that runs dry plays
// silence. One sound decodes at a time (slot 0's). Set up and ended on the main thread.
#pragma once

#include <atomic>
#include <cstdint>

#include "audio/streams/stream_media_hooks.h"

struct JukeboxPlayer;

// The decoding buffer's bytes for a sound: (whole hertz x 4 + 4000) x channels.
uint32_t JukeboxDecodeBufferBytes(float rate, int16_t channels);
// The slot (its movie, format, channels and rate recorded) becomes state 3 with its decoding
// buffer: true when the Sound Converter decodes its format; false with nothing kept otherwise.
bool OpenJukeboxVariableDecoding(JukeboxPlayer& p);
// The engine's open of the channel of slot 0's state-3 movie (JukeboxSound::openSource): a
// converter to the channel's rate, width and channels, the media's samples from the start
// frame on, the ring filled before the first halves are, and the worker started.
int16_t OpenJukeboxDecodedSource(EngineChannel* channel, const AudioFileDescription* description,
                                 int32_t budgetBytes);
// The engine's close of that channel: the worker ended (a bounded wait), the converter and the
// media's reader closed. The slot keeps its decoding buffer.
void CloseJukeboxDecodedSource(EngineChannel* channel);
// Ends any decoding still going on (the engine closes its channel first, so this is the
// safety of a slot's close): true when no worker writes into a decoding buffer any more, so
// that the slot may free its buffer.
bool EndJukeboxDecoding();
// The ring's counts: bytes the worker wrote and the engine read since the sound's start, the
// source ended (everything decoded is in), and the times the engine found the ring empty
// before that (silence played instead).
struct JukeboxDecodeRing {
  std::atomic<uint64_t> written{0};
  std::atomic<uint64_t> read{0};
  std::atomic<uint8_t> ended{0};
  std::atomic<uint32_t> underruns{0};
};
extern JukeboxDecodeRing gJukeboxDecodeRing;
