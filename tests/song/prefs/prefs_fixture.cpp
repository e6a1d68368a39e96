/*
 * Builds the preferences tests' world and the helpers they share. SetUp disposes blocks left by
 * earlier cases before the instrument fixture's own SetUp runs. It then registers a temporary
 * Preferences folder, opens an empty application resource file and resets the program state;
 * TearDown resets again, frees leftovers, closes every resource file and expects no fork to stay
 * open. FillProgramState and DistinctSettings put recognisable values into the globals the
 * preferences cover, so a round trip can be checked field by field. ReadImage and WriteImage drive
 * the data-fork reader and writer through scratch files, and each clears gStreamRefNum once its
 * fork is closed.
 */
#include "tests/song/prefs/prefs_fixture.h"

#include <dirent.h>

#include <cstring>
#include <sstream>

#include "platform/files/files.h"
#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "platform/resources/resources.h"
#include "sequencer/clock/clock_timer.h"
#include "base/app_state.h"
#include "base/file_access.h"
#include "base/preferences_file.h"
#include "base/resource_files.h"
#include "toolkit/dialogs/dialog_alerts.h"
#include "application/settings/preference_settings.h"
#include "song/documents/document_input.h"
#include "song/documents/instrument_table_io.h"
#include "song/instruments/instrument_assignments.h"
#include "song/instruments/instrument_table.h"
#include "song/instruments/midi_port_table.h"
#include "song/prefs/preferences_assignments.h"
#include "song/prefs/preferences_reader.h"
#include "song/prefs/preferences_writer.h"
#include "song/prefs/window_layout.h"
#include "song/undo/undo_ring.h"

namespace prefs_test {

namespace {

// Allocates size bytes holding seed, seed+1, … (wrapping as char), so each block is recognisable
// by its first byte; for example BlockOf(6, 0x10) holds 0x10 through 0x15.
Handle BlockOf(int32_t size, uint8_t seed) {
  Handle h = NewHandle(size);
  for (int32_t i = 0; i < size; ++i) (*h)[i] = char(seed + i);
  return h;
}

// Disposes the handle only when it is non-null and IsValidHandle still accepts it, then nulls it,
// so a second call or a handle already freed elsewhere costs nothing.
void DisposeKept(Handle* h) {
  if (*h && IsValidHandle(*h)) DisposeHandle(*h);
  *h = Handle();
}

// Stores a handle id, big-endian, in instruments 1, 2 and 3: a pan block, a volume block, and an
// insert rack whose cleared 158-byte record carries another block's id at offset 110. The table
// needs at least three records (FillProgramState makes five), and nothing here disposes these
// blocks.
void FillInstrumentHandles() {
  WriteU32BE(GetInstrumentRecord(1) + kInstPanAssignment, BlockOf(6, 0x10).id);
  WriteU32BE(GetInstrumentRecord(2) + kInstVolumeAssignment, BlockOf(9, 0x20).id);
  Handle plugin = NewHandleClear(158);  // the plug-in host's fields stay empty
  WriteU32BE(*plugin + 110, BlockOf(12, 0x30).id);
  WriteU32BE(GetInstrumentRecord(3) + kInstInsertRack, plugin.id);
}

// Builds two assignment records: record r gets 0x00FF << r at offset 4 (0x00FF, then 0x01FE), r +
// 1 at byte 6, 6 at byte 7, a length byte 5 followed by "Piano" or "Organ", and output id 0x1000 +
// r.
void FillAssignments() {
  Handle table = NewHandleClear(2 * kAssignmentSize);
  uint8_t* p = reinterpret_cast<uint8_t*>(*table);
  for (int32_t r = 0; r < 2; ++r) {
    uint8_t* rec = p + r * kAssignmentSize;
    WriteU16BE(rec + 4, uint16_t(0x00FF << r));
    rec[6] = uint8_t(r + 1);
    rec[7] = 6;
    rec[12] = 5;
    std::memcpy(rec + 13, r ? "Organ" : "Piano", 5);
    WriteU32BE(rec + kAssignmentOutputId, 0x1000u + uint32_t(r));
  }
  // The table is published before its block fields are set: record 0 gets the patch and controller
  // name blocks, and record 1 (one kAssignmentSize further on) gets the bank messages block.
  gInstrumentAssignments = table;
  WriteU32BE(*table + kAssignmentPatchNames, BlockOf(10, 0x50).id);
  WriteU32BE(*table + kAssignmentControllerNames, BlockOf(5, 0x60).id);
  WriteU32BE(*table + kAssignmentSize + kAssignmentBankMessages, BlockOf(30, 0x70).id);
}

}  // namespace

// Each comma-separated item is "w xn" for n fields of width w, or a bare "w" for one field; "4 x8"
// appends eight 4s.
std::vector<int32_t> WriterFieldWidths() {
  static const char kWidths[] =
      "4 x8, 1 x2, 4 x4, 1, 2 x2, 4 x2, 2 x2, 4 x2, 1 x4, 4, 2 x2, 4, 2 x3, 1 x2, 4, 2, 1 x3, "
      "4 x2, 1, 4 x2, 2, 4, 1 x6, 2, 1 x4, 2 x5, 16, 4, 2, 4, 1, 4, 1, 4 x2, 2, 4, 1 x2, 4, 24, "
      "1, 4 x3, 1 x2, 4 x5, 40, 1, 4 x3, 2, 4, 1, 4, 2, 1, 4 x2";
  std::vector<int32_t> widths;
  std::stringstream list(kWidths);
  std::string item;
  while (std::getline(list, item, ',')) {
    int32_t width = 0;
    int32_t count = 1;
    // sscanf returns 1 when the item has no "x" part, so count stays 1; an item with no leading
    // number is skipped.
    if (std::sscanf(item.c_str(), " %d x%d", &width, &count) < 1) continue;
    widths.insert(widths.end(), size_t(count), width);
  }
  return widths;
}

// Named fields get fixed values. The others follow their width: width 1 gives index + 1, width 2
// gives 0x2000 + 3·index, and wider fields put index % 100 + 1 in the top byte over index, so
// index 130 gives 0x1F000082.
uint32_t DistinctValue(int32_t index, int32_t width) {
  switch (index) {
    case kSetLimitedValue: return 42;
    case kSetDisplayFlags: return 0x101F;
    case kSetAlwaysZero: return 0;
    case kSetClockMode: return 3;
    case kSetUndoLevels: return 777;
    // Values the dialogs allow, so that reading them back keeps them unchanged.
    case kSetCount: return 5;
    case kSetBufferA: return 40 * 1024;
    case kSetBufferB: return 300 * 1024;
    case kSetEventBufferBytes: return 1000 * 1024;
    case kSetEventsPerPass: return 1234;
    case kSetUndoEventLimit: return 54321;
    case kSetRefreshPeriod: return 250000;
    case kSetDisplayOption: return 1;
    case kSetTransportOption: return 1;
    case kSetStartupOptions: return 2;
    default: break;
  }
  if (width == 1) return uint32_t(index + 1);
  if (width == 2) return 0x2000u + uint32_t(index) * 3;
  return 0x01000000u * uint32_t(index % 100 + 1) + uint32_t(index);
}

// Outside the two special runs, byte k is index·7 + k cut to 8 bits; for example, index 40 with k
// 3 gives 283, which is stored as 27.
uint8_t DistinctByte(int32_t index, int32_t k) {
  if (index == kSetDisplayColours && k == kColourMarkerOffset) return 1;
  // Quantize settings the program takes: grid index 5 (u32 at 0), kind 2 (byte 20).
  if (index == kSetQuantizeSettings && k < 4) return k == 3 ? 5 : 0;
  if (index == kSetQuantizeSettings && k == 20) return 2;
  return uint8_t(index * 7 + k);
}

// mode and second are set directly, not through the field table; fields up to 4 bytes go through
// SetSetting, and wider runs are filled byte by byte.
PrefsSettings DistinctSettings() {
  PrefsSettings s;
  s.mode = 2;
  s.second = 7;
  for (int32_t i = 0; i < kSettingsFieldCount; ++i) {
    const SettingsField& f = GetSettingsField(i);
    if (f.width <= 4) {
      SetSetting(&s, i, DistinctValue(i, f.width));
      continue;
    }
    for (int32_t k = 0; k < f.width; ++k) GetSettingBytes(&s, i)[k] = DistinctByte(i, k);
  }
  return s;
}

void PrefsTest::SetUp() {
  DisposeLeftBlocks();  // before the instrument fixture counts the handles
  InstrumentTableTest::SetUp();
  InstallDialogSettingsHooks();
  InstallErrorReportHooks();  // the alerts about damaged files
  // With every resource file closed and gPrefsResFile at -1, no preferences resource file is open.
  // The preferences folder type then points at folder_, and the file spec is forgotten so it is
  // looked up again there.
  CloseAllResFiles();
  gPrefsResFile = -1;
  RegisterStandardFolder(kPreferencesFolderType, folder_.path());
  ForgetPrefsFileSpec();
  FSSpec app;
  PathToSpec(appFolder_.File("Zarin.rsrc"), &app);
  // Creates the application's resource file and opens it read-only; the assertion ends SetUp if
  // the open failed.
  FSpCreateResFile(&app, kAppCreator, FourCC("rsrc"), -1);
  gAppResFile = FSpOpenResFile(&app, fsRdPerm);
  ASSERT_NE(gAppResFile, -1);
  gAppState[0] = 0;
  ResetProgramState();
}

// Default settings are applied to the live program too. The instrument table is rebuilt with two
// instruments, and the assignment and port tables are left empty.
void PrefsTest::ResetProgramState() {
  SetDefaultSettings(&gPrefsSettings);
  ApplyLiveSettings(&gPrefsSettings);
  gClockMode = 1;
  // The pane table must be freed before the layout is replaced wholesale, or the fresh
  // WindowLayoutState would drop the handle unfreed.
  DisposeKept(&gWindowLayout.paneTable);
  gWindowLayout = WindowLayoutState();
  std::memset(gWindowColourBlock, 0, sizeof gWindowColourBlock);
  // Plug-in blocks are released before the table goes, since they are reached through the
  // instrument records.
  ReleaseInstrumentPluginBlocks();
  DisposeInstrumentTable();
  MakeTable(2);
  DisposeAssignmentTableBlock(&gInstrumentAssignments);
  DisposeKept(&gPortTable);
  gPortCount = 0;
}

void PrefsTest::FillProgramState() {
  gPrefsSettings = DistinctSettings();
  ApplyLiveSettings(&gPrefsSettings);
  gClockMode = 3;
  // Gives each kind its own frame; kind 1 gets (41, 32, 241, 332).
  for (int16_t k = 1; k <= kLayoutWindowKinds; ++k)
    gWindowLayout.frame[k] = Rect{int16_t(40 + k), int16_t(30 + 2 * k), int16_t(240 + k), int16_t(330 + 2 * k)};
  gWindowLayout.openBits = 0x00A5A5A1;
  for (int32_t i = 0; i < kInstrumentWindowSettingsSize; ++i) gWindowLayout.instrumentSettings[i] = uint8_t(i + 1);
  gWindowLayout.currentView = 0x1234;
  gWindowLayout.windowOrder = 0xCAFEBABE;
  for (size_t i = 0; i < sizeof gWindowLayout.displayBlock; ++i) gWindowLayout.displayBlock[i] = uint8_t(0xA0 + i);
  DisposeKept(&gWindowLayout.paneTable);
  gWindowLayout.paneTable = BlockOf(kPaneTableSize, 0x11);
  for (int32_t i = 0; i < 96; ++i) gWindowColourBlock[i] = uint8_t(255 - i);
  ReleaseInstrumentPluginBlocks();
  DisposeInstrumentTable();
  // Five instruments, because FillInstrumentHandles writes into records 1 to 3.
  MakeTable(5);
  FillInstrumentHandles();
  DisposeAssignmentTableBlock(&gInstrumentAssignments);
  FillAssignments();
  DisposeKept(&gPortTable);
  // Two port entries told apart by their first word, with gPortCount matching.
  gPortTable = NewHandleClear(2 * kPortEntrySize);
  WriteU16BE(*gPortTable, 0x0101);
  WriteU16BE(*gPortTable + kPortEntrySize, 0x0202);
  gPortCount = 2;
}

// The blocks of this world that the program starts without, whatever case left them (an open
// makes a port table, an edit an undo ring).
void PrefsTest::DisposeLeftBlocks() {
  DisposeKept(&gWindowLayout.paneTable);
  DisposeAssignmentTableBlock(&gInstrumentAssignments);
  DisposeKept(&gPortTable);
  gPortCount = 0;
  ReleaseInstrumentPluginBlocks();
  DisposeKept(&gSettingsResource500);
  DisposeKept(&gSettingsResource152);
  DisposeKept(&gJukeboxSetupResource);
  // The undo ring is disposed only when one exists.
  if (gUndoRing) DisposeUndoRing();
}

void PrefsTest::TearDown() {
  // Resetting first rebuilds the two-instrument table; DisposeLeftBlocks then frees what the reset
  // does not touch before the base fixture's own checks.
  ResetProgramState();
  DisposeLeftBlocks();
  gUndoLevels = kDefaultUndoLevels;
  CloseAllResFiles();
  gPrefsResFile = -1;
  gAppResFile = -1;
  gStreamRefNum = 0;
  // Registering an empty path takes the temporary folder away from the preferences folder type.
  RegisterStandardFolder(kPreferencesFolderType, "");
  ForgetPrefsFileSpec();
  InstrumentTableTest::TearDown();
  EXPECT_EQ(CountOpenForks(), 0);
}

std::string PrefsTest::PrefsPath() const {
  FSSpec fileSpec;
  GetPrefsFileSpec(&fileSpec);
  return SpecToPath(&fileSpec);
}

std::string PrefsTest::PrefsSidecarPath() const { return SidecarPathFor(PrefsPath()); }

// Names come in readdir order, so their order is not fixed; "." and ".." are dropped, and a folder
// that cannot be opened gives an empty list.
std::vector<std::string> PrefsTest::FolderNames() const {
  std::vector<std::string> names;
  if (DIR* dir = opendir(folder_.path().c_str())) {
    while (struct dirent* e = readdir(dir)) {
      std::string name = e->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
  }
  return names;
}

// A failed open returns at once with no fork to close. Otherwise the fork is always closed and
// gStreamRefNum reset, and an error from BeginDocumentInput skips the reader and is returned.
OSErr PrefsTest::ReadImage(const std::string& bytes, PreferencesData* data) {
  std::string path = scratch_.File("image");
  zarin_test::WriteWholeFile(path, bytes);
  FSSpec fileSpec;
  PathToSpec(path, &fileSpec);
  int16_t refNum = 0;
  OSErr err = OpenDataFork(&fileSpec, fsRdPerm, &refNum);
  if (err != noErr) return err;
  err = BeginDocumentInput(refNum);
  if (err == noErr) err = ReadPreferencesStream(data);
  CloseFork(refNum);
  gStreamRefNum = 0;
  return err;
}

// Writing an empty file first makes the data fork exist and start empty, so bytes from an earlier
// call cannot remain. EXPECT rather than ASSERT lets the test go on with whatever was written.
std::string PrefsTest::WriteImage() {
  std::string path = scratch_.File("written");
  zarin_test::WriteWholeFile(path, "");
  FSSpec fileSpec;
  PathToSpec(path, &fileSpec);
  int16_t refNum = 0;
  EXPECT_EQ(OpenDataFork(&fileSpec, fsRdWrPerm, &refNum), noErr);
  BeginStream(refNum);
  EXPECT_EQ(WritePreferencesStream(), noErr);
  CloseFork(refNum);
  gStreamRefNum = 0;
  return zarin_test::ReadWholeFile(path);
}

// On success the preferences file is written to disk and the application file is made current
// again; a failed assertion returns early and leaves the preferences file current.
void PrefsTest::AddUserResource() {
  ASSERT_EQ(UsePrefsResFile(), noErr);
  Handle h = BlockOf(5, 'a');
  static const unsigned char kName[] = "\005Drums";
  AddResource(h, FourCC("DSET"), 128, kName);
  ASSERT_EQ(ResError(), noErr);
  WriteResource(h);
  UpdateResFile(gPrefsResFile);
  ASSERT_EQ(ResError(), noErr);
  UseAppResFile();
}

}  // namespace prefs_test
