/*
 * Lets the user pick a patch by name from a pop-up built from an assignment's patch-name list,
 * then sends the list's bank and a program change. The instrument and track paths both go through
 * RunPatchNamePopUp. With Option held, that function renames the current patch instead: the new
 * name is stored in the list and written to the program-names file, and the instrument, track and
 * editor windows are invalidated. When the pop-up answers -1, nothing is sent, but the Choose
 * functions still answer true because an assignment was found.
 */
#include "mixer/outputs/patch_choice.h"

#include "base/app_strings.h"
#include "base/error_report.h"
#include "base/modifier_keys.h"
#include "editors/editor_idle.h"
#include "mixer/outputs/instrument_values.h"
#include "platform/events/classic_events.h"
#include "platform/text/pascal_strings.h"
#include "sequencer/midi/assignment_sends.h"
#include "sequencer/midi/instrument_routing.h"
#include "sequencer/midi/midi_short_messages.h"
#include "sequencer/midi/patch_name_lists.h"
#include "sequencer/midi/program_names_file.h"
#include "song/instruments/instrument_record.h"
#include "song/events/seq_event.h"
#include "song/instruments/instrument_table.h"
#include "song/model/song_layout.h"
#include "song/model/window_redraw.h"
#include "toolkit/dialogs/name_dialog.h"
#include "toolkit/dialogs/drawn_popups.h"

namespace {

constexpr uint32_t kPatchRowsPerColumn = 25;
constexpr uint8_t kTrackNoProgram = 0x80;  // the track's program byte without a program
constexpr uint8_t kPatchNameMax = 31;

}  // namespace

namespace {

// The current patch's name edited in the small name editor at the mouse and kept in the
// program-names file; every window that names patches shows it.
void RenameCurrentPatch(Handle names, int32_t current, Point mouse) {
  Str255 name;
  GetPatchName(names, current, name);
  // Cancelling the name editor leaves the name and the file untouched.
  if (!EditNameInDialog(mouse, name, kPatchNameMax)) return;
  if (OSErr err = SetPatchName(names, current, name); err != noErr) {
    ReportError(err);
    return;
  }
  // A failed file write is reported with the file's name when its spec can be obtained. The new
  // name stays in the list, and the windows are still invalidated.
  if (OSErr err = WriteProgramNamesFile(); err != noErr) {
    FSSpec file;
    if (GetProgramNamesFileSpec(&file) == noErr) ReportFileError(err, file.name, kFileActionSave);
  }
  InvalidateInstrumentWindow();
  InvalidateTrackWindow();
  InvalidateEditorWindow();
}

// The pop-up of the names at the mouse (a nameless patch by its number from first), current
// (0..127, -1 none) marked; the choice 0..127, -1 when none. With Option held over a current
// patch its name is edited instead, and nothing is chosen.
int32_t RunPatchNamePopUp(Handle names, int32_t first, int32_t current) {
  Point mouse{};
  GetGlobalMouse(&mouse);
  // Option held with no current patch falls through to the ordinary pop-up.
  if (IsOptionModifierDown() && current >= 0 && current < kPatchNameCount) {
    RenameCurrentPatch(names, current, mouse);
    return -1;
  }
  BeginPopUpMenu();
  gPopUp.rowsPerColumn = kPatchRowsPerColumn;
  for (int32_t n = 0; n < kPatchNameCount; ++n) {
    Str255 name;
    GetPatchName(names, n, name);
    // A nameless patch shows its number shifted by first; patch 0, for example, shows as 1 when
    // programs count from one.
    if (!name[0]) NumToString(n + first, name);
    AddPopUpItem(name);
  }
  if (current >= 0) MarkPopUpItem(current);
  // With no current patch the pop-up opens on item 0 and nothing is marked; a cancelled pop-up
  // answers -1.
  if (PopUpMenuAtPoint(mouse.v, mouse.h, current < 0 ? 0 : current) == 0 || gPopUpChoice < 0) return -1;
  return gPopUpChoice;
}

}  // namespace

bool ChooseInstrumentPatchByName(int32_t index, int32_t* chosen) {
  if (chosen) *chosen = -1;
  int32_t entry = FindInstrumentEntryAssignment(index);
  if (entry < 0) return false;
  const uint8_t* r = GetInstrumentRecord(index);
  const int32_t first = (r[kInstOptions] & kInstOptionProgramsFromOne) ? 1 : 0;
  // The program byte is read as signed, so a stored value of 0x80 or more counts as no current
  // patch.
  const int32_t choice = RunPatchNamePopUp(AssignmentHandle(entry, kAssignmentPatchNames), first, int8_t(r[kInstProgram]));
  if (choice < 0) return true;
  SendAssignmentBank(entry, index);
  // The choice is an item index 0..127. Adding first undoes the minus one that SendProgramChange
  // applies for strips counting from one, so the stored program equals the item.
  SendProgramChange(GetInstrumentRecord(index), choice + first);
  if (chosen) *chosen = choice;
  return true;
}

bool HasTrackPatchNames(const uint8_t* track, int32_t channel) {
  const int32_t entry = FindTrackAssignmentOnChannel(track, channel);
  return entry >= 0 && AssignmentHandle(entry, kAssignmentPatchNames);
}

int32_t ChooseTrackPatchName(const uint8_t* track, int32_t channel, int32_t current) {
  const int32_t entry = FindTrackAssignmentOnChannel(track, channel);
  if (entry < 0 || !AssignmentHandle(entry, kAssignmentPatchNames)) return -1;
  return RunPatchNamePopUp(AssignmentHandle(entry, kAssignmentPatchNames), 0, current);
}

bool ChooseTrackPatchByName(uint8_t* track, uint8_t channel, int32_t* chosen) {
  if (chosen) *chosen = -1;
  const int32_t entry = FindTrackInstrumentAssignment(track);
  if (entry < 0) return false;
  // Bit 0x80 of the track's program byte means no program, so nothing is marked; otherwise the
  // byte is the program 0..127.
  const int32_t current = (track[kTrackProgram] & kTrackNoProgram) ? -1 : track[kTrackProgram];
  const int32_t choice = RunPatchNamePopUp(AssignmentHandle(entry, kAssignmentPatchNames), 0, current);
  if (choice < 0) return true;
  const TrackOutput out = GetTrackOwnOutput(track);
  // The track's own output is prepared for its device kind before the bank and the program change
  // are sent to it.
  PrepareOutputForDeviceKind(out.device);
  SendAssignmentBankToTrack(entry, track, channel);
  // The program change goes out on the channel passed in, masked to 0..15, on the track's own send
  // and port.
  SendShortMessage(out.send, out.port, uint8_t(kKindProgram | (channel & 15)), uint8_t(choice), 0);
  if (chosen) *chosen = choice;
  return true;
}
