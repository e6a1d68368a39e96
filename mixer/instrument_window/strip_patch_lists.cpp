/*
 * Builds and handles the patch-list chooser of an instrument strip. ClickStripPatchList lists the
 * assignment entries for the strip's output, then four commands. It either sends the chosen
 * entry's bank to the strip or imports, saves or edits the lists of that output. Imports and edits
 * end in KeepImported, which reports a failure or else writes the program-names file. It then
 * rereads the track bank and program and invalidates the instrument, track and editor windows.
 */
#include "mixer/instrument_window/strip_patch_lists.h"

#include <vector>

#include "base/app_strings.h"
#include "base/error_report.h"
#include "mixer/instrument_window/strip_drawing.h"
#include "mixer/instrument_window/strip_values.h"
#include "mixer/outputs/assignment_menu.h"
#include "mixer/outputs/instrument_values.h"
#include "mixer/outputs/patch_choice.h"
#include "platform/menus/menus.h"
#include "platform/quickdraw/ports.h"
#include "platform/text/pascal_strings.h"
#include "sequencer/midi/assignment_sends.h"
#include "sequencer/midi/instrument_definitions.h"
#include "sequencer/midi/midi_name_documents.h"
#include "sequencer/midi/midi_port_build.h"
#include "sequencer/midi/patch_name_lists.h"
#include "sequencer/midi/program_names_file.h"
#include "sequencer/midi/track_bank_program.h"
#include "song/documents/document_dialog_hooks.h"
#include "song/documents/import_files.h"
#include "song/instruments/instrument_record.h"
#include "song/instruments/instrument_table.h"
#include "song/instruments/midi_port_table.h"
#include "song/instruments/output_kinds.h"
#include "song/model/window_redraw.h"
#include "song_dialogs/patch_lists_dialog.h"
#include "toolkit/dialogs/drawn_popups.h"
#include "toolkit/windows/instrument_strip_layout.h"

namespace {

constexpr int16_t kChooserTexts = 216;
enum : int16_t { kImportDefinitions = 1, kImportNameDocument, kSaveDefinitions, kEditLists };
constexpr int16_t kSaveDialogKind = 24;
constexpr OSType kTextType = FourCC("TEXT");

// The output whose lists the strip's menu shows: the instrument's part 0, or the first
// present MIDI port for an instrument that plays nowhere (its lists are made for that port).
AssignmentOutput StripListOutput(const uint8_t* record) {
  AssignmentOutput output = InstrumentAssignmentOutput(record);
  uint8_t kind = 0, port = 0;
  // The fallback to a port applies only when the instrument has no output and some port is
  // present; otherwise the assignment output is returned unchanged.
  if (output.kind != kDeviceKindNoOutput || FindFirstPresentPort(&kind, &port) != noErr) return output;
  uint16_t id = 0, state = 0;
  GetPortEntry(port, &id, &state);
  output.kind = kind;
  output.port = port;
  output.outputId = id;
  return output;
}

// The lists read are kept in the program-names file, and every window that names patches
// shows them.
void KeepImported(OSErr err, const FSSpec& fileSpec) {
  if (err != noErr) {
    ReportFileError(err, fileSpec.name, kFileActionRead);
  } else if ((err = WriteProgramNamesFile()) != noErr) {
    FSSpec names;
    if (GetProgramNamesFileSpec(&names) == noErr) ReportFileError(err, names.name, kFileActionSave);
  }
  // These steps run after success and failure alike.
  ReadTrackBankAndProgram();
  InvalidateInstrumentWindow();
  InvalidateTrackWindow();
  InvalidateEditorWindow();
}

void EditLists(const AssignmentOutput& output) {
  // Only a confirmed edit is kept. KeepImported reads the file spec only on a read error, so a
  // default spec is enough here.
  if (RunPatchListsDialog(output)) KeepImported(noErr, FSSpec());
}

void Import(int16_t what, const AssignmentOutput& output) {
  FSSpec fileSpec;
  OSErr err = RunNavGetFileDialog(0, nullptr, &fileSpec, kImportDialogNameList, 0);
  // A cancelled or failed file dialog does nothing.
  if (err != noErr) return;
  if (what == kImportDefinitions) err = ReadInstrumentDefinitions(&fileSpec, output);
  else err = ReadMidiNameDocument(&fileSpec, output);
  KeepImported(err, fileSpec);
}

void SaveDefinitions(const AssignmentOutput& output) {
  Str255 outputName, fileName;
  PLstrcpy(outputName, GetOutputKindName(output.kind, output.port));
  PLstrcpy(fileName, outputName);
  // At most 27 characters of the output name are kept, so with .ins appended the default name is
  // at most 31 characters long.
  if (fileName[0] > 27) fileName[0] = 27;
  const unsigned char kExtension[] = "\004.ins";
  AppendPString(fileName, kExtension);
  FSSpec fileSpec;
  if (ChooseSaveFile(kTextType, kSaveDialogKind, fileName, &fileSpec, nullptr) != noErr) return;
  // The full output name, not the shortened file name, goes into the definitions.
  OSErr err = WriteInstrumentDefinitions(&fileSpec, output, outputName);
  if (err != noErr) ReportFileError(err, fileSpec.name, kFileActionSave);
}

}  // namespace

void GetStripPatchListName(int32_t index, StringPtr text) {
  text[0] = 0;
  int32_t entry = FindInstrumentEntryAssignment(index);
  if (entry < 0) return;
  GetAssignmentName(entry, text);
  if (text[0] == 0) GetAssignmentBankLabel(entry, text);  // the short name
}

void ClickStripPatchList() {
  uint8_t* r = CurrentInstrumentRecord();
  // A missing record or an aux bus or master strip (index at or past gInstrumentCount) opens no
  // menu.
  if (!r || gCurrentInstrument >= gInstrumentCount) return;
  AssignmentOutput output = StripListOutput(r);
  int32_t current = FindInstrumentEntryAssignment(gCurrentInstrument);
  Point mouse{};
  GetGlobalMouse(&mouse);
  BeginPopUpMenu();
  const std::vector<int32_t> entries = AddAssignmentMenuItems(output, -1, current, false);
  const unsigned char kSeparator[] = "\001-";
  if (!entries.empty()) AddPopUpItem(kSeparator);
  // commands is the menu index of the first command. Example: three entries take items 0..2 and
  // the separator item 3, so commands is 4 and the save command is item 4 + 3 - 1 = 6. With no
  // entries there is no separator and commands is 0.
  int32_t commands = int32_t(entries.size()) + (entries.empty() ? 0 : 1);
  for (int16_t n = kImportDefinitions; n <= kEditLists; ++n) {
    gStringBuffer[0] = 0;
    AppendIndString(kChooserTexts, int16_t(n - 1));
    AddPopUpItem(gStringBuffer);
  }
  // When the output has no lists, there is nothing to save or edit, so those two commands are
  // disabled.
  if (CountAssignmentsForOutput(output, -1) == 0) {
    DisablePopUpItem(commands + kSaveDefinitions - 1);
    DisablePopUpItem(commands + kEditLists - 1);
  }
  if (PopUpMenuAtPoint(mouse.v, mouse.h, 0) == 0 || gPopUpChoice < 0) return;
  if (gPopUpChoice < int32_t(entries.size())) {
    SendAssignmentBank(entries[size_t(gPopUpChoice)], gCurrentInstrument);
    InvalidateInstrumentWindow();
    return;
  }
  // Choosing the separator gives command 0, which matches no branch and is ignored.
  int16_t command = int16_t(gPopUpChoice - commands + 1);
  if (command == kSaveDefinitions) SaveDefinitions(output);
  else if (command == kEditLists) EditLists(output);
  else if (command >= kImportDefinitions) Import(command, output);
}

bool ClickStripPatchNames() {
  if (!ChooseInstrumentPatchByName(gCurrentInstrument)) return false;
  RedrawStripElement(kStripProgram);
  return true;
}
