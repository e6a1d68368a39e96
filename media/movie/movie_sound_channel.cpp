/*
 * Plays a movie's sound through engine channels using QuickTime movie audio extraction, with one
 * session per channel in a fixed table of kMostSessions. BeginMovieAudioExtraction ends any
 * session the channel had, then opens one in a free slot, converted to the channel's rate and
 * sample width and started at the source's saved seconds. FillFromMovieAudio then fills one half
 * of the channel's double buffer per call. EndMovieAudioExtraction writes the position reached
 * back into the source, so a later begin resumes there. InstallMovieSoundHooks hands the open,
 * close and decode entries to the stream engine.
 */
#include "media/movie/movie_sound_channel.h"

#include <cstring>

#include "audio/devices/audio_driver.h"
#include "audio/engine/engine_channels.h"
#include "audio/streams/stream_decoders.h"
#include "audio/streams/stream_media_hooks.h"
#include "platform/quicktime/movie_audio_extraction.h"

namespace {

constexpr int kMostSessions = 16;  // movie channels playing at once

// The session of one channel: what the channel record keeps of it.
struct ChannelSession {
  EngineChannel* channel = nullptr;
  MovieAudioExtractionRef session = 0;
  MovieSoundSource* source = nullptr;
  int32_t blockBytes = 0;
  uint32_t framesPerBlock = 0;
  int16_t bits = 16;
  uint32_t bytesPerFrame = 0;
  // Set once extraction reports completion, and kept until the session ends.
  uint8_t ended = 0;
  // For each buffer half, whether its last fill carried any frames.
  uint8_t filled[2] = {0, 0};
};

ChannelSession gSessions[kMostSessions];
// The sources of channels the engine opened from a file description.
MovieSoundSource gEngineSources[kMostSessions];

ChannelSession* FindSession(const EngineChannel* channel) {
  // A null channel matches nothing, so free slots are never returned.
  for (ChannelSession& s : gSessions)
    if (s.channel == channel && channel) return &s;
  return nullptr;
}

// The wanted format: the rate, the channel's width, the host's order.
AudioStreamBasicDescription EngineFormat(const AudioStreamBasicDescription& movie, double rate, int16_t bits) {
  AudioStreamBasicDescription d = movie;
  d.mSampleRate = rate;
  // Widths above 16 bits become 32-bit floats and all others 16-bit signed integers. E.g. stereo
  // at 16 bits gives 4 bytes per frame.
  d.mFormatFlags = bits > 16 ? kAudioFormatFlagIsFloat | kAudioFormatFlagIsPacked
                             : kAudioFormatFlagIsSignedInteger | kAudioFormatFlagIsPacked;
  d.mBitsPerChannel = bits > 16 ? 32 : 16;
  d.mBytesPerFrame = d.mBytesPerPacket = d.mBitsPerChannel / 8 * d.mChannelsPerFrame;
  d.mFramesPerPacket = 1;
  return d;
}

int16_t OpenSession(EngineChannel* channel, MovieSoundSource* source, int32_t blockBytes, double rate,
                    ChannelSession* s) {
  MovieAudioExtractionRef session = 0;
  if (OSStatus err = MovieAudioExtractionBegin(source->movie, 0, &session)) return int16_t(err);
  AudioStreamBasicDescription movie;
  // A saved position of 0 skips the seek.
  OSStatus err = source->savedSeconds != 0 ? MovieAudioExtractionSetCurrentTime(session, source->savedSeconds) : noErr;
  if (err == noErr) err = MovieAudioExtractionGetStreamDescription(session, &movie);
  // Only mono and stereo sound is accepted.
  if (err == noErr && (movie.mChannelsPerFrame < 1 || movie.mChannelsPerFrame > 2)) err = paramErr;
  AudioStreamBasicDescription wanted = EngineFormat(movie, rate, channel->outputWidth);
  if (err == noErr) err = MovieAudioExtractionSetStreamDescription(session, &wanted);
  // On any failure the session is ended and the slot is left as it was.
  if (err != noErr) {
    MovieAudioExtractionEnd(session);
    return int16_t(err);
  }
  *s = ChannelSession();
  s->channel = channel;
  s->session = session;
  s->source = source;
  s->blockBytes = blockBytes;
  s->bits = int16_t(wanted.mBitsPerChannel);
  s->bytesPerFrame = wanted.mBytesPerFrame;
  // E.g. 4096 block bytes at 4 bytes per frame give 1024 frames per fill.
  s->framesPerBlock = uint32_t(blockBytes) / wanted.mBytesPerFrame;
  source->buffers.mNumberBuffers = 1;
  source->buffers.mBuffers[0].mNumberChannels = wanted.mChannelsPerFrame;
  source->buffers.mBuffers[0].mDataByteSize = s->framesPerBlock * wanted.mBytesPerFrame;
  return 0;
}

int16_t DecodeMovieChannel(EngineChannel* channel, int32_t half, void* destination, uint8_t* endFlag) {
  return FillFromMovieAudio(channel, half, destination, endFlag);
}

// The engine's open of a channel whose description is a movie's.
int16_t OpenEngineMovieChannel(EngineChannel* channel, const AudioFileDescription* description, int32_t budgetBytes) {
  if (!description || description->movie == 0) return -50;
  MovieSoundSource* source = nullptr;
  // The source slot shares its index with the first free session slot.
  for (int i = 0; i < kMostSessions && !source; ++i)
    if (!gSessions[i].channel) source = &gEngineSources[i];
  if (!source) return -108;
  *source = MovieSoundSource();
  source->movie = description->movie;
  source->savedSeconds = description->startSeconds;
  // When the channel has a device, the device's rate is used instead of the channel's own.
  double rate = channel->device ? channel->device->sampleRate : channel->sampleRate;
  if (int16_t err = BeginMovieAudioExtraction(channel, source, budgetBytes, rate)) return err;
  channel->decodeProc = DecodeMovieChannel;
  channel->decodeKind = kDecodeKindOwn;
  return 0;
}

}  // namespace

int16_t BeginMovieAudioExtraction(EngineChannel* channel, MovieSoundSource* source, int32_t blockBytes, double rate) {
  // The check !(rate > 0) also rejects a NaN rate.
  if (!channel || !source || blockBytes <= 0 || !(rate > 0)) return -50;
  // A channel never holds two sessions. Ending the old one also saves its position.
  EndMovieAudioExtraction(channel);
  for (ChannelSession& s : gSessions)
    if (!s.channel) return OpenSession(channel, source, blockBytes, rate, &s);
  return -108;
}

void EndMovieAudioExtraction(EngineChannel* channel) {
  ChannelSession* s = FindSession(channel);
  if (!s) return;
  double at = 0;
  if (MovieAudioExtractionGetCurrentTime(s->session, &at) == noErr) s->source->savedSeconds = at;
  s->source->buffers.mBuffers[0].mData = nullptr;
  MovieAudioExtractionEnd(s->session);
  *s = ChannelSession();
}

int16_t FillFromMovieAudio(EngineChannel* channel, int32_t half, void* destination, uint8_t* endFlag) {
  ChannelSession* s = FindSession(channel);
  if (!s || !destination || half < 0 || half > 1) return -50;
  AudioBufferList& list = s->source->buffers;
  // Extraction writes straight into the engine's buffer half.
  list.mBuffers[0].mData = destination;
  list.mBuffers[0].mDataByteSize = s->framesPerBlock * s->bytesPerFrame;
  uint32_t frames = s->framesPerBlock;
  uint32_t flags = 0;
  if (OSStatus err = MovieAudioExtractionFillBuffer(s->session, &frames, &list, &flags)) return int16_t(err);
  if (flags & kQTMovieAudioExtractionComplete) s->ended = 1;
  if (endFlag) *endFlag = s->ended;
  if (frames > 0) {
    // A short fill is padded with silence up to the full block.
    std::memset(static_cast<uint8_t*>(destination) + size_t(frames) * s->bytesPerFrame, 0,
                size_t(s->framesPerBlock - frames) * s->bytesPerFrame);
    s->filled[half] = 1;
    return 0;
  }
  // An empty fill plays silence and marks this half as empty.
  s->filled[half] = 0;
  std::memset(destination, 0, size_t(s->framesPerBlock) * s->bytesPerFrame);
  if (!s->filled[half ^ 1]) channel->stopped = 1;  // both halves played out: the source is finished
  return 0;
}

void InstallMovieSoundHooks() {
  gStreamMediaHooks.openMovieAudioExtraction = OpenEngineMovieChannel;
  gStreamMediaHooks.closeMovieAudioExtraction = EndMovieAudioExtraction;
  gStreamMediaHooks.decodeMovieAudio = DecodeMovieChannel;
}
