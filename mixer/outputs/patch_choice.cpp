#include "mixer/outputs/patch_choice.h"

#include "mixer/outputs/instrument_values.h"
#include "platform/events/classic_events.h"
#include "platform/text/pascal_strings.h"
#include "sequencer/midi/assignment_sends.h"
#include "sequencer/midi/patch_name_lists.h"
#include "song/instruments/instrument_record.h"
#include "song/instruments/instrument_table.h"
#include "toolkit/dialogs/drawn_popups.h"

namespace {

constexpr uint32_t kPatchRowsPerColumn = 25;

}  // namespace

bool ChooseInstrumentPatchByName(int32_t index, int32_t* chosen) {
  if (chosen) *chosen = -1;
  int32_t entry = FindInstrumentEntryAssignment(index);
  if (entry < 0) return false;
  const uint8_t* r = GetInstrumentRecord(index);
  const int32_t first = (r[kInstOptions] & kInstOptionProgramsFromOne) ? 1 : 0;
  Handle names = AssignmentHandle(entry, kAssignmentPatchNames);
  Point mouse{};
  GetGlobalMouse(&mouse);
  BeginPopUpMenu();
  gPopUp.rowsPerColumn = kPatchRowsPerColumn;
  for (int32_t n = 0; n < kPatchNameCount; ++n) {
    Str255 name;
    GetPatchName(names, n, name);
    if (!name[0]) NumToString(n + first, name);
    AddPopUpItem(name);
  }
  int32_t program = int8_t(r[kInstProgram]);
  if (program >= 0) MarkPopUpItem(program);
  if (PopUpMenuAtPoint(mouse.v, mouse.h, program < 0 ? 0 : program) == 0 || gPopUpChoice < 0) return true;
  int32_t choice = gPopUpChoice;
  SendAssignmentBank(entry, index);
  SendProgramChange(GetInstrumentRecord(index), choice + first);
  if (chosen) *chosen = choice;
  return true;
}
