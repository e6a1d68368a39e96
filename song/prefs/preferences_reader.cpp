/*
 * Reads the preferences data fork into a PreferencesData: the version and two option bytes, then
 * the settings record laid out by a table of fields per version, then the sections that files from
 * kPrefsSectionsVersion on carry. A section error disposes everything read so far.
 * TakePreferencesData moves the result into the program's globals and clears the handles it takes.
 * ReportDamagedPreferences shows a message from a string list, or built-in text when the list
 * gives none.
 */
#include "song/prefs/preferences_reader.h"

#include <cstring>

#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "platform/resources/resource_manager.h"
#include "base/error_report.h"
#include "base/file_access.h"
#include "song/documents/checked_blocks.h"
#include "song/documents/document_input.h"
#include "song/documents/instrument_table_io.h"
#include "song/instruments/instrument_assignments.h"
#include "song/instruments/output_bindings.h"
#include "song/prefs/preferences_assignments.h"
#include "song/prefs/window_layout.h"

namespace {

constexpr int16_t kPrefsMessagesStrList = 146;
constexpr int16_t kDamagedPrefsText = 1;
const char kDamagedPrefsFallback[] =
    "The preferences file could not be read. The default settings are used; your drum sets, "
    "chord types and presets are kept.";

// The two option bytes: from 922 on the second is a setting of its own; before, it only
// decided the mode.
void TakeOptionBytes(PrefsSettings* s, uint16_t version, uint8_t mode, uint8_t second) {
  // Before 922, a zero mode stays 0, and otherwise the second byte picks the mode: mode 3 with
  // second 0 gives 2, and with second 5 it gives 1.
  if (version >= 922) {
    s->mode = mode;
    s->second = second;
    return;
  }
  s->mode = mode == 0 ? 0 : (second == 0 ? 2 : 1);
}

OSErr ReadSections(PreferencesData* data) {
  // The sections are read in their stream order: layout and pane table, drawing block, instrument
  // table, assignments.
  OSErr err = ReadLayoutSection(&data->layout, &data->paneTable);
  if (err == noErr) err = ReadDocumentBytes(data->drawing, kDrawingBlockSize);
  if (err == noErr) err = ReadStoredInstrumentTable(&data->instruments);
  if (err == noErr) err = ReadAssignmentSection(data->version, &data->assignments);
  // A section read is accepted only when it ends exactly at the end of the stream.
  if (err == noErr && DocumentBytesLeft() != 0) err = FailDocumentInput(kPrefsDamagedErr);  // more than was written
  if (err == noErr) data->hasSections = true;
  return err;
}

}  // namespace

// The record's fields that a file of this version holds lie one after another: they are read
// in one piece, then each one whose value counts is copied to its place in the record.
OSErr ReadSettingsRecord(PrefsSettings* s, uint16_t version) {
  // The bytes of every field this version holds are summed, so the whole record is read with one
  // call. A read that fails leaves s unchanged.
  uint32_t size = 0;
  for (int32_t i = 0; i < kSettingsFieldCount; ++i) {
    const SettingsField& f = GetSettingsField(i);
    if (version >= f.presentFrom) size += f.width;
  }
  uint8_t buffer[kSettingsRecordSize];
  OSErr err = ReadDocumentBytes(buffer, size);
  if (err != noErr) return err;
  const uint8_t* field = buffer;
  for (int32_t i = 0; i < kSettingsFieldCount; ++i) {
    const SettingsField& f = GetSettingsField(i);
    if (version < f.presentFrom) continue;
    // A field that is present but not yet in use for this version is skipped over without being
    // copied. For fields of width 2 and 4 where only the second is in use, 6 bytes are read and
    // only 4 are copied.
    if (version >= f.usedFrom) std::memcpy(s->record + f.offset, field, f.width);
    field += f.width;
  }
  return noErr;
}

OSErr ReadPreferencesStream(PreferencesData* data) {
  // The defaults are in place before any return, so every early exit leaves usable settings.
  SetDefaultSettings(&data->settings);
  // An empty stream with no input error means the file exists only for its resources.
  if (GetDocumentInputError() == noErr && DocumentBytesLeft() == 0)
    return kPrefsUnusedErr;  // a file made only for its resources
  uint8_t head[4];
  OSErr err = ReadDocumentBytes(head, 4);
  if (err != noErr) return err;
  data->version = ReadU16BE(head);
  // Versions that are too old are not used, while newer ones are refused as damaged.
  if (data->version < kOldestPrefsVersion) return kPrefsUnusedErr;
  if (data->version > kPrefsVersion) return kPrefsDamagedErr;
  TakeOptionBytes(&data->settings, data->version, head[2], head[3]);
  err = ReadSettingsRecord(&data->settings, data->version);
  if (err != noErr) return err;
  ApplySettingsRules(&data->settings, data->version);
  // Files older than the sections version carry only the record, so hasSections stays false.
  if (data->version < kPrefsSectionsVersion) return noErr;  // older forms: the record only
  err = ReadSections(data);
  if (err != noErr) DisposePreferencesData(data);
  return err;
}

void TakePreferencesData(PreferencesData* data) {
  gPrefsSettings = data->settings;
  ApplyLiveSettings(&gPrefsSettings);
  // The settings are always taken; the blocks only when the sections were read.
  if (!data->hasSections) return;
  std::memcpy(gWindowColourBlock, data->drawing, kDrawingBlockSize);
  DisposeBlock(&gWindowLayout.paneTable);
  gWindowLayout.paneTable = data->paneTable;
  // Each handle taken is cleared in data, so a later DisposePreferencesData does not free what the
  // globals now own.
  data->paneTable = Handle();
  InstallInstrumentTableWithPorts(data->instruments, true);
  data->instruments = Handle();
  ReplaceAssignmentTable(data->assignments);
  data->assignments = Handle();
  // The refreshes run after the new assignment table is in place.
  RefreshPluginAssignments(0, kPluginInstanceListKind);
  RefreshAssignmentDriverKinds();
}

void DisposePreferencesData(PreferencesData* data) {
  DisposeBlock(&data->layout);
  DisposeBlock(&data->paneTable);
  if (data->instruments) DisposeStoredInstrumentTable(data->instruments);
  data->instruments = Handle();
  DisposeAssignmentTableBlock(&data->assignments);
  data->hasSections = false;
}

void ReportDamagedPreferences(OSErr /*err*/) {
  Str255 text;
  GetIndString(text, kPrefsMessagesStrList, kDamagedPrefsText);
  // An empty string from the list is replaced with the built-in text, which fits within a Pascal
  // string's 255 characters.
  if (text[0] == 0) {
    text[0] = uint8_t(std::strlen(kDamagedPrefsFallback));
    std::memcpy(text + 1, kDamagedPrefsFallback, text[0]);
  }
  ShowAlertText(text);
}
