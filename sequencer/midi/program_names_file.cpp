/*
 * Loads and saves the instrument assignment table as a file in the preferences file's folder.
 * Reading checks the version range and reads the assignment section. It then checks every record
 * with IsSoundTable before the table replaces the current one. Writing goes through
 * ReplaceFileThroughStream, with WriteProgramNames putting out the version word and then the
 * section. LoadProgramNames reads the file and, on any error other than a missing file, sets it
 * aside as damaged.
 */
#include "sequencer/midi/program_names_file.h"

#include "base/file_access.h"
#include "base/file_replacement.h"
#include "base/preferences_file.h"
#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "sequencer/midi/assignment_table.h"
#include "sequencer/midi/patch_name_lists.h"
#include "song/documents/document_input.h"
#include "song/instruments/instrument_assignments.h"
#include "song/instruments/name_lists.h"
#include "song/prefs/preferences_assignments.h"

namespace {

constexpr OSType kProgramNamesType = FourCC("MPN ");
constexpr OSType kCreator = FourCC("V|ov");
constexpr int32_t kSetAsideMessage = 115;

// Every record's blocks fit their bytes (whole name lists, a closed event list) and its name
// and bank label their fields.
bool IsSoundTable(Handle table) {
  // A null table holds no records and passes.
  if (!table) return true;
  const uint8_t* base = reinterpret_cast<const uint8_t*>(*table);
  // Only whole records are checked; bytes left over past the last whole record are not looked at.
  int32_t count = int32_t(GetHandleSize(table) / kAssignmentSize);
  for (int32_t i = 0; i < count; ++i) {
    const uint8_t* r = base + size_t(i) * kAssignmentSize;
    Handle names(ReadU32BE(r + kAssignmentPatchNames));
    Handle messages(ReadU32BE(r + kAssignmentBankMessages));
    Handle controllers(ReadU32BE(r + kAssignmentControllerNames));
    // Each block handle is optional, but one that is present must fit its bytes, and the name and
    // bank label lengths must fit their fields.
    if ((names && !IsWholePatchNameList(names)) || (controllers && !IsWholePatchNameList(controllers)) ||
        (messages && !IsValidEventList(messages)) || r[kAsgName] > kAsgNameMax || r[kAsgBankLabel] > kAsgBankLabelMax)
      return false;
  }
  return true;
}

OSErr WriteProgramNames(void*) {
  uint8_t version[2];
  WriteU16BE(version, kProgramNamesVersion);
  WriteBlock(version, 2);
  // WriteBlock answers nothing itself, so its error is read back before the section is written
  // after it.
  OSErr err = GetLastFileError();
  return err != noErr ? err : WriteAssignmentSection();
}

}  // namespace

OSErr GetProgramNamesFileSpec(FSSpec* fileSpec) {
  FSSpec prefs;
  OSErr err = GetPrefsFileSpec(&prefs);
  if (err != noErr) return err;
  const unsigned char kName[] = "\021ZarinProgramNames";
  err = FSMakeFSSpec(prefs.vRefNum, prefs.parID, kName, fileSpec);
  // The spec is still usable when the file does not exist, so fnfErr counts as success here and
  // the later open reports the missing file.
  return err == fnfErr ? OSErr(noErr) : err;
}

OSErr ReadProgramNamesFile() {
  FSSpec fileSpec;
  int16_t refNum = 0;
  OSErr err = GetProgramNamesFileSpec(&fileSpec);
  if (err == noErr) err = OpenDataFork(&fileSpec, fsRdPerm, &refNum);
  if (err != noErr) return err;
  uint16_t version = 0;
  Handle table;
  err = BeginDocumentInput(refNum);
  if (err == noErr) err = ReadDocumentU16(&version);
  // A version older than kFirstSizedAssignmentVersion, or newer than this code writes, marks the
  // file as damaged.
  if (err == noErr && (version < kFirstSizedAssignmentVersion || version > kProgramNamesVersion))
    err = kProgramNamesDamagedErr;
  if (err == noErr) err = ReadAssignmentSection(version, &table);
  // The fork is closed and the stream reference cleared on every path past the open, before the
  // table is checked.
  CloseFork(refNum);
  gStreamRefNum = 0;
  if (err == noErr && !IsSoundTable(table)) err = kProgramNamesDamagedErr;
  if (err != noErr) {
    DisposeAssignmentTableBlock(&table);
    return err;
  }
  // With no table read, the current assignments are disposed before the null table is installed.
  if (!table) DisposeAssignmentTableBlock(&gInstrumentAssignments);
  ReplaceAssignmentTable(table);
  // The plug-in assignments and driver kinds are refreshed against the new table.
  RefreshPluginAssignments(0, kPluginInstanceListKind);
  RefreshAssignmentDriverKinds();
  return noErr;
}

OSErr WriteProgramNamesFile() {
  FSSpec fileSpec;
  OSErr err = GetProgramNamesFileSpec(&fileSpec);
  if (err != noErr) return err;
  return ReplaceFileThroughStream(&fileSpec, WriteProgramNames, nullptr, kCreator, kProgramNamesType);
}

void LoadProgramNames() {
  OSErr err = ReadProgramNamesFile();
  // A missing file leaves the current names as they are; only other errors set the file aside.
  if (err == noErr || err == fnfErr) return;
  FSSpec fileSpec;
  if (GetProgramNamesFileSpec(&fileSpec) == noErr) SetDamagedFileAside(&fileSpec, kSetAsideMessage);
}
