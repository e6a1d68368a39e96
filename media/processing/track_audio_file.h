// A run of the current track's regions, one after the other, written into one new AIFF or CAF
// file (by bit 7 of gMidiPrefs): what File > Export Track Audio… writes, and what a drag of a
// track's audio out of the program writes. The track itself is not changed.
#pragma once

#include <cstdint>

#include "media/import/media_file_names.h"
#include "platform/memory/mac_types.h"

struct TrackAudioWriteOptions {
  int16_t progressMessage = -1;  // -1: no progress dialog
  uint32_t mode = 0;
  int32_t firstRegion = 0;
  // The index after the last region; 0: the whole list less its trailing silent regions.
  int32_t endRegion = 0;
};
// A file of that name exists and one of the song's media references names it.
constexpr OSErr kTrackAudioFileInUse = -48;

// Writes the regions into target's file, made or replaced: the new data goes to a temporary
// file beside it, which takes its place only once complete, so a failure deletes the partial
// file and leaves an existing one as it was. The header of the track's channels, sample size,
// encoding and rate, the frames region after region (8-bit offset-binary files made signed,
// silent regions as zeros), then the header again with the byte count. -48 when a media
// reference of the song names the file, -108 without a transfer buffer, -50 without a current
// track's audio record.
OSErr WriteTrackAudioToFile(const NewFileRecord* target, const TrackAudioWriteOptions& options);

// The current track's audio from startTick to endTick written into the folder, in a new file
// named after the track with ".caf" or ".AIF" (a number added when the name is taken: what a
// drag of the selection out of the program leaves there, never replacing a file): the
// region list is cut at the two ticks and the regions between them are written. *written
// names the file. The failures of WriteTrackAudioToFile; -50 without a track's audio or with
// an empty range.
OSErr WriteTrackAudioRange(const FSSpec* folder, uint32_t startTick, uint32_t endTick, FSSpec* written);

// File > Export Track Audio…: the current track's audio (its whole region list) written to a
// file the user names (proposed: the track's name with ".aif" or ".caf"); 58 (no track) when
// the current track has no audio, any failure reported.
void ExportTrackAudioCommand();
