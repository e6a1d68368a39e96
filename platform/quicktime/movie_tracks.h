// A movie's tracks, its time base and its pictures: the sound track and the video track of a
// movie file FFmpeg reads, each enabled until it is disposed; the movie's clock (a time value in
// the movie's time scale that runs at a rate, loops in an active segment when asked, and is read
// and set from any thread without a lock); the frame shown at the movie's time drawn into a
// rectangle of the current port. Tracks and pictures: the main thread only.
#pragma once

#include <cstdint>

#include "platform/memory/mac_types.h"
#include "platform/quickdraw/quickdraw_types.h"
#include "platform/quicktime/movie_files.h"

using MovieTimeBase = uint32_t;  // the movie's own time base: its id

constexpr OSType kSoundMediaType = FourCC("soun");
constexpr OSType kVideoMediaType = FourCC("vide");
constexpr OSType kMusicMediaType = FourCC("musi");
constexpr OSType kMpegMediaHandler = FourCC("MPEG");
constexpr OSType kVisualCharacteristic = FourCC("eyes");
constexpr OSType kAudioCharacteristic = FourCC("ears");
constexpr OSType kAudibleCharacteristic = FourCC("vsnd");
// Time base flags.
constexpr int32_t kLoopTimeBase = 1;

int32_t GetMovieTrackCount(Movie movie);
// The index-th (from 1) track still in the movie; 0 when there is none.
MovieTrack GetMovieIndTrack(Movie movie, int32_t index);
OSType GetTrackMediaType(MovieTrack track);
OSType GetTrackMediaHandler(MovieTrack track);
bool GetTrackEnabled(MovieTrack track);
bool TrackHasCharacteristic(MovieTrack track, OSType characteristic);
int32_t GetTrackDuration(MovieTrack track);  // in the movie's time scale
int32_t GetTrackMediaTimeScale(MovieTrack track);
void DisposeMovieTrack(MovieTrack track);
// Data references of a track's media: every track's media data is the file the movie was read
// from, one reference of type 'alis' (index from 1).
constexpr OSType kAliasDataRefType = FourCC("alis");
constexpr OSErr kInvalidTrackErr = -2009;
constexpr OSErr kUserDataItemNotFoundErr = -2026;
int16_t CountMediaDataRefs(MovieTrack track);
OSErr GetMediaDataRefFile(MovieTrack track, int16_t index, FSSpec* file, OSType* type);
// A two-word user-data item of the track's media, kept while the movie lives (-2026 when the
// media has no item of that type).
OSErr GetMediaUserDataWords(MovieTrack track, OSType type, uint32_t words[2]);
OSErr SetMediaUserDataWords(MovieTrack track, OSType type, const uint32_t words[2]);
// The sample description (index 1) of a sound track's media into the handle, of the version
// the sound needs (sound_descriptions.h): the format code, channels, size and rate of the
// sound as its file stores it. paramErr for another track or index.
OSErr GetMediaSampleDescription(MovieTrack track, int32_t index, Handle description);
// The picture's size of the movie's video track; false without one.
bool GetMovieNaturalSize(Movie movie, int16_t* width, int16_t* height);

void SetMovieTimeScale(Movie movie, int32_t scale);
// The movie's last time unit stretched to last `units` (a still picture held longer).
void ScaleMovieSegment(Movie movie, int32_t start, int32_t oldDuration, int32_t newDuration);

MovieTimeBase GetMovieTimeBase(Movie movie);
// The time in the movie's time scale: where the clock runs to now (any thread).
int32_t GetMovieTime(Movie movie);
// The time as seconds; false when the movie has no clock.
bool GetMovieSeconds(Movie movie, double* seconds);
void SetMovieTimeValue(Movie movie, int32_t time);
void SetMovieSeconds(Movie movie, double seconds);
// Rates are 16.16; 0 stops the clock where it is.
void SetMovieRate(Movie movie, int32_t rate);
int32_t GetMovieRate(Movie movie);
void SetMoviePreferredRate(Movie movie, int32_t rate);
int32_t GetMoviePreferredRate(Movie movie);
void StartMovie(Movie movie);
void StopMovie(Movie movie);
// The part of the movie that plays (start -1: the whole movie) and the clock's flags.
void SetMovieActiveSegment(Movie movie, int32_t start, int32_t duration);
void SetTimeBaseFlags(MovieTimeBase base, int32_t flags);
int32_t GetTimeBaseFlags(MovieTimeBase base);

// Draws the frame shown at the movie's time into box of the current port, scaled to it; a
// movie without pictures (or one that cannot be decoded) draws nothing and answers false.
bool UpdateMovie(Movie movie, const Rect* box);
// The number of the frame UpdateMovie last drew (from 0), -1 before any.
int64_t GetMovieDrawnFrame(Movie movie);
