// What the movie files, tracks, clock and pictures of this folder share: a movie's tracks are
// read when the movie is made and forgotten with it, with its clock and its picture decoder.
#pragma once

#include <cstdint>
#include <string>

#include "platform/quicktime/ffmpeg_calls.h"
#include "platform/quicktime/movie_files.h"

// An opened file with its first decodable sound stream and that stream's decoder.
struct SoundInput {
  AVFormatContext* format = nullptr;
  AVCodecContext* codec = nullptr;
  int stream = -1;
  ~SoundInput() {
    if (codec) Ffmpeg().avcodec_free_context(&codec);
    if (format) Ffmpeg().avformat_close_input(&format);
  }
};
// Opens the file's sound: -2048 without one FFmpeg decodes.
OSErr OpenSoundInput(const std::string& path, SoundInput* in);

// The tracks of the movie of the file (its sound and, when the file has one, its video), found
// in the input its sound was opened from; with a video track the movie takes over the input
// (in->format is left empty) for its pictures.
void OpenMovieTracks(Movie movie, const std::string& path, int32_t soundRate, int32_t soundFrames, SoundInput* in);
// Forgets the tracks, the clock and the picture decoder.
void CloseMovieTracks(Movie movie);
// The file of a movie whose video track is still in it; empty otherwise.
std::string MovieVideoPath(Movie movie);

// The movie's clock slot: taken when the movie is made, freed with it.
void OpenMovieClock(Movie movie, double durationSeconds);
void CloseMovieClock(Movie movie);
void SetMovieClockDuration(Movie movie, double durationSeconds);
void SetMovieClockSegment(Movie movie, double startSeconds, double endSeconds);

// The decoded frame into pixels of 32 bits, opaque, rows rowBytes apart, at the size of
// converted (a frame of the port's pixel format with its buffer made by the library, which the
// scaler is made to write): the scaler writes into converted, and only its pixels are copied.
void ConvertMoviePicture(SwsContext* scaler, const AVFrame* frame, AVFrame* converted, uint8_t* pixels,
                         int32_t rowBytes);

// The picture decoder of the movie, closed (and the input kept for it).
void CloseMoviePictures(Movie movie);
// The movie's file as already opened, its streams found: its picture decoder reads from it
// instead of opening the file again, and closes it.
void KeepMoviePictureInput(Movie movie, AVFormatContext* format);
