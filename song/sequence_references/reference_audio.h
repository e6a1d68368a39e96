// The audio and insert racks of a child's tracks as the expansion of sequence references
// copies them into the song that plays the child: the rack of a child's track given to the
// song's track that plays the same output, the child's regions placed at each repeat of a
// reference, and the racks given renumbered into the song once the children are gone.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/memory/mac_types.h"

// The current track takes a rack of its own made from the child track's audio record (its
// plug-ins listed as shared, its automation and settings) without the child's audio: no
// regions, overview or overview file. Nothing when audio is no rack or the track holds a
// record already. True when the track took one; *err gets a memory failure.
bool GiveTrackChildRack(Handle audio, OSErr* err);
// The child's audio of its ticks 1 .. ticks (in the child song's own time) placed at destTick
// of the current track, at the current track's rate. 0, or the error of the audio layer.
OSErr CopyChildAudioWindow(Handle childSong, Handle audio, uint32_t ticks, uint32_t destTick);
// For the racks given to tracks of the current song: each track still holding one plays its
// plug-ins again (the rack no longer lists them as shared) and the plug-in device table is
// registered afresh, so that a rack's device names this song's track and the track's output
// its id. Nothing when no track holds one.
void RenumberGivenRacks(const std::vector<Handle>& racks);
