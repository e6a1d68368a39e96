// What the processing commands share: one undoable step over the selected audio tracks, the
// first failing status kept and shown, the current track's readiness and its region list
// merged back after a scan that split it.
#pragma once

#include <cstdint>

#include "platform/memory/mac_types.h"
#include "song/model/utility_iteration.h"
#include "song/undo/undo_steps.h"

// Runs edit as one undoable step and marks the song modified.
void RunAudioTrackCommand(UndoableEdit edit);
// Runs edit as one undoable step over every track (a command that adds tracks: Undo takes them
// away again), with the user's track selection in force while it runs.
void RunAudioTrackCommandAddingTracks(UndoableEdit edit);
// callback on each selected track (the iteration stops at the first track whose run failed,
// gIterationAbort); the first non-zero status kept in *status (when given) is returned.
OSErr ForEachSelectedAudioTrack(TrackCallback callback, void* arg, const OSErr* status);
// Keeps the first non-zero status in *(OSErr*)arg; returns status.
int32_t KeepFirstStatus(void* arg, OSErr status);
// The current track has an audio record with a region list.
bool IsCurrentTrackAudioReady();
