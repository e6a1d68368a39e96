// The jukebox's playback through the engine: one channel that streams the sound of the
// jukebox's playing player (an AIFF or AIFF-C file, an Ogg Vorbis stream that the Ogg decoder
// reads from its file as it decodes, a temporary AIFF file or a block in memory decoded from
// another format, or a movie whose sound the engine extracts) on
// one output device, outside any song. The engine does not drive the song's
// clock meanwhile; the sample clock counts the frames played. Main thread.
#pragma once

#include <cstdint>

#include "platform/files/file_types.h"
#include "audio/streams/stream_media_hooks.h"
#include "platform/memory/mac_types.h"

// The sound of the playing player as the engine reads it: a file's fork, or a movie whose sound
// the engine's movie extraction delivers (one or two channels at the device's rate).
struct JukeboxSound {
  FSIORefNum fork = 0;       // the open data fork of the file
  OSType format = 0;         // 'NONE' or 'twos' big-endian integers, 'fl32', 'OggV', ...
  uint16_t bits = 16;
  int16_t channels = 2;
  float rate = 44100.0f;     // frames per second of the file
  uint32_t dataOffset = 0;   // where the first frame lies in the fork
  uint64_t frames = 0;       // frames of sound in the file
  uint64_t startFrame = 0;   // where playback starts (a resume)
  int32_t instrument = -1;   // the instrument whose level, pan, output and sends it takes; -1 none
  uint32_t movie = 0;        // a movie whose sound the engine extracts itself (no fork), 0 none
  // With a movie: a source of the player's own that decodes it (in place of the extraction).
  DecodedSourceOpenProc openSource = nullptr;
  DecodedSourceCloseProc closeSource = nullptr;
  // A sound held in memory (no fork): its frames from the start frame on, in the form a file's
  // would have. The engine's from the call on: disposed with its channel, or at once when the
  // preparation fails.
  Handle memory;
};

// 0 or an error. Prepares the engine for the sound on the first active output device and
// starts it; an engine that played is stopped first. -50 without a sound, a device or frames
// left to play; on any later error the engine is stopped again. A sound in memory is the
// engine's in any case.
int16_t PrepareJukeboxPlayback(const JukeboxSound* sound);
// Frames the device played since the engine started the sound (at the device's rate): the
// sample clock's count less the blocks the mix runs ahead.
int64_t JukeboxFramesPlayed();
// True once the engine played every frame of the prepared sound from its start frame (or
// nothing is prepared).
bool JukeboxPlaybackFinished();
// The device rate the sound plays at; 0 when nothing is prepared.
float JukeboxPlaybackRate();
// Binds the playing sound's channel to another instrument (-1: unity, centre, the first pair).
void RebindJukeboxPlayback(int32_t instrument);
// Forgets the prepared sound (the engine has been stopped).
void ForgetJukeboxPlayback();
