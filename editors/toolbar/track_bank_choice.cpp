/*
 * Applies a chosen patch list (instrument definition) to the current track.
 * ApplyInstrumentDefinition runs ApplyDefinitionEdit as one undoable edit of the current track,
 * passing a DefinitionChoice so that the edit's own error comes back out. The edit rewrites the
 * track's flagged bank records through WriteTrackBank and then stores the list id.
 * ApplyChosenDefinition can also send the list's bank to the track's output, and
 * SelectBankForTrack hands it the pop-up's choice.
 */
#include "editors/toolbar/track_bank_choice.h"

#include "editors/toolbar/track_patch_events.h"
#include "mixer/outputs/assignment_menu.h"
#include "platform/memory/byte_order.h"
#include "sequencer/midi/assignment_sends.h"
#include "sequencer/midi/instrument_routing.h"
#include "song/instruments/instrument_assignments.h"
#include "song/instruments/instrument_table.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/model/utility_track_access.h"
#include "song/model/window_redraw.h"
#include "song/undo/undo_ring.h"
#include "song/undo/undo_steps.h"

namespace {

// Carries the arguments into the edit callback and its error back out, since the callback's
// int32_t return is not used for it.
struct DefinitionChoice {
  int32_t index;
  Handle setup;
  OSErr result;
};

int32_t ApplyDefinitionEdit(void* context) {
  SetCurrentUndoKind(kUndoKindEdit);
  auto* choice = static_cast<DefinitionChoice*>(context);
  const uint8_t* r = choice->index >= 0 ? AssignmentRecord(choice->index) : nullptr;
  // A given setup wins; else the list's bank messages; with no entry the handle is null, so
  // WriteTrackBank only removes the old bank records.
  Handle events = choice->setup ? choice->setup : r ? AssignmentHandle(choice->index, kAssignmentBankMessages) : Handle();
  int32_t channel = 0;
  TrackAssignmentOutput(gCurrentTrack, &channel);
  choice->result = WriteTrackBank(channel, events);
  // The list id is stored only once the records were written, so the id and the records stay in
  // step.
  if (choice->result != noErr) return 0;
  WriteU16BE(gCurrentTrack + kTrackBank, r ? ReadU16BE(r + kAsgListId) : kTrackNoPatchList);
  SetSongModified();
  return 0;
}

}  // namespace

OSErr ApplyInstrumentDefinition(int32_t index, Handle setup) {
  if (!IsSongTrackCurrent()) return paramErr;
  DefinitionChoice choice{index, setup, noErr};
  // A false from the undo runner is reported as memFullErr; otherwise the edit's own error in
  // choice.result is returned after the redraws.
  if (!RunUndoableEditForCurrentTrack(ApplyDefinitionEdit, &choice)) return memFullErr;
  RedrawEventListWindow();
  InvalidateTrackWindow();
  InvalidateEditorAndLanes();
  return choice.result;
}

OSErr ApplyChosenDefinition(int32_t entry, bool send) {
  const uint8_t* r = entry >= 0 ? AssignmentRecord(entry) : nullptr;
  // An entry with no record counts as none: it is applied as -1.
  OSErr err = ApplyInstrumentDefinition(r ? entry : -1);
  if (err != noErr || !send || !r) return err;
  int32_t channel = 0;
  TrackAssignmentOutput(gCurrentTrack, &channel);
  // Tracks using instrument slots send to the instrument in slot 0; other tracks send to their own
  // output on the channel found above.
  if (TrackUsesInstrumentSlots(gCurrentTrack)) SendAssignmentBank(entry, GetTrackInstrument(gCurrentTrack, 0));
  else SendAssignmentBankToTrack(entry, gCurrentTrack, uint8_t(channel));
  return noErr;
}

bool TrackOutputHasPatchLists() {
  if (!IsSongTrackCurrent()) return false;
  int32_t channel = 0;
  const AssignmentOutput output = TrackAssignmentOutput(gCurrentTrack, &channel);
  return CountAssignmentsForOutput(output, channel) > 0;
}

bool SelectBankForTrack(Point where, bool send) {
  if (!IsSongTrackCurrent()) return false;
  int32_t channel = 0;
  const AssignmentOutput output = TrackAssignmentOutput(gCurrentTrack, &channel);
  const int32_t current = FindTrackInstrumentAssignment(gCurrentTrack);
  int32_t entry = kNoAssignmentChosen;
  if (!ChooseAssignmentMenu(output, channel, current, true, where, &entry)) return false;
  return ApplyChosenDefinition(entry, send) == noErr;
}
