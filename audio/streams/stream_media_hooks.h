// What the stream decoders use of the audio-file and movie services (media): the file's
// description record, the sample-format classes and the decoders media owns. Media installs
// the table at start-up; an entry not installed gives the answer noted at it.
#pragma once

#include <cstdint>

#include "platform/memory/mac_types.h"

struct EngineChannel;

struct AudioFileDescription;
// A source of decoded sound of its own, given by whoever made the description (the jukebox's
// decoding): opened on the main thread while the channel is prepared (it installs the
// channel's decode procedure, which fills whole halves at the device's rate and width as a
// movie extraction does), closed with the channel's decoder.
using DecodedSourceOpenProc = int16_t (*)(EngineChannel* channel, const AudioFileDescription* description,
                                          int32_t budgetBytes);
using DecodedSourceCloseProc = void (*)(EngineChannel* channel);

// The source file's description as the decoders read it.
struct AudioFileDescription {
  int32_t kind = 0;                    // above 3: compressed or movie source; 4: movie audio extraction
  const uint8_t* waveFormat = nullptr; // the WAVE format block, or none
  uint32_t waveFormatBytes = 0;
  uint8_t variableBitRate = 0;
  OSType fileType = 0;                 // ".mp3" for an MP3 file
  uint32_t movie = 0;                  // kind 4: the movie whose sound is extracted
  double startSeconds = 0;             // kind 4: where in the movie its sound starts
  DecodedSourceOpenProc openSource = nullptr;   // kind 4: a source in place of the extraction
  DecodedSourceCloseProc closeSource = nullptr;
};

// Classes of ClassifySampleFormat / ClassifyFileFormat.
constexpr int16_t kFormatClassForeign = 0;
constexpr int16_t kFormatClassUnsigned = 1;
constexpr int16_t kFormatClassSignedBig = 2;
constexpr int16_t kFormatClassFloat = 3;
constexpr int16_t kFormatClassLittle = 4;

using StreamDecodeProc = int16_t (*)(EngineChannel* channel, int32_t half, void* destination, uint8_t* endFlag);

// A track's audio record as the stream preparation reads it: the source's sample format code,
// width (0: 16 bits), channel count (at least 1 is taken) and rate, its lists, the channel
// that plays it (set by the preparation) and the description of its file.
struct TrackAudioRecord {
  OSType format = 0;
  int16_t width = 0;
  int16_t channels = 0;
  float sampleRate = 0.0f;
  Handle regionList;
  Handle automationList;
  EngineChannel* channel = nullptr;
  const AudioFileDescription* description = nullptr;
};

struct StreamMediaHooks {
  // The current track's audio record when it is ready, else null.
  TrackAudioRecord* (*getActiveTrackAudio)();
  int16_t (*openMovieAudioExtraction)(EngineChannel* channel, const AudioFileDescription* description,
                                      int32_t budgetBytes);
  void (*closeMovieAudioExtraction)(EngineChannel* channel);
  StreamDecodeProc decodeOggStream;
  StreamDecodeProc decodeMovieAudio;
};
extern StreamMediaHooks gStreamMediaHooks;

// The class of a sample format: how its samples are read, 0 when they are not plain samples.
// The one set of rules for the decoders, media's sample reads, the overviews and the waveforms.
int16_t ClassifySampleFormat(OSType format, int16_t width);
// 0 when the description carries a WAVE format, else ClassifySampleFormat (width 16 when a
// description is given).
int16_t ClassifyFileFormat(OSType format, int16_t width, const AudioFileDescription* description);
// The description's own source when it has one; else the movie extraction (not installed: -4).
int16_t OpenMovieAudioExtraction(EngineChannel* channel, const AudioFileDescription* description,
                                 int32_t budgetBytes);
// Not installed: null.
TrackAudioRecord* GetActiveTrackAudio();
// The channel's description's own source when it has one; else the extraction (not installed:
// nothing).
void CloseMovieAudioExtraction(EngineChannel* channel);
// The decode procedure of an Ogg Vorbis channel: media's decoder (InstallOggStreamHooks). Without
// media (the engine alone) the block is silent and the answer is -4.
int16_t DecodeOggStream(EngineChannel* channel, int32_t half, void* destination, uint8_t* endFlag);
