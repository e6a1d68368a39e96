// Taking what a record pass recorded out of the processors' record buffers and merging it into
// the tracks. Main thread only.
//
// The record buffer keeps the notes whose key is still down as open notes (kind 0x60), which
// become notes in place when the key is released. A copy therefore stops at the first open
// note: what lies behind it is taken by a later copy, once the note is finished, so that no
// note is merged before its duration is known.
#pragma once

#include <cstdint>

#include "platform/memory/mac_types.h"
#include "sequencer/midi/realtime_processors.h"

// Flag bits of MergeRecordedData.
constexpr uint32_t kMergeSelectEvents = 0x20000000;   // the merged events become selected
constexpr uint32_t kMergeRedrawEditors = 0x40000000;  // the editors are redrawn
constexpr uint32_t kMergeRecordedFlags = kMergeSelectEvents | kMergeRedrawEditors;

// Counts the merges that changed a track (MergeRecordedData, AddTake, an audio take placed):
// a record pass that leaves it as it was changed nothing.
extern uint32_t gRecordMergeChanges;
// The running record pass keeps its undo step, with the tracks still as before the pass
// (nothing outside a pass). Through ChangeTracksForRecordPass.
void KeepRecordPassUndoStep();
// Every change of a track by what was recorded (a merge, a MIDI take, an audio take placed):
// the running record pass keeps its undo step first, so that one Undo takes back the whole
// pass; then change(refCon) changes the tracks, and when it answers noErr the change is
// counted in gRecordMergeChanges. Answers change's result.
OSErr ChangeTracksForRecordPass(OSErr (*change)(void* refCon), void* refCon);

// The finished records recorded since the last copy, in a new handle ended by one 14-byte end
// record of zeros; the merged position moves past them. Note-offs that closed no note are left
// out. Null when there is nothing finished to copy, when all of it is such note-offs, or when
// there is no memory for the copy (then the records stay in the buffer for the next copy).
Handle CopyRecordedEvents(RealtimeProcessor* p);
// Merges the event list events (ended by an end record) into the current track; volume and pan
// that the track keeps as automation go there instead (gRecorderHooks.takeMixControllers).
// With replace the track's events in [from, to) go first (sequence references stay). On a
// memory shortage the track keeps its events and the error is answered.
OSErr MergeRecordedData(Handle events, bool replace, uint32_t from, uint32_t to, uint32_t flags);
// Merges the processor's pending range up to tick into the current track: with cycle replace
// the range is the whole cycle; when the range end lies past what was merged, the finished
// records go in (replacing when the record options say so) and the range restarts at its end.
// memFullErr when they could not be copied: they stay in the buffer for the next merge.
OSErr MergeRecordBuffer(RealtimeProcessor* p, uint32_t tick);
// Whether finished records wait in the processor's buffer that no copy took yet.
bool HasUnmergedRecords(RealtimeProcessor* p);
// Forgets what was merged: the next pass starts with the buffer's first record.
void ResetRecordMerge(RealtimeProcessor* p);
