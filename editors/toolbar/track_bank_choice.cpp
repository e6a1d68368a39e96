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
#include "song/model/window_redraw.h"

bool SelectBankForTrack(Point where, bool send) {
  if (!gCurrentTrack) return false;
  int32_t channel = 0;
  const AssignmentOutput output = TrackAssignmentOutput(gCurrentTrack, &channel);
  const int32_t current = FindTrackInstrumentAssignment(gCurrentTrack);
  int32_t entry = kNoAssignmentChosen;
  if (!ChooseAssignmentMenu(output, channel, current, true, where, &entry)) return false;
  const uint8_t* r = AssignmentRecord(entry);
  WriteU16BE(gCurrentTrack + kTrackBank, r ? ReadU16BE(r + kAsgListId) : 0);
  const Handle bank = r ? AssignmentHandle(entry, kAssignmentBankMessages) : Handle();
  WriteTrackBank(channel, bank);
  if (send && r) {
    if (TrackUsesInstrumentSlots(gCurrentTrack)) SendAssignmentBank(entry, GetTrackInstrument(gCurrentTrack, 0));
    else SendAssignmentBankToTrack(entry, gCurrentTrack, uint8_t(channel));
  }
  SetSongModified();
  InvalidateEditorWindow();
  InvalidateTrackWindow();
  return true;
}
