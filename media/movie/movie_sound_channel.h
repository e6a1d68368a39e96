// Playing a movie's sound through the audio engine: a channel whose source is a movie (its file
// description of kind 4) does not stream a file but asks the movie audio extraction for blocks
// at the engine's rate, one half of its double buffer per fill, and a later session resumes
// where the last one stopped. The samples come in the host's order (the engine mixes them so):
// 32-bit floats for a channel wider than 16 bits, else 16-bit integers.
#pragma once

#include <cstdint>

#include "platform/coreaudio/audio_types.h"
#include "platform/quicktime/movie_files.h"

struct EngineChannel;

// What the channel plays from: the movie, its buffer list and where its last session stopped.
struct MovieSoundSource {
  Movie movie = 0;
  AudioBufferList buffers;
  double savedSeconds = 0;  // 0: from the start
};

// Opens the channel's session at rate: blockBytes a fill. -50 for a movie of more than two
// channels; the movie's errors as they are.
int16_t BeginMovieAudioExtraction(EngineChannel* channel, MovieSoundSource* source, int32_t blockBytes, double rate);
// Remembers where the session stopped in the source and closes it.
void EndMovieAudioExtraction(EngineChannel* channel);
// One block into destination for half (0 or 1): a short block padded with silence; no frames
// at all stops the channel once its other half is not filled either. -50 without a session.
int16_t FillFromMovieAudio(EngineChannel* channel, int32_t half, void* destination, uint8_t* endFlag);
// The engine's entries (gStreamMediaHooks): the open, the close and the decode of a movie source.
void InstallMovieSoundHooks();
