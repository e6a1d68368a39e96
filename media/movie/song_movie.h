// The song's movie: opening a movie file for the song (a file that is not a movie file is
// opened through a reference movie made beside it), taking its sound tracks into the song as
// audio tracks, keeping its pictures, detaching it, and disposing of it safely while the audio
// engine runs. Main thread.
#pragma once

#include <cstdint>

#include "platform/files/files.h"
#include "platform/quicktime/movie_files.h"
#include "platform/quicktime/movie_tracks.h"

// The song's movie (0 none), its time base and the last movie time set (or asked for beyond
// its end).
extern Movie gCurrentMovie;
extern MovieTimeBase gMovieTimeBase;
extern int32_t gPendingMovieTime;

// A movie with neither a sound nor a music track.
constexpr OSErr kNoSoundInMovieErr = 63;
// Flags of a movie open.
constexpr uint32_t kMovieOpenMadeFile = 0x00000002;
constexpr uint32_t kMovieOpenDeleteFile = 0x40000000;
// Progress messages of the sound import: with pictures kept, and of a sound-only movie.
constexpr int16_t kMovieProgressVideoImport = 19;
constexpr int16_t kMovieProgressSoundImport = 33;

// OpenMovieFile read-only, NewMovieFromFile into gCurrentMovie, CloseMovieFile.
OSErr OpenSongMovieFile(const FSSpec* file, int16_t* resId);
// Prepares gCurrentMovie; with makeReference a file that is not a 'MooV' file is replaced by a
// reference movie beside it (*file names it then, *flags carry kMovieOpenMadeFile and
// kMovieOpenDeleteFile). 63 (and the movie disposed) without a sound or music track.
OSErr PrepareSongMovie(FSSpec* file, int16_t* resId, bool makeReference, uint32_t* flags);
// Opens the file as the song's movie; with extractSound its sound tracks become audio tracks
// at position (a tick; into the current track when asked and the movie has no pictures) and
// leave the movie. With report a failure is reported.
OSErr ImportMovieFile(const FSSpec* file, int16_t resId, bool extractSound, bool makeReference, uint32_t flags,
                      int32_t position, bool intoCurrentTrack, bool report);
// The document opener's entry: make-reference and extract-sound on, nothing reported here.
// A movie that stays attached is kept in the referenced-file table (its own file, not the
// reference movie), so that the saved song opens it again.
OSErr OpenMovieAsDocument(const FSSpec* file);
// Song loading: the movie of a resolved movie entry opened again as the song's movie, without
// its sound (the song's tracks hold it); the entry names the movie. -2048 when nothing but
// sound is left of it.
OSErr ReopenSongMovie(int32_t entryIndex, const FSSpec* file);

// Releases the movie (its entry in the referenced-file table freed): gCurrentMovie cleared (the sync source leaves the movie), disposed,
// windows redrawn, the song modified.
void DetachSongMovie(Movie movie);
// Disposed now, or kept until the engine stops when it runs.
void DisposeSongMovie(Movie movie);
void DisposePendingMovies();

bool HasSoundOrMusicTrack(Movie movie);
// The enabled audible tracks of non-zero duration.
int32_t CountAudibleTracks(Movie movie);
// Disposes the enabled tracks of the media type but MPEG ones; the tracks left.
int32_t RemoveTracksOfType(Movie movie, OSType mediaType);
// A movie of one enabled visual track takes that track's media time scale.
void FixMovieTimeScale(Movie movie);
// A new handle with the sample description of the movie's first sound track; none without
// one or on an error.
Handle GetMovieSoundDescription(Movie movie);
// No track is ever treated as having lost its movie.
int16_t SkipMovieCheck();

// Installs the document opener's movie entry, the transport's movie sync (with the disposal of
// pending movies at Stop) and the engine's movie sources (movie_sound_channel).
void InstallSongMovieHooks();
