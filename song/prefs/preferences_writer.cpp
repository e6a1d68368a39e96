/*
 * Saves the preferences. WritePreferencesFile sets the stream's two error globals aside, and
 * WritePrefsDataFork hands WritePreferencesStream to the data-fork replacement. The stream writes
 * the version and option bytes, the settings record, the layout block with its pane table, the
 * colour block, the instrument table and the assignments, each only after the previous step
 * succeeded. The port table and outputs file are saved only after a successful write, and the
 * requested clock mode is applied last whatever the outcome.
 */
#include "song/prefs/preferences_writer.h"

#include "platform/files/files.h"
#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "platform/system/gestalt.h"
#include "base/error_report.h"
#include "base/file_access.h"
#include "base/preferences_file.h"
#include "base/resource_files.h"
#include "song/conductor/timebase.h"
#include "song/documents/checked_blocks.h"
#include "song/documents/instrument_table_io.h"
#include "song/instruments/midi_port_table.h"
#include "song/model/transport_hooks.h"
#include "song/prefs/outputs_file.h"
#include "song/prefs/preferences_assignments.h"
#include "song/prefs/preferences_reader.h"
#include "song/prefs/startup_settings.h"
#include "song/prefs/window_layout.h"

// The clock mode in effect: ApplyClockMode changes it, and each save writes it into the record.
uint8_t gClockMode = 1;

namespace {

// Live values are captured into a copy, so they reach the file without changing gPrefsSettings.
// The record is written only when the four-byte head left no file error.
OSErr WriteSettings() {
  uint8_t head[4];
  WriteU16BE(head, kPrefsVersion);
  head[2] = gPrefsSettings.mode;
  head[3] = gPrefsSettings.second;
  PrefsSettings record = gPrefsSettings;
  CaptureLiveSettings(&record);
  SetSetting(&record, kSetClockMode, gClockMode);
  SetSetting(&record, kSetAlwaysZero, 0);
  WriteBlock(head, 4);
  if (GetLastFileError() == noErr) WriteBlock(record.record, kSettingsRecordSize);
  return GetLastFileError();
}

// The program's layout with a copy of the pane table, written and freed again.
OSErr WriteLayout() {
  Handle block = BuildLayoutBlock();
  if (!block) return memFullErr;
  Handle panes = gWindowLayout.paneTable;
  // The pane table goes along only as a copy of a valid handle of exactly kPaneTableSize. If the
  // copy fails, the layout is written without a pane table instead of failing.
  if (panes && IsValidHandle(panes) && GetHandleSize(panes) == kPaneTableSize) {
    if (HandToHand(&panes) != noErr) panes = Handle();
  } else {
    panes = Handle();
  }
  OSErr err = WriteLayoutSection(block, panes);
  DisposeBlock(&panes);
  DisposeHandle(block);
  return err;
}

// Writes the data fork through a temporary file and renames it into place; a failure is
// reported naming the file.
OSErr WritePrefsDataFork() {
  FSSpec fileSpec;
  OSErr err = GetPrefsFileSpec(&fileSpec);
  if (err != noErr) return ReportError(err), err;
  err = ReplaceDataForkWithStream(&fileSpec, WritePreferencesStream, kAppCreator, kPrefsFileType);
  if (err != noErr) ReportFileError(err, fileSpec.name, kFileActionSave);
  return err;
}

}  // namespace

OSErr WritePreferencesStream() {
  OSErr err = WriteSettings();
  if (err == noErr) err = WriteLayout();
  if (err == noErr) err = WriteBlock(gWindowColourBlock, kDrawingBlockSize);
  if (err == noErr) err = WriteInstrumentTable();
  if (err == noErr) err = WriteAssignmentSection();
  // A step can return noErr while the stream still holds an error, so the sticky file error is
  // checked once more.
  return err != noErr ? err : GetLastFileError();
}

OSErr WritePreferencesFile(int32_t clockMode) {
  // The caller's pending stream errors are kept aside and restored, so this save neither reports
  // nor clears them.
  int16_t savedError = gStreamError;
  int16_t savedDiskFull = gStreamDiskFullError;
  gStreamError = gStreamDiskFullError = noErr;  // only this write's errors are reported
  OSErr err = WritePrefsDataFork();
  if (err == noErr) {
    SavePortTable();
    SaveOutputsFile();
  }
  gStreamError = savedError;
  gStreamDiskFullError = savedDiskFull;
  ApplyClockMode(clockMode);
  return err;
}

void ApplyClockMode(int32_t flag) {
  // Only 0, 1 and 3 survive; 2, negatives and anything above 3 become 1. Mode 0 also falls back to
  // 1 unless Gestalt succeeds and reports hardware bit 0.
  int32_t mode = (flag < 0 || flag > 3 || flag == 2) ? 1 : flag;
  SInt32 hardware = 0;
  if (mode == 0 && (Gestalt(gestaltHardwareAttr, &hardware) != noErr || !(hardware & kGestaltHardwareBit0)))
    mode = 1;
  if (mode == gClockMode) return;
  // The timer is stopped while gClockMode still holds the old mode. Only then is the new mode
  // stored and the timer and timebase restarted.
  StopClockTimerForMode(mode);
  gClockMode = uint8_t(mode);
  RestartIdleClockTimer();
  ApplyTimebase();
}
